/*
 * Backs up and restores the program's database file through file dialogs, and reports each outcome
 * in a message. RestoreDatabase reads the chosen backup under a read transaction and checks that
 * it belongs to this program. It then closes the live connection and writes the backup over the
 * database file, unless both paths name one file or the file may not be written. The dialog
 * wrappers catch FileError, reopen the connection whether or not the copy worked, and turn the
 * result into a message.
 */
#include "shell/DatabaseBackup.h"

#include "platform/FileError.h"
#include "platform/Prompts.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/DbError.h"
#include "shell/AppPath.h"
#include "shell/ShellMessages.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isSameFile(const QString &a, const QString &b)
{
    // Compares device and inode, so two spellings of one path, or links to one file, match; if
    // either stat fails, for example because the database does not exist yet, the files count as
    // different.
    struct stat first, second;
    if (::stat(QFile::encodeName(a).constData(), &first) != 0 || ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

FileDialogRequest backupFileDialog(const QString &title)
{
    FileDialogRequest request;
    request.title = title;
    // Both dialogs start in the Bak folder under AppPath and offer only .CBK files.
    request.folder = AppPath + QStringLiteral("Bak");
    request.filter = QStringLiteral("费用分解资料备份文件(*.CBK)");
    request.defaultSuffix = QStringLiteral("CBK");
    return request;
}

bool reopen(db::Connection *connection)
{
    // A failed open comes back as false instead of an exception, so callers can still show their
    // message.
    try {
        connection->open();
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

} // namespace

void RestoreDatabase(const QString &source, const QString &database, db::Connection *connection)
{
    // Validated and copied in one read transaction: what is written is what was checked.
    ReadLockedDatabase backup(source, SQLITE_OPEN_READONLY);
    // If this check throws, the live connection has not been closed yet.
    backup.checkIsProgramDatabase();
    if (connection)
        connection->close(); // none of its locks may stand in the way
    // The database itself holds what it would be given.
    if (isSameFile(source, database))
        return;
    // A database this user may not write is not replaced behind its owner's back either: the
    // folder may well let us put a new file in its place.
    if (QFileInfo::exists(database) && ::access(QFile::encodeName(database).constData(), W_OK) != 0)
        throw FileError(QStringLiteral("Cannot write \"%1\": %2").arg(database, QString::fromLocal8Bit(std::strerror(errno))));
    // When writePagesInto reports false, the backup is put in place by the other route instead.
    if (!writePagesInto(backup.handle(), database))
        putDatabaseInPlace(backup, database);
}

void BackupDatabaseWithDialog(db::Connection *connection)
{
    FileDialogRequest request = backupFileDialog(QStringLiteral("备份文件"));
    // Proposes today's date, written as yyyyMMdd, followed by .CBK.
    request.fileName = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".CBK");
    QString target = Prompts::instance().saveFile(request);
    if (target.isEmpty())
        return;
    // A name without a suffix gets one: "jan" becomes "jan.CBK", and "jan." also becomes "jan.CBK"
    // rather than "jan..CBK".
    if (QFileInfo(target).suffix().isEmpty())
        target += target.endsWith(u'.') ? QStringLiteral("CBK") : QStringLiteral(".CBK");

    bool done = true;
    try {
        BackupDatabase(connection->databasePath(), target);
    } catch (const FileError &) {
        done = false;
    }
    // The connection is reopened even after a failed copy; a failure in either step shows the
    // read-write message.
    if (!reopen(connection))
        done = false;
    Prompts::instance().message(done ? QStringLiteral("备份数据成功！") : QStringLiteral("确认目标位置可读写！"));
}

void RestoreDatabaseWithDialog(db::Connection *connection)
{
    // The warning comes before the file is chosen, and it shows even when the user then cancels.
    Prompts::instance().warning(QStringLiteral("警告：还原数据库将会把当前设置状况下的数据覆盖，且不可恢复！\n"
                                               "建议在还原之前先备份数据库！\n"
                                               "请谨慎使用本功能！"));
    const QString source = Prompts::instance().openFile(backupFileDialog(QStringLiteral("选择文件还原数据库")));
    if (source.isEmpty())
        return;

    try {
        RestoreDatabase(source, connection->databasePath(), connection);
    } catch (const FileError &) {
        // After a FileError the connection is reopened quietly, and only the restore error is
        // reported.
        reopen(connection);
        Prompts::instance().message(QStringLiteral("还原数据文件发生错误！"));
        return;
    }
    Prompts::instance().message(QStringLiteral("数据库还原成功！"));
    // A failed reopen after a successful restore is reported with its own message.
    if (!reopen(connection))
        Prompts::instance().message(kOpenDatabaseFailed);
}
