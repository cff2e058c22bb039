#pragma once

// Byte copies of the database file, made while another program has the same file open. A
// backup reads the bytes under the file's read lock, so no other program can write the file
// while it is copied, and writes them to a temporary name beside the target, flushed to disk
// and renamed into place.

#include <QString>

namespace db {
class Connection;
}

// Whether `path` is a database of this program: an intact SQLite file in rollback-journal mode
// that holds the nine tables of the schema.
bool IsProgramDatabase(const QString &path);

// Writes a byte-exact copy of the database at `database` to `target`, replacing any file of
// that name. The copy holds every committed row and nothing uncommitted. `connection`, the
// program's own connection to the file, is closed for the copy once the file is locked; the
// caller opens it again. Raises FileError; on failure `target` is left as it was.
void BackupDatabase(const QString &database, const QString &target, db::Connection *connection = nullptr);
