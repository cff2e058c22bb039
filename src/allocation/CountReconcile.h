#pragma once

#include "allocation/CountTotals.h"
#include "allocation/CustCountEngine.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>

namespace db {
class Connection;
}

// How much of each category's expenses the allocation table hands out to the employees.

// The period's expenses of every category in `custCodes`, as the basic table's rows take
// them: exactly the category, or with `includeSub` the category and all below it; booked to
// any department, with or without an employee. Raises db::DbError. A total too large to be
// exact is overflowed(). Empty when `cancel` was set on the way.
QVector<DecimalSum> ReadCategoryTotals(db::Connection &connection, const QVector<QString> &custCodes,
                                       const CountPeriod &period, bool includeSub,
                                       const std::atomic<bool> *cancel = nullptr);

// One data row in cents: the category's expenses, the sum of its employee cells, and the
// first minus the second.
struct ReconcileLine {
    std::int64_t total = 0;
    std::int64_t allocated = 0;
    std::int64_t difference() const { return total - allocated; }
};

struct Reconciliation {
    QVector<ReconcileLine> lines; // by data row
    int balanced = 0;
    int over = 0;  // allocated more than spent
    int under = 0; // allocated less than spent
    ReconcileLine sum;
};

// Sums the allocation cells of the employee columns only, each employee once (department
// columns would count the same money again); `totals` holds one amount per data row. A cell that is not a number
// counts as nothing.
Reconciliation Reconcile(const StringTable &table, const CountLayout &layout, const QVector<DecimalSum> &totals);

