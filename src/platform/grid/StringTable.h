#pragma once

#include <QString>

#include <vector>

// The texts of a string grid in one contiguous store, addressed (column, row) like the grid's
// cells. Built by the statistics engine off the user-interface thread and handed whole to the
// grid's model, so filling a table of a few hundred thousand cells is one move, not a signal
// per cell.
class StringTable {
public:
    StringTable() = default;
    StringTable(int columns, int rows) { resize(columns, rows); }

    int columnCount() const { return m_columns; }
    int rowCount() const { return m_rows; }

    // Keeps the texts of the cells that remain; new cells are empty.
    void resize(int columns, int rows);
    void clear() { resize(0, 0); }

    // Out-of-range cells read as empty and ignore writes.
    const QString &cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);
    void setCell(int column, int row, QString &&text);

    bool operator==(const StringTable &other) const = default;

private:
    bool contains(int column, int row) const
    {
        return column >= 0 && row >= 0 && column < m_columns && row < m_rows;
    }
    std::size_t index(int column, int row) const { return std::size_t(row) * std::size_t(m_columns) + std::size_t(column); }

    int m_columns = 0;
    int m_rows = 0;
    std::vector<QString> m_cells; // row after row
};
