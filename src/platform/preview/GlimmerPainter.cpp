/*
 * Draws GlimmerLayout pages in device units: every layout rectangle, which is in points, is
 * multiplied by k (device units per point) before it is drawn. paintGlimmerPage draws one page
 * from the layout's geometry and the table's caption, headings and the page's own cells.
 * paintGlimmerPages calls it for each page on a paged device and starts a new sheet between pages.
 * writeGlimmerPdf sets up a QSaveFile and a 600 DPI QPdfWriter with zero margins, since the layout
 * holds its own margins, and commits the file only when every page is done.
 */
#include "platform/preview/GlimmerPainter.h"

#include "platform/preview/GlimmerLayout.h"
#include "platform/preview/TGlimmer.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

constexpr double CellPadding = 2; // points between a text and its grid lines
constexpr double TitleFontSize = 15;
constexpr double FootFontSize = 9;

// A font of `points` on the painter's device at `unitsPerPoint` device units per point.
QFont deviceFont(const QString &family, double points, double unitsPerPoint, const QPainter &painter,
                 bool bold = false)
{
    QFont font(family);
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    // A QFont point size is scaled by the device's DPI, so dividing by dpi / 72 makes the text
    // measure points × unitsPerPoint device units. For example, a PDF at 600 DPI has k = 8.33, and
    // 9 × 8.33 × 72 / 600 gives back 9 points. The 0.5 floor keeps the size positive at a tiny
    // zoom.
    font.setPointSizeF(std::max(0.5, points * unitsPerPoint * 72.0 / dpi));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QRectF scaled(const QRectF &r, double k)
{
    // The origin is scaled as well as the size, so a rectangle measured from the paper's corner in
    // points stays measured from that corner in device units.
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

Qt::Alignment horizontal(int align)
{
    // Maps Column::align, where 0 is left, 1 is centre and 2 is right; any other value is drawn
    // left-aligned.
    switch (align) {
    case 1:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// The text cut with "…" to the cell's inner width, so it never reaches the next cell.
void drawCellText(QPainter &painter, const QFontMetricsF &metrics, const QRectF &cell, const QString &text,
                  Qt::Alignment align, double padding)
{
    if (text.isEmpty())
        return;
    // Padding is taken only from the sides; vertical centring uses the full cell height.
    const QRectF inner = cell.adjusted(padding, 0, -padding, 0);
    // A column that buildParts narrowed to nothing gets no text.
    if (inner.width() <= 0)
        return;
    const QString shown = metrics.horizontalAdvance(text) <= inner.width()
                              ? text
                              : metrics.elidedText(text, Qt::ElideRight, inner.width());
    painter.drawText(inner, int(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

} // namespace

void paintGlimmerPage(QPainter &painter, const GlimmerLayout &layout, int page, double k)
{
    if (page < 0 || page >= layout.pageCount())
        return;
    const TGlimmer &glimmer = layout.glimmer();
    const QString &family = layout.setup().fontFamily;
    const GlimmerLayout::Page info = layout.page(page);
    const GlimmerLayout::Part &part = layout.parts().at(info.part);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The pen is half a point wide in device units, for example about 4.17 units on a 600 DPI PDF.
    painter.setPen(QPen(Qt::black, std::max(0.0, 0.5 * k)));

    const QFont title = deviceFont(family, TitleFontSize, k, painter, true);
    painter.setFont(title);
    drawCellText(painter, QFontMetricsF(title, painter.device()), scaled(layout.titleRect(), k), glimmer.pCaption(),
                 Qt::AlignHCenter, 0);

    // The padding also follows the layout's scale, so in FitWidth mode it shrinks with the
    // columns: at scale 0.5 and k = 8.33 it is 8.33 units.
    const double padding = CellPadding * layout.scale() * k;
    const QFont heading = deviceFont(family, layout.fontSize(), k, painter, true);
    const QFontMetricsF headingMetrics(heading, painter.device());
    painter.setFont(heading);
    // Every page of a part repeats the part's heading cells, each one filled grey, framed and
    // captioned in bold.
    for (const GlimmerLayout::HeadingCell &cell : part.heading) {
        const QRectF rect = scaled(layout.headingCellRect(info.part, cell), k);
        painter.fillRect(rect, QColor(0xee, 0xee, 0xee));
        painter.drawRect(rect);
        drawCellText(painter, headingMetrics, rect, cell.text, Qt::AlignHCenter, padding);
    }

    const QFont cells = deviceFont(family, layout.fontSize(), k, painter);
    const QFont footer = deviceFont(family, layout.fontSize(), k, painter, true);
    const QFontMetricsF cellMetrics(cells, painter.device());
    const QFontMetricsF footerMetrics(footer, painter.device());
    const QPointF origin = layout.tableOrigin(info.part);
    const double rowHeight = layout.rowHeight();
    // Data rows start below all the heading rows, and row i of the page is drawn i row heights
    // further down.
    const double top = origin.y() + layout.headerRowCount() * rowHeight;
    for (int i = 0; i < info.rowCount; ++i) {
        const int row = info.firstRow + i;
        // Only a page holding the table's last row has a footer, and then it is that page's last
        // row. Its index firstRow + i equals the data row count, which is how cellText is asked
        // for it.
        const bool isFooter = info.hasFooter && i == info.rowCount - 1;
        painter.setFont(isFooter ? footer : cells);
        for (const GlimmerLayout::Column &column : part.columns) {
            const QRectF rect = scaled(QRectF(origin.x() + column.x, top + i * rowHeight, column.width, rowHeight), k);
            painter.drawRect(rect);
            drawCellText(painter, isFooter ? footerMetrics : cellMetrics, rect, glimmer.cellText(column.index, row),
                         horizontal(column.align), padding);
        }
    }

    const QFont foot = deviceFont(family, FootFontSize, k, painter);
    painter.setFont(foot);
    drawCellText(painter, QFontMetricsF(foot, painter.device()), scaled(layout.footRect(), k),
                 layout.pageNumberText(page), Qt::AlignHCenter, 0);
    painter.restore();
}

bool paintGlimmerPages(QPainter &painter, QPagedPaintDevice &device, const GlimmerLayout &layout, double unitsPerPoint,
                       const GlimmerProgress &progress)
{
    const int total = layout.pageCount();
    for (int page = 0; page < total; ++page) {
        // The painter's begin already opened the first sheet, so a new sheet is started only
        // before each later page.
        if (page > 0)
            device.newPage();
        paintGlimmerPage(painter, layout, page, unitsPerPoint);
        // Progress is reported after a page is drawn. A false answer stops before the next page,
        // and the pages already drawn stay on the device.
        if (progress && !progress(page + 1, total))
            return false;
    }
    return true;
}

bool writeGlimmerPdf(const GlimmerLayout &layout, const QString &path, const GlimmerProgress &progress,
                     QString *error)
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit, which gives the
    // untouched-file promise on cancel or failure.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // At 600 device units per inch, each point is 600 / 72 ≈ 8.33 units, which is the k passed to
    // the painter.
    constexpr int Resolution = 600;
    QPdfWriter writer(&file);
    writer.setResolution(Resolution);
    writer.setTitle(layout.glimmer().pCaption());
    QPageLayout paper = layout.setup().pageLayout;
    // The minimum margins are cleared first so that QPageLayout accepts the zero margins. The
    // painter's origin is then the paper's corner, as the layout's rectangles assume.
    paper.setMinimumMargins(QMarginsF());
    paper.setMargins(QMarginsF()); // the layout keeps its own margins
    writer.setPageLayout(paper);

    QPainter painter;
    if (!painter.begin(&writer)) {
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("PDF");
        return false;
    }
    // A cancel returns false without setting `error`, so callers can tell a cancel from a failure.
    if (!paintGlimmerPages(painter, writer, layout, Resolution / 72.0, progress)) {
        painter.end();
        file.cancelWriting();
        return false;
    }
    painter.end();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
