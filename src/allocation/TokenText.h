#pragma once

#include <QString>

class QLineEdit;

// The tokens the pickers build, "{KEYWORD code:label}" or "{KEYWORD code:label code:label}".
// Labels are display text only: a space in one would shift the code after it and a "}" would
// end the token early, so both become "_" there. Codes are written as given.
QString TokenLabel(const QString &label);

QString SumDToken(const QString &departCode, const QString &departName);
QString SumFToken(const QString &funcCode, const QString &funcName);
QString CountToken(const QString &departCode, const QString &departPath, const QString &custCode,
                   const QString &custPath);
QString CountEmpToken(const QString &empCode, const QString &empPath, const QString &custCode,
                      const QString &custPath);

// Shows a token from its keyword on (a long one does not fit), the whole of it as the tip.
void ShowToken(QLineEdit *edit, const QString &token);
