// The statistics window on a generated company: what the user waits for and what the window
// holds, as figures measured in one run:
//
//   bench_custcount               on bench/data/large.db (generated on first use)
//   bench_custcount --small       on bench/data/small.db
//   bench_custcount --db <path>   on an existing database
//
// Steps: open the window as the menu does (layout, then the basic table computed on the worker
// and moved into the grid), compute the allocation table, then the resident memory with both
// tables held, the user-interface thread's share (a filled table swapped into the grid and its
// widths fitted), and the time to paint the window after jumping to the grid's last row and
// last column (and to its middle, and back to the top). Also the list of the records of the
// basic table's largest cell, and the reconciliation columns of the allocation table.
#include "BenchSupport.h"
#include "QuietPrompts.h"
#include "allocation/uCellRecords.h"
#include "allocation/uCustCount.h"
#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/grid/TStringAlignGrid.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QScrollBar>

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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietPrompts prompts;
    Prompts::install(&prompts);
    const QStringList args = app.arguments();
    const CompanyShape shape = args.contains(QStringLiteral("--small")) ? SmallCompany() : LargeCompany();
    const QString path = BenchDatabase(args, shape);
    if (path.isEmpty())
        return 1;
    Print(QStringLiteral("database: %1").arg(path));

    const double atStart = ResidentMb();
    try {
        TDM dm;
        DM = &dm;
        dm.ADOConnection1->setConnectionString(path);
        dm.ADOConnection1->open();

        QElapsedTimer clock;
        clock.start();
        if (!OpenCustCountWindow()) {
            Print(QStringLiteral("the window did not open"));
            return 1;
        }
        const double layout = clock.nsecsElapsed() / 1e9;
        TfrmCustCount *form = openedWindow();
        const double basic = untilComputed(app, form, clock);
        TStringAlignGrid *grid = form->Grid;
        Print(QStringLiteral("table                 %1 columns x %2 rows = %3 cells, %4 fixed rows, %5 fixed columns")
                  .arg(grid->columnCount())
                  .arg(grid->rowCount())
                  .arg(qint64(grid->columnCount()) * grid->rowCount())
                  .arg(grid->fixedRows())
                  .arg(grid->fixedCols()));
        Print(QStringLiteral("open: layout shown    %1").arg(Ms(layout)));
        Print(QStringLiteral("open: basic table     %1  (from the menu click to the last cell in the grid)").arg(Ms(basic)));

        clock.restart();
        form->cmdRegClick();
        const double allocation = untilComputed(app, form, clock);
        Print(QStringLiteral("allocation table      %1  (from the click to the last cell in the grid)").arg(Ms(allocation)));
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
            Print(QStringLiteral("records of a cell     %1  (the largest, %2: %3 records, double-click to the list shown)")
                      .arg(Ms(listed), grid->cell(bigColumn, bigRow))
                      .arg(list ? list->dsQuery->recordCount() : -1));
            delete records;
        }
        const double reconcile = Seconds([&] { form->chkReconcile->click(); });
        Print(QStringLiteral("reconciliation shown  %1  (the three columns added to the allocation table)").arg(Ms(reconcile)));
        form->chkReconcile->click();

        form->resize(1280, 720);
        form->PageControl1->setCurrentWidget(form->TabSheet1);
        app.processEvents();
        const double withTables = ResidentMb();
        Print(QStringLiteral("resident memory       %1 MB with both tables computed and shown (%2 MB at start)")
                  .arg(withTables, 0, 'f', 1)
                  .arg(atStart, 0, 'f', 1));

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
    return 0;
}
