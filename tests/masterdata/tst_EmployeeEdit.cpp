// The employee editor: loading a record, the validation order, the limit box, the code drawn
// on the first save (and refused when it cannot be drawn), and the name carried into the
// expense records.
#include "DmFixture.h"
#include "ModalDriver.h"
#include "RecordingPrompts.h"

#include "masterdata/uEmployeeEdit.h"
#include "platform/db/Connection.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

void addPositions(DmFixture &fx)
{
    // The codes are out of step with the name order, so tests can tell the list index apart from
    // the position code.
    QVERIFY(fx.exec("Insert into TFunc (FuncCode, FuncName) Values('05','司机'),('01','总经理'),"
                    "('02','部门经理'),('04','文员')"));
}

// Returns int, so QVERIFY, which returns nothing, cannot be used here, and the insert's result is
// not checked. The new row's ID is taken as the greatest in the table. The chained arg calls fill
// %1 and %2, then %3 with sex, %4 with the limit and %5 with the state, and %6 and %7 with
// department and position. The phone, mail, address, post code and remarks are fixed values that
// existingRecordLoads checks.
int addEmployee(DmFixture &fx, const QString &code, const QString &name, const QString &depart,
                const QString &func, double limit = 0, int sex = 0, int state = 1)
{
    fx.exec(QStringLiteral("Insert into TEmployee (Code, UserName, Sex, TelePhone, MobilePhone, EMail, Address, PostCode, "
                           "Desp, MaxLimit, ZZStu, TypeCode, FuncCode) Values('%1','%2',%3,'0571-1','139','a@b.cn',"
                           "'杭州','310012','备注',%4,%5,'%6','%7')")
                .arg(code, name)
                .arg(sex)
                .arg(limit)
                .arg(state)
                .arg(depart, func));
    return fx.value(QStringLiteral("Select Max(ID) from TEmployee")).toInt();
}

void addBill(DmFixture &fx, const QString &empId, const QString &empName)
{
    // Every bill is in department 0001 with a total of 10. Only EmpID and EmpName vary.
    QVERIFY(fx.exec(QStringLiteral("Insert into TBillDetail (OcrDate, DepartCode, EmpID, EmpName, Total) "
                                   "Values('2024-03-01 09:00:00','0001','%1','%2',10)")
                        .arg(empId, empName)));
}

// A new employee of `depart` with a name and the position at `position` in the list.
void fillNew(TfrmEmployeeEdit &editor, const QString &depart, const QString &name, int position)
{
    // RecordID -1 opens a new record. ReadyData fills the position list, so the name and position
    // are set after it. A position of -1 leaves none chosen.
    editor.DepartCode = depart;
    editor.RecordID = -1;
    QVERIFY(editor.ReadyData());
    editor.EditTrueName->setText(name);
    editor.cmbFuncName->setCurrentIndex(position);
}

// Shown for each key the limit box refuses.
const QString kAmountRefused = QStringLiteral("金额只能输入0～9999999.99之间的数字，最多两位小数！");

} // namespace

class TestEmployeeEdit : public QObject {
    Q_OBJECT
private slots:
    void newRecordStartsBlank();
    void positionsListedByNameInStep();
    void existingRecordLoads();
    void listBoxesKeepWhatTheyCannotShow_data();
    void listBoxesKeepWhatTheyCannotShow();
    void textsAndLimitKeptWhole_data();
    void textsAndLimitKeptWhole();
    void validationOrder_data();
    void validationOrder();
    void positionCodeWithoutPositionMustBeChosen();
    void newEmployeeSaved();
    void codesDrawnOnSave_data();
    void codesDrawnOnSave();
    void codeThatCannotBeDrawnRefusesTheSave();
    void existingRecordWithoutCodeGetsOne();
    void limitBox_data();
    void limitBox();
    void limitBoxTakesNaturalTyping();
    void limitBoxReachedByTabOrClick_data();
    void limitBoxReachedByTabOrClick();
    void nameCarriedIntoExpenseRecords();
    void openerResults();
    void loadFailure();
    void enterMovesOn();
    void enterOnSaveSaves();
    void saveOfAnEmployeeDeletedMeanwhileFails();
    void saveKeepsWhatAnotherProgramChanged();
};

void TestEmployeeEdit::newRecordStartsBlank()
{
    DmFixture fx;
    addPositions(fx);
    TfrmEmployeeEdit editor;
    // The title changes from this one once ReadyData has run.
    QCOMPARE(editor.windowTitle(), QStringLiteral("新增/修改联系人信息"));
    editor.DepartCode = "0001";
    QVERIFY(editor.ReadyData());
    // No RecordID is set here, and the editor opens as a new record.
    QCOMPARE(editor.windowTitle(), QStringLiteral("新增职员纪录"));
    QCOMPARE(editor.cmbSex->currentText(), QStringLiteral("男"));
    QCOMPARE(editor.cmbZZStu->currentText(), QStringLiteral("在职"));
    // No position is chosen at first, and no code is drawn until the save.
    QCOMPARE(editor.cmbFuncName->currentIndex(), -1);
    QCOMPARE(editor.EditTrueName->text(), QString());
    QVERIFY(editor.EmpCode.isEmpty());
    QVERIFY(editor.Cancelled);
}

void TestEmployeeEdit::positionsListedByNameInStep()
{
    DmFixture fx;
    addPositions(fx);
    TfrmEmployeeEdit editor;
    QVERIFY(editor.ReadyData());
    QStringList names;
    for (int i = 0; i < editor.cmbFuncName->count(); ++i)
        names << editor.cmbFuncName->itemText(i);
    // Pinyin order: bu, si, wen, zong.
    QCOMPARE(names, (QStringList{"部门经理", "司机", "文员", "总经理"}));
    // ListFuncCode runs in step with the list: the code at each index belongs to the name at that
    // index, so 部门经理 has 02, 司机 05 and so on.
    QCOMPARE(editor.ListFuncCode, (QStringList{"02", "05", "04", "01"}));
}

void TestEmployeeEdit::existingRecordLoads()
{
    DmFixture fx;
    addPositions(fx);
    // Sex 1 and state 0 load as 女 and 离职, and the limit 2000 shows with two decimals.
    const int id = addEmployee(fx, "00010002", "刘芳", "0001", "04", 2000, 1, 0);
    TfrmEmployeeEdit editor;
    editor.DepartCode = "0001";
    editor.RecordID = id;
    QVERIFY(editor.ReadyData());

    QCOMPARE(editor.windowTitle(), QStringLiteral("修改职员记录"));
    QCOMPARE(editor.EmpCode, QStringLiteral("00010002"));
    QCOMPARE(editor.FuncCode, QStringLiteral("04"));
    QCOMPARE(editor.EditTrueName->text(), QStringLiteral("刘芳"));
    QCOMPARE(editor.cmbSex->currentText(), QStringLiteral("女"));
    QCOMPARE(editor.cmbZZStu->currentText(), QStringLiteral("离职"));
    QCOMPARE(editor.cmbFuncName->currentText(), QStringLiteral("文员"));
    QCOMPARE(editor.EditMaxLimit->text(), QStringLiteral("2000.00"));
    QCOMPARE(editor.EditTelePhone->text(), QStringLiteral("0571-1"));
    QCOMPARE(editor.EditMobileCode->text(), QStringLiteral("139"));
    QCOMPARE(editor.EditEMail->text(), QStringLiteral("a@b.cn"));
    QCOMPARE(editor.EditAddress->text(), QStringLiteral("杭州"));
    QCOMPARE(editor.EditPostCode->text(), QStringLiteral("310012"));
    QCOMPARE(editor.EditMemo->toPlainText(), QStringLiteral("备注"));
}

void TestEmployeeEdit::listBoxesKeepWhatTheyCannotShow_data()
{
    // Stored values as SQL literals; a pick of -1 leaves the box alone.
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("shownSex");
    QTest::addColumn<QString>("shownState");
    QTest::addColumn<int>("pickSex");
    QTest::addColumn<int>("pickState");
    QTest::addColumn<QString>("storedSex");
    QTest::addColumn<QString>("storedState");

    // A stored value with no entry in the box shows as empty text. Left alone, the save writes
    // back what was stored.
    QTest::newRow("sex 2 left alone") << "2" << "1" << "" << "在职" << -1 << -1 << "2" << "1";
    QTest::newRow("sex NULL left alone") << "NULL" << "0" << "" << "离职" << -1 << -1 << "<null>" << "0";
    QTest::newRow("state NULL left alone") << "0" << "NULL" << "男" << "" << -1 << -1 << "0" << "<null>";
    QTest::newRow("state 7 left alone") << "1" << "7" << "女" << "" << -1 << -1 << "1" << "7";
    QTest::newRow("negative sex left alone") << "-1" << "1" << "" << "在职" << -1 << -1 << "-1" << "1";
    // The box index is the stored value: index 1 stores 1 for sex, and for state index 0 stores 0
    // and index 1 stores 1.
    QTest::newRow("sex 2, 女 picked") << "2" << "1" << "" << "在职" << 1 << -1 << "1" << "1";
    QTest::newRow("state NULL, 离职 picked") << "0" << "NULL" << "男" << "" << -1 << 0 << "0" << "0";
    QTest::newRow("state NULL, 在职 picked") << "0" << "NULL" << "男" << "" << -1 << 1 << "0" << "1";
    QTest::newRow("known values changed") << "0" << "1" << "男" << "在职" << 1 << 0 << "1" << "0";
}

void TestEmployeeEdit::listBoxesKeepWhatTheyCannotShow()
{
    QFETCH(QString, sex);
    QFETCH(QString, state);
    QFETCH(QString, shownSex);
    QFETCH(QString, shownState);
    QFETCH(int, pickSex);
    QFETCH(int, pickState);
    QFETCH(QString, storedSex);
    QFETCH(QString, storedState);

    DmFixture fx;
    addPositions(fx);
    RecordingPrompts prompts;
    const int id = addEmployee(fx, "00010001", "王建国", "0001", "01");
    // Updates the single row, with the values written as SQL literals so that NULL and negative
    // values go in as they are.
    QVERIFY(fx.exec(QStringLiteral("Update TEmployee Set Sex=%1, ZZStu=%2").arg(sex, state)));
    TfrmEmployeeEdit editor;
    editor.DepartCode = "0001";
    editor.RecordID = id;
    QVERIFY(editor.ReadyData());
    QCOMPARE(editor.cmbSex->currentText(), shownSex);
    QCOMPARE(editor.cmbZZStu->currentText(), shownState);

    if (pickSex >= 0)
        editor.cmbSex->setCurrentIndex(pickSex);
    if (pickState >= 0)
        editor.cmbZZStu->setCurrentIndex(pickState);
    // cmdRegClick is called directly, without showing the editor.
    editor.cmdRegClick();
    QVERIFY(prompts.messages().isEmpty());
    QVERIFY(!editor.Cancelled);
    // ifnull turns a stored NULL into <null> so it can be compared as text.
    QCOMPARE(fx.value("Select ifnull(Sex, '<null>') from TEmployee"), storedSex);
    QCOMPARE(fx.value("Select ifnull(ZZStu, '<null>') from TEmployee"), storedState);
}

void TestEmployeeEdit::textsAndLimitKeptWhole_data()
{
    // Values longer or finer than the boxes take for typing, stored by another program or an
    // update; opening and saving the record must not cut or round them.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::newRow("name of 25 characters") << "UserName" << QString(25, QChar(0x5F20));
    QTest::newRow("phone of 40 characters") << "TelePhone" << QString(40, u'1');
    QTest::newRow("address of 60 characters") << "Address" << QString(60, QChar(0x8DEF));
    QTest::newRow("post code of 12 characters") << "PostCode" << QStringLiteral("310012-00001");
    QTest::newRow("remarks of 250 characters") << "Desp" << QString(250, QChar(0x5907));
    QTest::newRow("limit with three decimals") << "MaxLimit" << QStringLiteral("500.555");
}

void TestEmployeeEdit::textsAndLimitKeptWhole()
{
    QFETCH(QString, column);
    QFETCH(QString, stored);
    DmFixture fx;
    addPositions(fx);
    RecordingPrompts prompts;
    const int id = addEmployee(fx, "00010001", "王建国", "0001", "01");
    // Only the limit is a number. Every other value is quoted as an SQL string.
    const QString literal = column == QLatin1String("MaxLimit") ? stored : QLatin1Char('\'') + stored + QLatin1Char('\'');
    QVERIFY(fx.exec(QStringLiteral("Update TEmployee Set %1=%2").arg(column, literal)));
    TfrmEmployeeEdit editor;
    editor.DepartCode = "0001";
    editor.RecordID = id;
    QVERIFY(editor.ReadyData());
    editor.cmdRegClick();
    QVERIFY(prompts.messages().isEmpty());
    QVERIFY(!editor.Cancelled);
    // The stored text must come back exactly, so the save neither cut nor rounded it.
    QCOMPARE(fx.value(QStringLiteral("Select %1 from TEmployee").arg(column)), stored);

    // What the user does type still obeys the box: a changed limit is stored as shown.
    if (column == QLatin1String("MaxLimit")) {
        // ReadyData reloads the saved record before the limit is typed over.
        QVERIFY(editor.ReadyData());
        editor.EditMaxLimit->setText(QStringLiteral("600.5"));
        editor.cmdRegClick();
        // 600.5 is stored as a number and reads back as 600.5.
        QCOMPARE(fx.value(QStringLiteral("Select MaxLimit from TEmployee")), QStringLiteral("600.5"));
    }
}

void TestEmployeeEdit::validationOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // With both missing only the name message appears, so the name is checked first and the check
    // stops there.
    QTest::newRow("no name and no position: the name first") << "" << -1 << "业务员姓名必须输入！" << "EditTrueName";
    QTest::newRow("no name") << "" << 0 << "业务员姓名必须输入！" << "EditTrueName";
    QTest::newRow("no position") << "张三" << -1 << "职位必须指定！" << "cmbFuncName";
}

void TestEmployeeEdit::validationOrder()
{
    QFETCH(QString, name);
    QFETCH(int, position);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    DmFixture fx;
    addPositions(fx);
    RecordingPrompts prompts;
    TfrmEmployeeEdit editor;
    fillNew(editor, "0001", name, position);
    editor.show();
    QApplication::setActiveWindow(&editor);
    // The window must be active for QApplication::focusWidget to report its boxes.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    // Focus starts on the post code box, so its move to the offending box can be seen.
    editor.EditPostCode->setFocus();

    editor.cmdReg->click();
    QCOMPARE(prompts.messages(), QStringList{message});
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QVERIFY(editor.Cancelled);
    QVERIFY(editor.isVisible());
    QVERIFY(editor.EmpCode.isEmpty()); // no code drawn for a record that was not stored
    QCOMPARE(fx.value("Select Count(*) from TEmployee"), QStringLiteral("0"));
}

void TestEmployeeEdit::positionCodeWithoutPositionMustBeChosen()
{
    DmFixture fx;
    addPositions(fx);
    RecordingPrompts prompts;
    // Position code 99 is not in TFunc, so the box shows nothing chosen even though the record has
    // a code.
    const int id = addEmployee(fx, "00010001", "王建国", "0001", "99");
    TfrmEmployeeEdit editor;
    editor.DepartCode = "0001";
    editor.RecordID = id;
    QVERIFY(editor.ReadyData());
    QCOMPARE(editor.cmbFuncName->currentIndex(), -1);
    // The save is refused rather than keeping 99.
    QVERIFY(!editor.SaveData());
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("职位必须指定！")});

    // setCurrentText on a list box selects the item with that text, and the save stores its code,
    // 01.
    editor.cmbFuncName->setCurrentText(QStringLiteral("总经理"));
    QVERIFY(editor.SaveData());
    QCOMPARE(fx.value("Select FuncCode from TEmployee"), QStringLiteral("01"));
}

void TestEmployeeEdit::newEmployeeSaved()
{
    DmFixture fx;
    addPositions(fx);
    RecordingPrompts prompts;
    TfrmEmployeeEdit editor;
    // The quote in the name must reach the table unchanged.
    fillNew(editor, "00010002", "O'Neil 张", 2); // 文员
    editor.cmbSex->setCurrentIndex(1);
    editor.EditTelePhone->setText("0571-88562300");
    editor.EditMobileCode->setText("13758126634");
    editor.EditEMail->setText("oneil@example.cn");
    editor.EditAddress->setText("文三路478号");
    editor.EditPostCode->setText("310012");
    editor.EditMemo->setPlainText("第一行\n第二行");
    editor.cmdRegClick();

    QVERIFY(prompts.messages().isEmpty());
    QVERIFY(!editor.Cancelled);
    // 00010002 has no employees, so the first code is 0001 after it, and EmpCode holds that code
    // after the save.
    QCOMPARE(editor.EmpCode, QStringLiteral("000100020001"));
    db::DataSet row(fx.connection());
    row.setCommandText("Select * from TEmployee");
    row.open();
    QCOMPARE(row.recordCount(), 1);
    auto text = [&](const char *f) { return row.fieldByName(f).asString(); };
    QCOMPARE(text("Code"), QStringLiteral("000100020001"));
    QCOMPARE(text("UserName"), QStringLiteral("O'Neil 张"));
    QCOMPARE(row.fieldByName("Sex").asInteger(), 1);
    QCOMPARE(text("TelePhone"), QStringLiteral("0571-88562300"));
    QCOMPARE(text("MobilePhone"), QStringLiteral("13758126634"));
    QCOMPARE(text("EMail"), QStringLiteral("oneil@example.cn"));
    QCOMPARE(text("Address"), QStringLiteral("文三路478号"));
    QCOMPARE(text("PostCode"), QStringLiteral("310012"));
    QCOMPARE(text("Desp"), QStringLiteral("第一行\n第二行"));
    // The limit box was not touched and the state was not changed, so 0 and 1 (在职) are stored.
    QCOMPARE(row.fieldByName("MaxLimit").asFloat(), 0.0);
    QCOMPARE(row.fieldByName("ZZStu").asInteger(), 1);
    QCOMPARE(text("TypeCode"), QStringLiteral("00010002"));
    QCOMPARE(text("FuncCode"), QStringLiteral("04"));
}

void TestEmployeeEdit::codesDrawnOnSave_data()
{
    QTest::addColumn<QStringList>("existing"); // "TypeCode Code"
    QTest::addColumn<QString>("depart");
    QTest::addColumn<QString>("code");

    QTest::newRow("empty department") << QStringList{} << "00010002" << "000100020001";
    QTest::newRow("after two employees") << QStringList{"0001 00010001", "0001 00010002"} << "0001" << "00010003";
    // Max(Code) over 0001's prefix is 000100010004, from the sub-department. The rest, 00010004,
    // plus one gives 000110005.
    QTest::newRow("five-digit number under a sub-department")
        << QStringList{"0001 00010001", "00010001 000100010004"} << "0001" << "000110005";
}

void TestEmployeeEdit::codesDrawnOnSave()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, depart);
    QFETCH(QString, code);

    DmFixture fx;
    addPositions(fx);
    RecordingPrompts prompts;
    for (const QString &pair : existing)
        addEmployee(fx, pair.section(u' ', 1), "甲", pair.section(u' ', 0), "01");
    TfrmEmployeeEdit editor;
    fillNew(editor, depart, "新人", 0);
    QVERIFY(editor.EmpCode.isEmpty()); // drawn on saving, not on opening
    QVERIFY(editor.SaveData());
    QCOMPARE(fx.value("Select Code from TEmployee Where UserName='新人'"), code);
    QCOMPARE(fx.value("Select TypeCode from TEmployee Where UserName='新人'"), depart);
}

void TestEmployeeEdit::codeThatCannotBeDrawnRefusesTheSave()
{
    DmFixture fx;
    addPositions(fx);
    RecordingPrompts prompts;
    addEmployee(fx, "0001ABCD", "旧", "0001", "01"); // the greatest code reads as no number
    TfrmEmployeeEdit editor;
    fillNew(editor, "0001", "新人", 0);
    editor.cmdRegClick();

    // The store error is shown, and the editor stays cancelled.
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("存储数据发生错误!")});
    QVERIFY(editor.Cancelled);
    QCOMPARE(fx.value("Select Count(*) from TEmployee"), QStringLiteral("1"));
    // No row with an empty code was written.
    QCOMPARE(fx.value("Select Count(*) from TEmployee Where Code=''"), QStringLiteral("0"));
}

void TestEmployeeEdit::existingRecordWithoutCodeGetsOne()
{
    DmFixture fx;
    addPositions(fx);
    // An existing record with an empty code. The empty string does not match like '0002%', so the
    // maximum is 00020003 and the record gets 00020004.
    const int id = addEmployee(fx, "", "无码", "0002", "01");
    addEmployee(fx, "00020003", "乙", "0002", "01");
    TfrmEmployeeEdit editor;
    editor.DepartCode = "0002";
    editor.RecordID = id;
    QVERIFY(editor.ReadyData());
    QVERIFY(editor.EmpCode.isEmpty());
    QVERIFY(editor.SaveData());
    QCOMPARE(fx.value(QStringLiteral("Select Code from TEmployee Where ID=%1").arg(id)), QStringLiteral("00020004"));
    // The code goes to the existing row, and no second row is added.
    QCOMPARE(fx.value("Select Count(*) from TEmployee"), QStringLiteral("2"));
}

void TestEmployeeEdit::limitBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("stored");

    QTest::newRow("left at its initial text") << "" << 0.0; // empty: the box is not touched
    // Cleared to empty, which reads as 0.
    QTest::newRow("emptied") << "<empty>" << 0.0;
    QTest::newRow("only the point") << "." << 0.0;
    QTest::newRow("point and a zero") << ".0" << 0.0;
    // Blanks around a lone point, as an input mask leaves them, also read as 0.
    QTest::newRow("blanks of a mask") << "       .  " << 0.0;
    // Leading blanks are dropped, so '  12.50' is 12.5.
    QTest::newRow("mask-style padded amount") << "  12.50" << 12.5;
    QTest::newRow("natural decimal") << "12.5" << 12.5;
    QTest::newRow("whole number") << "500" << 500.0;
    QTest::newRow("seven digits and two decimals") << "1234567.89" << 1234567.89;
    // A point at either end is accepted: 80. is 80 and .5 is 0.5.
    QTest::newRow("trailing point") << "80." << 80.0;
    QTest::newRow("leading point") << ".5" << 0.5;
}

void TestEmployeeEdit::limitBox()
{
    QFETCH(QString, text);
    QFETCH(double, stored);

    DmFixture fx;
    addPositions(fx);
    TfrmEmployeeEdit editor;
    fillNew(editor, "0001", "张三", 0);
    // The text is set directly here, not typed. Typing is tested in limitBoxTakesNaturalTyping.
    if (text == QLatin1String("<empty>"))
        editor.EditMaxLimit->clear();
    else if (!text.isEmpty())
        editor.EditMaxLimit->setText(text);
    QVERIFY(editor.SaveData());
    QCOMPARE(fx.value("Select MaxLimit from TEmployee").toDouble(), stored);
}

void TestEmployeeEdit::limitBoxTakesNaturalTyping()
{
    DmFixture fx;
    addPositions(fx);
    RecordingPrompts prompts;
    TfrmEmployeeEdit editor;
    fillNew(editor, "0001", "张三", 0);
    QLineEdit *box = editor.EditMaxLimit;

    box->clear();
    QTest::keyClicks(box, "12.5");
    QCOMPARE(box->text(), QStringLiteral("12.5"));
    QCOMPARE(prompts.messages(), QStringList());
    // Each refused key is explained; nothing is dropped without a word.
    box->clear();
    // x, a and - are refused with one message each, and the three digits stay.
    QTest::keyClicks(box, "x1a2-3");
    QCOMPARE(box->text(), QStringLiteral("123"));
    QCOMPARE(prompts.messages(), QStringList(3, kAmountRefused));
    prompts.clear();
    box->clear();
    // The integer part stops at seven digits, 1234567, and the decimals stop at two.
    QTest::keyClicks(box, "123456789.123");
    QCOMPARE(box->text(), QStringLiteral("1234567.12"));
    QCOMPARE(prompts.messages(), QStringList(3, kAmountRefused)); // the 8, the 9, the third decimal
    QVERIFY(editor.SaveData());
    // The cut text is what gets saved.
    QCOMPARE(fx.value("Select MaxLimit from TEmployee").toDouble(), 1234567.12);
}

void TestEmployeeEdit::limitBoxReachedByTabOrClick_data()
{
    QTest::addColumn<QString>("how");
    // Tab from the state list and Shift+Tab from the name box both land on the limit box, so it
    // sits between them in the tab order.
    QTest::newRow("Tab from the state list") << "tab";
    QTest::newRow("Shift+Tab from the name box") << "backtab";
    QTest::newRow("click at the left edge") << "left";
    QTest::newRow("click in the middle") << "middle";
    QTest::newRow("click at the right end") << "right end";
}

// However the box is reached, the limit it shows is selected and what is typed replaces it.
void TestEmployeeEdit::limitBoxReachedByTabOrClick()
{
    QFETCH(QString, how);
    DmFixture fx;
    addPositions(fx);
    RecordingPrompts prompts;
    const int id = addEmployee(fx, "00010002", "刘芳", "0001", "04", 2000);
    TfrmEmployeeEdit editor;
    editor.DepartCode = "0001";
    editor.RecordID = id;
    QVERIFY(editor.ReadyData());
    editor.show();
    // The editor must be active for Tab, Shift+Tab and clicks to move the focus.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QLineEdit *box = editor.EditMaxLimit;
    QCOMPARE(box->text(), QStringLiteral("2000.00"));

    if (how == QLatin1String("tab")) {
        editor.cmbZZStu->setFocus();
        QTest::keyClick(editor.cmbZZStu, Qt::Key_Tab);
    } else if (how == QLatin1String("backtab")) {
        editor.EditTrueName->setFocus();
        QTest::keyClick(editor.EditTrueName, Qt::Key_Backtab, Qt::ShiftModifier);
    } else {
        // Focus is put elsewhere first, so the click gives the box the focus anew.
        editor.EditPostCode->setFocus();
        // x is 2 pixels in from the left edge, the middle, or 3 pixels short of the right edge.
        const int x = how == QLatin1String("left") ? 2 : how == QLatin1String("middle") ? box->width() / 2 : box->width() - 3;
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(x, box->height() / 2));
    }
    QVERIFY(box->hasFocus());
    QCOMPARE(box->selectedText(), QStringLiteral("2000.00"));
    // Typing replaces the selected 2000.00 as a whole.
    QTest::keyClicks(box, "600.5");
    QTest::keyClick(box, Qt::Key_Tab);
    // Leaving the box by Tab shows the value with two decimals, 600.5 as 600.50.
    QCOMPARE(box->text(), QStringLiteral("600.50"));
    QVERIFY(editor.SaveData());
    QCOMPARE(fx.value("Select MaxLimit from TEmployee").toDouble(), 600.5);
    // Neither the selection nor the typing caused a refusal message.
    QCOMPARE(prompts.messages(), QStringList());
}

void TestEmployeeEdit::nameCarriedIntoExpenseRecords()
{
    DmFixture fx;
    addPositions(fx);
    RecordingPrompts prompts;
    const int id = addEmployee(fx, "00010001", "王建国", "0001", "01");
    addEmployee(fx, "00010002", "刘芳", "0001", "04");
    addBill(fx, "00010001", "王建国");
    // A bill with the employee's code but an older name, to show that the rename follows the code
    // and not the old name.
    addBill(fx, "00010001", "旧名字");
    addBill(fx, "00010002", "刘芳");
    // A bill with no employee, which must stay empty.
    addBill(fx, "", "");

    TfrmEmployeeEdit editor;
    editor.DepartCode = "0001";
    editor.RecordID = id;
    QVERIFY(editor.ReadyData());
    editor.EditTrueName->setText("王 O'Hara");
    QVERIFY(editor.SaveData());

    // The quote is doubled in the SQL literal. Both bills with code 00010001 carry the new name.
    QCOMPARE(fx.value("Select Count(*) from TBillDetail Where EmpName='王 O''Hara'"), QStringLiteral("2"));
    QCOMPARE(fx.value("Select EmpName from TBillDetail Where EmpID='00010002'"), QStringLiteral("刘芳"));
    QCOMPARE(fx.value("Select EmpName from TBillDetail Where EmpID=''"), QString());
    QCOMPARE(fx.value("Select UserName from TEmployee Where Code='00010001'"), QStringLiteral("王 O'Hara"));
    // The rename saves over the same row, and no new employee is added.
    QCOMPARE(fx.value("Select Count(*) from TEmployee"), QStringLiteral("2"));

    // A new employee's code may already stand in expense records: they take the name too.
    addBill(fx, "00010003", "");
    TfrmEmployeeEdit added;
    // After 00010001 and 00010002 the new employee draws 00010003, the code the bill above already
    // holds.
    fillNew(added, "0001", "赵敏", 0);
    QVERIFY(added.SaveData());
    QCOMPARE(fx.value("Select EmpName from TBillDetail Where EmpID='00010003'"), QStringLiteral("赵敏"));
    QVERIFY(prompts.messages().isEmpty());
}

void TestEmployeeEdit::openerResults()
{
    DmFixture fx;
    addPositions(fx);
    RecordingPrompts prompts;

    ModalDriver modal;
    modal.whenOpens<TfrmEmployeeEdit>(
        [](TfrmEmployeeEdit *editor) {
            editor->EditTrueName->setText("陈静");
            editor->cmbFuncName->setCurrentIndex(0);
            editor->findChild<QPushButton *>("cmdClose")->click();
        });
    // OpenEmployeeEditor returns false when the editor is closed, even with a name and position
    // filled in, and stores nothing.
    QVERIFY(!OpenEmployeeEditor("0002", -1));
    QVERIFY(modal.seen());
    QCOMPARE(fx.value("Select Count(*) from TEmployee"), QStringLiteral("0"));

    modal.whenOpens<TfrmEmployeeEdit>(
        [](TfrmEmployeeEdit *editor) {
            editor->EditTrueName->setText("陈静");
            editor->cmbFuncName->setCurrentIndex(0);
            editor->findChild<QPushButton *>("cmdReg")->click();
        });
    // A save makes it return true. The first employee of 0002 gets 00020001.
    QVERIFY(OpenEmployeeEditor("0002", -1));
    QVERIFY(modal.seen());
    QCOMPARE(fx.value("Select Code from TEmployee Where UserName='陈静'"), QStringLiteral("00020001"));
}

void TestEmployeeEdit::loadFailure()
{
    DmFixture fx;
    RecordingPrompts prompts;
    // Without TFunc the position list cannot load, so ReadyData fails with the local read error.
    QVERIFY(fx.exec("Drop Table TFunc"));
    TfrmEmployeeEdit editor;
    QVERIFY(!editor.ReadyData());
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("读取本地数据发生错误！")});
    // The opener also returns false, so the caller sees a load failure the same way as a cancel.
    QVERIFY(!OpenEmployeeEditor("0001", -1));
}

void TestEmployeeEdit::enterMovesOn()
{
    DmFixture fx;
    addPositions(fx);
    TfrmEmployeeEdit editor;
    editor.DepartCode = "0001";
    QVERIFY(editor.ReadyData());
    editor.show();
    QApplication::setActiveWindow(&editor);
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    // QTRY_COMPARE retries until the focus has settled instead of checking once.
    QTRY_COMPARE(QApplication::focusWidget(), editor.EditTrueName); // the name box has the focus

    // Enter in the name box moves to the next box, the sex list, without saving.
    QTest::keyClick(editor.EditTrueName, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), editor.cmbSex);

    // In the remarks a plain Enter is a new line; Ctrl+Enter moves on to the position.
    editor.EditMemo->setFocus();
    QTest::keyClicks(editor.EditMemo, "a");
    QTest::keyClick(editor.EditMemo, Qt::Key_Return);
    QTest::keyClicks(editor.EditMemo, "b");
    QCOMPARE(editor.EditMemo->toPlainText(), QStringLiteral("a\nb"));
    QTest::keyClick(editor.EditMemo, Qt::Key_Return, Qt::ControlModifier);
    // The position list follows the remarks, and Cancelled still being true shows that no save
    // happened.
    QTRY_COMPARE(QApplication::focusWidget(), editor.cmbFuncName);
    QVERIFY(editor.Cancelled);
}

// Tabbing to "保存" and pressing Enter saves; it does not move on to "取消".
void TestEmployeeEdit::enterOnSaveSaves()
{
    DmFixture fx;
    addPositions(fx);
    RecordingPrompts prompts;
    TfrmEmployeeEdit editor;
    // Index 1 by name order is 司机.
    fillNew(editor, "0001", QStringLiteral("王五"), 1);
    editor.show();
    QApplication::setActiveWindow(&editor);
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    editor.cmdReg->setFocus();
    // QTRY_VERIFY waits until the save started by the key has cleared Cancelled.
    QTest::keyClick(editor.cmdReg, Qt::Key_Return);
    QTRY_VERIFY(!editor.Cancelled);
    QCOMPARE(fx.value("Select UserName from TEmployee"), QStringLiteral("王五"));
    QVERIFY(prompts.messages().isEmpty());
}

void TestEmployeeEdit::saveOfAnEmployeeDeletedMeanwhileFails()
{
    DmFixture fx;
    addPositions(fx);
    const int id = addEmployee(fx, "00010002", "刘芳", "0001", "04");
    RecordingPrompts prompts;
    TfrmEmployeeEdit editor;
    editor.DepartCode = "0001";
    editor.RecordID = id;
    QVERIFY(editor.ReadyData());
    editor.show();

    db::Connection other; // a second program on the same file
    other.setConnectionString(fx.folder.databasePath());
    other.open();
    // The row is deleted after the editor loaded it, so the save has nothing to update.
    other.execute(QStringLiteral("Delete from TEmployee"));

    editor.EditTrueName->setText(QStringLiteral("刘芳芳"));
    QTest::mouseClick(editor.cmdReg, Qt::LeftButton);
    // The save reports the store error instead of inserting the record again.
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("存储数据发生错误!")});
    QVERIFY(editor.Cancelled);
    QVERIFY(editor.isVisible());
    // The editor stays open with what the user typed.
    QCOMPARE(editor.EditTrueName->text(), QStringLiteral("刘芳芳"));
    // The deleted row is not recreated.
    QCOMPARE(fx.value("Select count(*) from TEmployee"), QStringLiteral("0"));
}

// Two bookkeepers edit one employee: one the telephone, the other the name. Both changes stay.
void TestEmployeeEdit::saveKeepsWhatAnotherProgramChanged()
{
    DmFixture fx;
    addPositions(fx);
    const int id = addEmployee(fx, "00010002", "刘芳", "0001", "04", 2000);
    RecordingPrompts prompts;
    TfrmEmployeeEdit editor;
    editor.DepartCode = "0001";
    editor.RecordID = id;
    QVERIFY(editor.ReadyData());

    db::Connection other;
    other.setConnectionString(fx.folder.databasePath());
    other.open();
    // Changes the telephone and the limit after the editor has loaded 0571-1 and 2000.
    other.execute(QStringLiteral("Update TEmployee Set TelePhone='0571-9', MaxLimit=3000"));

    editor.EditTrueName->setText(QStringLiteral("刘芳芳"));
    QTest::mouseClick(editor.cmdReg, Qt::LeftButton);
    QVERIFY(prompts.messages().isEmpty());
    QVERIFY(!editor.Cancelled);
    QCOMPARE(fx.value("Select UserName from TEmployee"), QStringLiteral("刘芳芳"));
    // The boxes the user left alone still hold the old values, yet the save does not write them
    // over the other program's changes.
    QCOMPARE(fx.value("Select TelePhone from TEmployee"), QStringLiteral("0571-9"));
    QCOMPARE(fx.value("Select MaxLimit from TEmployee").toDouble(), 3000.0);
}

QTEST_MAIN(TestEmployeeEdit)
#include "tst_EmployeeEdit.moc"
