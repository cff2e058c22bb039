#pragma once

#include "allocation/FormulaTokens.h" // TokenLabel

#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The tokens the pickers build, "{KEYWORD code:label}" or "{KEYWORD code:label code:label}",
// labels written through TokenLabel. Codes are written as given.

QString SumDToken(const QString &departCode, const QString &departName);
QString SumFToken(const QString &funcCode, const QString &funcName);
QString CountToken(const QString &departCode, const QString &departPath, const QString &custCode,
                   const QString &custPath);
QString CountEmpToken(const QString &empCode, const QString &empPath, const QString &custCode,
                      const QString &custPath);

// Shows a token from its keyword on (a long one does not fit), the whole of it as the tip.
void ShowToken(QLineEdit *edit, const QString &token);

// The bottom row of a token picker: the caption, the read-only box that shows the token, and
// "确定"/"取消". The widgets are the picker's; the row is laid out for it.
struct TokenPickerRow {
    QLabel *label = nullptr;
    QLineEdit *token = nullptr;
    QPushButton *confirm = nullptr;
    QPushButton *cancel = nullptr;
    QHBoxLayout *layout = nullptr;
};
TokenPickerRow MakeTokenPickerRow(QWidget *picker, const QString &caption);
