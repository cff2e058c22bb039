/*
 * Holds a query's rows column by column as typed Cells: numbers sit in the cell itself, texts in
 * the two stored date forms are packed into yyyyMMddHHmmss numbers, and other texts and values go
 * into per-column pools that the cell indexes into. Loading appends one value per column through
 * the append methods, sharing repeated UTF-8 texts through a look-up table. endLoad then drops
 * that table and takes the row count from the first column. setValue, setRow and removeRow call
 * beforeWrite and afterWrite around each write, so a column sum that sum() has already computed is
 * corrected in place rather than recomputed.
 */
#include "platform/db/RowStore.h"

#include <QDate>

#include <algorithm>

namespace db {

namespace {

// After this many texts a column that repeats less than one text in four stops pooling: the
// look-up would cost more than the copies it saves.
constexpr size_t kPoolProbe = 2048;

// Reads `count` decimal digits starting at `at`, and gives -1 as soon as one of them is not 0-9,
// so "2O24" gives -1; the caller must make sure at + count stays within s.
int digits(std::string_view s, size_t at, size_t count)
{
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Writes `value` as exactly `count` digits, filled from the right and zero-padded, so 7 with count
// 2 becomes "07"; digits beyond `count` are dropped.
void putDigits(QChar *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
}

} // namespace

Cell ParseStoredDate(std::string_view s)
{
    Cell cell;
    cell.kind = CellKind::Text;
    // The size test comes first, so s[4] and s[7] are read only from a string that is 10 or 19
    // characters long.
    if ((s.size() != 10 && s.size() != 19) || s[4] != '-' || s[7] != '-')
        return cell;
    const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    // QDate::isValid also rejects days the month lacks, such as 2023-02-29, which then stays a
    // plain text.
    if (year < 0 || month < 0 || day < 0 || !QDate::isValid(year, month, day))
        return cell;
    int hour = 0, minute = 0, second = 0;
    if (s.size() == 19) {
        if (s[10] != ' ' || s[13] != ':' || s[16] != ':')
            return cell;
        hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return cell;
    }
    // "2024-03-05 14:07:09" packs to 20240305140709; a bare day packs with a zero time, and only
    // the kind tells it from midnight.
    cell.packed = ((((qint64(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
    cell.kind = s.size() == 19 ? CellKind::DateTime : CellKind::Date;
    return cell;
}

namespace {

struct DateParts {
    int year, month, day, hour, minute, second;
};

// The reverse of the packing in ParseStoredDate: the low six digits are the time and the rest are
// the day, month and year.
DateParts unpack(qint64 p) // yyyyMMddHHmmss
{
    DateParts d;
    d.second = int(p % 100), d.minute = int(p / 100 % 100), d.hour = int(p / 10000 % 100);
    p /= 1000000;
    d.day = int(p % 100), d.month = int(p / 100 % 100), d.year = int(p / 10000);
    return d;
}

} // namespace

QString StoredDateText(const Cell &cell)
{
    const DateParts d = unpack(cell.packed);
    // The length follows the kind; the string can start uninitialised because every one of its 10
    // or 19 characters is written below.
    QString out(cell.kind == CellKind::DateTime ? 19 : 10, Qt::Uninitialized);
    QChar *c = out.data();
    putDigits(c, d.year, 4);
    c[4] = u'-';
    putDigits(c + 5, d.month, 2);
    c[7] = u'-';
    putDigits(c + 8, d.day, 2);
    if (cell.kind == CellKind::DateTime) {
        c[10] = u' ';
        putDigits(c + 11, d.hour, 2);
        c[13] = u':';
        putDigits(c + 14, d.minute, 2);
        c[16] = u':';
        putDigits(c + 17, d.second, 2);
    }
    return out;
}

QDateTime StoredDateTime(const Cell &cell)
{
    const DateParts d = unpack(cell.packed);
    // Built in UTC, so the parts come back unchanged and are never shifted through the machine's
    // local zone.
    return QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second), Qt::UTC);
}

void RowStore::reset(int columns)
{
    m_columns.clear();
    // Clearing before resizing gives every column a fresh default state: empty pools, pooling on
    // and no valid sum.
    m_columns.resize(size_t(columns));
    m_rows = 0;
}

QVariant RowStore::valueOf(int column, const Cell &cell) const
{
    const Column &c = m_columns[size_t(column)];
    switch (cell.kind) {
    case CellKind::Null:
        return QVariant();
    case CellKind::Integer:
        return QVariant(qlonglong(cell.integer));
    case CellKind::Real:
        return QVariant(cell.real);
    case CellKind::Text:
        return QVariant(c.texts.at(cell.index));
    case CellKind::Date:
    case CellKind::DateTime:
        return QVariant(StoredDateText(cell));
    case CellKind::Other:
        return c.others.at(cell.index);
    }
    return QVariant();
}

// Unlike appendUtf8, this does not look the text up in the pool, so each written text gets a new
// pool entry.
Cell RowStore::textCell(Column &column, const QString &given)
{
    // A text is never NULL: Qt would bind a null QString as NULL, so "" is kept as a real empty text.
    const QString text = given.isNull() ? QStringLiteral("") : given;
    if (text.size() == 10 || text.size() == 19) {
        const QByteArray latin = text.toLatin1();
        Cell date = ParseStoredDate(std::string_view(latin.constData(), size_t(latin.size())));
        // A text is kept as a date only if it reads back identical, so a text that merely looks
        // like a date, or one whose characters toLatin1 could not carry, stays a text.
        if (date.kind != CellKind::Text && StoredDateText(date) == text)
            return date;
    }
    Cell cell;
    cell.kind = CellKind::Text;
    cell.index = column.texts.size();
    column.texts.append(text);
    return cell;
}

void RowStore::setValue(int row, int column, const QVariant &value)
{
    Column &c = m_columns[size_t(column)];
    Cell &target = c.cells[size_t(row)];
    // The old cell's number comes off the kept sum before the cell is overwritten; afterWrite adds
    // the new one afterwards.
    beforeWrite(c, target);
    Cell cell;
    if (value.isNull()) {
        cell.kind = CellKind::Null;
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            cell.kind = CellKind::Integer;
            cell.integer = value.toLongLong();
            break;
        case QMetaType::ULongLong:
            cell.kind = CellKind::Integer;
            // A value above the qint64 maximum wraps to a negative integer through this cast.
            cell.integer = qint64(value.toULongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            cell.kind = CellKind::Real;
            cell.real = value.toDouble();
            break;
        case QMetaType::QString:
            cell = textCell(c, value.toString());
            break;
        default:
            cell.kind = CellKind::Other;
            cell.index = c.others.size();
            c.others.append(value);
            break;
        }
    }
    target = cell;
    afterWrite(c, target);
}

void RowStore::appendNull(int column)
{
    m_columns[size_t(column)].cells.emplace_back();
}

void RowStore::appendInteger(int column, qint64 value)
{
    Cell cell;
    cell.kind = CellKind::Integer;
    cell.integer = value;
    m_columns[size_t(column)].cells.push_back(cell);
}

void RowStore::appendReal(int column, double value)
{
    Cell cell;
    cell.kind = CellKind::Real;
    cell.real = value;
    m_columns[size_t(column)].cells.push_back(cell);
}

void RowStore::appendUtf8(int column, std::string_view utf8)
{
    Column &c = m_columns[size_t(column)];
    // Parsing comes first, so a date-form text never enters the text pool.
    Cell cell = ParseStoredDate(utf8);
    if (cell.kind == CellKind::Text) {
        if (c.pooling) {
            const auto found = c.seen.find(utf8);
            if (found != c.seen.end()) {
                cell.index = found->second;
            } else {
                cell.index = c.texts.size();
                c.texts.append(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
                c.seen.emplace(std::string(utf8), cell.index);
                // This check runs only when a new distinct text is added. With 2048 cells and 1600
                // distinct texts, 1600 * 4 = 6400 exceeds 2048 * 3 = 6144, so pooling stops.
                if (c.cells.size() >= kPoolProbe && c.seen.size() * 4 > c.cells.size() * 3) {
                    c.pooling = false;
                    // Texts already pooled keep their indices; every later text of this column is
                    // appended without a look-up.
                    c.seen = {};
                }
            }
        } else {
            cell.index = c.texts.size();
            c.texts.append(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        }
    }
    c.cells.push_back(cell);
}

void RowStore::appendOther(int column, const QVariant &value)
{
    Column &c = m_columns[size_t(column)];
    Cell cell;
    cell.kind = CellKind::Other;
    cell.index = c.others.size();
    c.others.append(value);
    c.cells.push_back(cell);
}

void RowStore::endLoad()
{
    for (Column &c : m_columns) {
        // The append methods do not maintain sums, so each sum is marked stale and recomputed on
        // the next sum() call.
        c.seen = {};
        c.sumValid = false;
    }
    // Assumes every column received the same number of appends; only the first column is counted.
    m_rows = m_columns.empty() ? 0 : int(m_columns.front().cells.size());
}

void RowStore::appendRow()
{
    // The sum stays valid without an update, because a NULL adds nothing to it.
    for (Column &c : m_columns)
        c.cells.emplace_back(); // a NULL adds nothing to a sum
    ++m_rows;
}

void RowStore::removeRow(int row)
{
    for (Column &c : m_columns) {
        beforeWrite(c, c.cells[size_t(row)]);
        // Erasing shifts every later row up by one.
        c.cells.erase(c.cells.begin() + row);
    }
    --m_rows;
}

std::vector<Cell> RowStore::row(int row) const
{
    std::vector<Cell> cells;
    cells.reserve(m_columns.size());
    for (const Column &c : m_columns)
        cells.push_back(c.cells[size_t(row)]);
    return cells;
}

void RowStore::setRow(int row, const std::vector<Cell> &cells)
{
    // Stops at the shorter of the store and `cells`. The cells' text indices refer to this
    // column's pools, so they should come from row() of this same store.
    for (size_t i = 0; i < m_columns.size() && i < cells.size(); ++i) {
        Column &c = m_columns[i];
        beforeWrite(c, c.cells[size_t(row)]);
        c.cells[size_t(row)] = cells[i];
        afterWrite(c, cells[i]);
    }
}

// `order` must hold valid old row numbers; the kept sums are left as they are, which holds only
// when `order` is a permutation.
void RowStore::permute(const std::vector<int> &order)
{
    for (Column &c : m_columns) {
        std::vector<Cell> sorted;
        sorted.reserve(order.size());
        for (int from : order)
            sorted.push_back(c.cells[size_t(from)]);
        c.cells = std::move(sorted);
    }
}

// Integer and Real cells count directly. Texts and other values count when their trimmed text
// parses as a double, so " 12.5 " counts as 12.5. Null and date cells never count.
bool RowStore::numberOf(const Column &column, const Cell &cell, double &number) const
{
    bool ok = false;
    if (cell.isNumber()) {
        number = cell.number();
        return true;
    }
    switch (cell.kind) {
    case CellKind::Text:
        number = column.texts.at(cell.index).trimmed().toDouble(&ok);
        return ok;
    case CellKind::Other:
        number = column.others.at(cell.index).toString().trimmed().toDouble(&ok);
        return ok;
    default:
        return false;
    }
}

void RowStore::beforeWrite(Column &column, const Cell &old)
{
    // While no sum is valid, nothing is maintained; sum() computes the total lazily from all cells
    // instead.
    if (double number = 0; column.sumValid && numberOf(column, old, number))
        column.sum.subtract(number);
}

void RowStore::afterWrite(Column &column, const Cell &now)
{
    if (double number = 0; column.sumValid && numberOf(column, now, number))
        column.sum.add(number);
}

DecimalSum RowStore::sum(int column) const
{
    const Column &c = m_columns[size_t(column)];
    // The first call sums every cell and caches the result through the mutable members; later
    // writes keep it current.
    if (!c.sumValid) {
        DecimalSum total;
        for (const Cell &cell : c.cells)
            if (double number = 0; numberOf(c, cell, number))
                total.add(number);
        c.sum = total;
        c.sumValid = true;
    }
    return c.sum;
}

} // namespace db
