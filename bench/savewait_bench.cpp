// How long a save waits while the statistics compute a year of the large company, measured in
// one run for the database file in each journal mode:
//
//   bench_savewait                on bench/data/large.db (generated on first use)
//   bench_savewait --db <path>    on an existing database
//
// The computation runs as the statistics window runs it: on a worker thread with a connection
// of its own, the layout and the cells in one read transaction. Once the worker is reading, a
// second connection (default busy timeout) saves one expense in a transaction of its own; the
// time from its BEGIN to its COMMIT is the wait, the worker's layout included in its computing. Each mode works on a copy of the database:
// "rollback journal" keeps the copy in that mode, as the program kept its file before,
// "write-ahead log" lets the connections switch it, as the program does now.
#include "BenchSupport.h"
#include "allocation/CustCountEngine.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <memory>

namespace {

const QString kSave = QStringLiteral("Insert into TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total, Desp) "
                                     "Values ('%1 10:00:00', '%2', '', '%3', 12.5, 'bench_savewait')");

QString firstValue(db::Connection &connection, const QString &sql)
{
    db::DataSet ds(&connection);
    ds.setCommandText(sql);
    ds.open();
    return ds.isEmpty() ? QString() : ds.field(0).asString();
}

// One year ending with the last month that holds expenses.
CountPeriod lastYear(db::Connection &connection)
{
    const QDate newest = QDate::fromString(firstValue(connection, QStringLiteral("Select Max(OcrDate) from TBillDetail")).left(10), Qt::ISODate);
    const QDate last(newest.year(), newest.month(), newest.daysInMonth());
    return CountPeriod{QDate(last.year(), last.month(), 1).addMonths(-11), last};
}

struct Measured {
    QString journal;        // the mode the worker's connection found the file in
    QString saverJournal;   // and the saver's
    double computing = 0;   // the worker's layout and cells
    double wait = -1;       // the save, from BEGIN to COMMIT
    QString saveError;      // empty when the save was committed
};

// A save with no reader at all, for the floor.
double plainSave(const QString &path, const QString &department, const QString &category)
{
    db::Connection saver;
    saver.setConnectionString(path);
    saver.open();
    return Seconds([&] {
        saver.beginTrans();
        saver.execute(kSave.arg(QDate::currentDate().toString(Qt::ISODate), department, category));
        saver.commitTrans();
    });
}

Measured measure(const QString &path, bool keepRollbackJournal, bool allocation, const QString &department,
                 const QString &category)
{
    // A connection of the old kind, reading while the others open, keeps them from switching the
    // file: they go on in rollback-journal mode, as the program did before.
    sqlite3 *holder = nullptr;
    if (keepRollbackJournal) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &holder, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(holder, "PRAGMA journal_mode=DELETE; BEGIN; SELECT count(*) FROM TPara;", nullptr, nullptr, nullptr);
    }

    db::Connection saver;
    saver.setConnectionString(path);
    saver.open();

    Measured result;
    std::atomic<bool> reading{false};
    QString workerError;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            db::Connection connection;
            connection.setConnectionString(path);
            connection.open();
            result.journal = firstValue(connection, QStringLiteral("PRAGMA journal_mode"));
            const CountPeriod period = lastYear(connection);
            QElapsedTimer clock;
            clock.start();
            connection.beginTrans(); // one snapshot, as the window's worker
            StringTable table;
            const CountLayoutResult layout = ReadCountLayout(connection, table);
            reading = true;
            const CountFillResult fill = allocation ? FillAllocationTable(connection, layout.layout, period, table)
                                                    : FillBasicTable(connection, layout.layout, period, false, table);
            result.computing = clock.nsecsElapsed() / 1e9;
            connection.rollbackTrans();
            if (!fill.complete)
                workerError = QStringLiteral("the table is not complete");
        } catch (const db::DbError &e) {
            workerError = e.message();
        }
        reading = true;
    }));
    worker->start();
    while (!reading)
        QThread::msleep(1);
    if (holder) {
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    }

    QElapsedTimer clock;
    clock.start();
    try {
        saver.beginTrans();
        saver.execute(kSave.arg(QDate::currentDate().toString(Qt::ISODate), department, category));
        saver.commitTrans();
    } catch (const db::DbError &e) {
        result.saveError = e.message();
        if (saver.inTransaction())
            saver.rollbackTrans();
    }
    result.wait = clock.nsecsElapsed() / 1e9;
    result.saverJournal = firstValue(saver, QStringLiteral("PRAGMA journal_mode"));
    worker->wait();
    if (!workerError.isEmpty())
        result.saveError += QStringLiteral(" (computation: %1)").arg(workerError);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString source = BenchDatabase(args, LargeCompany());
    if (source.isEmpty())
        return 1;
    Print(QStringLiteral("database: %1").arg(source));
    QTemporaryDir scratch(QFileInfo(source).absolutePath() + QStringLiteral("/savewait-XXXXXX"));
    if (!scratch.isValid()) {
        Print(QStringLiteral("cannot make a folder beside the database"));
        return 1;
    }

    QString department, category;
    {
        // Read-only: the source keeps its journal mode for the copies.
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(source).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT (SELECT TypeCode FROM TEmpClass LIMIT 1), (SELECT TypeCode FROM TCustClass LIMIT 1)", -1,
                           &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            department = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            category = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    Print(QStringLiteral("%1 %2 %3 %4").arg(QStringLiteral("table"), -12).arg(QStringLiteral("journal"), -10)
              .arg(QStringLiteral("computing"), 12).arg(QStringLiteral("save waits"), 12));
    int run = 0;
    for (const bool allocation : {false, true}) {
        for (const bool rollback : {true, false}) {
            const QString copy = scratch.filePath(QStringLiteral("copy%1.db").arg(++run));
            if (!QFile::copy(source, copy)) {
                Print(QStringLiteral("cannot copy the database to %1").arg(copy));
                return 1;
            }
            const Measured m = measure(copy, rollback, allocation, department, category);
            Print(QStringLiteral("%1 %2 %3 %4  %5")
                      .arg(allocation ? QStringLiteral("allocation") : QStringLiteral("basic"), -12)
                      .arg(m.journal == m.saverJournal ? m.journal : m.journal + u'/' + m.saverJournal, -10)
                      .arg(Ms(m.computing), 12)
                      .arg(Ms(m.wait), 12)
                      .arg(m.saveError.isEmpty() ? QStringLiteral("saved") : QStringLiteral("failed: ") + m.saveError));
            if (run == 2)
                Print(QStringLiteral("%1 %2 %3 %4  (no reader)")
                          .arg(QStringLiteral("-"), -12).arg(m.journal, -10).arg(QString(), 12)
                          .arg(Ms(plainSave(copy, department, category)), 12));
            QFile::remove(copy);
        }
    }
    return 0;
}
