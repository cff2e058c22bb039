// The preview window's fill routines, checked against a recording table description: the
// calls in their order, the heading cut, the cell text rule, alignments, the footer row and
// the string-grid path; and the two open routines.
#include "DbFixture.h"
#include "ModalDriver.h"
#include "RecordingGlimmer.h"
#include "RecordingPrompts.h"
#include "platform/db/DataSet.h"
#include "platform/grid/DBGridEh.h"
#include "platform/preview/AlignGridSource.h"
#include "platform/preview/GlimmerView.h"
#include "reports/Preview.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets QTest::addColumn<GridColumn> and QFETCH carry whole column descriptions in data rows.
Q_DECLARE_METATYPE(GridColumn)

namespace {

// Three expenses: a full one, one with a date-only stamp and NULLs, one almost all NULL.
struct BillRows {
    // Row 2 has 0.125 for the rounding cases and a date with no time part; row 3 holds NULLs and
    // empty strings for the empty-cell and alignment cases.
    BillRows()
    {
        QVERIFY(fixture.exec(QStringLiteral(
            "Insert into TBillDetail (ID, OcrDate, DepartCode, DepartName, Total, ContractNo, Desp, PayStyle) Values"
            " (1, '2024-03-05 10:00:00', '0001', '财务部', 1234.5, '00123', '差旅', '转账'),"
            " (2, '2024-03-06', '0002', NULL, 0.125, 'HT-2', NULL, '现金'),"
            " (3, NULL, '0003', '销售部', NULL, '', '', NULL)")));
    }

    // The where text is placed before Order by ID, so records always come in ID order; an empty
    // where returns all three. The caller owns the returned dataset.
    std::unique_ptr<db::DataSet> open(const QString &where = QString()) const
    {
        auto dataSet = std::make_unique<db::DataSet>(fixture.connection());
        dataSet->setCommandText(QStringLiteral("Select * from TBillDetail %1 Order by ID").arg(where));
        dataSet->open();
        return dataSet;
    }

    // A member, so it is constructed before the constructor body runs its insert.
    DbFixture fixture;
};

// The expense query grid's columns and footers.
QList<GridColumn> queryColumns()
{
    // Three footer kinds: fixed text under ID, a count under ContractNo and a sum under Total.
    // OcrDate has no footer, so no footer call is expected for column 1. With all three records
    // the count is "3条" and the sum is 1234.5 + 0.125 = 1234.625, which prints as "1234.63".
    return {
        GridColumn(QStringLiteral("ID"), QStringLiteral("序号"), 33).footerText(QStringLiteral("合计")),
        GridColumn(QStringLiteral("OcrDate"), QStringLiteral("发生日期"), 66).format(QStringLiteral("yyyy-MM-dd")),
        GridColumn(QStringLiteral("ContractNo"), QStringLiteral("合同编号"), 80).footerCount(QStringLiteral("0条")),
        GridColumn(QStringLiteral("Total"), QStringLiteral("金额"), 74).format(QStringLiteral("0.00")).footerSum(QStringLiteral("0.00")),
    };
}

// A string grid as the statistics tables hold it: cells column by column, row 0 the titles.
class FakeAlignGrid final : public AlignGridSource {
public:
    // cells[0] is the column title and the later entries are the data rows.
    struct Column {
        QStringList cells;
        int width;
        Qt::Alignment alignment;
    };
    QList<Column> columns;
    int rowHeight = 18;

    // Counts the heading row too and reads only the first column, so every column must have the
    // same number of cells. Three cells per column make pDataRowCount=2 in the expectations.
    int rowCount() const override { return columns.isEmpty() ? 0 : int(columns.first().cells.size()); }
    int columnCount() const override { return int(columns.size()); }
    QString cellText(int column, int row) const override { return columns.at(column).cells.at(row); }
    int columnWidth(int column) const override { return columns.at(column).width; }
    Qt::Alignment columnAlignment(int column) const override { return columns.at(column).alignment; }
    int defaultRowHeight() const override { return rowHeight; }
};

// A window filling a recording description (owned by the window).
struct RecordingPreview {
    // Declared before form, so the pointer exists when the window is built around it; the window
    // deletes it.
    RecordingGlimmer *glimmer = new RecordingGlimmer;
    TfrmPreview form{glimmer};
};

} // namespace

// Each slot opens its own dataset on a fresh fixture, so no test depends on another.
class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void dataGridCallsInOrder();
    void headingCut_data();
    void headingCut();
    void cellText_data();
    void cellText();
    void alignment_data();
    void alignment();
    void footerRow_data();
    void footerRow();
    void walkLeavesDataSetPastEndWithoutDrivingTheGrid();
    void closedDataSetShowsNoPreview();
    void previewDBGridOpensMaximisedAndReturnCloses();
    void alignGridCallsInOrder();
    void alignGridWithOnlyTheHeadingRow();
    void previewAlignGridHandsOverAndShows();
};

// Traces the whole ReadyData1 log for two records. A first pass writes each column's width, full
// title and alignment with one heading row. A second pass raises the heading count to the most
// bar-separated parts and writes every heading row. The records follow, then the footer in the row
// after the last record.
void TestPreview::dataGridCallsInOrder()
{
    BillRows bills;
    const auto dataSet = bills.open(QStringLiteral("where ID <= 2"));
    DBGridEh grid;
    grid.setColumns({
        GridColumn(QStringLiteral("ID"), QStringLiteral("序号"), 33).footerText(QStringLiteral("合计")),
        GridColumn(QStringLiteral("DepartCode"), QStringLiteral("部门|代码"), 60).hidden(),
        GridColumn(QStringLiteral("Total"), QStringLiteral("金额"), 74)
            .format(QStringLiteral("0.00"))
            .align(Qt::AlignHCenter)
            .footerSum(QStringLiteral("0.00")),
    });
    grid.setFooterVisible(true);
    grid.setDataSet(dataSet.get());
    // Widths are read from the grid after it is bound, because the grid may widen a column past
    // its declared width, as the check below allows.
    const QString w0 = QString::number(grid.columnWidth(0));
    const QString w2 = QString::number(grid.columnWidth(2));
    QVERIFY(grid.columnWidth(0) >= 33);

    RecordingPreview preview;
    preview.form.ReadyData1(QStringLiteral("费用单据查询"), &grid, dataSet.get());

    const QStringList expected = {
        QStringLiteral("pPrintType=1"),
        QStringLiteral("pRowHeight=16"),
        QStringLiteral("pCaption=费用单据查询"),
        QStringLiteral("pColCount=3"), // the hidden column counts
        QStringLiteral("pHeaderRowCount=1"),
        QStringLiteral("pDataRowCount=2"),
        QStringLiteral("pCountRowCount=0"),
        QStringLiteral("SetColWidth(0,%1)").arg(w0),
        QStringLiteral("SetTitleText(0,0,序号)"),
        QStringLiteral("SetColAlign(0,2)"), // no alignment of its own, numbers: right
        QStringLiteral("SetColWidth(1,%1)").arg(grid.columnWidth(1)),
        QStringLiteral("SetTitleText(1,0,部门|代码)"),
        QStringLiteral("SetColAlign(1,0)"),
        QStringLiteral("SetColWidth(1,0)"),
        QStringLiteral("SetColWidth(2,%1)").arg(w2),
        QStringLiteral("SetTitleText(2,0,金额)"),
        QStringLiteral("SetColAlign(2,1)"),
        QStringLiteral("pHeaderRowCount=2"),
        QStringLiteral("SetTitleText(0,0,序号)"),
        QStringLiteral("SetTitleText(0,1,序号)"),
        QStringLiteral("SetTitleText(1,0,部门)"),
        QStringLiteral("SetTitleText(1,1,代码)"),
        QStringLiteral("SetTitleText(2,0,金额)"),
        QStringLiteral("SetTitleText(2,1,金额)"),
        QStringLiteral("pShowCount=false"),
        QStringLiteral("SetCellText(0,0,1)"),
        QStringLiteral("SetCellText(1,0,0001)"),
        QStringLiteral("SetCellText(2,0,1234.50)"),
        QStringLiteral("SetCellText(0,1,2)"),
        QStringLiteral("SetCellText(1,1,0002)"),
        QStringLiteral("SetCellText(2,1,0.13)"),
        QStringLiteral("SetCellText(0,2,合计)"),
        QStringLiteral("SetCellText(2,2,1234.63)"), // 1234.5 + 0.125, half away from zero
    };
    // Comparing the whole list pins the count and the order of every call, not only the final
    // state.
    QCOMPARE(preview.glimmer->calls, expected);

    // The second write of heading row 0 wins; the hidden column is laid out with width 0.
    QCOMPARE(preview.glimmer->titleText(1, 0), QStringLiteral("部门"));
    // The hidden column's width written last is 0, and that value wins.
    QCOMPARE(preview.glimmer->colWidth(1), 0);
    QCOMPARE(preview.glimmer->cellText(1, 1), QStringLiteral("0002"));
    // Footer cells were written although pShowCount stays false; the footer is handed over as an
    // ordinary extra row.
    QVERIFY(preview.glimmer->hasFooterRow());
    // ReadyData1 alone leaves the table inactive. The open routine tested below is where it shows
    // as active.
    QVERIFY(!preview.glimmer->pActive());
}

// The neighbour column sets how many heading rows there are. A title with fewer parts repeats its
// last part to fill them, so "A|B" beside a three-part title gives A, B, B, and "A|" gives A, then
// two empty rows.
void TestPreview::headingCut_data()
{
    QTest::addColumn<QString>("neighbour");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("headings");

    const QString three = QStringLiteral("X|Y|Z");
    QTest::newRow("three parts") << three << QStringLiteral("A|B|C") << QStringList{"A", "B", "C"};
    QTest::newRow("two parts repeat the last") << three << QStringLiteral("A|B") << QStringList{"A", "B", "B"};
    QTest::newRow("no bar stands in every row") << three << QStringLiteral("C") << QStringList{"C", "C", "C"};
    QTest::newRow("empty middle part") << three << QStringLiteral("A||C") << QStringList{"A", "", "C"};
    QTest::newRow("trailing bar leaves empty rows") << three << QStringLiteral("A|") << QStringList{"A", "", ""};
    QTest::newRow("plain title beside a two-row one") << QStringLiteral("A|B") << QStringLiteral("日期")
                                                      << QStringList{"日期", "日期"};
    QTest::newRow("no title at all") << QString() << QString() << QStringList{""};
}

// Both fill routines cut the titles the same way; heading row 0 first holds the whole title.
void TestPreview::headingCut()
{
    QFETCH(QString, neighbour);
    QFETCH(QString, title);
    QFETCH(QStringList, headings);

    // The first pass always writes the whole title into row 0. That holds even with a single
    // heading row, so "no title at all" expects SetTitleText(1,0,) twice.
    QStringList expected = {QStringLiteral("SetTitleText(1,0,%1)").arg(title)};
    for (int j = 0; j < headings.size(); ++j)
        expected << QStringLiteral("SetTitleText(1,%1,%2)").arg(j).arg(headings.at(j));
    const QString rows = QStringLiteral("pHeaderRowCount=%1").arg(headings.size());

    BillRows bills;
    const auto dataSet = bills.open();
    DBGridEh grid;
    grid.setColumns({GridColumn(QStringLiteral("ID"), neighbour, 40), GridColumn(QStringLiteral("Desp"), title, 80)});
    grid.setDataSet(dataSet.get());
    RecordingPreview fromData;
    fromData.form.ReadyData1(QStringLiteral("t"), &grid, dataSet.get());
    QCOMPARE(fromData.glimmer->callsStartingWith(QStringLiteral("SetTitleText(1,")), expected);
    // pHeaderRowCount is written twice, 1 in the first pass and then the final count, so only the
    // last write is checked.
    QCOMPARE(fromData.glimmer->callsStartingWith(QStringLiteral("pHeaderRowCount=")).last(), rows);

    FakeAlignGrid table;
    // Row 0 holds the titles and row 1 one data cell, matching what ReadyData1 gets from the
    // dataset.
    table.columns = {{{neighbour, "1"}, 40, Qt::AlignLeft}, {{title, "2"}, 80, Qt::AlignLeft}};
    RecordingPreview fromStrings;
    fromStrings.form.ReadyData3(QStringLiteral("t"), table);
    QCOMPARE(fromStrings.glimmer->callsStartingWith(QStringLiteral("SetTitleText(1,")), expected);
    QCOMPARE(fromStrings.glimmer->callsStartingWith(QStringLiteral("pHeaderRowCount=")).last(), rows);
    // Reads the stored titles back, confirming that the second pass's writes are the ones kept.
    for (int j = 0; j < headings.size(); ++j)
        QCOMPARE(fromStrings.glimmer->titleText(1, j), headings.at(j));
}

// The record number indexes the ID-ordered rows: 0 is ID 1, 1 is ID 2 and 2 is ID 3.
void TestPreview::cellText_data()
{
    QTest::addColumn<GridColumn>("column");
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("text");

    const QString date = QStringLiteral("yyyy-MM-dd");
    const QString amount = QStringLiteral("0.00");
    auto column = [](const char *field, const QString &format) {
        return GridColumn(QLatin1String(field), QStringLiteral("列"), 60).format(format);
    };
    QTest::newRow("date-time through the date format") << column("OcrDate", date) << 0 << "2024-03-05";
    QTest::newRow("date-only stamp through the date format") << column("OcrDate", date) << 1 << "2024-03-06";
    QTest::newRow("date-time through a long format") << column("OcrDate", "yyyy年M月d日 hh:mm") << 0 << "2024年3月5日 10:00";
    QTest::newRow("date-time without format: the stored text") << column("OcrDate", QString()) << 0 << "2024-03-05 10:00:00";
    QTest::newRow("NULL date") << column("OcrDate", date) << 2 << "";
    QTest::newRow("amount through its format") << column("Total", amount) << 0 << "1234.50";
    // 0.125 is exact in binary, so half-to-even rounding would give 0.12; the expected 0.13 pins
    // half away from zero.
    QTest::newRow("amount rounds half away from zero") << column("Total", amount) << 1 << "0.13";
    QTest::newRow("amount without format: the field's text") << column("Total", QString()) << 0 << "1234.5";
    QTest::newRow("NULL amount") << column("Total", amount) << 2 << "";
    // A format is applied only to numeric and date fields; text and integers keep their own text.
    QTest::newRow("text ignores a number format") << column("ContractNo", amount) << 0 << "00123";
    QTest::newRow("text ignores a date format") << column("ContractNo", date) << 1 << "HT-2";
    QTest::newRow("integer ignores a number format") << column("ID", amount) << 0 << "1";
    QTest::newRow("NULL text") << column("DepartName", QString()) << 1 << "";
    QTest::newRow("empty text") << column("ContractNo", QString()) << 2 << "";
    // An unknown field yields an empty cell rather than a failure or a skipped call.
    QTest::newRow("field the dataset lacks") << column("NoSuchField", QString()) << 0 << "";
}

void TestPreview::cellText()
{
    QFETCH(GridColumn, column);
    QFETCH(int, record);
    QFETCH(QString, text);

    BillRows bills;
    const auto dataSet = bills.open();
    DBGridEh grid;
    grid.setColumns({column});
    grid.setDataSet(dataSet.get());
    RecordingPreview preview;
    preview.form.ReadyData1(QStringLiteral("t"), &grid, dataSet.get());
    // Exactly one write is expected for that record's cell in column 0.
    QCOMPARE(preview.glimmer->callsStartingWith(QStringLiteral("SetCellText(0,%1,").arg(record)),
             QStringList{QStringLiteral("SetCellText(0,%1,%2)").arg(record).arg(text)});
}

// Alignment codes as the description receives them: 0 left, 1 centre, 2 right. Only the horizontal
// part of a given alignment counts. With none given, the field's data decides: numbers go right
// and everything else left.
void TestPreview::alignment_data()
{
    QTest::addColumn<GridColumn>("column");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("alignment");

    auto column = [](const char *field) { return GridColumn(QLatin1String(field), QStringLiteral("列"), 60); };
    QTest::newRow("left") << column("Total").align(Qt::AlignLeft) << QString() << 0;
    QTest::newRow("left with a vertical part") << column("Total").align(Qt::AlignLeft | Qt::AlignVCenter) << QString() << 0;
    QTest::newRow("centre") << column("Desp").align(Qt::AlignCenter) << QString() << 1;
    QTest::newRow("right") << column("Desp").align(Qt::AlignRight) << QString() << 2;
    QTest::newRow("none, real numbers") << column("Total") << QString() << 2;
    QTest::newRow("none, integers") << column("ID") << QString() << 2;
    QTest::newRow("none, texts") << column("ContractNo") << QString() << 0;
    QTest::newRow("none, dates") << column("OcrDate") << QString() << 0;
    QTest::newRow("none, only vertical given") << column("Total").align(Qt::AlignVCenter) << QString() << 2;
    // After the sort below, ID 3's NULL amount comes first, so a NULL value must not decide the
    // alignment; the following 1234.5 makes it right.
    QTest::newRow("none, first value NULL, then a number") << column("Total") << "where ID = 3 or ID = 1" << 2;
    // With no rows there is no value to look at, so the column falls back to left.
    QTest::newRow("none, no rows") << column("Total") << "where ID < 0" << 0;
}

void TestPreview::alignment()
{
    QFETCH(GridColumn, column);
    QFETCH(QString, where);
    QFETCH(int, alignment);

    BillRows bills;
    const auto dataSet = bills.open(where);
    // The sort is needed only for this case, because the where clause alone returns ID 1 before ID
    // 3.
    if (where.contains(QLatin1String("ID = 3")))
        dataSet->sort(QStringLiteral("ID"), Qt::DescendingOrder); // the NULL amount first
    DBGridEh grid;
    grid.setColumns({column});
    grid.setDataSet(dataSet.get());
    RecordingPreview preview;
    preview.form.ReadyData1(QStringLiteral("t"), &grid, dataSet.get());
    QCOMPARE(preview.glimmer->callsStartingWith(QStringLiteral("SetColAlign(")),
             QStringList{QStringLiteral("SetColAlign(0,%1)").arg(alignment)});
}

// The footer row's index equals the record count, so with no records it lands in data row 0 with
// "0条" and a sum of "0.00". pDataRowCount still reports only the records.
void TestPreview::footerRow_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<int>("records");
    QTest::addColumn<QStringList>("footerCalls");

    QTest::newRow("three records") << QString() << true << 3
                                   << QStringList{"SetCellText(0,3,合计)", "SetCellText(2,3,3条)", "SetCellText(3,3,1234.63)"};
    QTest::newRow("no records: footer in data row 0") << "where ID < 0" << true << 0
                                                      << QStringList{"SetCellText(0,0,合计)", "SetCellText(2,0,0条)",
                                                                     "SetCellText(3,0,0.00)"};
    QTest::newRow("footer not shown") << QString() << false << 3 << QStringList();
    QTest::newRow("no records, footer not shown") << "where ID < 0" << false << 0 << QStringList();
}

void TestPreview::footerRow()
{
    QFETCH(QString, where);
    QFETCH(bool, footer);
    QFETCH(int, records);
    QFETCH(QStringList, footerCalls);

    BillRows bills;
    const auto dataSet = bills.open(where);
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setFooterVisible(footer);
    grid.setDataSet(dataSet.get());
    RecordingPreview preview;
    preview.form.ReadyData1(QStringLiteral("费用单据查询"), &grid, dataSet.get());

    QCOMPARE(preview.glimmer->callsStartingWith(QStringLiteral("pDataRowCount=")),
             QStringList{QStringLiteral("pDataRowCount=%1").arg(records)});
    const QStringList cells = preview.glimmer->callsStartingWith(QStringLiteral("SetCellText("));
    // Every record writes all four columns, NULLs included as empty text, so data cells number
    // records times four and the footer calls follow them.
    QCOMPARE(cells.size(), records * 4 + footerCalls.size());
    QCOMPARE(cells.mid(records * 4), footerCalls);
    // The footer comes last, after every data cell.
    QCOMPARE(preview.glimmer->calls.mid(preview.glimmer->calls.size() - footerCalls.size()), footerCalls);
}

// Starts on record 1 to show that the walk begins at the first record anyway. Afterwards the
// dataset must be at its end, its controls enabled again, and at most one currentChanged emitted,
// so the grid follows only the final position, row 2.
void TestPreview::walkLeavesDataSetPastEndWithoutDrivingTheGrid()
{
    BillRows bills;
    const auto dataSet = bills.open();
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setDataSet(dataSet.get());
    dataSet->setRecNo(1);
    QCOMPARE(grid.currentRow(), 1);

    QSignalSpy moves(dataSet.get(), &db::DataSet::currentChanged);
    RecordingPreview preview;
    preview.form.ReadyData1(QStringLiteral("t"), &grid, dataSet.get());

    QVERIFY(dataSet->eof());
    QCOMPARE(dataSet->recNo(), 2);
    QVERIFY(!dataSet->controlsDisabled());
    QVERIFY2(moves.count() <= 1, "the grid followed the walk row by row");
    QCOMPARE(grid.currentRow(), 2);
    // Every record was handed over from the first on, whatever the starting row.
    QCOMPARE(preview.glimmer->callsStartingWith(QStringLiteral("SetCellText(0,")),
             (QStringList{"SetCellText(0,0,1)", "SetCellText(0,1,2)", "SetCellText(0,2,3)"}));
}

// With the dataset closed, the message below must appear and no preview window may be shown or
// left among the top-level widgets, although PreviewDBGrid still returns true.
void TestPreview::closedDataSetShowsNoPreview()
{
    RecordingPrompts prompts;
    BillRows bills;
    const auto dataSet = bills.open();
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setDataSet(dataSet.get());
    dataSet->close();

    ModalDriver driver;
    driver.whenOpens<TfrmPreview>();
    QVERIFY(PreviewDBGrid(QStringLiteral("费用单据查询"), &grid, dataSet.get()));
    QVERIFY(driver.settle());
    QVERIFY(!driver.seen());
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("无查询结果！")});
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<TfrmPreview *>(w), "the preview window was not discarded");
}

// Checks the opened window while it is modal. It must be maximised, offer maximise but not
// minimise, hold the child named Glimmer that form->Glimmer points to, be active, and have its
// view fill the window. Cell (3,3) is the Total footer, written after three records. Emitting
// OnReturn must close the window, and the QPointer must then be null, showing the window was
// deleted.
void TestPreview::previewDBGridOpensMaximisedAndReturnCloses()
{
    RecordingPrompts prompts;
    BillRows bills;
    const auto dataSet = bills.open();
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setFooterVisible(true);
    grid.setDataSet(dataSet.get());

    QPointer<TfrmPreview> opened;
    bool activeWhenShown = false, fillsWindow = false;
    const QString title = DriveModal<TfrmPreview>(
        [&] { QVERIFY(PreviewDBGrid(QStringLiteral("费用单据查询"), &grid, dataSet.get())); },
        [&](TfrmPreview *form) {
            opened = form;
            QVERIFY(form->isModal());
            QVERIFY(form->windowState() & Qt::WindowMaximized);
            QVERIFY(form->windowFlags() & Qt::WindowMaximizeButtonHint);
            QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
            auto *glimmer = form->findChild<TGlimmer *>(QStringLiteral("Glimmer"));
            QVERIFY(glimmer);
            QCOMPARE(glimmer, form->Glimmer);
            activeWhenShown = glimmer->pActive();
            QCOMPARE(glimmer->pCaption(), QStringLiteral("费用单据查询"));
            QCOMPARE(glimmer->cellText(3, 3), QStringLiteral("1234.63"));
            auto *view = form->findChild<GlimmerView *>();
            QVERIFY(view);
            fillsWindow = view->geometry() == form->rect();
            emit glimmer->OnReturn();
            QVERIFY(!form->isVisible());
        });
    QCOMPARE(title, QStringLiteral("打印预览窗口"));
    QVERIFY(activeWhenShown);
    QVERIFY(fillsWindow);
    QVERIFY2(opened.isNull(), "the closed preview window was not discarded");
    QVERIFY(prompts.messages().isEmpty());
}

// The data pass runs column by column. Each column rewrites its width, writes its cells and ends
// with pShowCount=false. A width of -1 reaches the description as 0, and an empty alignment
// becomes right (2). AlignRight | AlignVCenter also gives 2, because only the horizontal part
// counts. No footer row is written.
void TestPreview::alignGridCallsInOrder()
{
    FakeAlignGrid table;
    table.rowHeight = 18;
    table.columns = {
        {{"代码", "0001", "0002"}, -1, Qt::AlignLeft},                   // hidden as the statistics window does
        {{"部门|名称", "财务部", "销售部"}, 90, Qt::AlignLeft},
        {{"部门|人数", "3", "12"}, 0, Qt::AlignHCenter},                 // width 0: hidden too
        {{"金额", "1234.50", "0.13"}, 80, Qt::AlignRight | Qt::AlignVCenter},
        {{"备注", "甲", ""}, 60, Qt::Alignment()},                        // the grid's default: right
    };
    RecordingPreview preview;
    preview.form.ReadyData3(QStringLiteral("基本费用统计"), table);

    const QStringList expected = {
        "pPrintType=1", "pRowHeight=18", "pCaption=基本费用统计", "pColCount=5", "pHeaderRowCount=1",
        "pDataRowCount=2", "pCountRowCount=0",
        "SetColWidth(0,0)", "SetTitleText(0,0,代码)", "SetColAlign(0,0)",
        "SetColWidth(1,90)", "SetTitleText(1,0,部门|名称)", "SetColAlign(1,0)",
        "SetColWidth(2,0)", "SetTitleText(2,0,部门|人数)", "SetColAlign(2,1)",
        "SetColWidth(3,80)", "SetTitleText(3,0,金额)", "SetColAlign(3,2)",
        "SetColWidth(4,60)", "SetTitleText(4,0,备注)", "SetColAlign(4,2)",
        "pHeaderRowCount=2",
        "SetTitleText(0,0,代码)", "SetTitleText(0,1,代码)",
        "SetTitleText(1,0,部门)", "SetTitleText(1,1,名称)",
        "SetTitleText(2,0,部门)", "SetTitleText(2,1,人数)",
        "SetTitleText(3,0,金额)", "SetTitleText(3,1,金额)",
        "SetTitleText(4,0,备注)", "SetTitleText(4,1,备注)",
        "pShowCount=false",
        // column by column, each closed by a pShowCount write
        "SetColWidth(0,0)", "SetCellText(0,0,0001)", "SetCellText(0,1,0002)", "pShowCount=false",
        "SetColWidth(1,90)", "SetCellText(1,0,财务部)", "SetCellText(1,1,销售部)", "pShowCount=false",
        "SetColWidth(2,0)", "SetCellText(2,0,3)", "SetCellText(2,1,12)", "pShowCount=false",
        "SetColWidth(3,80)", "SetCellText(3,0,1234.50)", "SetCellText(3,1,0.13)", "pShowCount=false",
        "SetColWidth(4,60)", "SetCellText(4,0,甲)", "SetCellText(4,1,)", "pShowCount=false",
    };
    QCOMPARE(preview.glimmer->calls, expected);
    QCOMPARE(preview.glimmer->titleText(1, 0), QStringLiteral("部门"));
    QVERIFY(!preview.glimmer->hasFooterRow());
}

// With only the title row there are no data rows and no cell writes. Each width is still written
// twice, once in the header pass and once in the column-by-column data pass.
void TestPreview::alignGridWithOnlyTheHeadingRow()
{
    FakeAlignGrid table;
    table.columns = {{{"费用"}, 80, Qt::AlignLeft}, {{"金额"}, 60, Qt::AlignRight}};
    RecordingPreview preview;
    preview.form.ReadyData3(QStringLiteral("费用分摊明细"), table);
    QCOMPARE(preview.glimmer->callsStartingWith(QStringLiteral("pDataRowCount=")), QStringList{"pDataRowCount=0"});
    QVERIFY(preview.glimmer->callsStartingWith(QStringLiteral("SetCellText(")).isEmpty());
    QCOMPARE(preview.glimmer->callsStartingWith(QStringLiteral("SetColWidth(1,")),
             (QStringList{"SetColWidth(1,60)", "SetColWidth(1,60)"}));
}

// PreviewAlignGrid must hand the table over, activate the description and show it. Closing the
// window must also delete it, which the QPointer being null confirms. Cell (1,0) is the first data
// row of the amount column.
void TestPreview::previewAlignGridHandsOverAndShows()
{
    FakeAlignGrid table;
    table.columns = {{{"部门", "财务部"}, 80, Qt::AlignLeft}, {{"金额", "1.00"}, 60, Qt::AlignRight}};
    QPointer<TfrmPreview> opened;
    bool active = false;
    QString cell;
    const QString title = DriveModal<TfrmPreview>(
        [&] { QVERIFY(PreviewAlignGrid(QStringLiteral("费用分摊明细"), table)); },
        [&](TfrmPreview *form) {
            opened = form;
            active = form->Glimmer->pActive();
            cell = form->Glimmer->cellText(1, 0);
            QCOMPARE(form->Glimmer->pCaption(), QStringLiteral("费用分摊明细"));
            form->close();
        });
    QCOMPARE(title, QStringLiteral("打印预览窗口"));
    QVERIFY(active);
    QCOMPARE(cell, QStringLiteral("1.00"));
    QVERIFY(opened.isNull());
}

// tst_preview.moc is included because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
