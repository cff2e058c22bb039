/*
 * Holds the rows of one SELECT in memory and moves a current-row cursor over them with BOF and EOF
 * flags, through the states Inactive, Browse, Edit and Insert. Field objects read and write the
 * current row through the dataset. post writes pending changes back as INSERT or UPDATE
 * statements, and deleteRecord issues a DELETE. These statements target the table named after the
 * first FROM of the query, and updates and deletes pick the row by its ID column. Each
 * notification is passed the missed flag of its kind; enableControls replays the flagged kinds
 * once the last disableControls has been matched.
 */
#include "platform/db/DataSet.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/JetSql.h"
#include "platform/db/SortKeys.h"
#include "platform/db/Values.h"
#include "platform/db/VectorState.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>

namespace db {

namespace {

// What the database layer of the desktop world said of an update that found its row gone.
const QString kRowGone = QStringLiteral(
    "Row cannot be located for updating. Some values may have been changed since it was last read.");

// A null equals only another null, so a field changed from null to 0 or an empty text still counts
// as changed.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

// ---- Field ----

QString Field::name() const
{
    return m_dataSet->fieldName(m_index);
}

// The value comes from whatever row is current at the time of the call, so a Field kept across
// next() reads the new row; with no current row this throws.
QVariant Field::value() const
{
    return m_dataSet->currentValue(m_index);
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::asString() const
{
    return valueToText(value());
}

qint64 Field::asInteger() const
{
    return valueToInteger(value(), name());
}

double Field::asFloat() const
{
    return valueToFloat(value(), name());
}

QDateTime Field::asDateTime() const
{
    return valueToDateTime(value(), name());
}

void Field::setValue(const QVariant &value)
{
    m_dataSet->setCurrentValue(m_index, value);
}

void Field::setAsDateTime(const QDateTime &value)
{
    // An invalid date is stored as null; a valid one is stored as the text form written by
    // dateTimeToText.
    setValue(value.isValid() ? QVariant(dateTimeToText(value)) : QVariant());
}

// ---- DataSet ----

DataSet::DataSet(Connection *connection, QObject *parent) : QObject(parent), m_connection(connection) {}

void DataSet::setCommandText(const QString &sql)
{
    if (active())
        throw DbError(QStringLiteral("Operation is not allowed when the object is open."));
    m_sql = sql;
}

// The rows go into a fresh RowStore and replace the old rows and names only after SQLITE_DONE, so
// a failed read leaves the previous contents untouched. The guard finalizes the statement on every
// path, including the throws.
void DataSet::loadRows(const QString &sql)
{
    // Straight through SQLite: every value goes into its typed cell without a QVariant.
    sqlite3 *handle = m_connection->handle();
    const QByteArray text = translateJetSql(sql).toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)), sql);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(statement, sqlite3_finalize);
    const int columns = sqlite3_column_count(statement);
    QStringList names;
    for (int i = 0; i < columns; ++i)
        names << QString::fromUtf8(sqlite3_column_name(statement, i));
    RowStore rows;
    rows.reset(columns);
    ClearUpperVectorState(); // after the Qt calls above: the rows are read at full speed
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            // Each cell is stored by its own SQLite type, so one column may hold integers, reals
            // and text side by side.
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
                rows.appendInteger(i, sqlite3_column_int64(statement, i));
                break;
            case SQLITE_FLOAT:
                rows.appendReal(i, sqlite3_column_double(statement, i));
                break;
            case SQLITE_TEXT: {
                const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
                // The byte count is used rather than a NUL terminator, so text with embedded NULs
                // is kept whole.
                rows.appendUtf8(i, std::string_view(utf8, size_t(sqlite3_column_bytes(statement, i))));
                break;
            }
            case SQLITE_BLOB: {
                const void *bytes = sqlite3_column_blob(statement, i);
                rows.appendOther(i, QByteArray(static_cast<const char *>(bytes), sqlite3_column_bytes(statement, i)));
                break;
            }
            default:
                rows.appendNull(i);
                break;
            }
        }
    }
    // Any other step result, such as a lock that outlasted the busy timeout, fails the whole load.
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)), sql);
    rows.endLoad();
    m_names = names;
    m_rows = std::move(rows);
}

void DataSet::open()
{
    if (active())
        return;
    if (!m_connection)
        throw DbError(QStringLiteral("No connection is set."), m_sql);
    // A failed load throws before any state changes, so the dataset stays inactive.
    loadRows(m_sql);
    // The cached target table is cleared because the command text may have changed since the last
    // open.
    m_table.clear();
    m_tableColumns.clear();
    m_sortField.clear();
    m_modified.clear();
    m_state = State::Browse;
    // An empty result has no current row (-1) and starts with both BOF and EOF set.
    m_current = isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = isEmpty();
    notify(m_missedChange, &DataSet::rowsReset);
    notify(m_missedState, &DataSet::stateChanged);
    notify(m_missedMove, &DataSet::currentChanged, m_current);
}

void DataSet::close()
{
    if (!active())
        return;
    m_state = State::Inactive;
    m_rows = RowStore();
    m_names.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_modified.clear();
    notify(m_missedChange, &DataSet::rowsReset);
    notify(m_missedState, &DataSet::stateChanged);
}

void DataSet::disableControls()
{
    ++m_disabled;
}

// Extra enable calls at zero are ignored. For example, two disables and one enable emit nothing.
// After a reset the current row is announced again as well, because row indexes may have changed.
void DataSet::enableControls()
{
    if (m_disabled == 0 || --m_disabled > 0)
        return;
    const bool change = std::exchange(m_missedChange, false);
    const bool move = std::exchange(m_missedMove, false);
    const bool state = std::exchange(m_missedState, false);
    if (change)
        emit rowsReset();
    if (state)
        emit stateChanged();
    if (change || move)
        emit currentChanged(m_current);
}

void DataSet::requireActive() const
{
    if (!active())
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."), m_sql);
}

void DataSet::requireRow() const
{
    requireActive();
    if (m_current < 0 || m_current >= recordCount())
        throw DbError(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."), m_sql);
}

// A pending edit or insert is posted before the cursor moves; if the post throws, the cursor stays
// where it was.
void DataSet::setCurrent(int row)
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    const int previous = m_current;
    m_current = row;
    if (previous != m_current)
        notify(m_missedMove, &DataSet::currentChanged, m_current);
}

void DataSet::first()
{
    requireActive();
    setCurrent(isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = isEmpty();
}

void DataSet::last()
{
    requireActive();
    // On an empty dataset recordCount() - 1 gives -1, which means no current row.
    setCurrent(recordCount() - 1);
    m_eof = isEmpty();
    m_bof = isEmpty();
}

void DataSet::next()
{
    requireActive();
    if (m_current + 1 < recordCount()) {
        setCurrent(m_current + 1);
        m_bof = false;
    } else {
        // At the last row the cursor stays put and only EOF is set; for example, with 3 rows and
        // current 2, next() leaves current at 2 and sets EOF.
        m_eof = true;
    }
}

void DataSet::prior()
{
    requireActive();
    if (m_current > 0) {
        setCurrent(m_current - 1);
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void DataSet::setRecNo(int row)
{
    requireActive();
    // An out-of-range row is ignored silently, leaving the cursor and flags unchanged.
    if (row < 0 || row >= recordCount())
        return;
    setCurrent(row);
    m_bof = m_eof = false;
}

int DataSet::fieldIndex(const QString &name) const
{
    // Names match case-insensitively, and the first matching column wins.
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Field DataSet::fieldByName(const QString &name)
{
    requireActive();
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name), m_sql);
    return Field(this, index);
}

Field DataSet::field(int index)
{
    requireActive();
    if (index < 0 || index >= m_names.size())
        throw DbError(QStringLiteral("List index out of bounds (%1)").arg(index), m_sql);
    return Field(this, index);
}

QVariant DataSet::value(int row, int column) const
{
    // Unlike currentValue, this never throws; a closed dataset has no names, so every call then
    // returns null.
    if (row < 0 || row >= recordCount() || column < 0 || column >= m_names.size())
        return QVariant();
    return m_rows.value(row, column);
}

DecimalSum DataSet::columnSum(int column) const
{
    if (column < 0 || column >= m_rows.columnCount())
        return DecimalSum();
    return m_rows.sum(column);
}

QVariant DataSet::currentValue(int column) const
{
    requireRow();
    return m_rows.value(m_current, column);
}

void DataSet::setCurrentValue(int column, const QVariant &value)
{
    requireRow();
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("Dataset not in edit or insert mode"), m_sql);
    // The new value goes into the row store at once; post later decides which of the recorded
    // columns are actually written.
    m_rows.setValue(m_current, column, value);
    m_modified.insert(column);
    notify(m_missedChange, &DataSet::rowChanged, m_current);
}

QString DataSet::updateTable() const
{
    // Example: "SELECT * FROM [Items] WHERE ..." yields "Items". Only the first FROM is read, so a
    // join updates its first table.
    static const QRegularExpression fromTable(QStringLiteral("\\bfrom\\s+\\[?([A-Za-z_][A-Za-z0-9_]*)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = fromTable.match(m_sql);
    return match.hasMatch() ? match.captured(1) : QString();
}

void DataSet::loadTableColumns()
{
    if (!m_table.isEmpty())
        return;
    const QString table = updateTable();
    if (table.isEmpty())
        throw DbError(QStringLiteral("The query names no table to update."), m_sql);
    QSqlQuery query(m_connection->database());
    if (!query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        throw DbError(SqlErrorReason(query.lastError()), m_sql);
    QStringList columns;
    while (query.next())
        columns << query.value(1).toString().toLower();
    if (columns.isEmpty())
        throw DbError(QStringLiteral("Table '%1' does not exist.").arg(table), m_sql);
    // Kept only once known, so a failed look-up is tried again by the next write.
    m_table = table;
    m_tableColumns = columns;
}

void DataSet::edit()
{
    requireRow();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    // The row is saved only on entering Edit; a second edit() keeps the first snapshot.
    m_saved = m_rows.row(m_current);
    m_modified.clear();
    m_state = State::Edit;
    notify(m_missedState, &DataSet::stateChanged);
}

void DataSet::append()
{
    requireActive();
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // The new row is appended at the end, so the insert position is always recordCount() - 1.
    m_rows.appendRow();
    const int row = recordCount() - 1;
    m_modified.clear();
    m_state = State::Insert;
    notify(m_missedChange, &DataSet::rowInserted, row);
    m_current = row;
    m_bof = m_eof = false;
    notify(m_missedMove, &DataSet::currentChanged, row);
    notify(m_missedState, &DataSet::stateChanged);
}

void DataSet::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    loadTableColumns();
    QStringList columns;
    QVariantList values;
    for (int column : std::as_const(m_modified)) {
        // Columns that the table lacks, such as computed or joined ones, are skipped, and so is
        // ID, which the database assigns.
        if (!m_tableColumns.contains(m_names.at(column).toLower()) || m_names.at(column).compare(u"ID", Qt::CaseInsensitive) == 0)
            continue;
        // An edit writes only what changed since edit(): a field that another program changed
        // meanwhile keeps that change when this window set it to the value it already showed.
        if (m_state == State::Edit && sameValue(savedValue(column), m_rows.value(m_current, column)))
            continue;
        columns << m_names.at(column);
        values << m_rows.value(m_current, column);
    }
    QSqlQuery query(m_connection->database());
    QString sql;
    const int idColumn = fieldIndex(QStringLiteral("ID"));
    if (m_state == State::Insert) {
        if (columns.isEmpty()) {
            // An insert with no written values still creates a row, with every column taking its
            // default.
            sql = QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(m_table);
        } else {
            QStringList quoted, marks;
            for (const QString &c : std::as_const(columns)) {
                quoted << QStringLiteral("\"%1\"").arg(c);
                marks << QStringLiteral("?");
            }
            sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(m_table, quoted.join(u','), marks.join(u','));
        }
    } else {
        if (idColumn < 0)
            throw DbError(QStringLiteral("The rows of this query carry no ID to update by."), m_sql);
        if (columns.isEmpty()) {
            // An edit that changed nothing still checks that the row exists, so a row deleted
            // elsewhere fails here the same way as a real update would.
            requireStoredRow(savedValue(idColumn));
            m_state = State::Browse;
            m_modified.clear();
            notify(m_missedState, &DataSet::stateChanged);
            return;
        }
        QStringList sets;
        for (const QString &c : std::as_const(columns))
            sets << QStringLiteral("\"%1\"=?").arg(c);
        // The WHERE clause uses the ID saved by edit(), not the one now held in the row.
        sql = QStringLiteral("UPDATE \"%1\" SET %2 WHERE ID=?").arg(m_table, sets.join(u','));
        values << savedValue(idColumn);
    }
    if (!query.prepare(sql))
        throw DbError(SqlErrorReason(query.lastError()), sql);
    for (const QVariant &v : std::as_const(values))
        query.addBindValue(v);
    if (!query.exec())
        throw DbError(SqlErrorReason(query.lastError()), sql);
    // Zero affected rows means the row has gone; the dataset stays in Edit, so the caller can
    // still cancel.
    if (m_state == State::Edit && query.numRowsAffected() == 0)
        throw DbError(kRowGone, sql);
    if (m_state == State::Insert) {
        // The query is finished before the re-read, which runs a second statement on the same
        // connection.
        const qint64 id = query.lastInsertId().toLongLong();
        query.finish();
        reselectRow(m_current, id);
    }
    m_state = State::Browse;
    m_modified.clear();
    notify(m_missedChange, &DataSet::rowChanged, m_current);
    notify(m_missedState, &DataSet::stateChanged);
}

void DataSet::requireStoredRow(const QVariant &id)
{
    QSqlQuery query(m_connection->database());
    const QString sql = QStringLiteral("SELECT 1 FROM \"%1\" WHERE ID=?").arg(m_table);
    if (!query.prepare(sql))
        throw DbError(SqlErrorReason(query.lastError()), sql);
    query.addBindValue(id);
    if (!query.exec())
        throw DbError(SqlErrorReason(query.lastError()), sql);
    if (!query.next())
        throw DbError(kRowGone, sql);
}

// The row is found by rowid from lastInsertId. If the select fails or finds nothing, the values as
// typed are kept without an error.
void DataSet::reselectRow(int row, qint64 rowid)
{
    // Read the stored row back, so defaults and the new ID show in the dataset.
    QStringList wanted;
    QVector<int> columns;
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_tableColumns.contains(m_names.at(i).toLower())) {
            wanted << QStringLiteral("\"%1\"").arg(m_names.at(i));
            columns << i;
        }
    }
    if (wanted.isEmpty())
        return;
    QSqlQuery query(m_connection->database());
    if (query.exec(QStringLiteral("SELECT %1 FROM \"%2\" WHERE rowid=%3").arg(wanted.join(u','), m_table).arg(rowid))
        && query.next()) {
        for (int i = 0; i < columns.size(); ++i)
            m_rows.setValue(row, columns.at(i), query.value(i));
    }
}

void DataSet::cancel()
{
    if (m_state == State::Edit) {
        // Edit restores the snapshot from edit(); Insert drops the appended row; in Browse nothing
        // happens.
        m_rows.setRow(m_current, m_saved);
        m_state = State::Browse;
        m_modified.clear();
        notify(m_missedChange, &DataSet::rowChanged, m_current);
        notify(m_missedState, &DataSet::stateChanged);
    } else if (m_state == State::Insert) {
        m_state = State::Browse;
        m_modified.clear();
        removeCurrentRow();
        notify(m_missedState, &DataSet::stateChanged);
    }
}

void DataSet::removeCurrentRow()
{
    const int row = m_current;
    m_rows.removeRow(row);
    notify(m_missedChange, &DataSet::rowRemoved, row);
    // The cursor keeps its index, landing on the following row, or on the new last row when the
    // last row was removed; for example, removing row 2 of 3 leaves current at 1.
    m_current = isEmpty() ? -1 : std::min<int>(row, recordCount() - 1);
    m_eof = m_bof = isEmpty();
    notify(m_missedMove, &DataSet::currentChanged, m_current);
}

void DataSet::deleteRecord()
{
    requireRow();
    // A row not yet inserted is only discarded, and the database is not touched.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // Cancelling first restores the saved values, so the DELETE uses the ID the row was read with.
    if (m_state == State::Edit)
        cancel();
    loadTableColumns();
    const int idColumn = fieldIndex(QStringLiteral("ID"));
    if (idColumn < 0)
        throw DbError(QStringLiteral("The rows of this query carry no ID to delete by."), m_sql);
    QSqlQuery query(m_connection->database());
    const QString sql = QStringLiteral("DELETE FROM \"%1\" WHERE ID=?").arg(m_table);
    if (!query.prepare(sql))
        throw DbError(SqlErrorReason(query.lastError()), sql);
    query.addBindValue(m_rows.value(m_current, idColumn));
    if (!query.exec())
        throw DbError(SqlErrorReason(query.lastError()), sql);
    removeCurrentRow();
}

void DataSet::sort(const QString &fieldName, Qt::SortOrder order)
{
    requireActive();
    const int column = fieldIndex(fieldName);
    if (column < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(fieldName), m_sql);
    // Pending changes are posted first, so the sort keys see the stored values.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    const std::vector<SortKey> keys = SortKeys(m_rows, column);
    std::vector<int> permutation(static_cast<size_t>(recordCount()));
    std::iota(permutation.begin(), permutation.end(), 0);
    // The sort is stable, so equal keys keep their current order in both directions. For example,
    // keys [2, 1, 2] sorted ascending give the permutation [1, 0, 2].
    if (order == Qt::AscendingOrder)
        std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    else
        std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) { return keys[size_t(b)] < keys[size_t(a)]; });
    int newCurrent = -1;
    // permutation[i] is the old index now at position i; in the example, current 0 moves to
    // position 1.
    for (size_t i = 0; i < permutation.size(); ++i)
        if (permutation[i] == m_current)
            newCurrent = int(i);
    m_rows.permute(permutation);
    m_sortField = m_names.at(column);
    m_sortOrder = order;
    m_current = newCurrent;
    notify(m_missedChange, &DataSet::rowsReset);
    notify(m_missedMove, &DataSet::currentChanged, m_current);
}

QVariant DataSet::savedValue(int column) const
{
    // With no edit() snapshot, m_saved is short and every saved value reads as null.
    if (column < 0 || size_t(column) >= m_saved.size())
        return QVariant();
    return m_rows.valueOf(column, m_saved[size_t(column)]);
}

} // namespace db
