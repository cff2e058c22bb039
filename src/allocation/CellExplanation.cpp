/*
 * Explains how one allocation cell (employee, expense category, period) got its value.
 * ExplainAllocationCell computes the cell through FormulaExpander::CalcCell with a quiet
 * evaluator, reads the names, and maps the cell's outcome to a Reason and a sentence for the user.
 * Only an evaluated cell goes further: each formula token is listed with its value and, for money
 * tokens, its statement condition, then the expanded formula and the reason for any failure. Every
 * early return leaves tokens, formula and expanded empty.
 */
#include "allocation/CellExplanation.h"

#include "allocation/CalcExpress.h"
#include "allocation/FormulaExpander.h"
#include "allocation/FormulaSql.h"
#include "platform/db/DbError.h"
#include "platform/text/AmountFormat.h"

namespace {

QString quoted(const QString &text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

// The condition of a money token's statement, the text after "Where".
QString recordsCondition(const FormulaTokenInfo &token, const CountPeriod &period)
{
    if (token.codes.value(0).isEmpty())
        return QString(); // names no one: the token is 0 without a query
    const QString sql = token.kind == FormulaToken::Count
        ? CountTokenSql(token.codes[0], token.codes.value(1), period.first, period.last)
        : CountEmpTokenSql(token.codes[0], token.codes.value(1), period.first, period.last);
    const QLatin1String where(" Where ");
    // Keeps the text after the first " Where ", e.g. "Select ... Where DepartCode='01'" gives
    // "DepartCode='01'".
    return sql.mid(sql.indexOf(where) + where.size());
}

} // namespace

AllocationCellExplanation ExplainAllocationCell(db::Connection &connection, const CountPeriod &period,
                                                const QString &employeeCode, const QString &custCode)
{
    using Reason = AllocationCellExplanation::Reason;
    AllocationCellExplanation e;
    e.employeeCode = employeeCode;
    e.custCode = custCode;
    e.period = period;

    TCalcExpress calc;
    // Quiet, so a parse failure shows no prompt here; it comes back in cell.failure and
    // cell.parseFailed.
    calc.setQuiet(true);
    FormulaExpander expander(&connection, &calc);
    expander.setPeriod(period.first, period.last);

    // The cell itself, by the one path the table takes.
    const FormulaExpander::Cell cell = expander.CalcCell(employeeCode, custCode);
    e.result = cell.text;
    e.funcCode = cell.funcCode;
    e.failure = cell.failure;

    FormulaNames names;
    // A names failure ends the explanation before the outcome is read, with result, funcCode and
    // failure already set from the cell.
    try {
        names = FormulaNames::read(connection);
    } catch (const db::DbError &) {
        e.reason = Reason::DatabaseFailure;
        e.reasonText = QStringLiteral("读取数据出现错误。");
        return e;
    }
    e.employeeName = names.employeeName(employeeCode).value_or(QString());
    e.funcName = names.positionName(e.funcCode).value_or(QString());
    e.custName = names.categoryName(custCode).value_or(QString());
    // Falls back to the code wherever a name is missing, e.g. 职位“F01” when position F01 has no
    // name.
    const QString pair = QStringLiteral("职位") + quoted(e.funcName.isEmpty() ? e.funcCode : e.funcName)
        + QStringLiteral("对费用类别") + quoted(e.custName.isEmpty() ? custCode : e.custName);

    switch (cell.outcome) {
    case FormulaExpander::CellOutcome::DatabaseFailure:
        e.reason = Reason::DatabaseFailure;
        e.reasonText = QStringLiteral("读取数据出现错误。");
        return e;
    case FormulaExpander::CellOutcome::AmountOverflow:
        // Overflow shares the DatabaseFailure reason; only its text tells it apart.
        e.reason = Reason::DatabaseFailure;
        e.reasonText = QStringLiteral("金额过大，无法精确合计。");
        return e;
    case FormulaExpander::CellOutcome::NoEmployee:
        e.reason = Reason::NoEmployee;
        e.reasonText = QStringLiteral("编码") + quoted(employeeCode) + QStringLiteral("不是职员，没有职位，结果为 0.00。");
        return e;
    case FormulaExpander::CellOutcome::NoFormula:
        // NoFormula with no position code means the employee has no position, not that a formula
        // is missing.
        if (e.funcCode.isEmpty()) {
            e.reason = Reason::NoPosition;
            e.reasonText = QStringLiteral("该职员没有职位，结果为 0.00。");
        } else {
            e.reason = Reason::NoFormula;
            e.reasonText = pair + QStringLiteral("没有公式，结果为 0.00。");
        }
        return e;
    case FormulaExpander::CellOutcome::EmptyFormula:
        e.reason = Reason::EmptyFormula;
        e.reasonText = pair + QStringLiteral("的公式为空，结果为 0.00。");
        return e;
    case FormulaExpander::CellOutcome::Evaluated:
        break;
    }

    // The formula is read again because the cell result carries no formula text; the token list
    // below is taken from it.
    expander.FormulaOf(e.funcCode, custCode, e.formula);
    for (const FormulaTokenInfo &token : ReadFormulaTokens(names, e.formula)) {
        ExplainedToken explained;
        explained.token = token;
        const QString text = token.text.chopped(1); // the value operations take it without "}"
        switch (token.kind) {
        case FormulaToken::CountEmp:
            explained.value = FormatAmount(double(expander.GetValue1(text)));
            break;
        case FormulaToken::Count:
            explained.value = FormatAmount(double(expander.GetValue0(text)));
            break;
        case FormulaToken::SumD:
            explained.value = FormatAmount(double(expander.GetValue2(text)));
            break;
        case FormulaToken::SumF:
            explained.value = FormatAmount(double(expander.GetValue3(text)));
            break;
        }
        // Only money tokens get a condition; the others keep an empty one.
        if (explained.money())
            explained.condition = recordsCondition(token, period);
        e.tokens << explained;
    }
    e.expanded = expander.ExpandFormula(e.formula).expanded;

    if (cell.failure.isEmpty()) {
        e.reason = Reason::Computed;
        return e;
    }
    e.reason = Reason::Failed;
    // The marker is five characters, so mid(at + 5) keeps what follows its last occurrence;
    // without the marker the whole failure text is used.
    const qsizetype at = cell.failure.lastIndexOf(QStringLiteral("错误原因："));
    QString why = at < 0 ? cell.failure : cell.failure.mid(at + 5);
    if (cell.parseFailed) {
        const FormulaCheckResult check = CheckFormula(names, e.formula);
        if (check.failed()) {
            QStringList problems = check.problems();
            // Keeps all but the last stale.size() problems before joining them.
            problems.resize(problems.size() - check.stale.size());
            why = problems.join(QStringLiteral("；"));
        } else {
            // The formula passes the check, yet parsing failed, so the failure came only after the
            // values were put in.
            why = QStringLiteral("代入数值后算式无法解析，例如负数紧跟在运算符之后");
        }
    }
    e.reasonText = QStringLiteral("公式无法计算（") + why + QStringLiteral("），结果为 0.00。");
    return e;
}
