// The amount box on its own: a click selects the amount until it is changed and then places
// the cursor, texts the program sets are not questioned, the refusal message leaves the typing
// where it was, and a paste from the context menu is checked as a typed one is. Typing after
// the first click or Tab, and the value saved, are tested with the dialogs that use the box.
#include "ModalDriver.h"
#include "RecordingPrompts.h"

#include "platform/QtPrompts.h"
#include "shell/AmountBox.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QString kRefused = QStringLiteral("金额只能输入0～9999999.99之间的数字，最多两位小数！");

// A window with a plain box before the amount box, shown and active, the focus in the plain box.
struct Host {
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    QLineEdit *box = MakeAmountBox(&window, "EditTotal");

    Host()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(box);
        window.resize(240, 80);
    }
    bool show()
    {
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        before->setFocus();
        return before->hasFocus();
    }
    void clickAt(int x) { QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(x, box->height() / 2)); }
    int rightEnd() const { return box->width() - 3; }
};

// Installs the Qt message boxes of the running program for its lifetime.
class RealPrompts {
public:
    RealPrompts() : m_previous(Prompts::install(&m_prompts)) {}
    ~RealPrompts() { Prompts::install(m_previous); }

private:
    QtPrompts m_prompts;
    Prompts *m_previous;
};

} // namespace

class TestAmountBox : public QObject {
    Q_OBJECT
private slots:
    void clickBeforeTypingSelectsTheAmount_data();
    void clickBeforeTypingSelectsTheAmount();
    void clickAfterTypingPlacesTheCursor();
    void textsSetByTheProgramAreNotQuestioned_data();
    void textsSetByTheProgramAreNotQuestioned();
    void refusalMessageLeavesTheTypingAsItWas();
    void pasteFromTheContextMenu_data();
    void pasteFromTheContextMenu();
};

void TestAmountBox::clickBeforeTypingSelectsTheAmount_data()
{
    QTest::addColumn<QString>("before"); // what happened in the box before the last click
    QTest::addColumn<int>("lastClickX"); // < 0: from the right end
    QTest::addColumn<int>("refusals");
    QTest::newRow("clicked at the right end, then at the left edge") << "click" << 2 << 0;
    QTest::newRow("clicked at the left edge, then at the right end") << "click left" << -3 << 0;
    QTest::newRow("reached by Tab, then clicked at the left edge") << "tab" << 2 << 0;
    QTest::newRow("reached by Tab, then clicked at the right end") << "tab" << -3 << 0;
    QTest::newRow("a paste refused, then clicked at the left edge") << "refused paste" << 2 << 1;
}

// Until the amount has been changed, every click selects it whole: a box already holding the
// focus takes "500" as 500, not as 5001234.50 or nothing.
void TestAmountBox::clickBeforeTypingSelectsTheAmount()
{
    QFETCH(QString, before);
    QFETCH(int, lastClickX);
    QFETCH(int, refusals);
    RecordingPrompts prompts;
    Host host;
    host.box->setText(QStringLiteral("1234.50"));
    QVERIFY(host.show());
    if (before == QLatin1String("tab")) {
        QTest::keyClick(host.before, Qt::Key_Tab);
    } else if (before == QLatin1String("click left")) {
        host.clickAt(2);
    } else {
        host.clickAt(host.rightEnd());
        if (before == QLatin1String("refused paste")) {
            QGuiApplication::clipboard()->setText(QStringLiteral("123456789012.345"));
            QTest::keyClick(host.box, Qt::Key_V, Qt::ControlModifier);
        }
    }
    QVERIFY(host.box->hasFocus());
    host.clickAt(lastClickX < 0 ? host.box->width() + lastClickX : lastClickX);
    QCOMPARE(host.box->selectedText(), QStringLiteral("1234.50"));
    QTest::keyClicks(host.box, "500");
    QTest::keyClick(host.box, Qt::Key_Tab);
    QCOMPARE(host.box->text(), QStringLiteral("500.00"));
    QCOMPARE(prompts.messages(), QStringList(refusals, kRefused));
}

// Once something is typed, a click places the cursor, so the amount being typed can be
// corrected where it is clicked.
void TestAmountBox::clickAfterTypingPlacesTheCursor()
{
    RecordingPrompts prompts;
    Host host;
    host.box->setText(QStringLiteral("1234.50"));
    QVERIFY(host.show());
    host.clickAt(2);
    QTest::keyClicks(host.box, "12.5");
    host.clickAt(host.rightEnd());
    QVERIFY(!host.box->hasSelectedText());
    QTest::keyClicks(host.box, "6");
    QTest::keyClick(host.box, Qt::Key_Tab);
    QCOMPARE(host.box->text(), QStringLiteral("12.56"));
    QCOMPARE(prompts.messages(), QStringList());
}

void TestAmountBox::textsSetByTheProgramAreNotQuestioned_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // once the box has had the focus and lost it
    QTest::newRow("padded like a mask") << "  12.50" << "12.50";
    QTest::newRow("the blanks of a mask") << "       .  " << "0.00";
    QTest::newRow("emptied") << "" << "0.00";
    QTest::newRow("not a number") << "abc" << "abc";
}

// A stored or computed text is shown as it is and never answered with the typing message.
void TestAmountBox::textsSetByTheProgramAreNotQuestioned()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    RecordingPrompts prompts;
    Host host;
    QVERIFY(host.show());
    host.box->setText(text);
    QCOMPARE(host.box->text(), text);
    QTest::keyClick(host.before, Qt::Key_Tab);
    QVERIFY(host.box->hasFocus());
    QTest::keyClick(host.box, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(host.before->hasFocus());
    QCOMPARE(host.box->text(), shown);
    QCOMPARE(prompts.messages(), QStringList());
}

// The message box takes the focus from the amount box; that is not leaving it: the half-typed
// amount stays as typed and the next key goes on from there.
void TestAmountBox::refusalMessageLeavesTheTypingAsItWas()
{
    RecordingPrompts recorded; // outside the refused key: a stray message is kept, not shown
    Host host;
    QVERIFY(host.show());
    host.clickAt(2);
    QTest::keyClicks(host.box, "12.");
    {
        RealPrompts real;
        QString shownText;
        bool boxWasLeft = true;
        ModalDriver driver;
        driver.whenOpens<QMessageBox>([&](QMessageBox *message) {
            QVERIFY(QTest::qWaitForWindowActive(message));
            shownText = message->text();
            boxWasLeft = host.box->text() != QLatin1String("12.");
            message->accept();
        });
        QTest::keyClick(host.box, Qt::Key_Minus);
        QVERIFY(driver.seen());
        QCOMPARE(shownText, kRefused);
        QVERIFY(!boxWasLeft);
    }
    host.window.activateWindow(); // as the window manager does when the message closes
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    QTRY_VERIFY(host.box->hasFocus());
    QTest::keyClicks(host.box, "5");
    QCOMPARE(host.box->text(), QStringLiteral("12.5"));
    QCOMPARE(recorded.messages(), QStringList());
}

void TestAmountBox::pasteFromTheContextMenu_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("an amount that fits") << "88.8" << "88.8" << false;
    QTest::newRow("twelve integer digits and three decimals") << "123456789012.345" << "1234.50" << true;
    QTest::newRow("a third decimal") << "1234567.899" << "1234.50" << true;
    QTest::newRow("with a currency sign") << "¥500" << "1234.50" << true;
}

// The menu's paste replaces the selected amount when the result fits, and is refused with the
// message otherwise.
void TestAmountBox::pasteFromTheContextMenu()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    RecordingPrompts prompts;
    Host host;
    host.box->setText(QStringLiteral("1234.50"));
    QVERIFY(host.show());
    host.clickAt(2);
    QGuiApplication::clipboard()->setText(clipboard);

    const QPoint at(4, host.box->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, host.box->mapToGlobal(at));
    QApplication::sendEvent(host.box, &event);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QAction *paste = nullptr;
    for (QAction *action : menu->actions())
        if (action->text().startsWith(QLatin1String("&Paste")))
            paste = action;
    QVERIFY(paste);
    QVERIFY(paste->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(paste).center());

    QTRY_COMPARE(prompts.messages(), refused ? QStringList{kRefused} : QStringList());
    QTest::qWait(20); // a second message would come within this turn of the loop
    QCOMPARE(prompts.messages().size(), refused ? 1 : 0);
    QCOMPARE(host.box->text(), text);
}

QTEST_MAIN(TestAmountBox)
#include "tst_AmountBox.moc"
