// The main window: start-up against good and bad database files, the menus and toolbar in
// order, the window menu, F10, and closing with children open.
#include "DmFixture.h"
#include "RecordingPrompts.h"
#include "mainwindow/uMain.h"
#include "shell/AppPath.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QtTest>

namespace {

// Turns an action list into comparable text: each separator becomes "-" and every other action
// gives its text. A menu reading Backup, separator, Restore yields {"Backup", "-", "Restore"}, so
// a wrong order or a missing separator shows up in the QCOMPARE diff.
QStringList captions(const QList<QAction *> &actions)
{
    QStringList result;
    for (QAction *a : actions)
        result << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return result;
}

// Finds a top-level menu by its exact caption, including the ampersand mnemonic. It returns null
// when no menu-bar entry matches, and the callers dereference the result directly, so a renamed
// caption crashes the test instead of failing a comparison.
QMenu *menuNamed(TfrmMain &w, const QString &title)
{
    for (QAction *a : w.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void startFailsOnABadDatabase_data();
    void startFailsOnABadDatabase();
    void startOpensTheDatabaseOfTheProgramFolder();
    void menusInOrder();
    void toolBarInOrder();
    void windowMenuListsTheChildren();
    void f10ClosesTheActiveChildOnly();
    void closingClosesEveryChildFirst();
    void tilesAndMinimizes();
    void childrenOpenAtTheirSizeAndInView_data();
    void childrenOpenAtTheirSizeAndInView();
    void childClosingItselfTakesItsFrame();
};

// Three bad states for the database file. The "missing" sentinel never reaches the disk, because
// the test body checks for it before writing anything.
void TestMainWindow::startFailsOnABadDatabase_data()
{
    QTest::addColumn<QByteArray>("content"); // what stands at DB/Data.MDB; "missing" for nothing
    QTest::newRow("missing") << QByteArray("missing");
    QTest::newRow("not a database") << QByteArray("This is a text file, not a database.\n");
    QTest::newRow("empty file") << QByteArray();
}

void TestMainWindow::startFailsOnABadDatabase()
{
    QFETCH(QByteArray, content);
    TempProgramFolder folder;
    // The temporary folder comes with a database file, so it is deleted first. Content is written
    // back only for rows other than "missing". The empty row still leaves a zero-byte file,
    // because opening for writing creates it.
    QVERIFY(QFile::remove(folder.databasePath()));
    if (content != "missing") {
        QFile f(folder.databasePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // These are built before the start call so that its single error message lands in the
    // recorder, which the test then reads back.
    TDM dm;
    RecordingPrompts prompts;
    std::unique_ptr<TfrmMain> window = StartMainWindow(folder.path());
    // On every bad row, start-up must return no window, show exactly one message and leave the
    // connection closed.
    QVERIFY(!window);
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("未能打开数据库文件！")});
    QVERIFY(!dm.ADOConnection1->connected());
    // When the file was absent, the failed start must not leave a new file in its place.
    if (content == "missing")
        QVERIFY(!QFile::exists(folder.databasePath())); // nothing was created in its place
}

void TestMainWindow::startOpensTheDatabaseOfTheProgramFolder()
{
    TempProgramFolder folder(TempProgramFolder::WithDemoData);
    TDM dm;
    RecordingPrompts prompts;
    // chopped(1) drops the trailing separator of folder.path(). AppPath is expected to equal the
    // path with the separator, so start-up has to add it back.
    const QString withoutSlash = folder.path().chopped(1);
    std::unique_ptr<TfrmMain> window = StartMainWindow(withoutSlash);
    QVERIFY(window);
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(AppPath, folder.path());
    QVERIFY(dm.ADOConnection1->connected());
    QCOMPARE(dm.ADOConnection1->databasePath(), folder.databasePath());
    // More than 100 detail rows shows that the demo data was opened, not just an empty schema.
    QVERIFY(dm.GetDataBySQL(QStringLiteral("Select Count(*) from TBillDetail")).toInt() > 100);
    QCOMPARE(window->windowTitle(), QStringLiteral("Quoravel"));
}

void TestMainWindow::menusInOrder()
{
    DmFixture f;
    TfrmMain w;
    QCOMPARE(captions(w.menuBar()->actions()),
             QStringList({"系统(&S)", "费用统计(&C)", "基本信息(&B)", "窗口(&W)", "帮助(&H)"}));
    QCOMPARE(captions(menuNamed(w, QStringLiteral("系统(&S)"))->actions()),
             QStringList({"备份数据库(&B)", "还原数据库(&R)", "-", "系统重建", "-", "打印设置", "-", "退出(&X)"}));
    QCOMPARE(captions(menuNamed(w, QStringLiteral("费用统计(&C)"))->actions()),
             QStringList({"费用录入(&R)", "导入费用(&I)...", "-", "费用明细查询(&C)", "-", "费用统计"}));
    QCOMPARE(captions(menuNamed(w, QStringLiteral("基本信息(&B)"))->actions()),
             QStringList({"职位信息管理(&P)", "-", "部门/雇员信息管理(&E)", "费用类别管理(&C)", "-", "职位/公式定义(&F)"}));
    QCOMPARE(captions(menuNamed(w, QStringLiteral("窗口(&W)"))->actions()),
             QStringList({"层叠平铺(&C)", "水平排列(&H)", "垂直排列(&V)", "全部最小化(&M)", "关闭活动窗口"}));
    QCOMPARE(captions(menuNamed(w, QStringLiteral("帮助(&H)"))->actions()),
             QStringList({"使用说明(&H)", "在线升级", "-", "关于(&A)..."}));
    auto *close = w.findChild<QAction *>(QStringLiteral("WindowClose1"));
    QVERIFY(close);
    QCOMPARE(close->shortcut(), QKeySequence(Qt::Key_F10));
}

void TestMainWindow::toolBarInOrder()
{
    DmFixture f;
    TfrmMain w;
    auto *bar = w.findChild<QToolBar *>(QStringLiteral("ToolBar1"));
    QVERIFY(bar);
    QCOMPARE(captions(bar->actions()), QStringList({"费用录入", "单据查询", "费用统计", "-", "退出"}));
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    for (QAction *a : bar->actions())
        QVERIFY(a->isSeparator() || !a->icon().isNull());
}

void TestMainWindow::windowMenuListsTheChildren()
{
    DmFixture f;
    TfrmMain w;
    w.show();
    auto *first = new QWidget;
    first->setWindowTitle(QStringLiteral("费用明细查询"));
    auto *second = new QWidget;
    second->setWindowTitle(QStringLiteral("费用明细查询"));
    w.addChild(first);
    QMdiSubWindow *secondSub = w.addChild(second);
    QMenu *menu = w.windowMenu();
    // The window menu builds its child list on aboutToShow, so the signal is emitted by hand
    // instead of opening the menu.
    emit menu->aboutToShow();
    const QStringList listed = captions(menu->actions());
    // The first five actions are the fixed arrange entries. From index 5 come a separator and one
    // numbered entry per child, so two children with the same title stay apart by their &1 and &2
    // prefixes.
    QCOMPARE(listed.mid(5), QStringList({"-", "&1 费用明细查询", "&2 费用明细查询"}));
    QVERIFY(menu->actions().last()->isChecked()); // the active child is marked
    // Choosing an entry activates that child.
    menu->actions().at(6)->trigger();
    QVERIFY(w.mdiArea()->activeSubWindow() != secondSub);
    // The list is rebuilt, not appended to, each time the menu opens.
    emit menu->aboutToShow();
    // A second emission must leave the same count, which shows that old entries are removed before
    // refilling. Appending would give 11 actions instead of 8.
    QCOMPARE(captions(menu->actions()).size(), listed.size());
}

void TestMainWindow::f10ClosesTheActiveChildOnly()
{
    DmFixture f;
    TfrmMain w;
    w.show();
    // The window must be active for the F10 key click to reach its shortcut.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *close = w.findChild<QAction *>(QStringLiteral("WindowClose1"));
    // With no subwindow open, the close action must do nothing and must not fail.
    close->trigger(); // nothing open: nothing happens
    QCOMPARE(w.mdiArea()->subWindowList().size(), 0);

    // A QPointer becomes null once its widget is deleted, which is how the test tells which child
    // was removed.
    QPointer<QWidget> a = new QWidget, b = new QWidget;
    w.addChild(a);
    w.addChild(b);
    QTest::keyClick(&w, Qt::Key_F10);
    // Closed subwindows are deleted later, so posted DeferredDelete events are flushed before the
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
    QVERIFY(a);
    QVERIFY(!b); // the active (last opened) child is gone
}

void TestMainWindow::closingClosesEveryChildFirst()
{
    DmFixture f;
    auto w = std::make_unique<TfrmMain>();
    w->show();
    QList<QPointer<QWidget>> children;
    for (int i = 0; i < 3; ++i) {
        children << new QWidget;
        w->addChild(children.last());
    }
    // X1 is the exit action. The window must hide, and its children must be deleted, not just
    // hidden along with it.
    w->findChild<QAction *>(QStringLiteral("X1"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w->isVisible());
    QCOMPARE(w->mdiArea()->subWindowList().size(), 0);
    for (const auto &c : children)
        QVERIFY(!c);
}

void TestMainWindow::childrenOpenAtTheirSizeAndInView_data()
{
    QTest::addColumn<QSize>("designed");
    QTest::addColumn<QSize>("minimum"); // what the child's layout needs at least
    QTest::addColumn<QSize>("shown");
    QTest::newRow("designed size kept") << QSize(500, 300) << QSize(100, 100) << QSize(500, 300);
    // The larger value wins in each dimension: a 300x200 design with a 420x260 minimum opens at
    // 420x260.
    QTest::newRow("never smaller than the layout needs") << QSize(300, 200) << QSize(420, 260) << QSize(420, 260);
}

void TestMainWindow::childrenOpenAtTheirSizeAndInView()
{
    QFETCH(QSize, designed);
    QFETCH(QSize, minimum);
    QFETCH(QSize, shown);
    DmFixture f;
    TfrmMain w;
    // A fixed 1000x700 window leaves a known area, and all six staggered children must fit inside
    // it.
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The viewport rect and the subwindow geometry share the same coordinates, so containment can
    // be compared directly.
    const QRect area = w.mdiArea()->viewport()->rect();
    for (int i = 0; i < 6; ++i) { // later ones are placed further down and right
        auto *child = new QWidget;
        child->setMinimumSize(minimum);
        child->resize(designed);
        QMdiSubWindow *sub = w.addChild(child);
        QCOMPARE(child->size(), shown);
        // On failure, the message names the child index and its position and size.
        QVERIFY2(area.contains(sub->geometry()), qPrintable(QStringLiteral("child %1 at %2,%3 %4x%5")
                                                                .arg(i)
                                                                .arg(sub->x())
                                                                .arg(sub->y())
                                                                .arg(sub->width())
                                                                .arg(sub->height())));
    }
}

void TestMainWindow::childClosingItselfTakesItsFrame()
{
    DmFixture f;
    TfrmMain w;
    w.show();
    auto *child = new QWidget;
    QPointer<QMdiSubWindow> sub = w.addChild(child);
    // Closing the inner widget, not its subwindow, must still remove the frame. QTRY_VERIFY keeps
    // polling because that removal may happen later.
    child->close(); // its own exit button
    QTRY_VERIFY(sub.isNull());
    QVERIFY(w.mdiArea()->subWindowList().isEmpty());
}

void TestMainWindow::tilesAndMinimizes()
{
    DmFixture f;
    TfrmMain w;
    w.resize(900, 700);
    w.show();
    QList<QMdiSubWindow *> subs;
    for (int i = 0; i < 3; ++i)
        subs << w.addChild(new QWidget);
    const QRect area = w.mdiArea()->viewport()->rect();

    // Horizontal tiling stacks the three subwindows from top to bottom. Each spans the full width
    // and starts at i times a third of the height. With a 600-pixel-high viewport, the tops are 0,
    // 200 and 400.
    w.findChild<QAction *>(QStringLiteral("WindowTileHorizontal1"))->trigger();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(subs[i]->geometry().width(), area.width());
        QCOMPARE(subs[i]->geometry().top(), i * (area.height() / 3));
    }
    // Vertical tiling is the transpose: full height, with left edges at 0, one third and two
    // thirds of the width.
    w.findChild<QAction *>(QStringLiteral("WindowTileVertical1"))->trigger();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(subs[i]->geometry().height(), area.height());
        QCOMPARE(subs[i]->geometry().left(), i * (area.width() / 3));
    }
    w.findChild<QAction *>(QStringLiteral("WindowMinimizeAll1"))->trigger();
    for (QMdiSubWindow *sub : subs)
        QVERIFY(sub->isMinimized());
    // Cascading after a minimize must offset the second subwindow from the first.
    w.findChild<QAction *>(QStringLiteral("WindowCascade1"))->trigger();
    QVERIFY(subs[1]->geometry().topLeft() != subs[0]->geometry().topLeft());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
