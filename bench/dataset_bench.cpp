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
#include "BenchSupport.h"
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

int main(int argc, char **argv)
{
    // The offscreen platform lets the grid be created and shown without a display. It is set
    // before QApplication is constructed, because the platform is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietPrompts prompts;
    Prompts::install(&prompts);
    const QStringList args = app.arguments();

    // The row count only bounds the query by ID, so the dataset holds the rows whose ID is at most
    // this number. A table with gaps in its IDs, or with fewer rows, gives fewer rows than asked.
    const int rows = IntOption(args, QStringLiteral("--rows"), 100000);
    const QString path = BenchDatabase(args, LargeCompany());
    // An empty path from BenchDatabase ends the run with exit code 1.
    if (path.isEmpty())
        return 1;

    // The plain scan and the dataset run the same statement, so the open ratio compares the same
    // work. For example, --rows 500 gives "... where ID <= 500 Order by ID Desc".
    const QString sql = QStringLiteral("Select * from TBillDetail where ID <= %1 Order by ID Desc").arg(rows);
    Print(QStringLiteral("database: %1, %2 rows: %3").arg(path).arg(rows).arg(sql));

    try {
        db::Connection connection;
        connection.setConnectionString(path);
        connection.open();

        // PlainScan fills checksum through its reference. It is printed on the last line with the
        // other checksums.
        long checksum = 0;
        const double scan = PlainScan(path, sql, checksum);

        db::DataSet ds(&connection);
        ds.setCommandText(sql);
        // Memory is the growth in resident size across the open. It counts everything the open
        // allocated, not only the row storage.
        const double before = ResidentMb();
        const double open = Seconds([&] { ds.open(); });
        const double memory = ResidentMb() - before;
        // The ratio is open over scan to two decimals. For example, an open of 0.30 s against a
        // scan of 0.12 s prints 2.50.
        Print(QStringLiteral("open                  %1  (%2 rows; plain sqlite3 scan %3, ratio %4)")
                  .arg(Ms(open)).arg(ds.recordCount()).arg(Ms(scan)).arg(open / scan, 0, 'f', 2));
        Print(QStringLiteral("resident memory       %1 MB for the rows (%2 MB in all)").arg(memory, 8, 'f', 1).arg(ResidentMb(), 0, 'f', 1));

        // The three sorts run one after another on the same dataset, so each one starts from the
        // order the previous sort left.
        const double sortText = Seconds([&] { ds.sort(QStringLiteral("DepartName"), Qt::AscendingOrder); });
        const double sortTextAgain = Seconds([&] { ds.sort(QStringLiteral("CustName"), Qt::DescendingOrder); });
        const double sortNumber = Seconds([&] { ds.sort(QStringLiteral("Total"), Qt::AscendingOrder); });
        Print(QStringLiteral("sort DepartName       %1").arg(Ms(sortText)));
        Print(QStringLiteral("sort CustName desc    %1").arg(Ms(sortTextAgain)));
        Print(QStringLiteral("sort Total            %1").arg(Ms(sortNumber)));

        // sum adds up Total over all three walks and is printed only as a checksum.
        double sum = 0;
        // This walk runs before any grid is attached and is the baseline for both walk ratios.
        const double walkAlone = Seconds([&] {
            for (ds.first(); !ds.eof(); ds.next())
                sum += ds.fieldByName(QStringLiteral("Total")).asFloat();
        });

        DBGridEh grid;
        grid.resize(900, 600);
        // Column 0 is the date column with a yyyy-MM-dd format and column 1 is a plain text
        // column; the format loops below rely on these indexes. Total carries the sum footer that
        // the write step runs under.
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
        // The grid is shown and pending events are handled before any grid walk is timed, so the
        // first paint is not counted in it.
        grid.show();
        app.processEvents();

        const double walkGrid = Seconds([&] {
            for (ds.first(); !ds.eof(); ds.next())
                sum += ds.fieldByName(QStringLiteral("Total")).asFloat();
        });
        // quiet exists only inside the lambda, so it covers exactly the timed walk and no other
        // step.
        const double walkQuiet = Seconds([&] {
            db::ControlsDisabled quiet(&ds);
            for (ds.first(); !ds.eof(); ds.next())
                sum += ds.fieldByName(QStringLiteral("Total")).asFloat();
        });
        // Events queued during the walks are handled here, outside every timed part.
        app.processEvents();
        Print(QStringLiteral("walk, no grid         %1").arg(Ms(walkAlone)));
        // Ratios have one decimal. For example, 0.90 s with the grid against 0.30 s alone prints
        // 3.0.
        Print(QStringLiteral("walk, grid attached   %1  (ratio %2)").arg(Ms(walkGrid)).arg(walkGrid / walkAlone, 0, 'f', 1));
        Print(QStringLiteral("walk, grid, disabled  %1  (ratio %2)").arg(Ms(walkQuiet)).arg(walkQuiet / walkAlone, 0, 'f', 1));

        long length = 0;
        // Every row of the date column is formatted as the grid shows it, and the text column is
        // timed the same way for comparison. length adds up the text sizes, for example 10
        // characters per yyyy-MM-dd date.
        const double formatDates = Seconds([&] {
            for (int r = 0; r < ds.recordCount(); ++r)
                length += grid.displayText(r, 0).size();
        });
        const double formatTexts = Seconds([&] {
            for (int r = 0; r < ds.recordCount(); ++r)
                length += grid.displayText(r, 1).size();
        });
        Print(QStringLiteral("format date column    %1  (text column %2)").arg(Ms(formatDates)).arg(Ms(formatTexts)));

        const int writes = 200;
        const double write = Seconds([&] {
            // All writes go to the first row. Each cancel discards the edit, so the stored Total
            // is never changed.
            ds.first();
            for (int i = 0; i < writes; ++i) {
                ds.edit();
                ds.fieldByName(QStringLiteral("Total")).setAsFloat(i);
                ds.cancel();
            }
        });
        // The time per write is the total over 200, in microseconds. For example, 0.02 s / 200 ×
        // 1e6 gives 100.0 us.
        Print(QStringLiteral("field write + cancel  %1 us each, under a sum footer").arg(write / writes * 1e6, 8, 'f', 1));
        Print(QStringLiteral("(checksums %1 %2 %3)").arg(checksum).arg(sum, 0, 'f', 0).arg(length));
    } catch (const db::DbError &e) {
        Print(QStringLiteral("database error: %1").arg(e.message()));
        return 1;
    }
    Prompts::install(nullptr);
    return 0;
}
