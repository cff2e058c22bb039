/*
 * Adds money amounts exactly in decimal, reading each double by its 15 significant digits. Amounts
 * in whole cents go into a cent count. Amounts with digits below the cent go into a 128-bit count
 * of 10^-18 units. Each term also grows a bound on the total's size in cents. cents(), text() and
 * exactText() check overflowed() first and then give 0 or an empty text. cents() rounds the
 * combined total half away from zero, exactText prints every digit, and FormatCents prints a cent
 * count with two decimals.
 */
#include "platform/text/DecimalSum.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

using Int128 = DecimalInt128;
using UInt128 = DecimalUInt128;

constexpr std::uint64_t pow10u(int n)
{
    std::uint64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Units of 10^-18 per cent: 10^-2 / 10^-18 = 10^16.
constexpr Int128 kFinePerCent = Int128(pow10u(16));

// An amount's 15 significant digits: mantissa * 10^exponent, the mantissa below 10^15.
struct Digits15 {
    std::int64_t mantissa = 0; // signed
    int exponent = 0;
};

bool digits15(double amount, Digits15 &out)
{
    if (!std::isfinite(amount))
        return false;
    char buffer[40];
    // Example: 0.1 + 0.2 prints as "3.00000000000000e-01", giving mantissa 300000000000000 and
    // exponent -1 - 14 = -15.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::scientific, 14);
    const char *p = buffer;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    std::int64_t mantissa = 0;
    for (; p < result.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            mantissa = mantissa * 10 + (*p - '0');
    int exponent = 0;
    if (p < result.ptr && *p == 'e')
        std::from_chars(p + 1 + (p[1] == '+'), result.ptr, exponent);
    out.mantissa = negative ? -mantissa : mantissa;
    out.exponent = exponent - 14;
    return true;
}

std::uint64_t magnitudeOf(std::int64_t value)
{
    return value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
}

} // namespace

bool AmountInCentsSlow(double amount, std::int64_t &cents)
{
    Digits15 d;
    if (!digits15(amount, d))
        return false;
    const int shift = d.exponent + 2; // the mantissa counts units of 10^shift cents
    if (shift >= 0) {
        // Whole cents after all (0.1 + 0.2 stored as 0.30000000000000004), or a huge amount.
        if (shift > 19 || UInt128(magnitudeOf(d.mantissa)) * pow10u(shift) > DecimalSum::kMaxCents)
            return false;
        cents = d.mantissa * std::int64_t(pow10u(shift));
        return true;
    }
    // The mantissa is below 10^15, so a larger unit divides only zero; returning early also keeps
    // pow10u from going past what int64 holds.
    if (-shift > 15)
        return d.mantissa == 0 ? (cents = 0, true) : false;
    const std::int64_t unit = std::int64_t(pow10u(-shift));
    // Example: mantissa 300000000000000, exponent -15 gives shift -13 and unit 10^13; it divides
    // evenly, so cents is 30. For 0.125 the remainder is 5 * 10^12, so the amount is not whole
    // cents.
    if (d.mantissa % unit != 0)
        return false;
    cents = d.mantissa / unit;
    return true;
}

void DecimalSum::add(double amount)
{
    std::int64_t cents = 0;
    if (AmountInCents(amount, cents)) {
        // The cent count is kept as unsigned, so negative amounts wrap around; totalFine reads it
        // back as signed.
        m_parts.cents += std::uint64_t(cents);
        m_bound = addBounds(m_bound, magnitudeOf(cents));
        return;
    }
    Digits15 d;
    if (!digits15(amount, d) || d.exponent + 2 >= 0) { // not a number, or beyond the unit
        // A maximum bound marks the sum as no longer usable.
        m_bound = std::numeric_limits<std::uint64_t>::max();
        return;
    }
    // Digits below the cent: the amount is below 10^13, so its units of 10^-18 fit easily.
    const std::uint64_t magnitude = magnitudeOf(d.mantissa);
    // The mantissa counts 10^exponent, so it is scaled to 10^-18 units. For 0.125 (mantissa 1.25 *
    // 10^14, exponent -15), fineShift is 3 and fine is 1.25 * 10^17. Digits below 10^-18 are
    // rounded half up.
    const int fineShift = d.exponent + 18;
    UInt128 fine = 0;
    if (fineShift >= 0) {
        fine = UInt128(magnitude) * pow10u(fineShift);
    } else if (-fineShift <= 18) {
        const std::uint64_t unit = pow10u(-fineShift);
        fine = magnitude / unit + (magnitude % unit >= unit / 2 ? 1 : 0);
    }
    m_parts.fine += d.mantissa < 0 ? UInt128(0) - fine : fine;
    const int centShift = -(d.exponent + 2);
    // The bound takes the amount's cents rounded up: for 0.125, centShift 13 gives the ceiling of
    // 12.5, which is 13.
    m_bound = addBounds(m_bound, centShift > 15 ? 1 : (magnitude + pow10u(centShift) - 1) / pow10u(centShift));
}

void DecimalSum::addStored(const QVariant &value)
{
    bool number = false;
    const double amount = value.toDouble(&number);
    if (number)
        add(amount);
}

void DecimalSum::subtract(double amount)
{
    // A separate sum splits the term between cents and fine units just as add does, before it is
    // taken off.
    DecimalSum term;
    term.add(amount);
    *this -= term;
}

DecimalSum &DecimalSum::operator+=(const DecimalSum &other)
{
    m_parts += other.m_parts;
    m_bound = addBounds(m_bound, other.m_bound);
    return *this;
}

DecimalSum &DecimalSum::operator-=(const DecimalSum &other)
{
    m_parts -= other.m_parts;
    // The bound grows on subtraction as well, since it limits the magnitude whatever the signs.
    m_bound = addBounds(m_bound, other.m_bound);
    return *this;
}

DecimalSum DecimalSum::fromParts(const Parts &parts, std::uint64_t boundCents)
{
    DecimalSum sum;
    sum.m_parts = parts;
    sum.m_bound = boundCents;
    return sum;
}

namespace {

// The exact total in units of 10^-18; valid while the bound holds.
Int128 totalFine(const DecimalSum::Parts &parts)
{
    // The cent count is read back as signed, undoing the wraparound of negative terms.
    return Int128(std::int64_t(parts.cents)) * kFinePerCent + Int128(parts.fine);
}

} // namespace

std::int64_t DecimalSum::cents() const
{
    if (overflowed())
        return 0;
    if (m_parts.fine == 0)
        return std::int64_t(m_parts.cents);
    const Int128 total = totalFine(m_parts);
    // Division truncates toward zero, so the remainder has the total's sign. Example: 2.5 cents
    // gives 2 with remainder +0.5 cent, which rounds to 3, and -2.5 cents gives -3.
    Int128 whole = total / kFinePerCent;
    const Int128 rest = total % kFinePerCent;
    if (rest >= kFinePerCent / 2)
        ++whole;
    else if (rest <= -kFinePerCent / 2)
        --whole;
    return std::int64_t(whole);
}

QString DecimalSum::text() const
{
    return overflowed() ? QString() : FormatCents(cents());
}

QString DecimalSum::exactText() const
{
    if (overflowed())
        return QString();
    const Int128 total = totalFine(m_parts);
    UInt128 magnitude = total < 0 ? UInt128(0) - UInt128(total) : UInt128(total);
    char digits[48];
    int at = 48;
    // At least 19 digits are written so that there is always an integer digit before the point.
    // For example, 1.5 * 10^17 units gives "0.150000000000000000", which is trimmed to "0.15".
    for (int place = 0; place < 19 || magnitude; ++place) {
        if (place == 18)
            digits[--at] = '.';
        digits[--at] = char('0' + int(magnitude % 10));
        magnitude /= 10;
    }
    QString text = QString::fromLatin1(digits + at, 48 - at);
    // The point stops the trimming, so integer zeros stay: "100.000…" becomes "100", and a zero
    // total becomes "0".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    if (total < 0)
        text.prepend(u'-');
    return text;
}

QString FormatCents(std::int64_t cents)
{
    if (cents == 0)
        return QStringLiteral("0.00");
    char16_t text[24];
    int at = 24;
    // magnitudeOf negates in unsigned arithmetic, so even the most negative cent count has a
    // magnitude.
    std::uint64_t magnitude = magnitudeOf(cents);
    // At least three digits are written, so 5 cents prints as "0.05" and -123 as "-1.23".
    for (int digit = 0; digit < 3 || magnitude; ++digit) {
        if (digit == 2)
            text[--at] = u'.';
        text[--at] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    }
    if (cents < 0)
        text[--at] = u'-';
    return QString(reinterpret_cast<const QChar *>(text + at), 24 - at);
}
