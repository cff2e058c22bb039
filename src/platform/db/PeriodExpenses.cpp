#include "platform/db/PeriodExpenses.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QByteArray>

#include <sqlite3.h>

#include <memory>

namespace db {

namespace {

const char kByDate[] = "Select CustCode, DepartCode, EMPID, Total from TBillDetail Where OcrDate>=?1 And OcrDate<?2";
const char kWhole[] =
    "Select CustCode, DepartCode, EMPID, Total from TBillDetail Not Indexed Where OcrDate>=?1 And OcrDate<?2";
// Up to this share of the table the date index pays: each of its rows costs a look-up into the
// table, about ten times what reading a row in table order costs.
constexpr int kIndexShare = 10;

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;

Statement prepare(sqlite3 *handle, const char *sql, const QByteArray &from, const QByteArray &to)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)), QString::fromLatin1(sql));
    Statement guard(statement, sqlite3_finalize);
    if (sqlite3_bind_parameter_count(statement) == 2) {
        sqlite3_bind_text(statement, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
    }
    return guard;
}

qint64 firstInteger(sqlite3 *handle, const Statement &statement)
{
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)));
    return rc == SQLITE_ROW ? sqlite3_column_int64(statement.get(), 0) : 0;
}

bool storedAsUtf8(sqlite3 *handle)
{
    const Statement statement = prepare(handle, "PRAGMA encoding", QByteArray(), QByteArray());
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        return false;
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
    return text && qstrcmp(text, "UTF-8") == 0;
}

// Whether the period holds more than a tenth of the table: counted on the date index alone,
// and no further than that tenth.
bool periodIsLarge(sqlite3 *handle, const QByteArray &from, const QByteArray &to)
{
    // The span of row numbers stands for the number of rows: two index look-ups where a count
    // would read the whole table. Emptying the table moves both ends; single deletions leave
    // gaps that only make the index look a little better than it is.
    const qint64 rows = firstInteger(
        handle, prepare(handle, "Select (Select Max(rowid) from TBillDetail) - (Select Min(rowid) from TBillDetail) + 1",
                        QByteArray(), QByteArray()));
    const qint64 share = rows / kIndexShare;
    if (share <= 0)
        return false;
    const QByteArray count = "Select Count(*) from (Select 1 from TBillDetail Where OcrDate>=?1 And OcrDate<?2 Limit "
        + QByteArray::number(share) + ')';
    return firstInteger(handle, prepare(handle, count.constData(), from, to)) >= share;
}

// A code that no comparison of the statistics can match reads as NULL: a blob is never equal
// to a text, and this library's Like does not match blobs.
std::string_view textOf(sqlite3_stmt *statement, int column, bool utf8, bool &null)
{
    const int type = sqlite3_column_type(statement, column);
    null = type == SQLITE_NULL || type == SQLITE_BLOB;
    if (null)
        return {};
    // A text of a UTF-8 database read as its bytes: no terminating zero added, so no copy.
    const void *bytes = type == SQLITE_TEXT && utf8 ? sqlite3_column_blob(statement, column)
                                                    : sqlite3_column_text(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return bytes ? std::string_view(static_cast<const char *>(bytes), size_t(size)) : std::string_view();
}

// The same text the date literals of the statements become.
QByteArray dayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

} // namespace

void ClearUpperVectorState()
{
#if defined(__x86_64__) || defined(__i386__)
    // No compiled code of ours keeps a value in the upper halves, so clearing them is safe here.
    if (__builtin_cpu_supports("avx"))
        asm volatile("vzeroupper");
#endif
}

bool PeriodReadsWholeTable(Connection &connection, const QDate &first, const QDate &last)
{
    return periodIsLarge(connection.handle(), dayText(first), dayText(last.addDays(1)));
}

void ReadPeriodExpenses(Connection &connection, const QDate &first, const QDate &last,
                        const std::function<bool(const PeriodExpense &)> &take)
{
    sqlite3 *handle = connection.handle();
    const QByteArray from = dayText(first);
    const QByteArray to = dayText(last.addDays(1));
    const bool utf8 = storedAsUtf8(handle);
    const Statement guard = prepare(handle, periodIsLarge(handle, from, to) ? kWhole : kByDate, from, to);
    sqlite3_stmt *statement = guard.get();

    PeriodExpense row;
    int rc;
    for (;;) {
        // After `take` too: whatever it called may have left the vector registers in use.
        ClearUpperVectorState();
        if ((rc = sqlite3_step(statement)) != SQLITE_ROW)
            break;
        row.custCode = textOf(statement, 0, utf8, row.custNull);
        row.departCode = textOf(statement, 1, utf8, row.departNull);
        row.empId = textOf(statement, 2, utf8, row.empNull);
        row.totalNull = sqlite3_column_type(statement, 3) == SQLITE_NULL;
        row.total = row.totalNull ? 0.0 : sqlite3_column_double(statement, 3);
        if (!take(row))
            return;
    }
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)), QString::fromLatin1(sqlite3_sql(statement)));
}

} // namespace db
