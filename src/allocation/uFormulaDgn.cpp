/*
 * Lets the user browse formulas by pairing a position from the TFunc list with an expense category
 * from a tree loaded to full depth; it shows the pair's stored formula and opens the formula
 * editor on it. Two datasets share the connection: dsQuery holds the positions, and its current
 * record is the selected position, while dstemp reads one formula at a time. Readyformula is the
 * single refresh path, reached from a move among the positions, a click or selection change in the
 * tree, and EditPair. OpenFormulaDgnWindow requires ReadyData and ReadyTree to succeed before the
 * window is shown as an MDI child. The check list reaches back through EditPair to select a pair
 * and edit it.
 */
#include "allocation/uFormulaDgn.h"

#include "allocation/AllocationMessages.h"
#include "allocation/FormulaSql.h"
#include "allocation/uFormulaCheckList.h"
#include "allocation/uFormulaEdit.h"
#include "masterdata/Buttons.h"
#include "masterdata/CategoryItem.h"
#include "masterdata/CategoryTable.h"
#include "masterdata/CategoryTree.h"
#include "masterdata/MasterMessages.h"
#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/grid/DBGridEh.h"
#include "platform/text/SqlText.h"
#include "shell/MdiHost.h"
#include "shell/ShellMessages.h"
#include "shell/uDM.h"
#include "shell/uPub.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmFormulaDgn::TfrmFormulaDgn(QWidget *parent)
    : QWidget(parent),
      dsQuery(new db::DataSet(DM->ADOConnection1, this)),
      dstemp(new db::DataSet(DM->ADOConnection1, this))
{
    setObjectName(QStringLiteral("frmFormulaDgn"));
    setWindowTitle(QStringLiteral("公式定义"));

    GroupBox1 = new QGroupBox(QStringLiteral("职位列表"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    DBGridEh1 = new DBGridEh(GroupBox1);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({
        GridColumn(QStringLiteral("ID")).hidden(),
        GridColumn(QStringLiteral("FuncCode"), kFuncCodeCaption, 58),
        GridColumn(QStringLiteral("FuncName"), kFuncNameCaption, 96),
    });
    DBGridEh1->setRowIndicator(true);
    DBGridEh1->setDataSet(dsQuery);
    auto *left = new QVBoxLayout(GroupBox1);
    left->setContentsMargins(4, 4, 4, 4);
    left->addWidget(DBGridEh1);
    GroupBox1->setFixedWidth(250); // both columns without a scroll bar

    GroupBox3 = new QGroupBox(kExpenseCategoriesCaption, this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    Tree = new QTreeWidget(GroupBox3);
    Tree->setObjectName(QStringLiteral("Tree"));
    SetupCategoryView(Tree);
    auto *top = new QVBoxLayout(GroupBox3);
    top->setContentsMargins(4, 4, 4, 4);
    top->addWidget(Tree);

    GroupF = new QGroupBox(QStringLiteral("公式："), this);
    GroupF->setObjectName(QStringLiteral("GroupF"));
    EditFormula = new QPlainTextEdit(GroupF);
    EditFormula->setObjectName(QStringLiteral("EditFormula"));
    EditFormula->setReadOnly(true);
    auto *formula = new QVBoxLayout(GroupF);
    formula->setContentsMargins(4, 4, 4, 4);
    formula->addWidget(EditFormula);

    cmdReg = MakeButton(this, "cmdReg", kEditCaption);
    cmdClose = MakeButton(this, "cmdClose", kCloseCaption);
    cmdCheckAll = MakeButton(this, "cmdCheckAll", QStringLiteral("公式检查"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdCheckAll);
    buttons->addStretch();
    buttons->addWidget(cmdReg);
    buttons->addWidget(cmdClose);

    auto *right = new QVBoxLayout;
    right->addWidget(GroupBox3, 3);
    right->addWidget(GroupF, 2);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(GroupBox1);
    layout->addLayout(right, 1);
    resize(688, 453);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Limited to this window and its children, so Esc closes only the window that holds the focus,
    // not other open design windows.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &TfrmFormulaDgn::cmdCloseClick);

    // Every move to another position record refreshes the formula for the new pair.
    connect(dsQuery, &db::DataSet::currentChanged, this, &TfrmFormulaDgn::dsQueryAfterScroll);
    // A click on the node already selected counts as well as a move by mouse or keys.
    connect(Tree, &QTreeWidget::itemClicked, this, &TfrmFormulaDgn::TreeClick);
    connect(Tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_treeLoaded)
            TreeClick();
    });
    connect(cmdReg, &QPushButton::clicked, this, &TfrmFormulaDgn::cmdRegClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmFormulaDgn::cmdCloseClick);
    connect(cmdCheckAll, &QPushButton::clicked, this, &TfrmFormulaDgn::cmdCheckAllClick);
}

TfrmFormulaDgn::~TfrmFormulaDgn() = default;

bool TfrmFormulaDgn::ReadyData()
{
    try {
        dsQuery->close();
        dsQuery->setCommandText(QStringLiteral("Select * from TFunc Order by FuncCode"));
        dsQuery->open();
    } catch (const db::DbError &) {
        return false; // the window simply does not open
    }
    return true;
}

bool TfrmFormulaDgn::ReadyTree()
{
    Tree->clear();
    // Cleared before loading, so the selection changes made while the tree fills, and the
    // selection of the first node, do not each run a lookup.
    m_treeLoaded = false;
    m_tree = std::make_unique<CategoryTree>(Tree, CategoryTable::expenseCategories());
    if (!m_tree->loadFullDepth())
        return false;
    // An empty category table leaves no node selected, and Readyformula then does nothing until
    // one is selected.
    if (Tree->topLevelItemCount() > 0)
        Tree->setCurrentItem(Tree->topLevelItem(0));
    m_treeLoaded = true;
    return true;
}

QTreeWidgetItem *TfrmFormulaDgn::FindNode(const QString &code) const
{
    // Returns null before ReadyTree has run, or when no node carries this code.
    return m_tree ? m_tree->FindNode(code) : nullptr;
}

bool TfrmFormulaDgn::positionsEmpty() const
{
    // A closed dataset counts as empty, so callers do not need to check both conditions.
    return !dsQuery->active() || dsQuery->isEmpty();
}

void TfrmFormulaDgn::Readyformula()
{
    const QTreeWidgetItem *category = SelectedNode(Tree);
    // Without both a position and a category there is no pair, and the caption and memo keep what
    // they showed.
    if (positionsEmpty() || !category)
        return;
    // The caption is set before the lookup, so it names the pair even when the lookup fails;
    // cmdRegClick passes this caption on as the editor's title.
    GroupF->setTitle(QStringLiteral("公式>> 职位=") + dsQuery->fieldByName(QStringLiteral("FuncName")).asString()
                     + QStringLiteral(",费用=") + TreeNodePath(category));
    try {
        dstemp->close();
        dstemp->setCommandText(
            FormulaLookupSql(dsQuery->fieldByName(QStringLiteral("FuncCode")).asString(), PayloadOf(category)->TypeCode));
        dstemp->open();
        // No stored row means the pair has no formula yet, which shows as an empty memo.
        EditFormula->setPlainText(dstemp->isEmpty() ? QString()
                                                    : dstemp->fieldByName(QStringLiteral("Formula")).asString());
    } catch (const db::DbError &) {
        dstemp->close(); // the memo keeps what it showed
    }
}

void TfrmFormulaDgn::dsQueryAfterScroll()
{
    Readyformula();
}

void TfrmFormulaDgn::TreeClick()
{
    Readyformula();
}

void TfrmFormulaDgn::cmdRegClick()
{
    if (positionsEmpty()) {
        Prompts::instance().message(QStringLiteral("没有选择/录入职位！"));
        return;
    }
    const QTreeWidgetItem *category = SelectedNode(Tree);
    if (!category) {
        Prompts::instance().message(QStringLiteral("请选择一个费用分类！"));
        return;
    }
    const QString funcCode = dsQuery->fieldByName(QStringLiteral("FuncCode")).asString();
    const QString custTypeCode = PayloadOf(category)->TypeCode;
    // OpenFormulaEditor returns true whenever the editor was shown, whether saved or cancelled, so
    // the formula is read again in both cases; on false the editor could not load and the memo
    // stays as it was.
    if (OpenFormulaEditor(funcCode, custTypeCode, GroupF->title()))
        EditFormula->setPlainText(
            DM->GetDataBySQL(FormulaLookupSql(funcCode, custTypeCode)));
}

bool TfrmFormulaDgn::EditPair(const QString &funcCode, const QString &custCode)
{
    // The category is looked up first, so an unknown code returns before the position record is
    // moved.
    QTreeWidgetItem *category = FindNode(custCode);
    if (!category || !dsQuery->active())
        return false;
    // Remembered so the current record can be restored when the position is not listed.
    const int current = dsQuery->recNo();
    int row = -1;
    // A linear walk from the first record that stops at the first matching FuncCode, leaving the
    // dataset positioned on that record.
    for (int r = 0; r < dsQuery->recordCount() && row < 0; ++r) {
        dsQuery->setRecNo(r);
        if (dsQuery->fieldByName(QStringLiteral("FuncCode")).asString() == funcCode)
            row = r;
    }
    if (row < 0) {
        dsQuery->setRecNo(current);
        return false;
    }
    // Selecting the node runs TreeClick through the selection signal only when the selection
    // actually changes. Readyformula is therefore called explicitly below, so the caption is
    // current even when the node was already selected, because cmdRegClick uses that caption as
    // the editor's title.
    Tree->setCurrentItem(category);
    Tree->scrollToItem(category);
    Readyformula();
    // cmdRegClick repeats the empty checks, which pass here, and reloads the memo after the editor
    // closes.
    cmdRegClick();
    return true;
}

void TfrmFormulaDgn::cmdCheckAllClick()
{
    // The list runs modally with this callback; an editor opened through the callback stacks above
    // the list, and the list is read again when the callback returns.
    TfrmFormulaCheckList list(this, [this](const QString &funcCode, const QString &custCode) {
        if (!EditPair(funcCode, custCode))
            Prompts::instance().message(QStringLiteral("职位或费用类别已不存在，无法修改该公式。"));
    });
    // A failed check has already shown its message, so nothing more is shown.
    if (list.ReadyData())
        list.exec();
}

void TfrmFormulaDgn::cmdCloseClick()
{
    close();
}

void TfrmFormulaDgn::closeEvent(QCloseEvent *event)
{
    FormClose(event);
    // The attribute is set before the base handler runs, so an accepted close deletes the window
    // once control returns to the event loop.
    QWidget::closeEvent(event);
}

void TfrmFormulaDgn::FormClose(QCloseEvent *)
{
    // Closed windows are freed rather than hidden, so each call to OpenFormulaDgnWindow gets a
    // fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
}

bool OpenFormulaDgnWindow()
{
    auto *form = new TfrmFormulaDgn;
    if (!form->ReadyData() || !form->ReadyTree()) {
        // The form has not been shown and lacks the delete-on-close attribute, so it has to be
        // deleted here.
        delete form;
        return false;
    }
    ShowMdiChild(form);
    return true;
}
