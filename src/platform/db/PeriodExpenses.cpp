#include "platform/db/PeriodExpenses.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/VectorState.h"

#include <QByteArray>

#include <sqlite3.h>

#include <exception>
#include <memory>

namespace db {

namespace {

// The pass hands every row of the period to a function of ours inside the statement, so a row
// costs SQLite's reading of its four columns and one call, not a step of the statement and a
// call per column.
const char kRowFunction[] = "period_expense_rows";
const char kByPeriodIndex[] = "Select period_expense_rows(CustCode, DepartCode, EMPID, Total) from TBillDetail"
                              " Indexed By ixBillPeriod Where OcrDate>=?1 And OcrDate<?2";
const char kByDate[] = "Select period_expense_rows(CustCode, DepartCode, EMPID, Total) from TBillDetail"
                       " Where OcrDate>=?1 And OcrDate<?2";
const char kWhole[] = "Select period_expense_rows(CustCode, DepartCode, EMPID, Total) from TBillDetail"
                      " Not Indexed Where OcrDate>=?1 And OcrDate<?2";
// Without the period index, up to this share of the table the date index pays: each of its rows
// costs a look-up into the table, about ten times what reading a row in table order costs.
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

// The index that holds every column the pass reads, in date order: the period's rows are one
// run of it, whatever their share of the table. Databases made before it have the date index.
bool hasPeriodIndex(sqlite3 *handle)
{
    return firstInteger(handle, prepare(handle,
                                        "Select Count(*) from sqlite_master Where type='index' And name='ixBillPeriod'"
                                        " And tbl_name='TBillDetail'",
                                        QByteArray(), QByteArray()))
        > 0;
}

PeriodRead readPath(sqlite3 *handle, const QByteArray &from, const QByteArray &to)
{
    if (hasPeriodIndex(handle))
        return PeriodRead::PeriodIndex;
    return periodIsLarge(handle, from, to) ? PeriodRead::WholeTable : PeriodRead::DateIndex;
}

// A code that no comparison of the statistics can match reads as NULL: a blob is never equal
// to a text, and this library's Like does not match blobs.
std::string_view textOf(sqlite3_value *value, bool utf8, bool &null)
{
    const int type = sqlite3_value_type(value);
    null = type == SQLITE_NULL || type == SQLITE_BLOB;
    if (null)
        return {};
    // A text of a UTF-8 database read as its bytes: no terminating zero added, so no copy.
    const void *bytes = type == SQLITE_TEXT && utf8 ? sqlite3_value_blob(value) : sqlite3_value_text(value);
    const int size = sqlite3_value_bytes(value);
    return bytes ? std::string_view(static_cast<const char *>(bytes), size_t(size)) : std::string_view();
}

// One pass: where its rows go, and why it ended early.
struct PeriodRun {
    sqlite3 *handle;
    const std::function<bool(const PeriodExpense &)> &take;
    bool utf8 = true;
    bool stopped = false;
    std::exception_ptr failure;
    PeriodExpense row;
};

// The pass running on this thread. Its statement calls the row function on this thread; the
// run never comes from SQL, so no other statement can hand the function a run of its making.
thread_local PeriodRun *t_run = nullptr;

class RunningPass {
public:
    explicit RunningPass(PeriodRun *run) : m_outer(t_run) { t_run = run; }
    ~RunningPass() { t_run = m_outer; }
    RunningPass(const RunningPass &) = delete;
    RunningPass &operator=(const RunningPass &) = delete;

private:
    PeriodRun *m_outer;
};

void takeRow(sqlite3_context *context, int, sqlite3_value **values)
{
    PeriodRun *run = t_run;
    if (!run || run->handle != sqlite3_context_db_handle(context)) {
        sqlite3_result_error(context, "period_expense_rows is for the statistics' own pass", -1);
        return;
    }
    PeriodExpense &row = run->row;
    row.custCode = textOf(values[0], run->utf8, row.custNull);
    row.departCode = textOf(values[1], run->utf8, row.departNull);
    row.empId = textOf(values[2], run->utf8, row.empNull);
    row.totalNull = sqlite3_value_type(values[3]) == SQLITE_NULL;
    row.total = row.totalNull ? 0.0 : sqlite3_value_double(values[3]);
    // Nothing may unwind through SQLite's frames: the failure is raised again after the statement.
    try {
        if (!run->take(row)) {
            run->stopped = true;
            sqlite3_result_error(context, "stopped", -1);
        }
    } catch (...) {
        run->failure = std::current_exception();
        sqlite3_result_error(context, "failed", -1);
    }
    // Whatever `take` called may have left the vector registers in use.
    ClearUpperVectorState();
}

void noResult(sqlite3_context *context)
{
    sqlite3_result_null(context);
}

// The statement of the pass. The function goes to each connection when its first pass asks
// for it: creating a function that is not there yet leaves the connection's other statements
// alone.
Statement preparePass(sqlite3 *handle, const char *sql, const QByteArray &from, const QByteArray &to)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_create_function_v2(handle, kRowFunction, 4, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr, takeRow,
                                   noResult, nullptr);
        if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)), QString::fromLatin1(sql));
    }
    Statement guard(statement, sqlite3_finalize);
    sqlite3_bind_text(statement, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
    return guard;
}

// The same text the date literals of the statements become.
QByteArray dayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

} // namespace

PeriodRead PeriodReadPath(Connection &connection, const QDate &first, const QDate &last)
{
    return readPath(connection.handle(), dayText(first), dayText(last.addDays(1)));
}

void ReadPeriodExpenses(Connection &connection, const QDate &first, const QDate &last,
                        const std::function<bool(const PeriodExpense &)> &take)
{
    sqlite3 *handle = connection.handle();
    const QByteArray from = dayText(first);
    const QByteArray to = dayText(last.addDays(1));
    PeriodRun run{handle, take};
    run.utf8 = storedAsUtf8(handle);
    const PeriodRead path = readPath(handle, from, to);
    const char *sql = path == PeriodRead::PeriodIndex ? kByPeriodIndex : path == PeriodRead::WholeTable ? kWhole : kByDate;
    const Statement statement = preparePass(handle, sql, from, to);
    const RunningPass running(&run);

    ClearUpperVectorState();
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    if (run.failure)
        std::rethrow_exception(run.failure);
    if (rc != SQLITE_DONE && !run.stopped)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)), QString::fromLatin1(sql));
}

} // namespace db
