// System rebuild: the dialog, the coupled check boxes, what each choice clears, and a failing
// statement that must leave every row in place.

#include "DbFixture.h"
#include "DmFixture.h"
#include "RecordingPrompts.h"
#include "SeedRows.h"

#include "platform/db/Connection.h"
#include "shell/uReBulid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The six tables a rebuild may clear, and the three it never touches.
const QStringList kCleared = {QStringLiteral("TFormula"), QStringLiteral("TCustClass"), QStringLiteral("TEmployee"),
                              QStringLiteral("TEmpClass"), QStringLiteral("TFunc"),     QStringLiteral("TBillDetail")};
// These three tables are counted too, so each test can prove they keep every row.
const QStringList kKept = {QStringLiteral("TPara"), QStringLiteral("TClientClass"), QStringLiteral("TProviderClass")};

// Start of every failure message; when the database gives a reason it follows on a second line
// after `原因：`.
const QString kFailurePrefix = QStringLiteral("系统重建失败，没有清除任何数据。");

// Row counts of all nine tables keyed by table name, so a whole before/after state can be compared
// in a single QCOMPARE.
QMap<QString, int> counts(DmFixture &fix)
{
    QMap<QString, int> result;
    for (const QString &table : kCleared + kKept)
        result[table] = fix.value(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
    return result;
}

} // namespace

// Each test opens a fresh `DmFixture` database and drives a `TfrmReBulid` dialog, recording every
// prompt it shows through `RecordingPrompts`.
class TestReBulid : public QObject {
    Q_OBJECT

private slots:
    void controlsAndStatementList()
    {
        DmFixture fix;
        TfrmReBulid dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("系统重建"));
        QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("GroupBox1"))->title(), QStringLiteral("警告！！！"));
        auto *warning = dialog.findChild<QPlainTextEdit *>(QStringLiteral("EditWarm"));
        QVERIFY(warning->isReadOnly());
        QCOMPARE(warning->toPlainText().split(u'\n'),
                 QStringList({QStringLiteral("    系统重建将会将系统中所有信息清除，本功能仅用"),
                              QStringLiteral("于对期初测试、熟悉系统所产生的测试数据的清除。"),
                              QStringLiteral("    在执行本功能之前，建议首先在服务端备份数据库"),
                              QStringLiteral("。若由于没有备份数据而造成损失，开发商概不负责。")}));
        auto *yw = dialog.findChild<QCheckBox *>(QStringLiteral("cmkYW"));
        auto *jb = dialog.findChild<QCheckBox *>(QStringLiteral("chkJB"));
        QCOMPARE(yw->text(), QStringLiteral("清除业务数据"));
        QCOMPARE(jb->text(), QStringLiteral("清除基本信息"));
        QVERIFY(!yw->isChecked());
        QVERIFY(!jb->isChecked());
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("cmdSH"))->text(), QStringLiteral("系统重建"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->text(), QStringLiteral("取消(&X)"));

        // Going by the rows of `rebuildClearsWhatWasChosen`, the five `B_` statements run only
        // when 清除基本信息 is chosen, and the unprefixed `TBillDetail` statement runs for business
        // data.
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("ListSQL"));
        QStringList statements;
        for (int i = 0; i < list->count(); ++i)
            statements << list->item(i)->text();
        QCOMPARE(statements, QStringList({QStringLiteral("B_Delete from TFormula"), QStringLiteral("B_Delete from TCustClass"),
                                          QStringLiteral("B_Delete from TEmployee"), QStringLiteral("B_Delete from TEmpClass"),
                                          QStringLiteral("B_Delete from TFunc"), QStringLiteral("Delete from TBillDetail")}));
        dialog.show();
        // The statement list only holds data; it is never shown.
        QVERIFY(!list->isVisible());
        // The warning text is shown whole: no line wider than its box, no line below it.
        const QFontMetrics metrics(warning->font());
        for (const QString &line : warning->toPlainText().split(u'\n'))
            QVERIFY2(metrics.horizontalAdvance(line) < warning->viewport()->width(), qPrintable(line));
        // All four lines fit into the viewport height as well as its width.
        QVERIFY(4 * metrics.lineSpacing() <= warning->viewport()->height());
        // A fixed-size dialog.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    }

    // Each character of `clicks` is one click, made in order. Example `"JY"`: J checks 基本信息 and
    // with it 业务数据; Y then unchecks 业务数据, which unchecks 基本信息 too, leaving both false.
    void checkBoxesAreCoupled_data()
    {
        QTest::addColumn<QString>("clicks"); // Y = click 清除业务数据, J = click 清除基本信息
        QTest::addColumn<bool>("business");
        QTest::addColumn<bool>("basic");
        QTest::newRow("basic checks business too") << "J" << true << true;
        QTest::newRow("business alone") << "Y" << true << false;
        QTest::newRow("unchecking business unchecks basic") << "JY" << false << false;
        QTest::newRow("unchecking basic keeps business") << "JJ" << true << false;
        QTest::newRow("business, then basic") << "YJ" << true << true;
    }
    void checkBoxesAreCoupled()
    {
        QFETCH(QString, clicks);
        QFETCH(bool, business);
        QFETCH(bool, basic);
        DmFixture fix;
        TfrmReBulid dialog;
        dialog.show();
        for (QChar c : clicks)
            QTest::mouseClick(c == u'Y' ? dialog.cmkYW : dialog.chkJB, Qt::LeftButton);
        QCOMPARE(dialog.cmkYW->isChecked(), business);
        QCOMPARE(dialog.chkJB->isChecked(), basic);
    }

    // `emptied` lists the tables expected to hold zero rows afterwards; every other table must
    // keep its seeded count. With nothing chosen no confirmation is asked, and the only prompt is
    // the warning.
    void rebuildClearsWhatWasChosen_data()
    {
        QTest::addColumn<bool>("business");
        QTest::addColumn<bool>("basic");
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QString>("message");
        QTest::newRow("business data only") << true << false << QStringList{QStringLiteral("TBillDetail")}
                                            << QStringLiteral("系统重建完成！");
        QTest::newRow("basic information as well") << true << true << kCleared << QStringLiteral("系统重建完成！");
        QTest::newRow("nothing chosen") << false << false << QStringList() << QStringLiteral("至少需要选择一项清除项目！");
    }
    void rebuildClearsWhatWasChosen()
    {
        QFETCH(bool, business);
        QFETCH(bool, basic);
        QFETCH(QStringList, emptied);
        QFETCH(QString, message);
        DmFixture fix;
        // Every table starts with rows, so an emptied table shows a visible change.
        QVERIFY(SeedEveryTable(fix));
        const QMap<QString, int> before = counts(fix);
        RecordingPrompts prompts;
        TfrmReBulid dialog;
        int closed = 0;
        // The close-children callback is counted; it must run once for a rebuild that happens and
        // never otherwise.
        dialog.setCloseChildren([&] { ++closed; });
        dialog.show();
        dialog.cmkYW->setChecked(business);
        dialog.chkJB->setChecked(basic);
        QTest::mouseClick(dialog.cmdSH, Qt::LeftButton);

        QCOMPARE(prompts.messages(), QStringList{message});
        // An empty `emptied` list marks the row where nothing may run.
        const bool ran = !emptied.isEmpty();
        QCOMPARE(prompts.texts(QStringLiteral("confirm")).size(), ran ? 1 : 0);
        QCOMPARE(prompts.deleteQuestions(), prompts.texts(QStringLiteral("confirm"))); // No is the default
        if (ran)
            QCOMPARE(prompts.texts(QStringLiteral("confirm")).constFirst(),
                     QStringLiteral("系统重建将清除所有数据，请确认您已经备份了数据库，是否继续？"));
        QCOMPARE(closed, ran ? 1 : 0);
        // Only a completed rebuild closes the dialog, and then with `Accepted`; otherwise it stays
        // open for another choice.
        QCOMPARE(dialog.isVisible(), !ran);
        if (ran)
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QMap<QString, int> after = counts(fix);
        // Emptied tables must be at zero; every other table, including the three in `kKept`, must
        // be at its earlier count.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), emptied.contains(it.key()) ? 0 : it.value());
    }

    // Queuing `false` answers No to the confirmation: no message, no child closing, the choices
    // stay as they were, and every count is unchanged.
    void answeringNoChangesNothing()
    {
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        const QMap<QString, int> before = counts(fix);
        RecordingPrompts prompts;
        prompts.confirmAnswers.enqueue(false);
        TfrmReBulid dialog;
        int closed = 0;
        dialog.setCloseChildren([&] { ++closed; });
        dialog.show();
        // Setting only `chkJB` is enough to check `cmkYW` too, as the check on `cmkYW` below
        // shows.
        dialog.chkJB->setChecked(true);
        QTest::mouseClick(dialog.cmdSH, Qt::LeftButton);
        QCOMPARE(prompts.texts(QStringLiteral("confirm")).size(), 1);
        QVERIFY(prompts.messages().isEmpty());
        QCOMPARE(closed, 0);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.cmkYW->isChecked());
        QVERIFY(dialog.chkJB->isChecked());
        QCOMPARE(counts(fix), before);
    }

    // Another program (a report, the statistics of a second copy) is in the middle of a long
    // read: the rebuild neither waits for it nor fails, and the reader keeps its snapshot.
    void rebuildGoesThroughWhileAnotherProgramReads()
    {
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        // A second connection to the same database file; its open transaction and first read fix a
        // snapshot showing two bill rows.
        db::Connection report;
        report.setConnectionString(fix.folder.databasePath());
        report.open();
        report.beginTrans();
        QCOMPARE(FirstValue(&report, QStringLiteral("SELECT count(*) FROM TBillDetail")), QStringLiteral("2"));
        RecordingPrompts prompts;
        TfrmReBulid dialog;
        dialog.chkJB->setChecked(true);
        // Called directly on a hidden dialog; with no queued answer the confirmation goes through,
        // since the rebuild completes.
        dialog.cmdSHClick();
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("系统重建完成！")});
        // Inside its transaction the reader still sees its two rows after the rebuild has
        // committed.
        QCOMPARE(FirstValue(&report, QStringLiteral("SELECT count(*) FROM TBillDetail")), QStringLiteral("2"));
        report.rollbackTrans();
        // Once its transaction ends, the reader sees the rebuilt state, with `TEmployee` empty.
        QCOMPARE(FirstValue(&report, QStringLiteral("SELECT count(*) FROM TEmployee")), QStringLiteral("0"));
    }

    void childrenAreClosedBeforeAnythingIsDeleted()
    {
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        RecordingPrompts prompts;
        TfrmReBulid dialog;
        QString billsWhenClosed;
        // The callback records the bill count at the moment children are closed; a value of `"2"`
        // proves no deletion had begun yet.
        dialog.setCloseChildren([&] { billsWhenClosed = fix.value(QStringLiteral("SELECT count(*) FROM TBillDetail")); });
        dialog.cmkYW->setChecked(true);
        dialog.cmdSHClick();
        QCOMPARE(billsWhenClosed, QStringLiteral("2"));
        QCOMPARE(fix.value(QStringLiteral("SELECT count(*) FROM TBillDetail")), QStringLiteral("0"));
    }

    // With 清除基本信息 chosen the six statements run in list order, so `TFormula` fails first,
    // `TEmpClass` fourth, and `TBillDetail` last after five successful deletions; the final row
    // runs the bill statement alone.
    void aFailingStatementRollsEverythingBack_data()
    {
        QTest::addColumn<QString>("failingTable");
        QTest::addColumn<bool>("basic");
        QTest::newRow("first statement fails") << "TFormula" << true;
        QTest::newRow("a statement in the middle fails") << "TEmpClass" << true;
        QTest::newRow("last statement fails after five deletions") << "TBillDetail" << true;
        QTest::newRow("business data only, its statement fails") << "TBillDetail" << false;
    }
    void aFailingStatementRollsEverythingBack()
    {
        QFETCH(QString, failingTable);
        QFETCH(bool, basic);
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        // The trigger makes any DELETE on the named table abort with the text `rows are
        // protected`, which must then appear as the reason in the message.
        QVERIFY(fix.exec(QStringLiteral("CREATE TRIGGER trRefuse BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'rows are protected'); END")
                             .arg(failingTable)));
        const QMap<QString, int> before = counts(fix);
        RecordingPrompts prompts;
        TfrmReBulid dialog;
        dialog.show();
        dialog.cmkYW->setChecked(true);
        dialog.chkJB->setChecked(basic);
        QTest::mouseClick(dialog.cmdSH, Qt::LeftButton);

        QCOMPARE(prompts.messages().size(), 1);
        const QString message = prompts.lastMessage();
        // The window's own text, then the database's reason alone on a labelled second line.
        QCOMPARE(message, kFailurePrefix + QStringLiteral("\n原因：rows are protected"));
        QVERIFY(!message.contains(QStringLiteral("系统重建完成！")));
        QVERIFY(dialog.isVisible());
        // Even deletions that succeeded before the failing statement are undone, and no
        // transaction is left open on the fixture's connection.
        QCOMPARE(counts(fix), before);
        QVERIFY(!fix.connection()->inTransaction());
        // The connection is usable and a second attempt, once the cause is gone, succeeds.
        QVERIFY(fix.exec(QStringLiteral("DROP TRIGGER trRefuse")));
        prompts.clear();
        // The dialog stayed open with both boxes still checked, so the same choice runs again and
        // now completes.
        QTest::mouseClick(dialog.cmdSH, Qt::LeftButton);
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("系统重建完成！")});
        QCOMPARE(fix.value(QStringLiteral("SELECT count(*) FROM TBillDetail")), QStringLiteral("0"));
    }

    void closedConnectionIsReportedNotCrashed()
    {
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        // With the connection closed, only the prefix is checked, since the rest of the message
        // depends on the driver.
        fix.connection()->close();
        RecordingPrompts prompts;
        TfrmReBulid dialog;
        dialog.show();
        dialog.chkJB->setChecked(true);
        QTest::mouseClick(dialog.cmdSH, Qt::LeftButton);
        QVERIFY(prompts.lastMessage().startsWith(kFailurePrefix));
        QVERIFY(dialog.isVisible());
    }

    // A database the program may read but not write: the reason is SQLite's, with nothing of the
    // driver's own text ("Unable to fetch row", "无法获取行") after it.
    void aReadOnlyDatabaseGivesTheReasonAlone()
    {
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        // `query_only` makes SQLite refuse every write on this connection; it is switched off
        // again at the end.
        QVERIFY(fix.exec(QStringLiteral("PRAGMA query_only=1")));
        const QMap<QString, int> before = counts(fix);
        RecordingPrompts prompts;
        TfrmReBulid dialog;
        dialog.show();
        dialog.cmkYW->setChecked(true);
        QTest::mouseClick(dialog.cmdSH, Qt::LeftButton);
        QCOMPARE(prompts.messages(),
                 QStringList{kFailurePrefix + QStringLiteral("\n原因：attempt to write a readonly database")});
        QCOMPARE(counts(fix), before);
        QVERIFY(fix.exec(QStringLiteral("PRAGMA query_only=0")));
    }

    void cancelAndEscapeClose_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("取消 button") << false;
        QTest::newRow("Esc key") << true;
    }
    // Both 取消 and Esc must close the dialog as `Rejected`, without showing any prompt and without
    // touching any row.
    void cancelAndEscapeClose()
    {
        QFETCH(bool, escape);
        DmFixture fix;
        QVERIFY(SeedEveryTable(fix));
        const QMap<QString, int> before = counts(fix);
        RecordingPrompts prompts;
        TfrmReBulid dialog;
        dialog.show();
        // 清除基本信息 is checked first, so closing the dialog has a choice it could have acted on.
        dialog.chkJB->setChecked(true);
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(counts(fix), before);
    }
};

QTEST_MAIN(TestReBulid)
#include "tst_rebuild.moc"
