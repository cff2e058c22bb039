#include "shell/uPub.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QWidget>

namespace {

bool acceptsTabFocus(QWidget *w, QWidget *from)
{
    return w->window() == from->window() && w->isEnabled() && w->isVisibleTo(w->window())
        && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !from->isAncestorOf(w);
}

// A button that Enter presses: one that does something when clicked, unlike a check box.
bool isPushButton(QWidget *w)
{
    auto *button = qobject_cast<QAbstractButton *>(w);
    return button && !button->isCheckable();
}

// The next widget in tab order after `from`, as the dialog's own tab navigation would pick.
void focusNextControl(QWidget *from)
{
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (acceptsTabFocus(w, from)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// The control that Enter in `control` moves on from, or nullptr where Enter stays: on a button
// (Enter presses it), in a memo without Ctrl, and in a string grid.
QWidget *enterMovesFrom(QWidget *control, int key, Qt::KeyboardModifiers modifiers)
{
    if (!control || (key != Qt::Key_Return && key != Qt::Key_Enter))
        return nullptr;
    // The editor inside a combo or spin box stands for its box.
    for (QWidget *p = control->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p)) {
            control = p;
            break;
        }
        if (p->isWindow())
            break;
    }
    if (isPushButton(control))
        return nullptr;
    const auto isMemo = [](QWidget *w) {
        return w && (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w));
    };
    if ((isMemo(control) || isMemo(control->parentWidget())) && !(modifiers & Qt::ControlModifier))
        return nullptr;
    for (QObject *o = control; o; o = o->parent())
        if (o->inherits("TStringAlignGrid"))
            return nullptr;
    return control;
}

} // namespace

void EnterToNextControl(QWidget *control, int key, Qt::KeyboardModifiers modifiers)
{
    QWidget *from = enterMovesFrom(control, key, modifiers);
    if (!from)
        return;
    // Posted, not done at once: the focus moves after the current key event is handled.
    QPointer<QWidget> guard(from);
    QTimer::singleShot(0, from, [guard] {
        if (guard)
            focusNextControl(guard);
    });
}

QString TreeNodePath(const QTreeWidgetItem *node)
{
    QString path;
    for (; node; node = node->parent())
        path = node->text(0) + u'\\' + path;
    return path;
}

namespace {

class EnterKeyFilter final : public QObject {
public:
    explicit EnterKeyFilter(QWidget *form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != m_form || widget != QApplication::focusWidget())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Pressed here rather than left to the button: outside a dialog a push button ignores
        // Enter, and inside one the dialog would press its default button instead.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && isPushButton(widget)) {
            if (widget->isEnabled() && !key->isAutoRepeat())
                static_cast<QAbstractButton *>(widget)->click();
            return true;
        }
        if (!enterMovesFrom(widget, key->key(), key->modifiers()))
            return false;
        EnterToNextControl(widget, key->key(), key->modifiers());
        return true;
    }

private:
    QWidget *m_form;
};

} // namespace

void InstallEnterToNextControl(QWidget *form)
{
    qApp->installEventFilter(new EnterKeyFilter(form));
}
