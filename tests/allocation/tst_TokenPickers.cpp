// The headcount and money pickers: the trees they offer, the tokens they build, and that every
// built token reads back to the codes that were picked.
#include "DmFixture.h"
#include "ModalDriver.h"
#include "PickerFixture.h"
#include "RecordingPrompts.h"

#include "allocation/FormulaTokens.h"
#include "allocation/TokenText.h"
#include "allocation/uEmployeeCount.h"
#include "allocation/uMoneyCount.h"
#include "platform/grid/DBGridEh.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// 行政部 (0001) with 张三 and the former employee 李四, its sub-department 车队 with 王五 and
// the level-2 一车队 below it; 销售部 (0002). Categories 管理费用 (0001) > 差旅费 and 办公费 (0002).
void fill(DmFixture &fx)
{
    // Codes nest by prefix, and the last argument is the level, so 一车队 at level 2 sits under 车队
    // under 行政部.
    QVERIFY(AddCategory(fx, "TEmpClass", "0001", "行政部", "", 0));
    QVERIFY(AddCategory(fx, "TEmpClass", "00010001", "车队", "0001", 1));
    QVERIFY(AddCategory(fx, "TEmpClass", "000100010001", "一车队", "00010001", 2));
    QVERIFY(AddCategory(fx, "TEmpClass", "0002", "销售部", "", 0));
    QVERIFY(AddEmployee(fx, "00010002", "张三", "0001"));
    // The trailing 0 makes 李四 the former employee, who the money picker must still list.
    QVERIFY(AddEmployee(fx, "00010003", "李四", "0001", 0));
    // 王五's code equals 一车队's code, so moneyTrees shows the same code on an employee and on a
    // department.
    QVERIFY(AddEmployee(fx, "000100010001", "王五", "00010001"));
    QVERIFY(AddCategory(fx, "TCustClass", "0001", "管理费用", "", 0));
    QVERIFY(AddCategory(fx, "TCustClass", "00010001", "差旅费", "0001", 1));
    QVERIFY(AddCategory(fx, "TCustClass", "0002", "办公费", "", 0));
    QVERIFY(AddFunc(fx, "01", "经理"));
    QVERIFY(AddFunc(fx, "02", "司机"));
}

// Looks the edit up by object name, so the same helper reads either picker through QDialog.
QString editText(QDialog &form)
{
    return form.findChild<QLineEdit *>("EditCountFor")->text();
}

} // namespace

class TestTokenPickers : public QObject {
    Q_OBJECT
private slots:
    void headcountTree();
    void headcountTokens();
    void headcountConfirmAndCancel_data();
    void headcountConfirmAndCancel();
    void headcountNotShown();
    void moneyTrees();
    void moneyTokens_data();
    void moneyTokens();
    void moneyNeedsBothTrees();
    void employeeCodeOfADepartment();
    void pickMoneyCount_data();
    void pickMoneyCount();
    void labelsReadBack_data();
    void labelsReadBack();
};

// ReadyData fills the department tree and ReadyFunc fills the position grid. The order is not by
// code: 0002 is listed before 0001.
void TestTokenPickers::headcountTree()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    TfrmEmployeeCount form;
    QCOMPARE(form.windowTitle(), QStringLiteral("定义人数类参数"));
    QVERIFY(form.ReadyData());
    QVERIFY(form.ReadyFunc());
    // The level-2 department hangs directly under its top department, carrying its own code.
    QCOMPARE(TreeShape(form.Tree),
             (QStringList{"销售部 0002", "行政部 0001", "  车队 00010001", "  一车队 000100010001"}));
    QVERIFY(form.Tree->topLevelItem(0)->isSelected());
    // The two positions fill adds, 01 and 02.
    QCOMPARE(form.DBGridEh1->dataSet()->recordCount(), 2);
    QCOMPARE(editText(form), QString()); // loading selected a node, nobody clicked it
}

void TestTokenPickers::headcountTokens()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    TfrmEmployeeCount form;
    QVERIFY(form.ReadyData() && form.ReadyFunc());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A department click builds a SUM_D token from the node's own code and name only, at any
    // depth.
    ClickNode(form.Tree, ItemNamed(form.Tree, "行政部"));
    QCOMPARE(editText(form), QStringLiteral("{SUM_D 0001:行政部}"));
    ClickNode(form.Tree, ItemNamed(form.Tree, "一车队"));
    QCOMPARE(editText(form), QStringLiteral("{SUM_D 000100010001:一车队}"));
    // The grid after the tree, then the tree again: the last click decides.
    ClickCell(form.DBGridEh1, 1, form.DBGridEh1->columnIndex("FuncName"));
    QCOMPARE(editText(form), QStringLiteral("{SUM_F 02:司机}"));
    ClickNode(form.Tree, ItemNamed(form.Tree, "一车队"));
    QCOMPARE(editText(form), QStringLiteral("{SUM_D 000100010001:一车队}"));
    ClickCell(form.DBGridEh1, 0, form.DBGridEh1->columnIndex("FuncCode"));
    QCOMPARE(editText(form), QStringLiteral("{SUM_F 01:经理}"));
}

// Confirming before any click returns empty even though loading selected the first node, as
// headcountTree shows.
void TestTokenPickers::headcountConfirmAndCancel_data()
{
    QTest::addColumn<bool>("clickTree");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("result");
    QTest::newRow("confirm after a click") << true << "cmdReg" << "{SUM_D 0002:销售部}";
    QTest::newRow("confirm before any click") << false << "cmdReg" << "";
    QTest::newRow("cancel after a click") << true << "cmdClose" << "";
    QTest::newRow("escape after a click") << true << "escape" << "";
}

void TestTokenPickers::headcountConfirmAndCancel()
{
    QFETCH(bool, clickTree);
    QFETCH(QString, button);
    QFETCH(QString, result);
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    // The sentinel shows that PickEmployeeCount returned and assigned its result.
    QString picked = QStringLiteral("not run");
    const QString title = DriveModal<TfrmEmployeeCount>([&] { picked = PickEmployeeCount(); },
                                                        [&](TfrmEmployeeCount *form) {
                                                            if (clickTree)
                                                                ClickNode(form->Tree, ItemNamed(form->Tree, "销售部"));
                                                            if (button == "escape")
                                                                QTest::keyClick(form, Qt::Key_Escape);
                                                            else
                                                                form->findChild<QPushButton *>(button)->click();
                                                            // Checked inside the driver, before
                                                            // PickEmployeeCount returns.
                                                            QVERIFY(!form->isVisible());
                                                        });
    QCOMPARE(title, QStringLiteral("定义人数类参数"));
    QCOMPARE(picked, result);
}

// A missing TFunc keeps the picker from opening without any message. With TEmpClass gone as well,
// the department read reports its single error.
void TestTokenPickers::headcountNotShown()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    QVERIFY(fx.exec("Drop table TFunc"));
    ModalDriver driver;
    driver.whenOpens();
    QCOMPARE(PickEmployeeCount(), QString());
    QVERIFY(driver.settle());
    QVERIFY(!driver.seen());
    QVERIFY(prompts.messages().isEmpty()); // the position list fails without a word

    QVERIFY(fx.exec("Drop table TEmpClass"));
    QCOMPARE(PickEmployeeCount(), QString());
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("读取数据出现错误。")});
}

// TreeView1 holds departments with their employees, and Tree holds the categories. Payload IDs
// tell employees from departments.
void TestTokenPickers::moneyTrees()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    TfrmMoneyCount form;
    QCOMPARE(form.windowTitle(), QStringLiteral("定义金额类参数"));
    QVERIFY(form.ReadyData());
    QVERIFY(form.ReadyData1());
    // Every level of both trees; employees of every status among the sub-departments, by name
    // in pinyin order (王 wang before 一 yi).
    QCOMPARE(TreeShape(form.TreeView1),
             (QStringList{"销售部 0002", "行政部 0001", "  车队 00010001", "    王五 000100010001",
                          "    一车队 000100010001", "  李四 00010003", "  张三 00010002"}));
    QCOMPARE(TreeShape(form.Tree), (QStringList{"办公费 0002", "管理费用 0001", "  差旅费 00010001"}));
    // A department node carries ID -1, and an employee carries its TEmployee ID, as the check on
    // 李四 shows.
    QCOMPARE(PayloadOf(ItemNamed(form.TreeView1, "车队"))->ID, -1);
    const GoodsClass *li = PayloadOf(ItemNamed(form.TreeView1, "李四"));
    QVERIFY(li->ID >= 0);
    QCOMPARE(li->ID, fx.value("select ID from TEmployee where UserName='李四'").toInt());
    QCOMPARE(li->ParTypeCode, QString());
    QCOMPARE(li->nLeveal, 1);
    // Unlike the headcount picker, loading selects no node in either tree.
    QVERIFY(!SelectedNode(form.Tree));
    QVERIFY(!SelectedNode(form.TreeView1));
    // FindNode searches the category tree and FindNode1 the department tree, so the same code
    // finds a different node in each.
    QCOMPARE(form.FindNode("00010001")->text(0), QStringLiteral("差旅费"));
    QCOMPARE(form.FindNode1("00010001")->text(0), QStringLiteral("车队"));
    QVERIFY(prompts.messages().isEmpty());
}

void TestTokenPickers::moneyTokens_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("token");
    QTest::newRow("department") << "行政部" << "办公费" << "{COUNT 0001:行政部\\ 0002:办公费\\}";
    QTest::newRow("employee") << "张三" << "办公费" << "{COUNTEMP 00010002:行政部\\张三\\ 0002:办公费\\}";
    QTest::newRow("former employee") << "李四" << "办公费" << "{COUNTEMP 00010003:行政部\\李四\\ 0002:办公费\\}";
    QTest::newRow("level-2 department and sub-category")
        << "一车队" << "差旅费" << "{COUNT 000100010001:行政部\\车队\\一车队\\ 00010001:管理费用\\差旅费\\}";
    QTest::newRow("employee two levels down")
        << "王五" << "差旅费" << "{COUNTEMP 000100010001:行政部\\车队\\王五\\ 00010001:管理费用\\差旅费\\}";
}

// The label for either tree is the path from the top, each name followed by a backslash. An
// employee gives COUNTEMP with the department path and then its own name. GetFu must return the
// same text the edit shows.
void TestTokenPickers::moneyTokens()
{
    QFETCH(QString, who);
    QFETCH(QString, what);
    QFETCH(QString, token);
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    TfrmMoneyCount form;
    QVERIFY(form.ReadyData() && form.ReadyData1());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ClickNode(form.TreeView1, ItemNamed(form.TreeView1, who));
    ClickNode(form.Tree, ItemNamed(form.Tree, what));
    QCOMPARE(editText(form), token);
    QCOMPARE(form.GetFu(), token);
}

// The edit holds a token only while both trees have a node. Otherwise it is cleared, which also
// removes the stale text set here.
void TestTokenPickers::moneyNeedsBothTrees()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    TfrmMoneyCount form;
    QVERIFY(form.ReadyData() && form.ReadyData1());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.EditCountFor->setText("stale");
    ClickNode(form.TreeView1, ItemNamed(form.TreeView1, "行政部"));
    QCOMPARE(editText(form), QString()); // no category yet
    ClickNode(form.Tree, ItemNamed(form.Tree, "办公费"));
    QCOMPARE(editText(form), QStringLiteral("{COUNT 0001:行政部\\ 0002:办公费\\}"));
    // Category first, then the department, works as well.
    form.TreeView1->clearSelection();
    // clearSelection sends no click, so the handler is called directly to see the edit cleared.
    form.TreeView1Click();
    QCOMPARE(editText(form), QString());
    ClickNode(form.TreeView1, ItemNamed(form.TreeView1, "销售部"));
    QCOMPARE(editText(form), QStringLiteral("{COUNT 0002:销售部\\ 0002:办公费\\}"));
}

// An employee's children come from treating the employee's code as a department code, so 赵六
// repeats the employees of 车队. The expected shape has no children under 钱七, so his own department
// must not be listed under him.
void TestTokenPickers::employeeCodeOfADepartment()
{
    DmFixture fx;
    RecordingPrompts prompts;
    QVERIFY(AddCategory(fx, "TEmpClass", "0001", "行政部", "", 0));
    QVERIFY(AddCategory(fx, "TEmpClass", "00010001", "车队", "0001", 1));
    QVERIFY(AddEmployee(fx, "00010001", "赵六", "0001"));        // same code as 车队
    QVERIFY(AddEmployee(fx, "000100010001", "王五", "00010001")); // in 车队
    QVERIFY(AddEmployee(fx, "0001", "钱七", "0001"));             // same code as his own department
    TfrmMoneyCount form;
    QVERIFY(form.ReadyData() && form.ReadyData1());
    // 赵六 lists the employees of 车队; 钱七 would list his own department again and again.
    QCOMPARE(TreeShape(form.TreeView1),
             (QStringList{"行政部 0001", "  车队 00010001", "    王五 000100010001", "  钱七 0001",
                          "  赵六 00010001", "    王五 000100010001"}));
}

void TestTokenPickers::pickMoneyCount_data()
{
    QTest::addColumn<bool>("pick");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("result");
    QTest::newRow("confirm a pair") << true << "cmdReg" << "{COUNTEMP 00010002:行政部\\张三\\ 0002:办公费\\}";
    QTest::newRow("confirm before any click") << false << "cmdReg" << "";
    QTest::newRow("cancel a pair") << true << "cmdClose" << "";
}

void TestTokenPickers::pickMoneyCount()
{
    QFETCH(bool, pick);
    QFETCH(QString, button);
    QFETCH(QString, result);
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    // As in headcountConfirmAndCancel, the sentinel proves PickMoneyCount returned.
    QString picked = QStringLiteral("not run");
    const QString title = DriveModal<TfrmMoneyCount>([&] { picked = PickMoneyCount(); },
                                                     [&](TfrmMoneyCount *form) {
                                                         if (pick) {
                                                             ClickNode(form->TreeView1, ItemNamed(form->TreeView1, "张三"));
                                                             ClickNode(form->Tree, ItemNamed(form->Tree, "办公费"));
                                                         }
                                                         form->findChild<QPushButton *>(button)->click();
                                                     });
    QCOMPARE(title, QStringLiteral("定义金额类参数"));
    QCOMPARE(picked, result);
}

// Names holding characters that could end or split a token: spaces, '}', quotes and ':'.
void TestTokenPickers::labelsReadBack_data()
{
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("function");
    QTest::newRow("plain names") << "行政部" << "张三" << "办公费" << "经理";
    QTest::newRow("spaces") << "Sales Dept" << "Jack O Neill" << "Office supplies" << "Area manager";
    QTest::newRow("closing braces") << "部门}A" << "张}三" << "费}用" << "经}理";
    QTest::newRow("single and double quotes") << "O'Brien部" << "Jack O'Neill" << "\"礼品\"" << "'经理'";
    QTest::newRow("colons") << "部:门" << "张:三" << "费:用" << "经:理";
    QTest::newRow("everything at once") << "A: }B" << " } : '" << "x }:\" y" << " :}";
}

// Each of the four token kinds is built from these names and read back. The second argument of
// ReadTokenCodes is true for COUNT and COUNTEMP, which carry two codes, and false for SUM_D and
// SUM_F, which carry one.
void TestTokenPickers::labelsReadBack()
{
    QFETCH(QString, department);
    QFETCH(QString, employee);
    QFETCH(QString, category);
    QFETCH(QString, function);
    DmFixture fx;
    RecordingPrompts prompts;
    QVERIFY(AddCategory(fx, "TEmpClass", "0001", department, "", 0));
    QVERIFY(AddEmployee(fx, "00010001", employee, "0001"));
    QVERIFY(AddCategory(fx, "TCustClass", "0003", "顶级", "", 0));
    QVERIFY(AddCategory(fx, "TCustClass", "00030002", category, "0003", 1));
    QVERIFY(AddFunc(fx, "07", function));

    TfrmMoneyCount money;
    QVERIFY(money.ReadyData() && money.ReadyData1());
    // Current items are set without clicks, since GetFu reads the current nodes directly and no
    // window is shown.
    money.TreeView1->setCurrentItem(money.FindNode1("0001"));
    money.Tree->setCurrentItem(money.FindNode("00030002"));
    const QString count = money.GetFu();
    QVERIFY(count.startsWith(TokenKeyword(FormulaToken::Count)));
    QVERIFY(count.endsWith(u'}'));
    // The first '}' is the last character, so a '}' in any name was changed inside the label.
    QCOMPARE(count.indexOf(u'}'), count.size() - 1); // the token ends where it should
    TokenCodes codes = ReadTokenCodes(count.chopped(1), true);
    QCOMPARE(codes.first, QStringLiteral("0001"));
    QCOMPARE(codes.second, QStringLiteral("00030002"));

    money.TreeView1->setCurrentItem(ItemNamed(money.TreeView1, employee));
    const QString countEmp = money.GetFu();
    QVERIFY(countEmp.startsWith(TokenKeyword(FormulaToken::CountEmp)));
    QCOMPARE(countEmp.indexOf(u'}'), countEmp.size() - 1);
    codes = ReadTokenCodes(countEmp.chopped(1), true);
    QCOMPARE(codes.first, QStringLiteral("00010001"));
    QCOMPARE(codes.second, QStringLiteral("00030002"));

    TfrmEmployeeCount heads;
    QVERIFY(heads.ReadyData() && heads.ReadyFunc());
    // No click is made: TreeClick uses the node that loading selected, the only department 0001,
    // and DBGridEh1MouseUp uses the current row, the only position 07.
    heads.TreeClick();
    const QString sumD = heads.EditCountFor->text();
    QCOMPARE(sumD.indexOf(u'}'), sumD.size() - 1);
    QCOMPARE(ReadTokenCodes(sumD.chopped(1), false).first, QStringLiteral("0001"));
    heads.DBGridEh1MouseUp();
    const QString sumF = heads.EditCountFor->text();
    QCOMPARE(sumF.indexOf(u'}'), sumF.size() - 1);
    QCOMPARE(ReadTokenCodes(sumF.chopped(1), false).first, QStringLiteral("07"));

    // The formula engine finds the same tokens and codes in a formula made of them.
    QStringList seen;
    // The callback runs once per token in formula order. Each token becomes 1.00 while the
    // operators between them stay, and the SUM tokens read back with an empty second code.
    const TokenExpansion expanded =
        ExpandTokens(count + u'+' + countEmp + u'/' + sumD + u'*' + sumF, [&](FormulaToken kind, const QString &token) {
            const TokenCodes c = ReadTokenCodes(token, kind == FormulaToken::Count || kind == FormulaToken::CountEmp);
            seen << c.first + u'|' + c.second;
            return 1.0;
        });
    QCOMPARE(expanded.problem, QString());
    QCOMPARE(expanded.text, QStringLiteral("1.00+1.00/1.00*1.00"));
    QCOMPARE(seen, (QStringList{"0001|00030002", "00010001|00030002", "0001|", "07|"}));
    // Labels keep everything else of the names.
    QVERIFY(count.contains(TokenLabel(department) + u'\\'));
    QVERIFY(!TokenLabel(department).contains(u' '));
}

QTEST_MAIN(TestTokenPickers)
#include "tst_TokenPickers.moc"
