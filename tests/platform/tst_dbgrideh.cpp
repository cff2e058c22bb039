// The data grid: what its cells and footers show, the current row kept in step with the
// dataset both ways, title clicks that sort and mark, and a footer that hides no row.
#include "RecordingPrompts.h"
#include "EnvironmentScope.h"
#include "TempProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DataSetModel.h"
#include "platform/grid/GridFormat.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(GridColumn)

namespace {

// A database holding expense rows with the given amounts (ID 1, 2, ... in this order).
struct BillFixture {
    // Builds a fresh database in the temporary program folder and inserts one row per amount in a
    // single transaction. It then opens a dataset over every row, ordered by ID, so the dataset's
    // row i holds totals[i].
    explicit BillFixture(const QList<double> &totals)
    {
        connection.setConnectionString(folder.databasePath());
        connection.open();
        connection.beginTrans();
        for (int i = 0; i < totals.size(); ++i) {
            // The values are written straight into the SQL text. Row i gets day i % 28 + 1 padded
            // to two digits, department suffix i % 3, and contract number HT plus i padded to
            // three digits; i = 0 gives '2024-03-01', '部门0', 'HT000'. The total is written with 17
            // significant digits, so the stored double is the same as the double passed in.
            connection.execute(QStringLiteral("Insert into TBillDetail (OcrDate, DepartName, Total, ContractNo) "
                                              "Values('2024-03-%1 10:00:00', '部门%2', %3, 'HT%4')")
                                   .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                   .arg(i % 3)
                                   .arg(totals.at(i), 0, 'g', 17)
                                   .arg(i, 3, 10, QLatin1Char('0')));
        }
        connection.commitTrans();
        // Created after the commit and kept behind a unique_ptr so tests can close, reopen or
        // re-query the same dataset object.
        dataSet = std::make_unique<db::DataSet>(&connection);
        dataSet->setCommandText(QStringLiteral("Select * from TBillDetail Order by ID"));
        dataSet->open();
    }

    // The declaration order matters: folder must exist before connection uses its path, and
    // members are destroyed in reverse, so the dataset goes before the connection and the
    // connection before the folder.
    TempProgramFolder folder;
    db::Connection connection;
    std::unique_ptr<db::DataSet> dataSet;
};

QList<GridColumn> queryColumns()
{
    // Six columns in this order, which the index constants below and the literal indexes in the
    // tests rely on: 0 ID with the fixed footer text, 1 date, 2 contract number with a count
    // footer, 3 hidden department code, 4 department name, 5 amount with a sum footer.
    return {
        GridColumn(QStringLiteral("ID"), QStringLiteral("序号"), 33).footerText(QStringLiteral("合计")),
        GridColumn(QStringLiteral("OcrDate"), QStringLiteral("发生日期"), 66).format(QStringLiteral("yyyy-MM-dd")),
        GridColumn(QStringLiteral("ContractNo"), QStringLiteral("合同编号"), 110).footerCount(QStringLiteral("0条")),
        GridColumn(QStringLiteral("DepartCode"), QStringLiteral("部门代码")).hidden(),
        GridColumn(QStringLiteral("DepartName"), QStringLiteral("部门名称"), 56),
        GridColumn(QStringLiteral("Total"), QStringLiteral("金额"), 74).format(QStringLiteral("0.00")).footerSum(QStringLiteral("0.00")),
    };
}

// Model column positions within queryColumns(); column 3 counts as well, even though it is hidden.
constexpr int kIdColumn = 0;
constexpr int kDateColumn = 1;
constexpr int kTotalColumn = 5;

// Every value is a whole number plus 0.25: i = 0 gives 0.25, i = 1 gives 37.25, i = 3 gives 111 %
// 101 + 0.25 = 10.25. Quarters are exact in binary, so sums of these have no rounding noise and
// can be compared exactly.
QList<double> amounts(int count)
{
    QList<double> list;
    for (int i = 0; i < count; ++i)
        list << (i * 37 % 101) + 0.25;
    return list;
}

// Clicks the title of `column` as a user would.
void clickTitle(DBGridEh &grid, int column)
{
    // The point is the middle of the section in the header viewport's coordinates, so it lands on
    // the title even after horizontal scrolling.
    QHeaderView *titles = grid.horizontalHeader();
    const QPoint at(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2, titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, at);
}

// Reads rows by position through value(row, field), so collecting the order does not move the
// dataset's current record.
QList<qint64> ids(db::DataSet &ds)
{
    QList<qint64> list;
    const int id = ds.fieldIndex(QStringLiteral("ID"));
    for (int row = 0; row < ds.recordCount(); ++row)
        list << ds.value(row, id).toLongLong();
    return list;
}

} // namespace

// QtTest runs the private slots in declaration order, and each slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class TestDBGridEh : public QObject {
    Q_OBJECT
private slots:
    void cellTexts_data();
    void cellTexts();
    void numberFormats_data();
    void numberFormats();
    void columnsHiddenTitledAndScaled();
    void footers_data();
    void footers();
    void footersFollowDeleteAndAppend();
    void currentRowFollowsTheDataSet();
    void selectingARowMovesTheDataSet();
    void refusedPostKeepsTheRowWhereTheDataSetIs();
    void titleClickSortsAndMarks();
    void titleClickLeftToTheOwner();
    void doubleClickSignalsWithoutEditing();
    void footerHidesNoRow();
    void datasetClosedOrGone();
    void storedDatesShownAsStoredInAnyTimeZone_data();
    void storedDatesShownAsStoredInAnyTimeZone();
    void walkWithControlsDisabledLeavesTheGridAlone();
};

// Each row is one SQL literal, a column definition and the text the grid must show for it. The
// mapped rows pair keys with texts by position: key "0" shows the first text, and a key with no
// text or a NULL shows an empty string.
void TestDBGridEh::cellTexts_data()
{
    QTest::addColumn<QString>("sqlValue");
    QTest::addColumn<GridColumn>("column");
    QTest::addColumn<QString>("shown");

    const QStringList sexKeys{QStringLiteral("0"), QStringLiteral("1")};
    const QStringList sexTexts{QStringLiteral("男"), QStringLiteral("女")};
    const GridColumn sex = GridColumn(QStringLiteral("V"), QStringLiteral("性别"), 30).mapped(sexKeys, sexTexts);
    const GridColumn amount = GridColumn(QStringLiteral("V")).format(QStringLiteral("0.00"));
    const GridColumn day = GridColumn(QStringLiteral("V")).format(QStringLiteral("yyyy-MM-dd"));

    QTest::newRow("mapped 0 is male") << "0" << sex << "男";
    QTest::newRow("mapped 1 is female") << "1" << sex << "女";
    QTest::newRow("mapped value without a text shows nothing") << "2" << sex << "";
    QTest::newRow("mapped NULL shows nothing") << "NULL" << sex << "";
    // 2.675 is slightly below 2.675 as a binary double, so "2.68" shows the grid rounds on the
    // decimal value, half away from zero, not on the binary one.
    QTest::newRow("amount rounds half away on the decimal value") << "2.675" << amount << "2.68";
    QTest::newRow("amount 0.125") << "0.125" << amount << "0.13";
    QTest::newRow("negative amount") << "-0.125" << amount << "-0.13";
    QTest::newRow("integer amount gets decimals") << "12" << amount << "12.00";
    QTest::newRow("amount stored as text") << "'7.5'" << amount << "7.50";
    QTest::newRow("NULL amount is blank") << "NULL" << amount << "";
    QTest::newRow("date of a stored date-time") << "'2024-03-05 14:22:01'" << day << "2024-03-05";
    QTest::newRow("date NULL is blank") << "NULL" << day << "";
    QTest::newRow("text that is no date stays as stored") << "'soon'" << day << "soon";
    QTest::newRow("float without format in its plain form") << "12.5" << GridColumn(QStringLiteral("V")) << "12.5";
    QTest::newRow("text without format") << "'滴滴出行'" << GridColumn(QStringLiteral("V")) << "滴滴出行";
}

// The fixture is built with no rows only for its open connection. The query selects the literal
// itself, so text values in the data need their own quotes. The same text is checked through the
// model's display data and through displayText().
void TestDBGridEh::cellTexts()
{
    QFETCH(QString, sqlValue);
    QFETCH(GridColumn, column);
    QFETCH(QString, shown);

    BillFixture fx({});
    db::DataSet ds(&fx.connection);
    ds.setCommandText(QStringLiteral("Select %1 as V").arg(sqlValue));
    ds.open();
    DBGridEh grid;
    grid.setColumns({column});
    grid.setDataSet(&ds);
    QCOMPARE(grid.model()->rowCount(), 1);
    QCOMPARE(grid.model()->index(0, 0).data().toString(), shown);
    QCOMPARE(grid.displayText(0, 0), shown);
}

void TestDBGridEh::numberFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("shown");

    QTest::newRow("count with a unit") << 12.0 << "0条" << "12条";
    QTest::newRow("zero count") << 0.0 << "0条" << "0条";
    // Both ties are just below the half as binary doubles; 1.005 is stored as 1.00499999..., yet
    // the expected text is 1.01.
    QTest::newRow("two decimals tie 2.675") << 2.675 << "0.00" << "2.68";
    QTest::newRow("two decimals tie 1.005") << 1.005 << "0.00" << "1.01";
    QTest::newRow("large amount") << 1234567.89 << "0.00" << "1234567.89";
    // -0.001 rounds to zero, and the expected text has no minus sign.
    QTest::newRow("rounds to zero without a sign") << -0.001 << "0.00" << "0.00";
    QTest::newRow("thousands groups") << 1234567.891 << "#,##0.00" << "1,234,567.89";
    QTest::newRow("optional decimals dropped") << 3.5 << "0.##" << "3.5";
    QTest::newRow("optional decimals all zero") << 3.0 << "0.##" << "3";
    QTest::newRow("whole number rounds half away") << 2.5 << "0" << "3";
    QTest::newRow("literal before and after") << 8.0 << "共0.0元" << "共8.0元";
}

void TestDBGridEh::numberFormats()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, shown);
    QCOMPARE(FormatNumber(value, pattern), shown);
}

// Three rows are enough for checks on the layout, alignment and flags of row 0.
void TestDBGridEh::columnsHiddenTitledAndScaled()
{
    BillFixture fx(amounts(3));
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setDataSet(fx.dataSet.get());

    QCOMPARE(grid.model()->columnCount(), 6);
    QVERIFY(grid.isColumnHidden(3));
    QVERIFY(!grid.isColumnHidden(kTotalColumn));
    QCOMPARE(grid.model()->headerData(kTotalColumn, Qt::Horizontal).toString(), QStringLiteral("金额"));
    QCOMPARE(grid.model()->headerData(kTotalColumn, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::Alignment(Qt::AlignCenter));
    // "total" finds the column whose field is "Total", so field lookup ignores case. An unknown
    // field gives -1.
    QCOMPARE(grid.columnIndex(QStringLiteral("total")), kTotalColumn);
    QCOMPARE(grid.columnIndex(QStringLiteral("EmpName")), -1);

    // Widths keep their proportions and never shrink below the design widths.
    QVERIFY(grid.columnWidth(kDateColumn) >= 66);
    // The contract column was designed at 110 against 66 for the date, so after scaling it must
    // still be wider.
    QVERIFY(grid.columnWidth(2) > grid.columnWidth(kDateColumn));
    QVERIFY(grid.columnWidth(kDateColumn) >= grid.fontMetrics().horizontalAdvance(QStringLiteral("2024-03-01")));

    // Amounts right-aligned, texts left.
    const auto alignment = [&](int column) {
        return grid.model()->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
    };
    QCOMPARE(alignment(kTotalColumn), Qt::Alignment(Qt::AlignRight));
    QCOMPARE(alignment(4), Qt::Alignment(Qt::AlignLeft));

    // Cells are read-only.
    QVERIFY(!(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable));

    // Reopening the dataset keeps the column layout.
    grid.setColumnWidth(4, 200);
    fx.dataSet->close();
    fx.dataSet->open();
    QCOMPARE(grid.columnWidth(4), 200);
    QVERIFY(grid.isColumnHidden(3));
}

// Every case runs twice, once in the default locale and once in kCommaLocale, and the rows are
// named with a suffix for the second run.
void TestDBGridEh::footers_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QList<double>>("totals");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("sum");

    // long double keeps the 500-term sum exact; the terms are quarters, so the expected text from
    // QString::number is the exact sum to two decimals.
    long double manySum = 0;
    for (double v : amounts(500))
        manySum += v;
    const QList<std::tuple<const char *, QList<double>, QString, QString>> rows = {
        {"no rows", {}, "0条", "0.00"},
        {"one row", {12.5}, "1条", "12.50"},
        {"binary noise of the terms does not move the cent", {0.1, 0.2, 2.675}, "3条", "2.98"},
        {"negative and positive", {-1.005, 0.0, 0.0}, "3条", "-1.01"},
        {"many rows", amounts(500), "500条", QString::number(double(manySum), 'f', 2)},
    };
    // Once more where "," is the decimal separator: a footer always writes ".".
    for (const QByteArray &locale : {QByteArray(), kCommaLocale})
        for (const auto &[name, totals, count, sum] : rows)
            QTest::addRow("%s%s", name, locale.isEmpty() ? "" : " [de_DE]") << locale << totals << count << sum;
}

// Without the locale installed the row is skipped, not failed. The fixture's amounts feed the
// Total column, so the count footer is the row count and the sum footer is the sum of totals. The
// date column has no footer and shows an empty string.
void TestDBGridEh::footers()
{
    QFETCH(QByteArray, locale);
    QFETCH(QList<double>, totals);
    QFETCH(QString, count);
    QFETCH(QString, sum);
    LocaleScope scope(locale);
    if (!scope.active())
        QSKIP(qPrintable(QStringLiteral("the locale %1 is not installed on this machine").arg(QString::fromLatin1(locale))));

    BillFixture fx(totals);
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setDataSet(fx.dataSet.get());
    grid.setFooterVisible(true);

    QCOMPARE(grid.footerText(kIdColumn), QStringLiteral("合计"));
    QCOMPARE(grid.footerText(2), count);
    QCOMPARE(grid.footerText(kTotalColumn), sum);
    QCOMPARE(grid.footerText(kDateColumn), QString());
}

void TestDBGridEh::footersFollowDeleteAndAppend()
{
    // Row by row the totals are 10, 20 and 30.25; this gives sums of 60.25, then 40.25 after the
    // delete and 40.75 after appending 0.5.
    BillFixture fx({10.0, 20.0, 30.25});
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setDataSet(fx.dataSet.get());
    grid.setFooterVisible(true);
    // The spy is taken after setup, so it counts only changes caused by the delete below.
    QSignalSpy changed(grid.dataModel(), &DataSetModel::footersChanged);

    // Record 1 holds 20.0, so the count drops to 2 and the sum to 10 + 30.25 = 40.25.
    fx.dataSet->setRecNo(1);
    fx.dataSet->deleteRecord();
    QCOMPARE(grid.footerText(2), QStringLiteral("2条"));
    QCOMPARE(grid.footerText(kTotalColumn), QStringLiteral("40.25"));
    QVERIFY(changed.count() >= 1);

    fx.dataSet->append();
    fx.dataSet->fieldByName(QStringLiteral("Total")).setAsFloat(0.5);
    fx.dataSet->post();
    QCOMPARE(grid.footerText(2), QStringLiteral("3条"));
    QCOMPARE(grid.footerText(kTotalColumn), QStringLiteral("40.75"));

    // The posted append leaves the new 0.5 record current, so this edit replaces 0.5 by 100. The
    // footer already counts the unposted value: 40.75 - 0.5 + 100 = 140.25. cancel brings it back
    // to 40.75.
    fx.dataSet->edit();
    fx.dataSet->fieldByName(QStringLiteral("Total")).setAsFloat(100.0);
    QCOMPARE(grid.footerText(kTotalColumn), QStringLiteral("140.25"));
    fx.dataSet->cancel();
    QCOMPARE(grid.footerText(kTotalColumn), QStringLiteral("40.75"));
}

// Moves the dataset by record number, to the last record, by delete, append, cancel, sort and
// reopen, and checks after each step that the grid's current row is the dataset's record number.
void TestDBGridEh::currentRowFollowsTheDataSet()
{
    BillFixture fx(amounts(20));
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setDataSet(fx.dataSet.get());
    db::DataSet &ds = *fx.dataSet;

    QCOMPARE(grid.currentRow(), 0);
    ds.setRecNo(7);
    QCOMPARE(grid.currentRow(), 7);
    QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(grid.selectionModel()->selectedRows().first().row(), 7);
    ds.last();
    QCOMPARE(grid.currentRow(), 19);

    // Deleting the current record leaves the grid on the dataset's next one.
    ds.setRecNo(5);
    // Row 6's ID is read before the delete; afterwards that record sits at position 5.
    const qint64 nextId = ds.value(6, ds.fieldIndex(QStringLiteral("ID"))).toLongLong();
    ds.deleteRecord();
    QCOMPARE(grid.model()->rowCount(), 19);
    QCOMPARE(ds.recNo(), 5);
    QCOMPARE(grid.currentRow(), 5);
    QCOMPARE(ds.fieldByName(QStringLiteral("ID")).asInteger(), nextId);

    // An appended record is shown and current.
    ds.append();
    QCOMPARE(grid.model()->rowCount(), 20);
    QCOMPARE(grid.currentRow(), 19);
    ds.cancel();
    QCOMPARE(grid.model()->rowCount(), 19);
    QCOMPARE(grid.currentRow(), ds.recNo());

    // A sort keeps the same record current, now at its new place.
    ds.setRecNo(3);
    const qint64 id = ds.fieldByName(QStringLiteral("ID")).asInteger();
    // Sorting goes through the grid but reorders the dataset itself, so the same ID stays current
    // at a new record number.
    grid.sortDataSet(kTotalColumn, Qt::DescendingOrder);
    QCOMPARE(ds.fieldByName(QStringLiteral("ID")).asInteger(), id);
    QCOMPARE(grid.currentRow(), ds.recNo());

    // Reopening goes back to the first row; a query with fewer rows too.
    ds.close();
    QCOMPARE(grid.model()->rowCount(), 0);
    QCOMPARE(grid.currentRow(), -1);
    ds.setCommandText(QStringLiteral("Select * from TBillDetail Where ID<=4 Order by ID"));
    ds.open();
    QCOMPARE(grid.model()->rowCount(), 4);
    QCOMPARE(grid.currentRow(), 0);
    QCOMPARE(grid.displayText(3, kIdColumn), QStringLiteral("4"));
}

// The grid is shown and exposed because the clicks and keys below need real geometry and focus.
void TestDBGridEh::selectingARowMovesTheDataSet()
{
    BillFixture fx(amounts(30));
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setDataSet(fx.dataSet.get());
    grid.resize(600, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    db::DataSet &ds = *fx.dataSet;

    // The click lands in the amount column, but the dataset follows the row. Row 2 is the record
    // with ID 3, since the fixture orders by ID.
    const QModelIndex third = grid.model()->index(2, kTotalColumn);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(third).center());
    QCOMPARE(ds.recNo(), 2);
    QCOMPARE(ds.fieldByName(QStringLiteral("ID")).asInteger(), 3);

    // Down moves one record, while Ctrl+End and Ctrl+Home jump to the last (29 of 30) and the
    // first record.
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(ds.recNo(), 3);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(ds.recNo(), 29);
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(ds.recNo(), 0);

    // Whole rows are selected, one at a time.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(4, 0)).center());
    const QModelIndexList selected = grid.selectionModel()->selectedIndexes();
    QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
    for (const QModelIndex &index : selected)
        QCOMPARE(index.row(), 4);
    QCOMPARE(ds.recNo(), 4);
}

// The recorder is created before anything can fail, so it catches the error message that the
// refused post produces.
void TestDBGridEh::refusedPostKeepsTheRowWhereTheDataSetIs()
{
    BillFixture fx(amounts(5));
    RecordingPrompts prompts;
    // The trigger aborts any update that sets Total above 1000, so the post of 5000 below fails in
    // the database.
    fx.connection.execute(QStringLiteral("CREATE TRIGGER noBigAmounts BEFORE UPDATE ON TBillDetail WHEN NEW.Total > 1000 "
                                         "BEGIN SELECT RAISE(ABORT, 'too big'); END"));
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setDataSet(fx.dataSet.get());
    db::DataSet &ds = *fx.dataSet;

    ds.setRecNo(1);
    ds.edit();
    ds.fieldByName(QStringLiteral("Total")).setAsFloat(5000);
    // Moving the row in the grid posts the pending edit, which the database refuses.
    grid.setCurrentIndex(grid.model()->index(3, 0));
    QCOMPARE(prompts.messages().size(), 1);
    QCOMPARE(ds.recNo(), 1);
    QCOMPARE(grid.currentRow(), 1);
    QVERIFY(ds.state() == db::DataSet::State::Edit);
}

// Totals 30, 10 and 20 have IDs 1, 2 and 3. With auto sort on, each title click emits titleClick
// with the column, then sorts the dataset and sets the marker.
void TestDBGridEh::titleClickSortsAndMarks()
{
    BillFixture fx({30.0, 10.0, 20.0});
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setDataSet(fx.dataSet.get());
    grid.setAutoSortOnTitleClick(true);
    grid.resize(700, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy clicks(&grid, &DBGridEh::titleClick);
    db::DataSet &ds = *fx.dataSet;

    // The first click sorts ascending by amount: 10, 20, 30 gives IDs 2, 3, 1. That order is shown
    // with the Down marker.
    clickTitle(grid, kTotalColumn);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), kTotalColumn);
    QCOMPARE(ids(ds), (QList<qint64>{2, 3, 1}));
    QCOMPARE(grid.sortMarker(kTotalColumn), SortMarker::Down);
    QCOMPARE(grid.displayText(0, kTotalColumn), QStringLiteral("10.00"));

    // A second click on the same title reverses the order to IDs 1, 3, 2 and shows the Up marker.
    clickTitle(grid, kTotalColumn);
    QCOMPARE(ids(ds), (QList<qint64>{1, 3, 2}));
    QCOMPARE(grid.sortMarker(kTotalColumn), SortMarker::Up);
    QCOMPARE(grid.displayText(0, kTotalColumn), QStringLiteral("30.00"));

    // Another column takes the marker; the first loses it.
    clickTitle(grid, kIdColumn);
    QCOMPARE(ids(ds), (QList<qint64>{1, 2, 3}));
    QCOMPARE(grid.sortMarker(kIdColumn), SortMarker::Down);
    QCOMPARE(grid.sortMarker(kTotalColumn), SortMarker::None);

    // The rows were sorted in memory: the database was not asked again.
    QVERIFY(fx.connection.execute(QStringLiteral("Delete from TBillDetail")) == 3);
    clickTitle(grid, kIdColumn);
    QCOMPARE(ids(ds), (QList<qint64>{3, 2, 1}));
}

// Auto sort is left off here. A title click emits the signal but leaves the order and the markers
// as they were.
void TestDBGridEh::titleClickLeftToTheOwner()
{
    BillFixture fx({30.0, 10.0, 20.0});
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setDataSet(fx.dataSet.get());
    grid.resize(700, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy clicks(&grid, &DBGridEh::titleClick);

    clickTitle(grid, kTotalColumn);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(ids(*fx.dataSet), (QList<qint64>{1, 2, 3}));
    QCOMPARE(grid.sortMarker(kTotalColumn), SortMarker::None);

    // The owner sorts the way it decides; a closed dataset raises.
    grid.sortDataSet(kDateColumn, Qt::DescendingOrder);
    QCOMPARE(grid.sortMarker(kDateColumn), SortMarker::Up);
    QCOMPARE(ids(*fx.dataSet), (QList<qint64>{3, 2, 1}));
    fx.dataSet->close();
    // Sorting a closed dataset throws db::DbError and does not return quietly.
    QVERIFY_THROWS_EXCEPTION(db::DbError, grid.sortDataSet(kDateColumn, Qt::AscendingOrder));
}

void TestDBGridEh::doubleClickSignalsWithoutEditing()
{
    BillFixture fx(amounts(4));
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setDataSet(fx.dataSet.get());
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The double click on row 2 moves the dataset to record 2, emits dblClick once, and opens no
    // QLineEdit as a cell editor.
    QSignalSpy doubleClicks(&grid, &DBGridEh::dblClick);

    const QPoint at = grid.visualRect(grid.model()->index(2, kTotalColumn)).center();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(doubleClicks.count(), 1);
    QCOMPARE(fx.dataSet->recNo(), 2);
    QVERIFY(grid.findChildren<QLineEdit *>().isEmpty()); // no cell editor opened

    // A double click below the rows counts as well (the windows decide what it means).
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, QPoint(10, grid.viewport()->height() - 5));
    QCOMPARE(doubleClicks.count(), 2);
}

void TestDBGridEh::footerHidesNoRow()
{
    // Sixty rows in a 300 by 260 grid need both scroll bars, and the row indicator takes width on
    // the left as well.
    BillFixture fx(amounts(60));
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setDataSet(fx.dataSet.get());
    grid.setFooterVisible(true);
    grid.setRowIndicator(true);
    grid.resize(300, 260); // narrow: the horizontal scroll bar is needed as well
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // The footer is taken as the last QHeaderView child and checked to be neither of the two
    // built-in headers. Its bottom edge matches the viewport's, so footerTop is the viewport
    // height less the footer height.
    auto *footer = grid.findChildren<QHeaderView *>().last();
    QVERIFY(footer != grid.horizontalHeader() && footer != grid.verticalHeader());
    QVERIFY(footer->isVisible());
    const int footerTop = grid.viewport()->height() - footer->height();
    QCOMPARE(footer->geometry().bottom(), grid.viewport()->geometry().bottom());

    // The last record, made current, is scrolled fully above the footer.
    fx.dataSet->last();
    QRect last = grid.visualRect(grid.model()->index(59, kTotalColumn));
    QVERIFY2(last.bottom() < footerTop, qPrintable(QStringLiteral("%1 / %2").arg(last.bottom()).arg(footerTop)));
    QVERIFY(last.top() >= 0);

    // Scrolled to the very end, the last row is above the footer as well.
    fx.dataSet->first();
    // Scrolling to the bar's maximum must still leave row 59 above the footer, so the scroll range
    // allows for the footer height.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    last = grid.visualRect(grid.model()->index(59, kTotalColumn));
    QVERIFY(last.bottom() < footerTop);

    // Scrolling sideways moves the footer cells with the columns.
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QVERIFY(grid.horizontalScrollBar()->maximum() > 0);
    QCOMPARE(footer->offset(), grid.horizontalHeader()->offset());
    QCOMPARE(footer->sectionSize(kTotalColumn), grid.columnWidth(kTotalColumn));

    // With few rows every one is above the footer without scrolling.
    fx.dataSet->close();
    fx.dataSet->setCommandText(QStringLiteral("Select * from TBillDetail Where ID<=5"));
    fx.dataSet->open();
    QCOMPARE(grid.verticalScrollBar()->maximum(), 0);
    QVERIFY(grid.visualRect(grid.model()->index(4, 0)).bottom() < footerTop);
}

void TestDBGridEh::datasetClosedOrGone()
{
    BillFixture fx(amounts(3));
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setFooterVisible(true);
    {
        db::DataSet ds(&fx.connection);
        ds.setCommandText(QStringLiteral("Select * from TBillDetail"));
        grid.setDataSet(&ds);
        QCOMPARE(grid.model()->rowCount(), 0);
        QCOMPARE(grid.footerText(2), QStringLiteral("0条"));
        ds.open();
        QCOMPARE(grid.model()->rowCount(), 3);
        QCOMPARE(grid.footerText(2), QStringLiteral("3条"));
    }
    // Once the dataset is destroyed, the grid has cleared its pointer, shows no rows and gives an
    // empty text for a cell that does not exist.
    QCOMPARE(grid.model()->rowCount(), 0);
    QCOMPARE(grid.dataSet(), nullptr);
    QCOMPARE(grid.displayText(0, 0), QString());
}

void TestDBGridEh::storedDatesShownAsStoredInAnyTimeZone_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("shown");
    // New York skips 02:00-03:00 on 2024-03-10 and has 01:00-02:00 twice on 2024-11-03.
    QTest::newRow("in the spring gap, day") << "2024-03-10 02:30:00" << "yyyy-MM-dd" << "2024-03-10";
    QTest::newRow("in the spring gap, time") << "2024-03-10 02:30:00" << "yyyy-MM-dd hh:mm:ss" << "2024-03-10 02:30:00";
    QTest::newRow("in the spring gap, own pattern") << "2024-03-10 02:30:00" << "yyyy年M月d日 hh:mm" << "2024年3月10日 02:30";
    QTest::newRow("in the autumn repeat") << "2024-11-03 01:30:00" << "yyyy-MM-dd HH:mm:ss" << "2024-11-03 01:30:00";
    QTest::newRow("ISO form in the gap") << "2024-03-10T02:30:00" << "yyyy-MM-dd hh:mm" << "2024-03-10 02:30";
    // A date with no time shows midnight under a time pattern, and an empty pattern shows the
    // stored text unchanged.
    QTest::newRow("a bare day with a time pattern") << "2024-03-10" << "yyyy-MM-dd hh:mm:ss" << "2024-03-10 00:00:00";
    QTest::newRow("no pattern shows the stored text") << "2024-03-10 02:30:00" << "" << "2024-03-10 02:30:00";
}

void TestDBGridEh::storedDatesShownAsStoredInAnyTimeZone()
{
    QFETCH(QString, stored);
    QFETCH(QString, pattern);
    QFETCH(QString, shown);
    // The zone scope lasts for the whole row, so both opening the dataset and formatting the cell
    // happen under New York time.
    TimeZoneScope zone("America/New_York");

    BillFixture fx({});
    db::DataSet ds(&fx.connection);
    // The stored text is quoted into the query, so it reaches the grid as text, not as a SQL date
    // value.
    ds.setCommandText(QStringLiteral("Select '%1' as V").arg(stored));
    ds.open();
    DBGridEh grid;
    grid.setColumns({GridColumn(QStringLiteral("V")).format(pattern)});
    grid.setDataSet(&ds);
    QCOMPARE(grid.displayText(0, 0), shown);
}

// Fifty rows with record 10 made current; the grid is on row 10 before the walk.
void TestDBGridEh::walkWithControlsDisabledLeavesTheGridAlone()
{
    BillFixture fx(amounts(50));
    DBGridEh grid;
    grid.setColumns(queryColumns());
    grid.setFooterVisible(true);
    grid.setDataSet(fx.dataSet.get());
    db::DataSet &ds = *fx.dataSet;
    ds.setRecNo(10);
    QCOMPARE(grid.currentRow(), 10);

    QSignalSpy moved(&ds, &db::DataSet::currentChanged);
    double walked = 0;
    {
        // While this scope lives, the dataset moves and posts without moving the grid, and the spy
        // sees no currentChanged.
        db::ControlsDisabled quiet(&ds);
        for (ds.first(); !ds.eof(); ds.next()) {
            walked += ds.fieldByName(QStringLiteral("Total")).asFloat();
            QCOMPARE(grid.currentRow(), 10); // the grid stays where the user left it
        }
        // A write during the walk reaches the footer once the controls are back.
        ds.first();
        ds.edit();
        ds.fieldByName(QStringLiteral("Total")).setAsFloat(ds.fieldByName(QStringLiteral("Total")).asFloat() + 1000);
        ds.post();
        QCOMPARE(moved.count(), 0);
    }
    // On leaving the scope, currentChanged is emitted once and the grid jumps to record 0, where
    // the dataset was left.
    QCOMPARE(moved.count(), 1); // told once, when enabled
    QCOMPARE(grid.currentRow(), 0);
    // expected is the sum of the original amounts plus the 1000 added. The walk read the values
    // before the edit, so walked must equal expected less 1000.
    long double expected = 1000;
    for (double v : amounts(50))
        expected += v;
    QCOMPARE(walked, double(expected - 1000));
    QCOMPARE(grid.footerText(kTotalColumn), QString::number(double(expected), 'f', 2));
    // Row 0 held 0.25, so after the edit its cell must show 1000.25.
    QCOMPARE(grid.displayText(0, kTotalColumn), QString::number(amounts(50).first() + 1000, 'f', 2));
}

// Supplies main(), which creates the application object and runs every slot of TestDBGridEh.
QTEST_MAIN(TestDBGridEh)
#include "tst_dbgrideh.moc"
