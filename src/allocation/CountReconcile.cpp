/*
 * Compares what the allocation table hands out with what each category spent in the period.
 * ReadCategoryTotals makes one pass over the period's expenses and sums amounts per distinct
 * category code. It then builds each requested total from those sums in one of three ways: by
 * exact code, by byte prefix for plain codes, or with a separate LIKE statement for other codes.
 * Reconcile adds the employee cells of each data row in cents and counts each row as balanced,
 * over or under. It expects the totals in the layout's row order, one per data row.
 */
#include "allocation/CountReconcile.h"

#include "allocation/CountLiteral.h"
#include "allocation/FormulaSql.h"
#include "platform/db/DataSet.h"
#include "platform/db/PeriodExpenses.h"
#include "platform/text/SqlText.h"

#include <QSet>

#include <cmath>
#include <vector>

namespace {

// A category that a Like would not read plainly goes through the statement itself.
DecimalSum likeTotal(db::Connection &connection, const QString &custCode, const CountPeriod &period)
{
    // A fresh DataSet is opened on each call. The condition is the same category prefix match and
    // period that BasicCellCondition builds, without any department or employee filter.
    db::DataSet query(&connection);
    return SumAmounts(query, QStringLiteral("Select Total from TBillDetail where CustCode like ") + QuotedStr(custCode + u'%')
                                 + QStringLiteral(" And OcrDate>=#") + SqlDay(period.first) + QStringLiteral("# And OcrDate<#")
                                 + SqlDay(period.last.addDays(1)) + u'#');
}

} // namespace

QVector<DecimalSum> ReadCategoryTotals(db::Connection &connection, const QVector<QString> &custCodes,
                                       const CountPeriod &period, bool includeSub, const std::atomic<bool> *cancel)
{
    // When cancel is null, the run never stops early.
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    CountCodes codes;
    std::vector<DecimalSum> byCode;
    long rows = 0;
    bool stopped = false;
    db::ReadPeriodExpenses(connection, period.first, period.last, [&](const db::PeriodExpense &row) {
        // The cancel flag is only checked on every 65536th row, which keeps the cost per row low.
        if (++rows % 65536 == 0 && cancelled()) {
            stopped = true;
            return false;
        }
        // A row with a NULL amount or NULL category adds nothing to any total.
        if (row.totalNull || row.custNull)
            return true;
        // Each distinct category code gets an id counting up from 0, and byCode is indexed by that
        // id, growing as new codes appear.
        const int id = codes.intern(row.custCode);
        if (size_t(id) >= byCode.size())
            byCode.resize(size_t(id) + 1);
        byCode[size_t(id)].add(row.total);
        return true;
    });

    QVector<DecimalSum> totals;
    if (stopped)
        return totals;
    totals.reserve(custCodes.size());
    for (const QString &code : custCodes) {
        if (cancelled())
            return QVector<DecimalSum>();
        DecimalSum money;
        if (!includeSub) {
            // Without includeSub, a code that never appeared in the period keeps a zero total.
            if (const int id = codes.find(code); id >= 0)
                money = byCode[size_t(id)];
        } else if (IsPlainCode(code)) {
            const QByteArray prefix = code.toUtf8();
            const std::string_view head(prefix.constData(), size_t(prefix.size()));
            // Every distinct code is compared, so each requested row costs one pass over all
            // codes.
            for (int id = 0; id < codes.size(); ++id)
                if (std::string_view(codes.text(id)).substr(0, head.size()) == head)
                    money += byCode[size_t(id)];
        } else {
            // Any other code is summed by the database, which costs one extra query for each such
            // row.
            money = likeTotal(connection, code, period);
        }
        totals.append(money);
    }
    return totals;
}

Reconciliation Reconcile(const StringTable &table, const CountLayout &layout, const QVector<DecimalSum> &totals)
{
    // An employee listed twice (below his department, and again below the employee who shares
    // that department's code) is counted once.
    QVector<int> employeeColumns;
    // seen keeps only the first column of each employee code, in column order.
    QSet<QString> seen;
    for (int c = 0; c < layout.columns.size(); ++c) {
        const CountHeader &header = layout.columns[c];
        if (header.employee && !seen.contains(header.code)) {
            seen.insert(header.code);
            employeeColumns.append(layout.fixedColumns + c);
        }
    }
    Reconciliation result;
    for (int r = 0; r < layout.rows.size(); ++r) {
        const int row = layout.fixedRows + r;
        ReconcileLine line;
        // A row with no entry in totals is compared against 0.
        line.total = r < totals.size() ? totals[r].cents() : 0;
        for (const int column : employeeColumns)
            line.allocated += CellCents(table.cell(column, row));
        result.lines.append(line);
        result.sum.total += line.total;
        result.sum.allocated += line.allocated;
        // A positive difference means less was allocated than spent. A total of 10000 cents with
        // 9950 allocated gives 50 and counts as under.
        if (line.difference() == 0)
            ++result.balanced;
        else if (line.difference() < 0)
            ++result.over;
        else
            ++result.under;
    }
    return result;
}
