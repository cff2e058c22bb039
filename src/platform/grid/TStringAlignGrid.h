#pragma once

#include "platform/grid/StringTable.h"
#include "platform/preview/AlignGridSource.h"

#include <QTableView>

#include <vector>

class QAction;
class QMenu;
class StringTableModel;

// A grid of text cells: fixed (header) rows and columns that stay in place while the rest
// scrolls, rows and columns hidden by a size of -1, a text alignment per column, range
// selection copied as tab-separated text, and a popup menu of its owner's.
//
// The fixed parts are three views laid over the margins of this one (rows along the top,
// columns down the left, their corner), sharing its model and selection and kept in step
// with its scrolling, sizes and hidden sections. This view itself shows only the other cells.
class TStringAlignGrid : public QTableView, public AlignGridSource {
    Q_OBJECT
public:
    explicit TStringAlignGrid(QWidget *parent = nullptr);
    ~TStringAlignGrid() override;

    StringTableModel *tableModel() const { return m_model; }

    int rowCount() const override;
    int columnCount() const override;
    // Keep the cells that remain; new rows and columns have the default size.
    void setRowCount(int rows);
    void setColumnCount(int columns);

    const QString &cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);
    QString cellText(int column, int row) const override { return cell(column, row); }
    const StringTable &table() const;
    // Swaps a whole filled table in: one reset of the views, sizes and fixed parts kept.
    void setTable(StringTable &&table);

    int fixedRows() const { return m_fixedRows; }
    int fixedCols() const { return m_fixedCols; }
    void setFixedRows(int rows);
    void setFixedCols(int columns);

    // A size of 0 or less hides the row or column; a hidden one reads as -1.
    int columnWidth(int column) const override;
    void setColumnWidth(int column, int width);
    int rowHeight(int row) const;
    void setRowHeight(int row, int height);
    int defaultRowHeight() const override { return m_defaultRowHeight; }
    void setDefaultRowHeight(int height);
    int defaultColumnWidth() const { return m_defaultColumnWidth; }
    void setDefaultColumnWidth(int width);
    // Widths from the texts of the fixed rows and the longest text of each column; hidden
    // columns stay hidden.
    void fitColumnWidths();

    // Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, or 0 for the default.
    Qt::Alignment columnAlignment(int column) const override;
    void setColumnAlignment(int column, Qt::Alignment alignment);

    // The menu shown on a right click anywhere in the grid; the grid adds its copy item.
    void setPopupMenu(QMenu *menu);
    QMenu *popupMenu() const { return m_popup; }
    QAction *copyAction() const { return m_copyAction; }

    // The selected range (or the current cell) as lines of tab-separated texts, hidden rows
    // and columns left out.
    QString selectedText() const;
    void copySelection();

    // The frozen views over the fixed parts.
    QTableView *frozenRowsView() const { return m_top; }
    QTableView *frozenColumnsView() const { return m_left; }
    QTableView *frozenCornerView() const { return m_corner; }

protected:
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class FrozenView;

    void showPopup(const QPoint &globalPos);
    void applyLayout();
    void applyColumn(int column);
    void applyRow(int row);
    void updateFixedExtent();
    int sectionSize(const std::vector<int> &sizes, int index, int fallback) const;

    StringTableModel *m_model;
    QTableView *m_top;
    QTableView *m_left;
    QTableView *m_corner;
    QMenu *m_popup = nullptr;
    QMenu *m_ownPopup = nullptr;
    QAction *m_copyAction;
    std::vector<int> m_columnWidths; // 0: the default width; below 0: hidden
    std::vector<int> m_rowHeights;   // 0: the default height; below 0: hidden
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    int m_defaultRowHeight = 18;
    int m_defaultColumnWidth = 64;
};
