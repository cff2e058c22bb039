/*
 * Keeps the storage rules shared by the entry dialog and the import. An employee's limit is read
 * as database text, and both a failed query and an empty value fall back to "0". The limit check
 * turns that text into a number, and AssignExpense copies an ExpenseRecord field by field into a
 * dataset row.
 */
#include "records/ExpenseRecord.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/text/SqlText.h"

QString StoredFreeText(const QString &typed)
{
    return typed.isEmpty() ? QStringLiteral(" ") : typed;
}

QString ReadExpenseLimit(db::Connection *connection, const QString &empCode)
{
    QString limit;
    try {
        db::DataSet query(connection);
        query.setCommandText(QStringLiteral("Select MaxLimit from TEmployee where Code=") + QuotedStr(empCode));
        query.open();
        if (!query.isEmpty())
            limit = query.field(0).asString();
    } catch (const db::DbError &) {
        // A limit that cannot be read is no limit, as for an employee without one.
    }
    // An empty MaxLimit, or no TEmployee row, also becomes "0", which ExceedsLimit never treats as
    // a limit.
    return limit.isEmpty() ? QStringLiteral("0") : limit;
}

bool ExceedsLimit(const QString &limitText, double amount)
{
    const double limit = limitText.toDouble();
    return limit >= 0.01 && amount > limit;
}

void AssignExpense(db::DataSet &row, const ExpenseRecord &record)
{
    auto set = [&row](const char *field, const QVariant &value) {
        row.fieldByName(QString::fromLatin1(field)).setValue(value);
    };
    // The date goes through setAsDateTime; every other field is set from its QVariant, with
    // empCode written to the EmpID column.
    row.fieldByName(QStringLiteral("OcrDate")).setAsDateTime(record.ocrDate);
    set("DepartCode", record.departCode);
    set("EmpID", record.empCode);
    set("CustCode", record.custCode);
    set("Total", record.total);
    set("Desp", record.desp);
    set("DepartName", record.departName);
    set("EmpName", record.empName);
    set("CustName", record.custName);
    set("ContractNo", record.contractNo);
    set("Provider", record.provider);
    set("PayStyle", record.payStyle);
}
