/*
 * A two-dimensional table of strings in one flat vector. Reads outside the table give an empty
 * string, and writes outside it are ignored.
 */
#include "platform/grid/StringTable.h"

#include <algorithm>
#include <utility>

void StringTable::resize(int columns, int rows)
{
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    if (columns == m_columns && rows == m_rows)
        return;
    // Cells of the shared top-left block are moved into the new row-major vector, and all other
    // cells start empty. Negative sizes count as 0.
    std::vector<QString> cells(std::size_t(columns) * std::size_t(rows));
    const int keepColumns = std::min(columns, m_columns);
    const int keepRows = std::min(rows, m_rows);
    for (int row = 0; row < keepRows; ++row)
        for (int column = 0; column < keepColumns; ++column)
            cells[std::size_t(row) * std::size_t(columns) + std::size_t(column)] = std::move(m_cells[index(column, row)]);
    m_cells = std::move(cells);
    m_columns = columns;
    m_rows = rows;
}

const QString &StringTable::cell(int column, int row) const
{
    static const QString empty;
    // Out-of-range reads return a static empty string, so the returned reference stays valid.
    return contains(column, row) ? m_cells[index(column, row)] : empty;
}

void StringTable::setCell(int column, int row, const QString &text)
{
    if (contains(column, row))
        m_cells[index(column, row)] = text;
}

void StringTable::setCell(int column, int row, QString &&text)
{
    if (contains(column, row))
        m_cells[index(column, row)] = std::move(text);
}
