#include "platform/db/Connection.h"

#include "platform/db/DbError.h"
#include "platform/db/JetSql.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>

namespace db {

namespace {

QAtomicInt g_connectionCounter;

QString dataSourceOf(const QString &text)
{
    if (!text.contains(u'='))
        return text.trimmed();
    const QStringList parts = text.split(u';', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0 && part.left(eq).trimmed().compare(u"Data Source", Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
    }
    return QString();
}

sqlite3 *nativeHandle(const QSqlDatabase &database)
{
    const QVariant v = database.driver() ? database.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// A double-quoted text is an identifier and nothing else: a misspelled "Column" fails
// instead of being taken for a string literal, which would silently match nothing.
bool forbidDoubleQuotedStrings(const QSqlDatabase &database)
{
    sqlite3 *handle = nativeHandle(database);
    if (!handle)
        return false;
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    return true;
}

// A reader keeps its snapshot and never holds up a writer in write-ahead-log mode. The mode
// lives in the file, so one switch serves every later connection of either program, and the
// connections already open follow it on their next statement. A file this user may not
// write, or one in a folder where the log cannot be created, stays as it is and is read as
// before; so does one that another connection is reading in rollback-journal mode right now,
// until the next open tries again.
void useWriteAheadLog(sqlite3 *handle, int busyTimeoutMs)
{
    if (sqlite3_db_readonly(handle, "main") != 0)
        return;
    sqlite3_busy_timeout(handle, std::min(busyTimeoutMs, 250)); // opening waits for no reader
    sqlite3_exec(handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(handle, busyTimeoutMs);
}

} // namespace

Connection::Connection(QObject *parent)
    : QObject(parent),
      m_connectionName(QStringLiteral("quoravel-db-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection()
{
    close();
}

void Connection::setConnectionString(const QString &text)
{
    m_connectionString = text;
    m_path = dataSourceOf(text);
}

bool Connection::connected() const
{
    return QSqlDatabase::contains(m_connectionName)
        && QSqlDatabase::database(m_connectionName, false).isOpen();
}

void Connection::open()
{
    if (connected())
        return;
    const QFileInfo info(m_path);
    if (m_path.isEmpty() || !info.exists() || !info.isFile())
        throw DbError(QStringLiteral("Could not find file '%1'.").arg(m_path));
    // SQLite would take an empty file for a new, empty database; ours always has tables.
    if (info.size() == 0)
        throw DbError(QStringLiteral("'%1' is not a database file.").arg(m_path));
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    database.setDatabaseName(info.absoluteFilePath());
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
    QString failure;
    if (!database.open()) {
        failure = SqlErrorReason(database.lastError());
    } else if (!forbidDoubleQuotedStrings(database)) {
        failure = QStringLiteral("the SQLite driver gives no native handle");
    } else {
        // SQLite opens anything lazily; the first read tells whether it is a database
        // and whether another program holds it exclusively.
        QSqlQuery probe(database);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !probe.next())
            failure = SqlErrorReason(probe.lastError());
    }
    if (failure.isEmpty()) {
        useWriteAheadLog(nativeHandle(database), m_busyTimeoutMs);
        return;
    }
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    throw DbError(QStringLiteral("Cannot open database '%1': %2").arg(m_path, failure));
}

void Connection::close()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    emit aboutToClose();
    {
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        if (database.isOpen()) {
            if (m_inTransaction)
                database.rollback();
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_inTransaction = false;
}

QSqlDatabase Connection::database() const
{
    if (!connected())
        throw DbError(QStringLiteral("Operation is not allowed when the connection is closed."));
    return QSqlDatabase::database(m_connectionName, false);
}

sqlite3 *Connection::handle() const
{
    sqlite3 *h = nativeHandle(database());
    if (!h)
        throw DbError(QStringLiteral("The SQLite driver gives no native handle."));
    return h;
}

int Connection::execute(const QString &sql)
{
    QSqlQuery query(database());
    const QString text = translateJetSql(sql);
    if (!query.exec(text))
        throw DbError(SqlErrorReason(query.lastError()), sql);
    return query.numRowsAffected();
}

void Connection::beginTrans()
{
    QSqlDatabase database = this->database();
    if (m_inTransaction || !database.transaction())
        throw DbError(QStringLiteral("Cannot start a transaction: %1").arg(SqlErrorReason(database.lastError())));
    m_inTransaction = true;
}

void Connection::commitTrans()
{
    QSqlDatabase database = this->database();
    if (!m_inTransaction)
        throw DbError(QStringLiteral("No transaction is active."));
    if (!database.commit())
        throw DbError(QStringLiteral("Cannot commit: %1").arg(SqlErrorReason(database.lastError())));
    m_inTransaction = false;
}

void Connection::rollbackTrans()
{
    QSqlDatabase database = this->database();
    if (!m_inTransaction)
        throw DbError(QStringLiteral("No transaction is active."));
    m_inTransaction = false;
    if (!database.rollback())
        throw DbError(QStringLiteral("Cannot roll back: %1").arg(SqlErrorReason(database.lastError())));
}

} // namespace db
