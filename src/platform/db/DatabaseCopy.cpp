#include "platform/db/DatabaseCopy.h"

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

void BackupDatabase(const QString &database, const QString &target)
{
    // Read-write, so that a journal left by a writer that died can be played back first.
    ReadLockedDatabase source(database, SQLITE_OPEN_READWRITE);
    FileBesideTarget copy(target);
    writeDatabaseCopy(source.handle(), copy);
    copy.flush();
    copy.replace();
}
