// Speed and memory of the expense query window on a period holding 100 000 expenses of the
// large company, as ratios measured in one run:
//
//   bench_records                 on bench/data/large.db (generated on first use)
//   bench_records --db <path>     on an existing database
//   bench_records --rows N        a period of about N expenses (default 100 000)
//
// Steps: open the window until the grid has painted its first rows with count and sum in the
// footer (against a plain sqlite3 scan of the same statement, all columns read), a title click
// that sorts by department name, the resident memory of the window, and saving one expense
// through the entry dialog followed by the window's reload.
#include "CompanyGenerator.h"
#include "QuietPrompts.h"
#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/JetSql.h"
#include "platform/grid/DBGridEh.h"
#include "records/uBillInput.h"
#include "records/uBillQuery.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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

// The statement through the sqlite3 C API, every column read (texts as their UTF-8 bytes).
double plainScan(const QString &path, const QString &sql, long &rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray text = db::translateJetSql(sql).toUtf8();
    long checksum = 0;
    const double s = seconds([&] {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, text.constData(), -1, &stmt, nullptr);
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    checksum += long(sqlite3_column_int64(stmt, c));
                    break;
                case SQLITE_FLOAT:
                    checksum += long(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_TEXT:
                    checksum += sqlite3_column_text(stmt, c)[0] + sqlite3_column_bytes(stmt, c);
                    break;
                default:
                    break;
                }
            }
        }
        sqlite3_finalize(stmt);
    });
    sqlite3_close(db);
    return checksum == 42 ? s + 1e-9 : s; // keeps the reads
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietPrompts prompts;
    Prompts::install(&prompts);
    const QStringList args = app.arguments();

    int wanted = 100000;
    if (const qsizetype at = args.indexOf(QLatin1String("--rows")); at > 0 && at + 1 < args.size())
        wanted = args[at + 1].toInt();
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
        }
    }

    // The benchmark changes the database (one saved expense): work on a copy.
    const QString copy = QDir::temp().filePath(QStringLiteral("bench_records.db"));
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) {
        print(QStringLiteral("cannot copy %1").arg(path));
        return 1;
    }

    TDM dm;
    DM = &dm;
    try {
        dm.ADOConnection1->setConnectionString(copy);
        dm.ADOConnection1->open();
        // The period: the last days that together hold about `wanted` expenses.
        const QString last = dm.GetDataBySQL(QStringLiteral("Select Max(OcrDate) from TBillDetail"));
        const QString first = dm.GetDataBySQL(
            QStringLiteral("Select OcrDate from TBillDetail Order by OcrDate Desc Limit 1 Offset %1").arg(wanted - 1));
        const QDate from = QDate::fromString(first.left(10), Qt::ISODate);
        const QDate to = QDate::fromString(last.left(10), Qt::ISODate);

        const double before = residentMb();
        auto *window = new TfrmBillQuery;
        window->resize(1200, 700);
        window->dtStart->setDate(from);
        window->dtEnd->setDate(to);
        double open = seconds([&] {
            window->ReadyData(QString());
            window->show();
            app.processEvents();
        });
        const QString footer = window->DBGridEh1->footerText(2) + QStringLiteral(" / ") + window->DBGridEh1->footerText(10);
        const double memory = residentMb() - before;
        long rows = 0;
        const double scan = plainScan(copy, window->dsQuery->commandText(), rows);
        print(QStringLiteral("period %1 to %2: %3 expenses (plain scan %4 rows)")
                  .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate))
                  .arg(window->dsQuery->recordCount())
                  .arg(rows));
        print(QStringLiteral("open query window     %1  (plain sqlite3 scan %2, ratio %3); footer %4")
                  .arg(ms(open), ms(scan))
                  .arg(open / scan, 0, 'f', 2)
                  .arg(footer));
        print(QStringLiteral("resident memory       %1 MB for the window (%2 MB in all)").arg(memory, 8, 'f', 1).arg(residentMb(), 0, 'f', 1));

        const int departColumn = window->DBGridEh1->columnIndex(QStringLiteral("DepartName"));
        const double sort = seconds([&] {
            window->DBGridEh1TitleClick(departColumn);
            app.processEvents();
        });
        const double sortBack = seconds([&] {
            window->DBGridEh1TitleClick(departColumn);
            app.processEvents();
        });
        print(QStringLiteral("title click DepartName %1 (and back %2)").arg(ms(sort), ms(sortBack)));

        const QString emp = dm.GetDataBySQL(QStringLiteral("Select Code from TEmployee where MaxLimit>1000 Limit 1"));
        const double save = seconds([&] {
            TfrmBillInput dialog;
            dialog.ReadyData(-1);
            dialog.SelCustCode = dm.GetDataBySQL(QStringLiteral("Select Max(TypeCode) from TCustClass"));
            dialog.SelDepartCode = emp.left(emp.size() - 4);
            dialog.SelEmpCode = emp;
            dialog.EditTotal->setText(QStringLiteral("12.5"));
            if (dialog.SaveData())
                window->ReadyData(QString());
            app.processEvents();
        });
        print(QStringLiteral("save one expense      %1  (limit check, insert, reload of %2 rows)")
                  .arg(ms(save))
                  .arg(window->dsQuery->recordCount()));
        delete window;
    } catch (const db::DbError &e) {
        print(QStringLiteral("database error: %1").arg(e.message()));
        return 1;
    }
    dm.ADOConnection1->close();
    QFile::remove(copy);
    Prompts::install(nullptr);
    return 0;
}
