#include "uPub.h"

#include "WorkbookExport.h"
#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/grid/DBGridEh.h"

#include <QList>

namespace {

// A stored value as the spreadsheet cell of its kind: numbers stay numbers, dates become date
// cells, a text stays text (a code "00010001" keeps its zeros), NULL stays empty.
void WriteStoredValue(WorkbookWriter &writer, int sheetRow, int sheetColumn, const db::RowStore &rows, int row,
                      int field)
{
    if (field < 0)
        return;
    const db::Cell &cell = rows.cell(row, field);
    switch (cell.kind) {
    case db::CellKind::Null:
        return;
    case db::CellKind::Integer:
        writer.writeNumber(sheetRow, sheetColumn, double(cell.integer));
        return;
    case db::CellKind::Real:
        writer.writeNumber(sheetRow, sheetColumn, cell.real);
        return;
    case db::CellKind::Text:
        writer.writeText(sheetRow, sheetColumn, rows.text(field, cell.index));
        return;
    case db::CellKind::Date:
    case db::CellKind::DateTime: {
        const QDateTime when = db::StoredDateTime(cell);
        writer.writeDateTime(sheetRow, sheetColumn, when.date(), when.time());
        return;
    }
    case db::CellKind::Other:
        writer.writeText(sheetRow, sheetColumn, rows.valueOf(field, cell).toString());
        return;
    }
}

// The caption of the window that holds `widget`: the nearest one with a title, so that a grid
// in an MDI child is named after that child and not after the main window.
QString CaptionAround(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (!w->windowTitle().isEmpty())
            return w->windowTitle();
    return QString();
}

} // namespace

bool WriteGridWorkbook(WorkbookWriter &writer, const QString &title, DBGridEh *grid, const ExportProgress &progress)
{
    db::DataSet *dataSet = grid->dataSet();
    if (!title.isEmpty()) {
        writer.setTitle(title);
        writer.writeText(0, 0, title);
    }
    QList<int> fields; // dataset column of each shown grid column, packed to the left
    for (const GridColumn &column : grid->columns()) {
        if (!column.visible)
            continue;
        writer.writeText(1, int(fields.size()), column.title);
        fields.append(dataSet->fieldIndex(column.fieldName));
    }

    db::ControlsDisabled still(dataSet);
    const db::RowStore &rows = dataSet->rows();
    const int total = dataSet->recordCount();
    int sheetRow = 2;
    for (dataSet->first(); !dataSet->eof() && writer.ok(); dataSet->next()) {
        const int row = dataSet->recNo();
        for (int i = 0; i < fields.size(); ++i)
            WriteStoredValue(writer, sheetRow, i, rows, row, fields.at(i));
        ++sheetRow;
        if (progress && !progress(sheetRow - 2, total))
            return false;
    }
    return true;
}

void GridToExcel(const QString &title, DBGridEh *grid)
{
    db::DataSet *dataSet = grid ? grid->dataSet() : nullptr;
    if (!dataSet || !dataSet->active()) {
        Prompts::instance().message(kNothingToExport);
        return;
    }
    const QString name = title.isEmpty() ? CaptionAround(grid) : title;
    RunWorkbookExport(name, grid->window(), dataSet->recordCount(),
                      [&](WorkbookWriter &writer, const ExportProgress &progress) {
                          return WriteGridWorkbook(writer, title, grid, progress);
                      });
}
