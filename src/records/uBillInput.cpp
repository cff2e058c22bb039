/*
 * Builds and runs the modal dialog that enters a new expense row in TBillDetail or changes an
 * existing one. OpenBillEditor creates the dialog, and its constructor lays out the form and calls
 * FormCreate to fill the suggestion lists and remember the creation time. ReadyData then opens the
 * row by ID, or appends a new one, and the save button runs SaveData, which checks the input, asks
 * about the employee limit and posts through the same dsQuery. The category, department and
 * employee codes are held in SelCustCode, SelDepartCode and SelEmpCode, which only ReadyData and
 * the pickers set, while the boxes show the names. Cancelled stays true unless a save succeeded,
 * and that is what OpenBillEditor reports.
 */
#include "records/uBillInput.h"

#include "masterdata/Buttons.h"
#include "masterdata/uCustDef.h"
#include "masterdata/uEmployee.h"
#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "records/ExpenseRecord.h"
#include "shell/AmountBox.h"
#include "shell/ShellMessages.h"
#include "shell/uDM.h"
#include "shell/uPub.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The read-only boxes that show a picked name: tooltip yellow, as their hint that a double
// click opens the picker.
QLineEdit *pickedBox(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setToolTip(QStringLiteral("双击或按空格键选择"));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE1));
    edit->setPalette(palette);
    // Events go to the parent, so the parent must be the dialog whose eventFilter turns a double
    // click or picker key into a picker. Read-only keeps the shown name in step with the hidden
    // code, which only the pickers set.
    edit->installEventFilter(parent);
    return edit;
}

QComboBox *choiceBox(QWidget *parent, const char *name)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    // Editable with NoInsert lets the user type a value that is not in the list, and currentText
    // then returns it, but typing never adds an item to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

} // namespace

// Only unmodified F4 and Alt+Down open a picker from any box, so Shift+F4 or plain Down returns
// false. Space counts only when typedBox is false, which leaves it free to type a space in a box
// that takes text.
bool OpensPicker(const QKeyEvent *key, bool typedBox)
{
    if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier)
        return true;
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier)
        return true;
    return !typedBox && key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
}

namespace {

const QString kLimitQuestion = QStringLiteral("您输入的费用已经大于该职员的默认费用额度：");

} // namespace

TfrmBillInput::TfrmBillInput(QWidget *parent)
    : QDialog(parent), dsQuery(new db::DataSet(DM->ADOConnection1, this))
{
    setObjectName(QStringLiteral("frmBillInput"));
    setWindowTitle(QStringLiteral("费用录入"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    EditCustType = pickedBox(this, "EditCustType");
    EditContractNo = new QLineEdit(this);
    EditContractNo->setObjectName(QStringLiteral("EditContractNo"));
    // The contract box also sends its events to this dialog's eventFilter, where it is treated as
    // a box that takes typing.
    EditContractNo->installEventFilter(this);
    cmbComp = choiceBox(this, "cmbComp");
    EditDepart = pickedBox(this, "EditDepart");
    EditEmp = pickedBox(this, "EditEmp");
    EditTotal = MakeAmountBox(this, "EditTotal");
    cmbPayStyle = choiceBox(this, "cmbPayStyle");
    dtOcr = new QDateEdit(this);
    dtOcr->setObjectName(QStringLiteral("dtOcr"));
    dtOcr->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtOcr->setCalendarPopup(true);
    EditDesp = new QPlainTextEdit(this);
    EditDesp->setObjectName(QStringLiteral("EditDesp"));
    EditDesp->setTabChangesFocus(true);
    cmdReg = MakeButton(this, "cmdReg", QStringLiteral("保存"));
    cmdClose = MakeButton(this, "cmdClose", kPlainCancelCaption);
    sbCustType = new QToolButton(this);
    sbCustType->setObjectName(QStringLiteral("sbCustType"));
    sbCustType->setText(QStringLiteral("…"));
    sbCustType->setToolTip(QStringLiteral("选择费用类型"));
    // NoFocus keeps the … buttons out of the tab chain; the keyboard reaches the pickers through
    // their boxes instead.
    sbCustType->setFocusPolicy(Qt::NoFocus);
    sbEmp = new QToolButton(this);
    sbEmp->setObjectName(QStringLiteral("sbEmp"));
    sbEmp->setText(QStringLiteral("…"));
    sbEmp->setToolTip(QStringLiteral("选择部门/人员"));
    sbEmp->setFocusPolicy(Qt::NoFocus);

    // The buddy lets a label's mnemonic move focus to its box.
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    auto withButton = [](QWidget *box, QToolButton *button) {
        auto *row = new QHBoxLayout;
        row->setSpacing(2);
        row->addWidget(box, 1);
        row->addWidget(button);
        return row;
    };
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Columns 1 and 3 hold the boxes and share the extra width, while the label columns keep their
    // natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->addWidget(label(QStringLiteral("费用类型"), EditCustType), 0, 0);
    grid->addLayout(withButton(EditCustType, sbCustType), 0, 1);
    grid->addWidget(label(QStringLiteral("合同编号"), EditContractNo), 0, 2);
    grid->addWidget(EditContractNo, 0, 3);
    grid->addWidget(label(QStringLiteral("目标单位"), cmbComp), 1, 0);
    grid->addWidget(cmbComp, 1, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("发生部门"), EditDepart), 2, 0);
    grid->addLayout(withButton(EditDepart, sbEmp), 2, 1);
    grid->addWidget(label(QStringLiteral("发生人员"), EditEmp), 2, 2);
    grid->addWidget(EditEmp, 2, 3);
    grid->addWidget(label(QStringLiteral("发生金额"), EditTotal), 3, 0);
    grid->addWidget(EditTotal, 3, 1);
    grid->addWidget(label(QStringLiteral("支付方式"), cmbPayStyle), 3, 2);
    grid->addWidget(cmbPayStyle, 3, 3);
    grid->addWidget(label(QStringLiteral("发生日期"), dtOcr), 4, 0);
    grid->addWidget(dtOcr, 4, 1);
    auto *memoLabel = label(QStringLiteral("备注"), EditDesp);
    memoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(memoLabel, 5, 0);
    grid->addWidget(EditDesp, 5, 1, 1, 3);
    // Row 5, the remark, takes any spare height.
    grid->setRowStretch(5, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdReg);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->setSpacing(10);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    QWidget *order[] = {EditCustType, EditContractNo, cmbComp, EditDepart, EditEmp,
                        EditTotal, cmbPayStyle, dtOcr, EditDesp, cmdReg, cmdClose};
    // Each widget is chained to the next, so Tab runs from the category box to the cancel button
    // in this order; starting at 1 makes every pair valid.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    setFixedSize(580, 290);

    connect(sbCustType, &QToolButton::clicked, this, &TfrmBillInput::sbCustTypeClick);
    connect(sbEmp, &QToolButton::clicked, this, &TfrmBillInput::sbEmpClick);
    connect(cmdReg, &QPushButton::clicked, this, &TfrmBillInput::cmdRegClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmBillInput::cmdCloseClick);
    InstallEnterToNextControl(this);
    // FormCreate runs only after every widget exists, because it fills cmbComp and cmbPayStyle and
    // sets dtOcr.
    FormCreate();
    EditCustType->setFocus();
}

void TfrmBillInput::FormCreate()
{
    const QDateTime now = QDateTime::currentDateTime();
    dtOcr->setDate(now.date());
    // Milliseconds are dropped: a dialog opened at 14:05:33.872 stores 14:05:33 with whatever date
    // is chosen.
    m_createdTime = QTime(now.time().hour(), now.time().minute(), now.time().second());
    // The dialog counts as cancelled until cmdRegClick sees a save succeed.
    Cancelled = true;
    QStringList items;
    // The suggestions are the distinct values already stored, sorted, so the lists grow only as
    // records are saved with new text.
    DM->GetDataBySQLToItems(QStringLiteral("Select Distinct Provider from TBillDetail order by Provider"), items, true);
    cmbComp->addItems(items);
    items.clear();
    DM->GetDataBySQLToItems(QStringLiteral("Select Distinct PayStyle from TBillDetail order by PayStyle"), items, true);
    cmbPayStyle->addItems(items);
    // Index -1 leaves both boxes empty instead of preselecting the first stored value.
    cmbComp->setCurrentIndex(-1);
    cmbPayStyle->setCurrentIndex(-1);
}

bool TfrmBillInput::ReadyData(qint64 id)
{
    try {
        dsQuery->close();
        // The ID goes into the statement as digits; -1, or any ID with no row, gives an empty
        // result.
        dsQuery->setCommandText(QStringLiteral("Select * from TBillDetail Where ID=") + QString::number(id));
        dsQuery->open();
        if (dsQuery->isEmpty()) {
            setWindowTitle(QStringLiteral("新增费用发生纪录"));
            // append starts the new row in dsQuery, which SaveData later edits and posts; the date
            // box keeps today's date.
            dsQuery->append();
            return true;
        }
        setWindowTitle(QStringLiteral("修改费用发生记录"));
        auto text = [this](const char *field) { return dsQuery->fieldByName(QString::fromLatin1(field)).asString(); };
        // The codes come from the row itself, so an unchanged record saves with the codes it
        // already had.
        SelCustCode = text("CustCode");
        SelDepartCode = text("DepartCode");
        SelEmpCode = text("EmpID");
        EditCustType->setText(text("CustName"));
        EditDepart->setText(text("DepartName"));
        EditEmp->setText(text("EmpName"));
        // The box shows the stored amount with two decimals; that is what a save stores.
        EditTotal->setText(FormatAmount(dsQuery->fieldByName(QStringLiteral("Total")).asFloat()));
        const QDateTime stored = dsQuery->fieldByName(QStringLiteral("OcrDate")).asDateTime();
        // A row with no valid date keeps the date FormCreate set. The stored time of day is not
        // read back, because a save combines the date with m_createdTime.
        if (stored.isValid())
            dtOcr->setDate(stored.date());
        EditDesp->setPlainText(text("Desp"));
        EditContractNo->setText(text("ContractNo"));
        // setEditText shows the stored text even when it is not among the suggestions.
        cmbComp->setEditText(text("Provider"));
        cmbPayStyle->setEditText(text("PayStyle"));
    } catch (const db::DbError &) {
        Prompts::instance().message(kReadLocalDataError);
        // On a read error OpenBillEditor returns false without ever calling exec, so the dialog is
        // never shown.
        return false;
    }
    return true;
}

bool TfrmBillInput::SaveData()
{
    // Category and department are required. The employee is optional, and SelEmpCode is passed to
    // the limit lookup even when it is empty.
    if (SelCustCode.isEmpty()) {
        Prompts::instance().message(QStringLiteral("请选择费用类型！"));
        return false;
    }
    if (SelDepartCode.isEmpty()) {
        Prompts::instance().message(QStringLiteral("请选择发生部门！"));
        return false;
    }
    const QString limitText = ReadExpenseLimit(DM->ADOConnection1, SelEmpCode);
    const double amount = CleanNumberText(EditTotal->text()).toDouble();
    // The question comes before any box is rewritten, so answering no returns with the form
    // exactly as typed.
    if (ExceedsLimit(limitText, amount)) {
        if (!Prompts::instance().confirm(kLimitQuestion + limitText + QStringLiteral("\r是否继续保存？")))
            return false;
    }
    // The contract and counterparty boxes are rewritten with what StoredFreeText returns, so after
    // a save they show the text that was stored.
    EditContractNo->setText(StoredFreeText(EditContractNo->text()));
    cmbComp->setEditText(StoredFreeText(cmbComp->currentText()));

    ExpenseRecord record;
    // Editing an existing record also replaces its stored time of day with m_createdTime.
    record.ocrDate = QDateTime(dtOcr->date(), m_createdTime);
    record.departCode = SelDepartCode;
    record.empCode = SelEmpCode;
    record.custCode = SelCustCode;
    record.total = amount;
    record.desp = EditDesp->toPlainText();
    record.departName = EditDepart->text();
    record.empName = EditEmp->text();
    record.custName = EditCustType->text();
    record.contractNo = EditContractNo->text();
    record.provider = cmbComp->currentText();
    record.payStyle = cmbPayStyle->currentText();
    try {
        // edit() and post() write to the row that ReadyData found or appended, so ReadyData must
        // have succeeded first.
        dsQuery->edit();
        AssignExpense(*dsQuery, record);
        dsQuery->post();
    } catch (const db::DbError &) {
        Prompts::instance().message(QStringLiteral("保存数据发生错误！"));
        return false;
    }
    return true;
}

void TfrmBillInput::sbCustTypeClick()
{
    QString code, name;
    // A cancelled picker leaves the code and the shown name untouched; otherwise both change
    // together.
    if (!PickCustType(code, name))
        return;
    SelCustCode = code;
    EditCustType->setText(name);
}

void TfrmBillInput::EditCustTypeDblClick()
{
    sbCustTypeClick();
}

void TfrmBillInput::sbEmpClick()
{
    QString departCode, departName, empCode, empName;
    // All four values are replaced from one pick, so the department and the employee always come
    // from the same choice.
    if (!PickDepartEmployee(departCode, departName, empCode, empName))
        return;
    SelDepartCode = departCode;
    EditDepart->setText(departName);
    SelEmpCode = empCode;
    EditEmp->setText(empName);
}

void TfrmBillInput::EditDepartDblClick()
{
    sbEmpClick();
}

void TfrmBillInput::EditEmpDblClick()
{
    sbEmpClick();
}

void TfrmBillInput::cmdRegClick()
{
    if (!SaveData())
        return;
    // Cancelled is cleared only after SaveData succeeded; OpenBillEditor reads it once exec
    // returns.
    Cancelled = false;
    accept();
}

void TfrmBillInput::cmdCloseClick()
{
    reject();
}

bool TfrmBillInput::eventFilter(QObject *watched, QEvent *event)
{
    // From the keyboard the pickers open with F4, Alt+Down, or Space in a box that only shows a
    // picked name; a double click does the same with the mouse.
    const bool opens = event->type() == QEvent::MouseButtonDblClick
        || (event->type() == QEvent::KeyPress && OpensPicker(static_cast<QKeyEvent *>(event), watched == EditContractNo));
    // Returning true consumes the event, so the box does not also act on it: Space types nothing
    // and a double click selects no text.
    if (opens) {
        if (watched == EditCustType || watched == EditContractNo) {
            EditCustTypeDblClick();
            return true;
        }
        if (watched == EditDepart) {
            EditDepartDblClick();
            return true;
        }
        if (watched == EditEmp) {
            EditEmpDblClick();
            return true;
        }
    }
    // Other events from these boxes, and all events from other widgets, go on to normal handling.
    return QDialog::eventFilter(watched, event);
}

void TfrmBillInput::keyPressEvent(QKeyEvent *event)
{
    // Esc is the cancel button; the dialog's own Enter handling lives in the key preview.
    if (event->key() == Qt::Key_Escape) {
        // Esc goes through cmdCloseClick and reject, so Cancelled stays true and nothing is saved.
        cmdCloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool OpenBillEditor(qint64 id)
{
    // The dialog lives on the stack and is modal; the result of exec is not used, only Cancelled.
    TfrmBillInput dialog;
    if (!dialog.ReadyData(id))
        return false;
    dialog.exec();
    return !dialog.Cancelled;
}
