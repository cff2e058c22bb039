/*
 * Clears the program's data from a modal dialog. Two linked check boxes choose between clearing
 * only the expense records and clearing the basic information as well. After a warning and a
 * confirmation, the start button calls the caller's closeChildren callback and runs the delete
 * statements from a hidden list in one transaction. Statements marked "B_" run only when basic
 * information is chosen, and a database error rolls everything back and is reported.
 */
#include "shell/uReBulid.h"

#include "platform/Prompts.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "shell/ShellMessages.h"
#include "shell/uDM.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The box below is sized to the widest of these lines, with wrapping turned off.
const QStringList kWarningLines = {
    QStringLiteral("    系统重建将会将系统中所有信息清除，本功能仅用"),
    QStringLiteral("于对期初测试、熟悉系统所产生的测试数据的清除。"),
    QStringLiteral("    在执行本功能之前，建议首先在服务端备份数据库"),
    QStringLiteral("。若由于没有备份数据而造成损失，开发商概不负责。"),
};

// Formulas and employees name positions and departments, so they go first; the expense
// records last.
const QStringList kStatements = {
    QStringLiteral("B_Delete from TFormula"), QStringLiteral("B_Delete from TCustClass"),
    QStringLiteral("B_Delete from TEmployee"), QStringLiteral("B_Delete from TEmpClass"),
    QStringLiteral("B_Delete from TFunc"),    QStringLiteral("Delete from TBillDetail"),
};

} // namespace

TfrmReBulid::TfrmReBulid(QWidget *parent)
    : QDialog(parent),
      GroupBox1(new QGroupBox(QStringLiteral("警告！！！"), this)),
      EditWarm(new QPlainTextEdit(GroupBox1)),
      cmkYW(new QCheckBox(QStringLiteral("清除业务数据"), this)),
      chkJB(new QCheckBox(QStringLiteral("清除基本信息"), this)),
      cmdSH(new QPushButton(kRebuildCaption, this)),
      cmdCancel(new QPushButton(kCancelCaption, this)),
      ListSQL(new QListWidget(this)),
      ADOCommand1(DM ? DM->ADOConnection1 : nullptr)
{
    setObjectName(QStringLiteral("frmReBulid"));
    setWindowTitle(kRebuildCaption);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    EditWarm->setObjectName(QStringLiteral("EditWarm"));
    cmkYW->setObjectName(QStringLiteral("cmkYW"));
    chkJB->setObjectName(QStringLiteral("chkJB"));
    cmdSH->setObjectName(QStringLiteral("cmdSH"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    ListSQL->setObjectName(QStringLiteral("ListSQL"));

    // The warning: red, a size larger, its four lines exactly as written, all of them visible.
    QFont warningFont = EditWarm->font();
    warningFont.setPointSizeF(warningFont.pointSizeF() * 1.2);
    EditWarm->setFont(warningFont);
    QPalette palette = EditWarm->palette();
    palette.setColor(QPalette::Text, QColor(0xD0, 0x10, 0x10));
    palette.setColor(QPalette::Base, QColor(0xFF, 0xF8, 0xF6));
    EditWarm->setPalette(palette);
    EditWarm->setReadOnly(true);
    EditWarm->setLineWrapMode(QPlainTextEdit::NoWrap);
    EditWarm->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EditWarm->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EditWarm->setFocusPolicy(Qt::NoFocus);
    EditWarm->setPlainText(kWarningLines.join(u'\n'));
    const QFontMetrics metrics(warningFont);
    int textWidth = 0;
    for (const QString &line : kWarningLines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    // Adds the frame and the document margin on both sides plus 8 pixels of slack: with a frame
    // width of 1 and a document margin of 4, margins is 2 * 5 + 8 = 18.
    const int margins = 2 * (EditWarm->frameWidth() + int(EditWarm->document()->documentMargin())) + 8;
    EditWarm->setFixedSize(textWidth + margins, int(kWarningLines.size()) * metrics.lineSpacing() + margins);

    auto *groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->addWidget(EditWarm);

    auto *checks = new QHBoxLayout;
    checks->addWidget(cmkYW);
    checks->addSpacing(24);
    checks->addWidget(chkJB);
    checks->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSH);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(checks);
    layout->addLayout(buttons);

    // The hidden list only holds the statements in their order; it is in no layout, and ExecAllSQL
    // reads the statements back from it.
    ListSQL->addItems(kStatements);
    ListSQL->hide();

    connect(cmkYW, &QCheckBox::toggled, this, &TfrmReBulid::cmkYWClick);
    connect(chkJB, &QCheckBox::toggled, this, &TfrmReBulid::chkJBClick);
    connect(cmdSH, &QPushButton::clicked, this, &TfrmReBulid::cmdSHClick);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmReBulid::cmdCancelClick);

    // Fixed to the size the layout asks for, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

TfrmReBulid::~TfrmReBulid() = default;

void TfrmReBulid::cmkYWClick()
{
    // Basic information cannot be cleared while the expense records that name it stay.
    if (!cmkYW->isChecked())
        chkJB->setChecked(false);
}

void TfrmReBulid::chkJBClick()
{
    // Checking basic information turns on the expense records too; together with cmkYWClick, the
    // only possible choices are none, expense records only, or both.
    if (chkJB->isChecked())
        cmkYW->setChecked(true);
}

void TfrmReBulid::cmdCancelClick()
{
    reject();
}

void TfrmReBulid::ExecAllSQL(int mode)
{
    db::Connection *connection = ADOCommand1.connection();
    // Without DM there is no connection; this error takes the same path as a failed statement and
    // is shown by cmdSHClick.
    if (!connection)
        throw db::DbError(QStringLiteral("No database connection."));
    connection->beginTrans();
    try {
        for (int i = 0; i < ListSQL->count(); ++i) {
            QString sql = ListSQL->item(i)->text();
            // A "B_" statement runs only in mode 1, with its prefix cut off; the others run in
            // every mode. So mode 0 runs only "Delete from TBillDetail", while mode 1 runs all six
            // statements in list order.
            if (sql.startsWith(QLatin1String("B_"))) {
                if (mode != 1)
                    continue;
                sql.remove(0, 2);
            }
            ADOCommand1.setCommandText(sql);
            ADOCommand1.execute();
        }
        connection->commitTrans();
    } catch (const db::DbError &) {
        // Rolled back only if the transaction is still open, then rethrown so that cmdSHClick
        // shows the reason; a failure in any statement undoes the statements before it.
        if (connection->inTransaction())
            connection->rollbackTrans();
        throw;
    }
}

void TfrmReBulid::cmdSHClick()
{
    if (!cmkYW->isChecked() && !chkJB->isChecked()) {
        Prompts::instance().message(QStringLiteral("至少需要选择一项清除项目！"));
        return;
    }
    if (!Prompts::instance().confirmDelete(QStringLiteral("系统重建将清除所有数据，请确认您已经备份了数据库，是否继续？")))
        return;
    // The callback runs before anything is deleted, and it has run even if the clearing then
    // fails.
    if (m_closeChildren)
        m_closeChildren();
    try {
        ExecAllSQL(chkJB->isChecked() ? 1 : 0);
    } catch (const db::DbError &e) {
        Prompts::instance().message(db::FailureWithReason(QStringLiteral("系统重建失败，没有清除任何数据。"), e));
        return;
    }
    Prompts::instance().message(QStringLiteral("系统重建完成！"));
    // The dialog closes only after the clearing has completed; after a failure it stays open.
    accept();
}

void OpenReBulidWindow(QWidget *parent, std::function<void()> closeChildren)
{
    // Modal and on the stack; the callback is set before exec because cmdSHClick reads it.
    TfrmReBulid dialog(parent);
    dialog.setCloseChildren(std::move(closeChildren));
    dialog.exec();
}
