/*
 * Tests the print-preview path. TGlimmer holds a table's column widths, heading rows, data rows
 * and an optional footer row. GlimmerLayout combines it with a GlimmerPageSetup and splits it into
 * parts (groups of columns) and pages (runs of rows). writeGlimmerPdf then renders a layout to a
 * file, reporting each page to a callback that can cancel. The helpers build a small page, fill
 * multi-row headings, turn parts into comparable strings and read a written PDF back through the
 * external pdftotext tool.
 */
#include "platform/preview/GlimmerLayout.h"
#include "platform/preview/GlimmerPainter.h"
#include "platform/preview/TGlimmer.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A small paper so that page arithmetic stays readable: 400 x 300 points, 10 points margins.
GlimmerPageSetup smallPaper(GlimmerPageSetup::Mode mode = GlimmerPageSetup::SplitColumns)
{
    GlimmerPageSetup setup;
    // Margins are in points as well, which leaves 380 × 280 points to print on; 380 is the width
    // the split tests measure against.
    setup.pageLayout = QPageLayout(QPageSize(QSizeF(400, 300), QPageSize::Point), QPageLayout::Portrait,
                                   QMarginsF(10, 10, 10, 10), QPageLayout::Point);
    setup.mode = mode;
    return setup;
}

// Titles use "|" between heading rows, every title with all its rows spelt out.
void fillHeading(TGlimmer &g, const QStringList &titles)
{
    // The row count is the most parts any title has; a title with fewer parts repeats its last
    // part in the rows below, so "A" over two rows gives A and A.
    int rows = 1;
    for (const QString &t : titles)
        rows = std::max(rows, int(t.count(QLatin1Char('|'))) + 1);
    // The heading row count is set before any title text is written into those rows.
    g.setPHeaderRowCount(rows);
    for (int c = 0; c < titles.size(); ++c) {
        const QStringList parts = titles.at(c).split(QLatin1Char('|'));
        for (int r = 0; r < rows; ++r)
            g.SetTitleText(c, r, parts.value(std::min(r, int(parts.size()) - 1)));
    }
}

// Lists a part's table column indices, to compare against the space-separated lists of the test
// rows.
QStringList columnsOf(const GlimmerLayout::Part &part)
{
    QStringList result;
    for (const GlimmerLayout::Column &c : part.columns)
        result << QString::number(c.index);
    return result;
}

// Writes each heading cell in the "text rRow+rowSpan cFirst+span" form of headingJoins; first
// counts slots within the part, not table columns, and an empty text leaves a leading space.
QStringList headingOf(const GlimmerLayout::Part &part)
{
    QStringList result;
    for (const GlimmerLayout::HeadingCell &c : part.heading)
        result << QStringLiteral("%1 r%2+%3 c%4+%5").arg(c.text).arg(c.row).arg(c.rowSpan).arg(c.first).arg(c.span);
    return result;
}

QString pdfToText(const QString &pdf)
{
    QProcess p;
    // -layout keeps each printed line's columns together, and "-" sends the text to standard
    // output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    // The CJK font shares glyphs between ideographs and radicals (用 and ⽤, 页 and ⻚); the PDF's
    // text layer may name either, so fold the radicals back to the ideographs used here.
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    text.replace(QChar(0x2EDA), QChar(0x9875)).replace(QChar(0x2EC7), QChar(0x95E8));
    return text;
}

} // namespace

class TestGlimmer : public QObject {
    Q_OBJECT

private slots:
    void cellStorage_data();
    void cellStorage();
    void pageBreaks_data();
    void pageBreaks();
    void splitColumns_data();
    void splitColumns();
    void fitWidth();
    void footerOnLastPageOfEachPart();
    void headingJoins_data();
    void headingJoins();
    void pdfOfTwoRowHeading();
    void pdfCancelLeavesNoFile();
    void pdfUnwritableFolder();
};

// Cells arrive row by row, column by column, rewritten shorter or longer; each must read back
// exactly its last text, and no neighbour may be disturbed.
void TestGlimmer::cellStorage_data()
{
    // byColumn picks the writing order; a null rewrite skips the second pass, while the empty but
    // non-null rewrite still rewrites cells.
    QTest::addColumn<bool>("byColumn");
    QTest::addColumn<QString>("rewrite");
    QTest::newRow("row by row") << false << QString();
    QTest::newRow("column by column") << true << QString();
    QTest::newRow("rewritten shorter") << false << QStringLiteral("x");
    QTest::newRow("rewritten longer") << true << QStringLiteral("一段比原来长得多的文字");
    QTest::newRow("rewritten empty") << false << QStringLiteral("");
}

void TestGlimmer::cellStorage()
{
    QFETCH(bool, byColumn);
    QFETCH(QString, rewrite);
    TGlimmer g;
    // Three columns and 50 data rows, so row 50 is the footer row and row 51 lies outside the
    // table.
    g.setPColCount(3);
    g.setPDataRowCount(50);
    QHash<QPair<int, int>, QString> expected;
    // expected is updated on every write, so the final check covers the last text of each cell.
    auto write = [&](int c, int r, const QString &t) {
        g.SetCellText(c, r, t);
        expected[{c, r}] = t;
    };
    // Swapping the roles of a and b gives both writing orders from one pair of loops.
    for (int a = 0; a < (byColumn ? 3 : 50); ++a)
        for (int b = 0; b < (byColumn ? 50 : 3); ++b) {
            const int c = byColumn ? a : b;
            const int r = byColumn ? b : a;
            write(c, r, QStringLiteral("单元%1-%2").arg(c).arg(r));
        }
    // Rewrites column 1, rows 10 to 19, with a varying length: r = 12 gives rewrite alone
    // ("12".left(0)), r = 15 adds "1" and r = 11 adds "0".
    if (!rewrite.isNull())
        for (int r = 10; r < 20; ++r)
            write(1, r, rewrite + QString::number(r % 3 == 0 ? r : 0).left(r % 2));
    // Writing into row 50, one past the data rows, is what creates the footer row.
    QVERIFY(!g.hasFooterRow());
    write(2, 50, QStringLiteral("合计"));
    QVERIFY(g.hasFooterRow());
    // The texts are read back after squeeze(), so they must survive it.
    g.squeeze();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(g.cellText(it.key().first, it.key().second), it.value());
    // A footer cell that was never written reads as a null string.
    QCOMPARE(g.cellText(0, 50), QString());
    QCOMPARE(g.cellText(0, 51), QString()); // past the footer row: refused
    // A write past the footer row is dropped, so the cell still reads empty.
    g.SetCellText(0, 51, QStringLiteral("x"));
    QCOMPARE(g.cellText(0, 51), QString());
}

void TestGlimmer::pageBreaks_data()
{
    // Row heights are in pixels, like the column widths.
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("headerRows");
    QTest::addColumn<int>("dataRows");
    QTest::addColumn<bool>("footer");
    QTest::newRow("60 rows, two heading rows, footer") << 16 << 2 << 60 << true;
    QTest::newRow("tall rows") << 40 << 1 << 25 << false;
    // With no data rows, the footer alone or no rows at all must still give one page.
    QTest::newRow("no data rows, footer only") << 16 << 1 << 0 << true;
    QTest::newRow("no rows at all") << 16 << 1 << 0 << false;
    // A row count large enough to expose page arithmetic that loses or repeats rows.
    QTest::newRow("100000 rows") << 16 << 3 << 100000 << true;
}

// Pages take as many rows as fit between the heading and the page foot, and together hold every
// row once, in order.
void TestGlimmer::pageBreaks()
{
    QFETCH(int, rowHeight);
    QFETCH(int, headerRows);
    QFETCH(int, dataRows);
    QFETCH(bool, footer);
    TGlimmer g;
    g.setPColCount(2);
    g.SetColWidth(0, 100);
    g.SetColWidth(1, 100);
    g.setPRowHeight(rowHeight);
    g.setPHeaderRowCount(headerRows);
    g.setPDataRowCount(dataRows);
    if (footer)
        g.SetCellText(0, dataRows, QStringLiteral("合计"));

    const GlimmerLayout layout(g, smallPaper());
    // Pixels become points at 0.75, so 16-pixel rows are 12 points.
    const double rowPt = rowHeight * 0.75;
    QCOMPARE(layout.rowHeight(), rowPt);
    const double tableTop = layout.tableOrigin(0).y();
    const int perPage = layout.rowsPerPage();
    // perPage must be the largest count that fits: the heading plus perPage rows end at or above
    // the foot, and one more row would cross it.
    QVERIFY(tableTop + (headerRows + perPage) * rowPt <= layout.footRect().top() + 1e-9);
    QVERIFY(tableTop + (headerRows + perPage + 1) * rowPt > layout.footRect().top());
    QVERIFY(layout.titleRect().top() >= 10 && layout.footRect().bottom() <= 290);

    const int rows = dataRows + (footer ? 1 : 0);
    // Ceiling division with a floor of one page, e.g. 61 rows at 20 per page give 4 pages.
    QCOMPARE(layout.pageCount(), std::max(1, (rows + perPage - 1) / perPage));
    // Pages must be contiguous: each starts where the previous one ended, none exceeds perPage,
    // and only a table without rows may have an empty page.
    int next = 0;
    for (int p = 0; p < layout.pageCount(); ++p) {
        const GlimmerLayout::Page page = layout.page(p);
        QCOMPARE(page.firstRow, next);
        QVERIFY(page.rowCount <= perPage);
        QVERIFY(page.rowCount > 0 || rows == 0);
        next += page.rowCount;
    }
    QCOMPARE(next, rows);
}

// Widths are pixels at 96 dpi (0.75 point each); the paper holds 380 points = 506 pixels.
void TestGlimmer::splitColumns_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QStringList>("parts"); // column indices of each part, "," between parts

    QTest::newRow("all fit") << QList<int>{100, 100, 100} << QStringList{"0 1 2"};
    // 200 + 200 + 106 = 506 pixels = 379.5 points, within 380, so all three columns share one
    // part.
    QTest::newRow("exactly the page width") << QList<int>{200, 200, 106} << QStringList{"0 1 2"};
    // Each 200-pixel column is 150 points; column 0 plus one more makes 300, and a third would
    // make 450, so each part is key column 0 plus one other.
    QTest::newRow("continued, key column repeated")
        << QList<int>{200, 200, 200, 200, 200} << QStringList{"0 1", "0 2", "0 3", "0 4"};
    // 0 and 1 make 75 + 225 = 300 points, and column 2's 112.5 would pass 380; the second part
    // holds 75 + 112.5 + 75 + 75 = 337.5.
    QTest::newRow("narrow columns share a part")
        << QList<int>{100, 300, 150, 100, 100} << QStringList{"0 1", "0 2 3 4"};
    // A width of 0 hides a column, and the first visible column, 1, becomes the repeated key.
    QTest::newRow("hidden columns left out")
        << QList<int>{0, 200, 0, 200, 200, 0} << QStringList{"1 3", "1 4"};
    // 900 pixels is 675 points, which cannot fit beside the key, yet the column appears in a part
    // no wider than 380 points.
    QTest::newRow("a column wider than the page is narrowed")
        << QList<int>{100, 900, 100} << QStringList{"0 1", "0 2"};
    // With no visible column there is still one part, and it is empty.
    QTest::newRow("every column hidden") << QList<int>{0, 0} << QStringList{""};
}

void TestGlimmer::splitColumns()
{
    QFETCH(QList<int>, widths);
    QFETCH(QStringList, parts);
    TGlimmer g;
    g.setPColCount(int(widths.size()));
    for (int c = 0; c < widths.size(); ++c)
        g.SetColWidth(c, widths.at(c));
    g.setPDataRowCount(100);
    const GlimmerLayout layout(g, smallPaper());

    QStringList actual;
    for (const GlimmerLayout::Part &part : layout.parts()) {
        actual << columnsOf(part).join(QLatin1Char(' '));
        // Every part must fit the 380-point printable width.
        QVERIFY2(part.width <= 380 + 1e-6, qPrintable(actual.last()));
        // Columns lie side by side from 0, so each x is the sum of the widths before it.
        double x = 0;
        for (const GlimmerLayout::Column &c : part.columns) {
            QCOMPARE(c.x, x);
            x += c.width;
        }
    }
    QCOMPARE(actual, parts);
    // Every part gets the same number of pages, so the total is the number of parts times
    // pagesPerPart.
    QCOMPARE(layout.pageCount(), int(parts.size()) * layout.pagesPerPart());
    // Part after part: the pages of a part run down all its rows before the next part starts.
    QCOMPARE(layout.page(layout.pagesPerPart()).part, std::min(1, int(parts.size()) - 1));
}

void TestGlimmer::fitWidth()
{
    TGlimmer g;
    g.setPColCount(5);
    for (int c = 0; c < 5; ++c)
        g.SetColWidth(c, c == 2 ? 0 : 300); // 900 points visible on 380
    g.setPDataRowCount(200);
    g.setPRowHeight(16);
    // The same table is laid out both ways, so FitWidth's font and rows can be compared with the
    // split layout.
    const GlimmerLayout split(g, smallPaper());
    const GlimmerLayout fit(g, smallPaper(GlimmerPageSetup::FitWidth));

    QCOMPARE(fit.parts().size(), 1);
    QCOMPARE(columnsOf(fit.parts().first()), (QStringList{"0", "1", "3", "4"}));
    QVERIFY(qAbs(fit.parts().first().width - 380) < 1e-6);
    // The scale is the printable width over the natural width: 380 / 900 ≈ 0.422.
    QVERIFY(qAbs(fit.scale() - 380.0 / 900.0) < 1e-9);
    QVERIFY(qAbs(fit.rowHeight() - 12 * fit.scale()) < 1e-9); // rows shrink with the columns
    QVERIFY(fit.fontSize() < split.fontSize());
    // Shorter rows leave room for more of them on a page.
    QVERIFY(fit.rowsPerPage() > split.rowsPerPage());

    // A table narrower than the paper keeps its natural size.
    TGlimmer narrow;
    narrow.setPColCount(1);
    narrow.SetColWidth(0, 100);
    const GlimmerLayout kept(narrow, smallPaper(GlimmerPageSetup::FitWidth));
    QCOMPARE(kept.scale(), 1.0);
    // 100 pixels at 0.75 is 75 points, with no scaling.
    QCOMPARE(kept.parts().first().width, 75.0);
}

void TestGlimmer::footerOnLastPageOfEachPart()
{
    // Each 300-pixel column is 225 points, and the test expects the three columns to land in two
    // parts.
    TGlimmer g;
    g.setPColCount(3);
    for (int c = 0; c < 3; ++c)
        g.SetColWidth(c, 300);
    g.setPDataRowCount(40);
    // Row 40 is one past the 40 data rows, which makes it the footer row.
    g.SetCellText(0, 40, QStringLiteral("合计"));
    const GlimmerLayout layout(g, smallPaper());
    QCOMPARE(layout.parts().size(), 2);
    QVERIFY(layout.pagesPerPart() > 1);
    for (int p = 0; p < layout.pageCount(); ++p) {
        const GlimmerLayout::Page page = layout.page(p);
        // Pages run part after part, so every pagesPerPart-th page ends a part; only those pages
        // show the footer, and each of them ends on row 40.
        const bool last = p % layout.pagesPerPart() == layout.pagesPerPart() - 1;
        QCOMPARE(page.hasFooter, last);
        if (last)
            QCOMPARE(page.firstRow + page.rowCount - 1, 40);
    }

    // Without a footer row, even the last page reports no footer.
    TGlimmer without;
    without.setPColCount(1);
    without.SetColWidth(0, 100);
    without.setPDataRowCount(40);
    const GlimmerLayout plain(without, smallPaper());
    QVERIFY(!plain.page(plain.pageCount() - 1).hasFooter);
}

void TestGlimmer::headingJoins_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("part");
    QTest::addColumn<QStringList>("cells"); // "text rRow+rowSpan cFirst+span", in row order

    // Four 100-pixel columns fit one part, so splitting plays no role in these joins.
    const QList<int> narrow{100, 100, 100, 100};
    // Equal top texts in adjacent columns join across, so A spans two slots while B and C stay
    // single.
    QTest::newRow("equal texts across one heading row")
        << QStringList{"A|B", "A|C"} << narrow << 0 << QStringList{"A r0+1 c0+2", "B r1+1 c0+1", "C r1+1 c1+1"};
    // C has the same text in both rows and joins down to a rowSpan of 2.
    QTest::newRow("a title without parts joins down")
        << QStringList{"C|C", "A|B"} << narrow << 0 << QStringList{"C r0+2 c0+1", "A r0+1 c1+1", "B r1+1 c1+1"};
    QTest::newRow("equal plain titles join across and down")
        << QStringList{"X|X", "X|X", "Y|Y"} << narrow << 0 << QStringList{"X r0+2 c0+2", "Y r0+2 c2+1"};
    // Equal sub-heading texts under different top cells stay separate.
    QTest::newRow("a sub-heading never crosses its group's edge")
        << QStringList{"A|X", "B|X"} << narrow << 0 << QStringList{"A r0+1 c0+1", "B r0+1 c1+1", "X r1+1 c0+1", "X r1+1 c1+1"};
    // Column 0's lower A matches its upper A, but that A spans two columns, so the lower one stays
    // alone in row 1.
    QTest::newRow("joined down only with the same columns")
        << QStringList{"A|A", "A|B"} << narrow << 0 << QStringList{"A r0+1 c0+2", "A r1+1 c0+1", "B r1+1 c1+1"};
    // E joins down through rows 1 and 2, while B spans only the two columns it shares under A.
    QTest::newRow("three rows, a group inside a group")
        << QStringList{"A|B|C", "A|B|D", "A|E|E"} << narrow << 0
        << QStringList{"A r0+1 c0+3", "B r1+1 c0+2", "E r1+2 c2+1", "C r2+1 c0+1", "D r2+1 c1+1"};
    // Empty middle texts under the same A join across like any equal text.
    QTest::newRow("empty texts in one group join")
        << QStringList{"A||C", "A||D"} << narrow << 0
        << QStringList{"A r0+1 c0+2", " r1+1 c0+2", "C r2+1 c0+1", "D r2+1 c1+1"};
    QTest::newRow("empty texts of two groups stay apart")
        << QStringList{"A||C", "B||D"} << narrow << 0
        << QStringList{"A r0+1 c0+1", "B r0+1 c1+1", " r1+1 c0+1", " r1+1 c1+1", "C r2+1 c0+1", "D r2+1 c1+1"};
    // The hidden middle column is left out, so the two visible columns become adjacent slots under
    // one A.
    QTest::newRow("a hidden column does not break a group")
        << QStringList{"A|B", "A|Z", "A|C"} << QList<int>{100, 0, 100} << 0
        << QStringList{"A r0+1 c0+2", "B r1+1 c0+1", "C r1+1 c1+1"};
    // 150, 225 and 225 points split into parts "0 1" and "0 2"; in part 1 the key column's A does
    // not merge with column 2's A.
    QTest::newRow("the repeated key column joins no continued column")
        << QStringList{"A|K", "A|B", "A|C"} << QList<int>{200, 300, 300} << 1
        << QStringList{"A r0+1 c0+1", "K r1+1 c0+1", "A r0+1 c1+1", "C r1+1 c1+1"};
}

void TestGlimmer::headingJoins()
{
    QFETCH(QStringList, titles);
    QFETCH(QList<int>, widths);
    QFETCH(int, part);
    QFETCH(QStringList, cells);
    TGlimmer g;
    g.setPColCount(int(titles.size()));
    for (int c = 0; c < titles.size(); ++c)
        g.SetColWidth(c, widths.at(c));
    fillHeading(g, titles);
    const GlimmerLayout layout(g, smallPaper());
    // The requested part must exist before its heading is read.
    QVERIFY(part < layout.parts().size());
    QStringList actual = headingOf(layout.parts().at(part));
    // Compare in row order, then column order.
    auto order = [](const QString &s) {
        const QStringList f = s.split(QLatin1Char(' '));
        return f.at(f.size() - 2).mid(1).section(QLatin1Char('+'), 0, 0).toInt() * 100
               + f.last().mid(1).section(QLatin1Char('+'), 0, 0).toInt();
    };
    // Both lists are sorted the same way, so the check ignores the order in which the layout
    // produces heading cells.
    std::stable_sort(actual.begin(), actual.end(), [&](const QString &a, const QString &b) { return order(a) < order(b); });
    std::stable_sort(cells.begin(), cells.end(), [&](const QString &a, const QString &b) { return order(a) < order(b); });
    QCOMPARE(actual, cells);

    // The cells tile the heading: every slot of every heading row covered exactly once.
    const GlimmerLayout::Part &p = layout.parts().at(part);
    // One counter per heading slot, at index row × the part's column count + slot.
    QVector<int> covered(p.columns.size() * layout.headerRowCount(), 0);
    for (const GlimmerLayout::HeadingCell &c : p.heading)
        for (int r = c.row; r < c.row + c.rowSpan; ++r)
            for (int s = c.first; s < c.first + c.span; ++s)
                ++covered[r * p.columns.size() + s];
    // A count of 0 marks a gap and a count of 2 an overlap; either one fails.
    QVERIFY(std::all_of(covered.cbegin(), covered.cend(), [](int n) { return n == 1; }));
}

// The whole path to paper: a two-row heading with a joined group, 60 rows, a footer and a long
// text, read back from the PDF.
void TestGlimmer::pdfOfTwoRowHeading()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    TGlimmer g;
    // The caption must reappear on every page, as checked below.
    g.setPCaption(QStringLiteral("费用单据查询"));
    g.setPColCount(5);
    // Columns 2 and 3 share the top title 金额 over two different lower titles; the others repeat
    // one title in both rows, so they join down.
    const QStringList titles{"编号|编号", "部门|部门", "金额|借方", "金额|贷方", "备注|备注"};
    const QList<int> widths{60, 90, 90, 90, 120};
    for (int c = 0; c < 5; ++c) {
        g.SetColWidth(c, widths.at(c));
        g.SetColAlign(c, c >= 2 && c <= 3 ? 2 : 0);
    }
    fillHeading(g, titles);
    g.setPDataRowCount(60);
    for (int r = 0; r < 60; ++r) {
        g.SetCellText(0, r, QString::number(10001 + r));
        g.SetCellText(1, r, QStringLiteral("财务部"));
        g.SetCellText(2, r, QStringLiteral("%1.00").arg(r + 1));
        g.SetCellText(3, r, QStringLiteral("0.00"));
        // Row 5's remark is far wider than its 120-pixel column and ends in LONGTAIL, which must
        // be cut off.
        g.SetCellText(4, r, r == 5 ? QStringLiteral("这是一段非常非常长的备注文字，远远超过了这一列的宽度LONGTAIL")
                                   : QStringLiteral("正常"));
    }
    // Row 60 is the footer row, and 1830.00 is 1 + 2 + … + 60, the sum of column 2.
    g.SetCellText(0, 60, QStringLiteral("合计"));
    g.SetCellText(2, 60, QStringLiteral("1830.00"));

    GlimmerPageSetup setup;
    // A5 landscape with 12 mm margins: the 450 pixels of columns fit one part, and 61 rows need at
    // least three pages.
    setup.pageLayout = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                   QPageLayout::Millimeter);
    const GlimmerLayout layout(g, setup);
    QVERIFY(layout.pageCount() >= 3);
    QCOMPARE(layout.parts().size(), 1);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preview.pdf"));
    int calls = 0;
    QString error;
    // The callback counts its calls and returns true, so the whole document is written.
    QVERIFY2(writeGlimmerPdf(layout, path, [&](int done, int total) {
                 ++calls;
                 return done <= total;
             }, &error), qPrintable(error));
    // The callback runs exactly once per page.
    QCOMPARE(calls, layout.pageCount());
    if (qEnvironmentVariableIsSet("GLIMMER_KEEP_PDF"))
        QFile::copy(path, qEnvironmentVariable("GLIMMER_KEEP_PDF"));

    // pdftotext ends each page with a form feed, so the split leaves an empty last piece, which is
    // dropped.
    QStringList pages = pdfToText(path).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    const int n = layout.pageCount();
    QCOMPARE(pages.size(), n);
    for (int p = 0; p < n; ++p) {
        const QString &text = pages.at(p);
        QVERIFY2(text.contains(QStringLiteral("费用单据查询")), qPrintable(text));
        // The page number's narrow spaces do not survive text extraction.
        QVERIFY2(QString(text).remove(QLatin1Char(' ')).contains(QStringLiteral("第%1页/共%2页").arg(p + 1).arg(n)),
                 qPrintable(text));
        // pageNumberText itself keeps the spaces that the extracted text loses.
        QCOMPARE(layout.pageNumberText(p), QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(n));
        // Joined: one "金额" above 借方 and 贷方; "编号" joined down, once.
        QCOMPARE(text.count(QStringLiteral("金额")), 1);
        QCOMPARE(text.count(QStringLiteral("编号")), 1);
        QVERIFY(text.contains(QStringLiteral("借方")) && text.contains(QStringLiteral("贷方")));
        // The footer row and its total appear only on the last page.
        QCOMPARE(text.contains(QStringLiteral("合计")), p == n - 1);
        QCOMPARE(text.contains(QStringLiteral("1830.00")), p == n - 1);
    }
    // Page 2 starts at the row numbered 10001 + rowsPerPage and repeats no row of page 1.
    QVERIFY(pages.at(1).contains(QString::number(10001 + layout.rowsPerPage())));
    QVERIFY(!pages.at(1).contains(QStringLiteral("10001")));
    // The long remark is cut with "…" inside its cell, its tail nowhere.
    QVERIFY(pages.at(0).contains(QStringLiteral("这是一段非常"))); // "…" reads "..." once normalised
    QVERIFY(pages.at(0).contains(QStringLiteral("...")));
    QVERIFY(!pages.at(0).contains(QStringLiteral("LONGTAIL")));
}

void TestGlimmer::pdfCancelLeavesNoFile()
{
    // 500 rows give several pages, so the callback can stop partway through.
    TGlimmer g;
    g.setPColCount(1);
    g.SetColWidth(0, 100);
    g.setPDataRowCount(500);
    const GlimmerLayout layout(g, smallPaper());
    QTemporaryDir dir;

    const QString fresh = dir.filePath(QStringLiteral("fresh.pdf"));
    // The callback returns false once done reaches 3, which cancels the write; the new file must
    // not appear.
    QVERIFY(!writeGlimmerPdf(layout, fresh, [](int done, int) { return done < 3; }));
    QVERIFY(!QFile::exists(fresh));

    // A file already at the path must keep its old bytes after a cancelled write.
    const QString existing = dir.filePath(QStringLiteral("existing.pdf"));
    QFile old(existing);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    QVERIFY(!writeGlimmerPdf(layout, existing, [](int done, int) { return done < 2; }));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old contents"));
    // Only existing.pdf may remain in the folder, so no partial or temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("existing.pdf")});
}

void TestGlimmer::pdfUnwritableFolder()
{
    TGlimmer g;
    g.setPColCount(1);
    g.SetColWidth(0, 100);
    const GlimmerLayout layout(g, smallPaper());
    QTemporaryDir dir;
    // Neither "missing" nor "folder" exists inside the temporary directory, so the file cannot be
    // created.
    const QString path = dir.filePath(QStringLiteral("missing/folder/out.pdf"));
    QString error;
    // An empty callback is accepted; the failure must come with an error message and leave no
    // file.
    QVERIFY(!writeGlimmerPdf(layout, path, {}, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(TestGlimmer)
#include "tst_glimmer.moc"
