#pragma once

#include <QByteArray>
#include <QString>

// Program and package files are replaced whole: the new content is written beside the target
// under a temporary name, flushed to disk, given the target's permissions (a new file those of
// its source) and renamed over the target. A failure leaves the old file as it was, and a
// program running from the old file goes on running. All raise FileError.

void WriteFileReplacing(const QString &target, const QByteArray &bytes);
void ReplaceFile(const QString &source, const QString &target);

// Whether `path` names the database file at `database`.
bool IsDatabaseFile(const QString &path, const QString &database);

// Puts the database `source` in place of the one at `database` the way a restore does: its
// pages are written into the open file, so every program that has it open goes on with the new
// rows instead of writing into a file that is no longer the database. A source that is not a
// database of this program is refused.
void ReplaceDatabaseFile(const QString &source, const QString &database);
