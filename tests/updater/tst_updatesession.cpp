// One update run from start to end against an update server on 127.0.0.1 or a package folder:
// what is chosen, fetched and applied in which order, what the user is told at every stop, the
// backup before the scripts, the main program ended and started again, and names refused.

#include "UpdateFixture.h"

#include "DbFixture.h"
#include "platform/db/DatabaseCopy.h"
#include "platform/db/Connection.h"
#include "updater/FileReplace.h"
#include "updater/UpdateSession.h"
#include "updater/UpdateView.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

namespace {

// These are the exact texts the session shows through the fixture's prompts. Expected message
// lists are built from them, so each case reads by meaning while still comparing word for word.
const QString kBusy = QStringLiteral("服务器正在发布更新文件，请稍后再更新数据！");
const QString kNoCatalogue = QStringLiteral("下载更新目录文件失败！确认您的电脑已经连接到Internet");
const QString kUpToDate = QStringLiteral("没有需要更新的内容，您的版本已经是最新！");
const QString kCannotWrite = QStringLiteral("创建本地文件失败，请以管理员身份登陆操作系统！");
const QString kDone = QStringLiteral("升级已完成！");
const QString kNoBackup = QStringLiteral("备份数据库失败，没有进行升级！");
// kNoName comes first in each offline case below, ahead of whatever the package step reports.
const QString kNoName = QStringLiteral("域名解析失败！确认您的电脑已经连接到Internet");
// kChoosePackage is the confirmation question an offline run asks before opening the file dialog.
const QString kChoosePackage = QStringLiteral("不能联网的情况下，可以通过其他渠道获得更新包文件！可以直接选择更新包\n是否选择更新包？");
const QString kUnreadableCatalogue = QStringLiteral("读取更新目录文件失败！");

// Records every view call in order, so whole sequences of captions and status lines can be
// compared. Byte progress is dropped because no test here checks it; downloads counts each
// download started, and totals keeps each announced size.
class RecordingView final : public UpdateView {
public:
    QStringList connectStatus;
    QStringList statuses;
    QStringList captions;
    int downloads = 0;
    QList<qint64> totals;

    void setConnectStatus(const QString &text) override { connectStatus << text; }
    void setStatus(const QString &text) override { statuses << text; }
    void setCaption(const QString &text) override { captions << text; }
    void downloadStarting() override { ++downloads; }
    void downloadBegins(qint64 totalBytes) override { totals << totalBytes; }
    void downloadWork(qint64) override {}
};

// A script that logs its step into the table UpLog, which the first one creates.
QByteArray logScript(const QString &step, bool create = false)
{
    QByteArray script;
    if (create)
        script += "CREATE TABLE UpLog (Step TEXT)\r\nGO\r\n";
    return script + "INSERT INTO UpLog (Step) VALUES ('" + step.toUtf8() + "')\r\n";
}

} // namespace

class TestUpdateSession : public QObject {
    Q_OBJECT

private:
    // Keeps the view beside the session that was built with it. view is declared first, so it is
    // destroyed after session, and the heap allocation keeps its address fixed for as long as the
    // session lives.
    struct Run {
        RecordingView view;
        std::unique_ptr<UpdateSession> session;
    };

    // Connects and updates, as the window does one after the other.
    static std::unique_ptr<Run> update(UpdateFixture &fix)
    {
        auto run = std::make_unique<Run>();
        run->session = std::make_unique<UpdateSession>(fix.exePath(), run->view);
        run->session->waits = {0, 0};
        // Update runs only after a successful connection. The Run is returned either way, so a
        // test can inspect what the view recorded.
        if (run->session->ConnectDatabase())
            run->session->Update();
        return run;
    }

    static QStringList logRows(const UpdateFixture &fix)
    {
        const QString rows = fix.value(QStringLiteral("SELECT group_concat(Step, ',') FROM (SELECT Step FROM UpLog ORDER BY rowid)"));
        return rows.isEmpty() ? QStringList{} : rows.split(u',');
    }

    // Takes the list by value, so the caller's list is untouched. Every copy of item is removed,
    // not only the first.
    static QStringList without(QStringList list, const QString &item)
    {
        list.removeAll(item);
        return list;
    }

private slots:
    // A missing TPara still shows the connection label as successful, because the database opened,
    // and then fails on the read with its own message. An empty TPara connects with an empty
    // installed version. A removed file fails at the connection step.
    void readsTheInstalledVersion_data()
    {
        QTest::addColumn<QString>("change"); // what is done to the database first
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("installed");

        QTest::newRow("installed version") << "" << true << "数据库连接成功！" << QStringList{} << kVersionA;
        QTest::newRow("empty parameter table") << "DELETE FROM TPara" << true << "数据库连接成功！" << QStringList{} << "";
        QTest::newRow("no parameter table") << "DROP TABLE TPara" << false << "数据库连接成功！"
                                            << QStringList{"读取数据库参数表发生错误！"} << "";
        QTest::newRow("no database") << "remove" << false << "连接数据库失败."
                                     << QStringList{"连接数据库失败，请首先确认软件是否正确安装！"} << "";
    }
    void readsTheInstalledVersion()
    {
        QFETCH(bool, connected);
        QFETCH(QString, label);
        QFETCH(QStringList, messages);
        QFETCH(QString, installed);
        UpdateFixture fix;
        // Fetched after the fixture exists, since every change acts on the fixture's database
        // file.
        QFETCH(QString, change);
        if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(fix.folder.databasePath()));
        } else if (!change.isEmpty()) {
            db::Connection connection;
            connection.setConnectionString(fix.folder.databasePath());
            connection.open();
            QVERIFY(ExecStatement(&connection, change));
        }
        RecordingView view;
        UpdateSession session(fix.exePath(), view);
        QCOMPARE(session.ConnectDatabase(), connected);
        QCOMPARE(view.connectStatus, QStringList{label});
        QCOMPARE(fix.prompts.messages(), messages);
        QCOMPARE(session.InstalledVer, installed);
        // Opening must never create the database: the file exists afterwards only in the cases
        // where it was never removed.
        QCOMPARE(QFileInfo::exists(fix.folder.databasePath()), change != QLatin1String("remove")); // never created
    }

    // The unwritable case turns NetUpdate into a plain file. The busy flag cannot be saved, which
    // is reported and then treated as no flag. The catalogue cannot be saved either, which is
    // reported too, and the run ends with the no-catalogue message.
    void stopsBeforeAnythingIsChosen_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("messages");

        QTest::newRow("busy flag") << "busy" << QStringList{kBusy};
        QTest::newRow("no catalogue") << "missing" << QStringList{kNoCatalogue};
        QTest::newRow("nothing newer, although files are listed") << "old" << QStringList{kUpToDate};
        QTest::newRow("empty catalogue") << "empty" << QStringList{kUpToDate};
        QTest::newRow("package folder cannot be written: the busy flag counts as absent")
            << "unwritable" << QStringList{kCannotWrite, kCannotWrite, kNoCatalogue};
    }
    void stopsBeforeAnythingIsChosen()
    {
        QFETCH(QStringList, messages);
        UpdateFixture fix;
        fix.mainProgramRunning();
        QFETCH(QString, server);
        // In the old case a.sql is listed at the installed version, so nothing is newer. The
        // CLIENT line is older in every case, so files being listed does not by itself start an
        // update.
        fix.publishCatalogue({CatalogueLine(server == QLatin1String("old") ? kVersionA : kVersionB, "SQL", "a.sql", "a.sql"),
                              CatalogueLine("2026110100", "CLIENT", "pQuoravel", "pQuoravel")});
        fix.publish(QStringLiteral("SQL/a.sql"), logScript("a", true));
        if (server == QLatin1String("busy") || server == QLatin1String("unwritable"))
            fix.publish(QStringLiteral("NowUpLoad.txt"), "publishing");
        if (server == QLatin1String("missing"))
            fix.server.removeFile(QStringLiteral("/QuoravelUpdate/UpdateCnt.txt"));
        if (server == QLatin1String("empty"))
            fix.publish(QStringLiteral("UpdateCnt.txt"), "");
        if (server == QLatin1String("unwritable")) {
            QVERIFY(QDir(fix.folder.filePath(QStringLiteral("NetUpdate"))).removeRecursively());
            QVERIFY(WriteTestFile(fix.folder.filePath(QStringLiteral("NetUpdate")), "a file, not a folder"));
        }

        const auto run = update(fix);
        QCOMPARE(fix.prompts.messages(), messages);
        // The script is never fetched, so each stop comes before any file is chosen.
        QVERIFY(!fix.server.requests.contains(QStringLiteral("/QuoravelUpdate/SQL/a.sql")));
        QCOMPARE(fix.os.calls.size(), 1); // the name look-up, nothing ended or started
        // Every case leaves the version, takes no backup and sets no caption.
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), kVersionA);
        QCOMPARE(fix.backups(), QStringList{});
        QCOMPARE(run->view.captions, QStringList{});
        // The busy flag is saved into NetUpdate exactly as served.
        if (server == QLatin1String("busy"))
            QCOMPARE(ReadTestFile(fix.folder.filePath(QStringLiteral("NetUpdate/NowUpLoad.txt"))), QByteArray("publishing"));
    }

    void appliesNewerVersionsInCatalogueOrder()
    {
        UpdateFixture fix;
        fix.mainProgramRunning();
        // Each catalogue line gives version, kind, local name and remote name. kVersionA equals
        // the installed version, so a.sql is skipped. The list is walked from its end, and each
        // name is kept at its first sighting, so twice.sql is fetched once and keeps its C place.
        // The kept files then run in forward order: b.sql, c.sql, twice.sql.
        fix.publishCatalogue({CatalogueLine(kVersionA, "SQL", "a.sql", "a.sql"),
                              CatalogueLine(kVersionB, "SQL", "b.sql", "b_remote.sql"),
                              CatalogueLine(kVersionB, "SQL", "twice.sql", "twice.sql"),
                              CatalogueLine(kVersionC, "SQL", "c.sql", "c.sql"),
                              CatalogueLine(kVersionC, "SQL", "twice.sql", "twice.sql")});
        fix.publish(QStringLiteral("SQL/a.sql"), logScript("A"));
        fix.publish(QStringLiteral("SQL/b_remote.sql"), logScript("B", true));
        fix.publish(QStringLiteral("SQL/c.sql"), logScript("C"));
        fix.publish(QStringLiteral("SQL/twice.sql"), logScript("twice"));

        const auto run = update(fix);
        QCOMPARE(fix.prompts.messages(), QStringList{kDone});
        QCOMPARE(logRows(fix), (QStringList{"B", "C", "twice"}));
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), kVersionC);
        // Fetched from the end of the catalogue backwards, each file once, nothing of A.
        QCOMPARE(fix.server.requests, (QStringList{"/QuoravelUpdate/NowUpLoad.txt", "/QuoravelUpdate/UpdateCnt.txt",
                                                   "/QuoravelUpdate/SQL/twice.sql", "/QuoravelUpdate/SQL/c.sql",
                                                   "/QuoravelUpdate/SQL/b_remote.sql"}));
        // The file is saved under its local name, b.sql, though it was fetched under its remote
        // one.
        QVERIFY(QFileInfo::exists(fix.folder.filePath(QStringLiteral("NetUpdate/SQL/b.sql"))));
        QCOMPARE(run->view.captions, QStringList{"费用分摊软件自动升级  2026120100 To 2026120300"});
        // Download lines name the remote file and script lines name the local one. Every script
        // line comes after the single status announcing that the downloads are done.
        QCOMPARE(run->view.statuses,
                 (QStringList{"正在连接到Internet......", "正在连机获取更新目录！", "获取更新目录成功！正在校验更新信息……",
                              "开始下载文件……", "开始下载twice.sql……", "开始下载c.sql……", "开始下载b_remote.sql……",
                              "文件下载完成，正在更新数据库结构……", "正在更新脚本：b.sql", "更新脚本：b.sql完成",
                              "正在更新脚本：c.sql", "更新脚本：c.sql完成", "正在更新脚本：twice.sql",
                              "更新脚本：twice.sql完成"}));
        // Five downloads: the busy flag, the catalogue and the three scripts.
        QCOMPARE(run->view.downloads, 5);
        QCOMPARE(fix.os.targets(QStringLiteral("terminate")), QStringList{"4242"});
        QCOMPARE(fix.os.targets(QStringLiteral("startProgram")), QStringList{fix.exePath() + "pQuoravel"});
        // The main program is ended once, and starting it again is the very last operating-system
        // call.
        QCOMPARE(fix.os.calls.constLast().what, QStringLiteral("startProgram"));
    }

    // Nothing is applied when a file is missing or the backup cannot be made; the main program
    // that the run ended is started again.
    void stopsBeforeApplyingAndStartsTheMainProgramAgain_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("messages");

        QTest::newRow("a missing file") << "404" << true << QStringList{"下载文件missing_remote.sql失败！"};
        QTest::newRow("a missing file, main program not running") << "404" << false
                                                                   << QStringList{"下载文件missing_remote.sql失败！"};
        QTest::newRow("an entry without a tab cannot be saved") << "notab" << true
                                                                << QStringList{kCannotWrite, "下载文件notab.sql失败！"};
        QTest::newRow("no backup") << "backup" << true << QStringList{kNoBackup};
    }
    void stopsBeforeApplyingAndStartsTheMainProgramAgain()
    {
        QFETCH(QStringList, messages);
        UpdateFixture fix;
        QFETCH(bool, running);
        QFETCH(QString, failure);
        if (running)
            fix.mainProgramRunning();
        // create.sql would create UpLog and help.htm would replace the old help page. Finding
        // neither done afterwards shows that nothing is applied once the run stops.
        QStringList catalogue{CatalogueLine(kVersionB, "SQL", "create.sql", "create.sql"),
                              CatalogueLine(kVersionB, "CLIENT", "help/help.htm", "help.htm")};
        if (failure == QLatin1String("404"))
            catalogue.prepend(CatalogueLine(kVersionB, "SQL", "missing.sql", "missing_remote.sql"));
        if (failure == QLatin1String("notab"))
            catalogue.prepend(kVersionB + QStringLiteral("[SQL]notab.sql"));
        fix.publishCatalogue(catalogue);
        fix.publish(QStringLiteral("SQL/create.sql"), logScript("created", true));
        fix.publish(QStringLiteral("SQL/notab.sql"), logScript("notab"));
        fix.publish(QStringLiteral("CLIENT/help.htm"), "new help");
        QVERIFY(WriteTestFile(fix.folder.filePath(QStringLiteral("help/help.htm")), "old help"));
        if (failure == QLatin1String("backup")) {
            // Bak is made a plain file, so the backup cannot be written.
            QVERIFY(QDir(fix.folder.filePath(QStringLiteral("Bak"))).removeRecursively());
            QVERIFY(WriteTestFile(fix.folder.filePath(QStringLiteral("Bak")), "a file, not a folder"));
        }

        update(fix);
        QCOMPARE(fix.prompts.messages(), messages);
        QCOMPARE(fix.value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'UpLog'")), QStringLiteral("0"));
        QCOMPARE(ReadTestFile(fix.folder.filePath(QStringLiteral("help/help.htm"))), QByteArray("old help"));
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), kVersionA);
        // The main program is started again only in the cases where it was running.
        QCOMPARE(fix.os.targets(QStringLiteral("startProgram")),
                 running ? QStringList{fix.exePath() + "pQuoravel"} : QStringList{});
    }

    void aLowerCaseKindIsFetchedButNotRun()
    {
        UpdateFixture fix;
        // A kind spelled sql in lower case is saved to NetUpdate/SQL but not run; only the
        // upper-case entry creates its table. The run still counts as done and moves the version
        // to kVersionB.
        fix.publishCatalogue({CatalogueLine(kVersionB, "sql", "lower.sql", "lower.sql"),
                              CatalogueLine(kVersionB, "SQL", "upper.sql", "upper.sql")});
        fix.publish(QStringLiteral("SQL/lower.sql"), "CREATE TABLE Lower (X TEXT)\r\n");
        fix.publish(QStringLiteral("SQL/upper.sql"), "CREATE TABLE Upper (X TEXT)\r\n");

        update(fix);
        QCOMPARE(fix.prompts.messages(), QStringList{kDone});
        QVERIFY(QFileInfo::exists(fix.folder.filePath(QStringLiteral("NetUpdate/SQL/lower.sql"))));
        QCOMPARE(fix.value(QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE name IN ('Lower', 'Upper')")),
                 QStringLiteral("Upper"));
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), kVersionB);
    }

    // The scripts run on a database that was copied first: a script that destroys a table
    // costs nothing, the backup brings it back.
    void theDatabaseIsBackedUpBeforeTheScripts()
    {
        // WithDemoData fills the database, so the backup has rows to bring back.
        UpdateFixture fix(TempProgramFolder::WithDemoData);
        const QString employees = fix.value(QStringLiteral("SELECT count(*) FROM TEmployee"));
        QVERIFY(employees.toInt() > 0);
        fix.publishCatalogue({CatalogueLine(kVersionB, "SQL", "destroy.sql", "destroy.sql")});
        fix.publish(QStringLiteral("SQL/destroy.sql"), "DROP TABLE TEmployee\r\n");

        const QDateTime before = QDateTime::currentDateTime();
        update(fix);
        QCOMPARE(fix.prompts.messages(), QStringList{kDone});
        QCOMPARE(fix.value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'TEmployee'")), QStringLiteral("0"));

        const QStringList backups = fix.backups();
        QCOMPARE(backups.size(), 1);
        const QRegularExpressionMatch name =
            QRegularExpression(QStringLiteral("^升级前-2026120100-(\\d{14})\\.CBK$")).match(backups.constFirst());
        QVERIFY2(name.hasMatch(), qPrintable(backups.constFirst()));
        const QDateTime stamp = QDateTime::fromString(name.captured(1), QStringLiteral("yyyyMMddHHmmss"));
        // The stamp keeps only whole seconds, so it may fall up to a second before the instant
        // taken just before the run. It must not be later than now.
        QVERIFY(stamp.secsTo(before) <= 1 && stamp.secsTo(QDateTime::currentDateTime()) >= 0);

        const QString backup = fix.folder.filePath(QStringLiteral("Bak/") + backups.constFirst());
        QVERIFY(IsProgramDatabase(backup));
        // Putting the backup back over the database restores the dropped table with its row count
        // and the old version.
        ReplaceDatabaseFile(backup, fix.folder.databasePath());
        QCOMPARE(fix.value(QStringLiteral("SELECT count(*) FROM TEmployee")), employees);
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), kVersionA);
    }

    // The main program committed a moment ago, its rows still in the database's log rather than
    // in the file itself, and a report is still reading. The copy holds that commit, stands
    // alone, and neither it nor the scripts wait for the reader.
    void theBackupHoldsTheLatestCommits()
    {
        UpdateFixture fix;
        db::Connection mainProgram;
        mainProgram.setConnectionString(fix.folder.databasePath());
        mainProgram.open();
        // Automatic checkpoints are turned off, so the insert that follows stays in the
        // write-ahead log and does not reach the main database file.
        QVERIFY(ExecStatement(&mainProgram, QStringLiteral("PRAGMA wal_autocheckpoint=0")));
        QVERIFY(ExecStatement(&mainProgram, QStringLiteral("INSERT INTO TFunc (FuncCode, FuncName) VALUES ('LAST', '最后')")));
        db::Connection report;
        report.setConnectionString(fix.folder.databasePath());
        report.open();
        // The open transaction and its first read fix the report's snapshot, and the report holds
        // it through the whole run.
        report.beginTrans();
        QCOMPARE(FirstValue(&report, QStringLiteral("SELECT count(*) FROM TFunc")), QStringLiteral("1"));
        fix.publishCatalogue({CatalogueLine(kVersionB, "SQL", "log.sql", "log.sql")});
        fix.publish(QStringLiteral("SQL/log.sql"), logScript(QStringLiteral("B"), true));

        update(fix);
        QCOMPARE(fix.prompts.messages(), QStringList{kDone});
        // Still inside its transaction, the report does not see UpLog, yet the update has
        // finished: neither the backup nor the scripts waited for the reader to end.
        QCOMPARE(FirstValue(&report, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'UpLog'")), QStringLiteral("0"));
        report.rollbackTrans();
        QCOMPARE(fix.value(QStringLiteral("SELECT Step FROM UpLog")), QStringLiteral("B"));
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), kVersionB);

        const QStringList backups = fix.backups();
        QCOMPARE(backups.size(), 1);
        const QString backup = fix.folder.filePath(QStringLiteral("Bak/") + backups.constFirst());
        QCOMPARE(ReadTestFile(backup).mid(18, 2), QByteArray("\x01\x01", 2)); // no log of its own
        QVERIFY(IsProgramDatabase(backup));
        db::Connection copy;
        copy.setConnectionString(backup);
        copy.open();
        // The copy holds the row that was only in the log. The next checks show it predates the
        // scripts: no UpLog and the old version.
        QCOMPARE(FirstValue(&copy, QStringLiteral("SELECT FuncName FROM TFunc WHERE FuncCode = 'LAST'")), QStringLiteral("最后"));
        QCOMPARE(FirstValue(&copy, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'UpLog'")), QStringLiteral("0"));
        QCOMPARE(FirstValue(&copy, QStringLiteral("SELECT ClientVer FROM TPara")), kVersionA);
    }

    void clientFilesArePutInPlace()
    {
        UpdateFixture fix;
        const QString program = fix.folder.filePath(QStringLiteral("pQuoravel"));
        QVERIFY(WriteTestFile(program, "old program"));
        const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // The old program file is given owner read, write and execute only, so the check after
        // replacement compares exact bits.
        QVERIFY(QFile::setPermissions(program, executable));
        fix.publishCatalogue({CatalogueLine(kVersionB, "CLIENT", "pQuoravel", "pQuoravel"),
                              CatalogueLine(kVersionB, "CLIENT", "help\\help.htm", "help/help.htm"),
                              CatalogueLine(kVersionB, "CLIENT", "nofolder/file.txt", "file.txt")});
        fix.publish(QStringLiteral("CLIENT/pQuoravel"), "new program");
        // The help page comes through a redirect.
        fix.server.setRedirect(QStringLiteral("/QuoravelUpdate/CLIENT/help/help.htm"), QStringLiteral("/pages/help.htm"));
        fix.server.setFile(QStringLiteral("/pages/help.htm"), "新的帮助");
        fix.publish(QStringLiteral("CLIENT/file.txt"), "only in a folder that the client step does not make");

        update(fix);
        QCOMPARE(fix.prompts.messages(), QStringList{kDone});
        QCOMPARE(ReadTestFile(program), QByteArray("new program"));
        // The mask limits the comparison to the bits checked, which must still equal the owner
        // read, write and execute set before.
        QCOMPARE(QFile::permissions(program) & 0x7077, executable);
        QCOMPARE(ReadTestFile(fix.folder.filePath(QStringLiteral("help/help.htm"))), QByteArray("新的帮助"));
        // The entry whose folder does not exist is skipped without creating that folder, and the
        // run still finishes as done.
        QVERIFY(!QFileInfo::exists(fix.folder.filePath(QStringLiteral("nofolder"))));
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), kVersionB);
    }

    // A package may bring the database itself. The main program's connection, open all the
    // while, sees the new rows, and the version lands in the file that is the database now.
    void aPackagedDatabaseReplacesTheOpenOne()
    {
        UpdateFixture fix;
        db::Connection mainProgram;
        mainProgram.setConnectionString(fix.folder.databasePath());
        // This connection, opened before the run and kept open through it, stands for the main
        // program.
        mainProgram.open();
        TempProgramFolder package;
        {
            db::Connection setup;
            setup.setConnectionString(package.databasePath());
            setup.open();
            // The package database differs from the installed one by a single TFunc row.
            QVERIFY(ExecStatement(&setup, QStringLiteral("INSERT INTO TFunc (FuncCode, FuncName) VALUES ('NEW', '新岗位')")));
        }
        // The CLIENT entry places the packaged file at DB/Data.MDB. The main program's connection
        // then sees its row, so that local name is the database file.
        fix.publishCatalogue({CatalogueLine(kVersionB, "CLIENT", "DB/Data.MDB", "Data.MDB")});
        fix.publish(QStringLiteral("CLIENT/Data.MDB"), ReadTestFile(package.databasePath()));

        update(fix);
        QCOMPARE(fix.prompts.messages(), QStringList{kDone});
        QCOMPARE(FirstValue(&mainProgram, QStringLiteral("SELECT FuncName FROM TFunc WHERE FuncCode = 'NEW'")), QStringLiteral("新岗位"));
        QCOMPARE(FirstValue(&mainProgram, QStringLiteral("SELECT ClientVer FROM TPara")), kVersionB);
        // A write through the long-open connection is visible to a fresh read, so both use the
        // same file.
        QVERIFY(ExecStatement(&mainProgram, QStringLiteral("UPDATE TFunc SET FuncName = '改过' WHERE FuncCode = 'NEW'")));
        QCOMPARE(fix.value(QStringLiteral("SELECT FuncName FROM TFunc WHERE FuncCode = 'NEW'")), QStringLiteral("改过"));
    }

    void namesThatLeaveTheirFolderAreRefused_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("from a package folder") << false;
    }
    void namesThatLeaveTheirFolderAreRefused()
    {
        QFETCH(bool, online);
        UpdateFixture fix;
        QTemporaryDir outside;
        // An absolute path outside the program folder.
        const QString absolute = outside.filePath(QStringLiteral("absolute.txt"));
        // Beside the program folder, under a name of this run; removed should it ever appear.
        const QString escaped = QStringLiteral("escaped-%1.txt").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // cleanPath folds the ../ away, so the name points into the program folder's parent.
        const QString besideProgramFolder = QDir::cleanPath(fix.exePath() + QStringLiteral("../") + escaped);
        // Removes the file on every exit from the test, a failed check included.
        const auto removeEscaped = qScopeGuard([&besideProgramFolder] { QFile::remove(besideProgramFolder); });
        const QStringList catalogue{CatalogueLine(kVersionB, "CLIENT", "../" + escaped, escaped),
                                    CatalogueLine(kVersionB, "CLIENT", absolute, "absolute.txt"),
                                    CatalogueLine(kVersionB, "SQL", "..\\..\\evil.sql", "evil.sql"),
                                    CatalogueLine(kVersionB, "SQL", "good.sql", "good.sql")};
        QTemporaryDir packageRoot;
        // The package folder sits one level below a temporary root, so a name that climbs out of
        // it still lands inside the temporary root.
        const QString package = packageRoot.filePath(QStringLiteral("package/"));
        if (online) {
            fix.publishCatalogue(catalogue);
            for (const QString &name : {"CLIENT/" + escaped, QStringLiteral("CLIENT/absolute.txt"), QStringLiteral("SQL/evil.sql")})
                fix.publish(name, "CREATE TABLE Evil (X TEXT)\r\n");
            fix.publish(QStringLiteral("SQL/good.sql"), "CREATE TABLE Good (X TEXT)\r\n");
        } else {
            fix.offline();
            fix.prompts.fileAnswers << package + QStringLiteral("UpdateCnt.txt");
            QVERIFY(QDir().mkpath(package + QStringLiteral("CLIENT")) && QDir().mkpath(package + QStringLiteral("SQL")));
            QVERIFY(WriteTestFile(package + QStringLiteral("UpdateCnt.txt"), catalogue.join(QStringLiteral("\r\n")).toUtf8()));
            // Offline, the files are put where the climbing names would resolve: the escaped name
            // one level above CLIENT, and evil.sql two levels above SQL. A refusal therefore
            // cannot come from a missing file.
            QVERIFY(WriteTestFile(package + escaped, "escaped"));
            QVERIFY(WriteTestFile(packageRoot.filePath(QStringLiteral("evil.sql")), "CREATE TABLE Evil (X TEXT)\r\n"));
            QVERIFY(WriteTestFile(package + QStringLiteral("SQL/good.sql"), "CREATE TABLE Good (X TEXT)\r\n"));
        }

        update(fix);
        // Offline adds kNoName, so it is dropped, letting both modes compare against the same
        // list.
        QCOMPARE(without(fix.prompts.messages(), kNoName), QStringList{kDone});
        QCOMPARE(fix.value(QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE name IN ('Evil', 'Good')")),
                 QStringLiteral("Good"));
        QVERIFY(!QFileInfo::exists(besideProgramFolder));
        QVERIFY(!QFileInfo::exists(fix.folder.filePath(QStringLiteral("NetUpdate/") + escaped)));
        QVERIFY(!QFileInfo::exists(absolute));
        // Online, the refused name is never requested from the server.
        QVERIFY(!fix.server.requests.contains(QStringLiteral("/QuoravelUpdate/CLIENT/") + escaped));
    }

    void offlineFromAChosenPackageFolder_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("main program running") << true;
        QTest::newRow("main program not running") << false;
    }
    void offlineFromAChosenPackageFolder()
    {
        UpdateFixture fix;
        fix.offline();
        QFETCH(bool, running);
        if (running)
            fix.mainProgramRunning();
        QTemporaryDir package;
        QDir root(package.path());
        QVERIFY(root.mkpath(QStringLiteral("SQL")) && root.mkpath(QStringLiteral("CLIENT/help"))
                && root.mkpath(QStringLiteral("SERVER/srv")));
        // The catalogue lines are joined with a bare LF here. Each remote name is unused, because
        // offline files are read from the kind folder under their local names.
        QVERIFY(WriteTestFile(package.filePath(QStringLiteral("UpdateCnt.txt")),
                              (QStringList{CatalogueLine(kVersionB, "SQL", "b.sql", "unused"),
                                           CatalogueLine(kVersionB, "SERVER", "srv/brenholt.conf", "unused"),
                                           CatalogueLine(kVersionC, "CLIENT", "help/help.htm", "unused"),
                                           kVersionC + QStringLiteral("[SQL]notab.sql")}
                                   .join(QStringLiteral("\n")))
                                  .toUtf8()));
        QVERIFY(WriteTestFile(package.filePath(QStringLiteral("SQL/b.sql")), logScript("B", true)));
        QVERIFY(WriteTestFile(package.filePath(QStringLiteral("SQL/notab.sql")), logScript("notab")));
        QVERIFY(WriteTestFile(package.filePath(QStringLiteral("SERVER/srv/brenholt.conf")), "port=1"));
        QVERIFY(WriteTestFile(package.filePath(QStringLiteral("CLIENT/help/help.htm")), "offline help"));
        // Whatever file was chosen, the catalogue of its folder is read.
        QVERIFY(WriteTestFile(package.filePath(QStringLiteral("readme.txt")), "read me"));
        fix.prompts.fileAnswers << package.filePath(QStringLiteral("readme.txt"));

        const auto run = update(fix);
        QCOMPARE(fix.prompts.messages(), (QStringList{kNoName, kDone}));
        QCOMPARE(fix.prompts.texts(QStringLiteral("confirm")), QStringList{kChoosePackage});
        // Collects only the file dialogs among everything shown, so their title, filter and
        // suggested file name can be checked.
        const QList<RecordingPrompts::Shown> dialogs = [&fix] {
            QList<RecordingPrompts::Shown> found;
            for (const RecordingPrompts::Shown &s : fix.prompts.shown)
                if (s.kind == QLatin1String("openFile"))
                    found << s;
            return found;
        }();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.constFirst().file.title, QStringLiteral("选择更新目录文件"));
        QCOMPARE(dialogs.constFirst().file.filter, QStringLiteral("UpdateCnt.txt (UpdateCnt.txt)"));
        QCOMPARE(dialogs.constFirst().file.fileName, QStringLiteral("UpdateCnt.txt"));

        // The SQL script ran, the CLIENT file was replaced, the SERVER file was copied under its
        // local name into the program folder, and the version reached kVersionC, all without one
        // server request.
        QCOMPARE(logRows(fix), QStringList{"B"});
        QCOMPARE(ReadTestFile(fix.folder.filePath(QStringLiteral("help/help.htm"))), QByteArray("offline help"));
        QCOMPARE(ReadTestFile(fix.folder.filePath(QStringLiteral("srv/brenholt.conf"))), QByteArray("port=1"));
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), kVersionC);
        QCOMPARE(fix.server.requests, QStringList{});
        QCOMPARE(run->view.captions, QStringList{});
        // The main program is not ended; the service goes down around the server files; the
        // main program is started at the end, running or not.
        QStringList calls;
        for (const FakeOs::Call &call : fix.os.calls)
            calls << call.what + u' ' + call.target;
        // This is the exact order of calls, with no terminate call even when the main program was
        // running.
        QCOMPARE(calls, (QStringList{"resolveHost 127.0.0.1", "stopService brenholt", "startService brenholt",
                                     "startProgram " + fix.exePath() + "pQuoravel"}));
        QVERIFY(run->view.statuses.contains(QStringLiteral("正在停止服务！……")));
        QVERIFY(run->view.statuses.contains(QStringLiteral("更新文件：srv/brenholt.conf完成")));
    }

    void offlineStops_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("folder"); // "" = cancelled
        QTest::addColumn<QStringList>("messages");

        // Confirm answered no: no file dialog opens. Dialog cancelled: no file answer is queued.
        // Empty: the chosen path names a catalogue that does not exist. Old: the only entry is at
        // the installed version.
        QTest::newRow("the user does not choose a package") << false << "" << QStringList{kNoName};
        QTest::newRow("the file dialog is cancelled") << true << "" << QStringList{kNoName};
        QTest::newRow("no catalogue in the folder") << true << "empty" << QStringList{kNoName, kUnreadableCatalogue};
        QTest::newRow("nothing newer") << true << "old" << QStringList{kNoName, kUpToDate};
    }
    void offlineStops()
    {
        QFETCH(bool, choose);
        QFETCH(QStringList, messages);
        UpdateFixture fix;
        fix.offline();
        fix.mainProgramRunning();
        QFETCH(QString, folder);
        QTemporaryDir package;
        if (folder == QLatin1String("old"))
            QVERIFY(WriteTestFile(package.filePath(QStringLiteral("UpdateCnt.txt")),
                                  CatalogueLine(kVersionA, "CLIENT", "pQuoravel", "x").toUtf8()));
        // The queued confirm answer decides whether the file dialog opens at all.
        fix.prompts.confirmAnswers << choose;
        if (!folder.isEmpty())
            fix.prompts.fileAnswers << package.filePath(QStringLiteral("UpdateCnt.txt"));

        update(fix);
        QCOMPARE(fix.prompts.messages(), messages);
        QCOMPARE(fix.prompts.texts(QStringLiteral("openFile")).size(), choose ? 1 : 0);
        // Every stop leaves the name look-up as the only operating-system call and takes no
        // backup, even though the main program was marked running.
        QCOMPARE(fix.os.calls.size(), 1); // the name look-up only
        QCOMPARE(fix.backups(), QStringList{});
    }
};

// No widget is created here, so a core application is enough.
QTEST_GUILESS_MAIN(TestUpdateSession)
#include "tst_updatesession.moc"
