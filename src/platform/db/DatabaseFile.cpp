#include "platform/db/DatabaseFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <optional>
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

template <typename Write>
void FileBesideTarget::writeAll(const char *data, qint64 size, Write &&write)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t n = write(data + done, size_t(size - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw FileError(QStringLiteral("Write error on \"%1\": %2").arg(QFile::decodeName(m_temp), errnoText()));
        done += n;
    }
}

void FileBesideTarget::write(const char *data, qint64 size)
{
    writeAll(data, size, [this](const char *part, size_t n, qint64) { return ::write(m_fd, part, n); });
}

void FileBesideTarget::writeAt(qint64 offset, const char *data, qint64 size)
{
    writeAll(data, size, [this, offset](const char *part, size_t n, qint64 done) {
        return ::pwrite(m_fd, part, n, off_t(offset + done));
    });
}

QString FileBesideTarget::temporaryPath() const
{
    return QFile::decodeName(m_temp);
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

namespace {

// Copies every page of `source` into the database that `target` has open, in one write
// transaction; returns SQLite's code and leaves the reason in `reason`.
int copyPages(sqlite3 *source, sqlite3 *target, QString &reason)
{
    int rc;
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) {
        rc = sqlite3_errcode(target);
    } else {
        const int step = sqlite3_backup_step(backup, -1);
        rc = sqlite3_backup_finish(backup); // rolls back what a failed step wrote
        // The finish reports only some of the failures of the step.
        if (step != SQLITE_DONE && rc == SQLITE_OK)
            rc = step;
    }
    if (rc != SQLITE_OK)
        reason = QString::fromUtf8(sqlite3_errmsg(target));
    return rc;
}

// A connection on a file being made: it needs neither a journal nor a flush per page, for a
// failure throws the whole file away and the finished file is flushed once.
sqlite3 *openFileBeingMade(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        throw FileError(QStringLiteral("Cannot write \"%1\": %2").arg(path, reason));
    }
    return db;
}

int pageSize(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    int size = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        size = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return size;
}

} // namespace

void writeDatabaseCopy(sqlite3 *source, FileBesideTarget &file)
{
    const QString path = file.temporaryPath();
    sqlite3 *db = openFileBeingMade(path);
    QString reason;
    const int rc = copyPages(source, db, reason);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        throw FileError(QStringLiteral("Cannot write \"%1\": %2").arg(path, reason));
    // The pages are the source's, the header's journal mode included. The copy holds every
    // committed page itself, so it is marked a rollback-journal file, as SQLite marks a file
    // it takes out of write-ahead-log mode: then it restores, and opens, alone.
    const char rollbackJournal[2] = {1, 1};
    file.writeAt(18, rollbackJournal, 2);
}

void putDatabaseInPlace(ReadLockedDatabase &source, const QString &path)
{
    FileBesideTarget copy(path);
    writeDatabaseCopy(source.handle(), copy);
    copy.flush();
    // Its shared memory goes too: a new file starts with an index of its own.
    for (const char *leftover : {"-wal", "-shm", "-journal"}) {
        const QByteArray name = QFile::encodeName(path) + leftover;
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            throw FileError(QStringLiteral("Cannot remove \"%1\": %2").arg(QFile::decodeName(name), errnoText()));
    }
    copy.replace();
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
    QString reason;
    std::optional<FileBesideTarget> resized;
    sqlite3 *resizedDb = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kDatabaseBusyTimeoutMs);
        // The first read tells whether there is a database at all, and opens its log.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        // A database in write-ahead-log mode takes pages of its own size only: the backup's
        // rows are first laid out in pages of that size, in a file of their own beside it.
        sqlite3_stmt *mode = nullptr;
        bool wal = false;
        if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK && sqlite3_step(mode) == SQLITE_ROW)
            wal = qstricmp(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)), "wal") == 0;
        sqlite3_finalize(mode);
        const int size = pageSize(db);
        if (wal && size != pageSize(source)) {
            try {
                resized.emplace(path);
                writeDatabaseCopy(source, *resized);
                resizedDb = openFileBeingMade(resized->temporaryPath());
                const QByteArray vacuum = "PRAGMA page_size=" + QByteArray::number(size) + "; VACUUM";
                if (sqlite3_exec(resizedDb, vacuum.constData(), nullptr, nullptr, nullptr) != SQLITE_OK
                    || pageSize(resizedDb) != size)
                    throw FileError(QString::fromUtf8(sqlite3_errmsg(resizedDb)));
            } catch (const FileError &e) {
                sqlite3_close_v2(resizedDb);
                sqlite3_close_v2(db);
                throw FileError(QStringLiteral("Cannot write into \"%1\": %2").arg(path, e.message()));
            }
            source = resizedDb;
        }
        rc = copyPages(source, db, reason);
    } else {
        reason = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_close_v2(resizedDb);
    sqlite3_close_v2(db);
    if (rc == SQLITE_OK)
        return true;
    // A file SQLite cannot read as a database has no pages worth keeping; replacing it is what
    // a restore is for.
    if ((rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT)
        return false;
    throw FileError(QStringLiteral("Cannot write into \"%1\": %2").arg(path, reason));
}
