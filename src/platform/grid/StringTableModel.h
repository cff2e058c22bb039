#pragma once

#include "platform/grid/StringTable.h"

#include <QAbstractTableModel>
#include <QColor>

#include <vector>

// A StringTable as a read-only table model: rows and columns as the table numbers them, a
// per-column text alignment, and the fixed (header) rows and columns painted light grey. A
// whole table is swapped in with one reset; single cells signal one change each.
class StringTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StringTableModel(QObject *parent = nullptr);

    const StringTable &table() const { return m_table; }
    void setTable(StringTable &&table);
    // Keeps the cells that remain (one reset).
    void resize(int columns, int rows);

    const QString &cell(int column, int row) const { return m_table.cell(column, row); }
    void setCell(int column, int row, const QString &text);

    void setFixed(int rows, int columns);
    int fixedRows() const { return m_fixedRows; }
    int fixedColumns() const { return m_fixedColumns; }

    // 0 is the default: left on screen.
    void setColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int column) const;

    // A background for the data cells of one row; an invalid colour removes it. A new table
    // starts without any.
    void setRowTint(int row, const QColor &color);
    QColor rowTint(int row) const;

    static QColor fixedColor() { return QColor(240, 240, 240); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    StringTable m_table;
    std::vector<Qt::Alignment> m_alignments; // by column
    std::vector<QColor> m_rowTints;          // by row; empty when no row is tinted
    int m_fixedRows = 0;
    int m_fixedColumns = 0;
};
