/*
 * Factories for the controls of the master data windows; each parents the widget to `parent` and
 * uses `name` as its object name.
 */
#include "masterdata/Buttons.h"

#include "platform/text/SqlText.h"

#include <QDateEdit>
#include <QPushButton>
#include <QToolButton>

QToolButton *MakeSpeedButton(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Without this, QDialog would make a focused push button the default one.
    button->setAutoDefault(false);
    return button;
}

QDateEdit *MakeDatePicker(QWidget *parent, const char *name)
{
    auto *picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    // The range comes from FirstPeriodDay and LastPeriodDay.
    picker->setDateRange(FirstPeriodDay(), LastPeriodDay());
    return picker;
}
