/*
 * Shows the pages of a GlimmerLayout in a scroll area, one per row or two side by side, at zoom ×
 * logical DPI / 72 pixels per point. Page size, content size and each page's place are computed
 * from the paper size, the gap and the page count, with no per-page state. The scroll bar ranges
 * are recomputed whenever the layout, zoom, facing mode or view size changes. A paint finds the
 * pages that meet the visible area and hands each one to paintGlimmerPage with the painter moved
 * to that page's corner. The layout is not owned, and a null layout draws nothing.
 */
#include "platform/preview/GlimmerPages.h"

#include "platform/preview/GlimmerLayout.h"
#include "platform/preview/GlimmerPainter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {
constexpr int Gap = 16; // around and between pages
}

GlimmerPages::GlimmerPages(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

void GlimmerPages::setPageLayout(const GlimmerLayout *layout)
{
    m_layout = layout;
    updateScrollBars();
    viewport()->update();
}

void GlimmerPages::setZoom(double zoom)
{
    // The scroll position is taken as a fraction of the old content before the zoom changes, since
    // contentSize depends on it. For example, value 500 of width 1000 gives 0.5, and after the
    // content grows to 2000 the value becomes 1000.
    const QPoint oldSize(contentSize().width(), contentSize().height());
    const double x = oldSize.x() > 0 ? double(horizontalScrollBar()->value()) / oldSize.x() : 0;
    const double y = oldSize.y() > 0 ? double(verticalScrollBar()->value()) / oldSize.y() : 0;
    // A fit zoom worked out for a very small viewport can be zero or negative, and the clamp lifts
    // it to 0.1.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    // The ranges are updated before setValue because a scroll bar clamps a new value to its
    // current range.
    updateScrollBars();
    // Keep the same place of the document in view.
    horizontalScrollBar()->setValue(int(x * contentSize().width()));
    verticalScrollBar()->setValue(int(y * contentSize().height()));
    viewport()->update();
}

void GlimmerPages::setFacing(bool facing)
{
    m_facing = facing;
    updateScrollBars();
    viewport()->update();
}

double GlimmerPages::pixelsPerPoint() const
{
    // At zoom 1 and 96 DPI this gives 1.333 pixels per point, so an A4 width of 595.3 points
    // becomes about 794 pixels.
    return m_zoom * logicalDpiX() / 72.0;
}

QSize GlimmerPages::pageSize() const
{
    if (!m_layout)
        return QSize();
    const QSizeF paper = m_layout->paperSize() * pixelsPerPoint();
    // Each side is at least 1 pixel, so even the smallest zoom never gives an empty page
    // rectangle.
    return QSize(std::max(1, int(std::lround(paper.width()))), std::max(1, int(std::lround(paper.height()))));
}

double GlimmerPages::fitWidthZoom() const
{
    if (!m_layout)
        return m_zoom;
    // The gaps at both sides and between facing pages are taken off first. For example, a 1000
    // pixel view with one column leaves 968 pixels, and 968 / 793.7 gives a zoom of about 1.22 for
    // A4.
    const double available = viewport()->width() - (columns() + 1) * Gap;
    return available / columns() / (m_layout->paperSize().width() * logicalDpiX() / 72.0);
}

double GlimmerPages::fitPageZoom() const
{
    if (!m_layout)
        return m_zoom;
    const double available = viewport()->height() - 2 * Gap;
    // The smaller of the width fit and the height fit, so that a whole page shows in both
    // directions.
    return std::min(fitWidthZoom(), available / (m_layout->paperSize().height() * logicalDpiY() / 72.0));
}

QSize GlimmerPages::contentSize() const
{
    if (!m_layout)
        return QSize();
    const QSize page = pageSize();
    // Rows are rounded up, so five facing pages need three rows.
    const int rows = (m_layout->pageCount() + columns() - 1) / columns();
    return QSize(columns() * page.width() + (columns() + 1) * Gap, rows * (page.height() + Gap) + Gap);
}

QRect GlimmerPages::pageRect(int page) const
{
    if (!m_layout || page < 0 || page >= m_layout->pageCount())
        return QRect();
    const QSize size = pageSize();
    // Centred when the view is wider than the pages.
    const int left = std::max(0, (viewport()->width() - contentSize().width()) / 2);
    const int column = page % columns();
    const int row = page / columns();
    // The rectangle is in content coordinates, not viewport coordinates, so callers subtract the
    // scroll offset before drawing.
    return QRect(left + Gap + column * (size.width() + Gap), Gap + row * (size.height() + Gap), size.width(),
                 size.height());
}

void GlimmerPages::scrollToPage(int page)
{
    const QRect r = pageRect(page);
    // A page number out of range, or having no layout, gives an invalid rectangle and leaves the
    // view where it is; otherwise one gap stays visible above the page.
    if (r.isValid())
        verticalScrollBar()->setValue(r.top() - Gap);
}

void GlimmerPages::updateScrollBars()
{
    const QSize content = contentSize();
    const QSize view = viewport()->size();
    // Each range is the excess of content over view, or 0 when everything fits.
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(std::max(20, pageSize().height() / 20));
}

void GlimmerPages::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void GlimmerPages::paintEvent(QPaintEvent *event)
{
    if (!m_layout)
        return;
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The event rectangle is in viewport coordinates; adding the scroll offset puts it in the same
    // coordinates as pageRect.
    const QRect visible = event->rect().translated(offset);
    const int rowHeight = pageSize().height() + Gap;
    // Only the rows of pages that meet the visible area, found by arithmetic.
    const int firstRow = std::max(0, (visible.top() - Gap) / rowHeight);
    const int lastRow = std::max(0, (visible.bottom() - Gap) / rowHeight);
    const double k = pixelsPerPoint();
    for (int page = firstRow * columns(); page < std::min(m_layout->pageCount(), (lastRow + 1) * columns()); ++page) {
        const QRect rect = pageRect(page);
        // In facing mode the other page of a row can lie outside the visible area sideways, so it
        // is skipped.
        if (!rect.intersects(visible))
            continue;
        const QRect onScreen = rect.translated(-offset);
        // A translucent shadow 3 pixels down and to the right, painted before the white paper
        // covers its top-left part.
        painter.fillRect(onScreen.translated(3, 3), QColor(0, 0, 0, 80));
        painter.fillRect(onScreen, Qt::white);
        // The clip keeps text inside the paper, the translation makes the page's corner the origin
        // that paintGlimmerPage expects, and restore undoes both before the next page.
        painter.save();
        painter.setClipRect(onScreen);
        painter.translate(onScreen.topLeft());
        paintGlimmerPage(painter, *m_layout, page, k);
        painter.restore();
        emit pagePainted(page);
    }
}
