// Two programs on one database file: a save goes through while another connection or program
// is in the middle of a long read, the reader keeps its snapshot until it ends, each sees what
// the other committed, and the file's journal mode follows from what this user may write.
#include "TempProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>

#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace db;

namespace {

const QString kBill = QStringLiteral("Insert into TBillDetail (OcrDate, DepartCode, CustCode, Total) "
                                     "Values ('2026-03-01 10:00:00', '0001', '0001', %1)");

std::unique_ptr<Connection> openOn(const QString &path)
{
    auto connection = std::make_unique<Connection>();
    connection->setConnectionString(path);
    connection->open();
    return connection;
}

int countOf(Connection &connection, const QString &sql = QStringLiteral("Select count(*) from TBillDetail"))
{
    DataSet ds(&connection);
    ds.setCommandText(sql);
    ds.open();
    return int(ds.field(0).asInteger());
}

// Bytes 18 and 19 of the header: 1 in rollback-journal mode, 2 in write-ahead-log mode.
QByteArray journalBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(20).mid(18) : QByteArray();
}
const QByteArray kRollbackJournal("\x01\x01", 2);
const QByteArray kWriteAheadLog("\x02\x02", 2);

// A long read by another program: a process of its own that holds a read transaction, part
// way through its rows, until told to end. Reports how many rows it saw at the start and
// again just before it ends.
class ReadingProcess {
public:
    explicit ReadingProcess(const QString &path)
    {
        if (::pipe(m_toChild) != 0 || ::pipe(m_fromChild) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0)
            ::_exit(runChild(QFile::encodeName(path), m_toChild[0], m_fromChild[1]));
        ::close(m_toChild[0]);
        ::close(m_fromChild[1]);
    }
    ~ReadingProcess()
    {
        end();
    }
    bool started() const { return m_pid > 0; }
    // Rows seen when the read began; -1 when the child could not read.
    int firstCount() { return readInt(); }
    // Lets the child read once more in the same transaction and end; returns that count.
    int endAndLastCount()
    {
        const char go = 'g';
        if (::write(m_toChild[1], &go, 1) != 1)
            return -1;
        const int last = readInt();
        end();
        return last;
    }

private:
    int runChild(const QByteArray &path, int toChild, int fromChild)
    {
        ::close(m_toChild[1]); // so that the parent's end closing reads as end-of-file
        ::close(m_fromChild[0]);
        ::alarm(60); // a child left waiting by a failed test ends on its own
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return 1;
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *walk = nullptr;
        sqlite3_prepare_v2(db, "SELECT ID FROM TBillDetail", -1, &walk, nullptr);
        int first = sqlite3_step(walk) == SQLITE_ROW ? count(db) : -1; // mid-walk
        if (::write(fromChild, &first, sizeof first) != sizeof first)
            return 1;
        char go = 0;
        if (::read(toChild, &go, 1) != 1)
            return 1;
        int last = count(db);
        sqlite3_finalize(walk);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return ::write(fromChild, &last, sizeof last) == sizeof last ? 0 : 1;
    }
    static int count(sqlite3 *db)
    {
        sqlite3_stmt *statement = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM TBillDetail", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            n = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return n;
    }
    int readInt()
    {
        int value = -1;
        return ::read(m_fromChild[0], &value, sizeof value) == sizeof value ? value : -1;
    }
    void end()
    {
        if (m_pid <= 0)
            return;
        ::close(m_toChild[1]); // a child still waiting reads end-of-file and gives up
        ::close(m_fromChild[0]);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    int m_toChild[2] = {-1, -1};
    int m_fromChild[2] = {-1, -1};
    pid_t m_pid = -1;
};

} // namespace

class TestConcurrentAccess : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY2(m_folder->isValid(), qPrintable(m_folder->error()));
    }
    void cleanup() { m_folder.reset(); }

    void saveGoesThroughWhileAnotherConnectionReads_data();
    void saveGoesThroughWhileAnotherConnectionReads();
    void saveGoesThroughWhileAnotherProgramReads();
    void twoProgramsSeeEachOthersCommits();
    void journalModeFollowsWhatMayBeWritten_data();
    void journalModeFollowsWhatMayBeWritten();

private:
    std::unique_ptr<TempProgramFolder> m_folder;
};

void TestConcurrentAccess::saveGoesThroughWhileAnotherConnectionReads_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("save");
    // A read transaction (the statistics worker, the report command) and a query part way
    // through its rows; saves as a window, the import and the dataset grids make them.
    for (const char *reader : {"read transaction", "statement part way through its rows"}) {
        for (const char *save : {"single statement", "transaction of several statements", "dataset append and post"})
            QTest::addRow("%s, %s", reader, save) << QString::fromLatin1(reader) << QString::fromLatin1(save);
    }
}

void TestConcurrentAccess::saveGoesThroughWhileAnotherConnectionReads()
{
    QFETCH(QString, reader);
    QFETCH(QString, save);
    const QString path = m_folder->databasePath();
    const auto writer = openOn(path);
    for (int i = 1; i <= 50; ++i)
        writer->execute(kBill.arg(i));
    const auto worker = openOn(path); // default busy timeout: a lock held by the reader fails the save

    sqlite3_stmt *walk = nullptr;
    if (reader == QLatin1String("read transaction")) {
        worker->beginTrans();
        QCOMPARE(countOf(*worker), 50);
    } else {
        QCOMPARE(sqlite3_prepare_v2(worker->handle(), "SELECT ID, Total FROM TBillDetail", -1, &walk, nullptr), SQLITE_OK);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(sqlite3_step(walk), SQLITE_ROW);
    }

    try {
        if (save == QLatin1String("single statement")) {
            writer->execute(kBill.arg(100));
        } else if (save == QLatin1String("transaction of several statements")) {
            writer->beginTrans();
            writer->execute(kBill.arg(100));
            writer->execute(QStringLiteral("Update TPara Set ClientVer='2026120102'"));
            writer->commitTrans();
        } else {
            DataSet ds(writer.get());
            ds.setCommandText(QStringLiteral("Select * from TBillDetail where ID=-1"));
            ds.open();
            ds.append();
            ds.fieldByName(QStringLiteral("OcrDate")).setAsString(QStringLiteral("2026-03-02 09:00:00"));
            ds.fieldByName(QStringLiteral("Total")).setAsFloat(100);
            ds.post();
        }
    } catch (const DbError &e) {
        sqlite3_finalize(walk);
        QFAIL(qPrintable(QStringLiteral("the save waited for the reader and failed: ") + e.message()));
    }
    QCOMPARE(countOf(*writer, QStringLiteral("Select count(*) from TBillDetail where Total=100")), 1);

    // The reader goes on in the state it began with, and sees the save once it ends.
    if (walk) {
        int rows = 10;
        while (sqlite3_step(walk) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(walk);
        QCOMPARE(rows, 50);
    } else {
        QCOMPARE(countOf(*worker), 50);
        worker->rollbackTrans();
    }
    QCOMPARE(countOf(*worker), 51);
}

void TestConcurrentAccess::saveGoesThroughWhileAnotherProgramReads()
{
    const QString path = m_folder->databasePath();
    const auto program = openOn(path);
    for (int i = 1; i <= 20; ++i)
        program->execute(kBill.arg(i));

    ReadingProcess other(path);
    QVERIFY(other.started());
    QCOMPARE(other.firstCount(), 20);
    try {
        program->beginTrans();
        program->execute(kBill.arg(100));
        program->commitTrans();
    } catch (const DbError &e) {
        QFAIL(qPrintable(QStringLiteral("the save waited for the other program and failed: ") + e.message()));
    }
    QCOMPARE(countOf(*program), 21);
    QCOMPARE(other.endAndLastCount(), 20); // its snapshot, to the end of its read
    QCOMPARE(ReadingProcess(path).firstCount(), 21);
}

void TestConcurrentAccess::twoProgramsSeeEachOthersCommits()
{
    const QString path = m_folder->databasePath();
    const auto main = openOn(path);
    const auto updater = openOn(path);
    main->execute(kBill.arg(1));
    QCOMPARE(countOf(*updater), 1);
    updater->beginTrans();
    updater->execute(kBill.arg(2));
    QCOMPARE(countOf(*main), 1); // not before the commit
    updater->commitTrans();
    QCOMPARE(countOf(*main), 2);
    main->execute(QStringLiteral("Delete from TBillDetail where Total=1"));
    QCOMPARE(countOf(*updater), 1);

    // While the file is open its log sits beside it; the last to close leaves the file alone,
    // complete, and a program that comes later reads every commit.
    QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
    QVERIFY(QFile::exists(path + QStringLiteral("-shm")));
    main->close();
    QCOMPARE(countOf(*updater), 1);
    updater->close();
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"Data.MDB"});
    QCOMPARE(countOf(*openOn(path)), 1);
}

void TestConcurrentAccess::journalModeFollowsWhatMayBeWritten_data()
{
    QTest::addColumn<QString>("access");
    QTest::addColumn<QByteArray>("modeBefore");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QByteArray>("modeAfter");
    // The program's own file, as the build lays it: switched on the first open.
    QTest::newRow("writable, rollback journal") << "writable" << kRollbackJournal << true << kWriteAheadLog;
    QTest::newRow("writable, write-ahead log") << "writable" << kWriteAheadLog << true << kWriteAheadLog;
    // Read, never written: a file this user may not change stays as it is.
    QTest::newRow("read-only file, rollback journal") << "read-only file" << kRollbackJournal << true << kRollbackJournal;
    QTest::newRow("read-only file, write-ahead log") << "read-only file" << kWriteAheadLog << true << kWriteAheadLog;
    QTest::newRow("read-only folder, rollback journal") << "read-only folder" << kRollbackJournal << true << kRollbackJournal;
    // The file may be written, but its journal or log could not be made beside it.
    QTest::newRow("read-only folder, writable file") << "read-only folder, writable file" << kRollbackJournal << true
                                                     << kRollbackJournal;
    // No shared-memory file can be made beside it: it is refused with the usual open failure.
    QTest::newRow("read-only folder, write-ahead log") << "read-only folder" << kWriteAheadLog << false << kWriteAheadLog;
}

// The folder and file are handed to root and the open runs as the unprivileged user "nobody",
// as an employee without the right to change the company's data would run the program.
void TestConcurrentAccess::journalModeFollowsWhatMayBeWritten()
{
    QFETCH(QString, access);
    QFETCH(QByteArray, modeBefore);
    QFETCH(bool, opens);
    QFETCH(QByteArray, modeAfter);
    const QString path = m_folder->databasePath();
    {
        const auto connection = openOn(path);
        connection->execute(kBill.arg(7));
        connection->execute(modeBefore == kRollbackJournal ? QStringLiteral("PRAGMA journal_mode=DELETE")
                                                           : QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    QCOMPARE(journalBytes(path), modeBefore);

    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const bool asNobody = access != QLatin1String("writable");
    if (asNobody) {
        if (::geteuid() != 0)
            QSKIP("needs root to give the database to another user and open it as \"nobody\"");
        QCOMPARE(::chmod(QFile::encodeName(m_folder->path()).constData(), 0755), 0);
        const bool readOnlyFolder = access.startsWith(QLatin1String("read-only folder"));
        QCOMPARE(::chown(file.constData(), 0, 0), 0);
        QCOMPARE(::chmod(file.constData(), access.endsWith(QLatin1String("writable file")) ? 0666 : 0644), 0);
        QCOMPARE(::chmod(folder.constData(), readOnlyFolder ? 0755 : 0777), 0);
    }

    // 0: opened and read the row; 1: the open failed with DbError; anything else: broken.
    const auto openAndRead = [&path]() -> int {
        try {
            Connection connection;
            connection.setConnectionString(path);
            connection.open();
            return countOf(connection) == 1 ? 0 : 2;
        } catch (const DbError &) {
            return 1;
        }
    };
    int outcome = -1;
    if (!asNobody) {
        outcome = openAndRead();
    } else {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0)
            ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? openAndRead() : 3);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        outcome = WEXITSTATUS(status);
    }
    QCOMPARE(outcome, opens ? 0 : 1);
    QCOMPARE(journalBytes(path), modeAfter);
    ::chmod(folder.constData(), 0700);
}

QTEST_GUILESS_MAIN(TestConcurrentAccess)
#include "tst_concurrentaccess.moc"
