#pragma once

#include "allocation/FormulaTokens.h"
#include "platform/text/DecimalSum.h"

#include <QDate>
#include <QMetaObject>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QSqlQuery;
class TCalcExpress;
namespace db {
class Connection;
}

// Computes allocation formulas for a period: each token's figure is queried on the caller's
// connection, the tokens are replaced by their values and the arithmetic is evaluated.
// Keeps no figures between calls (only its prepared statements), so every call sees the
// database as it is. Nothing is shown from here: failures come back as message texts for the
// caller to show ("Error in formula." from the evaluator is the one exception).
class FormulaExpander {
public:
    struct Result {
        long double value = 0;
        QString expanded; // the arithmetic handed to the evaluator
        QString failure;  // the message to show when the formula could not be computed
        bool parseFailed = false; // the evaluator could not parse the expanded text
        // A token's figure could not be had: the value is no result, whatever the arithmetic.
        bool databaseFailure = false; // its query failed
        bool amountOverflow = false;  // its sum was too large to be exact
        bool ok() const { return failure.isEmpty(); }
    };

    enum class CellOutcome {
        NoEmployee,      // the code names no employee: "0.00"
        NoFormula,       // no formula for the position and category: "0.00"
        EmptyFormula,    // the formula is empty: "0.00"
        Evaluated,       // the formula was computed (perhaps with a failure to show)
        DatabaseFailure, // looking up the position or the formula, or a token's query, failed: stop the table
        AmountOverflow,  // a token's sum was too large to be exact: stop the table
    };
    struct Cell {
        CellOutcome outcome = CellOutcome::DatabaseFailure;
        QString text;    // the cell text; empty after a database failure
        QString failure; // the message to show, from ExpandFormula
        QString funcCode; // the employee's position, when he was found
        bool parseFailed = false;
    };

    enum class Lookup { Found, Missing, Failed };

    // `calc` is the caller's evaluator (its last formula stays in it); without one the
    // expander uses its own.
    explicit FormulaExpander(db::Connection *connection, TCalcExpress *calc = nullptr);
    ~FormulaExpander();
    FormulaExpander(const FormulaExpander &) = delete;
    FormulaExpander &operator=(const FormulaExpander &) = delete;

    // Both days are included.
    void setPeriod(const QDate &first, const QDate &last);

    // Token values; a sum over no records gives 0. A failing query gives 0 as well, and the
    // next ExpandFormula reports it as a database failure rather than a result.
    long double GetValue0(const QString &token); // "{COUNT "
    long double GetValue1(const QString &token); // "{COUNTEMP "
    qint32 GetValue2(const QString &token);      // "{SUM_D "
    qint32 GetValue3(const QString &token);      // "{SUM_F "

    // The value of a formula, or 0 with `failure` set.
    Result ExpandFormula(const QString &formula);

    // One cell of the allocation table: the formula of the employee's position for the
    // category, computed for the period.
    Cell CalcCell(const QString &employeeCode, const QString &categoryCode);

    // The two look-ups of a cell, first row of each. Failed: the database failed.
    Lookup EmployeeFunc(const QString &employeeCode, QString &funcCode);
    Lookup FormulaOf(const QString &funcCode, const QString &categoryCode, QString &formula);

    // Token values from the caller's own figures: the source sets `value` and returns true, or
    // returns false to have the token queried as usual. Tokens that name no one (an empty
    // first code of a money token) stay 0 without asking.
    using TokenSource = std::function<bool(FormulaToken kind, const TokenCodes &codes, long double &value)>;
    void setTokenSource(TokenSource source) { m_source = std::move(source); }

    // Called with the text of every statement, as the window writes it, before it runs (a money
    // token reads its amounts and adds them exactly where the text says Sum(Total)). The texts
    // are built only while a trace is set.
    void setQueryTrace(std::function<void(const QString &sql)> trace) { m_trace = std::move(trace); }

private:
    enum Statement { Count, CountEmp, SumD, SumF, PositionLookup, FormulaLookup, StatementCount };

    // Runs a prepared statement; false when the database failed. `found` tells whether a row
    // came back, `value` holds its first field.
    bool scalar(Statement statement, std::initializer_list<QVariant> values, QVariant &value, bool &found);
    // Runs a prepared statement that reads amounts and adds them; false when the database failed.
    bool amounts(Statement statement, std::initializer_list<QVariant> values, DecimalSum &sum);
    bool run(QSqlQuery *query, std::initializer_list<QVariant> values);
    QSqlQuery *prepared(Statement statement);
    void dropStatements();
    long double moneyValue(Statement statement, const QString &token);
    qint32 countValue(Statement statement, const QString &token);

    db::Connection *m_connection;
    TCalcExpress *m_calc;
    std::unique_ptr<TCalcExpress> m_ownCalc;
    QDate m_first;
    QDate m_last;
    std::array<std::unique_ptr<QSqlQuery>, StatementCount> m_statements;
    QMetaObject::Connection m_closing;
    std::vector<long double> m_zeros;
    std::function<void(const QString &)> m_trace;
    TokenSource m_source;
    enum class TokenFailure { None, Database, Overflow };
    TokenFailure m_tokenFailure = TokenFailure::None; // since the last ExpandFormula began
};
