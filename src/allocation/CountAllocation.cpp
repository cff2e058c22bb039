/*
 * Fills the allocation table, where each column is an employee code and each row a category code,
 * with the stored formula for the employee's position and that category, computed. It reads every
 * employee and every formula once. It then builds the distinct (position, category) pairs the
 * columns and rows need, and computes each pair's formula once through a FormulaExpander whose
 * tokens are served by TokenFigures. Each column then copies its position's pair cells row by row.
 * Cancellation, a database failure or an amount overflow ends the fill early with the matching
 * flag set and complete left false.
 */
#include "allocation/CustCountEngine.h"

#include "allocation/CalcExpress.h"
#include "allocation/CountCells.h"
#include "allocation/CountTotals.h"
#include "allocation/FormulaExpander.h"
#include "allocation/FormulaSql.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Values.h"
#include "platform/text/AmountFormat.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

// The figures of the formula tokens, each worked out once per computation: money from one pass
// over the period, headcounts from the one read of the employees. A pass that fails ends the
// computation: a token without its figure would give a wrong result.
class TokenFigures {
public:
    TokenFigures(db::Connection &connection, const CountPeriod &period) : m_connection(connection), m_period(period) {}

    // Cancelled when totals.read returns false, Failed on a DbError, Overflow when the sums
    // overflowed; only Ok keeps the totals.
    enum class Read { Ok, Cancelled, Failed, Overflow };
    Read readMoney(const std::atomic<bool> *cancel)
    {
        CountTotals totals;
        try {
            // Both sides are read because Count tokens look in the department sums and CountEmp
            // tokens in the employee sums.
            if (!totals.read(m_connection, m_period, CountTotals::ByDepartment | CountTotals::ByEmployee, cancel))
                return Read::Cancelled;
        } catch (const db::DbError &) {
            return Read::Failed;
        }
        if (totals.overflowed())
            return Read::Overflow;
        // On every other outcome m_totals stays empty, so figure() then refuses every money token.
        m_totals = std::move(totals);
        return Read::Ok;
    }

    // Every employee's department code and position code, NULL left out.
    void setHeadcounts(std::vector<QString> departments, QHash<QString, int> positions)
    {
        // Sorted so that departmentHeadcount can count the codes under a prefix with two binary
        // searches.
        std::sort(departments.begin(), departments.end());
        m_departments = std::move(departments);
        m_positions = std::move(positions);
        m_headcounts = true;
    }

    // The kind and both codes are joined with a separator, so (Count, "A", "BC") and (Count, "AB",
    // "C") get different keys. A cached figure is returned at once; otherwise it is worked out,
    // cached and returned.
    bool operator()(FormulaToken kind, const TokenCodes &codes, long double &value)
    {
        const QString key = QString::number(int(kind)) + u'\x1f' + codes.first + u'\x1f' + codes.second;
        if (const auto known = m_known.constFind(key); known != m_known.constEnd()) {
            value = known.value();
            return true;
        }
        // A refused figure is not cached, so the same token is asked for again each time it
        // appears.
        if (!figure(kind, codes, value))
            return false;
        m_known.insert(key, value);
        return true;
    }

private:
    bool figure(FormulaToken kind, const TokenCodes &codes, long double &value)
    {
        switch (kind) {
        case FormulaToken::Count:
        case FormulaToken::CountEmp: {
            if (!m_totals)
                return false;
            const bool byDepartment = kind == FormulaToken::Count;
            // The first code is a department code for Count and an employee code for CountEmp; the
            // second code is always the category.
            const int who = (byDepartment ? m_totals->departCodes() : m_totals->empCodes()).find(codes.first);
            const int cust = m_totals->custCodes().find(codes.second);
            value = (byDepartment ? m_totals->byDepartment() : m_totals->byEmployee()).at(cust, who).value();
            return true;
        }
        case FormulaToken::SumD:
            if (!m_headcounts)
                return false;
            return departmentHeadcount(codes.first, value);
        case FormulaToken::SumF:
            if (!m_headcounts)
                return false;
            // A position no employee holds is not in the hash, so value() gives 0.
            value = m_positions.value(codes.first);
            return true;
        }
        return false;
    }

    // Employees whose department code is like 'code%'; a code that Like would not read plainly
    // is left to the expander's own query.
    bool departmentHeadcount(const QString &code, long double &value)
    {
        // Returning false makes operator() report no figure for this token.
        if (!IsPlainCode(code))
            return false;
        // An empty prefix matches every department, so the count is every non-NULL department code
        // read.
        if (code.isEmpty()) {
            value = qint32(m_departments.size());
            return true;
        }
        // Example: "D1" gives "D2", and the codes in ["D1", "D2") are exactly those starting with
        // "D1", such as "D1", "D10" and "D1A"; the count is the distance between the two lower
        // bounds.
        QString above = code;
        above.back() = QChar(char16_t(above.back().unicode() + 1)); // plain: ASCII, no carry
        const auto first = std::lower_bound(m_departments.begin(), m_departments.end(), code);
        value = qint32(std::lower_bound(first, m_departments.end(), above) - first);
        return true;
    }

    db::Connection &m_connection;
    CountPeriod m_period;
    std::optional<CountTotals> m_totals;
    bool m_headcounts = false;
    std::vector<QString> m_departments; // every employee's department code, sorted
    QHash<QString, int> m_positions;    // employees per position code
    // Lives as long as the object, so a token shared by several formulas of one fill is worked out
    // once.
    QHash<QString, long double> m_known;
};

// What one (position, category) pair gives every cell of it.
struct PairCell {
    // Starts as "0.00" and is replaced by the formatted result once the formula is computed.
    QString text;
    QString failure; // the message for the list, empty when none
    // An empty formula means nothing to compute, so the cell stays "0.00".
    QString formula; // still to be computed when not empty
};

} // namespace

CountFillResult FillAllocationTable(db::Connection &connection, const CountLayout &layout,
                                    const CountPeriod &period, StringTable &table,
                                    const std::atomic<bool> *cancel, const CountProgress &progress)
{
    CountFillResult result;
    const QVector<CountColumn> columns = CountDataColumns(table, layout);
    const QVector<QString> rows = CountDataRows(table, layout);
    // Progress is counted in finished columns.
    const CountRun run(cancel, progress, int(columns.size()));
    const QString zero = QStringLiteral("0.00");
    // Sets cancelled or databaseFailure and returns the result with complete still false.
    const auto stop = [&result](bool cancelled) {
        (cancelled ? result.cancelled : result.databaseFailure) = true;
        return result;
    };
    const auto tooLarge = [&result] {
        result.amountOverflow = true;
        return result;
    };

    TCalcExpress calc;
    calc.setQuiet(true);
    FormulaExpander expander(&connection, &calc);
    expander.setPeriod(period.first, period.last);

    // Every employee's position and every stored formula, each in one read: what the look-ups
    // of a cell would find, the first row of each code or pair. The same read of the employees
    // gives the headcount tokens their figures.
    QHash<QString, QString> positionOfEmployee;
    QHash<QPair<QString, QString>, QString> formulaOfPair;
    std::vector<QString> departmentOfEach;
    QHash<QString, int> headcountOfPosition;
    try {
        db::DataSet stored(&connection);
        db::ControlsDisabled quiet(&stored);
        const auto text = [](const db::Field &field, QString &value) {
            // NULL and a blob match no code of a statement.
            const QVariant v = field.value();
            if (v.isNull() || v.typeId() == QMetaType::QByteArray)
                return false;
            value = db::valueToText(v);
            return true;
        };
        stored.setCommandText(QStringLiteral("Select Code, FuncCode, TypeCode from TEmployee Order By rowid"));
        stored.open();
        for (stored.first(); !stored.eof(); stored.next()) {
            const db::Field position = stored.field(1);
            // Only the first row of a code gives its position, but the headcounts below count
            // every row, even one whose code was already seen.
            if (QString code; text(stored.field(0), code) && !positionOfEmployee.contains(code))
                positionOfEmployee.insert(code, position.asString());
            if (!position.isNull())
                ++headcountOfPosition[position.asString()];
            if (const db::Field department = stored.field(2); !department.isNull())
                departmentOfEach.push_back(department.asString());
            // Cancellation is checked per employee row; the formula read below has no check until
            // after it ends.
            if (run.cancelled())
                return stop(true);
        }
        stored.close();
        stored.setCommandText(QStringLiteral("Select FuncCode, CustTypeCode, Formula from TFormula Order By rowid"));
        stored.open();
        for (stored.first(); !stored.eof(); stored.next()) {
            QString funcCode, custCode;
            if (text(stored.field(0), funcCode) && text(stored.field(1), custCode) && !formulaOfPair.contains({funcCode, custCode}))
                formulaOfPair.insert({funcCode, custCode}, db::valueToText(stored.field(2).value()));
        }
    } catch (const db::DbError &) {
        // A DbError in either read ends the fill as a database failure.
        return stop(false);
    }
    if (run.cancelled())
        return stop(true);

    // The position of every column's code.
    QHash<QString, std::optional<QString>> positionOf;
    QStringList positions;
    QSet<QString> seenPositions;
    // Positions are collected in first-seen order without duplicates; a column whose code names no
    // employee maps to nullopt and gets "0.00" in every row.
    for (const CountColumn &column : columns) {
        if (positionOf.contains(column.code))
            continue;
        const auto found = positionOfEmployee.constFind(column.code);
        if (found == positionOfEmployee.cend()) {
            positionOf.insert(column.code, std::nullopt);
            continue;
        }
        positionOf.insert(column.code, found.value());
        if (!seenPositions.contains(found.value())) {
            seenPositions.insert(found.value());
            positions << found.value();
        }
    }

    // The formula of every (position, category).
    QStringList categories;
    QSet<QString> seenCategories;
    for (const QString &code : rows)
        if (!seenCategories.contains(code)) {
            seenCategories.insert(code);
            categories << code;
        }
    QHash<QPair<QString, QString>, PairCell> pairs;
    bool moneyTokens = false;
    bool headcountTokens = false;
    for (const QString &funcCode : positions) {
        for (const QString &custCode : categories) {
            // A pair with no stored formula yields an empty formula, hence a "0.00" cell.
            const QString formula = formulaOfPair.value({funcCode, custCode});
            // These are substring tests over all pairs, so one matching formula makes the whole
            // table read money or hand over headcounts.
            moneyTokens = moneyTokens || formula.contains(QLatin1String("{COUNT"));
            headcountTokens = headcountTokens || formula.contains(QLatin1String("{SUM_"));
            pairs.insert({funcCode, custCode}, PairCell{zero, QString(), formula});
        }
    }

    // Each formula computed once, its tokens from the figures.
    TokenFigures figures(connection, period);
    // Skipped when no formula needs money; figure() then refuses money tokens.
    if (moneyTokens) {
        switch (figures.readMoney(cancel)) {
        case TokenFigures::Read::Ok:
            break;
        case TokenFigures::Read::Cancelled:
            return stop(true);
        case TokenFigures::Read::Failed:
            return stop(false);
        case TokenFigures::Read::Overflow:
            return tooLarge();
        }
    }
    // The employee data is moved here; it is not used again in this function.
    if (headcountTokens)
        figures.setHeadcounts(std::move(departmentOfEach), std::move(headcountOfPosition));
    // Passed by reference so the expander uses this object and its cache of figures.
    expander.setTokenSource(std::ref(figures));
    // Every pair is visited once, in hash order; only pairs with a formula are computed.
    for (PairCell &pair : pairs) {
        if (pair.formula.isEmpty())
            continue;
        if (run.cancelled())
            return stop(true);
        const FormulaExpander::Result computed = expander.ExpandFormula(pair.formula);
        // A database failure or an overflow ends the whole fill; any other failure keeps the
        // computed value and records its message.
        if (computed.databaseFailure)
            return stop(false);
        if (computed.amountOverflow)
            return tooLarge();
        pair.text = FormatAmount(computed.value);
        if (!computed.failure.isEmpty())
            pair.failure = CountFailureMessage(computed.parseFailed, computed.failure);
    }

    // The cells of a position, row by row.
    QHash<QString, std::vector<const PairCell *>> cellsOf;
    for (const QString &funcCode : positions) {
        // Every (position, category) pair was inserted above and each row code is among the
        // categories, so find always succeeds; the pointers stay valid because pairs is not
        // changed from here on.
        std::vector<const PairCell *> &cells = cellsOf[funcCode];
        for (const QString &custCode : rows)
            cells.push_back(&pairs.find({funcCode, custCode}).value());
    }

    CountFailures failures;
    for (int c = 0; c < columns.size(); ++c) {
        if (run.cancelled())
            return stop(true);
        const CountColumn &column = columns[c];
        const std::optional<QString> &funcCode = positionOf[column.code];
        // A column without a position has no cells and gets "0.00" in every row.
        const std::vector<const PairCell *> *cells = funcCode ? &cellsOf[*funcCode] : nullptr;
        for (int r = 0; r < rows.size(); ++r) {
            if (!cells) {
                table.setCell(column.column, layout.fixedRows + r, zero);
                continue;
            }
            const PairCell &pair = *(*cells)[size_t(r)];
            table.setCell(column.column, layout.fixedRows + r, pair.text);
            if (!pair.failure.isEmpty())
                failures.add(*funcCode, rows[r], pair.failure);
        }
        run.columnsDone(c + 1);
    }
    result.formulaFailures = failures.named(connection, layout);
    result.complete = true;
    return result;
}
