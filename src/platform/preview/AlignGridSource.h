#pragma once

#include <QString>
#include <Qt>

// What the preview and the table export read of a string grid (the statistics tables): texts
// by column and row, row 0 holding the column titles; a width of 0 or less hides a column.
class AlignGridSource {
public:
    virtual ~AlignGridSource() = default;

    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QString cellText(int column, int row) const = 0;
    virtual int columnWidth(int column) const = 0;
    // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight; 0 for the grid's default (right).
    virtual Qt::Alignment columnAlignment(int column) const = 0;
    virtual int defaultRowHeight() const = 0;
};
