#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace db {

// The program's connection to its database file. Two programs may hold the file at once. The
// file is kept in write-ahead-log mode (Data.MDB-wal and Data.MDB-shm beside it while it is
// open), so a reader keeps its snapshot and never holds up a writer, however long it reads;
// only two writers wait for each other. Committed rows may sit in the -wal file, so the main
// file alone is no backup: copies go through SQLite (see DatabaseCopy.h).
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    // Takes an Access-style string ("Provider=...;Data Source=<path>;...") or a plain path.
    void setConnectionString(const QString &text);
    QString connectionString() const { return m_connectionString; }
    QString databasePath() const { return m_path; }

    // How long a statement waits for a lock held by another program (default 5000 ms).
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    int busyTimeout() const { return m_busyTimeoutMs; }

    // Opens the file; raises DbError when it is missing, not a database, or locked.
    // Never creates a file. A file in rollback-journal mode is switched to write-ahead-log
    // mode when this program may write it and its folder; otherwise it is used as it is.
    void open();
    void close();
    bool connected() const;

    // Runs one statement that returns no rows; raises DbError. Returns the rows affected.
    int execute(const QString &sql);

    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return m_inTransaction; }

    // The open Qt connection; raises DbError when closed.
    QSqlDatabase database() const;
    // SQLite's own handle of the same connection, for reading rows without Qt's per-value
    // wrapping; raises DbError when closed.
    sqlite3 *handle() const;

signals:
    void aboutToClose();

private:
    QString m_connectionName;
    QString m_connectionString;
    QString m_path;
    int m_busyTimeoutMs = 5000;
    bool m_inTransaction = false;
};

} // namespace db
