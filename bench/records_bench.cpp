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
#include "BenchSupport.h"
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

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietPrompts prompts;
    Prompts::install(&prompts);
    const QStringList args = app.arguments();

    const int wanted = IntOption(args, QStringLiteral("--rows"), 100000);
    const QString path = BenchDatabase(args, LargeCompany());
    if (path.isEmpty())
        return 1;

    // The benchmark changes the database (one saved expense): work on a copy.
    const QString copy = QDir::temp().filePath(QStringLiteral("bench_records.db"));
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) {
        Print(QStringLiteral("cannot copy %1").arg(path));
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

        // The plain scan first, on the statement the window builds for this period; it leaves
        // the rows in the page cache, as the window's own query finds them too.
        long rows = 0;
        double scan = 0;
        {
            TfrmBillQuery probe;
            probe.dtStart->setDate(from);
            probe.dtEnd->setDate(to);
            probe.dsQuery->setCommandText(QString());
            const QString start = from.toString(QStringLiteral("yyyy-MM-dd")), end = to.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
            scan = PlainScan(copy, db::translateJetSql(QStringLiteral("Select * from TBillDetail where 1=1  and OcrDate>=#%1#and OcrDate<#%2# Order by ID Desc").arg(start, end)), rows);
        }
        const double before = ResidentMb();
        auto *window = new TfrmBillQuery;
        window->resize(1200, 700);
        window->dtStart->setDate(from);
        window->dtEnd->setDate(to);
        const double query = Seconds([&] { window->ReadyData(QString()); });
        const double open = query + Seconds([&] {
            window->show();
            app.processEvents();
        });
        const QString footer = window->DBGridEh1->footerText(2) + QStringLiteral(" / ") + window->DBGridEh1->footerText(10);
        const double memory = ResidentMb() - before;
        Print(QStringLiteral("period %1 to %2: %3 expenses (plain scan %4 rows)")
                  .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate))
                  .arg(window->dsQuery->recordCount())
                  .arg(rows));
        Print(QStringLiteral("open query window     %1  (the query alone %5; plain sqlite3 scan %2, ratio %3); footer %4")
                  .arg(Ms(open), Ms(scan))
                  .arg(open / scan, 0, 'f', 2)
                  .arg(footer, Ms(query)));
        Print(QStringLiteral("resident memory       %1 MB for the window (%2 MB in all)").arg(memory, 8, 'f', 1).arg(ResidentMb(), 0, 'f', 1));

        const int departColumn = window->DBGridEh1->columnIndex(QStringLiteral("DepartName"));
        const double sort = Seconds([&] {
            window->DBGridEh1TitleClick(departColumn);
            app.processEvents();
        });
        const double sortBack = Seconds([&] {
            window->DBGridEh1TitleClick(departColumn);
            app.processEvents();
        });
        Print(QStringLiteral("title click DepartName %1 (and back %2)").arg(Ms(sort), Ms(sortBack)));

        const QString emp = dm.GetDataBySQL(QStringLiteral("Select Code from TEmployee where MaxLimit>1000 Limit 1"));
        const double save = Seconds([&] {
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
        Print(QStringLiteral("save one expense      %1  (limit check, insert, reload of %2 rows)")
                  .arg(Ms(save))
                  .arg(window->dsQuery->recordCount()));
        delete window;
    } catch (const db::DbError &e) {
        Print(QStringLiteral("database error: %1").arg(e.message()));
        return 1;
    }
    dm.ADOConnection1->close();
    QFile::remove(copy);
    Prompts::install(nullptr);
    return 0;
}
