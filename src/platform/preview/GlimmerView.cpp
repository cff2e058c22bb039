/*
 * Holds a preview of a TGlimmer: a toolbar of actions over a GlimmerPages view. It keeps the page
 * setup and owns a GlimmerLayout, which it rebuilds whenever the table becomes active or the setup
 * changes. Until the first build, print and PDF are disabled. The zoom mode is remembered so that
 * a fit-to-width or whole-page zoom is worked out again after a resize, a rebuild or a switch
 * between single and facing pages. Printing and PDF export both go through paintGlimmerPages, with
 * a cancellable progress dialog for large tables. Actions are created with object names and looked
 * up again by those names in updateActions.
 */
#include "platform/preview/GlimmerView.h"

#include "platform/ProgramPrinter.h"
#include "platform/Prompts.h"
#include "platform/preview/GlimmerPages.h"
#include "platform/preview/GlimmerPainter.h"
#include "platform/preview/TGlimmer.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Each step multiplies or divides the zoom, so zooming in from 1 gives 1.25, then 1.5625.
constexpr double ZoomStep = 1.25;
// Beyond this many rows, printing and PDF show a progress dialog with a cancel button.
constexpr int ProgressRowThreshold = 3000;

// A progress dialog for long work, or none for a small table.
std::unique_ptr<QProgressDialog> progressFor(const TGlimmer &glimmer, const QString &label, QWidget *parent)
{
    // Only data rows are counted; a table at or below the threshold gets no dialog.
    if (glimmer.pDataRowCount() <= ProgressRowThreshold)
        return nullptr;
    auto dialog = std::make_unique<QProgressDialog>(label, QStringLiteral("取消"), 0, 100, parent);
    dialog->setWindowTitle(QStringLiteral("打印预览"));
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog shows itself only once the work has run for more than 300 ms.
    dialog->setMinimumDuration(300);
    return dialog;
}

GlimmerProgress reporter(QProgressDialog *dialog)
{
    // Without a dialog the function is empty, and paintGlimmerPages then reports nothing and
    // cannot be cancelled.
    if (!dialog)
        return {};
    return [dialog](int done, int total) {
        // The range is reset to the page count on each call, so the initial 0–100 range never
        // shows. A cancel in the dialog makes the next call return false.
        dialog->setMaximum(total);
        dialog->setValue(done);
        return !dialog->wasCanceled();
    };
}

} // namespace

GlimmerView::GlimmerView(TGlimmer *glimmer, QWidget *parent)
    : QWidget(parent), m_glimmer(glimmer), m_pages(new GlimmerPages(this)), m_toolBar(new QToolBar(this)),
      m_pageCount(new QLabel(this))
{
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_pageCount->setObjectName(QStringLiteral("pageCount"));

    // The return action goes straight to the table's OnReturn slot and not through this widget.
    connect(addAction(QStringLiteral("actReturn"), QStringLiteral("返回")), &QAction::triggered, m_glimmer,
            &TGlimmer::OnReturn);
    m_toolBar->addSeparator();
    connect(addAction(QStringLiteral("actPrinterSetup"), QStringLiteral("打印设置")), &QAction::triggered, this,
            &GlimmerView::printerSetup);
    connect(addAction(QStringLiteral("actPrint"), QStringLiteral("打印")), &QAction::triggered, this,
            &GlimmerView::print);
    connect(addAction(QStringLiteral("actSavePdf"), QStringLiteral("保存为PDF")), &QAction::triggered, this,
            &GlimmerView::savePdf);
    m_toolBar->addSeparator();

    auto *orientation = new QActionGroup(this);
    // Each pair of checkable actions sits in a QActionGroup, which is exclusive by default, so
    // checking one unchecks the other.
    QAction *portrait = addAction(QStringLiteral("actPortrait"), QStringLiteral("纵向"), true);
    QAction *landscape = addAction(QStringLiteral("actLandscape"), QStringLiteral("横向"), true);
    orientation->addAction(portrait);
    orientation->addAction(landscape);
    connect(portrait, &QAction::triggered, this, [this] { setOrientation(QPageLayout::Portrait); });
    connect(landscape, &QAction::triggered, this, [this] { setOrientation(QPageLayout::Landscape); });
    m_toolBar->addSeparator();

    auto *mode = new QActionGroup(this);
    QAction *split = addAction(QStringLiteral("actSplitColumns"), QStringLiteral("超宽分页"), true);
    QAction *fit = addAction(QStringLiteral("actFitColumns"), QStringLiteral("缩至页宽"), true);
    split->setToolTip(QStringLiteral("放不下的列接续打印在后面的页上"));
    fit->setToolTip(QStringLiteral("整张表格缩小到纸张宽度"));
    mode->addAction(split);
    mode->addAction(fit);
    connect(split, &QAction::triggered, this, [this] { setMode(GlimmerPageSetup::SplitColumns); });
    connect(fit, &QAction::triggered, this, [this] { setMode(GlimmerPageSetup::FitWidth); });
    m_toolBar->addSeparator();

    connect(addAction(QStringLiteral("actZoomIn"), QStringLiteral("放大")), &QAction::triggered, this,
            &GlimmerView::zoomIn);
    connect(addAction(QStringLiteral("actZoomOut"), QStringLiteral("缩小")), &QAction::triggered, this,
            &GlimmerView::zoomOut);
    connect(addAction(QStringLiteral("actFitWidth"), QStringLiteral("适合宽度")), &QAction::triggered, this,
            &GlimmerView::fitWidth);
    connect(addAction(QStringLiteral("actFitPage"), QStringLiteral("整页")), &QAction::triggered, this,
            &GlimmerView::fitPage);
    connect(addAction(QStringLiteral("actActualSize"), QStringLiteral("100%")), &QAction::triggered, this,
            &GlimmerView::actualSize);
    m_toolBar->addSeparator();

    auto *pagesShown = new QActionGroup(this);
    QAction *single = addAction(QStringLiteral("actSinglePage"), QStringLiteral("单页"), true);
    QAction *facing = addAction(QStringLiteral("actFacingPages"), QStringLiteral("双页"), true);
    pagesShown->addAction(single);
    pagesShown->addAction(facing);
    // Single page is checked here to match GlimmerPages' initial state. The orientation and mode
    // checks come from m_setup in updateActions instead.
    single->setChecked(true);
    connect(single, &QAction::triggered, this, [this] { setFacing(false); });
    connect(facing, &QAction::triggered, this, [this] { setFacing(true); });
    m_toolBar->addSeparator();
    m_toolBar->addWidget(m_pageCount);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_pages, 1);

    connect(m_pages, &GlimmerPages::pagePainted, this, &GlimmerView::pagePainted);
    // The layout is built only when the table turns active; turning inactive keeps the current
    // layout.
    connect(m_glimmer, &TGlimmer::activeChanged, this, [this](bool active) {
        if (active)
            relayout();
    });
    // This runs last because it looks up the actions by their object names, so every one of them
    // must exist already. With no layout yet, it leaves print and PDF disabled.
    updateActions();
}

GlimmerView::~GlimmerView() = default;

QAction *GlimmerView::addAction(const QString &name, const QString &text, bool checkable)
{
    QAction *action = m_toolBar->addAction(text);
    action->setObjectName(name);
    action->setCheckable(checkable);
    return action;
}

void GlimmerView::relayout()
{
    // The view drops its pointer before the old layout is destroyed by the assignment below, so it
    // never holds a pointer to a deleted layout.
    m_pages->setPageLayout(nullptr);
    m_layout = std::make_unique<GlimmerLayout>(*m_glimmer, m_setup);
    m_pages->setPageLayout(m_layout.get());
    m_pageCount->setText(QStringLiteral(" 共 %1 页 ").arg(m_layout->pageCount()));
    // The fit zooms depend on the new paper size, so they are applied after the view has the new
    // layout. A fixed zoom is left unchanged.
    applyZoom();
    updateActions();
}

void GlimmerView::setupChanged()
{
    // Before the first build, a setup change only updates the check marks; the later build reads
    // m_setup and picks up the change.
    if (m_layout)
        relayout(); // which updates the actions too
    else
        updateActions();
}

void GlimmerView::applyZoom()
{
    // In Fixed mode nothing changes, so zoom buttons and 100% keep their value across resizes.
    if (m_zoomMode == ZoomMode::FitWidth)
        m_pages->setZoom(m_pages->fitWidthZoom());
    else if (m_zoomMode == ZoomMode::FitPage)
        m_pages->setZoom(m_pages->fitPageZoom());
}

void GlimmerView::updateActions()
{
    const bool landscape = m_setup.pageLayout.orientation() == QPageLayout::Landscape;
    // The names must match those given in the constructor, since findChild looks actions up by
    // object name.
    findChild<QAction *>(QStringLiteral("actPortrait"))->setChecked(!landscape);
    findChild<QAction *>(QStringLiteral("actLandscape"))->setChecked(landscape);
    const bool split = m_setup.mode == GlimmerPageSetup::SplitColumns;
    findChild<QAction *>(QStringLiteral("actSplitColumns"))->setChecked(split);
    findChild<QAction *>(QStringLiteral("actFitColumns"))->setChecked(!split);
    const bool ready = m_layout != nullptr;
    for (const char *name : {"actPrint", "actSavePdf"})
        findChild<QAction *>(QLatin1String(name))->setEnabled(ready);
}

void GlimmerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize changes the space available, so a fit zoom is worked out again.
    applyZoom();
}

void GlimmerView::zoomIn()
{
    // Any explicit zoom switches to Fixed, so a later resize or rebuild does not override it.
    m_zoomMode = ZoomMode::Fixed;
    m_pages->setZoom(m_pages->zoom() * ZoomStep);
}

void GlimmerView::zoomOut()
{
    m_zoomMode = ZoomMode::Fixed;
    m_pages->setZoom(m_pages->zoom() / ZoomStep);
}

void GlimmerView::fitWidth()
{
    m_zoomMode = ZoomMode::FitWidth;
    applyZoom();
}

void GlimmerView::fitPage()
{
    m_zoomMode = ZoomMode::FitPage;
    applyZoom();
}

void GlimmerView::actualSize()
{
    m_zoomMode = ZoomMode::Fixed;
    m_pages->setZoom(1);
}

void GlimmerView::setFacing(bool facing)
{
    m_pages->setFacing(facing);
    // Facing pages change the number of columns and therefore the fit zoom.
    applyZoom();
}

void GlimmerView::setOrientation(QPageLayout::Orientation orientation)
{
    m_setup.pageLayout.setOrientation(orientation);
    setupChanged();
}

void GlimmerView::setMode(GlimmerPageSetup::Mode mode)
{
    m_setup.mode = mode;
    setupChanged();
}

void GlimmerView::printerSetup()
{
    // The shared printer is given the current paper so that the dialog opens on it. Only an
    // accepted dialog copies the printer's paper back into the setup and rebuilds the layout.
    QPrinter &printer = ProgramPrinter();
    printer.setPageLayout(m_setup.pageLayout);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_setup.pageLayout = printer.pageLayout();
    setupChanged();
}

void GlimmerView::print()
{
    if (!m_layout)
        return;
    QPrinter &printer = ProgramPrinter();
    printer.setPageLayout(m_setup.pageLayout);
    // With a full page, the painter's origin is the paper's corner, and the layout supplies its
    // own margins.
    printer.setFullPage(true); // the layout keeps its own margins from the paper's edge
    printer.setDocName(m_glimmer->pCaption());
    QPainter painter;
    if (!painter.begin(&printer)) {
        Prompts::instance().message(QStringLiteral("打印失败：打印机无法开始打印。"));
        return;
    }
    const std::unique_ptr<QProgressDialog> dialog = progressFor(*m_glimmer, QStringLiteral("正在打印…"), this);
    const GlimmerProgress progress = reporter(dialog.get());
    // The printer's resolution gives the units per point; for example, 600 DPI gives 8.33.
    if (!paintGlimmerPages(painter, printer, *m_layout, printer.resolution() / 72.0, progress)) {
        // On a cancel the print job is aborted.
        printer.abort();
        return;
    }
    painter.end();
}

void GlimmerView::savePdf()
{
    if (!m_layout)
        return;
    FileDialogRequest request;
    request.title = QStringLiteral("保存为PDF");
    request.folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // For example, a caption "A/B: 2" becomes "A_B_ 2.pdf". Characters not allowed in Windows file
    // names and control characters become underscores, and the name is cut to 100 characters. An
    // empty caption falls back to the default name.
    QString name = m_glimmer->pCaption().trimmed();
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    request.fileName = (name.isEmpty() ? QStringLiteral("打印预览") : name.left(100)) + QStringLiteral(".pdf");
    request.filter = QStringLiteral("PDF 文件(*.pdf)");
    request.defaultSuffix = QStringLiteral("pdf");
    const QString path = Prompts::instance().saveFile(request);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    const std::unique_ptr<QProgressDialog> dialog = progressFor(*m_glimmer, QStringLiteral("正在保存PDF…"), this);
    QString error;
    // A cancelled export returns false with no error text, so it shows no message; only a real
    // failure is reported, with the path and reason.
    if (!writeGlimmerPdf(*m_layout, path, reporter(dialog.get()), &error) && !error.isEmpty())
        Prompts::instance().message(QStringLiteral("导出文件失败：") + path + QLatin1Char('\n') + error);
}
