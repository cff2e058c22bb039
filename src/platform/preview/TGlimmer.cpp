/*
 * Stores the table a print preview lays out: column widths, alignments, heading texts and cell
 * texts, with each column holding its cell texts as slices of one UTF-16 buffer. Setters clamp
 * counts and drop writes to unknown columns or out-of-range rows. Readers give 0 or an empty text
 * for these. Turning the table active squeezes the buffers and then emits activeChanged.
 */
#include "platform/preview/TGlimmer.h"

#include <algorithm>

TGlimmer::TGlimmer(QObject *parent) : QObject(parent) {}

TGlimmer::~TGlimmer() = default;

void TGlimmer::setPColCount(int value)
{
    // Shrinking drops the trailing columns together with all their texts; a negative count gives
    // no columns.
    m_columns.resize(std::max(0, value));
}

void TGlimmer::setPHeaderRowCount(int value)
{
    // At least one heading row is kept, so 0 or a negative value gives 1.
    m_headerRowCount = std::max(1, value);
}

void TGlimmer::setPDataRowCount(int value)
{
    m_dataRowCount = std::max(0, value);
}

void TGlimmer::setPActive(bool value)
{
    // Setting the same value again neither squeezes nor emits.
    if (m_active == value)
        return;
    m_active = value;
    if (value)
        squeeze(); // the table is complete now
    emit activeChanged(value);
}

const TGlimmer::Column *TGlimmer::column(int index) const
{
    return index >= 0 && index < m_columns.size() ? &m_columns[index] : nullptr;
}

TGlimmer::Column *TGlimmer::column(int index)
{
    return index >= 0 && index < m_columns.size() ? &m_columns[index] : nullptr;
}

void TGlimmer::SetColWidth(int column, int width)
{
    if (Column *c = this->column(column))
        c->width = std::max(0, width);
}

void TGlimmer::SetColAlign(int column, int alignment)
{
    if (Column *c = this->column(column))
        c->align = alignment;
}

void TGlimmer::SetCellText(int column, int row, const QString &text)
{
    Column *c = this->column(column);
    // Row pDataRowCount is accepted as the footer row; a row past it, a negative row or an unknown
    // column is ignored.
    if (!c || row < 0 || row > m_dataRowCount)
        return;
    // The slice table grows in one step to cover every data row and the footer, not just up to
    // row.
    if (c->cells.size() <= size_t(row))
        c->cells.resize(size_t(m_dataRowCount) + 1);
    Slice &slice = c->cells[row];
    const char16_t *begin = reinterpret_cast<const char16_t *>(text.utf16());
    // Example: rewriting "abc" with "xy" copies into the old place and shortens the slice to 2;
    // writing "abcd" appends it at the buffer's end and moves the slice there.
    if (text.size() <= qsizetype(slice.length)) {
        // Fits where the old text was: no growth for a rewritten cell.
        std::copy(begin, begin + text.size(), c->text.begin() + slice.start);
    } else {
        slice.start = quint32(c->text.size());
        c->text.insert(c->text.end(), begin, begin + text.size());
    }
    slice.length = quint32(text.size());
    // Only a write to the footer row sets the flag that hasFooterRow reads.
    if (row == m_dataRowCount)
        m_footerWritten = true;
}

void TGlimmer::SetTitleText(int column, int row, const QString &text)
{
    Column *c = this->column(column);
    if (!c || row < 0)
        return;
    // Heading rows are not checked against pHeaderRowCount; the list grows to hold any
    // non-negative row.
    if (c->titles.size() <= row)
        c->titles.resize(row + 1);
    c->titles[row] = text;
}

void TGlimmer::FinishAlignGrid() {}

int TGlimmer::colWidth(int column) const
{
    const Column *c = this->column(column);
    return c ? c->width : 0;
}

int TGlimmer::colAlign(int column) const
{
    const Column *c = this->column(column);
    return c ? c->align : 0;
}

QString TGlimmer::cellText(int column, int row) const
{
    const Column *c = this->column(column);
    if (!c || row < 0 || size_t(row) >= c->cells.size())
        return QString();
    const Slice slice = c->cells[size_t(row)];
    // An unwritten row keeps its default slice of length 0 and so gives an empty text.
    return QString(reinterpret_cast<const QChar *>(c->text.data() + slice.start), qsizetype(slice.length));
}

void TGlimmer::squeeze()
{
    for (Column &c : m_columns) {
        c.text.shrink_to_fit();
        c.cells.shrink_to_fit();
    }
}

QString TGlimmer::titleText(int column, int row) const
{
    const Column *c = this->column(column);
    // QVector::value gives an empty text for a row outside the list.
    return c ? c->titles.value(row) : QString();
}
