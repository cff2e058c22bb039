/*
 * Formats doubles, long doubles and decimal text as fixed-point text, rounded half away from zero
 * on decimal digits rather than on binary values. Binary values go through to_chars in scientific
 * form. roundScientific turns that into a digit string plus a point position, and roundDigits does
 * the rounding. RoundDecimalText parses plain or exponent notation into the same digit form.
 * Non-finite values become NAN, INF or -INF.
 */
#include "platform/text/AmountFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// value = sign * 0.digits * 10^pointPos
QString roundDigits(bool negative, std::string digits, int pointPos, int decimals)
{
    // Lay the digits out as integer part and fraction.
    std::string intPart, frac;
    // Example: digits "125" with pointPos 0 give intPart "0" and frac "125"; with pointPos -1 the
    // fraction gets one leading zero, "0125".
    if (pointPos <= 0) {
        intPart = "0";
        frac = std::string(size_t(-pointPos), '0') + digits;
    } else if (size_t(pointPos) >= digits.size()) {
        intPart = digits + std::string(size_t(pointPos) - digits.size(), '0');
    } else {
        intPart = digits.substr(0, size_t(pointPos));
        frac = digits.substr(size_t(pointPos));
    }
    // Padding guarantees the digit just past the kept decimals exists; a missing digit counts as 0
    // and so rounds down.
    if (frac.size() < size_t(decimals) + 1)
        frac.append(size_t(decimals) + 1 - frac.size(), '0');
    // Example: "2675" at pointPos 1 with 2 decimals gives frac "675"; its third digit '5' rounds
    // "267" up to "268", giving "2.68".
    const bool roundUp = frac[size_t(decimals)] >= '5';
    std::string kept = intPart + frac.substr(0, size_t(decimals));
    // The carry runs right to left through the 9s; if every digit was 9, a leading 1 is added, so
    // "999" becomes "1000" and prints as "10.00".
    if (roundUp) {
        int i = int(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[size_t(i)] == '9') {
                kept[size_t(i)] = '0';
            } else {
                ++kept[size_t(i)];
                break;
            }
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
    }
    std::string whole = kept.substr(0, kept.size() - size_t(decimals));
    const std::string fraction = kept.substr(kept.size() - size_t(decimals));
    // Strips leading zeros that come from the digit string (such as "05" from "0.5"), keeping one
    // "0" for an empty whole part.
    const size_t nonZero = whole.find_first_not_of('0');
    whole = nonZero == std::string::npos ? "0" : whole.substr(nonZero);
    // A result that rounds to zero gets no minus sign, so -0.001 gives "0.00".
    const bool isZero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out = (negative && !isZero) ? "-" : "";
    out += whole;
    if (decimals > 0)
        out += "." + fraction;
    return QString::fromStdString(out);
}

// Parses "d.ddde±x" (what to_chars and printf give in scientific form).
QString roundScientific(const char *text, int decimals)
{
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    std::string digits;
    int exponent = 0;
    const char *p = text;
    // Every digit before the exponent is gathered and the point is skipped. In "d.ddd" the point
    // always follows the first digit, so pointPos is the exponent plus 1: "2.675e+00" gives digits
    // "2675" and pointPos 1.
    for (; *p && *p != 'e' && *p != 'E'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    if (*p)
        exponent = std::atoi(p + 1);
    return roundDigits(negative, digits, exponent + 1, decimals);
}

QString nonFinite(long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

} // namespace

QString FormatAmount(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    char buffer[64];
    // Precision 14 in scientific form gives 15 significant digits; the last byte of the buffer is
    // left free for the terminator.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific, 14);
    *result.ptr = '\0';
    return roundScientific(buffer, 2);
}

QString FormatAmount(long double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    char buffer[64];
    // Precision 17 gives 18 significant digits.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific, 17);
    *result.ptr = '\0';
    return roundScientific(buffer, 2);
}

QString RoundDecimalText(const QString &text, int decimals)
{
    const std::string s = text.trimmed().toStdString();
    if (s.empty())
        return QString();
    size_t i = 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i] == '-';
        ++i;
    }
    std::string digits;
    int pointPos = -1;
    bool any = false;
    // pointPos counts the digits before the point. A second point, any other character, or no
    // digit at all makes the text invalid.
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            if (pointPos >= 0)
                return QString();
            pointPos = int(digits.size());
        } else if (s[i] >= '0' && s[i] <= '9') {
            digits += s[i];
            any = true;
        } else {
            return QString();
        }
    }
    if (!any)
        return QString();
    if (pointPos < 0)
        pointPos = int(digits.size());
    // The exponent only moves the point: "1e-3" gives digits "1" and pointPos 1 - 3 = -2, which is
    // 0.001.
    if (i < s.size()) {
        const std::string exp = s.substr(i + 1);
        if (exp.empty() || exp.find_first_not_of("+-0123456789") != std::string::npos)
            return QString();
        pointPos += std::atoi(exp.c_str());
    }
    return roundDigits(negative, digits, pointPos, decimals);
}
