// Speed and memory of the print preview on 100 000 expenses of the large company, as ratios
// measured in one run:
//
//   bench_preview                 on bench/data/large.db (generated on first use)
//   bench_preview --db <path>     on an existing database
//   bench_preview --rows N        another number of rows (default 100 000)
//
// Steps: fill the table description from a query grid of ten columns (ReadyData1 alone), then
// create the preview window, fill it and show it until the view has painted its first page;
// the ratio of the two, and the resident memory once the first page is up.
#include "BenchSupport.h"
#include "QuietPrompts.h"
#include "platform/Prompts.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/grid/DBGridEh.h"
#include "platform/preview/GlimmerView.h"
#include "reports/Preview.h"

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

namespace {

// Ten columns of the kinds the expense query window shows: a date, texts, an amount with a sum
// footer, a count footer and a fixed footer text.
QList<GridColumn> queryColumns()
{
    return {
        GridColumn(QStringLiteral("OcrDate"), QStringLiteral("发生日期"), 66).format(QStringLiteral("yyyy-MM-dd")),
        GridColumn(QStringLiteral("DepartName"), QStringLiteral("部门"), 90),
        GridColumn(QStringLiteral("EmpName"), QStringLiteral("员工"), 60),
        GridColumn(QStringLiteral("CustName"), QStringLiteral("费用类别"), 90),
        GridColumn(QStringLiteral("Total"), QStringLiteral("金额"), 74).format(QStringLiteral("0.00")).footerSum(QStringLiteral("0.00")),
        GridColumn(QStringLiteral("ContractNo"), QStringLiteral("合同编号"), 80).footerCount(QStringLiteral("0条")),
        GridColumn(QStringLiteral("Provider"), QStringLiteral("往来单位"), 120),
        GridColumn(QStringLiteral("PayStyle"), QStringLiteral("付款方式"), 56),
        GridColumn(QStringLiteral("Desp"), QStringLiteral("摘要"), 140),
        GridColumn(QStringLiteral("ID"), QStringLiteral("序号"), 40).footerText(QStringLiteral("合计")),
    };
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietPrompts prompts;
    Prompts::install(&prompts);
    const QStringList args = app.arguments();

    const int rows = IntOption(args, QStringLiteral("--rows"), 100000);
    const QString path = BenchDatabase(args, LargeCompany());
    if (path.isEmpty())
        return 1;

    const QString sql = QStringLiteral("Select * from TBillDetail where ID <= %1 Order by OcrDate Desc").arg(rows);
    Print(QStringLiteral("database: %1, %2 rows x 10 columns: %3").arg(path).arg(rows).arg(sql));

    const double atStart = ResidentMb();
    try {
        db::Connection connection;
        connection.setConnectionString(path);
        connection.open();
        db::DataSet ds(&connection);
        ds.setCommandText(sql);
        ds.open();
        const double withRows = ResidentMb();

        DBGridEh grid;
        grid.resize(900, 600);
        grid.setColumns(queryColumns());
        grid.setFooterVisible(true);
        grid.setDataSet(&ds);
        grid.show();
        app.processEvents();
        const double before = ResidentMb();

        // The table description alone, filled into a window that is never shown.
        double fill = 0;
        {
            TfrmPreview form;
            fill = Seconds([&] { form.ReadyData1(QStringLiteral("费用单据查询"), &grid, &ds); });
        }
        app.processEvents();

        // As PreviewDBGrid does it, up to the first page on screen.
        std::unique_ptr<TfrmPreview> form;
        bool painted = false;
        QElapsedTimer firstPage;
        firstPage.start();
        form = std::make_unique<TfrmPreview>();
        if (auto *view = form->findChild<GlimmerView *>())
            QObject::connect(view, &GlimmerView::pagePainted, view, [&painted] { painted = true; });
        form->ReadyData1(QStringLiteral("费用单据查询"), &grid, &ds);
        form->show();
        while (!painted && firstPage.elapsed() < 60000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double open = firstPage.nsecsElapsed() / 1e9;
        const double memory = ResidentMb();

        Print(QStringLiteral("ReadyData1 alone      %1  (%2 cells)").arg(Ms(fill)).arg(qint64(ds.recordCount()) * 10));
        if (!painted) {
            Print(QStringLiteral("first page            not painted within 60 s"));
            return 1;
        }
        Print(QStringLiteral("open to first page    %1  (ratio to the fill %2)").arg(Ms(open)).arg(open / fill, 0, 'f', 2));
        Print(QStringLiteral("resident memory       %1 MB after the first page; %2 MB at start, %3 MB with the rows "
                             "open, %4 MB with the grid shown (before any preview)")
                  .arg(memory, 0, 'f', 1)
                  .arg(atStart, 0, 'f', 1)
                  .arg(withRows, 0, 'f', 1)
                  .arg(before, 0, 'f', 1));
        form.reset();
    } catch (const db::DbError &e) {
        Print(QStringLiteral("database error: %1").arg(e.message()));
        return 1;
    }
    Prompts::install(nullptr);
    return 0;
}
