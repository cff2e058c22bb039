/*
 * A window with a department tree on the left and, on the right, a grid of the employees in the
 * selected department. Each change of tree selection reruns ReadyList for that department. After a
 * successful change, the add, edit and delete buttons refresh the list through TreeClick. In mode
 * 1 the window is a picker: sbSelect returns a department, and cmdSelect returns the department
 * together with the employee under the grid cursor. Both fill the Ret fields, which
 * PickDepartEmployee copies out.
 */
#include "masterdata/uEmployee.h"

#include "masterdata/Buttons.h"
#include "masterdata/CategoryTable.h"
#include "masterdata/GoodsClass.h"
#include "masterdata/MasterMessages.h"
#include "masterdata/uEmployeeEdit.h"
#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/grid/DBGridEh.h"
#include "platform/text/SqlText.h"
#include "shell/ShellMessages.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kNoDepartment = QStringLiteral("请首先建立或者选择一个部门分类！");

} // namespace

TfrmEmployee::TfrmEmployee(QWidget *parent)
    : CategoryWindow(CategoryTable::departments(),
                     {QStringLiteral("部门分类"), QStringLiteral("删除"), QStringLiteral("选中部门"),
                      QStringLiteral("选中分组名称")},
                     parent),
      dsQuery(new db::DataSet(DM->ADOConnection1, this)),
      ADOCommand1(DM->ADOConnection1)
{
    setObjectName(QStringLiteral("frmEmployee"));
    setWindowTitle(QStringLiteral("雇员信息管理"));
    resize(773, 481);
    // The tree keeps a fixed width, so all extra room goes to the grid through its stretch factor
    // below.
    GroupBox1->setFixedWidth(230);

    // Right: the employees of the selected department.
    GroupBox2 = new QGroupBox(QStringLiteral("员工资料列表"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    DBGridEh1 = new DBGridEh(GroupBox2);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Phone numbers, e-mail addresses and addresses get room for a whole typical value.
    DBGridEh1->setColumns({
        GridColumn(QStringLiteral("ID")).hidden(),
        GridColumn(QStringLiteral("TypeCode")).hidden(),
        GridColumn(QStringLiteral("UserName"), kNameCaption, 64),
        GridColumn(QStringLiteral("Sex"), kSexCaption, 30)
            .mapped({QStringLiteral("0"), QStringLiteral("1")}, kSexNames),
        GridColumn(QStringLiteral("FuncName"), kFuncCaption, 80),
        GridColumn(QStringLiteral("MaxLimit"), QStringLiteral("费用限额"), 67).format(QStringLiteral("0.00")),
        GridColumn(QStringLiteral("ZZStu"), kStateCaption, 48)
            .mapped({QStringLiteral("0"), QStringLiteral("1")}, kStateNames),
        GridColumn(QStringLiteral("TelePhone"), kPhoneCaption, 92),
        GridColumn(QStringLiteral("MobilePhone"), QStringLiteral("手机"), 88),
        GridColumn(QStringLiteral("EMail"), QStringLiteral("EMail"), 150),
        GridColumn(QStringLiteral("Address"), kAddressCaption, 180),
        GridColumn(QStringLiteral("PostCode"), kPostCodeCaption, 50),
        GridColumn(QStringLiteral("Desp"), kMemoCaption, 171),
    });
    // This statement only binds the grid to the data set. ReadyList opens it with its own text,
    // which adds FuncName through a join on TFunc.
    dsQuery->setCommandText(QStringLiteral("select * from TEmployee"));
    DBGridEh1->setDataSet(dsQuery);

    auto *listPanel = new QWidget(GroupBox2);
    listPanel->setObjectName(QStringLiteral("Panel2"));
    cmdAddClient = MakeButton(listPanel, "cmdAddClient", kAddCaption);
    cmdEditClient = MakeButton(listPanel, "cmdEditClient", kEditCaption);
    cmdDeleteClient = MakeButton(listPanel, "cmdDeleteClient", kDeleteCaption);
    cmdSelect = MakeButton(listPanel, "cmdSelect", QStringLiteral("选中职员(&S)"));
    cmdClose = MakeButton(listPanel, "cmdClose", kCloseCaption);
    // The employee select button is shown only in mode 1, where ReadyData puts it in place of the
    // editing buttons.
    cmdSelect->setVisible(false);
    auto *listButtons = new QHBoxLayout(listPanel);
    listButtons->setContentsMargins(0, 4, 0, 0);
    listButtons->addStretch();
    for (QPushButton *b : {cmdAddClient, cmdEditClient, cmdDeleteClient, cmdSelect, cmdClose})
        listButtons->addWidget(b);
    auto *right = new QVBoxLayout(GroupBox2);
    right->setContentsMargins(4, 4, 4, 4);
    right->addWidget(DBGridEh1, 1);
    right->addWidget(listPanel);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2, 1);

    connect(sbSelect, &QToolButton::clicked, this, &TfrmEmployee::sbSelectClick);
    connect(cmdAddClient, &QPushButton::clicked, this, &TfrmEmployee::cmdAddClientClick);
    connect(cmdEditClient, &QPushButton::clicked, this, &TfrmEmployee::cmdEditClientClick);
    connect(cmdDeleteClient, &QPushButton::clicked, this, &TfrmEmployee::cmdDeleteClientClick);
    connect(cmdSelect, &QPushButton::clicked, this, &TfrmEmployee::cmdSelectClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmEmployee::cmdCloseClick);
    // The list follows the selected department however it was selected (mouse or keys), so
    // the employee buttons always act on the department whose employees are shown.
    connect(Tree, &QTreeWidget::itemSelectionChanged, this, &TfrmEmployee::TreeClick);
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, &TfrmEmployee::TreeDblClick);
    connect(DBGridEh1, &DBGridEh::dblClick, this, &TfrmEmployee::DBGridEh1DblClick);

    FormCreate();
}

void TfrmEmployee::FormCreate()
{
    Cancelled = true;
}

bool TfrmEmployee::ReadyData()
{
    // SelectMode is read here, not in the constructor, so it must be set before ReadyData runs.
    if (SelectMode == 1) {
        for (QPushButton *b : {cmdAddClient, cmdEditClient, cmdDeleteClient})
            b->setVisible(false);
        cmdSelect->setVisible(true);
    }
    if (!loadTree())
        return false;
    if (Tree->topLevelItemCount() > 0)
        Tree->setCurrentItem(Tree->topLevelItem(0)); // lists its employees through TreeClick
    return true;
}

bool TfrmEmployee::ReadyList(const QString &departCode)
{
    try {
        dsQuery->close();
        // The left join keeps employees whose FuncCode has no row in TFunc; their FuncName is
        // null. A department with no employees opens an empty list.
        dsQuery->setCommandText(
            QStringLiteral("Select TEmployee.*,TFunc.FuncName from TEmployee left join TFunc on  "
                           "TEmployee.FuncCode=TFunc.FuncCode where   TEmployee.TypeCode=")
            + QuotedStr(departCode));
        dsQuery->open();
    } catch (const db::DbError &) {
        // After a failure the data set is closed, so listEmpty reports true and the actions that
        // need a row stop.
        dsQuery->close();
        Prompts::instance().message(kReadDataError);
        return false;
    }
    return true;
}

bool TfrmEmployee::listEmpty() const
{
    // A closed data set counts as empty as well, so after a failed read no action works on a stale
    // row.
    return !dsQuery->active() || dsQuery->isEmpty();
}

void TfrmEmployee::TreeClick()
{
    // Nothing is read when no node with a record is selected.
    if (const GoodsClass *department = selectedCategory())
        ReadyList(department->TypeCode);
}

void TfrmEmployee::TreeDblClick()
{
    // A double click on the tree picks the department only while the department select button is
    // shown; otherwise it does nothing.
    if (!sbSelect->isHidden())
        sbSelectClick();
}

void TfrmEmployee::DBGridEh1DblClick()
{
    if (SelectMode == 1)
        cmdSelectClick();
    else
        cmdEditClientClick();
}

void TfrmEmployee::cmdAddClientClick()
{
    const GoodsClass *department = selectedCategory();
    if (!department) {
        Prompts::instance().message(kNoDepartment);
        return;
    }
    // An id of -1 asks the editor for a new record. The list is reread only when the editor
    // reports a save.
    if (OpenEmployeeEditor(department->TypeCode, -1))
        TreeClick();
}

void TfrmEmployee::cmdEditClientClick()
{
    const GoodsClass *department = selectedCategory();
    if (!department) {
        Prompts::instance().message(kNoDepartment);
        return;
    }
    if (listEmpty()) {
        Prompts::instance().message(QStringLiteral("没有可修改的记录！"));
        return;
    }
    // The employee to edit is the row under the grid cursor in dsQuery.
    const int id = int(dsQuery->fieldByName(QStringLiteral("ID")).asInteger());
    if (OpenEmployeeEditor(department->TypeCode, id))
        TreeClick();
}

void TfrmEmployee::cmdDeleteClientClick()
{
    // Without a department or a row the button returns with no message.
    if (!selectedCategory() || listEmpty())
        return;
    if (!Prompts::instance().confirmDelete(QStringLiteral("您确认删除选定雇员资料吗？")))
        return;
    try {
        ADOCommand1.setCommandText(QStringLiteral("Delete from TEmployee Where ID=")
                                   + QString::number(dsQuery->fieldByName(QStringLiteral("ID")).asInteger()));
        ADOCommand1.execute();
    } catch (const db::DbError &) {
        Prompts::instance().message(QStringLiteral("删除数据发生错误！"));
        return;
    }
    // Rereading the list drops the deleted row from the grid.
    TreeClick();
}

void TfrmEmployee::sbSelectClick()
{
    const GoodsClass *department = selectedCategory();
    if (!department)
        return;
    RetDepartCode = department->TypeCode;
    RetDepartName = department->TypeName;
    Cancelled = false;
    accept();
}

void TfrmEmployee::cmdSelectClick()
{
    const GoodsClass *department = selectedCategory();
    // Both a department and an employee row are needed. The employee's code and name come from the
    // current grid row.
    if (listEmpty() || !department)
        return;
    RetDepartCode = department->TypeCode;
    RetDepartName = department->TypeName;
    RetEmpCode = dsQuery->fieldByName(QStringLiteral("Code")).asString();
    RetEmpName = dsQuery->fieldByName(QStringLiteral("UserName")).asString();
    Cancelled = false;
    accept();
}

void TfrmEmployee::cmdCloseClick()
{
    close();
}

bool OpenEmployeeWindow()
{
    TfrmEmployee form(QApplication::activeWindow());
    return form.openAs(0);
}

bool PickDepartEmployee(QString &departCode, QString &departName, QString &empCode, QString &empName)
{
    TfrmEmployee form(QApplication::activeWindow());
    // Without a choice the caller's values stay as they were.
    if (!form.openAs(1) || form.Cancelled)
        return false;
    departCode = form.RetDepartCode;
    departName = form.RetDepartName;
    empCode = form.RetEmpCode;
    empName = form.RetEmpName;
    return true;
}
