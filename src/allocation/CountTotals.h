#pragma once

#include "allocation/CustCountEngine.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {
class Connection;
}

// A sum of amounts, exact to the cent: amounts that are whole cents add up as integers, any
// other amount (rare: the entry box takes two decimals) goes to a floating remainder.
class CountMoney {
public:
    void add(double amount);
    CountMoney &operator+=(const CountMoney &other);
    CountMoney &operator-=(const CountMoney &other);

    static CountMoney fromCents(std::int64_t cents)
    {
        CountMoney money;
        money.m_cents = std::uint64_t(cents);
        return money;
    }

    bool exact() const { return m_inexact == 0; }
    bool isZero() const { return exact() && m_cents == 0; }
    std::int64_t cents() const { return std::int64_t(m_cents); } // of the whole-cent amounts
    // As the database's sum reads: a double (0 for no amount).
    double value() const;
    // Written "0.00".
    QString text() const;

private:
    std::uint64_t m_cents = 0; // two's complement, so sums and differences wrap back exactly
    long double m_rest = 0;
    std::int64_t m_inexact = 0;
};

// Codes that a Like of "code%" matches exactly by their first bytes: no letter (Like ignores
// the case of ASCII letters), no wildcard, nothing beyond ASCII.
bool IsPlainCode(const QString &code);

// Distinct texts numbered in the order met.
class CountCodes {
public:
    int intern(std::string_view text);
    int find(std::string_view text) const; // -1 when absent
    int find(const QString &text) const;
    const std::string &text(int id) const { return m_texts[size_t(id)]; }
    int size() const { return int(m_texts.size()); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> m_ids;
    std::vector<std::string> m_texts;
};

// The period's expenses summed once per distinct (category, department, employee); the cells
// of both tables and the money tokens are derived from these.
class CountTotals {
public:
    struct Entry {
        int cust = -1; // -1: NULL
        int depart = -1;
        int emp = -1;
        CountMoney money;
    };

    // Reads the period; false when `cancel` was set on the way. Raises db::DbError.
    bool read(db::Connection &connection, const CountPeriod &period, const std::atomic<bool> *cancel);

    const std::vector<Entry> &entries() const { return m_entries; }
    const CountCodes &custCodes() const { return m_cust; }
    const CountCodes &departCodes() const { return m_depart; }
    const CountCodes &empCodes() const { return m_emp; }
    bool anyInexact() const { return m_anyInexact; }

private:
    std::vector<Entry> m_entries;
    CountCodes m_cust;
    CountCodes m_depart;
    CountCodes m_emp;
    bool m_anyInexact = false;
};

// Sums keyed by two code numbers.
using CountPairSums = std::unordered_map<std::uint64_t, CountMoney>;
inline std::uint64_t CountPairKey(int a, int b)
{
    return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
}
