// The departments and employees window: both modes, the employee list, its buttons and the
// picker's results.
#include "DmFixture.h"
#include "ModalDriver.h"
#include "RecordingPrompts.h"
#include "TreeShape.h"

#include "masterdata/CategoryTable.h"
#include "masterdata/uEmployee.h"
#include "masterdata/uEmployeeEdit.h"
#include "platform/db/DataSet.h"
#include "platform/grid/DBGridEh.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Shown once per click when the add or edit employee button is pressed with no department to put
// the employee in, so emptyDepartmentTable expects it twice for its two clicks.
const QString kNoDepartment = QStringLiteral("请首先建立或者选择一个部门分类！");

// Level is 0 for a top-level department and one more for each step down, as fillSample and
// departmentMaintenance use it.
void addDepartment(DmFixture &fx, const QString &code, const QString &name, const QString &parent, int level)
{
    QVERIFY(fx.exec(CategoryTable::departments().insertSql(code, name, parent, level)));
}

// Each chained QString::arg call fills the lowest placeholder still open, so the three-string call
// takes %1 to %3 and the next four calls take %4 to %7 in turn. Sex 1 and 0 are listed as 女 and 男,
// and state 1 and 0 as 在职 and 离职 (see listColumns). QVERIFY in a void helper returns only from the
// helper; the test is marked failed but carries on.
void addEmployee(DmFixture &fx, const QString &code, const QString &name, const QString &depart, int sex,
                 const QString &func, double limit, int state)
{
    QVERIFY(fx.exec(QStringLiteral("insert into TEmployee (Code, UserName, TypeCode, Sex, FuncCode, MaxLimit, ZZStu) "
                                   "values ('%1','%2','%3',%4,'%5',%6,%7)")
                        .arg(code, name, depart)
                        .arg(sex)
                        .arg(func)
                        .arg(limit)
                        .arg(state)));
}

// Two top-level departments (销售部 sorts first by name, 行政部 has the lower code), a
// sub-department, and employees of each.
void fillSample(DmFixture &fx)
{
    addDepartment(fx, "0001", "行政部", "", 0);
    addDepartment(fx, "00010001", "车队", "0001", 1);
    addDepartment(fx, "0002", "销售部", "", 0);
    // Only these two positions exist, so the GONE position given to 王五 below has no match in
    // TFunc.
    QVERIFY(fx.exec("insert into TFunc (FuncCode, FuncName) values ('XSJL','销售经理'), ('SJ','司机')"));
    addEmployee(fx, "00020001", "李四", "0002", 1, "XSJL", 1234.5, 1);
    addEmployee(fx, "00020002", "王五", "0002", 0, "GONE", 0, 0); // position that no longer exists
    addEmployee(fx, "00010001", "张三", "0001", 0, "SJ", 0, 1);
    addEmployee(fx, "000100010001", "赵六", "00010001", 0, "SJ", 0, 1);
}

// isVisibleTo asks whether the widget would be visible once the form is, so the check works before
// the form is ever shown. A missing child counts as not shown.
bool shown(QWidget *form, const char *name)
{
    auto *w = form->findChild<QWidget *>(QString::fromLatin1(name));
    return w && w->isVisibleTo(form);
}

// The names in the list, in its order.
QStringList listed(TfrmEmployee &form)
{
    QStringList names;
    db::DataSet *ds = form.dsQuery;
    // An inactive dataset, as after a failed ReadyList, gives an empty list without reading the
    // grid.
    if (!ds->active())
        return names;
    // Reads the grid's display text rather than the dataset field, so the names are as the user
    // sees them. The row count comes from the dataset.
    for (int row = 0; row < ds->recordCount(); ++row)
        names << form.DBGridEh1->displayText(row, form.DBGridEh1->columnIndex("UserName"));
    return names;
}

void selectDepartment(TfrmEmployee &form, const QString &name)
{
    // A name with no tree item fails the test with that name as the message. Making the item
    // current is what changes the list, as listFollowsTree checks.
    QTreeWidgetItem *item = ItemNamed(form.Tree, name);
    QVERIFY2(item, qPrintable(name));
    form.Tree->setCurrentItem(item);
}

void selectEmployee(TfrmEmployee &form, const QString &name)
{
    // Moves the dataset cursor row by row and stops on the first match, so the window's current
    // record is that employee. A name not in the list fails the test.
    for (int row = 0; row < form.dsQuery->recordCount(); ++row) {
        form.dsQuery->setRecNo(row);
        if (form.dsQuery->fieldByName("UserName").asString() == name)
            return;
    }
    QFAIL(qPrintable(name));
}

// What the window hands to the employee editor it opens next; `act` then runs on the editor
// (an editor left open is cancelled).
struct EditorOpened {
    ModalDriver modal;
    // Read from the editor as it opens and before act runs, so it holds what the window handed
    // over and not what act changes.
    QString depart;
    // Stays 0 until an editor opens. A new record is handed over as -1.
    int id = 0;

    void arm(std::function<void(TfrmEmployeeEdit *)> act = {})
    {
        // The lambda captures this, so the EditorOpened object must outlive the opening. The tests
        // arm it again before each click that should open an editor.
        modal.whenOpens<TfrmEmployeeEdit>([this, act](TfrmEmployeeEdit *editor) {
            depart = editor->DepartCode;
            id = editor->RecordID;
            if (act)
                act(editor);
        });
    }
};

} // namespace

// Each slot builds its own fixture, prompt recorder and window, so no test depends on another's
// data.
class TestEmployee : public QObject {
    Q_OBJECT
private slots:
    void modes_data();
    void modes();
    void firstDepartmentListed();
    void listColumns();
    void listFollowsTree();
    void listFollowsMouseAndKeys();
    void emptyDepartmentTable();
    void editNeedsARecord();
    void deleteEmployee();
    void deleteEmployeeRefused();
    void deleteWithEmptyListDoesNothing();
    void departmentMaintenance();
    void addOpensEditorAndReloads();
    void editOpensEditorForCurrentRow();
    void pickerChoices_data();
    void pickerChoices();
    void doubleClicksInMaintenance();
    void pickDepartEmployee_data();
    void pickDepartEmployee();
    void loadFailures();
};

// Mode 0 is the maintenance window and 1 is the picker, the two values given to SelectMode.
void TestEmployee::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("maintenance") << 0;
    QTest::newRow("picker") << 1;
}

void TestEmployee::modes()
{
    QFETCH(int, mode);
    DmFixture fx;
    RecordingPrompts prompts;
    TfrmEmployee form;
    QCOMPARE(form.windowTitle(), QStringLiteral("雇员信息管理"));
    QCOMPARE(form.findChild<QGroupBox *>("GroupBox1")->title(), QStringLiteral("部门分类"));
    QCOMPARE(form.findChild<QGroupBox *>("GroupBox2")->title(), QStringLiteral("员工资料列表"));
    // Cancelled starts true. Only a choice in picker mode clears it (see pickerChoices).
    QVERIFY(form.Cancelled);
    form.SelectMode = mode;
    QVERIFY(form.ReadyData());
    const bool maintenance = mode == 0;
    // The seven department and employee maintenance buttons, including the one named cndAddSon,
    // show only in mode 0. The two select buttons show only in mode 1, and close shows in both.
    for (const char *name :
         {"cmdAddRoot", "cndAddSon", "cmdEdit", "cmdDelete", "cmdAddClient", "cmdEditClient", "cmdDeleteClient"})
        QCOMPARE(shown(&form, name), maintenance);
    QCOMPARE(shown(&form, "sbSelect"), !maintenance);
    QCOMPARE(shown(&form, "cmdSelect"), !maintenance);
    QVERIFY(shown(&form, "cmdClose"));
    // The button texts and the tooltip are checked in both modes, so they do not change with the
    // mode.
    QCOMPARE(form.findChild<QToolButton *>("sbSelect")->text(), QStringLiteral("选中部门"));
    QCOMPARE(form.findChild<QPushButton *>("cmdSelect")->text(), QStringLiteral("选中职员(&S)"));
    QCOMPARE(form.findChild<QToolButton *>("cmdDelete")->toolTip(), QStringLiteral("删除选定分组"));
    // An empty database must load without any prompt.
    QVERIFY(prompts.shown.isEmpty());
}

void TestEmployee::firstDepartmentListed()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    TfrmEmployee form;
    QVERIFY(form.ReadyData());
    // 销售部 (xiao) comes before 行政部 (xing) by name, although its code is higher.
    QCOMPARE(TreeShape(form.Tree), (QStringList{"销售部 0002", "行政部 0001", "  车队 00010001"}));
    // After loading, the first top-level department in that order is current and selected, and the
    // list shows its employees: 李四 before 王五.
    QCOMPARE(form.Tree->currentItem()->text(0), QStringLiteral("销售部"));
    QVERIFY(form.Tree->currentItem()->isSelected());
    QCOMPARE(listed(form), (QStringList{"李四", "王五"}));
}

void TestEmployee::listColumns()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    TfrmEmployee form;
    QVERIFY(form.ReadyData());
    DBGridEh *grid = form.DBGridEh1;
    auto cell = [&](const QString &name, const char *field) {
        for (int row = 0; row < form.dsQuery->recordCount(); ++row)
            if (grid->displayText(row, grid->columnIndex("UserName")) == name)
                return grid->displayText(row, grid->columnIndex(field));
        return QStringLiteral("<none>");
    };
    QCOMPARE(cell("李四", "Sex"), QStringLiteral("女"));
    QCOMPARE(cell("王五", "Sex"), QStringLiteral("男"));
    QCOMPARE(cell("李四", "ZZStu"), QStringLiteral("在职"));
    QCOMPARE(cell("王五", "ZZStu"), QStringLiteral("离职"));
    // MaxLimit is shown with two decimals: 1234.5 becomes 1234.50 and 0 becomes 0.00.
    QCOMPARE(cell("李四", "MaxLimit"), QStringLiteral("1234.50"));
    QCOMPARE(cell("王五", "MaxLimit"), QStringLiteral("0.00"));
    QCOMPARE(cell("李四", "FuncName"), QStringLiteral("销售经理"));
    QCOMPARE(cell("王五", "FuncName"), QString()); // no such position: listed with an empty one

    QStringList titles;
    // Only visible columns count, in grid order.
    for (const GridColumn &c : grid->columns())
        if (c.visible)
            titles << c.title;
    QCOMPARE(titles, (QStringList{"姓名", "性别", "职位", "费用限额", "在职状态", "电话", "手机", "EMail", "联系地址",
                                  "邮政编码", "备注"}));
    // Hidden columns are still in the grid, so columnIndex finds them.
    QVERIFY(grid->isColumnHidden(grid->columnIndex("ID")));
    QVERIFY(grid->isColumnHidden(grid->columnIndex("TypeCode")));
}

void TestEmployee::listFollowsTree()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    TfrmEmployee form;
    QVERIFY(form.ReadyData());
    selectDepartment(form, "行政部");
    QCOMPARE(listed(form), QStringList{"张三"}); // not the employee of its sub-department
    selectDepartment(form, "车队");
    QCOMPARE(listed(form), QStringList{"赵六"});
    // ReadyList can be called with a code directly, without changing the tree.
    QVERIFY(form.ReadyList("0002"));
    QCOMPARE(listed(form), (QStringList{"李四", "王五"}));
    // A code holding a quote still loads, with no employees and no prompt.
    QVERIFY(form.ReadyList("it's"));
    QVERIFY(listed(form).isEmpty());
    QVERIFY(prompts.shown.isEmpty());
}

void TestEmployee::listFollowsMouseAndKeys()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    TfrmEmployee form;
    QVERIFY(form.ReadyData());
    // The window must be shown and exposed for visualItemRect to give a point that the mouse click
    // can land on.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTreeWidgetItem *item = ItemNamed(form.Tree, "行政部");
    QTest::mouseClick(form.Tree->viewport(), Qt::LeftButton, {}, form.Tree->visualItemRect(item).center());
    QCOMPARE(form.Tree->currentItem(), item);
    QCOMPARE(listed(form), QStringList{"张三"});
    // Choosing a department with the mouse also expands it.
    QVERIFY(item->isExpanded());
    QTest::keyClick(form.Tree, Qt::Key_Down); // into 车队; its parent stays open
    QCOMPARE(form.Tree->currentItem()->text(0), QStringLiteral("车队"));
    QCOMPARE(listed(form), QStringList{"赵六"});
    QVERIFY(item->isExpanded());
    QTest::keyClick(form.Tree, Qt::Key_Up);
    QCOMPARE(listed(form), QStringList{"张三"});
    QTest::keyClick(form.Tree, Qt::Key_Up); // to 销售部: 行政部 loses the selection and closes
    QCOMPARE(listed(form), (QStringList{"李四", "王五"}));
    QVERIFY(!item->isExpanded());
}

void TestEmployee::emptyDepartmentTable()
{
    DmFixture fx;
    RecordingPrompts prompts;
    TfrmEmployee form;
    QVERIFY(form.ReadyData());
    // With no departments nothing is current, so the grid has no rows at all.
    QCOMPARE(form.Tree->topLevelItemCount(), 0);
    QVERIFY(listed(form).isEmpty());
    QCOMPARE(form.DBGridEh1->model()->rowCount(), 0);
    // Both buttons refuse with the same message, one message per click.
    form.findChild<QPushButton *>("cmdAddClient")->click();
    form.findChild<QPushButton *>("cmdEditClient")->click();
    QCOMPARE(prompts.messages(), (QStringList{kNoDepartment, kNoDepartment}));
}

void TestEmployee::editNeedsARecord()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    // A department with no employees, so the list is empty once it is selected.
    addDepartment(fx, "0003", "财务部", "", 0);
    TfrmEmployee form;
    QVERIFY(form.ReadyData());
    selectDepartment(form, "财务部");
    ModalDriver modal;
    // The driver is armed so that an opening editor would be seen. seen() staying false after
    // settle shows that the edit click only prompted.
    modal.whenOpens();
    form.findChild<QPushButton *>("cmdEditClient")->click();
    QVERIFY(modal.settle());
    QVERIFY(!modal.seen());
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("没有可修改的记录！")});
}

void TestEmployee::deleteEmployee()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    // An expense row that names 李四 by code and name, to show that the delete leaves it as it is.
    QVERIFY(fx.exec("insert into TBillDetail (DepartCode, EmpID, EmpName, Total) values ('0002','00020001','李四',5)"));
    TfrmEmployee form;
    QVERIFY(form.ReadyData());
    selectEmployee(form, "李四");
    // The first confirmation is answered No, so the employee must survive the first click.
    prompts.confirmAnswers << false;
    form.findChild<QPushButton *>("cmdDeleteClient")->click();
    QCOMPARE(prompts.texts("confirm"), QStringList{QStringLiteral("您确认删除选定雇员资料吗？")});
    // Deleting data: No is the default answer.
    QCOMPARE(prompts.deleteQuestions(), QStringList{QStringLiteral("您确认删除选定雇员资料吗？")});
    // The count is read from the table, not from the list.
    QCOMPARE(fx.value("select count(*) from TEmployee where UserName='李四'"), QStringLiteral("1"));

    form.findChild<QPushButton *>("cmdDeleteClient")->click(); // Yes
    QCOMPARE(fx.value("select count(*) from TEmployee where UserName='李四'"), QStringLiteral("0"));
    // The list is reloaded after the delete and shows only the remaining employee of 销售部.
    QCOMPARE(listed(form), QStringList{"王五"});
    // The expense records keep the employee's code and name.
    QCOMPARE(fx.value("select EmpID || '|' || EmpName from TBillDetail"), QStringLiteral("00020001|李四"));
    QVERIFY(prompts.messages().isEmpty());
}

void TestEmployee::deleteEmployeeRefused()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    // A SQLite trigger that aborts every delete on TEmployee, so the window's delete fails inside
    // the database.
    QVERIFY(fx.exec("CREATE TRIGGER trRefuse BEFORE DELETE ON TEmployee BEGIN SELECT RAISE(ABORT, 'no'); END"));
    TfrmEmployee form;
    QVERIFY(form.ReadyData());
    // Clicked on the row that is current after loading.
    form.findChild<QPushButton *>("cmdDeleteClient")->click();
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("删除数据发生错误！")});
    // After the failure the list still holds both employees.
    QCOMPARE(listed(form), (QStringList{"李四", "王五"}));
}

void TestEmployee::deleteWithEmptyListDoesNothing()
{
    DmFixture fx;
    RecordingPrompts prompts;
    // A department without employees. With nothing to delete, not even the confirmation is asked.
    addDepartment(fx, "0001", "行政部", "", 0);
    TfrmEmployee form;
    QVERIFY(form.ReadyData());
    form.findChild<QPushButton *>("cmdDeleteClient")->click();
    QVERIFY(prompts.shown.isEmpty());
}

void TestEmployee::departmentMaintenance()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    // An expense row that carries 车队's code and name, to see the rename reach it.
    QVERIFY(fx.exec("insert into TBillDetail (DepartCode, DepartName) values ('00010001','车队')"));
    // A chain down to level 4 below 车队.
    addDepartment(fx, "000100010001", "L2", "00010001", 2);
    addDepartment(fx, "0001000100010001", "L3", "000100010001", 3);
    addDepartment(fx, "00010001000100010001", "L4", "0001000100010001", 4);
    TfrmEmployee form;
    QVERIFY(form.ReadyData());
    // Answers to the three input prompts, taken in order: the new root, the new child of 车队, and
    // the new name of 车队.
    prompts.inputAnswers << "财务部" << "车管" << "车管科";
    form.findChild<QToolButton *>("cmdAddRoot")->click();
    selectDepartment(form, "车队");
    form.findChild<QToolButton *>("cndAddSon")->click();
    form.findChild<QToolButton *>("cmdEdit")->click(); // renames 车队
    selectDepartment(form, "L4");
    // L4 is at level 4, the fifth level counting from 0, so a child would be a sixth. The window
    // refuses with a message and asks for no name, which is why only three input texts are
    // recorded.
    form.findChild<QToolButton *>("cndAddSon")->click();
    QCOMPARE(prompts.texts("input"), (QStringList{"输入部门主分类名称", "输入下级部门分类名称", "输入新的部门分类名称"}));
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("最多支持5级分类！")});
    // The new root takes 0003, after 0001 and 0002.
    QCOMPARE(fx.value("select TypeName from TEmpClass where TypeCode='0003'"), QStringLiteral("财务部"));
    // The new child of 车队 takes 000100010002, since L2 already holds 000100010001.
    QCOMPARE(fx.value("select TypeName from TEmpClass where TypeCode='000100010002'"), QStringLiteral("车管"));
    QCOMPARE(fx.value("select DepartName from TBillDetail where DepartCode='00010001'"), QStringLiteral("车管科"));
    QCOMPARE(form.FindNode("000100010002"), ItemNamed(form.Tree, "车管"));
    // With 000100010001 and 000100010002 used under 车队, the next free child code is 000100010003.
    QCOMPARE(form.GetMaxNum("00010001"), QStringLiteral("000100010003"));

    selectDepartment(form, "车管");
    // 车管 has no children, so it is deleted without a refusal.
    form.findChild<QToolButton *>("cmdDelete")->click();
    QCOMPARE(fx.value("select count(*) from TEmpClass where TypeCode='000100010002'"), QStringLiteral("0"));
    selectDepartment(form, "车管科");
    // 车管科 is 车队 renamed and still has L2 below it, so the delete is refused.
    form.findChild<QToolButton *>("cmdDelete")->click();
    QCOMPARE(prompts.lastMessage(), QStringLiteral("指定分类下有子分类，不能直接删除！请先删除子分类！"));
}

void TestEmployee::addOpensEditorAndReloads()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    TfrmEmployee form;
    QVERIFY(form.ReadyData());
    selectDepartment(form, "行政部");

    // Cancelled: nothing stored, the list unchanged.
    EditorOpened opened;
    // Closing the editor cancels it.
    opened.arm([](TfrmEmployeeEdit *editor) { editor->findChild<QPushButton *>("cmdClose")->click(); });
    form.findChild<QPushButton *>("cmdAddClient")->click();
    QVERIFY(opened.modal.seen());
    // A new employee is handed over with the selected department's code and RecordID -1.
    QCOMPARE(opened.depart, QStringLiteral("0001"));
    QCOMPARE(opened.id, -1);
    QCOMPARE(listed(form), QStringList{"张三"});

    // Saved: the list shows the new employee.
    opened.arm([](TfrmEmployeeEdit *editor) {
        editor->findChild<QLineEdit *>("EditTrueName")->setText("孙七");
        // Index 0 is the first position by name. A position must be chosen for the save to pass.
        editor->findChild<QComboBox *>("cmbFuncName")->setCurrentIndex(0);
        editor->findChild<QPushButton *>("cmdReg")->click();
    });
    form.findChild<QPushButton *>("cmdAddClient")->click();
    QVERIFY(opened.modal.seen());
    // The list is reloaded after the save, and the new employee comes after 张三.
    QCOMPARE(listed(form), (QStringList{"张三", "孙七"}));
    QCOMPARE(fx.value("select TypeCode from TEmployee where UserName='孙七'"), QStringLiteral("0001"));
}

void TestEmployee::editOpensEditorForCurrentRow()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    TfrmEmployee form;
    QVERIFY(form.ReadyData());
    // The expected ID is read from the table, not assumed.
    selectEmployee(form, "王五");
    const int expected = fx.value("select ID from TEmployee where UserName='王五'").toInt();
    EditorOpened opened;
    opened.arm();
    form.findChild<QPushButton *>("cmdEditClient")->click();
    QVERIFY(opened.modal.seen());
    QCOMPARE(opened.id, expected);
    // The department is the one selected in the tree, 销售部 after loading.
    QCOMPARE(opened.depart, QStringLiteral("0002"));
}

void TestEmployee::pickerChoices_data()
{
    QTest::addColumn<QString>("action"); // what the user does
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("employee");
    QTest::addColumn<bool>("chosen");
    // treeDbl and gridDbl call the window's double-click handlers directly. Every other action is
    // the object name of a button to click.
    QTest::newRow("department button") << "sbSelect" << "行政部" << "" << true;
    QTest::newRow("tree double click") << "treeDbl" << "车队" << "" << true;
    QTest::newRow("employee button") << "cmdSelect" << "销售部" << "王五" << true;
    QTest::newRow("grid double click") << "gridDbl" << "销售部" << "李四" << true;
    // 财务部 has no employees, so the employee button picks nothing and the window stays open.
    QTest::newRow("employee button on an empty list") << "cmdSelect" << "财务部" << "" << false;
    // Closing returns nothing, even though an employee is current.
    QTest::newRow("close") << "cmdClose" << "销售部" << "李四" << false;
}

void TestEmployee::pickerChoices()
{
    QFETCH(QString, action);
    QFETCH(QString, department);
    QFETCH(QString, employee);
    QFETCH(bool, chosen);
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    addDepartment(fx, "0003", "财务部", "", 0);
    TfrmEmployee form;
    // Picker mode is set before ReadyData, as in modes.
    form.SelectMode = 1;
    QVERIFY(form.ReadyData());
    // Shown so that the window hiding itself can be checked through isVisible.
    form.show();
    selectDepartment(form, department);
    if (!employee.isEmpty())
        selectEmployee(form, employee);
    if (action == "treeDbl")
        form.TreeDblClick();
    else if (action == "gridDbl")
        form.DBGridEh1DblClick();
    else
        qobject_cast<QAbstractButton *>(form.findChild<QWidget *>(action))->click();

    QCOMPARE(form.Cancelled, !chosen);
    // Both a choice and closing hide the window. It stays visible only when nothing was chosen and
    // it was not closed.
    QCOMPARE(form.isVisible(), action != "cmdClose" && !chosen);
    // The department's code comes from the payload of its tree item, so the check does not
    // hard-code it.
    const QString code = PayloadOf(ItemNamed(form.Tree, department))->TypeCode;
    QCOMPARE(form.RetDepartCode, chosen ? code : QString());
    QCOMPARE(form.RetDepartName, chosen ? department : QString());
    QCOMPARE(form.RetEmpName, chosen ? employee : QString());
    // The employee code is returned only when an employee was chosen. A department alone leaves it
    // empty.
    QCOMPARE(form.RetEmpCode,
             chosen && !employee.isEmpty() ? fx.value("select Code from TEmployee where UserName='" + employee + "'")
                                           : QString());
    QVERIFY(prompts.shown.isEmpty());
}

void TestEmployee::doubleClicksInMaintenance()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    TfrmEmployee form;
    QVERIFY(form.ReadyData());
    form.show();
    form.TreeDblClick(); // nothing beyond expanding
    QVERIFY(form.isVisible());
    QVERIFY(form.Cancelled);
    // A double click on the grid edits the current employee.
    EditorOpened opened;
    opened.arm();
    form.DBGridEh1DblClick();
    QVERIFY(opened.modal.seen());
    // The editor gets the ID of whatever row is current after loading.
    QCOMPARE(opened.id, int(form.dsQuery->fieldByName("ID").asInteger()));
    // In maintenance mode the grid double click does not close the window.
    QVERIFY(form.isVisible());
}

void TestEmployee::pickDepartEmployee_data()
{
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("employee"); // "" = the department alone
    QTest::addColumn<bool>("choose");
    QTest::newRow("employee") << "行政部" << "张三" << true;
    QTest::newRow("department alone clears the employee") << "车队" << "" << true;
    // Closing the picker must leave all four of the caller's values as they were.
    QTest::newRow("no choice keeps the caller's values") << "行政部" << "" << false;
}

void TestEmployee::pickDepartEmployee()
{
    QFETCH(QString, department);
    QFETCH(QString, employee);
    QFETCH(bool, choose);
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    // The four values start as old, so any overwrite, clearing included, shows up.
    QString departCode = "old", departName = "old", empCode = "old", empName = "old";
    ModalDriver modal;
    modal.whenOpens<TfrmEmployee>(
        [&](TfrmEmployee *form) {
            // PickDepartEmployee opens the window in picker mode.
            QCOMPARE(form->SelectMode, 1);
            selectDepartment(*form, department);
            if (!choose)
                form->findChild<QPushButton *>("cmdClose")->click();
            else if (employee.isEmpty())
                form->findChild<QToolButton *>("sbSelect")->click();
            else {
                selectEmployee(*form, employee);
                form->findChild<QPushButton *>("cmdSelect")->click();
            }
        });
    // Returns true only when a department or an employee was chosen.
    QCOMPARE(PickDepartEmployee(departCode, departName, empCode, empName), choose);
    QVERIFY(modal.seen());
    if (!choose) {
        QCOMPARE((QStringList{departCode, departName, empCode, empName}), (QStringList{"old", "old", "old", "old"}));
        return;
    }
    QCOMPARE(departName, department);
    QCOMPARE(departCode, fx.value("select TypeCode from TEmpClass where TypeName='" + department + "'"));
    QCOMPARE(empName, employee);
    // Choosing a department alone clears the employee code to empty rather than leaving old.
    QCOMPARE(empCode, employee.isEmpty() ? QString() : fx.value("select Code from TEmployee where UserName='" + employee + "'"));
}

void TestEmployee::loadFailures()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillSample(fx);
    {
        TfrmEmployee form;
        QVERIFY(form.ReadyData());
        // Renaming the table away makes the next list query fail after the form has loaded.
        QVERIFY(fx.exec("ALTER TABLE TEmployee RENAME TO TGone"));
        // A failed ReadyList returns false, leaves the list empty and shows the read error once.
        QVERIFY(!form.ReadyList("0001"));
        QVERIFY(listed(form).isEmpty());
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("读取数据出现错误。")});
        // Restored before the form goes out of scope, so the second half finds TEmployee again.
        QVERIFY(fx.exec("ALTER TABLE TGone RENAME TO TEmployee"));
    }
    // Clears the first half's message, so only the two messages below are counted.
    prompts.clear();
    // Without the department table, neither the window nor the picker can load.
    QVERIFY(fx.exec("DROP TABLE TEmpClass"));
    ModalDriver modal;
    modal.whenOpens();
    // Both openers return false after their read error.
    QVERIFY(!OpenEmployeeWindow());
    QString a, b, c, d;
    QVERIFY(!PickDepartEmployee(a, b, c, d));
    QVERIFY(modal.settle());
    QVERIFY(!modal.seen());
    QCOMPARE(prompts.messages(), (QStringList{"读取数据出现错误。", "读取数据出现错误。"}));
}

QTEST_MAIN(TestEmployee)
#include "tst_Employee.moc"
