#pragma once

#include "platform/text/DecimalSum.h"

#include <QString>
#include <QVariant>

namespace db {
class RowStore;
struct Cell;
}

// Display formats of the data grid, in the notation the windows use:
// numbers "0.00", "0条", "#,##0.00" (0 a digit always shown, # a digit shown when needed,
// "," thousands groups, anything else literal text; ties rounded away from zero on the
// decimal value), dates "yyyy-MM-dd" (Qt's date-time letters).

// True when `pattern` formats numbers (it holds a 0 or a # digit place).
bool IsNumberFormat(const QString &pattern);

// A single value is read as the decimal of its 15 significant digits.
QString FormatNumber(double value, const QString &pattern);
// A footer's sum, from its exact decimal value; "金额过大" when it could not be added exactly.
QString FormatNumber(const DecimalSum &sum, const QString &pattern);

// The number a stored value holds: a number, or a text that reads as one; false otherwise.
bool NumberOfValue(const QVariant &value, double &number);

// A stored value as the grid shows it: numbers and dates through `pattern`, anything else
// (and every value when the pattern is empty) as its plain text; NULL is "".
QString FormatDisplayValue(const QVariant &value, const QString &pattern);

// The same for a value of a dataset's rows, read from its typed cell: numbers and stored dates
// are formatted without a detour through text.
QString FormatStoredValue(const db::RowStore &rows, int row, int column, const QString &pattern);
// A stored date cell through a date pattern.
QString FormatStoredDate(const db::Cell &cell, const QString &pattern);
