/*
 * Tests the preview window over a TGlimmer report by driving it only through its named actions.
 * fill builds the report: two heading rows, numbered data rows and a total line. ShownView shows
 * the view and then activates the report. The view has a page layout only after setPActive(true),
 * so filling must come first. The checks read page rectangles from GlimmerPages, the layout's page
 * count, parts and scale, the pagePainted signal, or the files written. Screenshots are saved only
 * when GLIMMER_SHOTS names a folder.
 */
#include "platform/ProgramPrinter.h"
#include "platform/preview/GlimmerPages.h"
#include "platform/preview/GlimmerView.h"
#include "platform/preview/TGlimmer.h"

#include "RecordingPrompts.h"

#include <QAction>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives one column per entry of widths, and column c gets alignment c % 3, so column 4 gets 1.
// Cell text in column 0 counts rows from 1. Other columns hold r*10+c with two decimals, so row 2,
// column 3 reads "23.00".
void fill(TGlimmer &g, int rows, const QList<int> &widths)
{
    g.setPCaption(QStringLiteral("费用单据查询"));
    g.setPColCount(int(widths.size()));
    g.setPRowHeight(16);
    for (int c = 0; c < widths.size(); ++c) {
        g.SetColWidth(c, widths.at(c));
        g.SetColAlign(c, c % 3);
        g.SetTitleText(c, 0, c == 0 ? QStringLiteral("编号") : QStringLiteral("金额|第%1列").arg(c));
    }
    // Heading row 0 written again with its first part, as the fill routines do.
    g.setPHeaderRowCount(2);
    // With two heading rows, row 0 takes the upper part of each heading and row 1 the lower part,
    // so "金额|第1列" ends as "金额" over "第1列".
    for (int c = 0; c < widths.size(); ++c) {
        g.SetTitleText(c, 0, c == 0 ? QStringLiteral("编号") : QStringLiteral("金额"));
        g.SetTitleText(c, 1, c == 0 ? QStringLiteral("编号") : QStringLiteral("第%1列").arg(c));
    }
    g.setPDataRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < widths.size(); ++c)
            g.SetCellText(c, r, c == 0 ? QString::number(r + 1) : QStringLiteral("%1.00").arg(r * 10 + c));
    // The total label goes into row `rows`, one past the last data row counted by
    // setPDataRowCount.
    g.SetCellText(0, rows, QStringLiteral("合计"));
}

// Finds an action by object name. A missing one aborts the whole run with qFatal, because every
// caller dereferences the result straight away.
QAction *action(const GlimmerView &view, const char *name)
{
    auto *a = view.findChild<QAction *>(QLatin1String(name));
    if (!a)
        qFatal("no action %s", name);
    return a;
}

void shoot(QWidget &widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("GLIMMER_SHOTS");
    if (!dir.isEmpty())
        widget.grab().save(dir + QLatin1Char('/') + name);
}

// A shown view of `rows` rows, laid out as the preview window does on showing.
struct ShownView {
    TGlimmer glimmer;
    GlimmerView view{&glimmer};
    // The view is shown and exposed before activation, as in the real window. processEvents then
    // lets the queued layout and painting run before any check.
    explicit ShownView(int rows, const QList<int> &widths = {60, 120, 120, 120})
    {
        fill(glimmer, rows, widths);
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        glimmer.setPActive(true);
        QCoreApplication::processEvents();
    }
};

} // namespace

class TestGlimmerView : public QObject {
    Q_OBJECT

private slots:
    void laidOutWhenActivated();
    void zoom_data();
    void zoom();
    void facingPages();
    void paintsOnlyVisiblePages();
    void orientationAndColumnMode();
    void returnCommand();
    void savePdf();
    void printsEveryPage();
};

void TestGlimmerView::laidOutWhenActivated()
{
    TGlimmer g;
    fill(g, 100, {60, 120});
    GlimmerView view(&g);
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Before activation there is no layout, and printing stays disabled until one exists.
    QVERIFY(!view.pageLayout());
    QVERIFY(!action(view, "actPrint")->isEnabled());
    g.setPActive(true);
    QVERIFY(view.pageLayout());
    QVERIFY(view.pageLayout()->pageCount() > 1);
    QVERIFY(action(view, "actPrint")->isEnabled());
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("pageCount"))->text().trimmed(),
             QStringLiteral("共 %1 页").arg(view.pageLayout()->pageCount()));
    shoot(view, QStringLiteral("view-first-page.png"));
}

void TestGlimmerView::zoom_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<double>("factor"); // page width against the real size; 0: fits the width, -1: fits whole
    QTest::newRow("100%") << QStringList{"actActualSize"} << 1.0;
    QTest::newRow("zoom in") << QStringList{"actActualSize", "actZoomIn"} << 1.25;
    // Two steps of 1.25 from actual size: 1.25 × 1.25 = 1.5625.
    QTest::newRow("zoom in twice") << QStringList{"actActualSize", "actZoomIn", "actZoomIn"} << 1.5625;
    QTest::newRow("zoom out") << QStringList{"actActualSize", "actZoomOut"} << 0.8;
    // Both fit modes start from a zoomed-in state, so they must actually shrink the page rather
    // than keep the default.
    QTest::newRow("fit width") << QStringList{"actZoomIn", "actFitWidth"} << 0.0;
    QTest::newRow("whole page") << QStringList{"actZoomIn", "actFitPage"} << -1.0;
}

void TestGlimmerView::zoom()
{
    QFETCH(QStringList, actions);
    QFETCH(double, factor);
    ShownView shown(200);
    GlimmerPages *pages = shown.view.pages();
    for (const QString &name : actions)
        action(shown.view, name.toLatin1().constData())->trigger();
    const QSize page = pages->pageRect(0).size();
    const QSize viewport = pages->viewport()->size();
    if (factor > 0) {
        // Paper size is in points, so it is converted to screen pixels as width × dpi / 72. For
        // example, 612 points at 96 dpi gives 816 pixels. One pixel of rounding is allowed.
        const double realWidth = shown.view.pageLayout()->paperSize().width() * pages->logicalDpiX() / 72.0;
        QVERIFY2(qAbs(page.width() - realWidth * factor) <= 1, qPrintable(QString::number(page.width())));
    } else {
        QVERIFY(page.width() <= viewport.width());
        // Fitting the width may leave up to 40 pixels for margins and the scroll bar.
        if (factor == 0)
            QVERIFY(page.width() >= viewport.width() - 40);
        else
            QVERIFY(page.height() <= viewport.height());
    }
    if (QTest::currentDataTag() == QLatin1String("zoom in twice"))
        shoot(shown.view, QStringLiteral("view-zoomed.png"));
}

void TestGlimmerView::facingPages()
{
    ShownView shown(200);
    GlimmerPages *pages = shown.view.pages();
    QVERIFY(pages->pageRect(1).top() > pages->pageRect(0).bottom()); // one below the other
    action(shown.view, "actFacingPages")->trigger();
    // In facing mode, pages 0 and 1 share a row side by side, and page 2 starts the next row at
    // the left edge.
    QCOMPARE(pages->pageRect(1).top(), pages->pageRect(0).top());
    QVERIFY(pages->pageRect(1).left() > pages->pageRect(0).right());
    QCOMPARE(pages->pageRect(2).left(), pages->pageRect(0).left());
    QVERIFY(pages->pageRect(2).top() > pages->pageRect(0).bottom());
    QVERIFY(pages->pageRect(1).right() <= pages->viewport()->width()); // fitted: both in view
    shoot(shown.view, QStringLiteral("view-facing.png"));
    action(shown.view, "actSinglePage")->trigger();
    QVERIFY(pages->pageRect(1).top() > pages->pageRect(0).bottom());
}

void TestGlimmerView::paintsOnlyVisiblePages()
{
    TGlimmer g;
    fill(g, 5000, {60, 120, 120});
    GlimmerView view(&g);
    // The spy is attached before the view is shown, so the first paints after activation are
    // caught too.
    QSignalSpy painted(&view, &GlimmerView::pagePainted);
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    g.setPActive(true);
    QTRY_VERIFY(!painted.isEmpty());
    QCoreApplication::processEvents();
    GlimmerPages *pages = view.pages();
    QVERIFY(view.pageLayout()->pageCount() > 50);
    // Places the viewport at the vertical scroll offset. This assumes pageRect is measured from
    // the top of the content.
    const QRect visible(QPoint(0, pages->verticalScrollBar()->value()), pages->viewport()->size());
    for (const QList<QVariant> &call : std::as_const(painted))
        QVERIFY(pages->pageRect(call.at(0).toInt()).intersects(visible));
    // With about 600 pixels of viewport, a handful of pages can be visible, so painting stays
    // bounded even with more than 50 pages.
    QVERIFY(painted.size() <= 6);

    painted.clear();
    pages->scrollToPage(40);
    QTRY_VERIFY(!painted.isEmpty());
    QCoreApplication::processEvents();
    QList<int> seen;
    for (const QList<QVariant> &call : std::as_const(painted))
        seen << call.at(0).toInt();
    QVERIFY(seen.contains(40));
    // After jumping to page 40, only pages next to it may be painted, not the ones scrolled past.
    QVERIFY(std::all_of(seen.cbegin(), seen.cend(), [](int p) { return p >= 39 && p <= 42; }));
}

void TestGlimmerView::orientationAndColumnMode()
{
    // Columns of 60 + 4 × 200 pixels do not fit a portrait page, so the layout splits them into
    // several parts.
    ShownView shown(100, {60, 200, 200, 200, 200});
    const auto layout = [&] { return shown.view.pageLayout(); };
    QVERIFY(layout()->paperSize().height() > layout()->paperSize().width());
    const int portraitParts = int(layout()->parts().size());
    QVERIFY(portraitParts > 1);
    action(shown.view, "actSplitColumns")->trigger();
    // Pages are laid out part by part, so index pagesPerPart is the first page of the second part.
    shown.view.pages()->scrollToPage(layout()->pagesPerPart());
    QCoreApplication::processEvents();
    shoot(shown.view, QStringLiteral("view-split-columns.png"));

    action(shown.view, "actFitColumns")->trigger();
    QCOMPARE(layout()->parts().size(), 1);
    // Fitting all columns into one part is done by scaling them down.
    QVERIFY(layout()->scale() < 1);
    QVERIFY(action(shown.view, "actFitColumns")->isChecked());
    QCoreApplication::processEvents();
    shoot(shown.view, QStringLiteral("view-fit-width.png"));

    action(shown.view, "actSplitColumns")->trigger();
    QCOMPARE(layout()->parts().size(), portraitParts);
    action(shown.view, "actLandscape")->trigger();
    QVERIFY(layout()->paperSize().width() > layout()->paperSize().height());
    // The wider landscape paper holds more columns per part, so fewer parts are needed. Going back
    // to portrait restores the original count.
    QVERIFY(layout()->parts().size() < portraitParts);
    QVERIFY(action(shown.view, "actLandscape")->isChecked());
    action(shown.view, "actPortrait")->trigger();
    QCOMPARE(layout()->parts().size(), portraitParts);
}

void TestGlimmerView::returnCommand()
{
    ShownView shown(10);
    QSignalSpy returned(&shown.glimmer, &TGlimmer::OnReturn);
    QAction *back = action(shown.view, "actReturn");
    QCOMPARE(back->text(), QStringLiteral("返回"));
    back->trigger();
    QCOMPARE(returned.size(), 1);
}

void TestGlimmerView::savePdf()
{
    ShownView shown(60);
    QTemporaryDir dir;
    // As used here, RecordingPrompts records every prompt shown and answers save dialogs from
    // fileAnswers. When that queue is empty, the dialog counts as cancelled.
    RecordingPrompts prompts;
    action(shown.view, "actSavePdf")->trigger(); // cancelled dialog: nothing written
    QCOMPARE(prompts.texts(QStringLiteral("saveFile")), QStringList{QStringLiteral("保存为PDF")});
    // The suggested file name is the report caption plus ".pdf".
    QCOMPARE(prompts.shown.first().file.fileName, QStringLiteral("费用单据查询.pdf"));
    QVERIFY(QDir(dir.path()).isEmpty());

    const QString path = dir.filePath(QStringLiteral("预览.pdf"));
    prompts.fileAnswers.enqueue(path);
    action(shown.view, "actSavePdf")->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A written PDF starts with the "%PDF-" header.
    QVERIFY(file.read(5) == "%PDF-");
    QVERIFY(prompts.messages().isEmpty());

    // A path inside a folder that does not exist must fail. The failure produces exactly one
    // message naming the path.
    prompts.fileAnswers.enqueue(dir.filePath(QStringLiteral("no/such/folder/x.pdf")));
    action(shown.view, "actSavePdf")->trigger();
    QCOMPARE(prompts.messages().size(), 1);
    QVERIFY(prompts.lastMessage().startsWith(QStringLiteral("导出文件失败：") + dir.filePath(QStringLiteral("no/such"))));
}

// Printing goes to the program's printer; here that printer writes a PDF file.
void TestGlimmerView::printsEveryPage()
{
    // pdfinfo is needed to read the page count and page size of the printed file.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QSKIP("pdfinfo (poppler-utils) is not installed");
    ShownView shown(100);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    // ProgramPrinter returns the shared printer. Its output file is cleared after the print, so
    // later printing does not write into the temporary folder.
    QPrinter &printer = ProgramPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Landscape is chosen so the final check can require the page width to exceed its height.
    action(shown.view, "actLandscape")->trigger();
    action(shown.view, "actPrint")->trigger();
    printer.setOutputFileName(QString());

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    QVERIFY(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
    // pdfinfo prints "Pages: N". Every page of the layout must reach the printer.
    QCOMPARE(pagesLine.match(out).captured(1).toInt(), shown.view.pageLayout()->pageCount());
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(out);
    QVERIFY2(size.hasMatch() && size.captured(1).toDouble() > size.captured(2).toDouble(), qPrintable(out));
}

// QTEST_MAIN creates the application object that the shown widgets need and runs every private
// slot.
QTEST_MAIN(TestGlimmerView)
#include "tst_glimmerview.moc"
