// The formula editor: one TFormula row per pair, inserted or updated by 保存 and left alone
// by 取消; operators and picked tokens go in at the caret without touching the clipboard.
#include "DmFixture.h"
#include "ModalDriver.h"
#include "PickerFixture.h"
#include "RecordingPrompts.h"

#include "allocation/uEmployeeCount.h"
#include "allocation/uFormulaEdit.h"
#include "allocation/uMoneyCount.h"
#include "platform/db/DataSet.h"

#include <QClipboard>
#include <QTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// The exact text RecordingPrompts must record when storing fails; saveFailureKeepsEditorOpen
// compares the whole message list with it, so any change of wording in the form breaks that test.
const QString kSaveError = QStringLiteral("保存数据发生错误！");
// Expected as the only prompt when the stored formula cannot be read, which readFailure forces by
// dropping TFormula.
const QString kReadError = QStringLiteral("读取本地数据发生错误！");

// Seeds position 01, category 0002 with no formula row, and department 0001 with one employee. It
// also adds a stored formula for pair 01/0009, so the tests use 0002 as the new pair and 0009 as
// the stored one. A failing QVERIFY here returns only from fill, but the calling test is already
// marked failed.
void fill(DmFixture &fx)
{
    QVERIFY(AddFunc(fx, "01", "经理"));
    QVERIFY(AddCategory(fx, "TCustClass", "0002", "办公费", "", 0));
    QVERIFY(AddCategory(fx, "TEmpClass", "0001", "行政部", "", 0));
    QVERIFY(AddEmployee(fx, "00010001", "张三", "0001"));
    QVERIFY(fx.exec("Insert into TFormula (FuncCode,CustTypeCode,Formula) Values('01','0009','1+1')"));
}

// fx.value hands back text, so counts are compared with "0" and "1". Codes are spliced in with
// arg, so callers pass plain codes only.
QString rowsOf(DmFixture &fx, const QString &func, const QString &cust)
{
    return fx.value(QStringLiteral("select count(*) from TFormula where FuncCode='%1' and CustTypeCode='%2'").arg(func, cust));
}

// With no matching row the value comes back empty, which cancelDiscards relies on for the new
// pair; it cannot tell a NULL Formula from an empty one, so emptyMemoSaved checks that separately.
QString formulaOf(DmFixture &fx, const QString &func, const QString &cust)
{
    return fx.value(QStringLiteral("select Formula from TFormula where FuncCode='%1' and CustTypeCode='%2'").arg(func, cust));
}

// An editor opened for the pair and shown, as OpenFormulaEditor does before exec.
struct Editor {
    // The pair must be set before open, because open's ReadyData loads the formula for exactly
    // these two codes.
    explicit Editor(const QString &func, const QString &cust)
    {
        form.FuncCode = func;
        form.CustTypeCode = cust;
    }
    // Returns false without showing anything when ReadyData fails. Otherwise it waits until the
    // window is active, since the key clicks and hasFocus checks in the tests only work on the
    // active window.
    bool open()
    {
        if (!form.ReadyData())
            return false;
        form.show();
        form.activateWindow();
        return QTest::qWaitForWindowActive(&form);
    }
    // The form lives as long as the Editor, so the scoped blocks in insertThenUpdate close and
    // destroy one editor before the next opens.
    TfrmFormulaEdit form;
};

} // namespace

class TestFormulaEdit : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void insertThenUpdate();
    void emptyMemoSaved();
    void cancelDiscards_data();
    void cancelDiscards();
    void operators_data();
    void operators();
    void clipboardUntouched();
    void pickedTokens_data();
    void pickedTokens();
    void readFailure();
    void saveFailureKeepsEditorOpen();
    void checkAfterTyping_data();
    void checkAfterTyping();
    void staleLabelsUpdatedAndFaultySaved();
};

// Built without fill or ReadyData, so only the static captions and the presence of the memo are
// checked.
void TestFormulaEdit::layout()
{
    DmFixture fx;
    RecordingPrompts prompts;
    TfrmFormulaEdit form;
    QCOMPARE(form.findChild<QLabel *>("Label1")->text(),
             QStringLiteral("提示：COUNT=金额统计  SUM_D=按部门统计人数  SUM_F=按职位统计人数"));
    QStringList captions;
    for (const char *name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4", "SpeedButton5", "SpeedButton6"})
        captions << form.findChild<QToolButton *>(name)->text();
    QCOMPARE(captions, (QStringList{"+ (加)", "- (减)", "* (乘)", "/ (除)", "( 左括", ") 右括"}));
    QVERIFY(form.findChild<QPlainTextEdit *>("EditMormula"));
}

// The first editor works on a pair with no row and must insert one on 保存; the second reopens the
// same pair and must update that row rather than add another.
void TestFormulaEdit::insertThenUpdate()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    {
        Editor e("01", "0002");
        QVERIFY(e.open());
        QCOMPARE(e.form.EditMormula->toPlainText(), QString());
        QCOMPARE(rowsOf(fx, "01", "0002"), QStringLiteral("0")); // the new row waits for 保存
        // Typed key by key through the widget, so the memo's own editing path runs instead of a
        // direct setText.
        QTest::keyClicks(e.form.EditMormula, "100/4");
        e.form.cmdReg->click();
        QCOMPARE(e.form.result(), int(QDialog::Accepted));
        QVERIFY(!e.form.isVisible());
    }
    QCOMPARE(rowsOf(fx, "01", "0002"), QStringLiteral("1"));
    QCOMPARE(formulaOf(fx, "01", "0002"), QStringLiteral("100/4"));
    // Kept so that the comparison after the second save proves the same row was rewritten, not
    // deleted and inserted again.
    const QString id = fx.value("select ID from TFormula where CustTypeCode='0002'");
    {
        Editor e("01", "0002");
        QVERIFY(e.open());
        QCOMPARE(e.form.EditMormula->toPlainText(), QStringLiteral("100/4"));
        // The trailing newline checks that line breaks are stored exactly as in the memo.
        e.form.EditMormula->setPlainText("(1+2)\n/3\n");
        e.form.cmdReg->click();
    }
    // The same row, updated; line breaks kept; the other pair untouched.
    QCOMPARE(rowsOf(fx, "01", "0002"), QStringLiteral("1"));
    QCOMPARE(fx.value("select ID from TFormula where CustTypeCode='0002'"), id);
    QCOMPARE(formulaOf(fx, "01", "0002"), QStringLiteral("(1+2)\n/3\n"));
    QCOMPARE(formulaOf(fx, "01", "0009"), QStringLiteral("1+1"));
    // Neither the insert nor the update path may show a prompt.
    QVERIFY(prompts.messages().isEmpty());
}

void TestFormulaEdit::emptyMemoSaved()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    Editor e("01", "0009");
    QVERIFY(e.open());
    QCOMPARE(e.form.EditMormula->toPlainText(), QStringLiteral("1+1"));
    e.form.Button3->click();
    QCOMPARE(e.form.EditMormula->toPlainText(), QString());
    QVERIFY(e.form.EditMormula->hasFocus());
    e.form.cmdReg->click();
    QCOMPARE(rowsOf(fx, "01", "0009"), QStringLiteral("1"));
    QCOMPARE(formulaOf(fx, "01", "0009"), QString());
    QCOMPARE(fx.value("select Formula is null from TFormula where CustTypeCode='0009'"), QStringLiteral("0"));
}

// rows is the TFormula count as text; an empty formula for the new pair means no row at all.
void TestFormulaEdit::cancelDiscards_data()
{
    QTest::addColumn<QString>("cust");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("formula");
    QTest::newRow("new pair, cancel button") << "0002" << false << "0" << "";
    QTest::newRow("new pair, escape") << "0002" << true << "0" << "";
    QTest::newRow("stored pair, cancel button") << "0009" << false << "1" << "1+1";
    QTest::newRow("stored pair, escape") << "0009" << true << "1" << "1+1";
}

void TestFormulaEdit::cancelDiscards()
{
    QFETCH(QString, cust);
    QFETCH(bool, escape);
    QFETCH(QString, rows);
    QFETCH(QString, formula);
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    Editor e("01", cust);
    QVERIFY(e.open());
    // A pending edit that both ways of cancelling must throw away.
    QTest::keyClicks(e.form.EditMormula, "*2");
    if (escape)
        QTest::keyClick(e.form.EditMormula, Qt::Key_Escape);
    else
        e.form.cmdClose->click();
    QVERIFY(!e.form.isVisible());
    QCOMPARE(e.form.result(), int(QDialog::Rejected));
    // For the new pair the open leaves the row waiting for 保存 (see insertThenUpdate); after a
    // cancel the dataset must no longer be in Insert.
    QVERIFY(e.form.dsQuery->state() != db::DataSet::State::Insert);
    QCOMPARE(rowsOf(fx, "01", cust), rows);
    QCOMPARE(formulaOf(fx, "01", cust), formula);
}

// anchor and position form the selection, and an anchor above the position is a backwards
// selection. For example "1 plus 2" with 2..6 selects "plus", which "*" replaces to give "1 * 2"
// with the caret at 3. In "a\nb", position 3 is after b, so the result is "a\nb*" with the caret
// at 4.
void TestFormulaEdit::operators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("caret");
    QTest::newRow("add at the end") << "12" << 2 << 2 << "SpeedButton1" << "12+" << 3;
    QTest::newRow("subtract at the caret inside") << "12" << 1 << 1 << "SpeedButton2" << "1-2" << 2;
    QTest::newRow("multiply replaces a selection") << "1 plus 2" << 2 << 6 << "SpeedButton3" << "1 * 2" << 3;
    QTest::newRow("divide replaces a backwards selection") << "9xx3" << 3 << 1 << "SpeedButton4" << "9/3" << 2;
    QTest::newRow("left parenthesis at the start") << "1+2)" << 0 << 0 << "SpeedButton5" << "(1+2)" << 1;
    QTest::newRow("right parenthesis replaces everything") << "abc" << 0 << 3 << "SpeedButton6" << ")" << 1;
    QTest::newRow("into an empty memo") << "" << 0 << 0 << "SpeedButton1" << "+" << 1;
    QTest::newRow("on the second line") << "a\nb" << 3 << 3 << "SpeedButton3" << "a\nb*" << 4;
}

void TestFormulaEdit::operators()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, button);
    QFETCH(QString, result);
    QFETCH(int, caret);
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    Editor e("01", "0002");
    QVERIFY(e.open());
    e.form.EditMormula->setPlainText(text);
    QTextCursor cursor = e.form.EditMormula->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    e.form.EditMormula->setTextCursor(cursor);
    e.form.cmdReg->setFocus(); // the click must give the focus back to the memo
    // A real mouse click, so any focus change happens as it would for a user.
    QTest::mouseClick(e.form.findChild<QToolButton *>(button), Qt::LeftButton);
    QCOMPARE(e.form.EditMormula->toPlainText(), result);
    QCOMPARE(e.form.EditMormula->textCursor().position(), caret);
    // After insertion the caret stands just past the operator with nothing selected, whether or
    // not text was selected before.
    QVERIFY(!e.form.EditMormula->textCursor().hasSelection());
    QVERIFY(e.form.EditMormula->hasFocus());
}

// If inserting went through copy and paste, the text put on the clipboard beforehand would be
// replaced.
void TestFormulaEdit::clipboardUntouched()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("what the user copied"));
    Editor e("01", "0002");
    QVERIFY(e.open());
    e.form.SpeedButton1->click();
    // InsertText is the path a picker's token takes. It lands at the caret, which the operator
    // click left after "+".
    e.form.InsertText(QStringLiteral("{SUM_D 0001:行政部}"));
    QCOMPARE(e.form.EditMormula->toPlainText(), QStringLiteral("+{SUM_D 0001:行政部}"));
    QCOMPARE(clipboard->text(), QStringLiteral("what the user copied"));
}

void TestFormulaEdit::pickedTokens_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("pick");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("result");
    QTest::newRow("money token confirmed") << "Button1" << true << true << "2*{COUNT 0001:行政部\\ 0002:办公费\\}/3";
    QTest::newRow("money picker confirmed before any click") << "Button1" << false << true << "2*/3";
    QTest::newRow("money picker cancelled") << "Button1" << true << false << "2*/3";
    QTest::newRow("headcount token confirmed") << "Button2" << true << true << "2*{SUM_D 0001:行政部}/3";
    QTest::newRow("headcount picker confirmed before any click") << "Button2" << false << true << "2*/3";
    QTest::newRow("headcount picker cancelled") << "Button2" << true << false << "2*/3";
}

void TestFormulaEdit::pickedTokens()
{
    QFETCH(QString, button);
    QFETCH(bool, pick);
    QFETCH(bool, confirm);
    QFETCH(QString, result);
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    Editor e("01", "0002");
    QVERIFY(e.open());
    // The caret at 2 sits between "*" and "/", so the token must land in the middle of the
    // formula.
    e.form.EditMormula->setPlainText("2*/3");
    QTextCursor cursor = e.form.EditMormula->textCursor();
    cursor.setPosition(2);
    e.form.EditMormula->setTextCursor(cursor);
    // The first lambda opens the picker modally and the second acts on it while it is open. The
    // returned window title shows which picker opened.
    const QString title = DriveModal(
        [&] { e.form.findChild<QPushButton *>(button)->click(); },
        [&](QDialog *picker) {
            if (pick) {
                // The dialog type selects the branch: only the money picker needs a node in each
                // of its two trees.
                if (auto *money = qobject_cast<TfrmMoneyCount *>(picker)) {
                    ClickNode(money->TreeView1, ItemNamed(money->TreeView1, "行政部"));
                    ClickNode(money->Tree, ItemNamed(money->Tree, "办公费"));
                } else if (auto *heads = qobject_cast<TfrmEmployeeCount *>(picker)) {
                    ClickNode(heads->Tree, ItemNamed(heads->Tree, "行政部"));
                }
            }
            // cmdReg confirms the picker and cmdClose cancels it; the same object names serve both
            // picker types.
            picker->findChild<QPushButton *>(confirm ? "cmdReg" : "cmdClose")->click();
        });
    QCOMPARE(title, button == "Button1" ? QStringLiteral("定义金额类参数") : QStringLiteral("定义人数类参数"));
    QCOMPARE(e.form.EditMormula->toPlainText(), result);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    QCOMPARE(rowsOf(fx, "01", "0002"), QStringLiteral("0")); // nothing stored before 保存
}

// With TFormula dropped, ReadyData fails, so OpenFormulaEditor must return false after one read
// error and never reach exec.
void TestFormulaEdit::readFailure()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    QVERIFY(fx.exec("Drop table TFormula"));
    ModalDriver driver;
    // Armed before the call, because OpenFormulaEditor runs the editor modally and would block if
    // it opened.
    driver.whenOpens();
    QVERIFY(!OpenFormulaEditor("01", "0002", "公式："));
    QVERIFY(driver.settle());
    QVERIFY(!driver.seen());
    QCOMPARE(prompts.messages(), QStringList{kReadError});
}

void TestFormulaEdit::saveFailureKeepsEditorOpen()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    // SQLite's RAISE(ABORT) makes every insert into TFormula fail while the trigger exists.
    QVERIFY(fx.exec("Create trigger refuse before insert on TFormula begin select raise(abort, 'refused'); end"));
    Editor e("01", "0002");
    QVERIFY(e.open());
    e.form.EditMormula->setPlainText("5*5");
    e.form.cmdReg->click();
    QCOMPARE(prompts.messages(), QStringList{kSaveError});
    // After the failed save the editor stays open with the typed text, so the user can retry.
    QVERIFY(e.form.isVisible());
    QCOMPARE(e.form.EditMormula->toPlainText(), QStringLiteral("5*5"));
    QCOMPARE(rowsOf(fx, "01", "0002"), QStringLiteral("0"));
    // Once the database accepts it, a second 保存 stores the one row.
    QVERIFY(fx.exec("Drop trigger refuse"));
    // The failed attempt must not leave state that makes this second save add a second row.
    e.form.cmdReg->click();
    QVERIFY(!e.form.isVisible());
    QCOMPARE(rowsOf(fx, "01", "0002"), QStringLiteral("1"));
    QCOMPARE(formulaOf(fx, "01", "0002"), QStringLiteral("5*5"));
}

void TestFormulaEdit::checkAfterTyping_data()
{
    QTest::addColumn<QString>("picked"); // inserted as a picker inserts its token
    QTest::addColumn<QString>("typed");  // then typed key by key
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("offerLabels");
    QTest::newRow("correct, with last month's value")
        << QStringLiteral("{COUNT 0001:行政部\\ 0002:办公费\\}") << QStringLiteral("/2")
        << QStringLiteral("公式正确。上月的值：6.25。") << false;
    QTest::newRow("unknown department") << QStringLiteral("{SUM_D 0009:旧部门}") << QStringLiteral("*2")
                                        << QStringLiteral("检查未通过：部门编码“0009”不存在（标签：旧部门）。上月的值：0.00。")
                                        << false;
    QTest::newRow("stale label") << QStringLiteral("{SUM_D 0001:行政}") << QStringLiteral("+0")
                                 << QStringLiteral("公式正确，但标签已过时：标签“行政”应为“行政部”。上月的值：1.00。")
                                 << true;
    QTest::newRow("unparsable") << QString() << QStringLiteral("(1+2")
                                << QStringLiteral("检查未通过：算式无法解析（运算符、括号或数字有误）。") << false;
    QTest::newRow("division by zero last month") << QStringLiteral("{SUM_D 0001:行政部}") << QStringLiteral("/0")
                                                 << QStringLiteral("公式正确。上月无法计算：Floating point division by zero。")
                                                 << false;
}

void TestFormulaEdit::checkAfterTyping()
{
    QFETCH(QString, picked);
    QFETCH(QString, typed);
    QFETCH(QString, status);
    QFETCH(bool, offerLabels);
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    // Both bills are for department 0001 and category 0002: one falls inside the period set below
    // and one just after its end, so the period bounds decide which totals count.
    QVERIFY(fx.exec("Insert into TBillDetail (OcrDate,DepartCode,EmpID,CustCode,Total) Values"
                    "('2024-03-15 10:00:00','0001','','0002',12.5),('2024-04-01 00:00:00','0001','','0002',99)"));
    Editor e("01", "0002");
    // Set before open, so the check that runs later already uses this period.
    e.form.CheckPeriod = {QDate(2024, 3, 1), QDate(2024, 3, 31)};
    QVERIFY(e.open());
    if (!picked.isEmpty())
        e.form.InsertText(picked);
    QTest::keyClicks(e.form.EditMormula, typed);
    QCOMPARE(e.form.EditMormula->toPlainText(), picked + typed);
    // Nothing is checked while the user is still typing.
    QVERIFY(e.form.CheckTimer->isActive());
    QVERIFY(e.form.LabelCheck->text().isEmpty());
    // QTRY_COMPARE keeps the event loop running until its timeout, which lets CheckTimer fire and
    // the label be filled.
    QTRY_COMPARE(e.form.LabelCheck->text(), status);
    QCOMPARE(e.form.cmdRefreshLabels->isVisible(), offerLabels);
    QVERIFY(prompts.shown.isEmpty()); // the check shows no message box
}

void TestFormulaEdit::staleLabelsUpdatedAndFaultySaved()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    Editor e("01", "0002");
    QVERIFY(e.open());
    e.form.InsertText(QStringLiteral("({SUM_D 0001:行政}+{COUNTEMP 00010001:张三\\ 0002:办公费\\}"));
    // cmdCheck runs the check at once instead of waiting for CheckTimer.
    e.form.cmdCheck->click();
    // The unbalanced "(" fails parsing, yet the labels are still compared with the stored names.
    QVERIFY(e.form.LabelCheck->text().startsWith(QStringLiteral("检查未通过：算式无法解析")));
    QVERIFY(e.form.LabelCheck->text().contains(QStringLiteral("标签“张三\\”应为“行政部\\张三\\”")));
    QVERIFY(e.form.cmdRefreshLabels->isVisible());
    e.form.cmdRefreshLabels->click();
    const QString refreshed = QStringLiteral("({SUM_D 0001:行政部}+{COUNTEMP 00010001:行政部\\张三\\ 0002:办公费\\}");
    // Only the labels change: the codes and the unbalanced parenthesis stay as they were.
    QCOMPARE(e.form.EditMormula->toPlainText(), refreshed);
    QVERIFY(!e.form.cmdRefreshLabels->isVisible());
    QVERIFY(!e.form.LabelCheck->text().contains(QStringLiteral("标签")));
    // A formula that fails the check is still stored as typed.
    e.form.cmdReg->click();
    QCOMPARE(formulaOf(fx, "01", "0002"), refreshed);
    QVERIFY(prompts.shown.isEmpty());
}

QTEST_MAIN(TestFormulaEdit)
#include "tst_FormulaEdit.moc"
