/*
 * Fills the print preview's TGlimmer table from one of two sources and then shows it modally.
 * ReadyData1 takes a data grid and its dataset. For each column it sets the width, alignment and
 * heading, then walks the dataset writing each cell's text, then copies the grid's footer into the
 * row after the data. ReadyData3 takes a string grid whose row 0 holds the titles. Both cut the
 * titles on "|" into as many heading rows as the tallest title needs, and the free functions build
 * a dialog, fill it, run it and delete it when it returns.
 */
#include "reports/Preview.h"

#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/db/Values.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/GridFormat.h"
#include "platform/preview/AlignGridSource.h"
#include "platform/preview/GlimmerView.h"
#include "platform/preview/TGlimmer.h"

#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// 0 left, 1 centre, 2 right; -1 when `a` says nothing about the horizontal.
int alignmentCode(Qt::Alignment a)
{
    // Centre is tested first, so a value carrying both the centre and right bits reads as centre;
    // justify counts as left.
    if (a & Qt::AlignHCenter)
        return 1;
    if (a & Qt::AlignRight)
        return 2;
    if (a & (Qt::AlignLeft | Qt::AlignJustify))
        return 0;
    return -1;
}

// A column without an alignment of its own aligns as its field does: numbers right, the rest
// (and mapped columns, which show texts) left; the first value that is not NULL decides.
int dataGridAlignment(const GridColumn &column, const db::RowStore &rows, int field)
{
    const int own = alignmentCode(column.alignment);
    if (own >= 0)
        return own;
    // Mapped columns, and columns whose field the dataset does not have (index -1), are
    // left-aligned without looking at the data.
    if (!column.keyList.isEmpty() || field < 0)
        return 0;
    // For example, if the field holds NULL, NULL, 12.5, the scan skips the two NULLs and returns 2
    // (right); an empty or all-NULL field falls through to left.
    for (int r = 0; r < rows.rowCount(); ++r) {
        const db::Cell &cell = rows.cell(r, field);
        if (cell.kind != db::CellKind::Null)
            return cell.isNumber() ? 2 : 0;
    }
    return 0;
}

// A date or floating-point value goes through the column's format; anything else is the
// field's own text, whatever format the column declares.
QString dataCellText(const db::RowStore &rows, int row, int field, const QString &format)
{
    if (field < 0)
        return QString();
    const db::Cell &cell = rows.cell(row, field);
    switch (cell.kind) {
    case db::CellKind::Null:
        return QString();
    case db::CellKind::Text:
        return rows.text(field, cell.index);
    // Integers ignore the display format and print their plain digits.
    case db::CellKind::Integer:
        return QString::number(cell.integer);
    case db::CellKind::Real:
    case db::CellKind::Date:
    case db::CellKind::DateTime:
        // A real or date value with no format leaves the switch and gets the generic text of its
        // value.
        if (!format.isEmpty())
            return FormatStoredValue(rows, row, field, format);
        break;
    case db::CellKind::Other:
        break;
    }
    return db::valueToText(rows.valueOf(field, cell));
}

// A title cut into `rows` heading texts: each row takes the part before the next "|"; once
// none is left, the rest stands in every row below.
QStringList cutTitle(QString title, int rows)
{
    QStringList parts;
    // Always yields exactly `rows` parts, so callers may index 0 to rows-1. For example, "A|B"
    // with 3 rows gives "A", "B", "B", while "A|B|C" with 2 rows gives "A", "B" and drops the
    // tail.
    for (int j = 0; j < rows; ++j) {
        const qsizetype bar = title.indexOf(QLatin1Char('|'));
        if (bar >= 0) {
            parts << title.left(bar);
            title = title.mid(bar + 1);
        } else {
            parts << title;
        }
    }
    return parts;
}

} // namespace

TfrmPreview::TfrmPreview(QWidget *parent) : TfrmPreview(nullptr, parent) {}

TfrmPreview::TfrmPreview(TGlimmer *glimmer, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint),
      Glimmer(glimmer ? glimmer : new TGlimmer)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("打印预览窗口"));
    resize(684, 424);
    setWindowState(Qt::WindowMaximized);

    Glimmer->setParent(this);
    Glimmer->setObjectName(QStringLiteral("Glimmer"));
    m_view = new GlimmerView(Glimmer, this);
    m_view->setObjectName(QStringLiteral("GlimmerView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    // The view's return signal ends the preview by closing the dialog.
    connect(Glimmer, &TGlimmer::OnReturn, this, &TfrmPreview::GlimmerReturn);
}

TfrmPreview::~TfrmPreview() = default;

int TfrmPreview::GetMaxTitleRow(const QString &title)
{
    // For example, "A|B" has one bar and so needs two heading rows.
    return int(title.count(QLatin1Char('|'))) + 1;
}

void TfrmPreview::writeHeadings(const QStringList &titles, int rows)
{
    // Replaces the single heading row set earlier with the count the tallest title needs, and
    // every title is written again across all of those rows.
    Glimmer->setPHeaderRowCount(rows);
    for (int i = 0; i < titles.size(); ++i) {
        const QStringList parts = cutTitle(titles.at(i), rows);
        for (int j = 0; j < rows; ++j)
            Glimmer->SetTitleText(i, j, parts.at(j));
    }
    Glimmer->setPShowCount(false);
}

void TfrmPreview::ReadyData1(const QString &title, DBGridEh *grid, db::DataSet *dataSet)
{
    const QList<GridColumn> &columns = grid->columns();
    const db::RowStore &rows = dataSet->rows();
    const int columnCount = int(columns.size());

    Glimmer->setPPrintType(1);
    Glimmer->setPRowHeight(16);
    Glimmer->setPCaption(title);
    Glimmer->setPColCount(columnCount);
    Glimmer->setPHeaderRowCount(1);
    Glimmer->setPDataRowCount(dataSet->recordCount());
    Glimmer->setPCountRowCount(0);

    QStringList titles;
    QVector<int> fields(columnCount);
    int headingRows = 1;
    for (int i = 0; i < columnCount; ++i) {
        const GridColumn &c = columns.at(i);
        // A column whose field is missing gets -1 here, which the helpers turn into left alignment
        // and empty cells.
        fields[i] = dataSet->fieldIndex(c.fieldName);
        Glimmer->SetColWidth(i, grid->columnWidth(i));
        Glimmer->SetTitleText(i, 0, c.title);
        titles << c.title;
        headingRows = std::max(headingRows, GetMaxTitleRow(c.title));
        Glimmer->SetColAlign(i, dataGridAlignment(c, rows, fields.at(i)));
        // Hidden columns keep their slot with zero width, so the column indexes stay those of the
        // grid.
        if (!c.visible)
            Glimmer->SetColWidth(i, 0);
    }
    writeHeadings(titles, headingRows);

    int r = 0;
    {
        // The guard is scoped to the walk, so it has ended before the footer texts are read from
        // the grid.
        db::ControlsDisabled quiet(dataSet);
        for (dataSet->first(); !dataSet->eof(); dataSet->next()) {
            // Cells are read from the row store at the dataset's current record number, while the
            // preview row r counts from 0 in walk order.
            const int row = dataSet->recNo();
            for (int i = 0; i < columnCount; ++i)
                Glimmer->SetCellText(i, r, dataCellText(rows, row, fields.at(i), columns.at(i).displayFormat));
            ++r;
        }
    }

    // Without a visible footer the preview ends at the data rows; otherwise the footer goes into
    // row r, which now equals the number of records walked.
    if (!grid->footerVisible())
        return;
    for (int i = 0; i < columnCount; ++i) {
        switch (columns.at(i).footerType) {
        case FooterValueType::StaticText:
            Glimmer->SetCellText(i, r, columns.at(i).footerValue);
            break;
        case FooterValueType::Count:
        // Counts and sums are not recomputed: the grid's own footer text is copied as it is shown.
        case FooterValueType::Sum:
            Glimmer->SetCellText(i, r, grid->footerText(i));
            break;
        case FooterValueType::None:
            break;
        }
    }
}

void TfrmPreview::ReadyData3(const QString &title, const AlignGridSource &grid)
{
    const int columnCount = grid.columnCount();
    const int rowCount = grid.rowCount();
    // Negative widths reported by the grid become 0.
    const auto width = [&grid](int column) { return std::max(0, grid.columnWidth(column)); };

    Glimmer->setPPrintType(1);
    Glimmer->setPRowHeight(grid.defaultRowHeight());
    Glimmer->setPCaption(title);
    Glimmer->setPColCount(columnCount);
    Glimmer->setPHeaderRowCount(1);
    // Row 0 of the grid holds the titles, so 5 grid rows give 4 data rows, and an empty grid gives
    // 0 rather than -1.
    Glimmer->setPDataRowCount(std::max(0, rowCount - 1));
    Glimmer->setPCountRowCount(0);

    QStringList titles;
    int headingRows = 1;
    for (int i = 0; i < columnCount; ++i) {
        const QString heading = grid.cellText(i, 0);
        Glimmer->SetColWidth(i, width(i));
        Glimmer->SetTitleText(i, 0, heading);
        titles << heading;
        headingRows = std::max(headingRows, GetMaxTitleRow(heading));
        const int own = alignmentCode(grid.columnAlignment(i));
        Glimmer->SetColAlign(i, own >= 0 ? own : 2); // the grid's default is right
    }
    writeHeadings(titles, headingRows);

    for (int i = 0; i < columnCount; ++i) {
        Glimmer->SetColWidth(i, width(i));
        // Grid row k lands in preview row k-1, because the titles are not data.
        for (int k = 1; k < rowCount; ++k)
            Glimmer->SetCellText(i, k - 1, grid.cellText(i, k));
        Glimmer->setPShowCount(false);
    }
}

void TfrmPreview::GlimmerReturn()
{
    close();
}

void TfrmPreview::showEvent(QShowEvent *event)
{
    // The base class handles the show first; only then is the table activated, once the dialog is
    // on screen.
    QDialog::showEvent(event);
    FormShow();
}

void TfrmPreview::FormShow()
{
    Glimmer->setPActive(true);
}

bool PreviewDBGrid(const QString &title, DBGridEh *grid, db::DataSet *dataSet)
{
    // A null or closed dataset reports that there is no result and still returns true, so callers
    // cannot tell this case from a shown preview.
    if (!dataSet || !dataSet->active()) {
        Prompts::instance().message(QStringLiteral("无查询结果！"));
        return true;
    }
    // The unique_ptr deletes the dialog, and with it its Glimmer, as soon as the modal loop
    // returns.
    const auto form = std::make_unique<TfrmPreview>();
    form->ReadyData1(title, grid, dataSet);
    form->exec();
    return true;
}

bool PreviewAlignGrid(const QString &title, const AlignGridSource &grid)
{
    const auto form = std::make_unique<TfrmPreview>();
    form->ReadyData3(title, grid);
    // Only the string-grid preview calls FinishAlignGrid, between filling the table and showing
    // it.
    form->Glimmer->FinishAlignGrid();
    form->exec();
    return true;
}
