/*
 * Expands and evaluates allocation formulas against the database. Each token becomes a number read
 * through one of six prepared statements, and the remaining arithmetic goes to a TCalcExpress.
 * CalcCell chains the employee's position lookup, the formula lookup and the expansion into one
 * table cell. Statements are prepared on first use, reused across cells, and dropped when the
 * connection is about to close or the expander is destroyed. A token failure is recorded in
 * m_tokenFailure during ExpandTokens and checked afterwards, so one failed token voids the whole
 * formula.
 */
#include "allocation/FormulaExpander.h"

#include "allocation/CalcExpress.h"
#include "allocation/FormulaSql.h"
#include "allocation/FormulaTokens.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Values.h"
#include "platform/text/AmountFormat.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The same statements as FormulaSql.h builds, with the values bound, so that one prepared
// statement serves every cell of a table. Money tokens read their amounts, which are added
// exactly here, rather than the database's floating sum.
const char *const kStatementText[] = {
    "Select Total from TBillDetail Where DepartCode=? And CustCode=? And OcrDate>=? And OcrDate<?",
    "Select Total from TBillDetail Where EMPID=? And CustCode=? And OcrDate>=? And OcrDate<?",
    "Select Count(*) from TEmployee Where TypeCode like ?",
    "Select Count(*) from TEmployee Where FuncCode=?",
    "Select FuncCode from TEmployee Where Code=?",
    "Select Formula from TFormula Where FuncCode=? And CustTypeCode=?",
};

// The formula has no variables; the evaluator still gets its full array of values.
constexpr std::size_t kEvaluatorValues = 101;

} // namespace

// Without a calculator, one is created and owned. Otherwise the caller's is used through a raw
// pointer and must outlive the expander.
FormulaExpander::FormulaExpander(db::Connection *connection, TCalcExpress *calc)
    : m_connection(connection), m_calc(calc), m_zeros(kEvaluatorValues, 0.0L)
{
    if (!m_calc) {
        m_ownCalc = std::make_unique<TCalcExpress>();
        m_calc = m_ownCalc.get();
    }
    // Prepared statements must not outlive the connection's open database.
    if (m_connection)
        m_closing = QObject::connect(m_connection, &db::Connection::aboutToClose, [this] { dropStatements(); });
}

FormulaExpander::~FormulaExpander()
{
    // Disconnect first, so the closing signal cannot reach an expander being destroyed.
    QObject::disconnect(m_closing);
    dropStatements();
}

void FormulaExpander::setPeriod(const QDate &first, const QDate &last)
{
    m_first = first;
    m_last = last;
}

void FormulaExpander::dropStatements()
{
    for (auto &statement : m_statements)
        statement.reset();
}

// Prepared on first use and cached per statement. Without a connection, or when preparing fails,
// it returns null and leaves the slot empty, so the next call tries again.
QSqlQuery *FormulaExpander::prepared(Statement statement)
{
    std::unique_ptr<QSqlQuery> &slot = m_statements[statement];
    if (!slot) {
        if (!m_connection)
            return nullptr;
        auto query = std::make_unique<QSqlQuery>(m_connection->database()); // raises DbError when closed
        query->setForwardOnly(true);
        if (!query->prepare(QString::fromLatin1(kStatementText[statement])))
            return nullptr;
        slot = std::move(query);
    }
    return slot.get();
}

// Values are bound by position in the order given, so each caller lists them as the ? marks appear
// in kStatementText. A null query counts as a failed run.
bool FormulaExpander::run(QSqlQuery *query, std::initializer_list<QVariant> values)
{
    if (!query)
        return false;
    int position = 0;
    for (const QVariant &v : values) {
        // The statement texts write a code read from NULL as ''; a null string would be
        // bound as NULL and match nothing.
        const bool nullText = v.typeId() == QMetaType::QString && v.toString().isNull();
        query->bindValue(position++, nullText ? QVariant(QString(QLatin1String(""))) : v);
    }
    return query->exec();
}

// Reads only the first row. No row is a success with found false, which callers keep apart from a
// failure.
bool FormulaExpander::scalar(Statement statement, std::initializer_list<QVariant> values, QVariant &value,
                             bool &found)
{
    found = false;
    value = QVariant();
    try {
        QSqlQuery *query = prepared(statement);
        if (!run(query, values))
            return false;
        if (query->next()) {
            found = true;
            value = query->value(0);
        }
        // The state is read before finish(), which ends the query and would clear it.
        const bool read = query->isActive() && !query->lastError().isValid();
        query->finish();
        return read;
    } catch (const db::DbError &) {
        return false;
    }
}

// Each stored amount is added exactly to `sum`. A failure reported while stepping makes the whole
// read fail, even if some rows were added.
bool FormulaExpander::amounts(Statement statement, std::initializer_list<QVariant> values, DecimalSum &sum)
{
    sum = DecimalSum();
    try {
        QSqlQuery *query = prepared(statement);
        if (!run(query, values))
            return false;
        while (query->next())
            sum.addStored(query->value(0));
        // next() is false at the end and on a failed step alike.
        const bool read = !query->lastError().isValid();
        query->finish();
        return read;
    } catch (const db::DbError &) {
        return false;
    }
}

long double FormulaExpander::moneyValue(Statement statement, const QString &token)
{
    const TokenCodes codes = ReadTokenCodes(token, true);
    // A token without a department or employee names no one. Left to the query, an empty
    // employee code would match every expense booked without an employee.
    if (codes.first.isEmpty())
        return 0;
    // A source that answers true supplies the value and skips both the trace and the database.
    if (long double given = 0; m_source && m_source(statement == Count ? FormulaToken::Count : FormulaToken::CountEmp, codes, given))
        return given;
    if (m_trace)
        m_trace(statement == Count ? CountTokenSql(codes.first, codes.second, m_first, m_last)
                                   : CountEmpTokenSql(codes.first, codes.second, m_first, m_last));
    DecimalSum sum;
    // The upper bound is the day after `last`, exclusive, so records on the last day count at any
    // time of day.
    if (!amounts(statement, {codes.first, codes.second, SqlDay(m_first), SqlDay(m_last.addDays(1))}, sum)) {
        m_tokenFailure = TokenFailure::Database;
        return 0;
    }
    if (sum.overflowed()) {
        m_tokenFailure = TokenFailure::Overflow;
        return 0;
    }
    return sum.value(); // a sum over no records is 0
}

qint32 FormulaExpander::countValue(Statement statement, const QString &token)
{
    const TokenCodes codes = ReadTokenCodes(token, false);
    const QString &code = codes.first;
    // A value from the source is truncated to qint32.
    if (long double given = 0; m_source && m_source(statement == SumD ? FormulaToken::SumD : FormulaToken::SumF, codes, given))
        return qint32(given);
    if (m_trace)
        m_trace(statement == SumD ? SumDTokenSql(code) : SumFTokenSql(code));
    // A department counts with everything below it.
    const QString bound = statement == SumD ? code + u'%' : code;
    QVariant value;
    bool found = false;
    try {
        if (scalar(statement, {bound}, value, found))
            return qint32(db::valueToInteger(value));
    } catch (const db::DbError &) {
    }
    // Any failure marks the expansion as a database failure. The returned 0 only lets the
    // expansion go on to its end.
    m_tokenFailure = TokenFailure::Database;
    return 0;
}

// GetValue0 to GetValue3 map to Count, CountEmp, SumD and SumF, the order the ExpandFormula
// callback switches on.
long double FormulaExpander::GetValue0(const QString &token)
{
    return moneyValue(Count, token);
}

long double FormulaExpander::GetValue1(const QString &token)
{
    return moneyValue(CountEmp, token);
}

qint32 FormulaExpander::GetValue2(const QString &token)
{
    return countValue(SumD, token);
}

qint32 FormulaExpander::GetValue3(const QString &token)
{
    return countValue(SumF, token);
}

FormulaExpander::Result FormulaExpander::ExpandFormula(const QString &formula)
{
    // Money comes as exact cents; formatting the double of them keeps that decimal value.
    m_tokenFailure = TokenFailure::None;
    // Money tokens go through double before being spliced into the text. Count tokens are already
    // whole numbers.
    const TokenExpansion expansion = ExpandTokens(formula, [this](FormulaToken kind, const QString &token) -> double {
        switch (kind) {
        case FormulaToken::CountEmp:
            return double(GetValue1(token));
        case FormulaToken::Count:
            return double(GetValue0(token));
        case FormulaToken::SumD:
            return GetValue2(token);
        case FormulaToken::SumF:
            return GetValue3(token);
        }
        return 0;
    });
    Result result;
    result.expanded = expansion.text;
    // Token failures are checked before a structural problem, so a database error or an overflow
    // is what gets reported.
    if (m_tokenFailure != TokenFailure::None) {
        // No figure is better than a wrong one: the caller stops.
        result.databaseFailure = m_tokenFailure == TokenFailure::Database;
        result.amountOverflow = m_tokenFailure == TokenFailure::Overflow;
        result.failure = FormulaFailureMessage(formula, result.databaseFailure ? QStringLiteral("读取数据出现错误")
                                                                               : QStringLiteral("金额过大，无法精确合计"));
        return result;
    }
    if (!expansion.problem.isEmpty()) {
        result.failure = FormulaFailureMessage(formula, expansion.problem);
        return result;
    }
    // parseFailed is recorded, but Evaluate still runs. An EvalError leaves the value at 0 with
    // the evaluator's message.
    m_calc->setFormula(expansion.text);
    result.parseFailed = !m_calc->parsed();
    try {
        // A zeroed value array of kEvaluatorValues entries, since the expanded text has no
        // variables.
        result.value = m_calc->Evaluate(m_zeros);
    } catch (const EvalError &e) {
        result.value = 0;
        result.failure = FormulaFailureMessage(formula, QString::fromUtf8(e.what()));
    }
    return result;
}

// Found, Missing (no employee row) and Failed (a read error) stay distinct, so that CalcCell can
// choose a zero or a stop.
FormulaExpander::Lookup FormulaExpander::EmployeeFunc(const QString &employeeCode, QString &funcCode)
{
    funcCode.clear();
    if (m_trace)
        m_trace(EmployeeFuncSql(employeeCode));
    QVariant value;
    bool found = false;
    if (!scalar(PositionLookup, {employeeCode}, value, found))
        return Lookup::Failed;
    if (!found)
        return Lookup::Missing;
    funcCode = db::valueToText(value);
    return Lookup::Found;
}

FormulaExpander::Lookup FormulaExpander::FormulaOf(const QString &funcCode, const QString &categoryCode,
                                                   QString &formula)
{
    formula.clear();
    if (m_trace)
        m_trace(FormulaLookupSql(funcCode, categoryCode));
    QVariant value;
    bool found = false;
    if (!scalar(FormulaLookup, {funcCode, categoryCode}, value, found))
        return Lookup::Failed;
    if (!found)
        return Lookup::Missing;
    formula = db::valueToText(value);
    return Lookup::Found;
}

FormulaExpander::Cell FormulaExpander::CalcCell(const QString &employeeCode, const QString &categoryCode)
{
    Cell cell;
    const auto zero = [&cell](CellOutcome outcome) {
        cell.outcome = outcome;
        cell.text = QStringLiteral("0.00");
        return cell;
    };

    // A failed lookup returns the cell without text, its funcCode cleared, so the caller can tell
    // a read error from a zero.
    switch (EmployeeFunc(employeeCode, cell.funcCode)) {
    case Lookup::Failed:
        return cell;
    case Lookup::Missing:
        // No employee row, no formula row and an empty formula all give "0.00", each with its own
        // outcome.
        return zero(CellOutcome::NoEmployee);
    case Lookup::Found:
        break;
    }

    QString formula;
    switch (FormulaOf(cell.funcCode, categoryCode, formula)) {
    case Lookup::Failed:
        return cell;
    case Lookup::Missing:
        return zero(CellOutcome::NoFormula);
    case Lookup::Found:
        break;
    }
    if (formula.isEmpty())
        return zero(CellOutcome::EmptyFormula);

    const Result result = ExpandFormula(formula);
    // A database failure or an overflow leaves no text. An evaluation failure still gets the text
    // formatted from the zero value, along with its message.
    if (result.databaseFailure || result.amountOverflow) {
        cell.outcome = result.databaseFailure ? CellOutcome::DatabaseFailure : CellOutcome::AmountOverflow;
        cell.failure = result.failure;
        return cell;
    }
    cell.outcome = CellOutcome::Evaluated;
    cell.text = FormatAmount(result.value);
    cell.failure = result.failure;
    cell.parseFailed = result.parseFailed;
    return cell;
}
