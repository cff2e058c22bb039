// Files of an update: downloads from a local server (success, missing files, redirects,
// progress, the event loop turning meanwhile) and files put in place whole, a running program
// and the open database among them.

#include "DbFixture.h"
#include "FileSizeLimit.h"
#include "LocalHttpServer.h"

#include "platform/FileError.h"
#include "platform/db/Connection.h"
#include "updater/FileReplace.h"
#include "updater/HttpDownload.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>


namespace {

// A missing or unreadable file reads as empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Files a replacement leaves behind when it does not clean up.
QStringList strayFiles(const QString &folder)
{
    // Names that start with a dot count as leftovers, and QDir::Hidden is needed to list them; the
    // files the tests create never start with one.
    QStringList stray;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(u'.'))
            stray << name;
    return stray;
}

} // namespace

class TestPackageFiles : public QObject {
    Q_OBJECT

private slots:
    void fetchesWhatTheServerHas_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");

        // Each path is fetched from the server set up below: redirects are followed whether the
        // location is a full URL or only a path, and a 404 or a 500 gives no bytes.
        QTest::newRow("a file") << "/QuoravelUpdate/UpdateCnt.txt" << true;
        QTest::newRow("a redirect to it") << "/moved/UpdateCnt.txt" << true;
        QTest::newRow("a missing file") << "/QuoravelUpdate/NowUpLoad.txt" << false;
        QTest::newRow("a redirect to a missing file") << "/moved/NowUpLoad.txt" << false;
        QTest::newRow("a failing server") << "/broken" << false;
    }
    void fetchesWhatTheServerHas()
    {
        QFETCH(QString, path);
        QFETCH(bool, found);
        LocalHttpServer server;
        QVERIFY(server.isListening());
        server.setFile(QStringLiteral("/QuoravelUpdate/UpdateCnt.txt"), QByteArrayLiteral("catalogue"));
        // A full URL as the location, leading to the published file.
        server.setRedirect(QStringLiteral("/moved/UpdateCnt.txt"), server.baseUrl() + QStringLiteral("/QuoravelUpdate/UpdateCnt.txt"));
        // A location that is only a path, resolved against the same server, leading to a 404.
        server.setRedirect(QStringLiteral("/moved/NowUpLoad.txt"), QStringLiteral("/QuoravelUpdate/NowUpLoad.txt"));
        server.setStatus(QStringLiteral("/broken"), 500);
        // A failure gives no value at all rather than an empty array, so found is checked against
        // has_value.
        const std::optional<QByteArray> bytes = FetchUrl(server.baseUrl() + path);
        QCOMPARE(bytes.has_value(), found);
        if (bytes)
            QCOMPARE(*bytes, QByteArrayLiteral("catalogue"));
    }

    void noServerListening()
    {
        // Port 0 lets the system choose a free port; once the probe is closed, nothing listens
        // there, so the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close(); // nobody listens there now
        QVERIFY(!FetchUrl(QStringLiteral("http://127.0.0.1:%1/QuoravelUpdate/UpdateCnt.txt").arg(port)));
        // A scheme other than HTTP must fail as well.
        QVERIFY(!FetchUrl(QStringLiteral("file:///etc/hostname")));
    }

    // The system's resolver, on names it answers itself: a dotted address, bytes in order.
    void resolvesTheServersHostName()
    {
        QCOMPARE(GetHostIP(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
        QCOMPARE(GetHostIP(QStringLiteral("10.20.30.40")), QStringLiteral("10.20.30.40"));
        QCOMPARE(GetHostIP(QString()), QString());
    }

    void reportsProgressWhileTheWindowKeepsTurning()
    {
        LocalHttpServer server;
        // 2500 bytes sent in pieces of 500 with 40 ms pauses take about 200 ms, which leaves time
        // for the 10 ms timer to fire many times if FetchUrl keeps the event loop turning.
        const QByteArray content(2500, 'x');
        server.setFile(QStringLiteral("/big.bin"), content);
        server.setPacing(500, 40);
        qint64 total = -1;
        QList<qint64> done;
        DownloadProgress progress;
        // begin receives the total size, and work receives the running count of bytes, which must
        // reach 2500 in at least two steps.
        progress.begin = [&total](qint64 bytes) { total = bytes; };
        progress.work = [&done](qint64 bytes) { done << bytes; };
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(10);

        const std::optional<QByteArray> bytes = FetchUrl(server.baseUrl() + QStringLiteral("/big.bin"), progress);
        QVERIFY(bytes);
        QCOMPARE(*bytes, content);
        QCOMPARE(total, qint64(2500));
        QVERIFY(done.size() >= 2);
        QCOMPARE(done.constLast(), qint64(2500));
        QVERIFY(ticks > 3); // events were handled while the download ran
    }

    void replacesAFileWholeKeepingItsPermissions()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("new"));
        const QString target = dir.filePath(QStringLiteral("pQuoravel"));
        QVERIFY(writeFile(source, QByteArrayLiteral("new program")));
        QVERIFY(writeFile(target, QByteArrayLiteral("old program, longer than the new one")));
        const QFile::Permissions program = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(target, program));
        // The source is not executable, so the check below shows that the target keeps its own
        // permissions and does not take the source's.
        QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner));

        ReplaceFile(source, target);
        QCOMPARE(fileBytes(target), QByteArrayLiteral("new program"));
        // The mask 0x7077 keeps the owner, group and other bits and drops the 0x0700 user bits,
        // which Qt reports for whoever runs the test.
        QCOMPARE(QFile::permissions(target) & 0x7077, program);
        QCOMPARE(strayFiles(dir.path()), QStringList{});

        // A file new to the folder is as executable as it came.
        const QString added = dir.filePath(QStringLiteral("Helper"));
        // With no old file to take permissions from, the new file takes the source's permissions.
        QVERIFY(QFile::setPermissions(source, program));
        ReplaceFile(source, added);
        QCOMPARE(QFile::permissions(added) & 0x7077, program);
    }

    void aRunningProgramIsReplaced()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("running-program"));
        // A copy of sleep, running from the temporary folder, is the file to be replaced.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
        QProcess running;
        running.start(program, {QStringLiteral("60")});
        QVERIFY(running.waitForStarted());
        const QString source = dir.filePath(QStringLiteral("update"));
        QVERIFY(writeFile(source, QByteArrayLiteral("#!/bin/sh\nexit 0\n")));

        ReplaceFile(source, program); // writing into the running file itself would be refused
        QCOMPARE(fileBytes(program), QByteArrayLiteral("#!/bin/sh\nexit 0\n"));
        // The process that is already running goes on unharmed.
        QCOMPARE(running.state(), QProcess::Running);
        running.kill();
        running.waitForFinished();
    }

    void aFailedCopyLeavesTheOldFile_data()
    {
        QTest::addColumn<QString>("failure");
        // Three ways to fail: a file size limit stops the copy after 64 KiB of the 256 KiB source,
        // the source does not exist, or the target's folder does not exist.
        QTest::newRow("disk full half-way") << "full";
        QTest::newRow("missing source") << "source";
        QTest::newRow("no such folder") << "folder";
    }
    void aFailedCopyLeavesTheOldFile()
    {
        QFETCH(QString, failure);
        QTemporaryDir dir;
        QString source = dir.filePath(QStringLiteral("new"));
        QString target = dir.filePath(QStringLiteral("pQuoravel"));
        const QByteArray old("old program");
        QVERIFY(writeFile(source, QByteArray(256 * 1024, 'n')));
        QVERIFY(writeFile(target, old));
        if (failure == QLatin1String("source"))
            source = dir.filePath(QStringLiteral("missing"));
        if (failure == QLatin1String("folder"))
            target = dir.filePath(QStringLiteral("missing/pQuoravel"));
        {
            // RLIM_INFINITY is used when no limit is wanted; the inner block ends the limiter's
            // life before the file is read back.
            FileSizeLimit limit(failure == QLatin1String("full") ? 64 * 1024 : RLIM_INFINITY);
            QVERIFY(limit.active());
            QVERIFY_THROWS_EXCEPTION(FileError, ReplaceFile(source, target));
        }
        // The original path still holds the old bytes, even in the folder case, where the target
        // pointed elsewhere.
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("pQuoravel"))), old);
        QCOMPARE(strayFiles(dir.path()), QStringList{});
        // ReplaceFile must not create the missing folder.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }

    // A package that brings a new database: every program with the file open goes on with the
    // new rows, none keeps writing into a file that is no longer the database.
    void aNewDatabaseIsWrittenIntoTheOpenFile()
    {
        DbFixture fix;
        TempProgramFolder package;
        QVERIFY(package.isValid());
        {
            db::Connection setup;
            setup.setConnectionString(package.databasePath());
            setup.open();
            QVERIFY(ExecStatement(&setup, QStringLiteral("UPDATE TPara SET ClientVer = 'package'")));
        }
        const QString database = fix.folder.databasePath();
        // A differently spelled path to the same file counts as the database, while the package's
        // file, despite having the same schema, does not.
        QVERIFY(IsDatabaseFile(fix.folder.path() + QStringLiteral("DB//Data.MDB"), database));
        QVERIFY(!IsDatabaseFile(package.databasePath(), database));

        // Afterwards, the fixture's own connection reads the package's value and keeps writing,
        // and a separate connection to the path sees that write, so both must be using the same
        // file.
        ReplaceDatabaseFile(package.databasePath(), database);
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), QStringLiteral("package"));
        QVERIFY(fix.exec(QStringLiteral("UPDATE TPara SET ClientVer = 'written after'")));
        db::Connection reader;
        reader.setConnectionString(database);
        reader.open();
        QCOMPARE(FirstValue(&reader, QStringLiteral("SELECT ClientVer FROM TPara")), QStringLiteral("written after"));

        // Something that is not our database is refused and changes nothing.
        QTemporaryDir dir;
        const QString notOurs = dir.filePath(QStringLiteral("Data.MDB"));
        QVERIFY(writeFile(notOurs, QByteArrayLiteral("not a database")));
        // A file that is not a database raises FileError, and the data read before it stays as it
        // was.
        QVERIFY_THROWS_EXCEPTION(FileError, ReplaceDatabaseFile(notOurs, database));
        QCOMPARE(FirstValue(&reader, QStringLiteral("SELECT ClientVer FROM TPara")), QStringLiteral("written after"));
    }
};

QTEST_GUILESS_MAIN(TestPackageFiles)
#include "tst_packagefiles.moc"
