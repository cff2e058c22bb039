#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

// Whether a script line separates two batches: "GO" in any letter case once blanks and
// control characters are removed at both ends ("GO;" and "GO 2" are not).
bool IsGoSeparator(const QString &line);

// The batches of a script in the order they run: the lines between separators, each line
// followed by CR LF as it stands. A separator runs the batch before it even when that is empty;
// the text after the last separator runs only when it holds more than blanks.
QStringList ScriptBatches(const QStringList &lines);

// Runs the script file at `path` on `connection`, batch by batch, each through the same
// translation of Access spellings as the program's own statements. A file that cannot be read
// is skipped and every failing batch is passed over: nothing is reported. `lines` receives
// the script's lines.
void ExeASQLFile(db::Connection &connection, const QString &path, QStringList *lines = nullptr);

// Runs one statement on the database file that is at the connection's path now: when that
// file was replaced or removed since the connection opened it, the connection is opened again
// first, so nothing is written into a file that is no longer the database. Raises DbError.
int ExecuteOnCurrentFile(db::Connection &connection, const QString &sql);
