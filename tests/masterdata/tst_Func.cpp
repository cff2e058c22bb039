// The positions window and its editor: the code drawn from the name's pinyin initials, the
// validation order, the two refusals of the database, and the list kept in step.
#include "DmFixture.h"
#include "ModalDriver.h"
#include "RecordingPrompts.h"

#include "mainwindow/uMain.h"
#include "masterdata/uFunc.h"
#include "masterdata/uFuncEdit.h"
#include "platform/db/DataSet.h"
#include "platform/grid/DBGridEh.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Inserts a position straight into TFunc through the fixture, without going through the editor.
// QVERIFY returns only from this helper, so a failed insert is recorded as a failure while the
// calling test goes on.
void addPosition(DmFixture &fx, const QString &code, const QString &name)
{
    QVERIFY(fx.exec(QStringLiteral("Insert into TFunc (FuncCode, FuncName) Values('%1','%2')").arg(code, name)));
}

// Looks up the database ID of the position with this code, so an editor can be opened on that
// existing record through RecordID.
int positionId(DmFixture &fx, const QString &code)
{
    return fx.value(QStringLiteral("Select ID from TFunc Where FuncCode='%1'").arg(code)).toInt();
}

// Shows the editor as the user sees it, with the name box focused.
void showEditor(TfrmFuncEdit &editor)
{
    // The editor is shown and made the active window because the code is drawn from the name only
    // when focus really leaves the name box, and that needs genuine focus changes.
    editor.show();
    QApplication::setActiveWindow(&editor);
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    editor.EditName->setFocus();
    // Lets the focus-in event be delivered, so the check below sees the name box as focused and
    // later focus comparisons start from a known place.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), editor.EditName);
}

// Collects the code column as the grid displays it, row by row, so the tests check what the user
// sees rather than what the table holds.
QStringList gridCodes(TfrmFunc &form)
{
    QStringList codes;
    // The column is found by its field name rather than a fixed position, because the grid also
    // holds an ID column.
    const int column = form.DBGridEh1->columnIndex(QStringLiteral("FuncCode"));
    for (int row = 0; row < form.DBGridEh1->model()->rowCount(); ++row)
        codes << form.DBGridEh1->displayText(row, column);
    return codes;
}

} // namespace

// Each slot builds its own local DmFixture, so no database state passes from one test to the next.
class TestFunc : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each slot that has a matching _data function once for every row that function
    // adds.
    void codeFromNameWhenLeavingTheNameBox_data();
    void codeFromNameWhenLeavingTheNameBox();
    void validationOrder_data();
    void validationOrder();
    void addThroughTheWindow();
    void cancelledAddStoresNothing();
    void modifyKeepsTheRecord();
    void codeInUseIsRefusedAndCanBeCorrected();
    void deleteInUseIsRefused_data();
    void deleteInUseIsRefused();
    void deleteUnusedAndAnsweredNo();
    void emptyListModifyAndDeleteDoNothing();
    void listShowsPositionsByCode();
    void loadFailures();
    void mainMenuOpensThePositions();
};

// An empty typed code lets the code be drawn from the name. Each Chinese character becomes its
// capital pinyin initial, and letters and digits are copied unchanged with their case kept, so
// "ab张三12" gives "abZS12". A code the user has already typed is left alone.
void TestFunc::codeFromNameWhenLeavingTheNameBox_data()
{
    QTest::addColumn<QString>("typedCode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");

    QTest::newRow("sales manager") << "" << "销售经理" << "XSJL";
    QTest::newRow("finance department") << "" << "财务部" << "CWB";
    QTest::newRow("letters and digits copied") << "" << "QA2" << "QA2";
    QTest::newRow("mixed") << "" << "ab张三12" << "abZS12";
    QTest::newRow("typed code kept") << "S01" << "销售经理" << "S01";
}

void TestFunc::codeFromNameWhenLeavingTheNameBox()
{
    QFETCH(QString, typedCode);
    QFETCH(QString, name);
    QFETCH(QString, code);

    DmFixture fx;
    TfrmFuncEdit editor;
    // A RecordID of -1 opens the editor on a new record. codeInUseIsRefusedAndCanBeCorrected
    // instead opens one on an existing ID.
    editor.RecordID = -1;
    QVERIFY(editor.ReadyData());
    showEditor(editor);
    editor.EditCode->setText(typedCode);
    // Chinese arrives from the input method as committed text.
    QInputMethodEvent typed;
    // Committed input-method text fills the name box without key presses. The code box must still
    // hold only what was typed, which shows that nothing is drawn from the name while typing.
    typed.setCommitString(name);
    QApplication::sendEvent(editor.EditName, &typed);
    QCOMPARE(editor.EditCode->text(), typedCode); // nothing happens while typing

    // Enter leaves the name box for the code box, as Tab does.
    QTest::keyClick(editor.EditName, Qt::Key_Return);
    // QTRY_COMPARE retries because the focus change arrives through the event loop.
    QTRY_COMPARE(QApplication::focusWidget(), editor.EditCode);
    QCOMPARE(editor.EditCode->text(), code);
    // Drawing the code leaves the name itself untouched.
    QCOMPARE(editor.EditName->text(), name);
}

// Each row checks that the code is validated before the name, so with both boxes empty only the
// missing-code message appears. Focus goes to the box at fault.
void TestFunc::validationOrder_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    QTest::newRow("both empty: the code first") << "" << "" << "编号尚未输入！" << "EditCode";
    QTest::newRow("code missing") << "" << "经理" << "编号尚未输入！" << "EditCode";
    QTest::newRow("name missing") << "M1" << "" << "名称尚未输入！" << "EditName";
}

void TestFunc::validationOrder()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    DmFixture fx;
    RecordingPrompts prompts;
    TfrmFuncEdit editor;
    QVERIFY(editor.ReadyData());
    showEditor(editor);
    editor.EditCode->setText(code);
    editor.EditName->setText(name);
    // Clicking the real button runs the confirm handler as a user would trigger it.
    editor.cmdEnsure->click();

    // Exactly one message appears, because validation stops at the first failure.
    QCOMPARE(prompts.messages(), QStringList{message});
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // Cancelled stays set and the editor stays open, so the user can correct the input. The count
    // below confirms that nothing was stored.
    QVERIFY(editor.Cancelled);
    QVERIFY(editor.isVisible());
    QCOMPARE(fx.value("Select Count(*) from TFunc"), QStringLiteral("0"));
}

void TestFunc::addThroughTheWindow()
{
    DmFixture fx;
    RecordingPrompts prompts;
    // The existing "01" row sorts ahead of the new record, which shows where the new record lands
    // in the refreshed list.
    addPosition(fx, "01", "总经理");
    TfrmFunc form;
    QVERIFY(form.ReadyData());

    ModalDriver modal;
    // The lambda plays the user inside the editor that the add button opens. seen() then confirms
    // that the editor did open.
    modal.whenOpens<TfrmFuncEdit>(
        [](TfrmFuncEdit *editor) {
            QCOMPARE(editor->windowTitle(), QStringLiteral("新增/修改职位信息"));
            editor->EditName->setText(QStringLiteral("销售经理"));
            // Calling the exit handler directly does what leaving the name box does, filling the
            // empty code with "XSJL" before confirming.
            editor->EditNameExit();
            editor->findChild<QPushButton *>("cmdEnsure")->click();
        });
    form.Button1->click();
    QVERIFY(modal.seen());

    QCOMPARE(fx.value("Select FuncName from TFunc Where FuncCode='XSJL'"), QStringLiteral("销售经理"));
    // The list is read again and ordered by code, so "01" comes before "XSJL".
    QCOMPARE(gridCodes(form), (QStringList{"01", "XSJL"}));
    // After reloading, the current record is the first row, not the record just added.
    QCOMPARE(form.dsQuery->recNo(), 0); // read anew, on the first row
    QVERIFY(prompts.messages().isEmpty());
}

void TestFunc::cancelledAddStoresNothing()
{
    DmFixture fx;
    RecordingPrompts prompts;
    TfrmFunc form;
    QVERIFY(form.ReadyData());
    ModalDriver modal;
    modal.whenOpens<TfrmFuncEdit>(
        [](TfrmFuncEdit *editor) {
            editor->EditName->setText(QStringLiteral("司机"));
            editor->EditCode->setText(QStringLiteral("SJ"));
            // Cancelling drops what was typed. Neither the table nor the grid gains a row.
            editor->cmdCancel->click();
        });
    form.Button1->click();
    QVERIFY(modal.seen());
    QCOMPARE(fx.value("Select Count(*) from TFunc"), QStringLiteral("0"));
    QCOMPARE(form.DBGridEh1->model()->rowCount(), 0);
}

void TestFunc::modifyKeepsTheRecord()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addPosition(fx, "01", "总经理");
    addPosition(fx, "02", "部门经理");
    TfrmFunc form;
    QVERIFY(form.ReadyData());
    // Record numbers start at 0 (a freshly read list sits on 0), so 1 selects the "02" row.
    form.dsQuery->setRecNo(1);

    QString shownCode, shownName;
    ModalDriver modal;
    modal.whenOpens<TfrmFuncEdit>(
        [&](TfrmFuncEdit *editor) {
            shownCode = editor->EditCode->text();
            shownName = editor->EditName->text();
            editor->EditName->setText(QStringLiteral("区域经理"));
            editor->EditNameExit(); // the code is filled, so it stays
            editor->cmdEnsure->click();
        });
    // A double-click on the grid opens the editor on the current record, just as modify does.
    form.DBGridEh1DblClick();
    QVERIFY(modal.seen());
    QCOMPARE(shownCode, QStringLiteral("02"));
    QCOMPARE(shownName, QStringLiteral("部门经理"));
    // The count stays at 2, so the save updated the selected row rather than inserting a new one.
    QCOMPARE(fx.value("Select Count(*) from TFunc"), QStringLiteral("2"));
    QCOMPARE(fx.value("Select FuncName from TFunc Where FuncCode='02'"), QStringLiteral("区域经理"));
    // The grid is refreshed, and the changed name shows in column 2 of the second row.
    QCOMPARE(form.DBGridEh1->displayText(1, 2), QStringLiteral("区域经理"));
}

void TestFunc::codeInUseIsRefusedAndCanBeCorrected()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addPosition(fx, "01", "总经理");
    TfrmFuncEdit editor;
    QVERIFY(editor.ReadyData());
    editor.show();
    editor.EditCode->setText(QStringLiteral("01"));
    editor.EditName->setText(QStringLiteral("副总经理"));
    // The confirm handler is called directly here, with no focus set up, so only the saving path
    // is exercised.
    editor.cmdEnsureClick();

    // The database refuses the duplicate code, and the editor turns that refusal into one message.
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("存储数据发生错误，可能您输入的编号已经被使用!")});
    QVERIFY(editor.isVisible());
    QVERIFY(editor.Cancelled);
    // The refused code stays in the box so the user can correct it in place.
    QCOMPARE(editor.EditCode->text(), QStringLiteral("01"));
    QCOMPARE(fx.value("Select Count(*) from TFunc"), QStringLiteral("1"));

    // The user corrects the code; the same new record is stored once.
    editor.EditCode->setText(QStringLiteral("01A"));
    editor.cmdEnsureClick();
    // Still one message, because a successful save adds no prompt.
    QCOMPARE(prompts.messages().size(), 1);
    QVERIFY(!editor.Cancelled);
    QVERIFY(!editor.isVisible());
    // Two rows, not three: the refused attempt left nothing behind, and the retry stored the same
    // new record exactly once.
    QCOMPARE(fx.value("Select Count(*) from TFunc"), QStringLiteral("2"));
    QCOMPARE(fx.value("Select FuncName from TFunc Where FuncCode='01A'"), QStringLiteral("副总经理"));

    // Changing an existing position to a code in use is refused the same way.
    TfrmFuncEdit other;
    other.RecordID = positionId(fx, "01A");
    QVERIFY(other.ReadyData());
    other.EditCode->setText(QStringLiteral("01"));
    // Saving an existing record under a code already in use fails in the same way, and SaveData
    // reports the failure by returning false.
    QVERIFY(!other.SaveData());
    QCOMPARE(prompts.lastMessage(), QStringLiteral("存储数据发生错误，可能您输入的编号已经被使用!"));
    // The refused update leaves the record under its previous code.
    QCOMPARE(fx.value("Select FuncCode from TFunc Where FuncName='副总经理'"), QStringLiteral("01A"));
}

// Each row makes position "02" referenced from another table, and either reference is enough for
// the database to refuse the delete.
void TestFunc::deleteInUseIsRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::newRow("an employee holds it")
        << "Insert into TEmployee (Code, UserName, TypeCode, FuncCode) Values('00010001','王建国','0001','02')";
    QTest::newRow("a formula is written for it")
        << "Insert into TFormula (FuncCode, CustTypeCode, Formula) Values('02','0001','1')";
}

void TestFunc::deleteInUseIsRefused()
{
    QFETCH(QString, user);
    DmFixture fx;
    RecordingPrompts prompts;
    addPosition(fx, "01", "总经理");
    addPosition(fx, "02", "部门经理");
    QVERIFY(fx.exec(user));
    TfrmFunc form;
    QVERIFY(form.ReadyData());
    form.dsQuery->setRecNo(1);

    // No answer is queued here, and the delete goes on to the database, which refuses it. The user
    // then sees the in-use message after the question.
    form.Button3->click();
    QCOMPARE(prompts.texts("confirm"), QStringList{QStringLiteral("您确认删除选定的职位记录吗？")});
    // Deleting data: No is the default answer.
    QCOMPARE(prompts.deleteQuestions(), QStringList{QStringLiteral("您确认删除选定的职位记录吗？")});
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("指定职位信息可能已经被使用，不能删除！")});
    // The refused delete leaves the list as it was, with the selection still on the same row.
    QCOMPARE(gridCodes(form), (QStringList{"01", "02"}));
    QCOMPARE(form.DBGridEh1->currentRow(), 1);
    QCOMPARE(fx.value("Select Count(*) from TFunc"), QStringLiteral("2"));
}

void TestFunc::deleteUnusedAndAnsweredNo()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addPosition(fx, "01", "总经理");
    addPosition(fx, "02", "部门经理");
    addPosition(fx, "03", "文员");
    TfrmFunc form;
    QVERIFY(form.ReadyData());
    form.dsQuery->setRecNo(1);

    // The first question is answered No, so the first click deletes nothing.
    prompts.confirmAnswers.enqueue(false);
    form.Button3->click();
    QCOMPARE(fx.value("Select Count(*) from TFunc"), QStringLiteral("3"));
    QCOMPARE(gridCodes(form).size(), 3);

    // No answer is queued for this click, and the delete goes ahead without any message.
    form.Button3->click();
    QVERIFY(prompts.messages().isEmpty());
    QCOMPARE(fx.value("Select Count(*) from TFunc Where FuncCode='02'"), QStringLiteral("0"));
    QCOMPARE(gridCodes(form), (QStringList{"01", "03"}));
    // After the delete the selection stays on index 1, which now holds the following record, "03".
    QCOMPARE(form.DBGridEh1->currentRow(), 1);
    QCOMPARE(form.dsQuery->fieldByName("FuncCode").asString(), QStringLiteral("03"));
}

void TestFunc::emptyListModifyAndDeleteDoNothing()
{
    DmFixture fx;
    RecordingPrompts prompts;
    TfrmFunc form;
    QVERIFY(form.ReadyData());
    ModalDriver modal;
    modal.whenOpens();
    // With no current record, modify, delete and double-click each return at once. No editor opens
    // and no prompt is shown.
    form.Button2->click();
    form.Button3->click();
    form.DBGridEh1DblClick();
    QVERIFY(modal.settle());
    QVERIFY(!modal.seen());
    QVERIFY(prompts.shown.isEmpty());
}

void TestFunc::listShowsPositionsByCode()
{
    // The demo data plus "00" gives a list whose first code is known. Comparing the list with its
    // own sorted copy checks ordering by code without depending on the demo codes.
    DmFixture fx(TempProgramFolder::WithDemoData);
    addPosition(fx, "00", "董事长");
    TfrmFunc form;
    QVERIFY(form.ReadyData());
    QCOMPARE(form.windowTitle(), QStringLiteral("职位信息管理"));
    const QStringList codes = gridCodes(form);
    QCOMPARE(codes.first(), QStringLiteral("00"));
    QStringList sorted = codes;
    sorted.sort();
    QCOMPARE(codes, sorted);

    DBGridEh *grid = form.DBGridEh1;
    // The ID column stays in the model but is hidden from the user.
    QVERIFY(grid->isColumnHidden(grid->columnIndex("ID")));
    QCOMPARE(grid->model()->headerData(grid->columnIndex("FuncCode"), Qt::Horizontal).toString(), QStringLiteral("职位编码"));
    QCOMPARE(grid->model()->headerData(grid->columnIndex("FuncName"), Qt::Horizontal).toString(), QStringLiteral("职位名称"));
    QCOMPARE(grid->displayText(0, grid->columnIndex("FuncName")), QStringLiteral("董事长"));
    for (const char *name : {"Button1", "Button2", "Button3", "Button4"})
        QVERIFY(form.findChild<QPushButton *>(name));
    QCOMPARE(form.Button1->text(), QStringLiteral("增加(&A)"));
    QCOMPARE(form.Button4->text(), QStringLiteral("关闭(&X)"));
}

void TestFunc::loadFailures()
{
    DmFixture fx;
    RecordingPrompts prompts;
    // Dropping TFunc makes every query on positions fail.
    QVERIFY(fx.exec("Drop Table TFunc"));

    TfrmFunc form;
    QVERIFY(!form.ReadyData());
    QVERIFY(!OpenFuncWindow());
    // The list window fails without telling the user, and OpenFuncWindow reports the same failure
    // by returning false.
    QVERIFY(prompts.shown.isEmpty()); // the list fails silently

    TfrmFuncEdit editor;
    QVERIFY(!editor.ReadyData());
    // The editor, unlike the list, shows one read-error message when loading fails.
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("读取本地数据文件发生错误！")});
    QVERIFY(!OpenFuncEditor(-1));
}

void TestFunc::mainMenuOpensThePositions()
{
    DmFixture fx(TempProgramFolder::WithDemoData);
    RecordingPrompts prompts;
    TfrmMain main;
    // The menu item is found by its object name, then triggered as a user would.
    auto *item = main.findChild<QAction *>("N6");
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("职位信息管理(&P)"));

    int rows = 0;
    ModalDriver modal;
    modal.whenOpens<TfrmFunc>(
        [&](TfrmFunc *form) {
            rows = form->DBGridEh1->model()->rowCount();
            // The list's close button ends the modal window so that trigger() can return.
            form->Button4->click();
        });
    item->trigger();
    QVERIFY(modal.seen());
    QCOMPARE(rows, fx.value("Select Count(*) from TFunc").toInt());
    // Demo data guarantees rows, so matching the table count is not trivially satisfied by two
    // zeros.
    QVERIFY(rows > 0);
}

// QTEST_MAIN supplies a main that creates the application object and runs every private slot of
// TestFunc.
QTEST_MAIN(TestFunc)
#include "tst_Func.moc"
