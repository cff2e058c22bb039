#include "platform/db/PeriodExpenses.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QByteArray>

#include <sqlite3.h>

#include <memory>

namespace db {

namespace {

const char kSql[] = "Select CustCode, DepartCode, EMPID, Total from TBillDetail Where OcrDate>=?1 And OcrDate<?2";

// A code that no comparison of the statistics can match reads as NULL: a blob is never equal
// to a text, and this library's Like does not match blobs.
std::string_view textOf(sqlite3_stmt *statement, int column, bool &null)
{
    const int type = sqlite3_column_type(statement, column);
    null = type == SQLITE_NULL || type == SQLITE_BLOB;
    if (null)
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(statement, column))) : std::string_view();
}

} // namespace

void ReadPeriodExpenses(Connection &connection, const QDate &first, const QDate &last,
                        const std::function<bool(const PeriodExpense &)> &take)
{
    sqlite3 *handle = connection.handle();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, kSql, -1, &statement, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)), QString::fromLatin1(kSql));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(statement, sqlite3_finalize);
    // The same text the date literals of the statements become.
    const QByteArray from = first.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    const QByteArray to = last.addDays(1).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    sqlite3_bind_text(statement, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);

    PeriodExpense row;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        row.custCode = textOf(statement, 0, row.custNull);
        row.departCode = textOf(statement, 1, row.departNull);
        row.empId = textOf(statement, 2, row.empNull);
        row.totalNull = sqlite3_column_type(statement, 3) == SQLITE_NULL;
        row.total = row.totalNull ? 0.0 : sqlite3_column_double(statement, 3);
        if (!take(row))
            return;
    }
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)), QString::fromLatin1(kSql));
}

} // namespace db
