#include "allocation/CountTotals.h"

#include "platform/db/PeriodExpenses.h"
#include "platform/text/AmountFormat.h"

#include <QByteArray>

#include <cmath>
#include <cstring>

namespace {

// Beyond this many cents an amount is summed as a floating value: far from any real amount,
// and small enough that a cell's integer sum cannot overflow.
constexpr double kMaxCents = 1099511627776.0; // 2^40

// How often the pass looks at the cancel flag.
constexpr long kRowsBetweenChecks = 1 << 16;

QString centsText(std::int64_t cents)
{
    if (cents == 0)
        return QStringLiteral("0.00");
    const bool negative = cents < 0;
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(cents) : std::uint64_t(cents);
    const std::uint64_t fraction = magnitude % 100;
    QString text = QString::number(magnitude / 100) + u'.' + QChar(u'0' + int(fraction / 10))
        + QChar(u'0' + int(fraction % 10));
    return negative ? u'-' + text : text;
}

void appendField(std::string &key, std::string_view text, bool null)
{
    if (null) {
        key += '\0';
        return;
    }
    key += '\1';
    const std::uint32_t size = std::uint32_t(text.size());
    key.append(reinterpret_cast<const char *>(&size), sizeof size);
    key.append(text.data(), text.size());
}

} // namespace

void CountMoney::add(double amount)
{
    const double cents = amount * 100.0;
    if (std::fabs(cents) <= kMaxCents) {
        const double whole = std::nearbyint(cents);
        if (whole / 100.0 == amount) {
            m_cents += std::uint64_t(std::int64_t(whole));
            return;
        }
    }
    m_rest += amount;
    ++m_inexact;
}

CountMoney &CountMoney::operator+=(const CountMoney &other)
{
    m_cents += other.m_cents;
    m_rest += other.m_rest;
    m_inexact += other.m_inexact;
    return *this;
}

CountMoney &CountMoney::operator-=(const CountMoney &other)
{
    m_cents -= other.m_cents;
    m_rest -= other.m_rest;
    m_inexact -= other.m_inexact;
    return *this;
}

double CountMoney::value() const
{
    if (exact())
        return double(std::int64_t(m_cents)) / 100.0;
    const double sum = double(static_cast<long double>(std::int64_t(m_cents)) / 100.0L + m_rest);
    return std::isnan(sum) ? 0.0 : sum; // the database gives NULL for it
}

QString CountMoney::text() const
{
    return exact() ? centsText(std::int64_t(m_cents)) : FormatAmount(value());
}

bool IsPlainCode(const QString &code)
{
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        if (u == 0 || u >= 0x80 || u == u'%' || u == u'_' || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
            return false;
    }
    return true;
}

int CountCodes::intern(std::string_view text)
{
    if (const auto found = m_ids.find(text); found != m_ids.end())
        return found->second;
    const int id = int(m_texts.size());
    m_texts.emplace_back(text);
    m_ids.emplace(std::string(text), id);
    return id;
}

int CountCodes::find(std::string_view text) const
{
    const auto found = m_ids.find(text);
    return found == m_ids.end() ? -1 : found->second;
}

int CountCodes::find(const QString &text) const
{
    const QByteArray utf8 = text.toUtf8();
    return find(std::string_view(utf8.constData(), size_t(utf8.size())));
}

bool CountTotals::read(db::Connection &connection, const CountPeriod &period, const std::atomic<bool> *cancel)
{
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> entryOf;
    std::string key;
    long rows = 0;
    bool cancelled = false;
    db::ReadPeriodExpenses(connection, period.first, period.last, [&](const db::PeriodExpense &row) {
        if (++rows % kRowsBetweenChecks == 0 && cancel && cancel->load(std::memory_order_relaxed)) {
            cancelled = true;
            return false;
        }
        if (row.totalNull) // sum() skips it
            return true;
        key.clear();
        appendField(key, row.custCode, row.custNull);
        appendField(key, row.departCode, row.departNull);
        appendField(key, row.empId, row.empNull);
        auto found = entryOf.find(std::string_view(key));
        if (found == entryOf.end()) {
            Entry entry;
            entry.cust = row.custNull ? -1 : m_cust.intern(row.custCode);
            entry.depart = row.departNull ? -1 : m_depart.intern(row.departCode);
            entry.emp = row.empNull ? -1 : m_emp.intern(row.empId);
            m_entries.push_back(entry);
            found = entryOf.emplace(key, int(m_entries.size()) - 1).first;
        }
        CountMoney &money = m_entries[size_t(found->second)].money;
        money.add(row.total);
        m_anyInexact = m_anyInexact || !money.exact();
        return true;
    });
    return !cancelled;
}
