// The shared routines of the windows: code padding, the tree look-up, and Enter as a move to
// the next control. The widget-free ones are tested in tst_sharedroutines.
#include "shell/uPub.h"

#include "platform/grid/TStringAlignGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>


// Qt Test harness for the shared window routines; each `*_data` function feeds rows to the test
// slot of the same name, which runs once per row.
class TestPub : public QObject {
    Q_OBJECT

private slots:
    void padZeros_data();
    void padZeros();
    void treeNodePath();
    void enterMovesToTheNextControl_data();
    void enterMovesToTheNextControl();
    void installedFilterKeepsDefaultButtonUnpressed();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
};

void TestPub::padZeros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("padded");
    // `"7"` at width 4 gains three leading zeros to reach four characters; text already at or past
    // the width comes back unchanged.
    QTest::newRow("short") << "7" << 4 << "0007";
    QTest::newRow("exact") << "0012" << 4 << "0012";
    QTest::newRow("longer is never cut") << "12345" << 4 << "12345";
    // An empty text is padded all the way, so width 4 yields four zeros.
    QTest::newRow("empty") << "" << 4 << "0000";
    // Width 0 leaves any text as it is, since its length already meets the width.
    QTest::newRow("zero width") << "5" << 0 << "5";
}

void TestPub::padZeros()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, padded);
    QCOMPARE(PadZeros(text, width), padded);
}

// Each segment of the path is a node's text followed by a backslash, root first, so the grandchild
// yields three segments, the last also ending in a backslash.
void TestPub::treeNodePath()
{
    QTreeWidget tree;
    auto *root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("行政部")});
    auto *child = new QTreeWidgetItem(root, QStringList{QStringLiteral("车辆")});
    auto *grandChild = new QTreeWidgetItem(child, QStringList{QStringLiteral("油费")});
    // A null item gives an empty string rather than a crash.
    QCOMPARE(TreeNodePath(nullptr), QString());
    QCOMPARE(TreeNodePath(root), QStringLiteral("行政部\\"));
    QCOMPARE(TreeNodePath(child), QStringLiteral("行政部\\车辆\\"));
    QCOMPARE(TreeNodePath(grandChild), QStringLiteral("行政部\\车辆\\油费\\"));
}

// Each row names the widget holding focus before Return, the modifiers to pass, and the objectName
// expected to hold focus once the event loop has run.
void TestPub::enterMovesToTheNextControl_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focusAfter");
    QTest::newRow("edit box") << "edit" << int(Qt::NoModifier) << "combo";
    QTest::newRow("combo box") << "combo" << int(Qt::NoModifier) << "memo";
    // In the memo a plain Return leaves focus where it is; only Ctrl+Return moves on, here to the
    // grid.
    QTest::newRow("memo: Enter stays") << "memo" << int(Qt::NoModifier) << "memo";
    QTest::newRow("memo: Ctrl+Enter moves") << "memo" << int(Qt::ControlModifier) << "grid";
    // The string grid is the one control where Return moves nothing.
    QTest::newRow("string grid: nothing") << "grid" << int(Qt::NoModifier) << "grid";
}

void TestPub::enterMovesToTheNextControl()
{
    QFETCH(QString, from);
    QFETCH(int, modifiers);
    QFETCH(QString, focusAfter);

    // The layout order edit, combo, memo, grid, ok is the order the focus is expected to follow.
    QDialog form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("edit"));
    auto *combo = new QComboBox(&form);
    combo->setObjectName(QStringLiteral("combo"));
    // An editable combo passes its focus to its inner line edit, so every focus check below maps
    // `combo->lineEdit()` back to the combo.
    combo->setEditable(true);
    auto *memo = new QPlainTextEdit(&form);
    memo->setObjectName(QStringLiteral("memo"));
    auto *grid = new TStringAlignGrid;
    grid->setParent(&form);
    grid->setObjectName(QStringLiteral("grid"));
    auto *ok = new QPushButton(QStringLiteral("确定"), &form);
    for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(combo), static_cast<QWidget *>(memo),
                       static_cast<QWidget *>(grid), static_cast<QWidget *>(ok)})
        layout->addWidget(w);
    form.show();
    // Waiting for activation makes `setFocus` take effect, so `focusWidget()` reports the chosen
    // control.
    QVERIFY(QTest::qWaitForWindowActive(&form));

    auto *start = form.findChild<QWidget *>(from);
    start->setFocus();
    // Precondition: the starting control really has focus before the routine is called.
    QCOMPARE(QApplication::focusWidget() == combo->lineEdit() ? static_cast<QWidget *>(combo) : QApplication::focusWidget(),
             start);
    // The routine is called directly with the focused widget, not through an installed filter, so
    // only its own handling of the key is tested.
    EnterToNextControl(QApplication::focusWidget(), Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
    // Posted: nothing has moved before the event loop runs.
    QCOMPARE(QApplication::focusWidget() == combo->lineEdit() ? static_cast<QWidget *>(combo) : QApplication::focusWidget(),
             start);
    // Delivers the posted focus change.
    QCoreApplication::processEvents();
    QWidget *now = QApplication::focusWidget();
    if (now == combo->lineEdit())
        now = combo;
    // On failure the message names the class of the widget that ended up with focus.
    QVERIFY2(now->objectName() == focusAfter, now->metaObject()->className());

    // Other keys never move the focus.
    EnterToNextControl(now, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::processEvents();
    QWidget *still = QApplication::focusWidget() == combo->lineEdit() ? combo : QApplication::focusWidget();
    QCOMPARE(still, now);
}

// A `QDialog` presses its default button on Return; with the filter installed, Return must instead
// move focus from `first` to `second` and leave `ok` unclicked.
void TestPub::installedFilterKeepsDefaultButtonUnpressed()
{
    QDialog form;
    auto *layout = new QVBoxLayout(&form);
    auto *first = new QLineEdit(&form);
    auto *second = new QLineEdit(&form);
    auto *ok = new QPushButton(QStringLiteral("确定"), &form);
    ok->setDefault(true);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(ok);
    bool pressed = false;
    QObject::connect(ok, &QPushButton::clicked, [&] { pressed = true; });
    // Installed on the whole form before it is shown.
    InstallEnterToNextControl(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(!pressed);
    QCOMPARE(QApplication::focusWidget(), second);
}

// Both a dialog, which has default-button handling, and a plain widget, which has none, must give
// the same result.
void TestPub::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<bool>("inDialog");
    QTest::newRow("dialog") << true;
    QTest::newRow("plain window") << false;
}

// A keyboard user who tabs to "保存" and presses Enter saves; the focus stays on the button and
// neither the next button nor the default one is pressed.
void TestPub::enterPressesTheFocusedButton()
{
    QFETCH(bool, inDialog);
    // The form's type is chosen at run time, so it is owned through a base-class pointer; deleting
    // it also deletes its child widgets.
    std::unique_ptr<QWidget> form(inDialog ? new QDialog : new QWidget);
    auto *layout = new QVBoxLayout(form.get());
    auto *edit = new QLineEdit(form.get());
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), form.get());
    auto *cancel = new QPushButton(QStringLiteral("取消"), form.get());
    // Making `cancel` the default means any default-button press would show up in `cancels`.
    cancel->setDefault(true);
    auto *check = new QCheckBox(QStringLiteral("在职"), form.get());
    for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(save), static_cast<QWidget *>(cancel),
                       static_cast<QWidget *>(check)})
        layout->addWidget(w);
    int saves = 0, cancels = 0;
    QObject::connect(save, &QPushButton::clicked, [&] { ++saves; });
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancels; });
    InstallEnterToNextControl(form.get());
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));

    save->setFocus();
    QTest::keyClick(save, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(saves, 1);
    QCOMPARE(cancels, 0);
    // Pressing a button with Return does not move focus on to the next control.
    QCOMPARE(QApplication::focusWidget(), save);

    // Keypad Enter presses it too; a check box is not a button that Enter presses.
    QTest::keyClick(save, Qt::Key_Enter);
    QCoreApplication::processEvents();
    QCOMPARE(saves, 2);
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Return does not toggle a check box, and it does not reach the default button either.
    QVERIFY(!check->isChecked());
    QCOMPARE(cancels, 0);
}

QTEST_MAIN(TestPub)
#include "tst_pub.moc"
