#include "platform/preview/GlimmerLayout.h"

#include "platform/preview/TGlimmer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PointsPerPixel = 72.0 / 96.0; // column widths and row heights are screen pixels
constexpr double TitleHeight = 30;             // the caption above the table
constexpr double FootHeight = 20;              // the page number below it
constexpr double BaseFontSize = 9;

} // namespace

GlimmerLayout::GlimmerLayout(const TGlimmer &glimmer, const GlimmerPageSetup &setup)
    : m_glimmer(glimmer), m_setup(setup)
{
    m_paper = QRectF(QPointF(0, 0), m_setup.pageLayout.fullRect(QPageLayout::Point).size());
    m_content = m_setup.pageLayout.paintRect(QPageLayout::Point);
    m_titleRect = QRectF(m_content.left(), m_content.top(), m_content.width(), TitleHeight);
    m_footRect = QRectF(m_content.left(), m_content.bottom() - FootHeight, m_content.width(), FootHeight);
    m_tableTop = m_titleRect.bottom();

    double natural = 0;
    for (int c = 0; c < glimmer.pColCount(); ++c)
        natural += glimmer.colWidth(c) * PointsPerPixel;
    if (m_setup.mode == GlimmerPageSetup::FitWidth && natural > m_content.width())
        m_scale = m_content.width() / natural; // shrink only: a narrow table keeps its size

    m_rowHeight = std::max(1, glimmer.pRowHeight()) * PointsPerPixel * m_scale;
    m_fontSize = std::min(BaseFontSize, m_rowHeight / m_scale * 0.72) * m_scale;
    m_headerRows = std::max(1, glimmer.pHeaderRowCount());
    m_tableRows = glimmer.pDataRowCount() + (glimmer.hasFooterRow() ? 1 : 0);

    const double tableHeight = m_footRect.top() - m_tableTop - m_headerRows * m_rowHeight;
    m_rowsPerPage = std::max(1, int(std::floor(tableHeight / m_rowHeight + 1e-9)));
    m_pagesPerPart = std::max(1, (m_tableRows + m_rowsPerPage - 1) / m_rowsPerPage);

    buildParts(m_content.width());
    for (Part &part : m_parts)
        buildHeading(part);
}

void GlimmerLayout::buildParts(double availableWidth)
{
    QVector<Column> visible;
    for (int c = 0; c < m_glimmer.pColCount(); ++c) {
        const int width = m_glimmer.colWidth(c);
        if (width > 0)
            visible.append({c, int(visible.size()), 0, width * PointsPerPixel * m_scale, m_glimmer.colAlign(c)});
    }
    if (visible.isEmpty()) {
        m_parts.append(Part()); // a page with the caption and nothing else
        return;
    }

    const double eps = 1e-6;
    Column key = visible.first();
    key.width = std::min(key.width, availableWidth);
    Part part;
    part.columns.append(key);
    part.width = key.width;
    // A repeated key column leaves at least half of the page to the columns it introduces.
    Column repeatedKey = visible.first();
    repeatedKey.width = std::min(repeatedKey.width, availableWidth / 2);

    for (int i = 1; i < visible.size(); ++i) {
        Column column = visible.at(i);
        if (part.width + column.width > availableWidth + eps && part.columns.size() > 1) {
            m_parts.append(part);
            part = Part();
            part.columns.append(repeatedKey);
            part.width = repeatedKey.width;
        }
        // A column wider than what is left of the page is narrowed and its texts cut.
        column.width = std::max(0.0, std::min(column.width, availableWidth - part.width));
        column.x = part.width;
        part.columns.append(column);
        part.width += column.width;
    }
    m_parts.append(part);
}

// Equal neighbouring heading texts become one cell, as on a printed report: across, two columns
// join only where the row above joined them too (a sub-heading never reaches over the edge of
// its group), and down, a cell joins the one above only with the same text and the same columns.
// Columns join only where they are neighbours in the table, not beside the repeated key column.
void GlimmerLayout::buildHeading(Part &part) const
{
    const int columns = int(part.columns.size());
    if (columns == 0)
        return;
    QVector<bool> joinedAbove(columns, true); // joinedAbove[s]: slot s joined with s + 1 in the row above
    QVector<int> owner(columns, -1);          // heading cell covering each slot in the row above

    for (int row = 0; row < m_headerRows; ++row) {
        QVector<QString> texts(columns);
        for (int s = 0; s < columns; ++s)
            texts[s] = m_glimmer.titleText(part.columns.at(s).index, row);
        QVector<bool> joined(columns, false);
        for (int s = 0; s + 1 < columns; ++s) {
            joined[s] = joinedAbove.at(s) && texts.at(s) == texts.at(s + 1)
                        && part.columns.at(s + 1).visibleOrder == part.columns.at(s).visibleOrder + 1;
        }

        QVector<int> rowOwner(columns, -1);
        for (int first = 0; first < columns;) {
            int last = first;
            while (last + 1 < columns && joined.at(last))
                ++last;
            const int span = last - first + 1;
            const int above = row > 0 ? owner.at(first) : -1;
            int index = -1;
            if (above >= 0) {
                HeadingCell &cell = part.heading[above];
                if (cell.first == first && cell.span == span && cell.text == texts.at(first)) {
                    ++cell.rowSpan;
                    index = above;
                }
            }
            if (index < 0) {
                part.heading.append({row, 1, first, span, texts.at(first)});
                index = int(part.heading.size()) - 1;
            }
            for (int s = first; s <= last; ++s)
                rowOwner[s] = index;
            first = last + 1;
        }
        owner = rowOwner;
        joinedAbove = joined;
    }
}

GlimmerLayout::Page GlimmerLayout::page(int index) const
{
    Page result;
    if (index < 0 || index >= pageCount())
        return result;
    result.part = index / m_pagesPerPart;
    result.firstRow = (index % m_pagesPerPart) * m_rowsPerPage;
    result.rowCount = std::max(0, std::min(m_rowsPerPage, m_tableRows - result.firstRow));
    result.hasFooter = m_glimmer.hasFooterRow() && result.firstRow + result.rowCount == m_tableRows
                       && result.rowCount > 0;
    return result;
}

QPointF GlimmerLayout::tableOrigin(int part) const
{
    const double width = part >= 0 && part < m_parts.size() ? m_parts.at(part).width : 0;
    return QPointF(m_content.left() + std::max(0.0, (m_content.width() - width) / 2), m_tableTop);
}

QRectF GlimmerLayout::headingCellRect(int part, const HeadingCell &cell) const
{
    const Part &p = m_parts.at(part);
    const Column &first = p.columns.at(cell.first);
    const Column &last = p.columns.at(cell.first + cell.span - 1);
    const QPointF origin = tableOrigin(part);
    return QRectF(origin.x() + first.x, origin.y() + cell.row * m_rowHeight,
                  last.x + last.width - first.x, cell.rowSpan * m_rowHeight);
}

QString GlimmerLayout::pageNumberText(int page) const
{
    return QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pageCount());
}
