// The main menu's entries for departments/employees and expense categories open their windows
// in maintenance mode on the demonstration company.
#include "DmFixture.h"
#include "ModalDriver.h"
#include "RecordingPrompts.h"

#include "mainwindow/uMain.h"
#include "masterdata/CategoryWindow.h"

#include <QAction>
#include <QTreeWidget>
#include <QtTest>

class TestMasterMenus : public QObject {
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
};

// Each row gives an action's object name, the caption it must carry (the & marks its accelerator
// letter) and the class name of the dialog it must open.
void TestMasterMenus::entries_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("window");
    QTest::newRow("departments and employees") << "N4" << "部门/雇员信息管理(&E)" << "TfrmEmployee";
    QTest::newRow("expense categories") << "N5" << "费用类别管理(&C)" << "TfrmCustDef";
}

void TestMasterMenus::entries()
{
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QString, window);
    // The demonstration data is needed here: the check on the tree's top-level count expects at
    // least one department.
    DmFixture fx(TempProgramFolder::WithDemoData);
    RecordingPrompts prompts;
    TfrmMain main;
    auto *item = main.findChild<QAction *>(action);
    QVERIFY(item);
    QCOMPARE(item->text(), caption);

    QString opened;
    int mode = -1;
    int departments = 0;
    ModalDriver modal;
    // The handler runs while the dialog is modal, before trigger returns. It records the dialog's
    // class name, the mode of a CategoryWindow (any other dialog leaves it at -1 and fails the
    // mode check) and the tree's top-level count.
    modal.whenOpens(
        [&](QDialog *d) {
            opened = QString::fromLatin1(d->metaObject()->className());
            if (auto *w = qobject_cast<CategoryWindow *>(d))
                mode = w->SelectMode;
            departments = d->findChild<QTreeWidget *>("Tree")->topLevelItemCount();
        });
    item->trigger();
    QVERIFY(modal.seen());
    QCOMPARE(opened, window);
    QCOMPARE(mode, 0);
    QVERIFY(departments > 0);
    // No prompt may appear while either window opens.
    QVERIFY(prompts.messages().isEmpty());
}

QTEST_MAIN(TestMasterMenus)
#include "tst_MasterMenus.moc"
