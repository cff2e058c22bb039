/*
 * Shows departments with their employees in one tree and expense categories in the other, and
 * turns the pair selected in them into a money-count token in the edit box. ReadyData loads the
 * category tree. ReadyData1 loads the departments, marks each department node with ID -1 and then
 * hangs employees below them; GetFu later reads that -1 to choose the department token over the
 * employee token. A click or a selection change in either tree rebuilds the token, and 确认 copies
 * it into Result. PickMoneyCount runs both loads before exec and returns Result, which stays empty
 * on cancel.
 */
#include "allocation/uMoneyCount.h"

#include "allocation/AllocationMessages.h"
#include "shell/ShellMessages.h"
#include "allocation/TokenText.h"
#include "masterdata/Buttons.h"
#include "masterdata/CategoryItem.h"
#include "masterdata/CategoryTable.h"
#include "masterdata/CategoryTree.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "shell/uDM.h"
#include "shell/uPub.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A node above `item` carries the same code: expanding it again would repeat forever.
bool codeAbove(const QTreeWidgetItem *item, const QString &code)
{
    // The walk starts at the parent, so the item's own code never counts; ancestors without a
    // payload are passed over.
    for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        if (const GoodsClass *data = PayloadOf(p); data && data->TypeCode == code)
            return true;
    return false;
}

} // namespace

TfrmMoneyCount::TfrmMoneyCount(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMoneyCount"));
    setWindowTitle(QStringLiteral("定义金额类参数"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    GroupBox1 = new QGroupBox(QStringLiteral("部门/人员"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    TreeView1 = new QTreeWidget(GroupBox1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    SetupCategoryView(TreeView1);
    auto *left = new QVBoxLayout(GroupBox1);
    left->setContentsMargins(4, 4, 4, 4);
    left->addWidget(TreeView1);

    GroupBox2 = new QGroupBox(kExpenseCategoriesCaption, this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setFixedWidth(319);
    Tree = new QTreeWidget(GroupBox2);
    Tree->setObjectName(QStringLiteral("Tree"));
    SetupCategoryView(Tree);
    auto *right = new QVBoxLayout(GroupBox2);
    right->setContentsMargins(4, 4, 4, 4);
    right->addWidget(Tree);

    const TokenPickerRow row = MakeTokenPickerRow(this, QStringLiteral("金额统计公式"));
    Label1 = row.label;
    EditCountFor = row.token;
    cmdReg = row.confirm;
    cmdClose = row.cancel;

    auto *trees = new QHBoxLayout;
    trees->addWidget(GroupBox1, 1);
    trees->addWidget(GroupBox2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 8);
    layout->addLayout(trees, 1);
    layout->addLayout(row.layout);
    resize(719, 418);

    // A click, or a key that moves the selection, rebuilds the token.
    for (QTreeWidget *view : {TreeView1, Tree}) {
        // Both handlers compute the same token. itemClicked alone would miss keyboard moves, and
        // itemSelectionChanged alone would miss a click on the node already selected; a click that
        // also moves the selection simply rebuilds the same text twice.
        const auto handler = view == Tree ? &TfrmMoneyCount::TreeClick : &TfrmMoneyCount::TreeView1Click;
        connect(view, &QTreeWidget::itemClicked, this, handler);
        connect(view, &QTreeWidget::itemSelectionChanged, this, handler);
    }
    connect(cmdReg, &QPushButton::clicked, this, &TfrmMoneyCount::cmdRegClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmMoneyCount::cmdCloseClick);
}

TfrmMoneyCount::~TfrmMoneyCount() = default;

bool TfrmMoneyCount::ReadyData()
{
    // The old items go first; assigning the new CategoryTree releases the previous one. A false
    // load makes PickMoneyCount return without showing the dialog.
    Tree->clear();
    m_custTree = std::make_unique<CategoryTree>(Tree, CategoryTable::expenseCategories());
    return m_custTree->loadFullDepth();
}

bool TfrmMoneyCount::ReadyData1()
{
    TreeView1->clear();
    m_departTree = std::make_unique<CategoryTree>(TreeView1, CategoryTable::departments());
    if (!m_departTree->loadFullDepth())
        return false;
    // This runs before addEmployees, so it reaches department nodes only; employee nodes added
    // later keep their TEmployee ID, which is how GetFu tells the two apart.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        PayloadOf(*it)->ID = -1; // department nodes; employees carry their own ID
    // A failed employee read does not fail ReadyData1: the departments still show.
    addEmployees();
    return true;
}

void TfrmMoneyCount::addEmployees()
{
    struct Employee {
        int id;
        QString code;
        QString name;
    };
    // One read for every department instead of one per node; the lists are the same.
    QHash<QString, QList<Employee>> byDepartment;
    try {
        db::DataSet dsTemp(DM->ADOConnection1);
        dsTemp.setCommandText(QStringLiteral("Select ID,Code,UserName,TypeCode from TEmployee Order by ID"));
        dsTemp.open();
        for (dsTemp.first(); !dsTemp.eof(); dsTemp.next())
            byDepartment[dsTemp.fieldByName(QStringLiteral("TypeCode")).asString()].append(
                {int(dsTemp.fieldByName(QStringLiteral("ID")).asInteger()),
                 dsTemp.fieldByName(QStringLiteral("Code")).asString(),
                 dsTemp.fieldByName(QStringLiteral("UserName")).asString()});
    } catch (const db::DbError &) {
        return; // the departments are shown without employees, silently
    }
    const QIcon icon = TreeIcon(LookIcon::TreeEmployee);
    // Employee nodes are walked too: an employee whose code is also a department's code
    // lists that department's employees below himself.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        QTreeWidgetItem *node = *it;
        const QString code = PayloadOf(node)->TypeCode;
        // Example: an employee with code "0001" listed under department "0001" finds that code
        // above himself, so he is not expanded and the chain ends.
        if (code.isEmpty() || codeAbove(node, code))
            continue;
        const auto found = byDepartment.constFind(code);
        if (found == byDepartment.constEnd())
            continue;
        for (const Employee &e : *found) {
            // The new node sits one level below the node it is added to.
            auto *item = new CategoryItem({e.id, e.code, QString(), e.name, ViewLevel(node) + 1});
            item->setIcon(0, icon);
            node->addChild(item);
        }
        // Employees and sub-departments end up mixed, ordered by the text of column 0.
        node->sortChildren(0, Qt::AscendingOrder);
    }
}

QTreeWidgetItem *TfrmMoneyCount::FindNode(const QString &code) const
{
    // Null until ReadyData has built the category tree.
    return m_custTree ? m_custTree->FindNode(code) : nullptr;
}

QTreeWidgetItem *TfrmMoneyCount::FindNode1(const QString &code) const
{
    return m_departTree ? m_departTree->FindNode(code) : nullptr;
}

QString TfrmMoneyCount::GetFu() const
{
    const QTreeWidgetItem *who = SelectedNode(TreeView1);
    const QTreeWidgetItem *what = SelectedNode(Tree);
    if (!who || !what)
        return QString();
    const GoodsClass *whoData = PayloadOf(who);
    const GoodsClass *whatData = PayloadOf(what);
    // ID < 0 marks a department node (set in ReadyData1); any other ID belongs to an employee, so
    // the employee token is built instead. Both tokens take the codes and tree paths of the two
    // nodes.
    if (whoData->ID < 0)
        return CountToken(whoData->TypeCode, TreeNodePath(who), whatData->TypeCode, TreeNodePath(what));
    return CountEmpToken(whoData->TypeCode, TreeNodePath(who), whatData->TypeCode, TreeNodePath(what));
}

void TfrmMoneyCount::TreeView1Click()
{
    ShowToken(EditCountFor, GetFu());
}

void TfrmMoneyCount::TreeClick()
{
    ShowToken(EditCountFor, GetFu());
}

void TfrmMoneyCount::cmdRegClick()
{
    // The only place Result is written, so cancel and Esc leave it empty.
    Result = EditCountFor->text();
    accept();
}

void TfrmMoneyCount::cmdCloseClick()
{
    reject();
}

QString PickMoneyCount()
{
    TfrmMoneyCount form(QApplication::activeWindow());
    // The || stops early: when the categories fail, the departments are not read at all.
    if (!form.ReadyData() || !form.ReadyData1())
        return QString();
    // The exec result is not needed: an empty Result already tells a cancel.
    form.exec();
    return form.Result;
}
