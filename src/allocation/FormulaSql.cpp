/*
 * Builds the text of the token and look-up statements as plain strings, every code quoted with
 * QuotedStr. The money statements add Total of TBillDetail over the period, the headcount
 * statements count TEmployee rows, and the look-ups read a position and a formula.
 */
#include "allocation/FormulaSql.h"

#include "platform/text/SqlText.h"

namespace {

// A day literal is the day between '#' signs.
QString dateLiteral(const QDate &date)
{
    return QLatin1Char('#') + SqlDay(date) + QLatin1Char('#');
}

// The period is half-open: from the first day up to, not including, the day after the last.
// Records at any time on the last day are therefore counted.
QString periodCondition(const QDate &first, const QDate &last)
{
    return QStringLiteral(" And OcrDate>=") + dateLiteral(first) + QStringLiteral(" And OcrDate<")
        + dateLiteral(last.addDays(1));
}

} // namespace

QString CountTokenSql(const QString &departCode, const QString &custCode, const QDate &first, const QDate &last)
{
    return QStringLiteral("Select Sum(Total) from TBillDetail Where DepartCode=") + QuotedStr(departCode)
        + QStringLiteral(" And CustCode=") + QuotedStr(custCode) + periodCondition(first, last);
}

QString CountEmpTokenSql(const QString &employeeCode, const QString &custCode, const QDate &first,
                         const QDate &last)
{
    return QStringLiteral("Select Sum(Total) from TBillDetail Where EMPID=") + QuotedStr(employeeCode)
        + QStringLiteral(" And CustCode=") + QuotedStr(custCode) + periodCondition(first, last);
}

QString SumDTokenSql(const QString &departCode)
{
    // The code followed by '%' matches every TypeCode that starts with it, so a department counts
    // together with those below it; an empty code matches every employee that has a TypeCode.
    return QStringLiteral("Select Count(*) from TEmployee Where TypeCode like ") + QuotedStr(departCode + u'%');
}

QString SumFTokenSql(const QString &funcCode)
{
    return QStringLiteral("Select Count(*) from TEmployee Where FuncCode=") + QuotedStr(funcCode);
}

QString EmployeeFuncSql(const QString &employeeCode)
{
    return QStringLiteral("Select FuncCode from TEmployee Where Code=") + QuotedStr(employeeCode);
}

QString FormulaLookupSql(const QString &funcCode, const QString &custCode)
{
    return QStringLiteral("Select Formula from TFormula Where ") + FormulaPairCondition(funcCode, custCode);
}

QString FormulaPairCondition(const QString &funcCode, const QString &custCode)
{
    return QStringLiteral("FuncCode=") + QuotedStr(funcCode) + QStringLiteral(" And CustTypeCode=") + QuotedStr(custCode);
}

QString SqlDay(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
