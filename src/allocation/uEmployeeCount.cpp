/*
 * Shows a modal picker for a headcount token, with a department tree loaded two levels deep on one
 * side and the positions read from TFunc on the other. Each click puts a token for the clicked
 * department or position into the token field of the bottom row. PickEmployeeCount builds the
 * dialog, loads the tree with ReadyData and then the positions with ReadyFunc, and runs the dialog
 * only when both succeed. A tree click arrives through itemClicked or, once loading is done,
 * through a change of selection; a position click arrives as a mouse release on the grid's
 * viewport, caught by eventFilter. The confirm button copies the field into Result, which
 * PickEmployeeCount returns.
 */
#include "allocation/uEmployeeCount.h"

#include "allocation/AllocationMessages.h"
#include "shell/ShellMessages.h"
#include "allocation/TokenText.h"
#include "masterdata/Buttons.h"
#include "masterdata/CategoryItem.h"
#include "masterdata/CategoryTable.h"
#include "masterdata/CategoryTree.h"
#include "masterdata/MasterMessages.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/grid/DBGridEh.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmEmployeeCount::TfrmEmployeeCount(QWidget *parent)
    : QDialog(parent), dsQuery(new db::DataSet(DM->ADOConnection1, this))
{
    setObjectName(QStringLiteral("frmEmployeeCount"));
    setWindowTitle(QStringLiteral("定义人数类参数"));

    GroupBox1 = new QGroupBox(QStringLiteral("部门分类"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Tree = new QTreeWidget(GroupBox1);
    Tree->setObjectName(QStringLiteral("Tree"));
    SetupCategoryView(Tree);
    auto *left = new QVBoxLayout(GroupBox1);
    left->setContentsMargins(4, 4, 4, 4);
    left->addWidget(Tree);

    GroupBox2 = new QGroupBox(QStringLiteral("职位分类"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    DBGridEh1 = new DBGridEh(GroupBox2);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({
        GridColumn(QStringLiteral("ID")).hidden(),
        GridColumn(QStringLiteral("FuncCode"), kFuncCodeCaption, 73),
        GridColumn(QStringLiteral("FuncName"), kFuncNameCaption, 156),
    });
    DBGridEh1->setDataSet(dsQuery);
    // Mouse releases on the grid's viewport reach eventFilter below, which turns them into
    // DBGridEh1MouseUp; the filter sits on the viewport because that is where a scroll area
    // receives its mouse events.
    DBGridEh1->viewport()->installEventFilter(this);
    auto *right = new QVBoxLayout(GroupBox2);
    right->setContentsMargins(4, 4, 4, 4);
    right->addWidget(DBGridEh1);

    // The label, token field and both buttons come from one shared row builder; only their
    // pointers are kept here, and row.layout is added to the dialog further down.
    const TokenPickerRow row = MakeTokenPickerRow(this, QStringLiteral("人数统计公式"));
    Label1 = row.label;
    EditCountFor = row.token;
    cmdReg = row.confirm;
    cmdClose = row.cancel;

    auto *lists = new QHBoxLayout;
    GroupBox1->setFixedWidth(150); // the position list needs the rest for its two columns
    lists->addWidget(GroupBox1);
    lists->addWidget(GroupBox2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 8);
    layout->addLayout(lists, 1);
    layout->addLayout(row.layout);
    setFixedSize(490, 273); // wide enough for both position columns at the larger CJK font

    connect(Tree, &QTreeWidget::itemClicked, this, &TfrmEmployeeCount::TreeClick);
    // Keys move the selection too; the first selection, made by loading, is no choice.
    connect(Tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_loaded)
            TreeClick();
    });
    connect(cmdReg, &QPushButton::clicked, this, &TfrmEmployeeCount::cmdRegClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmEmployeeCount::cmdCloseClick);
}

TfrmEmployeeCount::~TfrmEmployeeCount() = default;

bool TfrmEmployeeCount::ReadyData()
{
    Tree->clear();
    // Cleared before loading, so selection changes made while the tree fills, including the
    // selection of the first node, do not put a token into the field.
    m_loaded = false;
    m_tree = std::make_unique<CategoryTree>(Tree, CategoryTable::departments());
    // On failure m_loaded stays false and the caller shows nothing.
    if (!m_tree->loadTwoLevel())
        return false;
    m_loaded = true;
    return true;
}

bool TfrmEmployeeCount::ReadyFunc()
{
    try {
        dsQuery->close();
        dsQuery->setCommandText(QStringLiteral("Select * from TFunc Order by FuncCode"));
        dsQuery->open();
    } catch (const db::DbError &) {
        return false; // the picker is simply not shown
    }
    return true;
}

void TfrmEmployeeCount::TreeClick()
{
    // When no payload comes back, the field keeps the token it already showed.
    if (const GoodsClass *data = PayloadOf(SelectedNode(Tree)))
        ShowToken(EditCountFor, SumDToken(data->TypeCode, data->TypeName));
}

void TfrmEmployeeCount::DBGridEh1MouseUp()
{
    // With the positions closed or empty there is no current record to build a token from, so the
    // field is left as it was.
    if (!dsQuery->active() || dsQuery->isEmpty())
        return;
    ShowToken(EditCountFor, SumFToken(dsQuery->fieldByName(QStringLiteral("FuncCode")).asString(),
                                    dsQuery->fieldByName(QStringLiteral("FuncName")).asString()));
}

void TfrmEmployeeCount::cmdRegClick()
{
    // An empty field gives an empty Result, which the caller cannot tell apart from a cancel.
    Result = EditCountFor->text();
    accept();
}

void TfrmEmployeeCount::cmdCloseClick()
{
    reject();
}

bool TfrmEmployeeCount::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGridEh1->viewport() && event->type() == QEvent::MouseButtonRelease)
        DBGridEh1MouseUp();
    // The event is passed on and never consumed, so the grid still handles the release itself.
    return QDialog::eventFilter(watched, event);
}

QString PickEmployeeCount()
{
    TfrmEmployeeCount form(QApplication::activeWindow());
    // The || short-circuits, so the positions are not read when the tree failed; either failure
    // returns an empty string with no dialog shown.
    if (!form.ReadyData() || !form.ReadyFunc())
        return QString();
    form.exec();
    // The return code of exec is not used; Result alone tells a confirm from a cancel.
    return form.Result;
}
