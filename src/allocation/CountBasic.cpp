#include "allocation/CustCountEngine.h"

#include "allocation/CountCells.h"
#include "allocation/CountLiteral.h"
#include "allocation/CountTotals.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

namespace {

std::string utf8Of(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

// One side of the subtree sums (categories, departments or employees). The codes that start
// with a prefix P are exactly those from P up to, not including, P with its last byte raised;
// the bounds of all prefixes asked for cut the sorted codes into buckets, and every prefix is a
// run of whole buckets.
class PrefixAxis {
public:
    explicit PrefixAxis(const std::vector<QString> &prefixes)
    {
        for (const QString &prefix : prefixes) {
            if (prefix.isEmpty())
                continue;
            const std::string low = utf8Of(prefix);
            m_bounds.push_back(low);
            m_bounds.push_back(successor(low));
        }
        std::sort(m_bounds.begin(), m_bounds.end());
        m_bounds.erase(std::unique(m_bounds.begin(), m_bounds.end()), m_bounds.end());
    }

    int buckets() const { return int(m_bounds.size()) + 1; }
    int bucketOf(const std::string &code) const
    {
        return int(std::upper_bound(m_bounds.begin(), m_bounds.end(), code) - m_bounds.begin());
    }
    // The buckets [first, last) of the codes that start with `prefix`.
    std::pair<int, int> range(const QString &prefix) const
    {
        if (prefix.isEmpty())
            return {0, buckets()};
        const std::string low = utf8Of(prefix);
        return {indexOf(low) + 1, indexOf(successor(low)) + 1};
    }

private:
    // Plain codes are ASCII, so their last byte can be raised without a carry.
    static std::string successor(std::string code)
    {
        code.back() = char(static_cast<unsigned char>(code.back()) + 1);
        return code;
    }
    int indexOf(const std::string &bound) const
    {
        return int(std::lower_bound(m_bounds.begin(), m_bounds.end(), bound) - m_bounds.begin());
    }

    std::vector<std::string> m_bounds;
};

// Sums over buckets of categories × buckets of the other side, turned into running sums so
// that the sum over any rectangle of buckets takes four look-ups. `Sum` is a plain count of
// cents while every amount is whole cents, and the two parts of a DecimalSum otherwise; both
// wrap, so differences come back exact. No rectangle holds more than every amount, so the
// bound of all of them bounds each one.
template <typename Sum>
class PrefixGrid {
public:
    PrefixGrid(int rows, int columns, std::uint64_t bound)
        : m_columns(columns + 1), m_sums(size_t(rows + 1) * size_t(columns + 1)), m_bound(bound)
    {
    }

    void add(int row, int column, const DecimalSum::Parts &parts)
    {
        if constexpr (std::is_same_v<Sum, DecimalSum::Parts>)
            at(row + 1, column + 1) += parts;
        else
            at(row + 1, column + 1) += parts.cents;
    }
    void accumulate()
    {
        const int rows = int(m_sums.size() / size_t(m_columns));
        for (int r = 1; r < rows; ++r)
            for (int c = 1; c < m_columns; ++c) {
                Sum &sum = at(r, c);
                sum += at(r - 1, c);
                sum += at(r, c - 1);
                sum -= at(r - 1, c - 1);
            }
    }
    DecimalSum sum(std::pair<int, int> rows, std::pair<int, int> columns) const
    {
        Sum sum = at(rows.second, columns.second);
        sum -= at(rows.first, columns.second);
        sum -= at(rows.second, columns.first);
        sum += at(rows.first, columns.first);
        if constexpr (std::is_same_v<Sum, DecimalSum::Parts>)
            return DecimalSum::fromParts(sum, m_bound);
        else
            return DecimalSum::fromParts(DecimalSum::Parts{sum, 0}, m_bound);
    }

private:
    Sum &at(int row, int column) { return m_sums[size_t(row) * size_t(m_columns) + size_t(column)]; }
    const Sum &at(int row, int column) const { return m_sums[size_t(row) * size_t(m_columns) + size_t(column)]; }

    int m_columns;
    std::vector<Sum> m_sums;
    std::uint64_t m_bound;
};

// The cells of exact codes: category = K and department = R without an employee, or
// category = K and employee = R.
class ExactCells {
public:
    explicit ExactCells(const CountTotals &totals) : m_totals(totals) {}

    int codeOf(const CountColumn &column) const
    {
        return column.leaf ? m_totals.empCodes().find(column.code) : m_totals.departCodes().find(column.code);
    }
    DecimalSum cell(int cust, const CountColumn &column, int code) const
    {
        return column.leaf ? m_totals.byEmployee().at(cust, code) : m_totals.byDepartmentAlone().at(cust, code);
    }

private:
    const CountTotals &m_totals;
};

// The cells of whole subtrees: category like K% against department like R% (any employee or
// none) or employee like R%, for plain codes.
template <typename Sum>
class SubtreeCells {
public:
    SubtreeCells(const CountTotals &totals, const QVector<QString> &rows, const QVector<CountColumn> &columns)
        : m_cust(plain(rows, [](const QString &) { return true; }, [](const QString &code) { return code; })),
          m_depart(plain(columns, [](const CountColumn &c) { return !c.leaf; }, [](const CountColumn &c) { return c.code; })),
          m_emp(plain(columns, [](const CountColumn &c) { return c.leaf; }, [](const CountColumn &c) { return c.code; })),
          m_byDepartment(m_cust.buckets(), m_depart.buckets(), totals.byDepartment().bound()),
          m_byEmployee(m_cust.buckets(), m_emp.buckets(), totals.byEmployee().bound())
    {
        const std::vector<int> custBucket = bucketsOf(totals.custCodes(), m_cust);
        const std::vector<int> departBucket = bucketsOf(totals.departCodes(), m_depart);
        const std::vector<int> empBucket = bucketsOf(totals.empCodes(), m_emp);
        totals.byDepartment().forEach([&](int cust, int depart, const DecimalSum::Parts &parts) {
            m_byDepartment.add(custBucket[size_t(cust)], departBucket[size_t(depart)], parts);
        });
        totals.byEmployee().forEach([&](int cust, int emp, const DecimalSum::Parts &parts) {
            m_byEmployee.add(custBucket[size_t(cust)], empBucket[size_t(emp)], parts);
        });
        m_byDepartment.accumulate();
        m_byEmployee.accumulate();
    }

    using Range = std::pair<int, int>;
    Range rowRange(const QString &custCode) const { return m_cust.range(custCode); }
    Range columnRange(const CountColumn &column) const
    {
        return column.leaf ? m_emp.range(column.code) : m_depart.range(column.code);
    }
    DecimalSum cell(Range rows, const CountColumn &column, Range columns) const
    {
        return column.leaf ? m_byEmployee.sum(rows, columns) : m_byDepartment.sum(rows, columns);
    }

private:
    template <typename List, typename Take, typename Code>
    static std::vector<QString> plain(const List &list, Take take, Code code)
    {
        std::vector<QString> prefixes;
        for (const auto &item : list)
            if (take(item) && IsPlainCode(code(item)))
                prefixes.push_back(code(item));
        return prefixes;
    }
    static std::vector<int> bucketsOf(const CountCodes &codes, const PrefixAxis &axis)
    {
        std::vector<int> buckets(size_t(codes.size()));
        for (int id = 0; id < codes.size(); ++id)
            buckets[size_t(id)] = axis.bucketOf(codes.text(id));
        return buckets;
    }

    PrefixAxis m_cust;
    PrefixAxis m_depart;
    PrefixAxis m_emp;
    PrefixGrid<Sum> m_byDepartment;
    PrefixGrid<Sum> m_byEmployee;
};

} // namespace

CountFillResult FillBasicTable(db::Connection &connection, const CountLayout &layout, const CountPeriod &period,
                               bool includeSub, StringTable &table, const std::atomic<bool> *cancel,
                               const CountProgress &progress)
{
    CountFillResult result;
    const QVector<CountColumn> columns = CountDataColumns(table, layout);
    const QVector<QString> rows = CountDataRows(table, layout);
    const CountRun run(cancel, progress, int(columns.size()));
    if (run.cancelled()) {
        result.cancelled = true;
        return result;
    }

    CountTotals totals;
    try {
        const int sums = CountTotals::ByEmployee | (includeSub ? CountTotals::ByDepartment : CountTotals::ByDepartmentAlone);
        if (!totals.read(connection, period, sums, cancel)) {
            result.cancelled = true;
            return result;
        }
    } catch (const db::DbError &) {
        result.databaseFailure = true;
        return result;
    }
    if (totals.overflowed()) {
        result.amountOverflow = true;
        return result;
    }

    const QString zero = QStringLiteral("0.00"); // shared by the many empty cells
    const auto textOf = [&zero](const DecimalSum &money) { return money.isZero() ? zero : money.text(); };

    db::DataSet dstemp(&connection); // for the codes a Like would not read plainly
    std::optional<ExactCells> exact;
    std::optional<SubtreeCells<std::uint64_t>> subtreeCents;
    std::optional<SubtreeCells<DecimalSum::Parts>> subtreeMoney;
    using Range = std::pair<int, int>;
    const auto subtreeCell = [&](Range categories, const CountColumn &column, Range others) {
        return subtreeCents ? subtreeCents->cell(categories, column, others) : subtreeMoney->cell(categories, column, others);
    };
    const auto columnRange = [&](const CountColumn &column) {
        return subtreeCents ? subtreeCents->columnRange(column) : subtreeMoney->columnRange(column);
    };
    std::vector<int> custIds;
    std::vector<std::optional<Range>> rowRanges; // none where a Like would not read the code plainly
    if (includeSub) {
        if (totals.anyInexact())
            subtreeMoney.emplace(totals, rows, columns);
        else
            subtreeCents.emplace(totals, rows, columns);
        for (const QString &code : rows) {
            if (!IsPlainCode(code))
                rowRanges.emplace_back();
            else
                rowRanges.emplace_back(subtreeCents ? subtreeCents->rowRange(code) : subtreeMoney->rowRange(code));
        }
    } else {
        exact.emplace(totals);
        for (const QString &code : rows)
            custIds.push_back(totals.custCodes().find(code));
    }

    // The cells' texts are rounded; when some amount was not whole cents, sums of cells (the
    // charts') need their exact values too.
    CountExactCells &exactCells = result.exact;
    if (totals.anyInexact()) {
        const std::uint64_t bound = totals.byDepartment().bound() + totals.byDepartmentAlone().bound()
            + totals.byEmployee().bound();
        if (bound <= DecimalSum::kMaxCents / 8) {
            exactCells.columns = int(columns.size());
            exactCells.parts.resize(size_t(rows.size()) * size_t(columns.size()));
            exactCells.bound = bound * 8; // cells added and taken from one another a few times over
        }
    }
    const auto cellText = [&](int c, int r, const DecimalSum &sum) {
        if (!exactCells.parts.empty())
            exactCells.parts[size_t(r) * size_t(exactCells.columns) + size_t(c)] = sum.parts();
        return textOf(sum);
    };

    for (int c = 0; c < columns.size(); ++c) {
        if (run.cancelled()) {
            result.cancelled = true;
            return result;
        }
        const CountColumn &column = columns[c];
        const bool plainColumn = IsPlainCode(column.code);
        const int code = exact ? exact->codeOf(column) : -1;
        const Range range = !exact && plainColumn ? columnRange(column) : Range();
        for (int r = 0; r < rows.size(); ++r) {
            QString text;
            if (exact) {
                text = cellText(c, r, exact->cell(custIds[size_t(r)], column, code));
            } else if (plainColumn && rowRanges[size_t(r)]) {
                text = cellText(c, r, subtreeCell(*rowRanges[size_t(r)], column, range));
            } else {
                if (run.cancelled()) { // a statement per cell: look between them
                    result.cancelled = true;
                    return result;
                }
                try {
                    const DecimalSum sum = SumAmounts(dstemp, BasicCellSql(rows[r], column.code, column.leaf, includeSub, period));
                    if (sum.overflowed()) {
                        result.amountOverflow = true;
                        return result;
                    }
                    text = cellText(c, r, sum);
                } catch (const db::DbError &) {
                    result.databaseFailure = true;
                    return result;
                }
            }
            table.setCell(column.column, layout.fixedRows + r, std::move(text));
        }
        run.columnsDone(c + 1);
    }
    result.complete = true;
    return result;
}
