#pragma once

#include <QLineEdit>
#include <QPointer>

class QMenu;

// The amount box of the editors: typed as one writes an amount ("12.5", "500", "1234567.89":
// up to seven integer digits and two decimals, no sign), right-aligned, and shown with two
// decimals once left, which is the value that will be stored. Read it back through
// CleanNumberText; an emptied box reads as 0 and shows 0.00 once left.
//
// Coming into the box by keyboard selects the whole amount, and so does every click until the
// amount is changed, so what is typed replaces it; after that a click places the cursor.
// A key, paste or drop that would make anything else is refused with a message, never cut to fit.
class AmountBox : public QLineEdit {
    Q_OBJECT
public:
    explicit AmountBox(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showTwoDecimals();
    void explainRefusal();

    int m_userInput = 0;            // depth of the user's events being handled
    bool m_refused = false;         // the validator refused an edit of the user's meanwhile
    bool m_changed = false;         // the user changed the amount since coming into the box
    QPointer<QMenu> m_menu;         // the open context menu, whose paste is the user's too
};

// An AmountBox named `name` (the control's name that the windows and tests look it up by).
QLineEdit *MakeAmountBox(QWidget *parent, const char *name);
