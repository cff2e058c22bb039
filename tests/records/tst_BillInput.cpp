// The expense entry dialog: new and changed records, the order of its checks, the limit
// question with the limit as stored, the single spaces, the time of day stored, a refused save
// that keeps the input, the keyboard, and the amount typed with the mouse and keys as a user does.
#include "DmFixture.h"
#include "ModalDriver.h"
#include "RecordingPrompts.h"

#include "masterdata/uEmployee.h"
#include "platform/db/DataSet.h"
#include "records/uBillInput.h"

#include "TreeShape.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Seeds two top-level departments, one expense category, one job and four active employees whose
// MaxLimit values are 500, 0, NULL and 500.5, which are the cases limitCheck needs. A failing
// QVERIFY here marks the test failed but returns only from this helper, so the calling test
// carries on with incomplete data.
void addMasterData(DmFixture &fx)
{
    QVERIFY(fx.exec("Insert into TEmpClass (TypeCode, ParTypeCode, TypeName, nLeveal) Values('0001','','行政部',0),('0002','','车队',0)"));
    QVERIFY(fx.exec("Insert into TCustClass (TypeCode, ParTypeCode, TypeName, nLeveal) Values('0001','','办公费',0)"));
    QVERIFY(fx.exec("Insert into TFunc (FuncCode, FuncName) Values('01','文员')"));
    QVERIFY(fx.exec("Insert into TEmployee (Code, UserName, TypeCode, FuncCode, MaxLimit, ZZStu) Values"
                    "('00010001','张三','0001','01',500,1),('00010002','李四','0001','01',0,1),"
                    "('00010003','王五','0001','01',NULL,1),('00010004','赵六','0001','01',500.5,1)"));
}

// A new record with category and department chosen, as the pickers would leave it.
void fillNew(TfrmBillInput &dialog, const QString &empCode, const QString &empName, const QString &amount)
{
    // ReadyData(-1) prepares a new record, so it runs before the picks below are set. Each pick is
    // set twice, once as the code the save checks and stores, once as the name shown in the box
    // and stored in DepartName, CustName and EmpName.
    QVERIFY(dialog.ReadyData(-1));
    dialog.SelCustCode = QStringLiteral("0001");
    dialog.EditCustType->setText(QStringLiteral("办公费"));
    dialog.SelDepartCode = QStringLiteral("0001");
    dialog.EditDepart->setText(QStringLiteral("行政部"));
    // An empty empCode stands for no employee, and then limitCheck expects no question.
    dialog.SelEmpCode = empCode;
    dialog.EditEmp->setText(empName);
    // The amount goes in as raw text. An empty string is stored as Total 0, as
    // blankAmountAndEmptyTextsStored shows.
    dialog.EditTotal->setText(amount);
}

int billCount(DmFixture &fx)
{
    // Tests compare this with 0 or 1, so they rely on each new DmFixture starting with no bills.
    return fx.value(QStringLiteral("Select Count(*) from TBillDetail")).toInt();
}

// The one message expected each time the amount box refuses a key or a paste.
const QString kAmountRefused = QStringLiteral("金额只能输入0～9999999.99之间的数字，最多两位小数！");

// A point in the amount box: "left", "middle" or "right end".
QPoint pointIn(const QLineEdit *box, const QString &where)
{
    // Half the height puts the click on the text line. For a box 100 pixels wide, "left" gives x
    // 2, "middle" gives x 50 and "right end" gives x 97. Any other word also falls through to the
    // right end.
    const int y = box->height() / 2;
    if (where == QLatin1String("left"))
        return QPoint(2, y);
    if (where == QLatin1String("middle"))
        return QPoint(box->width() / 2, y);
    return QPoint(box->width() - 3, y);
}

// The entry dialog shown and active on a new record (`held` < 0) or on a stored one holding
// `held`, with the focus in the contract box, as a user would find it before reaching the amount.
qint64 openForTyping(DmFixture &fx, TfrmBillInput &dialog, double held)
{
    // The id stays -1 for a new record. Callers test for -2, which this helper returns on any
    // failure.
    qint64 id = -1;
    if (held >= 0) {
        // The stored Total is the one the box must show on opening, e.g. 1234.5 shows as 1234.50
        // (checked in amountTypedAfterAClick).
        if (!fx.exec(QStringLiteral("Insert into TBillDetail (OcrDate, DepartCode, CustCode, Total, DepartName, CustName) "
                                    "Values('2024-05-06 10:00:00','0001','0001',%1,'行政部','办公费')")
                         .arg(held)))
            return -2;
        // The row just inserted is the only one, so the query needs no condition.
        id = fx.value(QStringLiteral("Select ID from TBillDetail")).toLongLong();
    }
    // The helper returns a value, and QVERIFY returns void, so failures are reported as -2
    // instead.
    if (!dialog.ReadyData(id))
        return -2;
    // Only the codes are set, because the save checks codes and not the shown names. No employee
    // is set, so no limit question can come up.
    dialog.SelCustCode = QStringLiteral("0001");
    dialog.SelDepartCode = QStringLiteral("0001");
    // The window must be shown and active before clicks and key presses can move the focus into
    // its boxes.
    dialog.show();
    if (!QTest::qWaitForWindowActive(&dialog))
        return -2;
    // With the focus elsewhere first, the click on the amount box is what brings the focus into
    // it.
    dialog.EditContractNo->setFocus();
    return id;
}

} // namespace

// Each slot builds its own DmFixture and RecordingPrompts, so no table rows or recorded messages
// carry over from one test to the next.
class TestBillInput : public QObject {
    Q_OBJECT
private slots:
    void newRecordCaptionAndChoices();
    void checksInOrder_data();
    void checksInOrder();
    void limitCheck_data();
    void limitCheck();
    void savedRecordHoldsWhatWasTyped();
    void blankAmountAndEmptyTextsStored();
    void changedRecordLoadsAndKeepsItsId();
    void recordDeletedElsewhereBecomesNew();
    void refusedSaveKeepsInputAndRetries();
    void departmentAloneClearsTheEmployee();
    void keyboard();
    void amountTypedAfterAClick_data();
    void amountTypedAfterAClick();
    void amountThatDoesNotFitIsRefused_data();
    void amountThatDoesNotFitIsRefused();
    void pickersOpenFromTheKeyboard_data();
    void pickersOpenFromTheKeyboard();
    void openerResult();
};

void TestBillInput::newRecordCaptionAndChoices()
{
    DmFixture fx;
    RecordingPrompts prompts;
    // Three bills give the dialog's choice lists their content: a single-space provider, a
    // provider stored twice and two distinct pay styles.
    QVERIFY(fx.exec("Insert into TBillDetail (OcrDate, Provider, PayStyle, Total) Values"
                    "('2024-01-01 08:00:00',' ','现金',1),('2024-01-02 08:00:00','滴滴出行','转账',2),"
                    "('2024-01-03 08:00:00','滴滴出行','现金',3)"));
    TfrmBillInput dialog;
    QVERIFY(dialog.ReadyData(-1));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("新增费用发生纪录"));
    // A dialog starts as Cancelled and stays so until a save succeeds.
    QVERIFY(dialog.Cancelled);
    // A counterparty stored as one space is offered as a choice again.
    QStringList companies;
    for (int i = 0; i < dialog.cmbComp->count(); ++i)
        companies << dialog.cmbComp->itemText(i);
    // Three rows yield two choices, so duplicates are merged, and the single space is kept as its
    // own entry.
    QCOMPARE(companies, (QStringList{" ", "滴滴出行"}));
    QCOMPARE(dialog.cmbPayStyle->count(), 2);
    QCOMPARE(dialog.dtOcr->date(), QDate::currentDate());
    // A new record leaves the dataset in Insert state, and cmdRegClick posts that insert.
    QCOMPARE(dialog.dsQuery->state(), db::DataSet::State::Insert);
}

void TestBillInput::checksInOrder_data()
{
    QTest::addColumn<bool>("category");
    QTest::addColumn<bool>("department");
    QTest::addColumn<QString>("message");
    // With both picks missing only the category message comes, so the checks stop at the first one
    // that fails.
    QTest::newRow("nothing chosen: the category first") << false << false << "请选择费用类型！";
    QTest::newRow("no category") << false << true << "请选择费用类型！";
    QTest::newRow("no department") << true << false << "请选择发生部门！";
}

void TestBillInput::checksInOrder()
{
    QFETCH(bool, category);
    QFETCH(bool, department);
    QFETCH(QString, message);
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    TfrmBillInput dialog;
    // The amount 12.5 is valid and there is no employee, so only the two picks can stop the save.
    fillNew(dialog, QString(), QString(), QStringLiteral("12.5"));
    if (!category)
        dialog.SelCustCode.clear();
    if (!department)
        dialog.SelDepartCode.clear();
    // cmdRegClick is called directly on a dialog that was never shown, and RecordingPrompts
    // records its message.
    dialog.cmdRegClick();
    QCOMPARE(prompts.messages(), QStringList{message});
    QVERIFY(dialog.Cancelled);
    QCOMPARE(billCount(fx), 0);
}

void TestBillInput::limitCheck_data()
{
    QTest::addColumn<QString>("empCode");
    QTest::addColumn<QString>("empName");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("question"); // "" = no question
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("saved");
    // The question includes the limit inside its text, and "\r" splits it into two lines.
    const QString over500 = QStringLiteral("您输入的费用已经大于该职员的默认费用额度：500\r是否继续保存？");
    // The question comes only when the amount is strictly above the limit. 500 and 500.00 equal
    // 500, and 500.01 is one cent above it.
    QTest::newRow("equal to the limit passes") << "00010001" << "张三" << "500" << "" << true << true;
    QTest::newRow("500.00 equals the limit") << "00010001" << "张三" << "500.00" << "" << true << true;
    QTest::newRow("one cent above asks, Yes saves") << "00010001" << "张三" << "500.01" << over500 << true << true;
    QTest::newRow("one cent above asks, No keeps the dialog") << "00010001" << "张三" << "500.01" << over500 << false << false;
    // The limit 500.5 appears in the question just as stored, not reformatted to two decimals.
    QTest::newRow("limit as stored, not as 0.00") << "00010004" << "赵六" << "600"
                                                    << "您输入的费用已经大于该职员的默认费用额度：500.5\r是否继续保存？" << false << false;
    // A limit of 0 or NULL, no employee code, or a code missing from TEmployee all skip the check,
    // however large the amount.
    QTest::newRow("limit 0 is no limit") << "00010002" << "李四" << "1234567.89" << "" << true << true;
    QTest::newRow("empty limit is no limit") << "00010003" << "王五" << "9999" << "" << true << true;
    QTest::newRow("no employee, no check") << "" << "" << "9999999.99" << "" << true << true;
    QTest::newRow("unknown employee, no check") << "09990001" << "旧人" << "9999" << "" << true << true;
}

void TestBillInput::limitCheck()
{
    QFETCH(QString, empCode);
    QFETCH(QString, empName);
    QFETCH(QString, amount);
    QFETCH(QString, question);
    QFETCH(bool, answer);
    QFETCH(bool, saved);
    DmFixture fx;
    RecordingPrompts prompts;
    // The answer is queued for every row but used only when a question is asked.
    prompts.confirmAnswers.enqueue(answer);
    addMasterData(fx);
    TfrmBillInput dialog;
    fillNew(dialog, empCode, empName, amount);
    dialog.cmdRegClick();
    // texts("confirm") holds only the questions, so an empty list means nothing was asked.
    QCOMPARE(prompts.texts(QStringLiteral("confirm")), question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(!dialog.Cancelled, saved);
    QCOMPARE(billCount(fx), saved ? 1 : 0);
    QCOMPARE(dialog.EditTotal->text(), amount); // the input stays as typed
    if (saved)
        QCOMPARE(fx.value(QStringLiteral("Select Total from TBillDetail")).toDouble(), amount.toDouble());
}

void TestBillInput::savedRecordHoldsWhatWasTyped()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    TfrmBillInput dialog;
    // The time is taken after the dialog is built and before ReadyData, and the check at the end
    // allows two seconds either way.
    const QTime created = QTime::currentTime();
    fillNew(dialog, QStringLiteral("00010001"), QStringLiteral("张三"), QStringLiteral("12.5"));
    dialog.EditContractNo->setText(QStringLiteral("00123"));
    // The provider and pay style are editable combos. The quote in the provider must reach the
    // table as typed.
    dialog.cmbComp->setEditText(QStringLiteral("O'Neil 商行"));
    dialog.cmbPayStyle->setEditText(QStringLiteral("现金"));
    dialog.dtOcr->setDate(QDate(2024, 3, 31));
    dialog.EditDesp->setPlainText(QStringLiteral("第一行\n第二行"));
    dialog.cmdRegClick();
    QVERIFY(!dialog.Cancelled);
    // A separate DataSet on the fixture's connection reads the row back so fields can be looked up
    // by name.
    db::DataSet row(fx.connection());
    row.setCommandText(QStringLiteral("Select * from TBillDetail"));
    row.open();
    QCOMPARE(row.recordCount(), 1);
    auto text = [&](const char *field) { return row.fieldByName(QString::fromLatin1(field)).asString(); };
    QCOMPARE(text("DepartCode"), QStringLiteral("0001"));
    QCOMPARE(text("EmpID"), QStringLiteral("00010001"));
    QCOMPARE(text("CustCode"), QStringLiteral("0001"));
    // 12.5 is exact in binary, so an exact float compare holds.
    QCOMPARE(row.fieldByName(QStringLiteral("Total")).asFloat(), 12.5);
    QCOMPARE(text("DepartName"), QStringLiteral("行政部"));
    QCOMPARE(text("EmpName"), QStringLiteral("张三"));
    QCOMPARE(text("CustName"), QStringLiteral("办公费"));
    QCOMPARE(text("ContractNo"), QStringLiteral("00123"));
    QCOMPARE(text("Provider"), QStringLiteral("O'Neil 商行"));
    QCOMPARE(text("PayStyle"), QStringLiteral("现金"));
    QCOMPARE(text("Desp"), QStringLiteral("第一行\n第二行"));
    // The picked day with the time of day at which the dialog was made.
    const QDateTime stored = row.fieldByName(QStringLiteral("OcrDate")).asDateTime();
    QCOMPARE(stored.date(), QDate(2024, 3, 31));
    QVERIFY(qAbs(stored.time().secsTo(created)) <= 2);
}

void TestBillInput::blankAmountAndEmptyTextsStored()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    TfrmBillInput dialog;
    fillNew(dialog, QString(), QString(), QString());
    dialog.cmdRegClick();
    QVERIFY(!dialog.Cancelled);
    // An empty amount box is stored as 0.
    QCOMPARE(fx.value(QStringLiteral("Select Total from TBillDetail")), QStringLiteral("0"));
    // In SQLite, concatenating with NULL yields NULL, so getting this text back proves that none
    // of the four fields is NULL. The contract and provider are stored as one space, and the
    // employee code and name as empty strings.
    QCOMPARE(fx.value(QStringLiteral("Select '[' || ContractNo || '][' || Provider || '][' || EmpID || '][' || EmpName || ']' from TBillDetail")),
             QStringLiteral("[ ][ ][][]"));
    // The contract box itself is left holding the single space after the save.
    QCOMPARE(dialog.EditContractNo->text(), QStringLiteral(" "));
}

void TestBillInput::changedRecordLoadsAndKeepsItsId()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    // The bill is dated on a leap day at the last second and has a seven-digit amount, to test how
    // the dialog loads the date and formats the amount.
    QVERIFY(fx.exec("Insert into TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total, Desp, DepartName, EmpName, CustName, "
                    "ContractNo, Provider, PayStyle) Values('2024-02-29 23:59:59','0001','00010001','0001',1234567.8,'备注',"
                    "'行政部','张三','办公费','HT-1','滴滴出行','转账')"));
    const qint64 id = fx.value(QStringLiteral("Select ID from TBillDetail")).toLongLong();
    TfrmBillInput dialog;
    QVERIFY(dialog.ReadyData(id));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("修改费用发生记录"));
    // The stored 1234567.8 is shown with two decimals.
    QCOMPARE(dialog.EditTotal->text(), QStringLiteral("1234567.80"));
    QCOMPARE(dialog.dtOcr->date(), QDate(2024, 2, 29));
    QCOMPARE(dialog.EditCustType->text(), QStringLiteral("办公费"));
    QCOMPARE(dialog.EditEmp->text(), QStringLiteral("张三"));
    QCOMPARE(dialog.cmbComp->currentText(), QStringLiteral("滴滴出行"));
    QCOMPARE(dialog.cmbPayStyle->currentText(), QStringLiteral("转账"));
    // The employee code is loaded from EmpID, so saving without picking again keeps the employee.
    QCOMPARE(dialog.SelEmpCode, QStringLiteral("00010001"));
    dialog.EditTotal->setText(QStringLiteral("300"));
    // 300 is below this employee's limit of 500, so no question interrupts the save.
    dialog.cmdRegClick();
    QVERIFY(!dialog.Cancelled);
    // The count stays 1 and the row with the loaded ID holds 300, so the save updated the record
    // and did not insert a new one.
    QCOMPARE(billCount(fx), 1);
    QCOMPARE(fx.value(QStringLiteral("Select Total from TBillDetail where ID=%1").arg(id)).toDouble(), 300.0);
    // The day stays; the time of day becomes the dialog's.
    QVERIFY(fx.value(QStringLiteral("Select OcrDate from TBillDetail")).startsWith(QStringLiteral("2024-02-29 ")));
}

void TestBillInput::recordDeletedElsewhereBecomesNew()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    QVERIFY(fx.exec("Insert into TBillDetail (OcrDate, DepartCode, CustCode, Total) Values('2024-01-01 08:00:00','0001','0001',5)"));
    const qint64 id = fx.value(QStringLiteral("Select ID from TBillDetail")).toLongLong();
    QVERIFY(fx.exec("Delete from TBillDetail"));
    TfrmBillInput dialog;
    // The picks are set before the second ReadyData. The save below passes the category and
    // department checks, which shows that ReadyData(id) left the pick codes in place.
    fillNew(dialog, QString(), QString(), QStringLiteral("7"));
    // ReadyData on an ID that no longer exists still returns true and switches to a new record, as
    // the title shows.
    QVERIFY(dialog.ReadyData(id));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("新增费用发生纪录"));
    dialog.cmdRegClick();
    QVERIFY(!dialog.Cancelled);
    QCOMPARE(billCount(fx), 1);
    // The bill is stored as a new row with an ID other than the deleted one.
    QVERIFY(fx.value(QStringLiteral("Select ID from TBillDetail")).toLongLong() != id);
}

void TestBillInput::refusedSaveKeepsInputAndRetries()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    // RAISE(ABORT) makes every insert into TBillDetail fail at the database, after all the
    // dialog's own checks have passed.
    QVERIFY(fx.exec("CREATE TRIGGER refuse BEFORE INSERT ON TBillDetail BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TfrmBillInput dialog;
    fillNew(dialog, QString(), QString(), QStringLiteral("88.8"));
    dialog.EditDesp->setPlainText(QStringLiteral("留着"));
    dialog.cmdRegClick();
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("保存数据发生错误！")});
    // The refused save leaves Cancelled true, so a caller would treat the dialog as not saved.
    QVERIFY(dialog.Cancelled);
    QCOMPARE(dialog.EditTotal->text(), QStringLiteral("88.8"));
    QCOMPARE(dialog.EditDesp->toPlainText(), QStringLiteral("留着"));
    // The dataset is still in Insert state, so the next cmdRegClick retries the same insert with
    // the kept input.
    QCOMPARE(dialog.dsQuery->state(), db::DataSet::State::Insert);

    QVERIFY(fx.exec("DROP TRIGGER refuse"));
    dialog.cmdRegClick();
    QVERIFY(!dialog.Cancelled);
    // Once the trigger is gone, the retry stores exactly one row, with the remarks that were kept.
    QCOMPARE(billCount(fx), 1);
    QCOMPARE(fx.value(QStringLiteral("Select Desp from TBillDetail")), QStringLiteral("留着"));
}

void TestBillInput::departmentAloneClearsTheEmployee()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    TfrmBillInput dialog;
    fillNew(dialog, QStringLiteral("00010001"), QStringLiteral("张三"), QStringLiteral("1"));
    // ModalDriver runs the given handler when a window of that type opens modally, so sbEmpClick
    // returns once the handler has closed the picker.
    ModalDriver modal;
    modal.whenOpens<TfrmEmployee>([](TfrmEmployee *form) {
        // A department node is selected instead of an employee. ItemNamed finds the tree item by
        // its shown text.
        form->Tree->setCurrentItem(ItemNamed(form->Tree, QStringLiteral("车队")));
        form->findChild<QToolButton *>(QStringLiteral("sbSelect"))->click();
    });
    dialog.sbEmpClick();
    QVERIFY(modal.seen());
    // 0002 is the code addMasterData gave the second department.
    QCOMPARE(dialog.SelDepartCode, QStringLiteral("0002"));
    QCOMPARE(dialog.EditDepart->text(), QStringLiteral("车队"));
    // Picking only a department empties both the employee code and the employee name, so the save
    // would store no employee.
    QCOMPARE(dialog.SelEmpCode, QString());
    QCOMPARE(dialog.EditEmp->text(), QString());

    // A picker closed without a choice changes nothing.
    modal.whenOpens<TfrmEmployee>([](TfrmEmployee *form) { form->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click(); });
    dialog.sbEmpClick();
    QVERIFY(modal.seen());
    // The department from the first pick is unchanged after the picker was closed without a
    // choice.
    QCOMPARE(dialog.EditDepart->text(), QStringLiteral("车队"));
}

void TestBillInput::keyboard()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    TfrmBillInput dialog;
    // Focus and key handling need a shown, active window, unlike the direct cmdRegClick calls in
    // the other tests.
    QVERIFY(dialog.ReadyData(-1));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Enter moves on; in the remarks only Ctrl+Enter does.
    dialog.EditContractNo->setFocus();
    QTest::keyClick(dialog.EditContractNo, Qt::Key_Return);
    // An editable combo hands its focus to its inner line edit, so either widget counts. QTRY
    // waits in case the focus moves after the key event returns.
    QTRY_VERIFY(dialog.cmbComp->hasFocus() || dialog.cmbComp->isAncestorOf(QApplication::focusWidget()));
    dialog.EditDesp->setFocus();
    QTest::keyClick(dialog.EditDesp, Qt::Key_Return);
    // Enter in the remarks keeps the focus there, so the box does not move on as the other boxes
    // do.
    QVERIFY(dialog.EditDesp->hasFocus());
    QVERIFY(dialog.isVisible()); // Enter never pressed the save button
    QCOMPARE(billCount(fx), 0);
    // Esc is cancel: nothing stored.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.Cancelled);
    QCOMPARE(billCount(fx), 0);
}

void TestBillInput::amountTypedAfterAClick_data()
{
    // A held amount of 1234.5 makes the box start with 1234.50, which the typing must replace.
    QTest::addColumn<double>("held"); // the stored record's amount; -1 for a new record
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The typed text replaces the whole old content wherever the click lands. For example, holding
    // 1234.50, a click at the left edge and typing 500 gives 500.00, not 5001234.50.
    QTest::newRow("new record, left edge, 500") << -1.0 << "left" << "500" << "500.00";
    QTest::newRow("new record, middle, 500") << -1.0 << "middle" << "500" << "500.00";
    QTest::newRow("new record, right end, 500") << -1.0 << "right end" << "500" << "500.00";
    QTest::newRow("new record, left edge, 12.5") << -1.0 << "left" << "12.5" << "12.50";
    QTest::newRow("new record, right end, 12.5") << -1.0 << "right end" << "12.5" << "12.50";
    QTest::newRow("new record, middle, seven digits and two decimals") << -1.0 << "middle" << "1234567.89" << "1234567.89";
    // A leading point is accepted and fills in the zero: ".5" shows as 0.50.
    QTest::newRow("new record, right end, leading point") << -1.0 << "right end" << ".5" << "0.50";
    QTest::newRow("holding 1234.5, left edge, 500") << 1234.5 << "left" << "500" << "500.00";
    QTest::newRow("holding 1234.5, middle, 12.5") << 1234.5 << "middle" << "12.5" << "12.50";
    QTest::newRow("holding 1234.5, right end, seven digits") << 1234.5 << "right end" << "1234567.89" << "1234567.89";
    QTest::newRow("holding 1234.5, right end, 0") << 1234.5 << "right end" << "0" << "0.00";
}

// Wherever the click lands, what is typed replaces the amount; left, it shows two decimals,
// and that is what the save stores.
void TestBillInput::amountTypedAfterAClick()
{
    QFETCH(double, held);
    QFETCH(QString, where);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    TfrmBillInput dialog;
    const qint64 id = openForTyping(fx, dialog, held);
    // -2 is openForTyping's failure value. -1 is a valid result for a new record.
    QVERIFY(id != -2);
    QLineEdit *box = dialog.EditTotal;
    QCOMPARE(box->text(), held < 0 ? QStringLiteral("0.00") : QStringLiteral("1234.50"));

    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, pointIn(box, where));
    QVERIFY(box->hasFocus());
    QTest::keyClicks(box, typed);
    // The amount is reformatted to two decimals only when the focus leaves the box, so Tab comes
    // before the text check.
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(!box->hasFocus());
    QCOMPARE(box->text(), shown);

    dialog.cmdRegClick();
    // No message shows that no key typed in this row was refused.
    QCOMPARE(prompts.messages(), QStringList());
    QVERIFY(!dialog.Cancelled);
    QCOMPARE(billCount(fx), 1);
    // The save stores the shown value, e.g. "0.50" read back as 0.5.
    QCOMPARE(fx.value(QStringLiteral("Select Total from TBillDetail")).toDouble(), shown.toDouble());
    // For a stored record the same ID must be updated, not a new row inserted.
    if (id >= 0)
        QCOMPARE(fx.value(QStringLiteral("Select ID from TBillDetail")).toLongLong(), id);
}

void TestBillInput::amountThatDoesNotFitIsRefused_data()
{
    // Every row starts from a stored 1234.50 and a click in the middle of the box.
    QTest::addColumn<QString>("typed");  // keys typed after the click
    QTest::addColumn<QString>("pasted"); // then pasted with Ctrl+V, when not empty
    QTest::addColumn<QString>("shown");  // once the box is left
    // Each refused key or paste is dropped while the accepted input stays. For example, 12345678
    // keeps 1234567 and shows 1234567.00, and 12.345 keeps 12.34.
    QTest::newRow("an eighth integer digit") << "12345678" << "" << "1234567.00";
    QTest::newRow("a third decimal") << "12.345" << "" << "12.34";
    // A first key that is refused leaves the old 1234.50 untouched.
    QTest::newRow("a minus sign") << "-" << "" << "1234.50";
    QTest::newRow("a letter after the digits") << "5a" << "" << "5.00";
    QTest::newRow("a decimal comma") << "12," << "" << "12.00";
    QTest::newRow("a second point") << "1.2." << "" << "1.20";
    // A paste that does not fit is refused as a whole, and the box keeps 1234.50. Nothing is
    // trimmed to fit.
    QTest::newRow("pasting twelve integer digits and three decimals") << "" << "123456789012.345" << "1234.50";
    QTest::newRow("pasting a third decimal over the selection") << "" << "1234567.899" << "1234.50";
    QTest::newRow("pasting a negative amount") << "" << "-500" << "1234.50";
    // The pasted digits are joined with the 12 already typed, which makes nine integer digits, so
    // the paste is refused and 12 stays.
    QTest::newRow("pasting behind typed digits") << "12" << "3456789" << "12.00";
}

// What does not fit is refused as it is typed or pasted, with the reason; the box keeps what it
// held, nothing is cut to fit, and the save stores what the box then shows.
void TestBillInput::amountThatDoesNotFitIsRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    TfrmBillInput dialog;
    // A stored record with no employee, so the save below is never stopped by a limit question.
    QVERIFY(openForTyping(fx, dialog, 1234.5) >= 0);
    QLineEdit *box = dialog.EditTotal;

    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, pointIn(box, QStringLiteral("middle")));
    QTest::keyClicks(box, typed);
    if (!pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
    // Exactly one message per row, even when some keys were accepted before the refused one.
    QCOMPARE(prompts.messages(), QStringList{kAmountRefused});
    // The focus stays in the amount box after the message, so the user can correct the amount at
    // once.
    QVERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(box->text(), shown);

    dialog.cmdRegClick();
    QVERIFY(!dialog.Cancelled);
    // The save stores what the box shows after the refusal, e.g. 1234567.00 or 12.34.
    QCOMPARE(fx.value(QStringLiteral("Select Total from TBillDetail")).toDouble(), shown.toDouble());
}

void TestBillInput::pickersOpenFromTheKeyboard_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    // Key and modifiers are kept as ints in the table and turned back into Qt types where the key
    // is sent.
    QTest::newRow("F4 in the category box") << "EditCustType" << int(Qt::Key_F4) << int(Qt::NoModifier) << true;
    QTest::newRow("space in the category box") << "EditCustType" << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    QTest::newRow("Alt+Down in the department box") << "EditDepart" << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
    QTest::newRow("space in the employee box") << "EditEmp" << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    // In the contract box F4 also opens a picker, but space is typed as text.
    QTest::newRow("F4 in the contract box") << "EditContractNo" << int(Qt::Key_F4) << int(Qt::NoModifier) << true;
    QTest::newRow("space in the contract box is typed") << "EditContractNo" << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
    QTest::newRow("a letter opens nothing") << "EditDepart" << int(Qt::Key_A) << int(Qt::NoModifier) << false;
}

void TestBillInput::pickersOpenFromTheKeyboard()
{
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    TfrmBillInput dialog;
    QVERIFY(dialog.ReadyData(-1));
    // The table names widgets by object name, so renaming one makes findChild return null, which
    // the QVERIFY below catches.
    auto *edit = dialog.findChild<QLineEdit *>(box);
    QVERIFY(edit);
    ModalDriver modal;
    // whenOpens() without a handler only watches whether a modal window opens.
    modal.whenOpens();
    QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // settle() comes before seen(), so a picker that opens after the key event returns is still
    // counted.
    QVERIFY(modal.settle());
    QCOMPARE(modal.seen(), opens);
}

void TestBillInput::openerResult()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    ModalDriver modal;
    // The first opening is closed with cmdClose, so OpenBillEditor(-1) returns false.
    modal.whenOpens<TfrmBillInput>([](TfrmBillInput *dialog) { dialog->cmdClose->click(); });
    QVERIFY(!OpenBillEditor(-1));
    QVERIFY(modal.seen());
    QCOMPARE(modal.title(), QStringLiteral("新增费用发生纪录"));

    // Setting the two codes is enough to pass the save checks. A saved dialog makes OpenBillEditor
    // return true and leaves one stored bill.
    modal.whenOpens<TfrmBillInput>([](TfrmBillInput *dialog) {
        dialog->SelCustCode = QStringLiteral("0001");
        dialog->SelDepartCode = QStringLiteral("0001");
        dialog->cmdReg->click();
    });
    QVERIFY(OpenBillEditor(-1));
    QCOMPARE(billCount(fx), 1);

    // A record that cannot be read: the message, no dialog.
    QVERIFY(fx.exec("ALTER TABLE TBillDetail RENAME TO TGone"));
    modal.whenOpens();
    QVERIFY(!OpenBillEditor(1));
    QVERIFY(modal.settle());
    QVERIFY(!modal.seen());
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("读取本地数据发生错误！")});
}

QTEST_MAIN(TestBillInput)
#include "tst_BillInput.moc"
