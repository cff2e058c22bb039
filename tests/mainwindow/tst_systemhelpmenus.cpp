// The main window's backup, restore, rebuild, help, updater and About entries, driven through
// their menu actions.

#include "DmFixture.h"
#include "FakeOs.h"
#include "ModalDriver.h"
#include "RecordingPrompts.h"

#include "mainwindow/uMain.h"
#include "shell/AppPath.h"
#include "shell/uAbout.h"
#include "shell/uReBulid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {

// An MDI child that notes when it is closed.
class NotingChild : public QWidget {
public:
    // Stores the callback that closeEvent runs, so a test can record the state at the moment each
    // child is closed.
    explicit NotingChild(std::function<void()> onClose) : m_onClose(std::move(onClose)) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The callback runs before the base handler, so it sees the database exactly as it was
        // when the close arrived.
        m_onClose();
        QWidget::closeEvent(event);
    }

private:
    std::function<void()> m_onClose;
};

} // namespace

class TestSystemHelpMenus : public QObject {
    Q_OBJECT

private:
    // Looks up an action by object name and returns null if there is none. The tests trigger
    // actions directly instead of navigating menus.
    static QAction *action(TfrmMain &w, const char *name)
    {
        return w.findChild<QAction *>(QString::fromLatin1(name));
    }

private slots:
    // Four cases: a help page present, a help folder removed, an updater present and an updater
    // missing. The fake system refuses to start the missing updater but accepts the missing page.
    void helpAndUpdaterStartFromTheProgramFolder_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("there");    // the file asked for exists
        QTest::addColumn<bool>("osAnswer"); // as the system answers: a browser starts for a missing page,
                                            // a missing program is refused
        QTest::newRow("help page") << QByteArray("N19") << "help" << "openInBrowser" << "help/help.htm" << true << true;
        QTest::newRow("help page, no help folder")
            << QByteArray("N19") << "no help" << "openInBrowser" << "help/help.htm" << false << true;
        QTest::newRow("updater present") << QByteArray("N24") << "updater" << "startProgram" << "Upvane" << true << true;
        QTest::newRow("updater missing") << QByteArray("N24") << "" << "startProgram" << "Upvane" << false << false;
    }
    void helpAndUpdaterStartFromTheProgramFolder()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, setup);
        QFETCH(QString, what);
        QFETCH(QString, relative);
        QFETCH(bool, there);
        QFETCH(bool, osAnswer);
        DmFixture fix;
        TfrmMain window;
        // FormCreate with the fixture folder sets the program folder from which the targets are
        // built.
        QVERIFY(window.FormCreate(fix.folder.path()));
        if (setup == QLatin1String("no help"))
            QVERIFY(QDir(fix.folder.filePath(QStringLiteral("help"))).removeRecursively());
        if (setup == QLatin1String("help")) {
            QFile page(fix.folder.filePath(QStringLiteral("help/help.htm")));
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.write("<html></html>");
        }
        if (setup == QLatin1String("updater")) {
            QFile updater(fix.folder.filePath(QStringLiteral("Upvane")));
            QVERIFY(updater.open(QIODevice::WriteOnly));
            updater.write("#!/bin/sh\n");
            updater.close();
            // The updater is made executable so the "present" case looks like an installed
            // program, even though the fake system only records the call.
            QVERIFY(updater.setPermissions(updater.permissions() | QFile::ExeOwner));
        }
        FakeOs os;
        // startSucceeds sets what the recorded call reports back to the menu code.
        os.startSucceeds = osAnswer;
        RecordingPrompts prompts;
        action(window, item.constData())->trigger();

        // The request reaches the system either way: the menu checks nothing itself.
        QCOMPARE(os.calls.size(), 1);
        const FakeOs::Call call = os.calls.constFirst();
        QCOMPARE(call.what, what);
        // The target is the folder path plus the relative name, so the folder path must already
        // end in a separator.
        QCOMPARE(call.target, fix.folder.path() + relative);
        QVERIFY(call.arguments.isEmpty());
        QCOMPARE(QFileInfo::exists(call.target), there);
        // Neither answer may show a message box or close the database connection.
        QVERIFY(prompts.shown.isEmpty()); // nothing visible happens, whatever the answer
        QVERIFY(fix.connection()->connected());
    }

    void aboutIsAFreshBoxEveryTime()
    {
        DmFixture fix;
        TfrmMain window;
        QVERIFY(window.FormCreate(fix.folder.path()));
        QList<QPointer<TfrmAbout>> boxes;
        for (int i = 0; i < 2; ++i) {
            // DriveModal runs the first lambda, hands the modal dialog of the given type to the
            // second and returns a title, which is compared with the box's caption.
            const QString title = DriveModal<TfrmAbout>([&] { action(window, "N21")->trigger(); },
                                                        [&](TfrmAbout *box) {
                                                            boxes << box;
                                                            QTest::mouseClick(box->Button1, Qt::LeftButton);
                                                        });
            QCOMPARE(title, QStringLiteral("关于.."));
        }
        QCOMPARE(boxes.size(), 2);
        // Both pointers are null once their boxes close, so each trigger builds a new box that is
        // deleted on close instead of reusing one.
        QVERIFY(boxes.at(0).isNull()); // destroyed when closed
        QVERIFY(boxes.at(1).isNull());
    }

    // The printer setup only chooses: its button says "确定", not "打印(P)", and it asks for no
    // page range.
    void printerSetupChoosesWithoutPrinting()
    {
        DmFixture fix;
        TfrmMain window;
        QVERIFY(window.FormCreate(fix.folder.path()));
        QStringList buttons;
        // Starts true so the final check fails if the dialog handler never runs.
        bool pageRange = true;
        const QString title = DriveModal<QPrintDialog>([&] { action(window, "N18")->trigger(); },
                                                       [&](QPrintDialog *dialog) {
                                                           // Only visible buttons are counted, so hidden ones
                                                           // in the dialog cannot satisfy the checks.
                                                           for (QPushButton *b : dialog->findChildren<QPushButton *>())
                                                               if (b->isVisible())
                                                                   buttons << b->text();
                                                           pageRange = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
                                                           // Rejecting leaves the printer choice as it was.
                                                           dialog->reject();
                                                       });
        QCOMPARE(title, QStringLiteral("打印设置"));
        QVERIFY2(buttons.contains(QStringLiteral("确定")), qPrintable(buttons.join(u'|')));
        QVERIFY2(!buttons.contains(QStringLiteral("打印(&P)")) && !buttons.contains(QStringLiteral("&Print")),
                 qPrintable(buttons.join(u'|')));
        QVERIFY(!pageRange);
    }

    void backupAndRestoreThroughTheMenu()
    {
        DmFixture fix;
        TfrmMain window;
        QVERIFY(window.FormCreate(fix.folder.path()));
        RecordingPrompts prompts;
        // A row added before the backup must come back after the restore, even though it is
        // deleted in between.
        QVERIFY(fix.exec(QStringLiteral("INSERT INTO TFunc (FuncCode, FuncName) VALUES ('JL','经理')")));
        const QString backup = fix.folder.filePath(QStringLiteral("Bak/menu"));
        // The queued file answer has no extension. The backup writes that path plus ".CBK", which
        // the restore then reads.
        prompts.fileAnswers.enqueue(backup);
        action(window, "N2")->trigger();
        QCOMPARE(prompts.lastMessage(), QStringLiteral("备份数据成功！"));
        QVERIFY(QFile::exists(backup + QStringLiteral(".CBK")));

        QVERIFY(fix.exec(QStringLiteral("DELETE FROM TFunc")));
        // ClientVer is changed after the backup, so the restore must bring back the backed-up
        // value, not the later one.
        QVERIFY(fix.exec(QStringLiteral("UPDATE TPara SET ClientVer='2030010100'")));
        prompts.fileAnswers.enqueue(backup + QStringLiteral(".CBK"));
        action(window, "R1")->trigger();
        QCOMPARE(prompts.lastMessage(), QStringLiteral("数据库还原成功！"));
        // The restore must leave the global connection open again.
        QVERIFY(DM->ADOConnection1->connected());
        QCOMPARE(fix.value(QStringLiteral("SELECT FuncName FROM TFunc WHERE FuncCode='JL'")), QStringLiteral("经理"));
        QCOMPARE(fix.value(QStringLiteral("SELECT ClientVer FROM TPara")), QStringLiteral("2026120100"));
    }

    void rebuildClosesTheOpenChildrenFirst()
    {
        DmFixture fix;
        TfrmMain window;
        QVERIFY(window.FormCreate(fix.folder.path()));
        // One detail row is inserted so that a child closed before the rebuild counts 1, and a
        // child closed after it would count 0.
        QVERIFY(fix.exec(QStringLiteral("INSERT INTO TBillDetail (OcrDate, Total) VALUES ('2026-01-05 00:00:00', 10)")));
        QStringList closings; // the records each child still saw when it was closed
        QList<QPointer<QMdiSubWindow>> children;
        for (int i = 0; i < 3; ++i) {
            // Each child records its index and the detail count when it closes. i is captured by
            // value, so each child keeps its own index.
            auto *child = new NotingChild([&, i] {
                closings << QStringLiteral("%1:%2").arg(i).arg(fix.value(QStringLiteral("SELECT count(*) FROM TBillDetail")));
            });
            children << window.addChild(child);
        }
        RecordingPrompts prompts;
        const QString title = DriveModal<TfrmReBulid>([&] { action(window, "N23")->trigger(); },
                                                      [](TfrmReBulid *dialog) {
                                                          // Ticks cmkYW and presses cmdSH, the choice under
                                                          // which the test expects the detail rows to be
                                                          // cleared.
                                                          dialog->cmkYW->setChecked(true);
                                                          QTest::mouseClick(dialog->cmdSH, Qt::LeftButton);
                                                      });
        QCOMPARE(title, QStringLiteral("系统重建"));
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("系统重建完成！")});
        // "0:1", "1:1" and "2:1" show that the children closed in opening order, and all of them
        // before the rebuild removed the row.
        QCOMPARE(closings, QStringList({QStringLiteral("0:1"), QStringLiteral("1:1"), QStringLiteral("2:1")}));
        // Flushes deferred deletions so the subwindow pointers can be checked for null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<QMdiSubWindow> &child : children)
            QVERIFY(child.isNull());
        QVERIFY(window.mdiArea()->subWindowList().isEmpty());
        QCOMPARE(fix.value(QStringLiteral("SELECT count(*) FROM TBillDetail")), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestSystemHelpMenus)
#include "tst_systemhelpmenus.moc"
