#pragma once

#include "allocation/CustCountEngine.h"
#include "platform/text/DecimalSum.h"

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

// A cell text "0.00" as cents; 0 for a text that is not a number.
std::int64_t CellCents(const QString &text);

// Codes that a Like of "code%" matches exactly by their first bytes: no letter (Like ignores
// the case of ASCII letters), no wildcard, nothing beyond ASCII.
bool IsPlainCode(const QString &code);

// Distinct texts numbered in the order met. Open addressing over a few thousand codes at most:
// it stays in the cache while every row of the period is looked up in it.
class CountCodes {
public:
    int intern(std::string_view text);
    int find(std::string_view text) const; // -1 when absent
    int find(const QString &text) const;
    const std::string &text(int id) const { return m_texts[size_t(id)]; }
    int size() const { return int(m_texts.size()); }

private:
    struct Slot {
        std::uint64_t hash = 0;
        int id = -1; // -1: free
    };
    static std::uint64_t hashOf(std::string_view text);
    size_t slotOf(std::string_view text, std::uint64_t hash) const;
    void grow();

    std::vector<Slot> m_slots = std::vector<Slot>(64);
    std::vector<std::string> m_texts;
};

// Sums per (category, other code) by code numbers: one row of cents per category, as long as
// the codes are few (the cells stay in the cache while the period's rows stream past), a hash
// table when they are not. Amounts that are not whole cents are kept apart, exactly.
class CountPairSums {
public:
    void add(int cust, int other, double amount);
    DecimalSum at(int cust, int other) const;
    bool anyInexact() const { return !m_inexact.empty(); }
    // The magnitudes of every amount added, in cents: no cell nor any sum of cells is larger.
    std::uint64_t bound() const { return m_bound; }

    // Calls visit(cust, other, parts) for the pairs that hold an amount (a pair may come twice).
    template <typename Visit>
    void forEach(Visit &&visit) const
    {
        for (size_t cust = 0; cust < m_rows.size(); ++cust)
            for (size_t other = 0; other < m_rows[cust].size(); ++other)
                if (const std::uint64_t cents = m_rows[cust][other])
                    visit(int(cust), int(other), DecimalSum::Parts{cents, 0});
        for (const auto &[key, cents] : m_sparse)
            if (cents)
                visit(int(key >> 32), int(std::uint32_t(key)), DecimalSum::Parts{cents, 0});
        for (const auto &[key, money] : m_inexact)
            visit(int(key >> 32), int(std::uint32_t(key)), money.parts());
    }

private:
    static std::uint64_t keyOf(int cust, int other) { return std::uint64_t(std::uint32_t(cust)) << 32 | std::uint32_t(other); }
    void addCents(int cust, int other, std::int64_t cents);
    void goSparse();

    // Whole cents, wrapping like DecimalSum's parts.
    std::vector<std::vector<std::uint64_t>> m_rows; // [category][other]
    std::size_t m_cells = 0;
    bool m_dense = true;
    std::unordered_map<std::uint64_t, std::uint64_t> m_sparse;
    std::unordered_map<std::uint64_t, DecimalSum> m_inexact;
    std::uint64_t m_bound = 0;
};

// The period's expenses summed once, by category and department (with or without an
// employee, and without one) and by category and employee; the cells of both tables and the
// money tokens are derived from these. Expenses without a category match nothing and are left out.
class CountTotals {
public:
    // The sums a table needs; the others are not kept.
    enum Sums { ByDepartment = 1, ByDepartmentAlone = 2, ByEmployee = 4 };

    // Reads the period; false when `cancel` was set on the way. Raises db::DbError.
    bool read(db::Connection &connection, const CountPeriod &period, int sums, const std::atomic<bool> *cancel);

    const CountCodes &custCodes() const { return m_cust; }
    const CountCodes &departCodes() const { return m_depart; }
    const CountCodes &empCodes() const { return m_emp; }

    const CountPairSums &byDepartment() const { return m_byDepartment; }
    const CountPairSums &byDepartmentAlone() const { return m_byDepartmentAlone; } // EMPID = ''
    const CountPairSums &byEmployee() const { return m_byEmployee; }
    bool anyInexact() const
    {
        return m_byDepartment.anyInexact() || m_byDepartmentAlone.anyInexact() || m_byEmployee.anyInexact();
    }
    // Some sum may be too large to be exact: the computation cannot give its figures.
    bool overflowed() const
    {
        return m_byDepartment.bound() > DecimalSum::kMaxCents || m_byDepartmentAlone.bound() > DecimalSum::kMaxCents
            || m_byEmployee.bound() > DecimalSum::kMaxCents;
    }

private:
    CountCodes m_cust;
    CountCodes m_depart;
    CountCodes m_emp;
    CountPairSums m_byDepartment;
    CountPairSums m_byDepartmentAlone;
    CountPairSums m_byEmployee;
};
