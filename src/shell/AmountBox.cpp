#include "shell/AmountBox.h"

#include "shell/uPub.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

QLineEdit *MakeAmountBox(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(10);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,7}(\\.\\d{0,2})?")), edit));
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setText(QStringLiteral("0.00"));
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] {
        bool ok = false;
        const double value = CleanNumberText(edit->text()).toDouble(&ok);
        if (ok)
            edit->setText(FormatAmount(value));
    });
    return edit;
}
