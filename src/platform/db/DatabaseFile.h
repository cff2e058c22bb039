#pragma once

// The database file below the connection: what a copy and a page write of it need, shared by
// the main program's backup and restore and by the updater. Every copy goes through SQLite:
// the file alone may miss committed rows that still sit in its write-ahead log.

#include "platform/FileError.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

// As long as a copy waits for another program's lock, the same as a statement of either program.
constexpr int kDatabaseBusyTimeoutMs = 5000;

// An SQLite connection of its own on a database file, holding a read transaction: while it
// lives it reads one committed state, the file's log included, whatever other connections
// commit meanwhile; in write-ahead-log mode it holds up no writer. Raises FileError.
class ReadLockedDatabase {
public:
    ReadLockedDatabase(const QString &path, int openFlags);
    ~ReadLockedDatabase();

    ReadLockedDatabase(const ReadLockedDatabase &) = delete;
    ReadLockedDatabase &operator=(const ReadLockedDatabase &) = delete;

    // Raises FileError unless the file is an intact database of this program.
    void checkIsProgramDatabase();

    // The connection that holds the read transaction, for SQLite's backup to read the same
    // committed state through.
    sqlite3 *handle() const { return m_db; }

private:
    [[noreturn]] void fail(const QString &what);
    void exec(const char *sql);
    QString firstValue(const char *sql);
    sqlite3_stmt *prepare(const char *sql);

    QString m_path;
    sqlite3 *m_db = nullptr;
};

// A new file written under a temporary name in the folder of `target`; replace() flushes it
// to disk and renames it over `target` in one step, so the target is never seen half-written
// and a program running from it keeps its old file. A replaced file keeps its permissions.
// Dropped without replace(), the temporary file is removed. Raises FileError.
class FileBesideTarget {
public:
    explicit FileBesideTarget(const QString &target);
    ~FileBesideTarget();

    FileBesideTarget(const FileBesideTarget &) = delete;
    FileBesideTarget &operator=(const FileBesideTarget &) = delete;

    void write(const char *data, qint64 size);
    // Overwrites bytes already written, at `offset`.
    void writeAt(qint64 offset, const char *data, qint64 size);
    // Everything written is on the disk before the file takes the target's name.
    void flush();
    void replace();
    // The temporary name, for writers of their own (SQLite) until flush().
    QString temporaryPath() const;

private:
    // Calls write(data, size, bytes done so far) until all is written; retries an interrupted
    // call, raises FileError on any other failure.
    template <typename Write>
    void writeAll(const char *data, qint64 size, Write &&write);

    QByteArray m_target;
    QByteArray m_temp;
    int m_fd = -1;
    bool m_replaced = false;
};

// Writes the committed state that `source` reads into `file` with SQLite's online backup: every
// page, as a database in rollback-journal mode that holds all its rows in itself, whatever mode
// the source is in. Raises FileError; the caller flushes and replaces.
void writeDatabaseCopy(sqlite3 *source, FileBesideTarget &file);

// Puts a copy of what `source` reads at `path`, whole (as writeDatabaseCopy writes it), where
// there is no database to write into (no file, or one that is not a database). The journal, log and
// log index that the replaced file left beside it are removed first: SQLite would play them
// into the new file.
// Raises FileError; on failure the file at `path` is left as it was.
void putDatabaseInPlace(ReadLockedDatabase &source, const QString &path);

// Writes every page of `source` into the database file at `path` with SQLite's online backup,
// through a connection of its own and in one write transaction: it waits for other programs'
// locks like any writer, a failure rolls the old pages back, and the commit changes the file's
// change counter, so every other connection on the file, in this program or another, drops its
// cache and reads the new pages on its next statement. The file keeps its journal mode (and,
// in write-ahead-log mode, its page size). Returns false, having changed nothing,
// when there is no database at `path` to write into: no file, or one that is not a database.
// Raises FileError.
bool writePagesInto(sqlite3 *source, const QString &path);
