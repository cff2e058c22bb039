#pragma once

#include "platform/text/DecimalSum.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {

// What one stored value is. Texts in the stored date forms ("yyyy-MM-dd" and
// "yyyy-MM-dd HH:mm:ss") are kept as dates, parsed once when the row is loaded or written.
enum class CellKind : quint8 { Null, Integer, Real, Text, Date, DateTime, Other };

struct Cell {
    union {
        qint64 integer;
        double real;
        qint64 packed; // a date as yyyyMMddHHmmss
        qint64 index;  // of a text (or other value) in the column's pool
    };
    CellKind kind = CellKind::Null;

    Cell() : integer(0) {}
    bool isNumber() const { return kind == CellKind::Integer || kind == CellKind::Real; }
    bool isDate() const { return kind == CellKind::Date || kind == CellKind::DateTime; }
    double number() const { return kind == CellKind::Real ? real : double(integer); } // for isNumber()
};

// The rows of a query held column by column in typed cells, each distinct text of a column
// stored once. 10^5 rows of a dozen columns take a few tens of MB and sort without touching
// a QVariant.
class RowStore {
public:
    void reset(int columns);
    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }

    const Cell &cell(int row, int column) const { return m_columns[size_t(column)].cells[size_t(row)]; }
    const QString &text(int column, qint64 index) const { return m_columns[size_t(column)].texts.at(index); }

    // The value as the database driver would have given it: NULL, qint64, double or text.
    QVariant value(int row, int column) const { return valueOf(column, cell(row, column)); }
    QVariant valueOf(int column, const Cell &cell) const;
    void setValue(int row, int column, const QVariant &value);

    // Loading: a row at a time, each value appended to its column in order.
    void appendNull(int column);
    void appendInteger(int column, qint64 value);
    void appendReal(int column, double value);
    void appendUtf8(int column, std::string_view utf8);
    void appendOther(int column, const QVariant &value);
    void endLoad(); // drops the look-up tables used while loading

    void appendRow();               // all NULL
    void removeRow(int row);
    std::vector<Cell> row(int row) const;
    void setRow(int row, const std::vector<Cell> &cells);
    void permute(const std::vector<int> &order); // new row i = old row order[i]

    // The exact sum of a column's numbers (texts that read as numbers count, others do not),
    // kept up to date by every write once it has been asked for.
    DecimalSum sum(int column) const;

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    struct Column {
        std::vector<Cell> cells;
        QVector<QString> texts;
        QVector<QVariant> others;
        // While loading: each distinct UTF-8 text once, as long as repeats are common.
        std::unordered_map<std::string, qint64, TextHash, std::equal_to<>> seen;
        bool pooling = true;
        mutable bool sumValid = false;
        mutable DecimalSum sum;
    };

    Cell textCell(Column &column, const QString &text);
    // False for a cell that adds nothing to a sum.
    bool numberOf(const Column &column, const Cell &cell, double &number) const;
    void beforeWrite(Column &column, const Cell &old);
    void afterWrite(Column &column, const Cell &now);

    std::vector<Column> m_columns;
    int m_rows = 0;
};

// Parses a stored date text; kind Text when it is not one of the two stored forms.
Cell ParseStoredDate(std::string_view utf8);
// The stored text of a date cell.
QString StoredDateText(const Cell &cell);
// A date cell as a zone-free (UTC) date-time.
QDateTime StoredDateTime(const Cell &cell);

} // namespace db
