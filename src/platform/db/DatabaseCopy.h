#pragma once

// Copies of the database, made while other programs have the same file open and go on writing
// it. A backup reads one committed state through SQLite (the main file alone may miss commits
// still in its write-ahead log) and writes it as a file complete in itself, under a temporary
// name beside the target, flushed to disk and renamed into place.

#include <QString>

// Whether `path` is a database of this program: an intact SQLite file that holds the nine tables
// of the schema.
bool IsProgramDatabase(const QString &path);

// Writes the committed state of the database at `database` to `target`, replacing any file of
// that name: every committed row, nothing uncommitted, in one rollback-journal file that
// restores alone. No connection has to close for it, and it holds up no writer. Raises
// FileError; on failure `target` is left as it was.
void BackupDatabase(const QString &database, const QString &target);
