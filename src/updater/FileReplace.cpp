/*
 * Replaces files on disk: a FileBesideTarget collects the new bytes and its replace() swaps them
 * over the target, while a database is rewritten in place instead of being swapped.
 * WriteFileReplacing takes the bytes from memory, and ReplaceFile streams a source file through in
 * 64 KiB chunks. Only when the target did not exist before does ReplaceFile then copy the source's
 * permission bits onto it. IsDatabaseFile matches two spellings of one file by device and inode.
 * ReplaceDatabaseFile checks that the package is a database of this program before any page is
 * written.
 */
#include "updater/FileReplace.h"

#include "platform/FileError.h"
#include "platform/db/DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The permission bits of `path`, or -1 when it does not exist.
int permissionBits(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits of
    // st_mode.
    return int(info.st_mode & 07777);
}

} // namespace

void WriteFileReplacing(const QString &target, const QByteArray &bytes)
{
    FileBesideTarget file(target);
    file.write(bytes.constData(), bytes.size());
    file.flush();
    file.replace();
}

void ReplaceFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\": %2").arg(source, in.errorString()));
    // Taken before anything is written: after replace() the target always exists, so the
    // permission step below could no longer tell a new file from an old one.
    const bool existed = QFileInfo::exists(target);
    FileBesideTarget out(target);
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        // A negative count throws before replace() is reached, so the target keeps its old
        // content; a count of zero marks the end of the file.
        if (n < 0)
            throw FileError(QStringLiteral("Read error on \"%1\": %2").arg(source, in.errorString()));
        if (n == 0)
            break;
        out.write(buffer, n);
    }
    out.flush();
    out.replace();
    // A program new to the folder is as executable as it was shipped.
    const int sourceBits = permissionBits(source);
    // sourceBits is -1 when the source cannot be stat'ed, and the new file then keeps the mode
    // replace() gave it.
    if (!existed && sourceBits >= 0)
        ::chmod(QFile::encodeName(target).constData(), mode_t(sourceBits));
}

bool IsDatabaseFile(const QString &path, const QString &database)
{
    struct stat a, b;
    if (::stat(QFile::encodeName(path).constData(), &a) == 0 && ::stat(QFile::encodeName(database).constData(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    // Reached only when either stat fails, for example when the database file is missing; "a/./b"
    // and "a/b" still match here after cleanPath.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()) == QDir::cleanPath(QFileInfo(database).absoluteFilePath());
}

void ReplaceDatabaseFile(const QString &source, const QString &database)
{
    ReadLockedDatabase package(source, SQLITE_OPEN_READONLY);
    package.checkIsProgramDatabase();
    // No database there to write into: the file is put in place whole.
    if (!writePagesInto(package.handle(), database))
        putDatabaseInPlace(package, database);
}
