#include "platform/db/DatabaseFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kTables[] = {"TEmpClass",  "TEmployee",   "TFunc",       "TCustClass", "TClientClass",
                               "TProviderClass", "TFormula", "TBillDetail", "TPara"};

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

ReadLockedDatabase::ReadLockedDatabase(const QString &path, int openFlags) : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    try {
        if (sqlite3_open_v2(name.constData(), &m_db, openFlags, nullptr) != SQLITE_OK)
            fail(QStringLiteral("Cannot open"));
        sqlite3_busy_timeout(m_db, kDatabaseBusyTimeoutMs);
        exec("BEGIN");
        // The first read takes the shared lock, plays back a journal left by a writer that
        // died, and tells whether the file is a database at all.
        exec("SELECT count(*) FROM sqlite_master");
        checkRollbackJournalMode();
    } catch (const FileError &) {
        sqlite3_close_v2(m_db);
        throw;
    }
}

ReadLockedDatabase::~ReadLockedDatabase()
{
    // Ending the read transaction releases the lock; closing frees the handle.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
}

void ReadLockedDatabase::checkIsProgramDatabase()
{
    if (firstValue("PRAGMA quick_check").compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
        throw FileError(QStringLiteral("\"%1\" is damaged.").arg(m_path));
    QSet<QString> tables;
    sqlite3_stmt *statement = prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        tables.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))).toLower());
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("Cannot read the tables of"));
    for (const char *table : kTables)
        if (!tables.contains(QString::fromLatin1(table).toLower()))
            throw FileError(QStringLiteral("\"%1\" has no table %2.").arg(m_path, QLatin1String(table)));
}

// The file is read through SQLite's own handle of it: opening it a second time and closing
// that would drop every lock this process holds on it.
sqlite3_file *ReadLockedDatabase::file()
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        throw FileError(QStringLiteral("Cannot reach the file \"%1\".").arg(m_path));
    return file;
}

sqlite3_int64 ReadLockedDatabase::fileSize(sqlite3_file *file)
{
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        throw FileError(QStringLiteral("Cannot read the size of \"%1\".").arg(m_path));
    return size;
}

// Bytes 18 and 19 of the header are 2 in write-ahead-log mode, where committed rows may
// still sit in a second file that a copy of this one would miss.
void ReadLockedDatabase::checkRollbackJournalMode()
{
    sqlite3_file *file = this->file();
    if (fileSize(file) < 100)
        return; // an empty file: no header yet
    char header[100];
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK)
        throw FileError(QStringLiteral("Read error on \"%1\".").arg(m_path));
    if (header[18] == 2 || header[19] == 2)
        throw FileError(QStringLiteral("\"%1\" keeps a write-ahead log.").arg(m_path));
}

void ReadLockedDatabase::fail(const QString &what)
{
    throw FileError(QStringLiteral("%1 \"%2\": %3").arg(what, m_path, QString::fromUtf8(sqlite3_errmsg(m_db))));
}

void ReadLockedDatabase::exec(const char *sql)
{
    sqlite3_stmt *statement = prepare(sql);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("Cannot read"));
}

QString ReadLockedDatabase::firstValue(const char *sql)
{
    sqlite3_stmt *statement = prepare(sql);
    QString value;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(QStringLiteral("Cannot read"));
    return value;
}

sqlite3_stmt *ReadLockedDatabase::prepare(const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        fail(QStringLiteral("Cannot read"));
    return statement;
}

FileBesideTarget::FileBesideTarget(const QString &target) : m_target(QFile::encodeName(target))
{
    const QFileInfo info(target);
    for (int attempt = 0; m_fd < 0; ++attempt) {
        const QString name = QStringLiteral("%1/.%2.%3.tmp")
                                 .arg(info.absolutePath(), info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        m_temp = QFile::encodeName(name);
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && (errno != EEXIST || attempt > 100))
            throw FileError(QStringLiteral("Cannot create a file in \"%1\": %2").arg(info.absolutePath(), errnoText()));
    }
    // A replaced file keeps its permissions and, where we may give it, its owner.
    struct stat old;
    if (::stat(m_target.constData(), &old) == 0) {
        // Only root may give a file away; anyone else keeps the file as their own.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(m_fd, old.st_uid, old.st_gid) != 0)
            errno = 0;
        ::fchmod(m_fd, old.st_mode & 07777);
    }
}

FileBesideTarget::~FileBesideTarget()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_replaced)
        ::unlink(m_temp.constData());
}

void FileBesideTarget::write(const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw FileError(QStringLiteral("Write error on \"%1\": %2").arg(QFile::decodeName(m_temp), errnoText()));
        data += n;
        size -= n;
    }
}

void FileBesideTarget::flush()
{
    if (::fsync(m_fd) != 0)
        throw FileError(QStringLiteral("Cannot flush \"%1\": %2").arg(QFile::decodeName(m_temp), errnoText()));
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        throw FileError(QStringLiteral("Cannot close \"%1\": %2").arg(QFile::decodeName(m_temp), errnoText()));
}

void FileBesideTarget::replace()
{
    if (::rename(m_temp.constData(), m_target.constData()) != 0)
        throw FileError(QStringLiteral("Cannot replace \"%1\": %2").arg(QFile::decodeName(m_target), errnoText()));
    m_replaced = true;
    // Make the new name itself durable. The file is already in place, so a failure here
    // changes nothing the user could act on.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(m_target)).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool writePagesInto(sqlite3 *source, const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    const QByteArray name = QFile::encodeName(path);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite opens a file it may not write read-only without a word.
    if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        throw FileError(QStringLiteral("Cannot write into \"%1\": the file is read-only.").arg(path));
    }
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kDatabaseBusyTimeoutMs);
        sqlite3_backup *backup = sqlite3_backup_init(db, "main", source, "main");
        if (!backup) {
            rc = sqlite3_errcode(db);
        } else {
            const int step = sqlite3_backup_step(backup, -1);
            rc = sqlite3_backup_finish(backup); // rolls back what a failed step wrote
            // The finish reports only some of the failures of the step.
            if (step != SQLITE_DONE && rc == SQLITE_OK)
                rc = step;
        }
    }
    const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    if (rc == SQLITE_OK)
        return true;
    // A file SQLite cannot read as a database has no pages worth keeping; replacing it is what
    // a restore is for.
    if ((rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT)
        return false;
    throw FileError(QStringLiteral("Cannot write into \"%1\": %2").arg(path, reason));
}
