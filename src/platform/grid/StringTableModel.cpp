/*
 * Wraps a StringTable as a read-only table model and keeps, beside the texts, a text alignment per
 * column, a tint per row and the counts of fixed rows and columns. Whole-table changes go through
 * one model reset, so views rebuild once, while single edits emit dataChanged for just the cells
 * and role they touch. data() derives each cell's alignment and background from this side state
 * when asked, rather than storing them per cell.
 */
#include "platform/grid/StringTableModel.h"

#include <utility>

StringTableModel::StringTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void StringTableModel::setTable(StringTable &&table)
{
    beginResetModel();
    m_table = std::move(table);
    // Resized rather than cleared, so remaining columns keep their alignment and new ones read 0,
    // which data() shows as left.
    m_alignments.resize(std::size_t(m_table.columnCount()));
    m_rowTints.clear();
    endResetModel();
}

void StringTableModel::resize(int columns, int rows)
{
    beginResetModel();
    m_table.resize(columns, rows);
    m_alignments.resize(std::size_t(m_table.columnCount()));
    endResetModel();
}

void StringTableModel::setCell(int column, int row, const QString &text)
{
    // Same bounds as StringTable's, checked here so no dataChanged is emitted for a write the
    // table ignores.
    if (column < 0 || row < 0 || column >= m_table.columnCount() || row >= m_table.rowCount())
        return;
    m_table.setCell(column, row, text);
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void StringTableModel::setFixed(int rows, int columns)
{
    if (rows == m_fixedRows && columns == m_fixedColumns)
        return;
    m_fixedRows = rows;
    m_fixedColumns = columns;
    // Fixed status only changes the background, so just that role is announced; on an empty table
    // index(0, 0) would be invalid.
    if (m_table.rowCount() > 0 && m_table.columnCount() > 0)
        emit dataChanged(index(0, 0), index(m_table.rowCount() - 1, m_table.columnCount() - 1), {Qt::BackgroundRole});
}

void StringTableModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    if (column < 0 || column >= m_table.columnCount())
        return;
    m_alignments[std::size_t(column)] = alignment;
    if (m_table.rowCount() > 0)
        emit dataChanged(index(0, column), index(m_table.rowCount() - 1, column), {Qt::TextAlignmentRole});
}

void StringTableModel::setRowTint(int row, const QColor &color)
{
    if (row < 0 || row >= m_table.rowCount())
        return;
    // The vector grows only up to the highest tinted row.
    if (m_rowTints.size() <= std::size_t(row))
        m_rowTints.resize(std::size_t(row) + 1);
    m_rowTints[std::size_t(row)] = color;
    if (m_table.columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, m_table.columnCount() - 1), {Qt::BackgroundRole});
}

QColor StringTableModel::rowTint(int row) const
{
    return row >= 0 && std::size_t(row) < m_rowTints.size() ? m_rowTints[std::size_t(row)] : QColor();
}

Qt::Alignment StringTableModel::columnAlignment(int column) const
{
    return column >= 0 && column < int(m_alignments.size()) ? m_alignments[std::size_t(column)] : Qt::Alignment();
}

int StringTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.rowCount();
}

int StringTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount();
}

QVariant StringTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_table.cell(index.column(), index.row());
    case Qt::TextAlignmentRole: {
        // Only the horizontal part is kept and text is always centred vertically: Qt::AlignRight |
        // Qt::AlignTop gives AlignRight | AlignVCenter, and 0 gives AlignLeft | AlignVCenter.
        const Qt::Alignment horizontal = columnAlignment(index.column()) & Qt::AlignHorizontal_Mask;
        return int((horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
        // The header grey wins over a row tint, so tints only reach data cells.
        if (index.row() < m_fixedRows || index.column() < m_fixedColumns)
            return fixedColor();
        if (const QColor tint = rowTint(index.row()); tint.isValid())
            return tint;
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags StringTableModel::flags(const QModelIndex &index) const
{
    // ItemIsEditable is never set.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
