/*
 * Builds a text grid whose fixed rows and columns stay put, by laying three FrozenView instances
 * over the header margins of the main view, all sharing one StringTableModel and one selection
 * model. Sizes live in m_columnWidths and m_rowHeights (0 for the default, negative for hidden),
 * and applyColumn/applyRow push each size into the matching header of all four views, hiding fixed
 * sections in the views that must not show them. updateFixedExtent sizes the main view's headers
 * to the fixed extent and updateGeometries places the frozen views on them. Scroll bar connections
 * keep the frozen views following the grid, and a model reset re-applies the whole layout.
 */
#include "platform/grid/TStringAlignGrid.h"

#include "platform/grid/StringTableModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <vector>

// One of the views over the fixed parts. It never scrolls along the axes it holds still and
// follows the grid along the other; wheel, copy and popup go to the grid.
class FrozenView : public QTableView {
public:
    FrozenView(TStringAlignGrid *grid, bool followX, bool followY)
        : QTableView(grid), m_grid(grid), m_followX(followX), m_followY(followY)
    {
        setObjectName(QStringLiteral("frozen"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        horizontalHeader()->hide();
        verticalHeader()->hide();
    }

    void follow()
    {
        // Along an axis it holds still the view is pinned to 0; along the other it copies the
        // grid's value, which works because both views hide the same fixed sections and so count
        // from the same first item.
        followBar(horizontalScrollBar(), m_followX ? m_grid->horizontalScrollBar()->value() : 0);
        followBar(verticalScrollBar(), m_followY ? m_grid->verticalScrollBar()->value() : 0);
    }

    // A scroll of its own (keyboard, drag) moves the grid along the axis it follows.
    void handOn(Qt::Orientation orientation, int value)
    {
        // Set while follow() moves this view's own bars, so the valueChanged it causes does not
        // feed back into the grid.
        if (m_following)
            return;
        const bool free = orientation == Qt::Horizontal ? m_followX : m_followY;
        if (free)
            (orientation == Qt::Horizontal ? m_grid->horizontalScrollBar() : m_grid->verticalScrollBar())->setValue(value);
        // Snaps back any scroll along an axis this view holds still, e.g. keyboard navigation that
        // moved the top view vertically.
        follow();
    }

protected:
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        follow(); // the range may have been stale when the grid last scrolled
    }
    void wheelEvent(QWheelEvent *event) override { QApplication::sendEvent(m_grid->viewport(), event); }
    void contextMenuEvent(QContextMenuEvent *event) override { m_grid->showPopup(event->globalPos()); }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            m_grid->copySelection();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    void followBar(QScrollBar *bar, int value)
    {
        m_following = true;
        bar->setValue(value);
        m_following = false;
    }

    TStringAlignGrid *m_grid;
    bool m_followX;
    bool m_followY;
    bool m_following = false;
};

namespace {

// The grid's own look, shared by the four views.
void setUpView(QTableView *view)
{
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Whole cells at the edges, as under the fixed parts.
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setWordWrap(false);
    view->setShowGrid(true);
    view->setTabKeyNavigation(false);
    view->setCornerButtonEnabled(false);
    // Resize mode Fixed and unclickable sections mean sizes come only from the grid's vectors,
    // never from dragging in a header.
    for (QHeaderView *header : {view->horizontalHeader(), view->verticalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
    }
}

void setSection(QHeaderView *header, int index, bool hidden, int size)
{
    // A hidden section keeps its old size; it is resized only when shown again.
    if (hidden) {
        if (!header->isSectionHidden(index))
            header->setSectionHidden(index, true);
        return;
    }
    if (header->isSectionHidden(index))
        header->setSectionHidden(index, false);
    // Calls that would change nothing are skipped, so a full applyLayout over many sections leaves
    // alone the headers that already match.
    if (header->sectionSize(index) != size)
        header->resizeSection(index, size);
}

} // namespace

TStringAlignGrid::TStringAlignGrid(QWidget *parent)
    : QTableView(parent), m_model(new StringTableModel(this)), m_copyAction(new QAction(QStringLiteral("复制(&C)"), this))
{
    // The flags say which axis each view follows: the top rows scroll horizontally with the grid,
    // the left columns vertically, and the corner never scrolls.
    auto *top = new FrozenView(this, true, false);
    auto *left = new FrozenView(this, false, true);
    auto *corner = new FrozenView(this, false, false);
    m_top = top;
    m_left = left;
    m_corner = corner;

    setModel(m_model);
    for (QTableView *view : {static_cast<QTableView *>(this), m_top, m_left, m_corner}) {
        setUpView(view);
        if (view != this) {
            view->setModel(m_model);
            // Qt does not delete a replaced selection model, so each frozen view's own one is
            // deleted here; afterwards a selection made in any view shows in all four and
            // selectedText reads just one.
            QItemSelectionModel *own = view->selectionModel();
            view->setSelectionModel(selectionModel());
            delete own;
        }
        view->horizontalHeader()->setDefaultSectionSize(m_defaultColumnWidth);
        view->verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    }
    // The headers of this view only make room for the frozen views laid over them.
    horizontalHeader()->hide();
    verticalHeader()->hide();

    // A scroll the user makes inside a frozen view, e.g. by keyboard, is handed to the grid
    // through handOn.
    for (FrozenView *view : {top, left, corner}) {
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                [view](int value) { view->handOn(Qt::Horizontal, value); });
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [view](int value) { view->handOn(Qt::Vertical, value); });
    }
    // The corner is not connected because it follows neither axis.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, top, &FrozenView::follow);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, left, &FrozenView::follow);
    // After the views have reset their sections.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TStringAlignGrid::applyLayout);

    m_copyAction->setShortcut(QKeySequence::Copy);
    m_copyAction->setShortcutVisibleInContextMenu(true);
    connect(m_copyAction, &QAction::triggered, this, &TStringAlignGrid::copySelection);
    // Starts with no fixed rows or columns, which hides the main view's headers and the three
    // frozen views.
    updateFixedExtent();
}

TStringAlignGrid::~TStringAlignGrid() = default;

int TStringAlignGrid::rowCount() const
{
    return m_model->table().rowCount();
}

int TStringAlignGrid::columnCount() const
{
    return m_model->table().columnCount();
}

void TStringAlignGrid::setRowCount(int rows)
{
    // Goes through a model reset, which triggers applyLayout and grows or shrinks the size
    // vectors.
    m_model->resize(columnCount(), rows);
}

void TStringAlignGrid::setColumnCount(int columns)
{
    m_model->resize(columns, rowCount());
}

const QString &TStringAlignGrid::cell(int column, int row) const
{
    return m_model->cell(column, row);
}

void TStringAlignGrid::setCell(int column, int row, const QString &text)
{
    m_model->setCell(column, row, text);
}

const StringTable &TStringAlignGrid::table() const
{
    return m_model->table();
}

void TStringAlignGrid::setTable(StringTable &&table)
{
    m_model->setTable(std::move(table));
}

void TStringAlignGrid::setFixedRows(int rows)
{
    rows = std::max(rows, 0);
    if (rows == m_fixedRows)
        return;
    // Every row below the larger of the old and new counts may have changed between fixed and
    // free: going from 2 to 1 reapplies rows 0 and 1, so row 1 reappears in the main view and
    // disappears from the left view.
    const int changed = std::max(rows, m_fixedRows);
    m_fixedRows = rows;
    m_model->setFixed(m_fixedRows, m_fixedCols);
    for (int row = 0; row < std::min(changed, rowCount()); ++row)
        applyRow(row);
    updateFixedExtent();
}

void TStringAlignGrid::setFixedCols(int columns)
{
    columns = std::max(columns, 0);
    if (columns == m_fixedCols)
        return;
    const int changed = std::max(columns, m_fixedCols);
    m_fixedCols = columns;
    m_model->setFixed(m_fixedRows, m_fixedCols);
    for (int column = 0; column < std::min(changed, columnCount()); ++column)
        applyColumn(column);
    updateFixedExtent();
}

int TStringAlignGrid::sectionSize(const std::vector<int> &sizes, int index, int fallback) const
{
    if (index < 0 || index >= int(sizes.size()))
        return fallback;
    const int size = sizes[std::size_t(index)];
    // Maps the stored value: -5 reads as -1 (hidden), 0 as the fallback, 30 as 30; an index beyond
    // the vector also reads as the fallback.
    return size < 0 ? -1 : size == 0 ? fallback : size;
}

int TStringAlignGrid::columnWidth(int column) const
{
    return sectionSize(m_columnWidths, column, m_defaultColumnWidth);
}

void TStringAlignGrid::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= columnCount())
        return;
    // Any width of 0 or less is stored as -1, so hiding is kept apart from 0, which means the
    // default.
    m_columnWidths[std::size_t(column)] = width > 0 ? width : -1;
    applyColumn(column);
    // Only a fixed column changes the width of the left margin.
    if (column < m_fixedCols)
        updateFixedExtent();
}

int TStringAlignGrid::rowHeight(int row) const
{
    return sectionSize(m_rowHeights, row, m_defaultRowHeight);
}

void TStringAlignGrid::setRowHeight(int row, int height)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rowHeights[std::size_t(row)] = height > 0 ? height : -1;
    applyRow(row);
    if (row < m_fixedRows)
        updateFixedExtent();
}

void TStringAlignGrid::setDefaultRowHeight(int height)
{
    m_defaultRowHeight = std::max(height, 1);
    for (QTableView *view : {static_cast<QTableView *>(this), m_top, m_left, m_corner})
        view->verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    // Rows or columns stored as 0 take the new default, so every section is re-applied.
    applyLayout();
}

void TStringAlignGrid::setDefaultColumnWidth(int width)
{
    m_defaultColumnWidth = std::max(width, 1);
    for (QTableView *view : {static_cast<QTableView *>(this), m_top, m_left, m_corner})
        view->horizontalHeader()->setDefaultSectionSize(m_defaultColumnWidth);
    applyLayout();
}

Qt::Alignment TStringAlignGrid::columnAlignment(int column) const
{
    return m_model->columnAlignment(column);
}

void TStringAlignGrid::setColumnAlignment(int column, Qt::Alignment alignment)
{
    m_model->setColumnAlignment(column, alignment);
}

void TStringAlignGrid::fitColumnWidths()
{
    const QFontMetrics metrics(font());
    // E.g. with a focus-frame margin of 1 the padding is 10, so a longest text of 50 pixels makes
    // the column 60 wide.
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    const StringTable &cells = table();
    const int headerRows = std::min(m_fixedRows, cells.rowCount());
    // Below the header texts the longest text stands for the column (amounts and names of one
    // kind); found row by row, the order the table keeps its texts in.
    std::vector<const QString *> longest(std::size_t(cells.columnCount()), nullptr);
    // Each cell's text is read only by character count, so one text per column is measured
    // whatever the row count; the pointers stay valid because the table is not changed during the
    // loop.
    for (int row = headerRows; row < cells.rowCount(); ++row)
        for (int column = 0; column < cells.columnCount(); ++column) {
            const QString &text = cells.cell(column, row);
            const QString *&known = longest[std::size_t(column)];
            if (!known || text.size() > known->size())
                known = &text;
        }
    for (int column = 0; column < cells.columnCount(); ++column) {
        // Hidden columns are skipped so they stay hidden.
        if (columnWidth(column) <= 0)
            continue;
        // Header texts differ in script and are few: each is measured.
        int width = 0;
        for (int row = 0; row < headerRows; ++row) {
            // Texts in hidden header rows are not measured.
            if (rowHeight(row) > 0 && !cells.cell(column, row).isEmpty())
                width = std::max(width, metrics.horizontalAdvance(cells.cell(column, row)));
        }
        const QString *text = longest[std::size_t(column)];
        if (text && !text->isEmpty())
            width = std::max(width, metrics.horizontalAdvance(*text));
        // A column whose texts are all empty is stored as 0 and so falls back to the default
        // width.
        m_columnWidths[std::size_t(column)] = width > 0 ? width + padding : 0;
    }
    applyLayout();
}

void TStringAlignGrid::applyLayout()
{
    // New entries are 0, the default size; entries past a shrunken table are dropped.
    m_columnWidths.resize(std::size_t(columnCount()), 0);
    m_rowHeights.resize(std::size_t(rowCount()), 0);
    for (int column = 0; column < columnCount(); ++column)
        applyColumn(column);
    for (int row = 0; row < rowCount(); ++row)
        applyRow(row);
    updateFixedExtent();
}

void TStringAlignGrid::applyColumn(int column)
{
    // Guards against being called before applyLayout has grown the vector after a resize.
    if (column >= int(m_columnWidths.size()))
        m_columnWidths.resize(std::size_t(columnCount()), 0);
    const int width = columnWidth(column);
    const bool fixed = column < m_fixedCols;
    // The main and top views hide fixed columns, which the left and corner views show; the left
    // and corner views keep every visible column but are only as wide as the fixed ones and never
    // scroll horizontally.
    setSection(horizontalHeader(), column, width <= 0 || fixed, width);
    setSection(m_top->horizontalHeader(), column, width <= 0 || fixed, width);
    setSection(m_left->horizontalHeader(), column, width <= 0, width);
    setSection(m_corner->horizontalHeader(), column, width <= 0, width);
}

void TStringAlignGrid::applyRow(int row)
{
    if (row >= int(m_rowHeights.size()))
        m_rowHeights.resize(std::size_t(rowCount()), 0);
    const int height = rowHeight(row);
    const bool fixed = row < m_fixedRows;
    // Mirrors applyColumn: the main and left views hide fixed rows, the top and corner views show
    // them within a height that only covers the fixed rows.
    setSection(verticalHeader(), row, height <= 0 || fixed, height);
    setSection(m_left->verticalHeader(), row, height <= 0 || fixed, height);
    setSection(m_top->verticalHeader(), row, height <= 0, height);
    setSection(m_corner->verticalHeader(), row, height <= 0, height);
}

void TStringAlignGrid::updateFixedExtent()
{
    int height = 0;
    // Hidden fixed rows count 0, so two fixed rows of 18 and hidden make a top margin of 18.
    for (int row = 0; row < std::min(m_fixedRows, rowCount()); ++row)
        height += std::max(rowHeight(row), 0);
    int width = 0;
    for (int column = 0; column < std::min(m_fixedCols, columnCount()); ++column)
        width += std::max(columnWidth(column), 0);
    // The headers of this view are the margins the frozen views cover.
    horizontalHeader()->setFixedHeight(height);
    horizontalHeader()->setVisible(height > 0);
    verticalHeader()->setFixedWidth(width);
    verticalHeader()->setVisible(width > 0);
    // Places the frozen views on the new margins right away instead of waiting for the next layout
    // pass.
    updateGeometries();
}

void TStringAlignGrid::updateGeometries()
{
    QTableView::updateGeometries();
    const QRect top = horizontalHeader()->isHidden() ? QRect() : horizontalHeader()->geometry();
    const QRect left = verticalHeader()->isHidden() ? QRect() : verticalHeader()->geometry();
    // The corner exists only where both margins do and takes the left margin's width and the top
    // margin's height.
    const QRect corner = top.isEmpty() || left.isEmpty() ? QRect() : QRect(left.x(), top.y(), left.width(), top.height());
    const std::pair<QTableView *, QRect> places[] = {{m_top, top}, {m_left, left}, {m_corner, corner}};
    for (const auto &[view, place] : places) {
        view->setVisible(!place.isEmpty());
        if (!place.isEmpty()) {
            view->setGeometry(place);
            // Raised above the main viewport so the frozen cells cover what scrolls beneath them.
            view->raise();
            // The scroll ranges may have changed with the geometry, so the views are aligned
            // again.
            static_cast<FrozenView *>(view)->follow();
        }
    }
}

void TStringAlignGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TStringAlignGrid::contextMenuEvent(QContextMenuEvent *event)
{
    showPopup(event->globalPos());
}

void TStringAlignGrid::setPopupMenu(QMenu *menu)
{
    if (m_popup)
        m_popup->removeAction(m_copyAction);
    m_popup = menu;
    if (m_popup) {
        m_popup->addSeparator();
        m_popup->addAction(m_copyAction);
    }
}

void TStringAlignGrid::showPopup(const QPoint &globalPos)
{
    QMenu *menu = m_popup;
    if (!menu) {
        if (!m_ownPopup) {
            // Made on first use only, holding just the copy item.
            m_ownPopup = new QMenu(this);
            m_ownPopup->addAction(m_copyAction);
        }
        menu = m_ownPopup;
    }
    menu->popup(globalPos);
}

QString TStringAlignGrid::selectedText() const
{
    // Builds the bounding box of all selected ranges; with ContiguousSelection there is normally
    // one.
    int top = -1, left = -1, bottom = -1, right = -1;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        top = top < 0 ? range.top() : std::min(top, range.top());
        left = left < 0 ? range.left() : std::min(left, range.left());
        bottom = std::max(bottom, range.bottom());
        right = std::max(right, range.right());
    }
    // No selection copies the current cell alone, and with no current cell the result is empty.
    if (top < 0) {
        const QModelIndex current = currentIndex();
        if (!current.isValid())
            return QString();
        top = bottom = current.row();
        left = right = current.column();
    }
    QString text;
    bool firstLine = true;
    for (int row = top; row <= bottom; ++row) {
        // Hidden rows and columns are skipped without leaving empty lines or extra tabs: rows 1 to
        // 2 and columns 0 to 1 give "a\tb\nc\td".
        if (rowHeight(row) <= 0)
            continue;
        if (!firstLine)
            text += u'\n';
        firstLine = false;
        bool firstCell = true;
        for (int column = left; column <= right; ++column) {
            if (columnWidth(column) <= 0)
                continue;
            if (!firstCell)
                text += u'\t';
            firstCell = false;
            text += cell(column, row);
        }
    }
    return text;
}

void TStringAlignGrid::copySelection()
{
    const QString text = selectedText();
    // An empty result leaves the clipboard as it was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}
