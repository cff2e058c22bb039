// Backup and restore of the database file: the dialogs, the round trip, refused files,
// unwritable targets, copies that fail half-way and another program using the file at the same time.

#include "DmFixture.h"
#include "FileSizeLimit.h"
#include "RecordingPrompts.h"
#include "SeedRows.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "shell/AppPath.h"
#include "shell/DatabaseBackup.h"
#include "shell/schema/DatabaseScript.h"
#include "platform/FileError.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The exact texts the routines show; tests compare recorded messages against them, so a single
// changed character fails every test that uses them.
const QString kBackupDone = QStringLiteral("备份数据成功！");
const QString kBackupFailed = QStringLiteral("确认目标位置可读写！");
const QString kRestoreDone = QStringLiteral("数据库还原成功！");
const QString kRestoreFailed = QStringLiteral("还原数据文件发生错误！");

// The nine tables a program database must hold. SeedEveryTable fills eight; the TPara row the
// tests update and read is not put there by it.
const QStringList kTables = {QStringLiteral("TEmpClass"),    QStringLiteral("TEmployee"),
                             QStringLiteral("TFunc"),        QStringLiteral("TCustClass"),
                             QStringLiteral("TClientClass"), QStringLiteral("TProviderClass"),
                             QStringLiteral("TFormula"),     QStringLiteral("TBillDetail"),
                             QStringLiteral("TPara")};

// A file that cannot be opened yields an empty array, so comparing a missing file with one that
// should exist fails instead of stopping the test.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // False also when fewer bytes were written than given, so a short write fails the QVERIFY
    // around it.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A database file with the header fields that every commit writes blanked: the change counter,
// the schema cookie and the version the counter is valid for.
QByteArray withoutCounters(QByteArray bytes)
{
    // A file shorter than an offset plus four keeps those bytes as they are; an empty array comes
    // back empty.
    for (const int offset : {24, 40, 92})
        if (bytes.size() >= offset + 4)
            bytes.replace(offset, 4, QByteArray(4, '\0'));
    return bytes;
}

// Every row of the nine tables, as text, in ID order.
QStringList dump(db::Connection *connection)
{
    QStringList rows;
    // Each row becomes one string, the table name, a colon and the fields joined by bars, e.g.
    // "TFunc:1|JL|经理". This needs an ID column in every table, and two databases compare equal
    // only with the same rows in the same ID order.
    for (const QString &table : kTables) {
        db::DataSet ds(connection);
        ds.setCommandText(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
        ds.open();
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList values;
            for (int i = 0; i < ds.fieldCount(); ++i)
                values << ds.field(i).asString();
            rows << table + u':' + values.join(u'|');
        }
    }
    return rows;
}

// What the database file holds, read through a connection of its own.
QStringList dumpFile(const QString &path)
{
    // A connection of its own, so the rows come from the file and not through the fixture's
    // connection.
    db::Connection connection;
    connection.setConnectionString(path);
    connection.open();
    return dump(&connection);
}

// The first 100 bytes of a file; bytes 18 and 19 are 1 in rollback-journal mode, 2 in
// write-ahead-log mode, 16 and 17 the page size.
QByteArray headerOf(const QString &path)
{
    // The tests read bytes 16 to 19 only, to tell the journal mode and the page size.
    return fileBytes(path).left(100);
}

// Moves every committed page of the database into its main file and empties its log, so that
// the main file's bytes say what the database holds.
bool checkpoint(DmFixture &fix)
{
    // TRUNCATE also cuts the log file to zero length; the result is fix.exec's, so a checkpoint
    // that cannot run fails the QVERIFY around it.
    return fix.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// Files a copy leaves behind when it does not clean up: temporary names and journals.
QStringList strayFiles(const QString &folder)
{
    QStringList stray;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Hidden names and rollback journals count; these are the leftovers the tests expect no
    // routine to leave in DB or Bak.
    for (const QString &name : names)
        if (name.startsWith(u'.') || name.endsWith(QLatin1String("-journal")))
            stray << name;
    return stray;
}

// The updater, or any other program that has the database file open at the same time.
class OtherProgram {
public:
    // QSqlDatabase keeps connections by name and addDatabase with a name already in use replaces
    // the old connection, so each instance takes a new number. A busy timeout of zero makes a lock
    // held by someone else fail a statement at once, which lets the tests see whether a routine
    // still holds a lock.
    explicit OtherProgram(const QString &path) : m_name(QStringLiteral("other-program-%1").arg(++s_count))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        database.open();
    }
    ~OtherProgram()
    {
        // database() with false does not reopen a closed connection; the temporary handle is gone
        // before removeDatabase, which wants no copies of the connection still alive.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool exec(const QString &sql)
    {
        // A QSqlDatabase connection may be used only in the thread that created it, which is why
        // the threaded test builds its OtherProgram inside the thread.
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (query.exec(sql))
            return true;
        // The error text and statement go to the test log, so a failed QVERIFY on exec shows why.
        qWarning().noquote() << "other program:" << query.lastError().text() << sql;
        return false;
    }

private:
    static inline int s_count = 0;
    QString m_name;
};

} // namespace

class TestBackupRestore : public QObject {
    Q_OBJECT

private:
    static QString todaysName()
    {
        // Eight digits of year, month and day plus .CBK: the name the save dialog proposes, so a
        // test that uses it writes over the day's backup.
        return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".CBK");
    }

    static void backupTo(DmFixture &fix, RecordingPrompts &prompts, const QString &target)
    {
        // The answer is queued before the routine runs, so the file dialog it opens takes this
        // path; with nothing queued the dialog counts as cancelled, as the first test relies on.
        prompts.fileAnswers.enqueue(target);
        BackupDatabaseWithDialog(fix.connection());
    }

    static void restoreFrom(DmFixture &fix, RecordingPrompts &prompts, const QString &source)
    {
        // The restore first shows its warning and then the open dialog; the queued path is the
        // open dialog's answer.
        prompts.fileAnswers.enqueue(source);
        RestoreDatabaseWithDialog(fix.connection());
    }

private slots:
    void dialogsOfferTheBackupFolderAndFileType()
    {
        DmFixture fix;
        RecordingPrompts prompts;
        BackupDatabaseWithDialog(fix.connection()); // cancelled
        RestoreDatabaseWithDialog(fix.connection()); // cancelled

        // Three prompts and no message: the save dialog, then the restore's warning, then its open
        // dialog. The warning comes before the open dialog, and neither cancelled dialog leads to
        // a message.
        QCOMPARE(prompts.shown.size(), 3);
        const FileDialogRequest save = prompts.shown.at(0).file;
        QCOMPARE(prompts.shown.at(0).kind, QStringLiteral("saveFile"));
        QCOMPARE(save.title, QStringLiteral("备份文件"));
        QCOMPARE(save.folder, AppPath + QStringLiteral("Bak"));
        QCOMPARE(save.fileName, todaysName());
        QCOMPARE(save.filter, QStringLiteral("费用分解资料备份文件(*.CBK)"));
        QCOMPARE(save.defaultSuffix, QStringLiteral("CBK"));

        QCOMPARE(prompts.shown.at(1).kind, QStringLiteral("warning"));
        QCOMPARE(prompts.shown.at(1).text,
                 QStringLiteral("警告：还原数据库将会把当前设置状况下的数据覆盖，且不可恢复！\n"
                                "建议在还原之前先备份数据库！\n请谨慎使用本功能！"));
        const FileDialogRequest open = prompts.shown.at(2).file;
        QCOMPARE(prompts.shown.at(2).kind, QStringLiteral("openFile"));
        QCOMPARE(open.title, QStringLiteral("选择文件还原数据库"));
        QCOMPARE(open.folder, AppPath + QStringLiteral("Bak"));
        QCOMPARE(open.filter, QStringLiteral("费用分解资料备份文件(*.CBK)"));
    }

    void cancellingChangesNothing_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("backup dialog cancelled") << false;
        QTest::newRow("restore dialog cancelled") << true;
    }
    void cancellingChangesNothing()
    {
        QFETCH(bool, restore);
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        // The file's bytes before, so a cancelled dialog that still touched the file shows even
        // where the rows read the same.
        const QByteArray before = fileBytes(fix.folder.databasePath());
        if (restore)
            RestoreDatabaseWithDialog(fix.connection());
        else
            BackupDatabaseWithDialog(fix.connection());
        QVERIFY(prompts.texts(QStringLiteral("message")).isEmpty());
        QVERIFY(fix.connection()->connected());
        QCOMPARE(fix.value(QStringLiteral("SELECT UserName FROM TEmployee")), QStringLiteral("张三"));
        QCOMPARE(fileBytes(fix.folder.databasePath()), before);
        // A cancelled backup writes nothing into the default backup folder either.
        QVERIFY(QDir(fix.folder.filePath(QStringLiteral("Bak"))).isEmpty());
    }

    void backupIsAnExactCopyAndReplacesTheSameName()
    {
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        const QString target = fix.folder.filePath(QStringLiteral("Bak/") + todaysName());
        // A file of the same name, which the backup must replace without asking.
        QVERIFY(writeFile(target, "an older backup of the same day"));

        backupTo(fix, prompts, target);

        QCOMPARE(prompts.messages(), QStringList{kBackupDone});
        QVERIFY(prompts.texts(QStringLiteral("confirm")).isEmpty()); // replaced without a question
        QVERIFY(fix.connection()->connected());
        // The database's pages, in one rollback-journal file of their own: nothing beside it.
        QVERIFY(checkpoint(fix));
        QByteArray database = fileBytes(fix.folder.databasePath());
        // The live database is in write-ahead-log mode; the backup must be in rollback mode. With
        // those two bytes turned to 1 and the counters blanked, the files must match byte for
        // byte, which proves the same pages and page size.
        QCOMPARE(QByteArray(database.mid(18, 2)), QByteArray("\x02\x02", 2));
        database.replace(18, 2, QByteArray("\x01\x01", 2));
        QCOMPARE(withoutCounters(fileBytes(target)), withoutCounters(database));
        // Only the day's file: no temporary copy or journal is left beside it.
        QCOMPARE(QDir(fix.folder.filePath(QStringLiteral("Bak"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{todaysName()});
    }

    // Committed rows still in the database's log, not yet in its main file: a byte copy of the
    // main file would miss them, the backup holds them and restores them alone.
    void backupHoldsTheCommitsStillInTheLog()
    {
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        QVERIFY(checkpoint(fix));
        // With automatic checkpoints off, the insert and update below stay in the log file and
        // never reach the main file.
        QVERIFY(fix.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
        QVERIFY(fix.exec(QStringLiteral("INSERT INTO TBillDetail (OcrDate, DepartCode, CustCode, Total) VALUES ('2026-02-01 00:00:00','0001','0001',9)")));
        QVERIFY(fix.exec(QStringLiteral("UPDATE TPara SET ClientVer='2027040400'")));
        const QStringList latest = dump(fix.connection());
        const QString mainFileAlone = fix.folder.filePath(QStringLiteral("Bak/main-file-alone.MDB"));
        QVERIFY(writeFile(mainFileAlone, fileBytes(fix.folder.databasePath())));
        // A byte copy of the main file alone lacks those rows, which proves they are in the log
        // only.
        QVERIFY(dumpFile(mainFileAlone) != latest);

        RecordingPrompts prompts;
        const QString target = fix.folder.filePath(QStringLiteral("Bak/latest.CBK"));
        backupTo(fix, prompts, target);
        QCOMPARE(prompts.messages(), QStringList{kBackupDone});
        QCOMPARE(headerOf(target).mid(18, 2), QByteArray("\x01\x01", 2));
        // No log file beside the backup, which must hold every committed row in its main file.
        QVERIFY(!QFile::exists(target + QStringLiteral("-wal")));
        QVERIFY(IsProgramDatabase(target));

        QVERIFY(fix.exec(QStringLiteral("DELETE FROM TBillDetail")));
        restoreFrom(fix, prompts, target);
        QCOMPARE(prompts.lastMessage(), kRestoreDone);
        QCOMPARE(dump(fix.connection()), latest);
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), QStringLiteral("2027040400"));
    }

    void typedNameGetsTheExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "monday" << "monday.CBK";
        QTest::newRow("ends with a dot") << "monday." << "monday.CBK";
        QTest::newRow("own extension kept") << "monday.bak" << "monday.bak";
        QTest::newRow("CBK kept") << "monday.CBK" << "monday.CBK";
    }
    void typedNameGetsTheExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        DmFixture fix;
        RecordingPrompts prompts;
        const QString bak = fix.folder.filePath(QStringLiteral("Bak/"));
        backupTo(fix, prompts, bak + typed);
        QCOMPARE(prompts.lastMessage(), kBackupDone);
        // Exactly one file, named as in the written column: an extension is added only when the
        // name has none or ends in a dot.
        QCOMPARE(QDir(bak).entryList(QDir::Files), QStringList{written});
    }

    void backupThenRestoreGivesBackExactlyThatState()
    {
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        const QString first = fix.folder.filePath(QStringLiteral("Bak/first.CBK"));
        const QString second = fix.folder.filePath(QStringLiteral("Bak/second.CBK"));

        // Each state is dumped just before its backup, so every restore must give back the dump of
        // the backup it reads.
        const QStringList stateOne = dump(fix.connection());
        backupTo(fix, prompts, first);
        QVERIFY(fix.exec(QStringLiteral("INSERT INTO TBillDetail (OcrDate, DepartCode, CustCode, Total) VALUES ('2026-02-01 00:00:00','0001','0001',9)")));
        QVERIFY(fix.exec(QStringLiteral("UPDATE TPara SET ClientVer='2027010100'")));
        QVERIFY(fix.exec(QStringLiteral("DELETE FROM TFormula")));
        const QStringList stateTwo = dump(fix.connection());
        backupTo(fix, prompts, second);
        QVERIFY(fix.exec(QStringLiteral("DELETE FROM TBillDetail")));
        QVERIFY(fix.exec(QStringLiteral("UPDATE TPara SET ClientVer='2028010100'")));
        // Both backups reported success; the prompts are cleared so that lastMessage below belongs
        // to each restore.
        QCOMPARE(prompts.messages(), QStringList({kBackupDone, kBackupDone}));

        prompts.clear();
        restoreFrom(fix, prompts, first);
        QCOMPARE(prompts.lastMessage(), kRestoreDone);
        QVERIFY(fix.connection()->connected());
        QCOMPARE(dump(fix.connection()), stateOne);
        // The first backup was taken before any change to TPara, so its ClientVer is the one the
        // fixture's database started with.
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), QStringLiteral("2026120100"));

        restoreFrom(fix, prompts, second);
        QCOMPARE(prompts.lastMessage(), kRestoreDone);
        QCOMPARE(dump(fix.connection()), stateTwo);
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), QStringLiteral("2027010100"));

        // A restore of the backup just taken changes no page, only the header's counters.
        const QString third = fix.folder.filePath(QStringLiteral("Bak/third.CBK"));
        backupTo(fix, prompts, third);
        // Checkpoints before both reads, so each main file alone holds the whole database.
        QVERIFY(checkpoint(fix));
        const QByteArray before = fileBytes(fix.folder.databasePath());
        restoreFrom(fix, prompts, third);
        QCOMPARE(prompts.lastMessage(), kRestoreDone);
        QVERIFY(checkpoint(fix));
        QCOMPARE(withoutCounters(fileBytes(fix.folder.databasePath())), withoutCounters(before));
        // Choosing the database file itself changes nothing at all.
        const QByteArray restored = fileBytes(fix.folder.databasePath());
        // Restoring from the live file itself must succeed and leave its bytes, counters included,
        // exactly as they were.
        restoreFrom(fix, prompts, fix.folder.databasePath());
        QCOMPARE(prompts.lastMessage(), kRestoreDone);
        QCOMPARE(fileBytes(fix.folder.databasePath()), restored);
        // No temporary file or journal is left in the database folder after any of these restores.
        QCOMPARE(strayFiles(fix.folder.filePath(QStringLiteral("DB"))), QStringList());
    }

    void anotherProgramSeesTheRestoredDataAndCanWrite_data()
    {
        QTest::addColumn<int>("backupPageSize"); // 0: the backup keeps the database's page size
        QTest::newRow("same page size") << 0;
        QTest::newRow("backup with smaller pages") << 1024;
        QTest::newRow("backup with larger pages") << 16384;
    }
    void anotherProgramSeesTheRestoredDataAndCanWrite()
    {
        QFETCH(int, backupPageSize);
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        const QString database = fix.folder.databasePath();
        const QString backup = fix.folder.filePath(QStringLiteral("Bak/b.CBK"));
        backupTo(fix, prompts, backup);
        if (backupPageSize)
            QCOMPARE(RunSqlScript(backup, QStringLiteral("PRAGMA page_size=%1; VACUUM;").arg(backupPageSize)), QString());
        // The header before the restore, to compare page sizes after it.
        const QByteArray databaseHeader = headerOf(database);
        const QStringList restored = dumpFile(backup);
        QVERIFY(fix.exec(QStringLiteral("DELETE FROM TBillDetail")));
        QVERIFY(fix.exec(QStringLiteral("UPDATE TPara SET ClientVer='2029010100'")));

        // The updater, connected before the restore and reading what the database holds then.
        db::Connection updater;
        updater.setConnectionString(database);
        // A second connection opened before the restore and kept open through it, as another
        // program would be.
        updater.open();
        QCOMPARE(dump(&updater), dump(fix.connection()));

        prompts.clear();
        restoreFrom(fix, prompts, backup);
        QCOMPARE(prompts.texts(QStringLiteral("message")), QStringList{kRestoreDone});
        QVERIFY(fix.connection()->connected());
        QCOMPARE(dump(fix.connection()), restored);

        // Its next statement reads the restored rows, and it writes to the restored file.
        QVERIFY(updater.connected());
        // Without reopening, the connection's next statement sees the restored rows.
        QCOMPARE(dump(&updater), restored);
        try {
            updater.execute(QStringLiteral("INSERT INTO TFunc (FuncCode, FuncName) VALUES ('GX','更新员')"));
        } catch (const db::DbError &e) {
            QFAIL(qPrintable(QStringLiteral("the updater cannot write: ") + e.message()));
        }
        QCOMPARE(fix.value(QStringLiteral("SELECT FuncName FROM TFunc WHERE FuncCode='GX'")), QStringLiteral("更新员"));
        // The updater's insert is in the database file, seen through a fresh connection as through
        // the updater's own.
        QCOMPARE(dumpFile(database), dump(&updater));

        // Still in write-ahead-log mode, with its own page size: such a database takes pages of
        // no other size.
        const QByteArray header = headerOf(database);
        // Bytes 18 and 19 are 2: the restored database stays in write-ahead-log mode, even though
        // the backup was in rollback mode.
        QCOMPARE(int(header.at(18)), 2);
        QCOMPARE(int(header.at(19)), 2);
        // Bytes 16 and 17 hold the page size; they match the old header even when the backup's
        // pages were of another size.
        QCOMPARE(header.mid(16, 2), databaseHeader.mid(16, 2));
        QCOMPARE(strayFiles(fix.folder.filePath(QStringLiteral("DB"))), QStringList());
    }

    void unwritableTargetIsReported_data()
    {
        QTest::addColumn<QString>("target"); // relative to the program folder, or absolute
        QTest::addColumn<QString>("setup");
        QTest::newRow("missing folder") << "NoSuchFolder/x.CBK" << "";
        // DB/Data.MDB is a file, so no path below it can be created.
        QTest::newRow("folder is a file") << "DB/Data.MDB/x.CBK" << "";
        QTest::newRow("read-only folder") << "Bak/x.CBK" << "read-only Bak";
        QTest::newRow("read-only file system") << "/proc/x.CBK" << "read-only system folder";
        QTest::newRow("a folder has the name") << "Bak/x.CBK" << "folder x.CBK";
    }
    void unwritableTargetIsReported()
    {
        QFETCH(QString, target);
        QFETCH(QString, setup);
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        const QString bak = fix.folder.filePath(QStringLiteral("Bak"));
        if (setup == QLatin1String("folder x.CBK"))
            QVERIFY(QDir(bak).mkdir(QStringLiteral("x.CBK")));
        if (setup == QLatin1String("read-only Bak")) {
            // Read and enter only. Root is not bound by folder permissions, so a probe file that
            // can still be written means root runs the test, and the test is skipped after making
            // the folder writable again.
            QFile::setPermissions(bak, QFile::ReadOwner | QFile::ExeOwner);
            if (writeFile(bak + QStringLiteral("/probe"), "x")) {
                QFile::remove(bak + QStringLiteral("/probe"));
                QFile::setPermissions(bak, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("folder permissions do not bind this user (root)");
            }
        }
        // A file system that lets the file be written makes the case meaningless, so the test is
        // skipped.
        if (setup == QLatin1String("read-only system folder") && writeFile(target, "x")) {
            QFile::remove(target);
            QSKIP("this machine lets the folder be written");
        }
        const QByteArray before = fileBytes(fix.folder.databasePath());

        backupTo(fix, prompts, target.startsWith(u'/') ? target : fix.folder.filePath(target));
        // Write permission comes back before the checks, since a failing QCOMPARE returns at once
        // and the fixture must later be able to delete its folder.
        QFile::setPermissions(bak, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(prompts.messages(), QStringList{kBackupFailed});
        QVERIFY(fix.connection()->connected());
        QCOMPARE(fix.value(QStringLiteral("SELECT UserName FROM TEmployee")), QStringLiteral("张三"));
        QCOMPARE(fileBytes(fix.folder.databasePath()), before);
        // Bak is left as found: empty, or holding only the folder named x.CBK, with no partial or
        // temporary file.
        QCOMPARE(QDir(bak).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 setup == QLatin1String("folder x.CBK") ? QStringList{QStringLiteral("x.CBK")} : QStringList());
    }

    void restoreRefusesWhatIsNotOurDatabase_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text file") << "text";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("SQLite file without our tables") << "foreign";
        QTest::newRow("one of the nine tables missing") << "eight";
        QTest::newRow("backup cut off half-way") << "truncated";
        QTest::newRow("missing file") << "missing";
    }
    void restoreRefusesWhatIsNotOurDatabase()
    {
        QFETCH(QString, kind);
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        const QString source = fix.folder.filePath(QStringLiteral("Bak/source.CBK"));
        if (kind == QLatin1String("text")) {
            // Five hundred lines of text, large enough to be more than a header, yet not a
            // database.
            QVERIFY(writeFile(source, QByteArray("这不是数据库\n").repeated(500)));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(writeFile(source, QByteArray()));
        } else if (kind == QLatin1String("foreign")) {
            QCOMPARE(RunSqlScript(source, QStringLiteral("CREATE TABLE Songs (ID INTEGER PRIMARY KEY, Title TEXT);"
                                                         "INSERT INTO Songs (Title) VALUES ('x');")),
                     QString());
        } else if (kind == QLatin1String("eight")) {
            QCOMPARE(CreateDatabase(source, false), QString());
            // A program database lacking one of the nine tables must be refused like any other
            // file.
            QCOMPARE(RunSqlScript(source, QStringLiteral("DROP TABLE TProviderClass;")), QString());
        } else if (kind == QLatin1String("truncated")) {
            QCOMPARE(CreateDatabase(source, true), QString());
            const QByteArray whole = fileBytes(source);
            // Only the first half of the backup's bytes remains.
            QVERIFY(writeFile(source, whole.left(whole.size() / 2)));
        }
        const QByteArray before = fileBytes(fix.folder.databasePath());
        const QByteArray sourceBefore = fileBytes(source);

        restoreFrom(fix, prompts, source);

        // One failure message for every kind, including a missing file, for which nothing was
        // created.
        QCOMPARE(prompts.texts(QStringLiteral("message")), QStringList{kRestoreFailed});
        QVERIFY(fix.connection()->connected());
        QCOMPARE(fix.value(QStringLiteral("SELECT UserName FROM TEmployee")), QStringLiteral("张三"));
        QCOMPARE(fileBytes(fix.folder.databasePath()), before);
        // The source keeps its bytes: looking at it does not change it.
        QCOMPARE(fileBytes(source), sourceBefore);
        QCOMPARE(strayFiles(fix.folder.filePath(QStringLiteral("DB"))), QStringList());
    }

    void copyFailingHalfWayLeavesTheOldFile_data()
    {
        QTest::addColumn<QString>("copy");
        QTest::newRow("backup over an older backup") << "backup";
        QTest::newRow("restore, no room for the journal") << "restore";
        QTest::newRow("restore of a larger backup, no room for the database to grow") << "restore larger";
    }
    void copyFailingHalfWayLeavesTheOldFile()
    {
        QFETCH(QString, copy);
        // Every case but "backup" restores.
        const bool restore = copy != QLatin1String("backup");
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        const QString backup = fix.folder.filePath(QStringLiteral("Bak/old.CBK"));
        backupTo(fix, prompts, backup);
        QCOMPARE(prompts.lastMessage(), kBackupDone);
        // The backup differs from the database, so a partial copy would show either way.
        QVERIFY(fix.exec(QStringLiteral("DELETE FROM TBillDetail")));
        QVERIFY(fix.exec(QStringLiteral("UPDATE TPara SET ClientVer='2029010100'")));
        // The file the copy would overwrite: the database for a restore, the older backup for a
        // backup.
        const QString replaced = restore ? fix.folder.databasePath() : backup;
        // The checkpoint makes the main file hold every page, so its bytes can be compared
        // afterwards.
        QVERIFY(checkpoint(fix));
        const QByteArray before = fileBytes(replaced);
        // Half the file: a copy beside it, or the journal of the pages a restore overwrites,
        // cannot be written.
        rlim_t room = rlim_t(before.size() / 2);
        if (copy == QLatin1String("restore larger")) {
            // Two hundred rows of 300 characters each make the backup more than 32 KiB larger than
            // the database.
            QCOMPARE(RunSqlScript(backup, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                                         "INSERT INTO TBillDetail (OcrDate, Desp) "
                                                         "SELECT '2026-03-01 00:00:00', printf('%.300c', 'A') FROM n;")),
                     QString());
            // Room for the journal, which holds every page of the database once, but not for
            // the pages the database file gains: the failure comes while it is being written.
            room = rlim_t(before.size() + 16 * 1024);
            // The growth is more than twice the 16 KiB margin, so the limit is reached while the
            // database file is growing.
            QVERIFY(fileBytes(backup).size() > before.size() + 32 * 1024);
        }
        const QStringList dataBefore = dump(fix.connection());
        prompts.clear();
        {
            // The limit holds only inside this block, so the checks after it can read and write
            // freely.
            FileSizeLimit limit(room);
            QVERIFY(limit.active());
            if (restore) {
                // The routine itself, so that nothing opens the database before it is looked at.
                QVERIFY_THROWS_EXCEPTION(FileError, RestoreDatabase(backup, fix.folder.databasePath(), fix.connection()));
                QCOMPARE(fileBytes(replaced), before);
                QCOMPARE(strayFiles(fix.folder.filePath(QStringLiteral("DB"))), QStringList());
                // The same restore through the dialog must end in the failure message.
                restoreFrom(fix, prompts, backup);
            } else {
                backupTo(fix, prompts, backup);
            }
        }
        // Exactly one message: the failure, with no success message after it.
        QCOMPARE(prompts.texts(QStringLiteral("message")), QStringList{restore ? kRestoreFailed : kBackupFailed});
        QCOMPARE(fileBytes(replaced), before);
        QVERIFY(fix.connection()->connected());
        // Through the still-open connection the rows are those from before the failed copy.
        QCOMPARE(dump(fix.connection()), dataBefore);
        QCOMPARE(strayFiles(fix.folder.filePath(QStringLiteral("DB"))), QStringList());
        QCOMPARE(strayFiles(fix.folder.filePath(QStringLiteral("Bak"))), QStringList());
    }

    void backupWhileAnotherProgramHasATransactionOpen()
    {
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        OtherProgram updater(fix.folder.databasePath());
        // This change is committed, so the backup must hold it.
        QVERIFY(updater.exec(QStringLiteral("UPDATE TPara SET ClientVer='2027020200'"))); // committed
        const QStringList committed = dump(fix.connection());
        // The write lock is taken and an uncommitted row added, and neither is released before the
        // backup.
        QVERIFY(updater.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(updater.exec(QStringLiteral("INSERT INTO TFunc (FuncCode, FuncName) VALUES ('UNCOMMITTED','x')")));

        const QString target = fix.folder.filePath(QStringLiteral("Bak/during.CBK"));
        backupTo(fix, prompts, target);
        QCOMPARE(prompts.messages(), QStringList{kBackupDone});
        QVERIFY(fix.connection()->connected());
        // The backup no longer blocks the other program.
        QVERIFY(updater.exec(QStringLiteral("COMMIT")));

        // This row shows that the update reached the dump the backup is compared with.
        QVERIFY(committed.contains(QStringLiteral("TPara:1|2027020200")));
        // The backup holds the committed rows and not the uncommitted one.
        QCOMPARE(dumpFile(target), committed);
        QVERIFY(IsProgramDatabase(target));
    }

    void backupNeverCopiesAHalfWrittenFile()
    {
        // The other program's transaction outgrew its cache and is writing its pages into the
        // database's log; they are not committed. The backup holds the committed state only,
        // and neither waits for the writer nor holds it up.
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        QVERIFY(checkpoint(fix));
        const QStringList committed = dump(fix.connection());
        const QString log = fix.folder.databasePath() + QStringLiteral("-wal");
        OtherProgram updater(fix.folder.databasePath());
        // A cache of five pages makes the open transaction write its pages into the log before it
        // commits.
        QVERIFY(updater.exec(QStringLiteral("PRAGMA cache_size=5")));
        QVERIFY(updater.exec(QStringLiteral("BEGIN IMMEDIATE")));
        // Four hundred rows of 300 characters, about 120 KB, which is far more than the cache.
        for (int i = 0; i < 400; ++i)
            QVERIFY(updater.exec(QStringLiteral("INSERT INTO TBillDetail (OcrDate, Desp) VALUES ('2026-03-01 00:00:00','%1')")
                                     .arg(QString(300, QChar(u'A' + i % 26)))));
        QVERIFY2(QFileInfo(log).size() > 100 * 1024, "the transaction did not reach the log");

        const QString target = fix.folder.filePath(QStringLiteral("Bak/during.CBK"));
        backupTo(fix, prompts, target);
        QCOMPARE(prompts.messages(), QStringList{kBackupDone});
        QCOMPARE(strayFiles(fix.folder.filePath(QStringLiteral("Bak"))), QStringList());
        // The updater can still write after the backup, so the backup left no lock behind.
        QVERIFY(updater.exec(QStringLiteral("INSERT INTO TFunc (FuncCode, FuncName) VALUES ('AFTER','x')")));
        QVERIFY(updater.exec(QStringLiteral("COMMIT")));
        QCOMPARE(dumpFile(target), committed);

        QVERIFY(fix.connection()->connected());
        // 402 rows: the two seeded and the 400 inserted in the transaction that has now committed.
        QCOMPARE(fix.value(QStringLiteral("SELECT count(*) FROM TBillDetail")), QStringLiteral("402"));
    }

    void restoreWaitsForAnotherProgramsTransactionToEnd_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("another program reading") << "SELECT count(*) FROM TFunc";
        QTest::newRow("another program writing") << "INSERT INTO TFunc (FuncCode, FuncName) VALUES ('W','x')";
    }
    void restoreWaitsForAnotherProgramsTransactionToEnd()
    {
        QFETCH(QString, statement);
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        const QString backup = fix.folder.filePath(QStringLiteral("Bak/b.CBK"));
        backupTo(fix, prompts, backup);
        const QStringList restored = dumpFile(backup);
        QVERIFY(fix.exec(QStringLiteral("DELETE FROM TBillDetail")));

        // The other program holds its lock for a moment, well within the time a restore waits.
        QSemaphore begun;
        std::atomic<bool> ended{false};
        const QString path = fix.folder.databasePath();
        const std::unique_ptr<QThread> other(QThread::create([&] {
            // The connection is made in the thread that uses it. Its busy timeout of 5000 replaces
            // the zero set in the constructor, so its COMMIT waits for the restore's locks instead
            // of failing.
            OtherProgram program(path);
            const bool inTransaction = program.exec(QStringLiteral("PRAGMA busy_timeout=5000"))
                && program.exec(QStringLiteral("BEGIN")) && program.exec(statement);
            begun.release();
            // Half a second in the transaction while the restore has started.
            QThread::msleep(500);
            ended = inTransaction && program.exec(QStringLiteral("COMMIT"));
        }));
        other->start();
        // The restore begins only after the other program holds its lock.
        begun.acquire();
        prompts.clear();
        restoreFrom(fix, prompts, backup);
        // wait() before the locals the lambda refers to go out of scope, and before the unique_ptr
        // destroys the QThread.
        other->wait();

        // The other program's transaction ended normally, so the restore waited for it instead of
        // breaking it.
        QVERIFY(ended);
        QCOMPARE(prompts.texts(QStringLiteral("message")), QStringList{kRestoreDone});
        QCOMPARE(dump(fix.connection()), restored);
    }

    void restoreWaitsForNoWriterAndNeverReplacesUnderOne()
    {
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        const QString backup = fix.folder.filePath(QStringLiteral("Bak/b.CBK"));
        backupTo(fix, prompts, backup);
        QVERIFY(fix.exec(QStringLiteral("UPDATE TPara SET ClientVer='2027030300'")));
        const QByteArray before = fileBytes(fix.folder.databasePath());

        OtherProgram updater(fix.folder.databasePath());
        // The write lock is held and not released until after the restore returns, so the restore
        // must give up rather than wait for it.
        QVERIFY(updater.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(updater.exec(QStringLiteral("INSERT INTO TFunc (FuncCode, FuncName) VALUES ('W','x')")));
        prompts.clear();
        restoreFrom(fix, prompts, backup);
        QCOMPARE(prompts.texts(QStringLiteral("message")), QStringList{kRestoreFailed});
        // A failed restore leaves the file's bytes untouched.
        QCOMPARE(fileBytes(fix.folder.databasePath()), before);
        // The writer's COMMIT succeeds afterwards and its row is visible, so the restore left no
        // lock and lost nothing.
        QVERIFY(updater.exec(QStringLiteral("COMMIT")));
        QVERIFY(fix.connection()->connected());
        QCOMPARE(fix.value(QStringLiteral("SELECT FuncName FROM TFunc WHERE FuncCode='W'")), QStringLiteral("x"));
        QCOMPARE(strayFiles(fix.folder.filePath(QStringLiteral("DB"))), QStringList());
    }

    void restoreReplacesADamagedDatabase_data()
    {
        // A null array means the file is removed, an empty one that an empty file is written.
        QTest::addColumn<QByteArray>("content"); // what the database file holds; null: no file
        QTest::newRow("garbage") << QByteArray("garbage").repeated(1000);
        QTest::newRow("empty file") << QByteArray("");
        QTest::newRow("file gone") << QByteArray();
    }
    void restoreReplacesADamagedDatabase()
    {
        // Restoring is what a user does when the database itself is broken.
        QFETCH(QByteArray, content);
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        const QString backup = fix.folder.filePath(QStringLiteral("Bak/good.CBK"));
        backupTo(fix, prompts, backup);
        const QStringList good = dump(fix.connection());
        // Closed before the file is damaged, as it would be if the program had failed to open it.
        fix.connection()->close();
        if (content.isNull())
            QVERIFY(QFile::remove(fix.folder.databasePath()));
        else
            QVERIFY(writeFile(fix.folder.databasePath(), content));
        prompts.clear();
        // The restore must work with the connection closed and must leave it open again.
        restoreFrom(fix, prompts, backup);
        QCOMPARE(prompts.texts(QStringLiteral("message")), QStringList{kRestoreDone});
        QVERIFY(fix.connection()->connected());
        QCOMPARE(dump(fix.connection()), good);
        // Put in place as the backup is, then switched as the program opens it again.
        QCOMPARE(headerOf(fix.folder.databasePath()).mid(18, 2), QByteArray("\x02\x02", 2));
    }

    // The log a lost database left beside it belongs to that database: put beside the restored
    // file, SQLite would play its pages into it.
    void restoreOverADamagedDatabaseDropsItsLeftoverLog()
    {
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        const QString backup = fix.folder.filePath(QStringLiteral("Bak/good.CBK"));
        backupTo(fix, prompts, backup);
        const QStringList good = dump(fix.connection());
        fix.connection()->close();

        const QString database = fix.folder.databasePath();
        const QString lost = fix.folder.filePath(QStringLiteral("lost.MDB"));
        // A second database in log mode whose committed row stays in its log.
        QCOMPARE(CreateDatabase(lost, false), QString());
        {
            OtherProgram program(lost);
            QVERIFY(program.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
            QVERIFY(program.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
            QVERIFY(program.exec(QStringLiteral("INSERT INTO TFunc (FuncCode, FuncName) VALUES ('LOST','x')")));
            QVERIFY(fileBytes(lost + QStringLiteral("-wal")).size() > 0);
            // The lost database's log is put beside the database file, which is then overwritten
            // with garbage.
            QVERIFY(writeFile(database + QStringLiteral("-wal"), fileBytes(lost + QStringLiteral("-wal"))));
        }
        QVERIFY(writeFile(database, QByteArray("garbage").repeated(1000)));

        prompts.clear();
        restoreFrom(fix, prompts, backup);
        QCOMPARE(prompts.texts(QStringLiteral("message")), QStringList{kRestoreDone});
        QVERIFY(fix.connection()->connected());
        // Equal to the good rows: the LOST row from the leftover log did not get into the restored
        // database.
        QCOMPARE(dump(fix.connection()), good);
    }

    // A copy in write-ahead-log mode with committed rows still in its log (a database copied
    // with its log, or a backup that a program has opened since): the restore reads them along.
    void restoreTakesTheRowsInTheLogOfACopy()
    {
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        const QString source = fix.folder.filePath(QStringLiteral("Bak/copy.CBK"));
        QCOMPARE(CreateDatabase(source, false), QString());
        // The source stays open through the restore, as a program that has opened the backup would
        // have it.
        OtherProgram copy(source);
        QVERIFY(copy.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        // With automatic checkpoints off, the insert and update stay in the log and never reach
        // the main file.
        QVERIFY(copy.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
        QVERIFY(copy.exec(QStringLiteral("INSERT INTO TFunc (FuncCode, FuncName) VALUES ('LOG','日志')")));
        QVERIFY(copy.exec(QStringLiteral("UPDATE TPara SET ClientVer='2027050500'")));
        // Bytes 18 and 19 are 2: the source is in write-ahead-log mode.
        QCOMPARE(headerOf(source).mid(18, 2), QByteArray("\x02\x02", 2));

        restoreFrom(fix, prompts, source);
        QCOMPARE(prompts.texts(QStringLiteral("message")), QStringList{kRestoreDone});
        QCOMPARE(fix.value(QStringLiteral("SELECT FuncName FROM TFunc")), QStringLiteral("日志"));
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), QStringLiteral("2027050500"));
        // The source is a new database with no employees, so a count of zero shows the restore
        // replaced the seeded rows and did not merge with them.
        QCOMPARE(fix.value(QStringLiteral("SELECT count(*) FROM TEmployee")), QStringLiteral("0"));
    }

    void restoreRefusesADatabaseThisUserMayNotWrite_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("intact database") << false;
        QTest::newRow("damaged database") << true;
    }
    // The database belongs to another user (mode 0644) in a folder this user may write: the
    // restore must fail and leave the file, its owner and its mode alone, rather than put a new
    // file of this user's in its place. Runs the restore as the unprivileged user "nobody".
    void restoreRefusesADatabaseThisUserMayNotWrite()
    {
        QFETCH(bool, damaged);
        // Handing a file to another user and running as that user both need root.
        if (::geteuid() != 0)
            QSKIP("needs root to hand the database to another user and run the restore as \"nobody\"");
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        const QString backup = fix.folder.filePath(QStringLiteral("Bak/good.CBK"));
        backupTo(fix, prompts, backup);
        fix.connection()->close();
        const QString database = fix.folder.databasePath();
        if (damaged)
            QVERIFY(writeFile(database, QByteArray("garbage").repeated(1000)));
        // The file's bytes before the refused restore, damaged or not.
        const QByteArray before = fileBytes(database);
        // Root owns the file; everyone may read it, enter the folders and write the DB folder.
        const QByteArray name = QFile::encodeName(database);
        // Owned by root and readable by all, so the user nobody can read the database but not
        // write it.
        QCOMPARE(::chown(name.constData(), 0, 0), 0);
        QCOMPARE(::chmod(name.constData(), 0644), 0);
        QCOMPARE(::chmod(QFile::encodeName(backup).constData(), 0644), 0);
        const QString dbFolder = QFileInfo(database).absolutePath();
        // The database folder can be written by anyone, so nobody could put a file of its own in
        // place of the database there.
        QCOMPARE(::chmod(QFile::encodeName(dbFolder).constData(), 0777), 0);
        // Read and enter only, so nobody reaches the backup and the database folder.
        for (const QString &folder : {fix.folder.path(), fix.folder.filePath(QStringLiteral("Bak"))})
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child drops to uid and gid 65534, the group first, since once the user is changed
        // the group can no longer be. Exit codes: 0 refused with FileError, 1 done, 2 another
        // exception, 3 the user could not be changed.
        if (child == 0) {
            int code = 3;
            if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
                try {
                    RestoreDatabase(backup, database);
                    code = 1;
                } catch (const FileError &e) {
                    qInfo().noquote() << "restore refused:" << e.message();
                    code = 0;
                } catch (...) {
                    code = 2;
                }
            }
            ::_exit(code);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0); // 1: the restore said it was done

        struct stat after;
        QCOMPARE(::stat(name.constData(), &after), 0);
        // Owner and mode unchanged, so the file was not replaced by another of this user's.
        QCOMPARE(after.st_uid, uid_t(0));
        QCOMPARE(after.st_mode & 07777, mode_t(0644));
        QCOMPARE(fileBytes(database), before);
        // Only the database is left in its folder: no temporary or journal files.
        QCOMPARE(QDir(QFileInfo(database).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(database).fileName()});
    }

    // Root (an administrator) restores over the damaged database of the user "nobody": the new
    // file is that user's again, or the program could no longer write its own database.
    void restoreByRootKeepsTheOwnerOfAReplacedFile()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to give the database to another user");
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        const QString backup = fix.folder.filePath(QStringLiteral("Bak/good.CBK"));
        backupTo(fix, prompts, backup);
        const QStringList good = dump(fix.connection());
        fix.connection()->close();
        const QString database = fix.folder.databasePath();
        const QByteArray name = QFile::encodeName(database);
        QVERIFY(writeFile(database, QByteArray("garbage").repeated(1000)));
        // The damaged database belongs to uid and gid 65534 with mode 0640, so only that user can
        // write it.
        QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(name.constData(), 0640), 0);

        // Root runs the routine directly; the fixture's connection is closed.
        RestoreDatabase(backup, database);

        struct stat after;
        QCOMPARE(::stat(name.constData(), &after), 0);
        QCOMPARE(after.st_uid, uid_t(65534));
        QCOMPARE(after.st_gid, gid_t(65534));
        // Owner, group and mode are those of the file it replaced, not root's.
        QCOMPARE(after.st_mode & 07777, mode_t(0640));
        // Reopened after the routine, the connection must read the backup's rows.
        fix.connection()->open();
        QCOMPARE(dump(fix.connection()), good);
    }
};

QTEST_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
