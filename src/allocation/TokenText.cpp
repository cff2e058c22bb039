#include "allocation/TokenText.h"

#include "allocation/FormulaTokens.h"

#include <QLineEdit>

namespace {

QString onePart(FormulaToken kind, const QString &code, const QString &label)
{
    return TokenKeyword(kind) + code + u':' + TokenLabel(label) + u'}';
}

QString twoPart(FormulaToken kind, const QString &code, const QString &label, const QString &code2,
                const QString &label2)
{
    return TokenKeyword(kind) + code + u':' + TokenLabel(label) + u' ' + code2 + u':' + TokenLabel(label2) + u'}';
}

} // namespace

QString SumDToken(const QString &departCode, const QString &departName)
{
    return onePart(FormulaToken::SumD, departCode, departName);
}

QString SumFToken(const QString &funcCode, const QString &funcName)
{
    return onePart(FormulaToken::SumF, funcCode, funcName);
}

QString CountToken(const QString &departCode, const QString &departPath, const QString &custCode,
                   const QString &custPath)
{
    return twoPart(FormulaToken::Count, departCode, departPath, custCode, custPath);
}

QString CountEmpToken(const QString &empCode, const QString &empPath, const QString &custCode,
                      const QString &custPath)
{
    return twoPart(FormulaToken::CountEmp, empCode, empPath, custCode, custPath);
}

void ShowToken(QLineEdit *edit, const QString &token)
{
    edit->setText(token);
    edit->setCursorPosition(0);
    edit->setToolTip(token);
}
