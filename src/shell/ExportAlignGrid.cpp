/*
 * Turns a string table into a workbook: WriteAlignGridWorkbook copies the shown cells row by row
 * and writes texts that look like two-decimal amounts as numbers. ExportAlignGrid hands it to the
 * shared export run, along with the row count that decides whether a progress dialog appears.
 */
#include "uPub.h"

#include "WorkbookExport.h"
#include "platform/preview/AlignGridSource.h"

#include <QApplication>
#include <QList>

namespace {

// "1234.50", "-0.07": the way the statistics tables show amounts.
bool IsAmountText(const QString &text)
{
    const int start = text.startsWith(u'-') ? 1 : 0;
    // Exactly two characters must follow the point and at least one digit must come before it.
    // "-0.07" gives start 1 and point 2 and is accepted; ".50" and "-.07" give point <= start and
    // are refused, as is any text shorter than three characters.
    const int point = int(text.size()) - 3;
    if (point <= start || text.at(point) != u'.')
        return false;
    for (int i = start; i < text.size(); ++i) {
        if (i != point && (text.at(i) < u'0' || text.at(i) > u'9'))
            return false;
    }
    return true;
}

} // namespace

bool WriteAlignGridWorkbook(WorkbookWriter &writer, const QString &title, const QString &caption,
                            const AlignGridSource &grid, const ExportProgress &progress)
{
    writer.setTitle(caption);
    if (!title.isEmpty())
        writer.writeText(0, 0, title);
    QList<int> columns; // column 0 and the hidden ones are left out
    for (int column = 1; column < grid.columnCount(); ++column) {
        if (grid.columnWidth(column) > 0)
            columns.append(column);
    }
    const int total = grid.rowCount() - 1;
    // Grid row 0 is skipped, and grid row r lands on sheet row r + 1, so sheet row 1 stays empty
    // below the title.
    for (int row = 1; row < grid.rowCount() && writer.ok(); ++row) {
        for (int i = 0; i < columns.size(); ++i) {
            const QString text = grid.cellText(columns.at(i), row);
            if (IsAmountText(text))
                writer.writeAmount(row + 1, i, text.toDouble());
            else if (!text.isEmpty())
                writer.writeText(row + 1, i, text);
        }
        if (progress && !progress(row, total))
            return false;
    }
    return true;
}

bool ExportAlignGrid(const QString &title, const QString &caption, const AlignGridSource &grid)
{
    return RunWorkbookExport(title.isEmpty() ? caption : title, QApplication::activeWindow(),
                             grid.rowCount() - 1, [&](WorkbookWriter &writer, const ExportProgress &progress) {
                                 return WriteAlignGridWorkbook(writer, title, caption, grid, progress);
                             });
}
