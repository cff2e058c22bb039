// The updater's dialog: its fixed look and texts, the run started once by its first
// activation and driven by its two timers, the progress bar, and the orderly stop that no
// user action can anticipate.

#include "UpdateFixture.h"

#include "updater/UpdateSession.h"
#include "updater/uMain.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

// Drives the dialog directly. Its fields, timers, progress handlers and stopped signal are
// inspected from outside, while the fixture's local server, prompts and operating-system calls are
// recorded.
class TestServerUpdate : public QObject {
    Q_OBJECT

private slots:
    // Equal minimum and maximum sizes make the dialog unresizable. Custom window hints without
    // close, minimize or maximize buttons leave the user no way to dismiss it from the title bar.
    // Both timers get a 500 ms interval but stay inactive until the first activation.
    void looksAsDesigned()
    {
        UpdateFixture fix;
        TfrmServerUpdate form(fix.exePath());
        QCOMPARE(form.windowTitle(), QStringLiteral("Quoravel自动升级"));
        QCOMPARE(form.size(), QSize(466, 113));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(form.PageControl1->count(), 2);
        QCOMPARE(form.PageControl1->tabText(0), QStringLiteral("连接数据库"));
        QCOMPARE(form.PageControl1->tabText(1), QStringLiteral("下载更新文件"));
        QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet1);
        QCOMPARE(form.Label1->text(), QStringLiteral("正在连接数据库……"));
        QCOMPARE(form.Label2->text(), QStringLiteral("正在下载更新目录文件……"));
        QVERIFY(form.Label1->alignment() & Qt::AlignHCenter && form.Label1->alignment() & Qt::AlignVCenter);
        for (QTimer *timer : {form.TimerUpdateCheck, form.TimerGetList}) {
            QCOMPARE(timer->interval(), 500);
            QVERIFY(!timer->isActive());
        }
        // The constructor builds the session from the executable path, and the session's ServerURL
        // is the fixture server's base URL.
        QCOMPARE(form.session().ExePath, fix.exePath());
        QCOMPARE(form.session().ServerURL, fix.server.baseUrl());
        QVERIFY(form.findChild<QProgressBar *>(QStringLiteral("ProgressBar1")));
    }

    void theBuiltInServerUsesHttps()
    {
        // The variable is cleared so that DefaultServerURL returns the built-in address. It is put
        // back at once, before any QCOMPARE can return early and leave later tests without it.
        const QByteArray testServer = qgetenv("UPVANE_SERVER_URL");
        qunsetenv("UPVANE_SERVER_URL");
        const QUrl url(UpdateSession::DefaultServerURL());
        if (!testServer.isEmpty())
            qputenv("UPVANE_SERVER_URL", testServer);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QVERIFY(url.host().endsWith(QLatin1String(".example.com")));
        // No trailing slash, since paths such as /file.bin are appended with their own leading
        // slash.
        QVERIFY(!url.toString().endsWith(u'/'));
    }

    // Shown, the dialog connects, reads the version, asks the server and stops, all by itself;
    // being activated again later (after a message box) starts nothing a second time.
    void runsOnceWhenShown()
    {
        UpdateFixture fix;
        fix.publishCatalogue({CatalogueLine(kVersionA, "SQL", "a.sql", "a.sql")});
        TfrmServerUpdate form(fix.exePath());
        QSignalSpy stopped(&form, &TfrmServerUpdate::stopped);
        form.show();
        // Showing the dialog activates it, and the first activation starts TimerUpdateCheck. The
        // rest of the run follows from the timers without further calls.
        QVERIFY(form.TimerUpdateCheck->isActive());
        // Ten seconds bounds the whole run: connect, busy-flag check, catalogue fetch and the
        // up-to-date prompt.
        QVERIFY(stopped.wait(10000));
        QCOMPARE(stopped.count(), 1);
        QVERIFY(form.isStopped());
        QVERIFY(!form.isVisible());
        QCOMPARE(form.Label1->text(), QStringLiteral("数据库连接成功！"));
        QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet2);
        QCOMPARE(fix.prompts.messages(), QStringList{QStringLiteral("没有需要更新的内容，您的版本已经是最新！")});
        QCOMPARE(form.session().InstalledVer, kVersionA);

        // A second activation, as after a message box closes, must not restart the timer.
        form.FormActivate();
        QCOMPARE(form.TimerUpdateCheck->isActive(), false);
        // 700 ms outlasts the 500 ms interval, so a timer started by mistake would have fired by
        // now. The server still counts only the two requests of the first run.
        QTest::qWait(700);
        QCOMPARE(fix.server.requests.size(), 2);
        QCOMPARE(fix.prompts.messages().size(), 1);
        QCOMPARE(stopped.count(), 1);
    }

    void stopsWhenTheDatabaseCannotBeOpened()
    {
        UpdateFixture fix;
        QVERIFY(QFile::remove(fix.folder.databasePath()));
        TfrmServerUpdate form(fix.exePath());
        QSignalSpy stopped(&form, &TfrmServerUpdate::stopped);
        // FormActivate is called without showing the window, and the run still starts from it.
        form.FormActivate();
        QVERIFY(stopped.wait(5000));
        QCOMPARE(form.Label1->text(), QStringLiteral("连接数据库失败."));
        QCOMPARE(fix.prompts.messages(), QStringList{QStringLiteral("连接数据库失败，请首先确认软件是否正确安装！")});
        QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet1);
        // The list timer never starts and the server sees no request, so a failed connection ends
        // the run before any network step.
        QVERIFY(!form.TimerGetList->isActive());
        QCOMPARE(fix.server.requests, QStringList{});
    }

    // The bar counts hundreds of bytes: a file of 250 bytes makes its maximum 2.
    void theProgressBarFollowsTheDownload()
    {
        UpdateFixture fix;
        TfrmServerUpdate form(fix.exePath());
        fix.server.setFile(QStringLiteral("/file.bin"), QByteArray(250, 'x'));
        // A value left at 50 shows that the download resets the bar rather than adding to it.
        form.ProgressBar1->setValue(50);
        QVERIFY(form.DownLoadFile(fix.server.baseUrl() + QStringLiteral("/file.bin"), fix.folder.filePath(QStringLiteral("NetUpdate/new/file.bin"))));
        QCOMPARE(form.ProgressBar1->minimum(), 0);
        QCOMPARE(form.ProgressBar1->maximum(), 2);
        // 250 bytes counted in hundreds gives a maximum of 2 (250 / 100, truncated), and a
        // finished download leaves the value at that maximum.
        QCOMPARE(form.ProgressBar1->value(), 2);
        QCOMPARE(ReadTestFile(fix.folder.filePath(QStringLiteral("NetUpdate/new/file.bin"))), QByteArray(250, 'x'));

        // A failing download says nothing; the bar starts again from 0.
        QVERIFY(!form.DownLoadFile(fix.server.baseUrl() + QStringLiteral("/missing"), fix.folder.filePath(QStringLiteral("NetUpdate/missing"))));
        // DownLoadFile returns false without putting up a prompt, and the bar drops back to 0.
        QCOMPARE(form.ProgressBar1->value(), 0);
        QCOMPARE(fix.prompts.messages(), QStringList{});

        // The handlers can be called directly: 123456 total bytes give a maximum of 1234, and
        // 65432 bytes done give 654, both truncated to whole hundreds.
        form.IdHTTP1WorkBegin(123456);
        form.IdHTTP1Work(65432);
        QCOMPARE(form.ProgressBar1->maximum(), 1234);
        QCOMPARE(form.ProgressBar1->value(), 654);
    }

    void theUserCannotCloseIt()
    {
        UpdateFixture fix;
        TfrmServerUpdate form(fix.exePath());
        form.TimerUpdateCheck->setInterval(60000); // keep the run from starting
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Escape neither closes nor hides the dialog. close() returns false because the close
        // event is refused.
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
    }

    // A whole online run through the window: the caption names both versions, the status line
    // ends with the scripts, and the main program is started again.
    void updatesThroughTheWindow()
    {
        UpdateFixture fix;
        // The fixture marks the main program as running, so the run ends it before applying and
        // starts it again afterwards.
        fix.mainProgramRunning();
        fix.publishCatalogue({CatalogueLine(kVersionB, "SQL", "b.sql", "b.sql")});
        fix.publish(QStringLiteral("SQL/b.sql"), "CREATE INDEX ixBillContract ON TBillDetail ([ContractNo])\r\n");
        TfrmServerUpdate form(fix.exePath());
        QSignalSpy stopped(&form, &TfrmServerUpdate::stopped);
        form.show();
        QVERIFY(stopped.wait(10000));
        // The caption names the installed version and the newest catalogue version.
        QCOMPARE(form.windowTitle(), QStringLiteral("费用分摊软件自动升级  2026120100 To 2026120200"));
        QCOMPARE(form.Label2->text(), QStringLiteral("更新脚本：b.sql完成"));
        QCOMPARE(fix.prompts.messages(), QStringList{QStringLiteral("升级已完成！")});
        // The index exists only if the downloaded script ran, and ClientVer at kVersionB shows the
        // new version was recorded.
        QCOMPARE(fix.value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'ixBillContract'")), QStringLiteral("1"));
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), kVersionB);
        // The program is started from the executable path joined directly with its name, so that
        // path ends in a separator.
        QCOMPARE(fix.os.targets(QStringLiteral("startProgram")), QStringList{fix.exePath() + QStringLiteral("pQuoravel")});
    }
};

// QTEST_MAIN is used here because the dialog is a widget and needs a full application.
QTEST_MAIN(TestServerUpdate)
#include "tst_serverupdate.moc"
