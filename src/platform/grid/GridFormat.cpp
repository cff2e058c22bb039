/*
 * Turns stored values into the grid's display text. Number patterns are parsed into a
 * NumberPattern: a literal prefix and suffix, digit counts and grouping. apply then lays out a
 * decimal text by that pattern after RoundDecimalText rounds it to the pattern's decimal places.
 * Typed cells of a RowStore go straight to number or date formatting, and anything else falls back
 * to FormatDisplayValue, which works from a QVariant.
 */
#include "platform/grid/GridFormat.h"

#include "platform/db/DbError.h"
#include "platform/db/RowStore.h"
#include "platform/db/Values.h"
#include "platform/text/AmountFormat.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace {

bool isDigitPlace(QChar c)
{
    return c == u'0' || c == u'#';
}

// The pattern split into literal text before, the number part, and literal text after.
struct NumberPattern {
    QString prefix, suffix;
    int minInt = 0;  // 0 places before the point
    int minDec = 0;  // 0 places after the point
    int maxDec = 0;  // all places after the point
    bool grouping = false;
};

QString literal(const QString &text)
{
    // Quoted runs ('...' or "...") are literal as well; the quotes are not shown.
    QString out;
    for (QChar c : text)
        if (c != u'\'' && c != u'"')
            out += c;
    return out;
}

NumberPattern parse(const QString &pattern)
{
    NumberPattern p;
    int start = 0;
    // The number part starts at the first 0 or # and runs over 0, #, point and comma. Example:
    // "#,##0.00" has no prefix or suffix, grouping on, one required integer digit and two
    // decimals, both required.
    while (start < pattern.size() && !isDigitPlace(pattern.at(start)))
        ++start;
    int end = start;
    while (end < pattern.size()
           && (isDigitPlace(pattern.at(end)) || pattern.at(end) == u'.' || pattern.at(end) == u','))
        ++end;
    p.prefix = literal(pattern.left(start));
    p.suffix = literal(pattern.mid(end));
    bool afterPoint = false;
    for (int i = start; i < end; ++i) {
        const QChar c = pattern.at(i);
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            if (!afterPoint)
                p.grouping = true;
        } else if (afterPoint) {
            ++p.maxDec;
            // minDec is the place of the last 0 after the point, so ".0#" requires one decimal and
            // allows two.
            if (c == u'0')
                p.minDec = p.maxDec;
        } else if (c == u'0') {
            ++p.minInt;
        }
    }
    return p;
}

QString apply(const QString &decimalText, const NumberPattern &p)
{
    QString text = RoundDecimalText(decimalText, p.maxDec);
    // When rounding gives no text, the input is returned unformatted.
    if (text.isEmpty())
        return decimalText;
    const bool negative = text.startsWith(u'-'); // never for a value that rounds to zero
    if (negative)
        text.remove(0, 1);
    QString whole = text.section(u'.', 0, 0);
    QString fraction = text.section(u'.', 1);
    // With "0.##", "3.10" becomes "3.1" and "3.00" becomes "3". With "#,##0.00", "1234567.89" gets
    // commas inserted at 4 and then 1 counted in the whole part, giving "1,234,567.89".
    while (fraction.size() > p.minDec && fraction.endsWith(u'0'))
        fraction.chop(1);
    // With no required integer digit a lone 0 is dropped, so "#.##" shows 0.5 as ".5". If the
    // fraction is empty too, "0" is put back, so 0 shows as "0".
    if (p.minInt == 0 && whole == QLatin1String("0"))
        whole.clear();
    while (whole.size() < p.minInt)
        whole.prepend(u'0');
    if (p.grouping)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, u',');
    if (whole.isEmpty() && fraction.isEmpty())
        whole = QStringLiteral("0");
    QString out = p.prefix;
    if (negative)
        out += u'-';
    out += whole;
    if (!fraction.isEmpty())
        out += u'.' + fraction;
    return out + p.suffix;
}

} // namespace

bool IsNumberFormat(const QString &pattern)
{
    for (QChar c : pattern)
        if (isDigitPlace(c))
            return true;
    return false;
}

QString FormatNumber(double value, const QString &pattern)
{
    if (!std::isfinite(value))
        return FormatAmount(value);
    // to_chars writes "." whatever the process locale says.
    char buffer[64];
    // Scientific notation with 14 digits after the point carries 15 significant digits. One byte
    // of the buffer is kept for the terminator. Non-finite values skip the pattern.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific, 14);
    *result.ptr = '\0';
    return apply(QString::fromLatin1(buffer), parse(pattern));
}

QString FormatNumber(const DecimalSum &sum, const QString &pattern)
{
    if (sum.overflowed())
        return QStringLiteral("金额过大");
    return apply(sum.exactText(), parse(pattern));
}

bool NumberOfValue(const QVariant &value, double &number)
{
    if (db::isNumberValue(value)) {
        number = value.toDouble();
        return true;
    }
    bool ok = false;
    number = value.toString().trimmed().toDouble(&ok);
    return ok;
}

QString FormatDisplayValue(const QVariant &value, const QString &pattern)
{
    if (value.isNull())
        return QString();
    if (pattern.isEmpty())
        return db::valueToText(value);
    if (IsNumberFormat(pattern)) {
        double number = 0;
        // A value that is not a number shows its plain text.
        return NumberOfValue(value, number) ? FormatNumber(number, pattern) : db::valueToText(value);
    }
    try {
        // A value that fails as a date, with either an invalid result or a DbError, shows its
        // plain text.
        const QDateTime when = db::valueToDateTime(value);
        return when.isValid() ? when.toString(pattern) : db::valueToText(value);
    } catch (const db::DbError &) {
        return db::valueToText(value); // a value that is no date is shown as it is stored
    }
}

QString FormatStoredDate(const db::Cell &cell, const QString &pattern)
{
    // The two everyday patterns are cut from the stored text; others go through QDateTime.
    if (pattern == QLatin1String("yyyy-MM-dd"))
        return db::StoredDateText(cell).left(10);
    if (pattern == QLatin1String("yyyy-MM-dd hh:mm:ss") || pattern == QLatin1String("yyyy-MM-dd HH:mm:ss")) {
        const QString text = db::StoredDateText(cell);
        return cell.kind == db::CellKind::DateTime ? text : text + QStringLiteral(" 00:00:00");
    }
    return db::StoredDateTime(cell).toString(pattern);
}

QString FormatStoredValue(const db::RowStore &rows, int row, int column, const QString &pattern)
{
    const db::Cell &cell = rows.cell(row, column);
    switch (cell.kind) {
    case db::CellKind::Null:
        return QString();
    case db::CellKind::Text:
        if (pattern.isEmpty())
            return rows.text(column, cell.index);
        break;
    case db::CellKind::Integer:
    case db::CellKind::Real:
        if (IsNumberFormat(pattern))
            return FormatNumber(cell.number(), pattern);
        break;
    case db::CellKind::Date:
    case db::CellKind::DateTime:
        if (pattern.isEmpty())
            return db::StoredDateText(cell);
        if (!IsNumberFormat(pattern))
            return FormatStoredDate(cell, pattern);
        break;
    case db::CellKind::Other:
        break;
    }
    // Text with a pattern, numbers with a non-number pattern, dates with a number pattern and
    // Other cells all take the QVariant path.
    return FormatDisplayValue(rows.value(row, column), pattern);
}
