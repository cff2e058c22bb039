/*
 * Lets the user pick one leaf of a two-level category tree in a modal dialog. Each ReadyData
 * variant rebuilds the tree, read-only, from its own table through load. The select button, a
 * double-click, and Enter or Return in the tree all run cmdSelectClick. That method accepts only
 * an item without children and copies its TypeCode and TypeName out. PickClass runs the dialog
 * with the TEmpClass table.
 */
#include "masterdata/uSelectClass.h"

#include "masterdata/Buttons.h"
#include "masterdata/CategoryItem.h"
#include "masterdata/CategoryTree.h"
#include "masterdata/MasterMessages.h"
#include "platform/Prompts.h"
#include "shell/ShellMessages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmSelectClass::TfrmSelectClass(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectClass"));
    setWindowTitle(QStringLiteral("选择分类"));
    setFixedSize(409, 352);

    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    SetupCategoryView(Tree);
    // Key presses go through eventFilter first, so Enter selects an item instead of reaching the
    // tree.
    Tree->installEventFilter(this);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    cmdSelect = MakeButton(panel, "cmdSelect", kSelectCaption);
    cmdClose = MakeButton(panel, "cmdClose", kExitCaption);
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(cmdSelect);
    buttons->addWidget(cmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Tree, 1);
    layout->addWidget(panel);

    connect(cmdSelect, &QPushButton::clicked, this, &TfrmSelectClass::cmdSelectClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmSelectClass::cmdCloseClick);
    // The clicked item and column are dropped; cmdSelectClick reads the selected node instead.
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, &TfrmSelectClass::cmdSelectClick);

    FormCreate();
}

TfrmSelectClass::~TfrmSelectClass() = default;

void TfrmSelectClass::FormCreate()
{
    Cancelled = true;
}

bool TfrmSelectClass::load(const QString &table)
{
    // Clearing first drops the rows of an earlier load; the assignment then destroys the previous
    // CategoryTree.
    Tree->clear();
    m_tree = std::make_unique<CategoryTree>(Tree, CategoryTable::readOnly(table), CategoryTree::Icons::None);
    return m_tree->loadTwoLevel();
}

bool TfrmSelectClass::ReadyData()
{
    return load(QStringLiteral("TEmpClass"));
}

bool TfrmSelectClass::ReadyDataClient()
{
    return load(QStringLiteral("TClientClass"));
}

bool TfrmSelectClass::ReadyDataProv()
{
    return load(QStringLiteral("TProviderClass"));
}

void TfrmSelectClass::cmdSelectClick()
{
    QTreeWidgetItem *item = SelectedNode(Tree);
    if (!item)
        return;
    // A top-level class with no sub-classes has no children and is therefore accepted.
    if (item->childCount() > 0) {
        Prompts::instance().message(QStringLiteral("请选择下级分类！"));
        return;
    }
    const GoodsClass *data = PayloadOf(item);
    RetTypeCode = data->TypeCode;
    RetTypeName = data->TypeName;
    Cancelled = false;
    accept();
}

void TfrmSelectClass::cmdCloseClick()
{
    // Closing a modal dialog ends exec as rejected, with Cancelled still true.
    close();
}

bool TfrmSelectClass::TreeKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    cmdSelectClick();
    return true;
}

bool TfrmSelectClass::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes Enter so the tree does not act on it as well; other keys pass
    // through.
    if (watched == Tree && event->type() == QEvent::KeyPress && TreeKeyDown(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool PickClass(QString &typeCode, QString &typeName)
{
    TfrmSelectClass form(QApplication::activeWindow());
    if (!form.ReadyData())
        return false;
    form.exec();
    // typeCode and typeName are left untouched whenever false is returned.
    if (form.Cancelled)
        return false;
    typeCode = form.RetTypeCode;
    typeName = form.RetTypeName;
    return true;
}
