#pragma once

#include <QDateTime>
#include <QString>

namespace db {
class Connection;
class DataSet;
} // namespace db

// One expense as it is stored in TBillDetail: codes and the master names copied beside them.
// The entry dialog and the import both store through these rules.
struct ExpenseRecord {
    QDateTime ocrDate;
    QString departCode;
    QString empCode; // "" for an expense of the department itself
    QString custCode;
    double total = 0;
    QString desp;
    QString departName;
    QString empName;
    QString custName;
    QString contractNo;
    QString provider;
    QString payStyle;
};

// An omitted contract number or counterparty is stored as one space, never empty.
QString StoredFreeText(const QString &typed);

// The employee's limit as the database returns it ("500", "500.5"); "0" when there is none
// or the query fails.
QString ReadExpenseLimit(db::Connection *connection, const QString &empCode);

// True when `limitText` is a limit (0.01 or more) and `amount` is strictly above it.
bool ExceedsLimit(const QString &limitText, double amount);

// Writes `record` into the current row of `row`, which must be in edit or insert state.
void AssignExpense(db::DataSet &row, const ExpenseRecord &record);
