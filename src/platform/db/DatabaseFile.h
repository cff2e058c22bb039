#pragma once

// The database file below the connection: what a byte copy and a page write of it need, shared
// by the main program's backup and restore and by the updater.

#include "platform/FileError.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <algorithm>

// As long as a copy waits for another program's lock, the same as a statement of either program.
constexpr int kDatabaseBusyTimeoutMs = 5000;

// An SQLite connection of its own on a database file, holding a read transaction: while it
// lives no other connection (of this or another program) can write the file, and what the
// file holds is exactly the committed state. Raises FileError.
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

    // Hands the file's bytes, from the first to the last, to `sink(data, size)`.
    template <typename Sink>
    void copyBytes(Sink &&sink)
    {
        sqlite3_file *file = this->file();
        const sqlite3_int64 size = fileSize(file);
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        for (sqlite3_int64 offset = 0; offset < size;) {
            const int n = int(std::min<sqlite3_int64>(buffer.size(), size - offset));
            if (file->pMethods->xRead(file, buffer.data(), n, offset) != SQLITE_OK)
                throw FileError(QStringLiteral("Read error on \"%1\".").arg(m_path));
            sink(buffer.constData(), n);
            offset += n;
        }
    }

private:
    sqlite3_file *file();
    sqlite3_int64 fileSize(sqlite3_file *file);
    void checkRollbackJournalMode();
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
    // Everything written is on the disk before the file takes the target's name.
    void flush();
    void replace();

private:
    QByteArray m_target;
    QByteArray m_temp;
    int m_fd = -1;
    bool m_replaced = false;
};

// Writes every page of `source` into the database file at `path` with SQLite's online backup,
// through a connection of its own and in one write transaction: it waits for other programs'
// locks like any writer, a failure rolls the old pages back, and the commit changes the file's
// change counter, so every other connection on the file, in this program or another, drops its
// cache and reads the new pages on its next statement. Returns false, having changed nothing,
// when there is no database at `path` to write into: no file, or one that is not a database.
// Raises FileError.
bool writePagesInto(sqlite3 *source, const QString &path);
