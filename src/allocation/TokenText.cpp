/*
 * Builds the brace-delimited token strings that the formula pickers insert: a keyword chosen by
 * FormulaToken, then one or two code:label pairs with codes written as given and labels passed
 * through TokenLabel. It also offers two helpers for the picker windows. One shows a token in a
 * read-only box. The other builds the picker's bottom row of caption, token box and confirm/cancel
 * buttons, with the widgets owned by the picker.
 */
#include "allocation/TokenText.h"

#include "allocation/AllocationMessages.h"
#include "allocation/FormulaTokens.h"
#include "masterdata/Buttons.h"
#include "shell/ShellMessages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString onePart(FormulaToken kind, const QString &code, const QString &label)
{
    // Only the closing brace is appended here, so whatever opens the token comes from
    // TokenKeyword's text.
    return TokenKeyword(kind) + code + u':' + TokenLabel(label) + u'}';
}

QString twoPart(FormulaToken kind, const QString &code, const QString &label, const QString &code2,
                const QString &label2)
{
    // Builds the same shape as onePart, with a second code:label pair after one space; the Count
    // tokens use it to name a department or employee together with a category.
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
    // Cursor position 0 scrolls the box back to its start, so the keyword stays visible when the
    // token is wider than the box; the tooltip carries the whole text.
    edit->setCursorPosition(0);
    edit->setToolTip(token);
}

TokenPickerRow MakeTokenPickerRow(QWidget *picker, const QString &caption)
{
    TokenPickerRow row;
    row.label = new QLabel(caption, picker);
    row.label->setObjectName(QStringLiteral("Label1"));
    row.token = new QLineEdit(picker);
    row.token->setObjectName(QStringLiteral("EditCountFor"));
    row.token->setReadOnly(true);
    row.confirm = MakeButton(picker, "cmdReg", kConfirmCaption);
    row.cancel = MakeButton(picker, "cmdClose", kPlainCancelCaption);
    row.layout = new QHBoxLayout;
    row.layout->addWidget(row.label);
    // Only the token box gets stretch factor 1, so it takes up all the extra width while the
    // caption and buttons keep their size.
    row.layout->addWidget(row.token, 1);
    row.layout->addWidget(row.confirm);
    row.layout->addWidget(row.cancel);
    return row;
}
