#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>

// GCC's and Clang's 128-bit integers, without the pedantic warning.
__extension__ typedef __int128 DecimalInt128;
__extension__ typedef unsigned __int128 DecimalUInt128;

// The one sum of amounts: each stored amount is taken as the decimal it displays with 15
// significant digits, the amounts are added exactly, and the total is rounded once, half away
// from zero, to cents. No order of the rows changes a figure.
//
// A value is kept in two integer parts: whole cents (what nearly every amount is, added
// without any text conversion) and the rest in units of 10^-18. Both wrap like unsigned
// integers, so sums and differences of partial sums come back exact as long as the true
// total fits; `bound` keeps the sum of the magnitudes added (in cents, rounded up) to tell
// when it might not. Digits of an amount below 10^-18 (only amounts under 0.0001 have any)
// are rounded to that unit.
class DecimalSum {
public:
    // The raw parts, for tables of running sums that subtract: no bound is kept.
    struct Parts {
        std::uint64_t cents = 0;
        DecimalUInt128 fine = 0; // units of 10^-18
        Parts &operator+=(const Parts &other)
        {
            cents += other.cents;
            fine += other.fine;
            return *this;
        }
        Parts &operator-=(const Parts &other)
        {
            cents -= other.cents;
            fine -= other.fine;
            return *this;
        }
    };

    // Totals up to this many cents in magnitude are exact; beyond it a sum is overflowed().
    static constexpr std::uint64_t kMaxCents = std::uint64_t(1) << 62;

    void add(double amount);
    // A stored value as the database's sum() reads it: NULL adds nothing, a text that is no
    // number adds 0.
    void addStored(const QVariant &value);
    void subtract(double amount);
    DecimalSum &operator+=(const DecimalSum &other);
    DecimalSum &operator-=(const DecimalSum &other);

    // A sum from parts whose magnitude the caller has bounded by `boundCents`.
    static DecimalSum fromParts(const Parts &parts, std::uint64_t boundCents);
    // Two bounds together, held at the largest value rather than wrapping.
    static std::uint64_t addBounds(std::uint64_t a, std::uint64_t b)
    {
        const std::uint64_t sum = a + b;
        return sum < a ? ~std::uint64_t(0) : sum;
    }

    const Parts &parts() const { return m_parts; }
    std::uint64_t bound() const { return m_bound; }
    // Too large to be added exactly (or an amount that is not a finite number was added).
    bool overflowed() const { return m_bound > kMaxCents; }

    // Rounded half away from zero; 0 when overflowed.
    std::int64_t cents() const;
    bool isZero() const { return cents() == 0; }
    // The rounded total as a double (exact cents), for the formulas' tokens.
    double value() const { return double(cents()) / 100.0; }
    // "0.00"; empty when overflowed.
    QString text() const;
    // The exact total as a plain decimal ("-12.3456", "0"); empty when overflowed.
    QString exactText() const;

private:
    Parts m_parts;
    std::uint64_t m_bound = 0;
};

// AmountInCents for the amounts its quick test leaves open.
bool AmountInCentsSlow(double amount, std::int64_t &cents);

// An amount's 15 significant digits, as whole cents when that is what they are. False for an
// amount with digits below the cent, or one beyond DecimalSum::kMaxCents, or not a finite number.
// Quick for the amounts that are the double nearest to their cents: no text conversion.
inline bool AmountInCents(double amount, std::int64_t &cents)
{
    const double scaled = amount * 100.0;
    if (scaled >= -999999999999999.0 && scaled <= 999999999999999.0) {
        const double whole = __builtin_nearbyint(scaled);
        if (whole / 100.0 == amount) {
            cents = std::int64_t(whole);
            return true;
        }
    }
    return AmountInCentsSlow(amount, cents);
}

// "1234.50": cents as the tables write amounts.
QString FormatCents(std::int64_t cents);
