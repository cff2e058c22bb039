// Process control: which processes a name ends, on the fake and on real helper processes of
// the test's own; how the process table names a process; the wait that keeps the window alive;
// the service.

#include "FakeOs.h"

#include "platform/os/Os.h"
#include "updater/ProcessControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <ctime>
#include <memory>
#include <vector>

namespace {

// A fake process whose path lies under /opt/app and ends with its name.
Os::Process process(qint64 pid, const QString &name)
{
    return {pid, name, QStringLiteral("/opt/app/") + name};
}

} // namespace

class TestProcessControl : public QObject {
    Q_OBJECT

private slots:
    void endsEveryProcessWhoseNameHoldsTheText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("ended"); // pids

        // Every process whose name contains the text is ended, with only A to Z folded for case:
        // pQuoravel matches pids 11 to 14, "vane" matches Upvane, a lower-case "ü" does not match
        // "Ü", and an empty text ends nothing.
        QTest::newRow("exact name and longer names, any letter case")
            << "pQuoravel" << QStringList{"11", "12", "13", "14"};
        QTest::newRow("lower-case text") << "pquoravel" << QStringList{"11", "12", "13", "14"};
        QTest::newRow("part of a name") << "vane" << QStringList{"20"};
        QTest::newRow("only a to z fold: Ü is not ü") << "überweisung" << QStringList{};
        QTest::newRow("non-ASCII compared as written") << "Überweisung" << QStringList{"30"};
        QTest::newRow("nothing matches") << "Brenholt" << QStringList{};
        QTest::newRow("an empty name ends nothing") << "" << QStringList{};
    }
    void endsEveryProcessWhoseNameHoldsTheText()
    {
        QFETCH(QString, name);
        FakeOs os;
        os.runningProcesses = {process(11, QStringLiteral("pQuoravel")), process(12, QStringLiteral("PQUORAVEL")),
                               process(13, QStringLiteral("pQuoravel (deleted)")),
                               process(14, QStringLiteral("old-pquoravel-2")), process(20, QStringLiteral("Upvane")),
                               process(30, QStringLiteral("Überweisung")), process(40, QStringLiteral("bash"))};
        QFETCH(QStringList, ended);
        // The result is the number of processes ended, and the fake records the pids it was asked
        // to terminate, in the order of the process list.
        QCOMPARE(KillProcess(name), int(ended.size()));
        QCOMPARE(os.targets(QStringLiteral("terminate")), ended);
    }

    void neverEndsItselfAndCountsOnlyWhatEnded()
    {
        FakeOs os;
        // The test's own pid is in the list under a matching name but must never be asked to end.
        const qint64 self = QCoreApplication::applicationPid();
        os.runningProcesses = {process(self, QStringLiteral("helper-with-target-name")),
                               process(51, QStringLiteral("target-a")), process(52, QStringLiteral("target-b"))};
        // Pid 52 refuses, so both 51 and 52 are asked to end, but only 51 is counted, giving 1.
        os.refuseTerminate.insert(52);
        QCOMPARE(KillProcess(QStringLiteral("target")), 1);
        QCOMPARE(os.targets(QStringLiteral("terminate")), (QStringList{QStringLiteral("51"), QStringLiteral("52")}));
    }

    // Real processes of the test's own, under a name longer than the 15 characters the kernel
    // keeps of it elsewhere.
    void endsRealProcessesByTheirFullName_data()
    {
        QTest::addColumn<int>("running");
        QTest::addColumn<bool>("lowerCase");

        QTest::newRow("two at once") << 2 << false;
        QTest::newRow("asked in lower case") << 1 << true;
        QTest::newRow("none running") << 0 << false;
    }
    void endsRealProcessesByTheirFullName()
    {
        QFETCH(bool, lowerCase);
        QFETCH(int, running);
        QTemporaryDir dir;
        // Eight random hex digits make the 29-character name unique to this run, so no other
        // process on the machine matches it.
        const QString name = QStringLiteral("UpvaneHelper-%1-Sleeper")
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QVERIFY(name.size() > 15);
        const QString program = dir.filePath(name);
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        std::vector<std::unique_ptr<QProcess>> helpers;
        for (int i = 0; i < running; ++i) {
            helpers.push_back(std::make_unique<QProcess>());
            helpers.back()->start(program, {QStringLiteral("60")});
            QVERIFY(helpers.back()->waitForStarted());
        }
        // One that only shares the start of the name, and an innocent bystander.
        const QString cousin = dir.filePath(name.left(15));
        QVERIFY(QFile::copy(program, cousin));
        QProcess bystander;
        bystander.start(cousin, {QStringLiteral("60")});
        QVERIFY(bystander.waitForStarted());

        const QString asked = lowerCase ? name.toLower() : name;
        QCOMPARE(KillProcess(asked), running);
        for (const auto &helper : helpers) {
            QVERIFY(helper->waitForFinished(5000));
            QCOMPARE(helper->exitStatus(), QProcess::CrashExit); // ended by a signal
        }
        QCOMPARE(bystander.state(), QProcess::Running);
        bystander.kill();
        bystander.waitForFinished();
    }

    void namesAProcessAfterItsExecutableNeverItsComm()
    {
        QTemporaryDir proc;
        // Builds a fake process folder in which each entry has a comm file and a cmdline file, and
        // only entry 100 gets an exe link.
        auto entry = [&proc](const QString &pid, const QByteArray &comm, const QByteArray &cmdline) {
            QDir(proc.path()).mkdir(pid);
            QFile c(proc.filePath(pid + QStringLiteral("/comm")));
            QFile l(proc.filePath(pid + QStringLiteral("/cmdline")));
            return c.open(QIODevice::WriteOnly) && c.write(comm) >= 0 && l.open(QIODevice::WriteOnly) && l.write(cmdline) >= 0;
        };
        // Its exe link can be read.
        QVERIFY(entry(QStringLiteral("100"), "pQuoravel-longe\n", QByteArray("pQuoravel-longer-name\0", 22)));
        QVERIFY(QFile::link(QStringLiteral("/opt/app/pQuoravel-longer-name"), proc.filePath(QStringLiteral("100/exe"))));
        // A process of another user: its exe link cannot be read, its command line can.
        QVERIFY(entry(QStringLiteral("200"), "another-long-pr\n",
                      QByteArray("/usr/bin/another-long-program\0--flag\0", 38)));
        // A kernel thread: neither; and a folder that is not a process.
        QVERIFY(entry(QStringLiteral("300"), "kworker/0:1\n", QByteArray()));
        QVERIFY(QDir(proc.path()).mkdir(QStringLiteral("self")));

        QStringList seen;
        for (const Os::Process &p : ReadProcessTable(proc.path()))
            seen << QStringLiteral("%1=%2").arg(p.pid).arg(p.name);
        seen.sort();
        // Entry 300, with an empty cmdline and no exe link, and the non-numeric "self" folder are
        // both left out, and neither name comes from comm.
        QCOMPARE(seen, (QStringList{QStringLiteral("100=pQuoravel-longer-name"), QStringLiteral("200=another-long-program")}));
    }

    void delayKeepsEventsFlowingWithoutSpinning_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("no time") << 0;
        QTest::newRow("a while") << 300;
    }
    void delayKeepsEventsFlowingWithoutSpinning()
    {
        QFETCH(int, ms);
        bool delivered = false;
        // A zero-delay timer set before Delay must have run by the time Delay returns, even for 0
        // ms.
        QTimer::singleShot(0, [&delivered] { delivered = true; });
        QElapsedTimer wall;
        wall.start();
        const std::clock_t cpuBefore = std::clock();
        Delay(unsigned(ms));
        // Processor time from clock() is set against wall time: over 300 ms, less than half the
        // wait may be spent on the processor, which rules out a busy loop.
        const double cpuMs = double(std::clock() - cpuBefore) * 1000.0 / CLOCKS_PER_SEC;
        const qint64 waited = wall.elapsed();
        // The check is strictly greater, so even Delay(0) must take at least one millisecond.
        QVERIFY(waited > ms);
        QVERIFY(delivered);
        if (ms > 0)
            QVERIFY2(cpuMs < waited / 2.0, qPrintable(QStringLiteral("%1 ms of processor in %2 ms").arg(cpuMs).arg(waited)));
    }

    void serviceIsStoppedAndStartedThroughTheOs()
    {
        FakeOs os;
        os.serviceSucceeds = false; // the outcome is not looked at
        StopService();
        StartService();
        // Each call reaches the fake Os exactly once, and both use the same service name.
        QCOMPARE(os.targets(QStringLiteral("stopService")), QStringList{QStringLiteral("brenholt")});
        QCOMPARE(os.targets(QStringLiteral("startService")), QStringList{QStringLiteral("brenholt")});
    }
};

QTEST_GUILESS_MAIN(TestProcessControl)
#include "tst_processcontrol.moc"
