#pragma once

// Backup and restore of the database. Both work while another program (the updater, a second
// copy of this one) has the same file open. A backup reads one committed state through SQLite,
// holding up no one, and writes it as one file complete in itself to a temporary name beside
// the target, flushed to disk and renamed into place. A restore writes the backup's pages into
// the open database in one write transaction, so every program that has the file open reads
// the restored rows once its current read ends and goes on writing to it; a failure half-way
// leaves the old database whole.

#include "platform/db/DatabaseCopy.h"

#include <QString>

namespace db {
class Connection;
}

// Puts the rows of the file `source` in place of those of the database at `database`. A source
// that is not a database of this program is refused. Its pages are written into the database
// itself (through its log), once no other program is in the middle of writing it (waiting for
// that as long as any statement waits for a lock); readers hold it up no more than a save. A
// database file that is missing or that SQLite cannot read at all is replaced by a new file
// instead, its leftover log removed. `connection` is closed before the write and the caller
// opens it again. Raises FileError; on failure the database file is left as it was.
void RestoreDatabase(const QString &source, const QString &database, db::Connection *connection = nullptr);

// The system menu's backup: asks for the target in the backup folder, copies the database of
// `connection`, opens the connection again should it be closed, and tells the user how it went.
void BackupDatabaseWithDialog(db::Connection *connection);

// The system menu's restore: warns, asks for the backup file, replaces the database file of
// `connection` with the connection closed, opens it again in every case and tells the user
// how it went.
void RestoreDatabaseWithDialog(db::Connection *connection);
