#include "shell/AmountBox.h"

#include "platform/Prompts.h"
#include "shell/uPub.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpressionValidator>

#include <utility>

namespace {

const QString kRefused = QStringLiteral("金额只能输入0～9999999.99之间的数字，最多两位小数！");

} // namespace

AmountBox::AmountBox(QWidget *parent) : QLineEdit(parent)
{
    // No length limit: a longer paste would be cut to fit before the validator saw it.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,7}(\\.\\d{0,2})?")), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(QStringLiteral("0.00"));
    // Texts the program sets are checked too; only the user's edits are explained.
    connect(this, &QLineEdit::inputRejected, this, [this] {
        if (m_userInput > 0 || m_menu)
            m_refused = true;
    });
    connect(this, &QLineEdit::textEdited, this, [this] { m_changed = true; });
    connect(this, &QLineEdit::returnPressed, this, &AmountBox::showTwoDecimals);
}

bool AmountBox::event(QEvent *event)
{
    // Explained once the key, paste or drop is done, when the box shows again what it held.
    ++m_userInput;
    const bool handled = QLineEdit::event(event);
    if (--m_userInput == 0)
        explainRefusal();
    return handled;
}

void AmountBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Back from a message or a menu the user goes on where the typing was.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    m_changed = false;
    if (event->reason() != Qt::MouseFocusReason) // a click selects once it is released
        selectAll();
}

void AmountBox::focusOutEvent(QFocusEvent *event)
{
    // A message or a menu coming up is not leaving the box.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        showTwoDecimals();
    QLineEdit::focusOutEvent(event);
}

void AmountBox::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    // A drag or double click that selected part of the amount keeps that selection.
    if (!m_changed && event->button() == Qt::LeftButton && !hasSelectedText())
        selectAll();
}

void AmountBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    // Queued: the menu may report its entry before the entry's own paste has run.
    connect(menu, &QMenu::triggered, this, &AmountBox::explainRefusal, Qt::QueuedConnection);
    menu->popup(event->globalPos());
}

void AmountBox::showTwoDecimals()
{
    const QString number = CleanNumberText(text());
    bool ok = number.isEmpty();
    const double value = ok ? 0.0 : number.toDouble(&ok);
    if (const QString shown = FormatAmount(value); ok && shown != text())
        setText(shown);
}

void AmountBox::explainRefusal()
{
    if (std::exchange(m_refused, false))
        Prompts::instance().message(kRefused);
}

QLineEdit *MakeAmountBox(QWidget *parent, const char *name)
{
    auto *edit = new AmountBox(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}
