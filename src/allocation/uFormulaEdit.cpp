/*
 * Edits the stored formula of one pair of a position and an expense category in a modal dialog.
 * The memo holds the formula text, the operator buttons and two pickers insert text at the caret,
 * and 保存 writes the text back to TFormula. OpenFormulaEditor sets FuncCode and CustTypeCode, then
 * ReadyData opens the pair's row or appends a new one, and exec runs the dialog. As the text
 * changes, a single-shot timer runs CheckFormula against CheckPeriod once typing pauses, using
 * names read lazily once per dialog; the result line turns red on failure and offers 更新标签 when
 * labels are stale. When the dialog is cancelled, reject abandons an unsaved insert or edit of
 * dsQuery.
 */
#include "allocation/uFormulaEdit.h"

#include "allocation/FormulaCheck.h"
#include "allocation/FormulaSql.h"

#include "allocation/AllocationMessages.h"
#include "shell/ShellMessages.h"
#include "allocation/uEmployeeCount.h"
#include "allocation/uMoneyCount.h"
#include "masterdata/Buttons.h"
#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/text/SqlText.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The pause after the last key before the check runs: long enough not to check every letter.
constexpr int kCheckDelayMs = 400;

} // namespace

// CheckPeriod is fixed once, when the dialog is built, and every check in this dialog uses that
// same period.
TfrmFormulaEdit::TfrmFormulaEdit(QWidget *parent)
    : QDialog(parent), dsQuery(new db::DataSet(DM->ADOConnection1, this)), CheckPeriod(LastMonth(QDate::currentDate()))
{
    setObjectName(QStringLiteral("frmFormulaEdit"));
    setWindowTitle(QStringLiteral("修改公式"));

    GroupBox1 = new QGroupBox(QStringLiteral("公式内容"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    EditMormula = new QPlainTextEdit(GroupBox1);
    EditMormula->setObjectName(QStringLiteral("EditMormula"));
    EditMormula->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditMormula->setTabChangesFocus(true);

    Panel2 = new QWidget(GroupBox1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *operators = new QVBoxLayout(Panel2);
    operators->setContentsMargins(0, 0, 0, 0);
    operators->setSpacing(2);
    // Each entry pairs the member to be filled with the button's object name, its caption and the
    // exact text it inserts.
    struct Operator {
        QToolButton **button;
        const char *name;
        QString caption;
        QString text;
    };
    const Operator list[] = {
        {&SpeedButton1, "SpeedButton1", QStringLiteral("+ (加)"), QStringLiteral("+")},
        {&SpeedButton2, "SpeedButton2", QStringLiteral("- (减)"), QStringLiteral("-")},
        {&SpeedButton3, "SpeedButton3", QStringLiteral("* (乘)"), QStringLiteral("*")},
        {&SpeedButton4, "SpeedButton4", QStringLiteral("/ (除)"), QStringLiteral("/")},
        {&SpeedButton5, "SpeedButton5", QStringLiteral("( 左括"), QStringLiteral("(")},
        {&SpeedButton6, "SpeedButton6", QStringLiteral(") 右括"), QStringLiteral(")")},
    };
    for (const Operator &op : list) {
        auto *button = new QToolButton(Panel2);
        button->setObjectName(QString::fromLatin1(op.name));
        button->setText(op.caption);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus); // the memo keeps its selection and caret
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        operators->addWidget(button);
        // Each button captures its own operator text by value; the pointer is then stored in the
        // member named by the entry.
        connect(button, &QToolButton::clicked, this, [this, text = op.text] { InsertText(text); });
        *op.button = button;
    }
    operators->addStretch();
    Panel2->setFixedWidth(76);

    auto *content = new QHBoxLayout(GroupBox1);
    content->setContentsMargins(6, 4, 6, 6);
    content->addWidget(EditMormula, 1);
    content->addWidget(Panel2);

    Label1 = new QLabel(QStringLiteral("提示：COUNT=金额统计  SUM_D=按部门统计人数  SUM_F=按职位统计人数"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Button1 = MakeButton(this, "Button1", QStringLiteral("金额类参数"));
    Button2 = MakeButton(this, "Button2", QStringLiteral("人数类参数"));
    Button3 = MakeButton(this, "Button3", QStringLiteral("清除"));
    cmdReg = MakeButton(this, "cmdReg", QStringLiteral("保存"));
    cmdClose = MakeButton(this, "cmdClose", kPlainCancelCaption);
    cmdCheck = MakeButton(this, "cmdCheck", QStringLiteral("检查公式"));
    LabelCheck = new QLabel(this);
    LabelCheck->setObjectName(QStringLiteral("LabelCheck"));
    LabelCheck->setWordWrap(true);
    LabelCheck->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelCheck->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cmdRefreshLabels = MakeButton(this, "cmdRefreshLabels", QStringLiteral("更新标签"));
    cmdRefreshLabels->setToolTip(QStringLiteral("把公式中的标签改为当前名称，编码与计算结果不变"));
    // Hidden until a check reports stale labels.
    cmdRefreshLabels->hide();
    CheckTimer = new QTimer(this);
    CheckTimer->setObjectName(QStringLiteral("CheckTimer"));
    // Single-shot, and restarted on every text change by the connection below, so the check runs
    // once, kCheckDelayMs after the last change.
    CheckTimer->setSingleShot(true);
    CheckTimer->setInterval(kCheckDelayMs);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    buttons->addWidget(cmdCheck);
    buttons->addStretch();
    buttons->addWidget(cmdReg);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addWidget(GroupBox1, 1);
    layout->addWidget(Label1);
    auto *check = new QHBoxLayout;
    check->addWidget(LabelCheck, 1);
    check->addWidget(cmdRefreshLabels, 0, Qt::AlignTop);
    layout->addLayout(check);
    layout->addLayout(buttons);
    setFixedSize(789, 420); // room for the check's line below the hint

    connect(Button1, &QPushButton::clicked, this, &TfrmFormulaEdit::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmFormulaEdit::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmFormulaEdit::Button3Click);
    connect(cmdReg, &QPushButton::clicked, this, &TfrmFormulaEdit::cmdRegClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmFormulaEdit::cmdCloseClick);
    connect(cmdCheck, &QPushButton::clicked, this, &TfrmFormulaEdit::cmdCheckClick);
    connect(cmdRefreshLabels, &QPushButton::clicked, this, &TfrmFormulaEdit::cmdRefreshLabelsClick);
    // The timer and the button both lead to cmdCheckClick, which stops the timer so that a pending
    // automatic check does not repeat a manual one.
    connect(CheckTimer, &QTimer::timeout, this, &TfrmFormulaEdit::cmdCheckClick);
    // This also fires on setPlainText in ReadyData and on Button3's clear, so a loaded or cleared
    // formula is checked after the delay as well.
    connect(EditMormula, &QPlainTextEdit::textChanged, CheckTimer, qOverload<>(&QTimer::start));
}

TfrmFormulaEdit::~TfrmFormulaEdit() = default;

bool TfrmFormulaEdit::ReadyData()
{
    try {
        dsQuery->close();
        // FuncCode and CustTypeCode must be set before this runs, since they select the row.
        dsQuery->setCommandText(QStringLiteral("Select * from TFormula Where ") + FormulaPairCondition(FuncCode, CustTypeCode));
        dsQuery->open();
        // An empty result leaves the dataset in insert state on a new row, which cmdRegClick fills
        // and posts and reject cancels.
        if (dsQuery->isEmpty())
            dsQuery->append(); // stored only by 保存
        else
            EditMormula->setPlainText(dsQuery->fieldByName(QStringLiteral("Formula")).asString());
    } catch (const db::DbError &) {
        dsQuery->close();
        Prompts::instance().message(QStringLiteral("读取本地数据发生错误！"));
        return false;
    }
    return true;
}

void TfrmFormulaEdit::InsertText(const QString &text)
{
    // Inserts at the caret, replacing any selection, and gives the focus back to the memo after a
    // button or picker took it.
    EditMormula->insertPlainText(text);
    EditMormula->setFocus();
}

void TfrmFormulaEdit::Button1Click()
{
    // An empty token means the picker was cancelled, was never shown, or nothing was picked;
    // nothing is inserted then.
    const QString token = PickMoneyCount();
    if (!token.isEmpty())
        InsertText(token);
}

void TfrmFormulaEdit::Button2Click()
{
    const QString token = PickEmployeeCount();
    if (!token.isEmpty())
        InsertText(token);
}

void TfrmFormulaEdit::Button3Click()
{
    // Clearing also restarts the check timer, so the empty formula is checked after the delay.
    EditMormula->clear();
    EditMormula->setFocus();
}

const FormulaNames *TfrmFormulaEdit::names()
{
    // The flag is set before the read, so a failed read is not retried and later calls keep
    // returning null.
    if (!m_namesRead) {
        m_namesRead = true;
        try {
            m_names = std::make_unique<FormulaNames>(FormulaNames::read(*DM->ADOConnection1));
        } catch (const db::DbError &) {
            m_names.reset(); // the status line says so; saving is not affected
        }
    }
    return m_names.get();
}

void TfrmFormulaEdit::cmdCheckClick()
{
    // Stops any pending timed check so it does not run again right after this one.
    CheckTimer->stop();
    const FormulaNames *known = names();
    if (!known) {
        LabelCheck->setText(QStringLiteral("无法检查：读取数据出现错误。"));
        cmdRefreshLabels->hide();
        return;
    }
    // Checks the text as it is now against the cached names, using the connection and CheckPeriod;
    // the tooltip then shows the first and last day of that period.
    const FormulaCheckResult check = CheckFormula(*known, EditMormula->toPlainText(), DM->ADOConnection1, CheckPeriod);
    LabelCheck->setText(check.summary());
    LabelCheck->setToolTip(QStringLiteral("上月：") + CheckPeriod.first.toString(QStringLiteral("yyyy-MM-dd"))
                           + QStringLiteral(" 至 ") + CheckPeriod.last.toString(QStringLiteral("yyyy-MM-dd")));
    QPalette palette = LabelCheck->palette();
    // A passed check restores the dialog's own text colour, undoing the red of an earlier failure.
    palette.setColor(QPalette::WindowText, check.failed() ? QColor(0xB0, 0x00, 0x00) : this->palette().color(QPalette::WindowText));
    LabelCheck->setPalette(palette);
    // The button is offered only while the current check reports stale labels.
    cmdRefreshLabels->setVisible(!check.stale.isEmpty());
}

void TfrmFormulaEdit::cmdRefreshLabelsClick()
{
    const FormulaNames *known = names();
    if (!known)
        return;
    const QString text = EditMormula->toPlainText();
    // An unchanged string means no label needed refreshing, and the memo is left untouched, so no
    // undo step is added and the timer is not restarted.
    const QString refreshed = RefreshTokenLabels(*known, text);
    if (refreshed != text) {
        // One step of the memo's undo, the caret kept where it was as far as possible.
        QTextCursor cursor = EditMormula->textCursor();
        const int position = cursor.position();
        cursor.select(QTextCursor::Document);
        cursor.insertText(refreshed);
        // The caret is clamped to the new length; for example, a caret at 50 in a text refreshed
        // to 42 characters ends up at 42.
        cursor.setPosition(qMin(position, int(refreshed.size())));
        EditMormula->setTextCursor(cursor);
    }
    // Runs after the replacement, so the new text is checked at once and the timer started by the
    // replacement is stopped.
    cmdCheckClick();
    EditMormula->setFocus();
}

void TfrmFormulaEdit::cmdRegClick()
{
    try {
        // A loaded row is in browse state and must enter edit; a new row is already in insert
        // state from ReadyData.
        if (dsQuery->state() == db::DataSet::State::Browse)
            dsQuery->edit();
        // Both keys are written in either case, so a new row gets them and an existing row keeps
        // the same values.
        dsQuery->fieldByName(QStringLiteral("FuncCode")).setAsString(FuncCode);
        dsQuery->fieldByName(QStringLiteral("CustTypeCode")).setAsString(CustTypeCode);
        dsQuery->fieldByName(QStringLiteral("Formula")).setAsString(EditMormula->toPlainText());
        dsQuery->post();
    } catch (const db::DbError &) {
        // The dialog stays open with the dataset still in edit or insert state, so the user can
        // retry or cancel.
        Prompts::instance().message(QStringLiteral("保存数据发生错误！"));
        return;
    }
    accept();
}

void TfrmFormulaEdit::cmdCloseClick()
{
    reject();
}

void TfrmFormulaEdit::reject()
{
    // Esc and the cancel button both reach this override, so an appended row or a pending edit is
    // cancelled before the dialog closes.
    const db::DataSet::State state = dsQuery->state();
    if (state == db::DataSet::State::Insert || state == db::DataSet::State::Edit)
        dsQuery->cancel();
    QDialog::reject();
}

void TfrmFormulaEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Set after the base handler has shown the dialog, so the first keystrokes go into the memo.
    EditMormula->setFocus();
}

bool OpenFormulaEditor(const QString &funcCode, const QString &custTypeCode, const QString &caption)
{
    TfrmFormulaEdit form(QApplication::activeWindow());
    form.FuncCode = funcCode;
    form.CustTypeCode = custTypeCode;
    form.setWindowTitle(QStringLiteral("修改") + caption);
    // On a read error the message has already been shown; false tells the caller the dialog never
    // opened.
    if (!form.ReadyData())
        return false;
    form.exec();
    // Returns true whether the user saved or cancelled.
    return true;
}
