#include "platform/db/DatabaseCopy.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseFile.h"

bool IsProgramDatabase(const QString &path)
{
    try {
        ReadLockedDatabase database(path, SQLITE_OPEN_READONLY);
        database.checkIsProgramDatabase();
        return true;
    } catch (const FileError &) {
        return false;
    }
}

void BackupDatabase(const QString &database, const QString &target, db::Connection *connection)
{
    // Read-write, so that a journal left by a writer that died can be played back first.
    ReadLockedDatabase source(database, SQLITE_OPEN_READWRITE);
    FileBesideTarget copy(target);
    if (connection)
        connection->close();
    source.copyBytes([&copy](const char *data, qint64 size) { copy.write(data, size); });
    copy.flush();
    copy.replace();
}
