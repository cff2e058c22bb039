/*
 * Provides the exact money arithmetic behind the totals: cell text to cents, a code-interning
 * table and a store of sums keyed by pairs of ids. CountCodes maps each distinct byte string to an
 * id counting up from 0, using open addressing with linear probing. CountPairSums holds cents per
 * (category, other) pair in a grid of rows, moving everything to a hash table once the grid grows
 * too large. Amounts that do not convert exactly to cents are kept apart as DecimalSum terms.
 * CountTotals::read makes one pass over the period's expenses, interning codes and adding each
 * amount into the sums its flags request.
 */
#include "allocation/CountTotals.h"

#include "platform/db/PeriodExpenses.h"
#include "platform/text/AmountFormat.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// How often the pass looks at the cancel flag.
constexpr long kRowsBetweenChecks = 1 << 16;

} // namespace

std::int64_t CellCents(const QString &text)
{
    bool ok = false;
    // Leading and trailing blanks are ignored. Text that is not a number, or is infinite or NaN,
    // counts as 0 cents.
    const double value = text.trimmed().toDouble(&ok);
    std::int64_t cents = 0;
    if (!ok || !std::isfinite(value))
        return 0;
    // When AmountInCents cannot give exact cents, the value is rounded to the nearest cent with
    // halves away from zero, so 12.5 cents becomes 13 and -12.5 becomes -13.
    if (AmountInCents(value, cents))
        return cents;
    return std::int64_t(std::llround(value * 100.0));
}

bool IsPlainCode(const QString &code)
{
    // An empty code passes as plain.
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        if (u == 0 || u >= 0x80 || u == u'%' || u == u'_' || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
            return false;
    }
    return true;
}

std::uint64_t CountCodes::hashOf(std::string_view text)
{
    // Codes are short: mix them eight bytes at a time.
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t chunk;
        // memcpy reads each eight-byte chunk without needing aligned data.
        std::memcpy(&chunk, text.data() + i, 8);
        hash = (hash ^ chunk) * 0xBF58476D1CE4E5B9ull;
        hash ^= hash >> 29;
    }
    std::uint64_t tail = 0;
    // The last 0 to 7 bytes go into a zero-filled word; with no tail, zero bytes are copied.
    std::memcpy(&tail, text.data() + i, text.size() - i);
    hash = (hash ^ tail) * 0x94D049BB133111EBull;
    return hash ^ (hash >> 31);
}

size_t CountCodes::slotOf(std::string_view text, std::uint64_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    // The probe starts at the masked hash and moves one slot at a time, wrapping around, until it
    // finds the text or an empty slot (id < 0). It always ends because intern grows the table once
    // more than half the slots are used.
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        // The stored hash is compared first, so most mismatches skip the string compare.
        if (slot.id < 0 || (slot.hash == hash && m_texts[size_t(slot.id)] == text))
            return i;
    }
}

void CountCodes::grow()
{
    // Doubles the slot count and reinserts every used slot by its stored hash without hashing the
    // text again, so ids stay the same.
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.id < 0)
            continue;
        size_t i = size_t(slot.hash) & mask;
        // The stored texts are distinct, so reinsertion only needs an empty slot and no equality
        // check.
        while (m_slots[i].id >= 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

int CountCodes::intern(std::string_view text)
{
    const std::uint64_t hash = hashOf(text);
    Slot &slot = m_slots[slotOf(text, hash)];
    // A known code returns its existing id. New ids are handed out 0, 1, 2 and so on in first-seen
    // order.
    if (slot.id >= 0)
        return slot.id;
    slot = Slot{hash, int(m_texts.size())};
    m_texts.emplace_back(text);
    // Growth happens after the insert once more than half the slots are used; with 16 slots, the
    // ninth code doubles the table to 32.
    if (m_texts.size() * 2 > m_slots.size())
        grow();
    return int(m_texts.size()) - 1;
}

int CountCodes::find(std::string_view text) const
{
    // An unknown text lands on an empty slot, so find returns a negative id.
    return m_slots[slotOf(text, hashOf(text))].id;
}

int CountCodes::find(const QString &text) const
{
    // The text is looked up by its UTF-8 bytes.
    const QByteArray utf8 = text.toUtf8();
    return find(std::string_view(utf8.constData(), size_t(utf8.size())));
}

namespace {

// Beyond this many cells of cents the sums go to a hash table: codes that many are not a
// company's, and a table of them would not stay in the cache anyway.
constexpr std::size_t kMaxDenseCells = std::size_t(1) << 22;

} // namespace

void CountPairSums::add(int cust, int other, double amount)
{
    std::int64_t cents = 0;
    // Amounts exact in cents go to the integer store, and the rest become DecimalSum terms per
    // pair. Either way, m_bound grows by the amount's size and is shared by every pair.
    if (AmountInCents(amount, cents)) {
        addCents(cust, other, cents);
        m_bound = DecimalSum::addBounds(m_bound, std::uint64_t(cents < 0 ? -cents : cents));
        return;
    }
    DecimalSum term;
    term.add(amount);
    m_inexact[keyOf(cust, other)] += term;
    m_bound = DecimalSum::addBounds(m_bound, term.bound());
}

void CountPairSums::addCents(int cust, int other, std::int64_t cents)
{
    // In dense mode there is one vector of cents per category id, each grown on demand.
    if (m_dense) {
        if (size_t(cust) >= m_rows.size())
            m_rows.resize(size_t(cust) + 1);
        std::vector<std::uint64_t> &row = m_rows[size_t(cust)];
        if (size_t(other) >= row.size()) {
            // A row at least doubles when it grows: a row of 4 that needs index 5 grows to 8.
            // m_cells counts the cells allocated over all rows.
            const size_t size = std::max(size_t(other) + 1, row.size() * 2);
            m_cells += size - row.size();
            // Once the cells would pass kMaxDenseCells (4194304), every sum moves to the hash
            // table and this amount goes there too.
            if (m_cells > kMaxDenseCells) {
                goSparse();
                m_sparse[keyOf(cust, other)] += std::uint64_t(cents);
                return;
            }
            row.resize(size);
        }
        // Unsigned addition wraps instead of overflowing, and a negative amount adds in its
        // two's-complement form.
        row[size_t(other)] += std::uint64_t(cents);
        return;
    }
    m_sparse[keyOf(cust, other)] += std::uint64_t(cents);
}

void CountPairSums::goSparse()
{
    // Only non-zero cells move. A missing pair reads as 0 in at(), so nothing is lost.
    for (size_t cust = 0; cust < m_rows.size(); ++cust)
        for (size_t other = 0; other < m_rows[cust].size(); ++other)
            if (const std::uint64_t cents = m_rows[cust][other])
                m_sparse[keyOf(int(cust), int(other))] += cents;
    // Swapping with an empty vector releases the grid's memory.
    std::vector<std::vector<std::uint64_t>>().swap(m_rows);
    m_dense = false;
}

DecimalSum CountPairSums::at(int cust, int other) const
{
    DecimalSum::Parts parts;
    // A negative id, such as find returns for an unknown code, gives an empty sum.
    if (cust >= 0 && other >= 0) {
        if (m_dense) {
            if (size_t(cust) < m_rows.size() && size_t(other) < m_rows[size_t(cust)].size())
                parts.cents = m_rows[size_t(cust)][size_t(other)];
        } else if (const auto found = m_sparse.find(keyOf(cust, other)); found != m_sparse.end()) {
            parts.cents = found->second;
        }
        if (!m_inexact.empty())
            if (const auto found = m_inexact.find(keyOf(cust, other)); found != m_inexact.end())
                parts += found->second.parts();
    }
    // Every pair's sum carries the store-wide bound m_bound, not a bound of its own.
    return DecimalSum::fromParts(parts, m_bound);
}

bool CountTotals::read(db::Connection &connection, const CountPeriod &period, int sums, const std::atomic<bool> *cancel)
{
    // sums is a set of bit flags, and any combination of them can be requested.
    const bool byDepartment = sums & ByDepartment;
    const bool byDepartmentAlone = sums & ByDepartmentAlone;
    const bool byEmployee = sums & ByEmployee;
    long rows = 0;
    bool cancelled = false;
    int alone = -1; // the number of the empty employee code, once met
    db::ReadPeriodExpenses(connection, period.first, period.last, [&](const db::PeriodExpense &row) {
        if (++rows % kRowsBetweenChecks == 0 && cancel && cancel->load(std::memory_order_relaxed)) {
            cancelled = true;
            return false;
        }
        // sum() skips a NULL amount; nothing matches a NULL category.
        if (row.totalNull || row.custNull)
            return true;
        const int cust = m_cust.intern(row.custCode);
        const int emp = row.empNull ? -1 : m_emp.intern(row.empId);
        // The first employee id whose code is empty stands for records with no employee. Later
        // empty codes intern to the same id.
        if (alone < 0 && emp >= 0 && row.empId.empty())
            alone = emp;
        // A department code is only interned when one of the department sums needs this row.
        if (!row.departNull && (byDepartment || (byDepartmentAlone && emp >= 0 && emp == alone))) {
            const int depart = m_depart.intern(row.departCode);
            if (byDepartment)
                m_byDepartment.add(cust, depart, row.total);
            if (byDepartmentAlone && emp >= 0 && emp == alone)
                m_byDepartmentAlone.add(cust, depart, row.total);
        }
        // A row with a NULL employee feeds no employee sum.
        if (emp >= 0 && byEmployee)
            m_byEmployee.add(cust, emp, row.total);
        return true;
    });
    // Returns false only when cancelled, and the sums built so far stay in place.
    return !cancelled;
}
