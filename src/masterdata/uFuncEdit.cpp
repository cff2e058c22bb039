/*
 * Edits one TFunc row in a modal dialog. ReadyData opens the row with RecordID; it appends a blank
 * row when none matches, and otherwise puts the row into edit mode and fills the boxes. SaveData
 * checks that both boxes hold text, writes them and posts. Cancelled stays true unless a post
 * succeeds, and OpenFuncEditor returns its negation. Leaving the name box fills an empty code box
 * from the name's PinyinInitials.
 */
#include "masterdata/uFuncEdit.h"

#include "masterdata/Buttons.h"
#include "masterdata/MasterMessages.h"
#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "shell/ShellMessages.h"
#include "shell/uDM.h"
#include "shell/uPub.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmFuncEdit::TfrmFuncEdit(QWidget *parent) : QDialog(parent), dsQuery(new db::DataSet(DM->ADOConnection1, this))
{
    setObjectName(QStringLiteral("frmFuncEdit"));
    setWindowTitle(QStringLiteral("新增/修改职位信息"));

    auto *labelName = new QLabel(kFuncNameCaption, this);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMaxLength(50);
    auto *labelCode = new QLabel(kFuncCodeCaption, this);
    EditCode = new QLineEdit(this);
    EditCode->setObjectName(QStringLiteral("EditCode"));
    EditCode->setMaxLength(10);
    labelName->setBuddy(EditName);
    labelCode->setBuddy(EditCode);

    // Enter moves between the boxes; only a click or Alt+E confirms.
    cmdEnsure = MakeButton(this, "cmdEnsure", QStringLiteral("确认(&E)"));
    cmdCancel = MakeButton(this, "cmdCancel", kCancelCaption);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(8);
    fields->addWidget(labelName, 0, 0);
    fields->addWidget(EditName, 0, 1);
    fields->addWidget(labelCode, 1, 0);
    fields->addWidget(EditCode, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdEnsure);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 10);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);

    setTabOrder(EditName, EditCode);
    setTabOrder(EditCode, cmdEnsure);
    setTabOrder(cmdEnsure, cmdCancel);
    setFixedSize(272, 136);

    // The filter on the name box is what calls EditNameExit when the box loses focus.
    EditName->installEventFilter(this);
    connect(cmdEnsure, &QPushButton::clicked, this, &TfrmFuncEdit::cmdEnsureClick);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmFuncEdit::cmdCancelClick);
    InstallEnterToNextControl(this);
    // Cancelled is true before anything can accept the dialog.
    FormCreate();
    EditName->setFocus();
}

TfrmFuncEdit::~TfrmFuncEdit() = default;

void TfrmFuncEdit::FormCreate()
{
    Cancelled = true;
}

bool TfrmFuncEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the name box for another control of this dialog, not the dialog losing the
    // focus to a message box.
    if (watched == EditName && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            EditNameExit();
    }
    // The focus-out is only watched, never consumed, so the line edit still handles it.
    return QDialog::eventFilter(watched, event);
}

bool TfrmFuncEdit::ReadyData()
{
    try {
        dsQuery->close();
        dsQuery->setCommandText(QStringLiteral("Select * from TFunc Where ID=") + QString::number(RecordID));
        dsQuery->open();
        // When no row has this ID, which is the case a new record's -1 is meant for, a blank row
        // is appended; it exists only until SaveData posts it.
        if (dsQuery->isEmpty()) {
            dsQuery->append();
        } else {
            // Edit mode has to be on before SaveData can write fields and post.
            dsQuery->edit();
            EditCode->setText(dsQuery->fieldByName(QStringLiteral("FuncCode")).asString());
            EditName->setText(dsQuery->fieldByName(QStringLiteral("FuncName")).asString());
        }
    } catch (const db::DbError &) {
        Prompts::instance().message(QStringLiteral("读取本地数据文件发生错误！"));
        return false;
    }
    return true;
}

void TfrmFuncEdit::EditNameExit()
{
    // Only an empty code is filled, so renaming never replaces a loaded or typed code.
    if (EditCode->text().isEmpty())
        EditCode->setText(PinyinInitials(EditName->text()));
}

bool TfrmFuncEdit::SaveData()
{
    // Code is checked before name, and focus goes to the first empty box so the user can type
    // straight into it.
    if (EditCode->text().isEmpty()) {
        Prompts::instance().message(QStringLiteral("编号尚未输入！"));
        EditCode->setFocus();
        return false;
    }
    if (EditName->text().isEmpty()) {
        Prompts::instance().message(QStringLiteral("名称尚未输入！"));
        EditName->setFocus();
        return false;
    }
    try {
        dsQuery->fieldByName(QStringLiteral("FuncCode")).setAsString(EditCode->text());
        dsQuery->fieldByName(QStringLiteral("FuncName")).setAsString(EditName->text());
        // On failure the dialog stays open with Cancelled still true, so the user can change the
        // code and confirm again.
        dsQuery->post();
    } catch (const db::DbError &) {
        Prompts::instance().message(QStringLiteral("存储数据发生错误，可能您输入的编号已经被使用!"));
        return false;
    }
    return true;
}

void TfrmFuncEdit::cmdEnsureClick()
{
    if (SaveData()) {
        // Set before accept so that OpenFuncEditor can read it after exec returns.
        Cancelled = false;
        accept();
    }
}

void TfrmFuncEdit::cmdCancelClick()
{
    reject();
}

bool OpenFuncEditor(int id)
{
    TfrmFuncEdit form(QApplication::activeWindow());
    form.RecordID = id;
    // ReadyData has already shown the error; the dialog is never shown.
    if (!form.ReadyData())
        return false;
    form.exec();
    return !form.Cancelled;
}
