// The string grid: cells and counts, fixed parts that stay in place while the rest scrolls,
// rows and columns hidden by a size of -1, per-column alignment, and copying a range.
#include "platform/grid/StringTableModel.h"
#include "platform/grid/TStringAlignGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A table laid out as the statistics window lays out its own: row 0 and column 0 hold codes
// and are hidden, two more header rows and one more header column, then "c<col>r<row>".
constexpr int kFixedRows = 3;
constexpr int kFixedCols = 2;

// Each cell holds its own address, so a text read back names the cell it came from; e.g. column 2,
// row 3 holds "c2r3". Columns come before rows in every call.
StringTable sampleTable(int columns, int rows)
{
    StringTable table(columns, rows);
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < rows; ++row)
            table.setCell(column, row, QStringLiteral("c%1r%2").arg(column).arg(row));
    return table;
}

// Every layout test starts here: row 0 and column 0 hidden by -1, rows 0 to 2 and columns 0 and 1
// fixed, so row 3 and column 2 are the first that scroll.
void layOut(TStringAlignGrid &grid, int columns, int rows)
{
    grid.setTable(sampleTable(columns, rows));
    grid.setFixedRows(kFixedRows);
    grid.setFixedCols(kFixedCols);
    grid.setRowHeight(0, -1);
    grid.setColumnWidth(0, -1);
}

// Takes column then row like the grid's own calls, while QAbstractItemModel::index takes row then
// column; the swap happens here only.
QModelIndex at(const TStringAlignGrid &grid, int column, int row)
{
    return grid.model()->index(row, column);
}

// ClearAndSelect drops any earlier selection, so each call leaves exactly the given inclusive
// rectangle selected in the grid's selection model.
void selectRange(TStringAlignGrid &grid, int left, int top, int right, int bottom)
{
    grid.selectionModel()->select(QItemSelection(at(grid, left, top), at(grid, right, bottom)),
                                  QItemSelectionModel::ClearAndSelect);
}

} // namespace

class TestStringAlignGrid : public QObject {
    Q_OBJECT

private slots:
    void cellsAndCounts();
    void setTableIsOneResetAndKeepsTheLayout();
    void fixedCellsAreGreyAndShownOnlyInTheFrozenViews();
    void hiddenSections_data();
    void hiddenSections();
    void alignmentPerColumn();
    void defaultRowHeight();
    void fitColumnWidthsCoversTitlesAndLongestText();
    void copyRange_data();
    void copyRange();
    void copyKeysAndPopup();
    void frozenViewsFollowScrolling();
    void frozenViewsLineUpWithTheGrid();
};

void TestStringAlignGrid::cellsAndCounts()
{
    TStringAlignGrid grid;
    grid.setColumnCount(3);
    grid.setRowCount(2);
    QCOMPARE(grid.columnCount(), 3);
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.model()->columnCount(), 3);
    QCOMPARE(grid.model()->rowCount(), 2);

    grid.setCell(2, 1, QStringLiteral("12.50"));
    QCOMPARE(grid.cell(2, 1), QStringLiteral("12.50"));
    QCOMPARE(grid.cellText(2, 1), QStringLiteral("12.50"));
    QCOMPARE(grid.model()->data(at(grid, 2, 1)).toString(), QStringLiteral("12.50"));
    QCOMPARE(grid.cell(1, 2), QString()); // outside: empty, not a crash
    // Writing outside the table is ignored rather than growing it.
    grid.setCell(5, 5, QStringLiteral("x"));
    QCOMPARE(grid.columnCount(), 3);

    // Growing keeps what is there; shrinking drops only what falls off.
    grid.setColumnCount(4);
    grid.setRowCount(3);
    // Column 2, row 1 lies inside both the old and the grown table, so its text survives the
    // growth.
    QCOMPARE(grid.cell(2, 1), QStringLiteral("12.50"));
    // After shrinking to two columns, column 2 is outside and reads as empty, and the model
    // reports two columns to the views.
    grid.setColumnCount(2);
    QCOMPARE(grid.cell(2, 1), QString());
    QCOMPARE(grid.model()->columnCount(), 2);
}

void TestStringAlignGrid::setTableIsOneResetAndKeepsTheLayout()
{
    TStringAlignGrid grid;
    layOut(grid, 6, 8);
    grid.setColumnAlignment(3, Qt::AlignRight);
    grid.setColumnWidth(4, 90);

    QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(grid.model(), &QAbstractItemModel::dataChanged);
    // One more column and row than the layout was set for, so column 6 and row 8 show what a
    // section new to the views gets.
    StringTable filled = sampleTable(7, 9); // one more column and row than before
    filled.setCell(3, 5, QStringLiteral("1234.56"));
    grid.setTable(std::move(filled));

    QCOMPARE(resets.size(), 1);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(grid.cell(3, 5), QStringLiteral("1234.56"));
    QCOMPARE(grid.columnCount(), 7);
    // Row 8 is new and takes the default height of 18.
    QCOMPARE(grid.rowHeight(8), 18);
    // A width given after the reset reaches the frozen rows view too, which must line up with the
    // grid's columns.
    grid.setColumnWidth(6, 70);
    QCOMPARE(grid.columnWidth(6), 70);
    QCOMPARE(grid.frozenRowsView()->horizontalHeader()->sectionSize(6), 70);
    // The views lose their sections on a reset; the grid puts its layout back.
    QVERIFY(grid.isRowHidden(0) && grid.frozenRowsView()->isRowHidden(0) && grid.frozenCornerView()->isRowHidden(0));
    QVERIFY(grid.frozenColumnsView()->isColumnHidden(0) && grid.frozenCornerView()->isColumnHidden(0));
    // A hidden column reads back as -1, which shows the -1 set before the reset still holds.
    QCOMPARE(grid.columnWidth(0), -1);
    QCOMPARE(grid.horizontalHeader()->sectionSize(4), 90);
    QCOMPARE(grid.frozenRowsView()->horizontalHeader()->sectionSize(4), 90);
    QCOMPARE(grid.columnAlignment(3), Qt::Alignment(Qt::AlignRight));
    QCOMPARE(grid.fixedRows(), kFixedRows);
    QVERIFY(grid.isRowHidden(kFixedRows - 1));
    QVERIFY(!grid.isRowHidden(kFixedRows));
}

void TestStringAlignGrid::fixedCellsAreGreyAndShownOnlyInTheFrozenViews()
{
    TStringAlignGrid grid;
    layOut(grid, 6, 8);
    // Fixed cells report this light grey as their background; other cells give no background at
    // all.
    const QColor grey(240, 240, 240);
    struct Cell {
        int column, row;
        bool fixed;
    };
    // (4, 2) is fixed by its row, (1, 6) by its column, (1, 1) by both; (2, 3) and (5, 7) are past
    // both fixed parts.
    for (const Cell c : {Cell{1, 1, true}, Cell{4, 2, true}, Cell{1, 6, true}, Cell{2, 3, false}, Cell{5, 7, false}}) {
        const QVariant background = grid.model()->data(at(grid, c.column, c.row), Qt::BackgroundRole);
        QVERIFY2(c.fixed ? background.value<QColor>() == grey : !background.isValid(),
                 qPrintable(QStringLiteral("cell %1,%2").arg(c.column).arg(c.row)));
    }

    // The grid itself shows only the scrolling cells; each frozen view shows its own part.
    for (int row = 0; row < 8; ++row) {
        // The grid and the frozen columns view show only scrolling rows; the frozen rows view
        // hides just the code row 0, its height keeping the scrolling rows out of sight.
        const bool fixed = row < kFixedRows;
        QCOMPARE(grid.isRowHidden(row), fixed);
        QCOMPARE(grid.frozenColumnsView()->isRowHidden(row), fixed);
        QCOMPARE(grid.frozenRowsView()->isRowHidden(row), row == 0);
    }
    for (int column = 0; column < 6; ++column) {
        // Likewise across: the grid and the frozen rows view show only scrolling columns, and the
        // frozen columns view hides just column 0.
        const bool fixed = column < kFixedCols;
        QCOMPARE(grid.isColumnHidden(column), fixed);
        QCOMPARE(grid.frozenRowsView()->isColumnHidden(column), fixed);
        QCOMPARE(grid.frozenColumnsView()->isColumnHidden(column), column == 0);
    }

    // Fewer fixed rows: the row comes back into the grid.
    grid.setFixedRows(2);
    // Row 2 leaves the fixed part: shown in the grid and beside the fixed columns, and no longer
    // grey.
    QVERIFY(!grid.isRowHidden(2));
    QVERIFY(grid.frozenColumnsView()->isRowHidden(1) && !grid.frozenColumnsView()->isRowHidden(2));
    QVERIFY(!grid.model()->data(at(grid, 3, 2), Qt::BackgroundRole).isValid());

    grid.setFixedRows(0);
    grid.setFixedCols(0);
    // isVisible is only true for shown widgets, so the grid is shown and exposed before the frozen
    // views are checked with nothing fixed.
    grid.resize(300, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(!grid.frozenRowsView()->isVisible());
    QVERIFY(!grid.frozenColumnsView()->isVisible());
    QVERIFY(!grid.frozenCornerView()->isVisible());
}

void TestStringAlignGrid::hiddenSections_data()
{
    // -1 and 0 both hide the section, and a hidden section reads back as -1; a positive size shows
    // it and reads back unchanged.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("reads");
    QTest::newRow("-1 hides") << -1 << -1;
    QTest::newRow("0 hides as well") << 0 << -1;
    QTest::newRow("a width shows") << 40 << 40;
}

void TestStringAlignGrid::hiddenSections()
{
    QFETCH(int, size);
    QFETCH(int, reads);
    TStringAlignGrid grid;
    layOut(grid, 6, 8);
    // Each view has its own headers, so a hide or a size must reach all four to keep them aligned.
    const QList<QTableView *> views = {&grid, grid.frozenRowsView(), grid.frozenColumnsView(), grid.frozenCornerView()};

    // A data column, a fixed column, a data row and a fixed row.
    grid.setColumnWidth(4, size);
    grid.setColumnWidth(1, size);
    grid.setRowHeight(5, size);
    grid.setRowHeight(2, size);
    QCOMPARE(grid.columnWidth(4), reads);
    QCOMPARE(grid.columnWidth(1), reads);
    QCOMPARE(grid.rowHeight(5), reads);
    QCOMPARE(grid.rowHeight(2), reads);
    for (QTableView *view : views) {
        QCOMPARE(view->isColumnHidden(4), reads < 0);
        QCOMPARE(view->isRowHidden(5), reads < 0);
        // QHeaderView reports 0 as the size of a hidden section, so sizes are only compared when
        // the section is shown.
        if (reads > 0) {
            QCOMPARE(view->horizontalHeader()->sectionSize(4), reads);
            QCOMPARE(view->verticalHeader()->sectionSize(5), reads);
        }
    }
    // A fixed section is checked in the frozen view that shows it: column 1 in the frozen columns
    // view, row 2 in the frozen rows view.
    QCOMPARE(grid.frozenColumnsView()->isColumnHidden(1), reads < 0);
    QCOMPARE(grid.frozenRowsView()->isRowHidden(2), reads < 0);

    // Shown again by a width.
    grid.setColumnWidth(4, 55);
    QCOMPARE(grid.columnWidth(4), 55);
    for (QTableView *view : views)
        QVERIFY(!view->isColumnHidden(4));
}

void TestStringAlignGrid::alignmentPerColumn()
{
    TStringAlignGrid grid;
    layOut(grid, 6, 8);
    grid.setColumnAlignment(3, Qt::AlignRight);
    grid.setColumnAlignment(4, Qt::AlignHCenter);
    auto alignment = [&](int column, int row) {
        return Qt::Alignment(grid.model()->data(at(grid, column, row), Qt::TextAlignmentRole).toInt());
    };
    // A column never aligned reports no alignment of its own, yet its cells give AlignLeft in the
    // model; every cell also gets AlignVCenter.
    QCOMPARE(grid.columnAlignment(2), Qt::Alignment());
    QCOMPARE(grid.columnAlignment(3), Qt::Alignment(Qt::AlignRight));
    QCOMPARE(alignment(2, 5), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(alignment(3, 5), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(alignment(3, 1), Qt::AlignRight | Qt::AlignVCenter); // the whole column
    QCOMPARE(alignment(4, 7), Qt::AlignHCenter | Qt::AlignVCenter);
}

void TestStringAlignGrid::defaultRowHeight()
{
    TStringAlignGrid grid;
    layOut(grid, 6, 8);
    // 18 is checked as the default and as the real section size in each view that shows the row:
    // row 4 in the grid and beside the fixed columns, fixed row 1 in the frozen rows view.
    QCOMPARE(grid.defaultRowHeight(), 18);
    QCOMPARE(grid.rowHeight(4), 18);
    for (QTableView *view : {static_cast<QTableView *>(&grid), grid.frozenColumnsView()})
        QCOMPARE(view->verticalHeader()->sectionSize(4), 18);
    QCOMPARE(grid.frozenRowsView()->verticalHeader()->sectionSize(1), 18);
}

void TestStringAlignGrid::fitColumnWidthsCoversTitlesAndLongestText()
{
    TStringAlignGrid grid;
    StringTable table(4, 6);
    table.setCell(0, 0, QStringLiteral("0001000100010001")); // hidden: no say
    table.setCell(2, 1, QStringLiteral("+ 行政管理中心"));
    table.setCell(2, 4, QStringLiteral("1.00"));
    table.setCell(2, 5, QStringLiteral("1234567.89"));
    table.setCell(3, 2, QStringLiteral("--王"));
    table.setCell(3, 4, QStringLiteral("12345678901.00"));
    table.setCell(1, 4, QStringLiteral("--差旅费用报销"));
    grid.setTable(std::move(table));
    grid.setFixedRows(3);
    grid.setFixedCols(2);
    grid.setColumnWidth(0, -1);
    grid.fitColumnWidths();

    const QFontMetrics metrics(grid.font());
    QCOMPARE(grid.columnWidth(0), -1);
    // Column 1's text is in a data row, column 2's longest is a fixed cell in row 1, and column
    // 3's longest is the 14-character amount rather than its header "--王", so fixed and scrolling
    // cells both count.
    QVERIFY(grid.columnWidth(1) > metrics.horizontalAdvance(QStringLiteral("--差旅费用报销")));
    QVERIFY(grid.columnWidth(2) > metrics.horizontalAdvance(QStringLiteral("+ 行政管理中心")));
    QVERIFY(grid.columnWidth(3) > metrics.horizontalAdvance(QStringLiteral("12345678901.00")));
    // The upper bound keeps the padding under 40 pixels, so a fit that just takes a wide fixed
    // width fails.
    QVERIFY(grid.columnWidth(3) < metrics.horizontalAdvance(QStringLiteral("12345678901.00")) + 40);
    QCOMPARE(grid.horizontalHeader()->sectionSize(3), grid.columnWidth(3));
    QCOMPARE(grid.frozenColumnsView()->horizontalHeader()->sectionSize(1), grid.columnWidth(1));
}

void TestStringAlignGrid::copyRange_data()
{
    QTest::addColumn<QList<int>>("range"); // left, top, right, bottom
    QTest::addColumn<QString>("text");
    // Ranges are inclusive; hidden rows and columns inside them are left out, cells are joined by
    // tabs and rows by newlines, with no newline at the end. E.g. {0, 0, 2, 3} loses row 0 and
    // column 0 and keeps rows 1 to 3 of columns 1 and 2.
    QTest::newRow("data cells") << QList<int>{2, 3, 3, 4} << "c2r3\tc3r3\nc2r4\tc3r4";
    QTest::newRow("header and data, hidden code row and column left out")
        << QList<int>{0, 0, 2, 3} << "c1r1\tc2r1\nc1r2\tc2r2\nc1r3\tc2r3";
    QTest::newRow("a hidden data column in the middle") << QList<int>{3, 5, 5, 5} << "c3r5\tc5r5";
    QTest::newRow("one cell") << QList<int>{5, 6, 5, 6} << "c5r6";
}

void TestStringAlignGrid::copyRange()
{
    QFETCH(QList<int>, range);
    QFETCH(QString, text);
    TStringAlignGrid grid;
    layOut(grid, 6, 8);
    // Hiding column 4 only shows in the row whose range spans it: "c3r5" is followed directly by
    // "c5r5".
    grid.setColumnWidth(4, -1);
    selectRange(grid, range.at(0), range.at(1), range.at(2), range.at(3));
    QCOMPARE(grid.selectedText(), text);
}

void TestStringAlignGrid::copyKeysAndPopup()
{
    TStringAlignGrid grid;
    layOut(grid, 6, 8);
    QMenu popup;
    QAction *print = popup.addAction(QStringLiteral("打印"));
    // The grid adds its copy action to the owner's menu beside the owner's own actions.
    grid.setPopupMenu(&popup);
    QVERIFY(popup.actions().contains(grid.copyAction()));
    QVERIFY(popup.actions().contains(print));
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QClipboard *clipboard = QApplication::clipboard();
    selectRange(grid, 2, 3, 3, 3);
    // Cleared before each copy, so a text left by the last step cannot pass.
    clipboard->clear();
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("c2r3\tc3r3"));

    // The same selection seen from a frozen view: the key works there too.
    selectRange(grid, 1, 1, 2, 2);
    clipboard->clear();
    // The corner view shows fixed rows 1 and 2 and columns 1 and 2; the copied text still follows
    // the grid's selection.
    QTest::keyClick(grid.frozenCornerView(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("c1r1\tc2r1\nc1r2\tc2r2"));

    selectRange(grid, 5, 7, 5, 7);
    clipboard->clear();
    grid.copyAction()->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("c5r7"));

    // A right click anywhere, frozen parts included, opens the owner's menu.
    for (QTableView *view : {static_cast<QTableView *>(&grid), grid.frozenRowsView()}) {
        // Sent straight to the viewport at pixel (5, 5); QTRY_VERIFY polls, so the menu may also
        // open later in the event loop.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), view->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(view->viewport(), &event);
        QTRY_VERIFY(popup.isVisible());
        // Hidden again so that the next view's event is the one that opens it.
        popup.hide();
    }
}

void TestStringAlignGrid::frozenViewsFollowScrolling()
{
    TStringAlignGrid grid;
    layOut(grid, 60, 120);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTableView *top = grid.frozenRowsView();
    QTableView *left = grid.frozenColumnsView();
    QTableView *corner = grid.frozenCornerView();

    // The frozen views fill the margins: as high as the shown fixed rows, as wide as the
    // shown fixed columns.
    QCOMPARE(top->height(), 2 * 18);
    // The left margin is column 1 alone, column 0 being hidden; the corner sits where the two
    // margins cross.
    QCOMPARE(left->width(), grid.columnWidth(1));
    QCOMPARE(corner->geometry(), QRect(left->x(), top->y(), left->width(), top->height()));
    // The margins start at the viewport's edges, so the frozen rows sit over the scrolling columns
    // and the frozen columns beside the scrolling rows.
    QCOMPARE(top->geometry().left(), grid.viewport()->geometry().left());
    QCOMPARE(left->geometry().top(), grid.viewport()->geometry().top());

    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum() / 2);
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
    // Each frozen view follows the grid only along its free direction; the corner never moves.
    QCOMPARE(top->horizontalScrollBar()->value(), grid.horizontalScrollBar()->value());
    QCOMPARE(left->verticalScrollBar()->value(), grid.verticalScrollBar()->value());
    QCOMPARE(top->verticalScrollBar()->value(), 0);
    QCOMPARE(left->horizontalScrollBar()->value(), 0);
    QCOMPARE(corner->horizontalScrollBar()->value(), 0);
    QCOMPARE(corner->verticalScrollBar()->value(), 0);

    // The end of both ranges: the last row and column, under headers that are still there.
    grid.scrollTo(at(grid, 59, 119));
    QCOMPARE(top->horizontalScrollBar()->value(), grid.horizontalScrollBar()->value());
    QCOMPARE(left->verticalScrollBar()->value(), grid.verticalScrollBar()->value());
    // rowAt takes a pixel: y = 1 falls in the first shown row, which must still be fixed row 1,
    // row 0 being hidden; the same holds for columnAt and column 1.
    QCOMPARE(top->rowAt(1), 1);
    QCOMPARE(left->columnAt(1), 1);

    // A wheel over the frozen rows scrolls the grid.
    const int before = grid.verticalScrollBar()->value();
    // An angle delta of (0, 120) is one wheel step up, so the grid's value must fall, and the
    // frozen columns must follow while the frozen rows stay at 0.
    QWheelEvent wheel(QPointF(20, 10), top->viewport()->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(top->viewport(), &wheel);
    QVERIFY(grid.verticalScrollBar()->value() < before);
    QCOMPARE(left->verticalScrollBar()->value(), grid.verticalScrollBar()->value());
    QCOMPARE(top->verticalScrollBar()->value(), 0);

    // Moving down in the frozen columns past the bottom scrolls the grid with them.
    grid.verticalScrollBar()->setValue(0);
    left->setFocus();
    // From row 20, thirty Down presses reach row 50, far below what a 300-pixel-high grid at 18
    // per row can show, so the grid has to scroll with the frozen columns.
    left->setCurrentIndex(at(grid, 1, 20));
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(left, Qt::Key_Down);
    QVERIFY(grid.verticalScrollBar()->value() > 0);
    QCOMPARE(left->verticalScrollBar()->value(), grid.verticalScrollBar()->value());
}

void TestStringAlignGrid::frozenViewsLineUpWithTheGrid()
{
    TStringAlignGrid grid;
    layOut(grid, 40, 90);
    for (int column = 2; column < 40; ++column)
        grid.setColumnWidth(column, 30 + column % 7 * 9); // uneven widths
    // A hidden scrolling column and a hidden scrolling row: any view that does not hide them too
    // would be off by one section from there on.
    grid.setColumnWidth(7, -1);
    grid.setRowHeight(30, -1);
    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTableView *top = grid.frozenRowsView();
    QTableView *left = grid.frozenColumnsView();

    for (const int fraction : {0, 1, 2, 3}) {
        // Positions 0, 1/3, 2/3 and the maximum; multiplying before dividing keeps 1/3 from
        // rounding to 0.
        grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum() * fraction / 3);
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() * fraction / 3);
        // Over every pixel column the title above is the title of the cells below.
        for (int x = 0; x < grid.viewport()->width(); x += 7)
            QCOMPARE(top->columnAt(x), grid.columnAt(x));
        // Rows are sampled every 5 pixels, under the 18-pixel row height, as columns are every 7,
        // under the narrowest width of 30, so no section is skipped.
        for (int y = 0; y < grid.viewport()->height(); y += 5)
            QCOMPARE(left->rowAt(y), grid.rowAt(y));
    }
    // At the top left the first scrolling row and column sit right under the fixed ones.
    grid.horizontalScrollBar()->setValue(0);
    grid.verticalScrollBar()->setValue(0);
    // With no scrolling the viewport starts at the first scrolling row and column, 3 and 2, since
    // the grid hides the fixed ones.
    QCOMPARE(grid.rowAt(0), kFixedRows);
    QCOMPARE(grid.columnAt(0), kFixedCols);
}

QTEST_MAIN(TestStringAlignGrid)
#include "tst_stringaligngrid.moc"
