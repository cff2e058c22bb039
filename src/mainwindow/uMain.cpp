/*
 * The program's main frame builds the menu bar and toolbar, whose actions call free functions that
 * open the other windows, and hands addChild to SetMdiHost as the callback that places child
 * widgets in its MDI area; the destructor clears that callback again. StartMainWindow creates the
 * window and calls FormCreate, which sets AppPath and opens the shared connection on DB/Data.MDB
 * below it; the help page and the upgrade program are later located under AppPath as well. The
 * window menu lists the open children afresh each time it opens, and closing the frame first
 * closes every child.
 */
#include "mainwindow/uMain.h"

#include "allocation/uCustCount.h"
#include "allocation/uFormulaDgn.h"
#include "masterdata/uCustDef.h"
#include "masterdata/uEmployee.h"
#include "masterdata/uFunc.h"
#include "records/uBillImport.h"
#include "records/uBillInput.h"
#include "records/uBillQuery.h"
#include "platform/Look.h"
#include "platform/Prompts.h"
#include "platform/ProgramPrinter.h"
#include "platform/db/DbError.h"
#include "shell/AppPath.h"
#include "shell/DatabaseBackup.h"
#include "shell/MdiHost.h"
#include "shell/ShellMessages.h"
#include "shell/uAbout.h"
#include "shell/uDM.h"
#include "shell/uPub.h"
#include "shell/uReBulid.h"

#include <QAction>

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>

// The MDI area is created in the initializer list, so it exists before the menus and the host
// callback refer to it.
TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quoravel"));
    setWindowIcon(MakeIcon(LookIcon::Product));
    m_mdiArea->setObjectName(QStringLiteral("MDIArea"));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setBackground(QColor(0xDD, 0xE3, 0xEA));
    setCentralWidget(m_mdiArea);
    buildMenus();
    buildToolBar();
    // The lambda captures this; the destructor resets the host to nullptr so no later call reaches
    // a destroyed window.
    SetMdiHost([this](QWidget *child) { addChild(child); });
}

TfrmMain::~TfrmMain()
{
    SetMdiHost(nullptr);
}

namespace {

// A menu item and the dialog or tool button that stands for it carry one text.
const QString kPrinterSetupCaption = QStringLiteral("打印设置");
const QString kStatisticsCaption = QStringLiteral("费用统计");

// With a shortcut the action gets Qt::ApplicationShortcut, so the key works whichever window of
// the program is active; only the close-window item passes one (F10).
QAction *addItem(QMenu *menu, const char *objectName, const QString &caption, TfrmMain *receiver,
                 void (TfrmMain::*slot)(), const QKeySequence &shortcut = QKeySequence())
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(objectName));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    QObject::connect(action, &QAction::triggered, receiver, slot);
    return action;
}

} // namespace

void TfrmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu *system = bar->addMenu(QStringLiteral("系统(&S)"));
    system->setObjectName(QStringLiteral("N1"));
    addItem(system, "N2", QStringLiteral("备份数据库(&B)"), this, &TfrmMain::N2Click);
    addItem(system, "R1", QStringLiteral("还原数据库(&R)"), this, &TfrmMain::R1Click);
    system->addSeparator();
    addItem(system, "N23", kRebuildCaption, this, &TfrmMain::N23Click);
    system->addSeparator();
    addItem(system, "N18", kPrinterSetupCaption, this, &TfrmMain::N18Click);
    system->addSeparator();
    addItem(system, "X1", kExitCaption, this, &TfrmMain::X1Click);

    QMenu *stats = bar->addMenu(QStringLiteral("费用统计(&C)"));
    stats->setObjectName(QStringLiteral("N8"));
    addItem(stats, "N10", QStringLiteral("费用录入(&R)"), this, &TfrmMain::N10Click);
    addItem(stats, "N11", QStringLiteral("导入费用(&I)..."), this, &TfrmMain::N11Click);
    stats->addSeparator();
    addItem(stats, "N12", QStringLiteral("费用明细查询(&C)"), this, &TfrmMain::N12Click);
    stats->addSeparator();
    addItem(stats, "N14", kStatisticsCaption, this, &TfrmMain::N14Click);

    QMenu *basic = bar->addMenu(QStringLiteral("基本信息(&B)"));
    basic->setObjectName(QStringLiteral("N3"));
    addItem(basic, "N6", QStringLiteral("职位信息管理(&P)"), this, &TfrmMain::N6Click);
    basic->addSeparator();
    addItem(basic, "N4", QStringLiteral("部门/雇员信息管理(&E)"), this, &TfrmMain::N4Click);
    addItem(basic, "N5", QStringLiteral("费用类别管理(&C)"), this, &TfrmMain::N5Click);
    basic->addSeparator();
    addItem(basic, "N9", QStringLiteral("职位/公式定义(&F)"), this, &TfrmMain::N9Click);

    m_windowMenu = bar->addMenu(QStringLiteral("窗口(&W)"));
    m_windowMenu->setObjectName(QStringLiteral("N15"));
    addItem(m_windowMenu, "WindowCascade1", QStringLiteral("层叠平铺(&C)"), this, &TfrmMain::cascadeChildren);
    addItem(m_windowMenu, "WindowTileHorizontal1", QStringLiteral("水平排列(&H)"), this, &TfrmMain::tileHorizontally);
    addItem(m_windowMenu, "WindowTileVertical1", QStringLiteral("垂直排列(&V)"), this, &TfrmMain::tileVertically);
    addItem(m_windowMenu, "WindowMinimizeAll1", QStringLiteral("全部最小化(&M)"), this, &TfrmMain::minimizeAll);
    addItem(m_windowMenu, "WindowClose1", QStringLiteral("关闭活动窗口"), this, &TfrmMain::closeActiveChild,
            QKeySequence(Qt::Key_F10));
    // Rebuilt on each aboutToShow, so the list matches the children open at that moment.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &TfrmMain::fillWindowList);

    QMenu *help = bar->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("N16"));
    addItem(help, "N19", QStringLiteral("使用说明(&H)"), this, &TfrmMain::N19Click);
    addItem(help, "N24", QStringLiteral("在线升级"), this, &TfrmMain::N24Click);
    help->addSeparator();
    addItem(help, "N21", QStringLiteral("关于(&A)..."), this, &TfrmMain::N21Click);
}

void TfrmMain::buildToolBar()
{
    QToolBar *tools = addToolBar(QStringLiteral("ToolBar1"));
    tools->setObjectName(QStringLiteral("ToolBar1"));
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tools->setIconSize(QSize(32, 32));
    // The tool button gets the action's object name too, so both can be found by name.
    auto addButton = [&](const char *name, const QString &caption, LookIcon icon, void (TfrmMain::*slot)()) {
        QAction *action = tools->addAction(MakeIcon(icon), caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        if (QWidget *button = tools->widgetForAction(action))
            button->setObjectName(QString::fromLatin1(name));
    };
    addButton("ToolButton2", QStringLiteral("费用录入"), LookIcon::Entry, &TfrmMain::N10Click);
    addButton("ToolButton4", QStringLiteral("单据查询"), LookIcon::Query, &TfrmMain::N12Click);
    addButton("ToolButton3", kStatisticsCaption, LookIcon::Statistics, &TfrmMain::N14Click);
    tools->addSeparator()->setObjectName(QStringLiteral("ToolButton1"));
    addButton("tbClose", QStringLiteral("退出"), LookIcon::Exit, &TfrmMain::X1Click);
}

bool TfrmMain::FormCreate(const QString &appPath)
{
    // Example: "C:/App" becomes "C:/App/", while "C:/App/" is kept as is, so the paths appended
    // later never lack a separator.
    AppPath = appPath.endsWith(u'/') ? appPath : appPath + u'/';
    db::Connection *connection = DM->ADOConnection1;
    // Closed before the string changes, as the connection may already be open.
    connection->close();
    connection->setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + AppPath
                                    + QStringLiteral("DB/Data.MDB;Persist Security Info=False"));
    try {
        connection->open();
    } catch (const db::DbError &) {
        // The error is swallowed here; StartMainWindow shows the message.
        return false;
    }
    return true;
}

QMdiSubWindow *TfrmMain::addChild(QWidget *child)
{
    child->setAttribute(Qt::WA_DeleteOnClose);
    // Read before addSubWindow takes the widget into a frame.
    const QSize wanted = child->size().expandedTo(child->minimumSizeHint()); // the window's designed size
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(child->windowIcon().isNull() ? windowIcon() : child->windowIcon());
    // A window that closes itself (its own exit button) takes its frame along.
    connect(child, &QObject::destroyed, sub, &QMdiSubWindow::close);
    child->show();
    sub->show();
    const QMargins frame = sub->contentsMargins(); // title bar and borders, known once shown
    // Example: wanted 600x400 with frame margins 4, 4, 30, 4 (left, right, top, bottom) gives a
    // 608x434 frame.
    sub->resize(wanted.width() + frame.left() + frame.right(), wanted.height() + frame.top() + frame.bottom());
    // Placed where it is seen whole, as far as the area allows.
    const QSize room = m_mdiArea->viewport()->size();
    // Example: a room 800 wide and a frame 608 wide at x 300 moves it to x 192. When the frame is
    // wider than the room, max(0, ...) keeps the upper bound at 0, so the left edge sits at 0 and
    // std::clamp still gets lo <= hi.
    sub->move(std::clamp(sub->x(), 0, std::max(0, room.width() - sub->width())),
              std::clamp(sub->y(), 0, std::max(0, room.height() - sub->height())));
    m_mdiArea->setActiveSubWindow(sub);
    return sub;
}

void TfrmMain::fillWindowList()
{
    // Removed with deleteLater, not delete, as this runs inside the menu's aboutToShow signal.
    for (QAction *a : std::as_const(m_windowListActions)) {
        m_windowMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow *> children = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (children.isEmpty())
        return;
    // The separator is kept in the list as well, so the next rebuild removes it with the items.
    m_windowListActions << m_windowMenu->addSeparator();
    int n = 1;
    for (QMdiSubWindow *sub : children) {
        // Only the first nine entries get an accelerator: "&1 Title" up to "&9 Title", then "10
        // Title".
        const QString accelerator = n < 10 ? QStringLiteral("&") : QString(); // &1 .. &9
        QAction *action =
            m_windowMenu->addAction(QStringLiteral("%1%2 %3").arg(accelerator).arg(n).arg(sub->windowTitle()));
        action->setCheckable(true);
        action->setChecked(sub == m_mdiArea->activeSubWindow());
        // A minimized child is restored first so that activating it brings it into view.
        connect(action, &QAction::triggered, this, [this, sub] {
            if (sub->isMinimized())
                sub->showNormal();
            m_mdiArea->setActiveSubWindow(sub);
        });
        m_windowListActions << action;
        ++n;
    }
}

// ---- System menu ----

void TfrmMain::N2Click()
{
    BackupDatabaseWithDialog(DM->ADOConnection1);
}

void TfrmMain::R1Click()
{
    RestoreDatabaseWithDialog(DM->ADOConnection1);
}

void TfrmMain::N23Click()
{
    // The rebuild window receives a callback that closes all MDI children.
    OpenReBulidWindow(this, [this] { FormCloseQuery(); });
}

void TfrmMain::N18Click()
{
    ShowPrinterSetup(this, kPrinterSetupCaption);
}

void TfrmMain::X1Click()
{
    close();
}

// ---- Expense statistics menu ----

void TfrmMain::N10Click()
{
    OpenBillEditor(-1);
}

void TfrmMain::N11Click()
{
    OpenBillImport(this);
}

void TfrmMain::N12Click()
{
    OpenBillQuery();
}

void TfrmMain::N14Click()
{
    OpenCustCountWindow();
}

// ---- Basic information menu ----

void TfrmMain::N6Click()
{
    OpenFuncWindow();
}
void TfrmMain::N4Click()
{
    OpenEmployeeWindow();
}
void TfrmMain::N5Click()
{
    OpenCustDefWindow();
}
void TfrmMain::N9Click()
{
    OpenFormulaDgnWindow();
}

// ---- Window menu ----

void TfrmMain::cascadeChildren()
{
    m_mdiArea->cascadeSubWindows();
}

void TfrmMain::tileHorizontally()
{
    tileChildren(Qt::Vertical); // one above the other, each the full width
}

void TfrmMain::tileVertically()
{
    tileChildren(Qt::Horizontal); // side by side, each the full height
}

// Minimized children keep their place and are left out. Each of the n others gets an equal share
// of the viewport; example: a height of 500 and 3 children gives 166 each at y 0, 166 and 332,
// leaving 2 pixels unused.
void TfrmMain::tileChildren(Qt::Orientation stacking)
{
    QList<QMdiSubWindow *> children;
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (!sub->isMinimized())
            children << sub;
    if (children.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    const int n = int(children.size());
    for (int i = 0; i < n; ++i) {
        // showNormal comes first so a maximized child accepts the new geometry.
        children[i]->showNormal();
        if (stacking == Qt::Vertical)
            children[i]->setGeometry(0, i * (area.height() / n), area.width(), area.height() / n);
        else
            children[i]->setGeometry(i * (area.width() / n), 0, area.width() / n, area.height());
    }
}

void TfrmMain::minimizeAll()
{
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
        sub->showMinimized();
}

void TfrmMain::closeActiveChild()
{
    // Nothing happens when no child is active.
    if (QMdiSubWindow *active = m_mdiArea->activeSubWindow())
        active->close();
}

// ---- Help menu ----

void TfrmMain::N19Click()
{
    OpenInBrowser(AppPath + QStringLiteral("help/help.htm"));
}

void TfrmMain::N24Click()
{
    // The upgrade program is expected in the program folder.
    RunProgram(AppPath + QStringLiteral("Upvane"));
}

void TfrmMain::N21Click()
{
    OpenAboutBox(this);
}

// ---- Closing ----

void TfrmMain::FormCloseQuery()
{
    // Taken once before any child closes; in creation order.
    const QList<QMdiSubWindow *> children = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : children)
        sub->close();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    FormCloseQuery();
    // Accepted regardless, so the frame closes even when a child refuses to close.
    event->accept();
}

std::unique_ptr<TfrmMain> StartMainWindow(const QString &appPath)
{
    auto window = std::make_unique<TfrmMain>();
    // On failure the window is dropped here and the caller receives null.
    if (!window->FormCreate(appPath)) {
        Prompts::instance().message(kOpenDatabaseFailed);
        return nullptr;
    }
    return window;
}
