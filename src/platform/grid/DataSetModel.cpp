/*
 * Presents a db::DataSet's rows as a flat Qt table, with one row per record and one column per
 * GridColumn. m_fieldIndex maps each column to a dataset field and is rebuilt by resolveFields
 * whenever the columns or dataset change. An empty column list makes every field a column. Dataset
 * signals become model resets, row inserts and removals, or dataChanged, and each change of rows
 * or columns ends in updateFooters. m_following is set while rows are inserted or removed, so the
 * view can tell those current-row moves from the user's.
 */
#include "platform/grid/DataSetModel.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Values.h"
#include "platform/grid/GridFormat.h"

namespace {

// Marker of the current row in the vertical header.
const QString kCurrentRowGlyph = QStringLiteral("\u25B6");

} // namespace

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(db::DataSet *dataSet)
{
    // Setting the same dataset again does no reset.
    if (m_dataSet == dataSet)
        return;
    beginResetModel();
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (m_dataSet) {
        connect(m_dataSet, &db::DataSet::rowsReset, this, &DataSetModel::rowsReset);
        connect(m_dataSet, &db::DataSet::rowInserted, this, &DataSetModel::rowInserted);
        connect(m_dataSet, &db::DataSet::rowRemoved, this, &DataSetModel::rowRemoved);
        connect(m_dataSet, &db::DataSet::rowChanged, this, &DataSetModel::rowChanged);
        connect(m_dataSet, &db::DataSet::currentChanged, this, &DataSetModel::currentChanged);
        // When the dataset is destroyed, the grid is emptied: it has no rows and no indicator row,
        // and columns and footers are recomputed.
        connect(m_dataSet, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_rowCount = 0;
            m_indicatorRow = -1;
            resolveFields();
            endResetModel();
            updateFooters();
        });
    }
    resolveFields();
    // Row count and indicator row change inside the reset, so the view reads them only at
    // endResetModel.
    m_rowCount = m_dataSet ? m_dataSet->recordCount() : 0;
    m_indicatorRow = m_dataSet ? m_dataSet->recNo() : -1;
    endResetModel();
    updateFooters();
}

void DataSetModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    // An empty list means resolveFields builds the columns from the dataset's fields, on every
    // later reset as well.
    m_autoColumns = columns.isEmpty();
    resolveFields();
    endResetModel();
    updateFooters();
}

int DataSetModel::columnIndex(const QString &fieldName) const
{
    // Fields match without regard to case; the first match wins, and -1 means no match.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataSetModel::resolveFields()
{
    if (m_autoColumns) {
        // Auto columns use each field's name as both field name and title.
        m_columns.clear();
        if (m_dataSet)
            for (int i = 0; i < m_dataSet->fieldCount(); ++i)
                m_columns.append(GridColumn(m_dataSet->fieldName(i), m_dataSet->fieldName(i)));
    }
    m_fieldIndex.resize(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        m_fieldIndex[i] = m_dataSet ? m_dataSet->fieldIndex(m_columns.at(i).fieldName) : -1;
}

void DataSetModel::rowsReset()
{
    const int count = m_dataSet ? m_dataSet->recordCount() : 0;
    // With auto columns the fields themselves may have changed, so only a full reset is correct.
    if (m_autoColumns) {
        beginResetModel();
        resolveFields();
        m_rowCount = count;
        m_indicatorRow = m_dataSet ? m_dataSet->recNo() : -1;
        endResetModel();
    } else if (count == m_rowCount) {
        // Same number of rows (a sort, or the same query again): repaint in place, which
        // keeps the column layout and lets the current row follow the dataset afterwards.
        resolveFields();
        if (count > 0 && !m_columns.isEmpty())
            emit dataChanged(index(0, 0), index(count - 1, int(m_columns.size()) - 1));
        if (count > 0)
            emit headerDataChanged(Qt::Vertical, 0, count - 1);
    } else {
        // A different count is shown as removing every row, then inserting the new ones. This runs
        // under m_following, so the view's current-row changes are not sent to the dataset.
        m_following = true;
        if (m_rowCount > 0) {
            beginRemoveRows(QModelIndex(), 0, m_rowCount - 1);
            m_rowCount = 0;
            endRemoveRows();
        }
        resolveFields();
        if (count > 0) {
            beginInsertRows(QModelIndex(), 0, count - 1);
            m_rowCount = count;
            endInsertRows();
        }
        m_following = false;
    }
    updateFooters();
}

void DataSetModel::rowInserted(int row)
{
    m_following = true;
    beginInsertRows(QModelIndex(), row, row);
    // m_rowCount changes between begin and end, so the view reads the new count at the end.
    ++m_rowCount;
    endInsertRows();
    m_following = false;
    updateFooters();
}

void DataSetModel::rowRemoved(int row)
{
    m_following = true;
    beginRemoveRows(QModelIndex(), row, row);
    --m_rowCount;
    endRemoveRows();
    m_following = false;
    // An indicator row past the new end is dropped.
    if (m_indicatorRow >= m_rowCount)
        m_indicatorRow = -1;
    updateFooters();
}

void DataSetModel::rowChanged(int row)
{
    // Rows outside the model get no repaint, but footers are still updated because a sum may have
    // changed.
    if (row >= 0 && row < m_rowCount && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    updateFooters();
}

void DataSetModel::currentChanged(int row)
{
    const int previous = m_indicatorRow;
    // The row is stored even when the indicator is off, so turning the indicator on later shows
    // the right row.
    m_indicatorRow = row;
    if (!m_rowIndicator)
        return;
    // Only the old and new header sections are repainted.
    if (previous >= 0 && previous < m_rowCount)
        emit headerDataChanged(Qt::Vertical, previous, previous);
    if (row >= 0 && row < m_rowCount)
        emit headerDataChanged(Qt::Vertical, row, row);
}

void DataSetModel::setSortMarker(int column, SortMarker marker)
{
    for (int i = 0; i < m_columns.size(); ++i)
        m_columns[i].sortMarker = i == column ? marker : SortMarker::None;
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

void DataSetModel::setRowIndicator(bool on)
{
    m_rowIndicator = on;
    // Every row section repaints to show or hide the glyph.
    if (m_rowCount > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rowCount - 1);
}

QString DataSetModel::displayText(int row, int column) const
{
    if (!m_dataSet || column < 0 || column >= m_columns.size() || row < 0 || row >= m_rowCount)
        return QString();
    const GridColumn &c = m_columns.at(column);
    const int field = m_fieldIndex.at(column);
    // The row is also checked against the dataset's own count, because m_rowCount may still hold
    // an older count.
    if (field < 0 || row >= m_dataSet->recordCount())
        return QString();
    // A column with keys shows the pick-list entry at the key's position. With keys ["1","2"] and
    // picks ["A","B"], a stored text "2" shows "B". A key not in the list, or a pick list too
    // short, shows an empty text.
    if (!c.keyList.isEmpty()) {
        const int at = int(c.keyList.indexOf(db::valueToText(m_dataSet->value(row, field))));
        return at >= 0 ? c.pickList.value(at) : QString();
    }
    return FormatStoredValue(m_dataSet->rows(), row, field, c.displayFormat);
}

QString DataSetModel::footerText(int column) const
{
    return m_footers.value(column);
}

void DataSetModel::updateFooters()
{
    QStringList footers;
    bool any = false;
    for (int i = 0; i < m_columns.size(); ++i) {
        const GridColumn &c = m_columns.at(i);
        switch (c.footerType) {
        case FooterValueType::None:
            footers << QString();
            break;
        case FooterValueType::StaticText:
            footers << c.footerValue;
            any = true;
            break;
        case FooterValueType::Count:
            // Count is the model's row count, formatted only when footerFormat is set.
            footers << (c.footerFormat.isEmpty() ? QString::number(m_rowCount) : FormatNumber(double(m_rowCount), c.footerFormat));
            any = true;
            break;
        case FooterValueType::Sum: {
            // The dataset keeps its column sums up to date with every write.
            const int field = m_fieldIndex.at(i);
            const DecimalSum sum = m_dataSet && field >= 0 ? m_dataSet->columnSum(field) : DecimalSum();
            // Without a format, the sum shows up to 14 decimals, with trailing zeros dropped and
            // no grouping: 1234.50 shows as 1234.5.
            footers << FormatNumber(sum, c.footerFormat.isEmpty() ? QStringLiteral("0.##############") : c.footerFormat);
            any = true;
            break;
        }
        }
    }
    // Unchanged footers emit nothing.
    if (footers == m_footers)
        return;
    m_footers = footers;
    // footersChanged is emitted only when some column has a footer type other than None; otherwise
    // the texts are stored silently.
    if (any)
        emit footersChanged();
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataSet)
        return QVariant();
    const int row = index.row(), column = index.column();
    if (row >= m_rowCount || column >= m_columns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, column);
    case Qt::TextAlignmentRole: {
        const GridColumn &c = m_columns.at(column);
        // An explicit alignment wins and gets vertical centring when it has none. Otherwise
        // numeric cells of columns without a key list go right, and everything else goes left.
        if (c.alignment)
            return QVariant::fromValue(c.alignment | (c.alignment & Qt::AlignVertical_Mask ? Qt::Alignment() : Qt::AlignVCenter));
        const int field = m_fieldIndex.at(column);
        const bool right = c.keyList.isEmpty() && field >= 0 && row < m_dataSet->recordCount()
            && m_dataSet->rows().cell(row, field).isNumber();
        return QVariant::fromValue((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return m_rowIndicator && section == m_indicatorRow ? QVariant(kCurrentRowGlyph) : QVariant(QString());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return QVariant();
    }
    if (section < 0 || section >= m_columns.size())
        return QVariant();
    const GridColumn &c = m_columns.at(section);
    if (role == Qt::DisplayRole)
        return c.title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.titleAlignment);
    return QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void DataSetModel::sortBy(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // A missing dataset is reported as DbError, which the grid's title click shows as a message.
    if (!m_dataSet)
        throw db::DbError(QStringLiteral("Operation is not allowed when the object is closed."));
    m_dataSet->sort(m_columns.at(column).fieldName, order);
    // Ascending sorts are marked Down and descending sorts Up. The marker is set only after the
    // sort has returned.
    setSortMarker(column, order == Qt::AscendingOrder ? SortMarker::Down : SortMarker::Up);
}
