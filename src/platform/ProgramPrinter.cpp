#include "platform/ProgramPrinter.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

QPrinter &ProgramPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

namespace {

// Qt's print dialog calls its button "打印(P)"; here it only keeps the choice.
void relabelAsSetup(QPrintDialog &dialog)
{
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("确定"));
}

} // namespace

bool ShowPrinterSetup(QWidget *parent, const QString &title)
{
    QPrintDialog dialog(&ProgramPrinter(), parent);
    dialog.setWindowTitle(title);
    // Which pages to print is asked when something is printed, not here.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    relabelAsSetup(dialog);
    // The dialog sets its own caption again while it lays itself out for showing.
    QTimer::singleShot(0, &dialog, [&dialog] { relabelAsSetup(dialog); });
    return dialog.exec() == QDialog::Accepted;
}
