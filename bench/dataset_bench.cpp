// Speed and memory of the data layer on 100 000 expenses of the large company, as ratios
// measured in one run:
//
//   bench_dataset                 on bench/data/large.db (generated on first use)
//   bench_dataset --db <path>     on an existing database
//   bench_dataset --rows N        another number of rows (default 100 000)
//
// Steps: open the rows into a dataset (against a plain sqlite3 scan of the same statement),
// sort by a Chinese text column and by a number column, walk every row with and without a grid
// attached, format a date column as the grid shows it, and write one field many times under a
// grid with a sum footer.
#include "CompanyGenerator.h"
#include "QuietPrompts.h"
#include "platform/Prompts.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/grid/DBGridEh.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Resident memory of this process in MB.
double residentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString ms(double s)
{
    return QStringLiteral("%1 ms").arg(s * 1000.0, 8, 'f', 1);
}

// The same statement through the sqlite3 C API, every column read (texts as their UTF-8 bytes).
double plainScan(const QString &path, const QString &sql, long &checksum)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const double s = seconds([&] {
        sqlite3_prepare_v2(db, text.constData(), -1, &stmt, nullptr);
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    checksum += long(sqlite3_column_int64(stmt, c));
                    break;
                case SQLITE_FLOAT:
                    checksum += long(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_TEXT:
                    checksum += sqlite3_column_text(stmt, c)[0];
                    checksum += sqlite3_column_bytes(stmt, c);
                    break;
                default:
                    break;
                }
            }
        }
        sqlite3_finalize(stmt);
    });
    sqlite3_close(db);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietPrompts prompts;
    Prompts::install(&prompts);
    const QStringList args = app.arguments();

    int rows = 100000;
    if (const qsizetype at = args.indexOf(QLatin1String("--rows")); at > 0 && at + 1 < args.size())
        rows = args[at + 1].toInt();
    QString path;
    if (const qsizetype at = args.indexOf(QLatin1String("--db")); at > 0 && at + 1 < args.size()) {
        path = args[at + 1];
    } else {
        const CompanyShape shape = LargeCompany();
        path = QStringLiteral(QUORAVEL_BENCH_DATA) + QLatin1Char('/') + shape.name + QStringLiteral(".db");
        if (!QFileInfo::exists(path)) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            const GeneratedCompany made = GenerateCompany(path, shape);
            if (!made.error.isEmpty()) {
                print(QStringLiteral("cannot generate %1: %2").arg(path, made.error));
                return 1;
            }
            print(QStringLiteral("generated the %1 company in %2 s").arg(shape.name).arg(made.seconds, 0, 'f', 2));
        }
    }

    const QString sql = QStringLiteral("Select * from TBillDetail where ID <= %1 Order by ID Desc").arg(rows);
    print(QStringLiteral("database: %1, %2 rows: %3").arg(path).arg(rows).arg(sql));

    try {
        db::Connection connection;
        connection.setConnectionString(path);
        connection.open();

        long checksum = 0;
        const double scan = plainScan(path, sql, checksum);

        db::DataSet ds(&connection);
        ds.setCommandText(sql);
        const double before = residentMb();
        const double open = seconds([&] { ds.open(); });
        const double memory = residentMb() - before;
        print(QStringLiteral("open                  %1  (%2 rows; plain sqlite3 scan %3, ratio %4)")
                  .arg(ms(open)).arg(ds.recordCount()).arg(ms(scan)).arg(open / scan, 0, 'f', 2));
        print(QStringLiteral("resident memory       %1 MB for the rows (%2 MB in all)").arg(memory, 8, 'f', 1).arg(residentMb(), 0, 'f', 1));

        const double sortText = seconds([&] { ds.sort(QStringLiteral("DepartName"), Qt::AscendingOrder); });
        const double sortTextAgain = seconds([&] { ds.sort(QStringLiteral("CustName"), Qt::DescendingOrder); });
        const double sortNumber = seconds([&] { ds.sort(QStringLiteral("Total"), Qt::AscendingOrder); });
        print(QStringLiteral("sort DepartName       %1").arg(ms(sortText)));
        print(QStringLiteral("sort CustName desc    %1").arg(ms(sortTextAgain)));
        print(QStringLiteral("sort Total            %1").arg(ms(sortNumber)));

        double sum = 0;
        const double walkAlone = seconds([&] {
            for (ds.first(); !ds.eof(); ds.next())
                sum += ds.fieldByName(QStringLiteral("Total")).asFloat();
        });

        DBGridEh grid;
        grid.resize(900, 600);
        grid.setColumns({GridColumn(QStringLiteral("OcrDate"), QStringLiteral("日期"), 80).format(QStringLiteral("yyyy-MM-dd")),
                         GridColumn(QStringLiteral("DepartName"), QStringLiteral("部门"), 90),
                         GridColumn(QStringLiteral("EmpName"), QStringLiteral("员工"), 60),
                         GridColumn(QStringLiteral("CustName"), QStringLiteral("费用"), 90),
                         GridColumn(QStringLiteral("Total"), QStringLiteral("金额"), 70)
                             .format(QStringLiteral("0.00"))
                             .footerSum(QStringLiteral("0.00")),
                         GridColumn(QStringLiteral("Desp"), QStringLiteral("说明"), 120)});
        grid.setFooterVisible(true);
        grid.setDataSet(&ds);
        grid.show();
        app.processEvents();

        const double walkGrid = seconds([&] {
            for (ds.first(); !ds.eof(); ds.next())
                sum += ds.fieldByName(QStringLiteral("Total")).asFloat();
        });
        const double walkQuiet = seconds([&] {
            db::ControlsDisabled quiet(&ds);
            for (ds.first(); !ds.eof(); ds.next())
                sum += ds.fieldByName(QStringLiteral("Total")).asFloat();
        });
        app.processEvents();
        print(QStringLiteral("walk, no grid         %1").arg(ms(walkAlone)));
        print(QStringLiteral("walk, grid attached   %1  (ratio %2)").arg(ms(walkGrid)).arg(walkGrid / walkAlone, 0, 'f', 1));
        print(QStringLiteral("walk, grid, disabled  %1  (ratio %2)").arg(ms(walkQuiet)).arg(walkQuiet / walkAlone, 0, 'f', 1));

        long length = 0;
        const double formatDates = seconds([&] {
            for (int r = 0; r < ds.recordCount(); ++r)
                length += grid.displayText(r, 0).size();
        });
        const double formatTexts = seconds([&] {
            for (int r = 0; r < ds.recordCount(); ++r)
                length += grid.displayText(r, 1).size();
        });
        print(QStringLiteral("format date column    %1  (text column %2)").arg(ms(formatDates)).arg(ms(formatTexts)));

        const int writes = 200;
        const double write = seconds([&] {
            ds.first();
            for (int i = 0; i < writes; ++i) {
                ds.edit();
                ds.fieldByName(QStringLiteral("Total")).setAsFloat(i);
                ds.cancel();
            }
        });
        print(QStringLiteral("field write + cancel  %1 us each, under a sum footer").arg(write / writes * 1e6, 8, 'f', 1));
        print(QStringLiteral("(checksums %1 %2 %3)").arg(checksum).arg(sum, 0, 'f', 0).arg(length));
    } catch (const db::DbError &e) {
        print(QStringLiteral("database error: %1").arg(e.message()));
        return 1;
    }
    Prompts::install(nullptr);
    return 0;
}
