// The statistics window on a generated company: what the user waits for and what the window
// holds, as figures measured in one run:
//
//   bench_custcount               on bench/data/large.db (generated on first use)
//   bench_custcount --small       on bench/data/small.db
//   bench_custcount --db <path>   on an existing database
//   bench_custcount --runs N      fastest of N runs of each timed step (default 3)
//   bench_custcount --program P   the report command of the program P instead of this build's
//
// The floor of a period is the faster of count(*), sum(Total) of its rows through SQLite's own
// plan and through a read of the whole table, measured in a process of its own that holds only
// the sqlite3 library. Against it: both tables of the last month (what the window opens on) and
// of the year that ends with it, each from the click to the last cell in the grid, layout
// included; the report command as a whole process against the sqlite3 shell's floor as a
// process; sqlite3's own Group By of the year; the resident memory with both tables held.
// Then the user-interface thread's share (a filled table swapped into the grid and its widths
// fitted), the time to paint the window after jumping to the grid's last row and last column
// (and to its middle, and back to the top), the list of the records of the basic table's
// largest cell, and the reconciliation columns of the allocation table.
#include "BenchSupport.h"
#include "QuietPrompts.h"
#include "allocation/uCellRecords.h"
#include "allocation/uCustCount.h"
#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/PeriodExpenses.h"
#include "platform/db/VectorState.h"
#include "platform/grid/TStringAlignGrid.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

TfrmCustCount *openedWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TfrmCustCount *>(w); form && form->isVisible())
            return form;
    return nullptr;
}

// Seconds until the running computation has been moved into its grid.
double untilComputed(QApplication &app, TfrmCustCount *form, const QElapsedTimer &clock)
{
    while (form->computing())
        app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    return clock.nsecsElapsed() / 1e9;
}

// Seconds from the click to the computed table in its grid, the fastest of `runs`.
double clickToGrid(QApplication &app, TfrmCustCount *form, const std::function<void()> &click, int runs)
{
    double fastest = 1e30;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        click();
        fastest = std::min(fastest, untilComputed(app, form, clock));
    }
    return fastest;
}

QString reached(bool yes)
{
    return yes ? QStringLiteral("reached") : QStringLiteral("NOT reached");
}

// "  12.3 ms =  2.10x the floor (target <= 2.5x: reached)"
QString againstFloor(double seconds, double floor, double target)
{
    const double r = floor > 0 ? seconds / floor : 0;
    return QStringLiteral("%1 = %2x the floor (target <= %3x: %4)").arg(Ms(seconds)).arg(r, 5, 'f', 2).arg(target).arg(reached(r <= target));
}

struct Floor {
    double planned = 0; // SQLite's own plan
    double whole = 0;   // reading the whole table
    double best() const { return std::min(planned, whole); }
};

Floor bareFloor(const QString &path, const QString &condition, int runs)
{
    return {BareFloor(path, QStringLiteral("Select count(*), sum(Total) from TBillDetail") + condition, runs),
            BareFloor(path, QStringLiteral("Select count(*), sum(Total) from TBillDetail Not Indexed") + condition, runs)};
}

// Paints the whole window now, the frozen views and the grid's cells included.
double paint(TfrmCustCount *form, const std::function<void()> &move)
{
    return Seconds([&] {
        move();
        form->repaint();
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (const int bare = RunBareFloorIfAsked(argc, argv); bare >= 0)
        return bare;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietPrompts prompts;
    Prompts::install(&prompts);
    const QStringList args = app.arguments();
    const int runs = std::max(1, IntOption(args, QStringLiteral("--runs"), 3));
    const CompanyShape shape = args.contains(QStringLiteral("--small")) ? SmallCompany() : LargeCompany();
    const QString path = BenchDatabase(args, shape);
    if (path.isEmpty())
        return 1;
    Print(QStringLiteral("database: %1").arg(path));

    const BenchPeriods periods = LastPeriods(path);
    const QString yearCondition = PeriodCondition(periods.yearFirst, periods.last);
    const QString monthCondition = PeriodCondition(periods.monthFirst, periods.last);
    long yearRows = 0, monthRows = 0;
    PlainScan(path, QStringLiteral("Select OcrDate from TBillDetail") + yearCondition, yearRows);
    PlainScan(path, QStringLiteral("Select OcrDate from TBillDetail") + monthCondition, monthRows);
    const Floor yearFloor = bareFloor(path, yearCondition, runs);
    const Floor monthFloor = bareFloor(path, monthCondition, runs);
    const double groupBy =
        BareFloor(path, QStringLiteral("Select CustCode, DepartCode, EmpID, Sum(Total) from TBillDetail") + yearCondition
                      + QStringLiteral(" Group By CustCode, DepartCode, EmpID"),
                  runs);
    Print(QStringLiteral("floors: count(*), sum(Total) of the period in a process of its own, the faster of SQLite's plan and the whole table"));
    Print(QStringLiteral("  year  %1 to %2, %3 expenses: %4 by SQLite's plan, %5 reading the whole table")
              .arg(periods.yearFirst.toString(Qt::ISODate), periods.last.toString(Qt::ISODate))
              .arg(yearRows)
              .arg(Ms(yearFloor.planned), Ms(yearFloor.whole)));
    Print(QStringLiteral("  month %1 to %2, %3 expenses:  %4 by SQLite's plan, %5 reading the whole table")
              .arg(periods.monthFirst.toString(Qt::ISODate), periods.last.toString(Qt::ISODate))
              .arg(monthRows)
              .arg(Ms(monthFloor.planned), Ms(monthFloor.whole)));
    Print(QStringLiteral("  sqlite3's own Group By of the year (category, department, employee): %1").arg(Ms(groupBy)));

    const double atStart = ResidentMb();
    try {
        TDM dm;
        DM = &dm;
        dm.ADOConnection1->setConnectionString(path);
        dm.ADOConnection1->open();

        // The same plain read in this process right after a look-up in a hash of texts, as the
        // program makes them all the time (QSqlDatabase finds a connection by its name so), and
        // with the vector registers cleared after it, as the statistics pass does.
        const auto lookUp = [] {
            volatile bool known = QSqlDatabase::contains(QStringLiteral("no such connection"));
            Q_UNUSED(known)
        };
        const QString whole = QStringLiteral("Select count(*), sum(Total) from TBillDetail Not Indexed") + yearCondition;
        long rows = 0;
        bool inUse = false;
        double afterHash = 1e30, cleared = 1e30;
        for (int run = 0; run < runs; ++run) {
            afterHash = std::min(afterHash, PlainScan(path, whole, rows, [&] {
                lookUp();
                inUse = UpperVectorStateInUse();
            }));
            cleared = std::min(cleared, PlainScan(path, whole, rows, [&] {
                lookUp();
                db::ClearUpperVectorState();
            }));
        }
        Print(QStringLiteral("  the year's whole-table read in this process right after a QHash look-up of a text: %1 (%2x the bare"
                             " process; wide vector registers in use: %3), %4 with them cleared after the look-up")
                  .arg(Ms(afterHash))
                  .arg(yearFloor.whole > 0 ? afterHash / yearFloor.whole : 0, 0, 'f', 2)
                  .arg(inUse ? QStringLiteral("yes") : QStringLiteral("no"), Ms(cleared)));

        QElapsedTimer clock;
        clock.start();
        if (!OpenCustCountWindow()) {
            Print(QStringLiteral("the window did not open"));
            return 1;
        }
        const double layout = clock.nsecsElapsed() / 1e9;
        TfrmCustCount *form = openedWindow();
        const double opened = untilComputed(app, form, clock);
        TStringAlignGrid *grid = form->Grid;
        Print(QStringLiteral("table                 %1 columns x %2 rows = %3 cells, %4 fixed rows, %5 fixed columns")
                  .arg(grid->columnCount())
                  .arg(grid->rowCount())
                  .arg(qint64(grid->columnCount()) * grid->rowCount())
                  .arg(grid->fixedRows())
                  .arg(grid->fixedCols()));
        Print(QStringLiteral("open: layout shown    %1").arg(Ms(layout)));
        Print(QStringLiteral("open: basic table     %1  (from the menu click to the last cell in the grid)").arg(Ms(opened)));

        // Each table from the click to the last cell in the grid, the fastest of the runs.
        const double monthBasic = clickToGrid(app, form, [form] { form->Button1Click(); }, runs);
        const double monthAllocation = clickToGrid(app, form, [form] { form->cmdRegClick(); }, runs);
        form->dtStart->setDate(periods.yearFirst);
        form->dtend->setDate(periods.last);
        const double yearBasic = clickToGrid(app, form, [form] { form->Button1Click(); }, runs);
        const double yearAllocation = clickToGrid(app, form, [form] { form->cmdRegClick(); }, runs);
        Print(QStringLiteral("from the click to the last cell in the grid, layout included (fastest of %1):").arg(runs));
        Print(QStringLiteral("  basic table       last month %1 (target < 60 ms: %2)   year %3")
                  .arg(Ms(monthBasic), reached(monthBasic < 0.060), againstFloor(yearBasic, yearFloor.best(), 2.5)));
        Print(QStringLiteral("  allocation table  last month %1 (target < 60 ms: %2)   year %3")
                  .arg(Ms(monthAllocation), reached(monthAllocation < 0.060), againstFloor(yearAllocation, yearFloor.best(), 2.5)));
        Print(QStringLiteral("  the year's basic table takes %1x less than sqlite3's own Group By of the year")
                  .arg(groupBy / yearBasic, 0, 'f', 2));
        if (prompts.messages > 0)
            Print(QStringLiteral("messages kept quiet   %1").arg(prompts.messages));

        // The records of the basic table's largest cell, listed and shown.
        int bigColumn = -1;
        int bigRow = -1;
        double biggest = -1;
        for (int row = grid->fixedRows(); row < grid->rowCount(); ++row)
            for (int column = grid->fixedCols(); column < grid->columnCount(); ++column)
                if (const double value = std::fabs(grid->cell(column, row).toDouble()); value > biggest) {
                    biggest = value;
                    bigColumn = column;
                    bigRow = row;
                }
        if (bigColumn >= 0) {
            QWidget *records = nullptr;
            const double listed = Seconds([&] {
                records = form->ShowCellRecords(bigColumn, bigRow);
                app.processEvents();
            });
            const auto *list = qobject_cast<TfrmCellRecords *>(records);
            Print(QStringLiteral("records of a cell     %1  (the year's largest, %2: %3 records, double-click to the list shown)")
                      .arg(Ms(listed), grid->cell(bigColumn, bigRow))
                      .arg(list ? list->dsQuery->recordCount() : -1));
            delete records;
        }
        const double reconcile = Seconds([&] { form->chkReconcile->click(); });
        Print(QStringLiteral("reconciliation shown  %1  (the three columns added to the year's allocation table)").arg(Ms(reconcile)));
        form->chkReconcile->click();

        form->resize(1280, 720);
        form->PageControl1->setCurrentWidget(form->TabSheet1);
        app.processEvents();
        const double withTables = ResidentMb();
        Print(QStringLiteral("resident memory       %1 MB with both tables of the year computed and shown (%2 MB at start; target < 300 MB: %3)")
                  .arg(withTables, 0, 'f', 1)
                  .arg(atStart, 0, 'f', 1)
                  .arg(reached(withTables < 300)));

        // The user-interface thread's part of a computation: the filled table swapped in.
        StringTable copy = grid->table();
        const double swap = Seconds([&] {
            grid->setTable(std::move(copy));
            grid->fitColumnWidths();
        });
        Print(QStringLiteral("table into the grid   %1  (swap and fit widths, on the user-interface thread)").arg(Ms(swap)));

        const QModelIndex last = grid->model()->index(grid->rowCount() - 1, grid->columnCount() - 1);
        const double first = paint(form, [] {});
        const double toEnd = paint(form, [&] { grid->scrollTo(last); });
        const double toMiddle = paint(form, [&] {
            grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum() / 2);
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
        });
        const double toTop = paint(form, [&] {
            grid->horizontalScrollBar()->setValue(0);
            grid->verticalScrollBar()->setValue(0);
        });
        Print(QStringLiteral("paint at the top      %1").arg(Ms(first)));
        Print(QStringLiteral("jump to the last row and column, paint %1").arg(Ms(toEnd)));
        Print(QStringLiteral("jump to the middle, paint              %1").arg(Ms(toMiddle)));
        Print(QStringLiteral("jump back to the top, paint            %1").arg(Ms(toTop)));
        delete form;
    } catch (const db::DbError &e) {
        Print(QStringLiteral("database error: %1").arg(e.message()));
        return 1;
    }
    Prompts::install(nullptr);

    // The report command as a whole process, against the sqlite3 shell's floor as a process.
    const QString program = args.indexOf(QStringLiteral("--program")) > 0
        ? args.value(args.indexOf(QStringLiteral("--program")) + 1)
        : QStringLiteral(QUORAVEL_PROGRAM);
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    QTemporaryDir out;
    const QStringList period = {QStringLiteral("--from"), periods.yearFirst.toString(Qt::ISODate), QStringLiteral("--to"),
                                periods.last.toString(Qt::ISODate), QStringLiteral("--db"), path,
                                QStringLiteral("--out"), out.filePath(QStringLiteral("table.csv"))};
    const double reportBasic = ProcessSeconds(program, QStringList{QStringLiteral("--report"), QStringLiteral("basic")} + period, runs);
    const double reportAllocation =
        ProcessSeconds(program, QStringList{QStringLiteral("--report"), QStringLiteral("allocation")} + period, runs);
    if (shell.isEmpty()) {
        Print(QStringLiteral("report command, a year: basic %1, allocation %2 (no sqlite3 shell to compare with: Debian package sqlite3)")
                  .arg(Ms(reportBasic), Ms(reportAllocation)));
        return 0;
    }
    const double shellPlanned =
        ProcessSeconds(shell, {path, QStringLiteral("select count(*), sum(Total) from TBillDetail") + yearCondition}, runs);
    const double shellWhole =
        ProcessSeconds(shell, {path, QStringLiteral("select count(*), sum(Total) from TBillDetail not indexed") + yearCondition}, runs);
    const double shellFloor = std::min(shellPlanned, shellWhole);
    Print(QStringLiteral("report command, a year, as a whole process (fastest of %1; %2):").arg(runs).arg(QFileInfo(program).fileName()));
    Print(QStringLiteral("  the sqlite3 shell's floor as a process: %1 by SQLite's plan, %2 reading the whole table")
              .arg(Ms(shellPlanned), Ms(shellWhole)));
    Print(QStringLiteral("  --report basic        %1").arg(againstFloor(reportBasic, shellFloor, 3)));
    Print(QStringLiteral("  --report allocation   %1").arg(againstFloor(reportAllocation, shellFloor, 3)));
    return 0;
}
