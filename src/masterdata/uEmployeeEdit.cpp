/*
 * A dialog that adds or changes one TEmployee row. OpenEmployeeEditor sets DepartCode and
 * RecordID. ReadyData then fills the position list from TFunc and either loads the row or appends
 * a new one. cmdReg calls SaveData, which checks the boxes, writes every field, posts the row and
 * then copies the name into TBillDetail. A value the boxes cannot show exactly is written back as
 * stored unless the user changes it: an over-long text, a sex or state outside the lists, or a
 * limit finer than two decimals.
 */
#include "masterdata/uEmployeeEdit.h"

#include "masterdata/Buttons.h"
#include "masterdata/EmployeeCode.h"
#include "masterdata/MasterMessages.h"
#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "shell/AmountBox.h"
#include "shell/ShellMessages.h"
#include "shell/uDM.h"
#include "shell/uPub.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMemoLength = 200;

QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

// Shows a stored text whole: a box limits what is typed, never what was stored before.
void showStored(QLineEdit *box, const QString &text)
{
    // A stored 35-character phone number in a box limited to 30 raises the limit to 35, so the
    // text is not cut when shown or when saved.
    if (text.size() > box->maxLength())
        box->setMaxLength(int(text.size()));
    box->setText(text);
}

QComboBox *dropDownList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    return combo;
}

} // namespace

TfrmEmployeeEdit::TfrmEmployeeEdit(QWidget *parent)
    : QDialog(parent), dsQuery(new db::DataSet(DM->ADOConnection1, this)),
      dsTemp(new db::DataSet(DM->ADOConnection1, this)), ADOCommand1(DM->ADOConnection1)
{
    setObjectName(QStringLiteral("frmEmployeeEdit"));
    // The memo limit starts at kMemoLength; ReadyData raises it to fit a longer stored memo.
    m_memoLength = kMemoLength;
    setWindowTitle(QStringLiteral("新增/修改联系人信息"));

    EditTrueName = lineEdit(this, "EditTrueName", 20);
    cmbSex = dropDownList(this, "cmbSex", kSexNames);
    EditTelePhone = lineEdit(this, "EditTelePhone", 30);
    EditMobileCode = lineEdit(this, "EditMobileCode", 30);
    EditEMail = lineEdit(this, "EditEMail", 30);
    EditAddress = lineEdit(this, "EditAddress", 50);
    EditPostCode = lineEdit(this, "EditPostCode", 10);
    EditMemo = new QPlainTextEdit(this);
    EditMemo->setObjectName(QStringLiteral("EditMemo"));
    EditMemo->setTabChangesFocus(true);
    cmbFuncName = dropDownList(this, "cmbFuncName", {});
    cmdReg = MakeButton(this, "cmdReg", QStringLiteral("保存(&S)"));
    cmdClose = MakeButton(this, "cmdClose", kCancelCaption);
    cmbZZStu = dropDownList(this, "cmbZZStu", kStateNames);
    // Each list box is paired with the field it stores. LoadListField fills in loaded and shown,
    // and SaveListField checks them.
    m_sex = {cmbSex, "Sex"};
    m_state = {cmbZZStu, "ZZStu"};

    EditMaxLimit = MakeAmountBox(this, "EditMaxLimit");

    // QPlainTextEdit has no length limit, so the text is cut after each change. setPlainText fires
    // textChanged again, but the cut text is within the limit, so the second call changes nothing.
    connect(EditMemo, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = EditMemo->toPlainText();
        if (text.size() > m_memoLength) {
            EditMemo->setPlainText(text.left(m_memoLength));
            EditMemo->moveCursor(QTextCursor::End);
        }
    });

    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Each box beside its label, two to a row where they are short.
    const struct {
        QString caption;
        QWidget *box;
        int row, column, span;
    } fields[] = {
        {kNameCaption, EditTrueName, 0, 0, 1},
        {kSexCaption, cmbSex, 0, 2, 1},
        {kPhoneCaption, EditTelePhone, 1, 0, 1},
        {QStringLiteral("移动电话"), EditMobileCode, 1, 2, 1},
        {QStringLiteral("电子邮件"), EditEMail, 2, 0, 3},
        {kAddressCaption, EditAddress, 3, 0, 3},
        {kFuncCaption, cmbFuncName, 4, 0, 1},
        {kStateCaption, cmbZZStu, 4, 2, 1},
        {kPostCodeCaption, EditPostCode, 5, 0, 1},
        {QStringLiteral("费用限制"), EditMaxLimit, 5, 2, 1},
    };
    // Each label is the buddy of its box, so its mnemonic moves the focus there. The box starts in
    // the next column and spans span columns: e-mail starts at column 1 and spans 3, filling the
    // row.
    for (const auto &f : fields) {
        grid->addWidget(label(f.caption, f.box), f.row, f.column);
        grid->addWidget(f.box, f.row, f.column + 1, 1, f.span);
    }
    auto *note = new QLabel(QStringLiteral("单次报费用的限额"), this);
    note->setEnabled(false);
    note->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(note, 6, 2, 1, 2);
    auto *memoLabel = label(kMemoCaption, EditMemo);
    memoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(memoLabel, 7, 0);
    grid->addWidget(EditMemo, 7, 1, 1, 3);
    grid->setRowStretch(7, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdReg);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->setSpacing(10);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    QWidget *order[] = {EditTrueName, cmbSex, EditTelePhone, EditMobileCode, EditEMail, EditAddress, EditPostCode,
                        EditMemo, cmbFuncName, cmdReg, cmdClose, cmbZZStu, EditMaxLimit};
    // Each step links one widget to the next, so Tab follows this array. The array differs from
    // the grid for the position, state, postcode, limit and memo boxes.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    setFixedSize(440, 380);

    connect(cmdReg, &QPushButton::clicked, this, &TfrmEmployeeEdit::cmdRegClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmEmployeeEdit::cmdCloseClick);
    InstallEnterToNextControl(this);
    FormCreate();
    EditTrueName->setFocus();
}

void TfrmEmployeeEdit::FormCreate()
{
    Cancelled = true;
    EmpCode.clear();
    // A new employee starts with the second line of kStateNames.
    cmbZZStu->setCurrentIndex(1);
}

bool TfrmEmployeeEdit::ReadyData()
{
    try {
        dsTemp->close();
        dsTemp->setCommandText(QStringLiteral("Select * from TFunc Order by FuncName"));
        dsTemp->open();
        // The database orders by code points; names are listed in pinyin order.
        dsTemp->sort(QStringLiteral("FuncName"), Qt::AscendingOrder);
        // The list and the combo are filled in step, so line i of the combo names the position
        // with code ListFuncCode[i].
        ListFuncCode.clear();
        cmbFuncName->clear();
        db::ControlsDisabled quiet(dsTemp);
        for (dsTemp->first(); !dsTemp->eof(); dsTemp->next()) {
            ListFuncCode << dsTemp->fieldByName(QStringLiteral("FuncCode")).asString();
            cmbFuncName->addItem(dsTemp->fieldByName(QStringLiteral("FuncName")).asString());
        }
        dsTemp->close();
        // No position is chosen until one is loaded or picked, and SaveData refuses an index below
        // 0.
        cmbFuncName->setCurrentIndex(-1);

        dsQuery->close();
        // A RecordID of -1 matches no row, so an add takes the empty branch.
        dsQuery->setCommandText(QStringLiteral("Select * from TEmployee Where ID=") + QString::number(RecordID));
        dsQuery->open();
        if (dsQuery->isEmpty()) {
            setWindowTitle(QStringLiteral("新增职员纪录"));
            cmbSex->setCurrentIndex(0);
            // With loaded false, SaveListField always writes the box index: 0 for sex and 1 for
            // state unless changed.
            m_sex.loaded = m_state.loaded = false;
            // The new row is appended here, so SaveData's edit and post insert it.
            dsQuery->append();
        } else {
            setWindowTitle(QStringLiteral("修改职员记录"));
            auto text = [this](const char *field) { return dsQuery->fieldByName(QString::fromLatin1(field)).asString(); };
            EmpCode = text("Code");
            showStored(EditTrueName, text("UserName"));
            LoadListField(m_sex);
            showStored(EditTelePhone, text("TelePhone"));
            showStored(EditMobileCode, text("MobilePhone"));
            showStored(EditEMail, text("EMail"));
            showStored(EditAddress, text("Address"));
            showStored(EditPostCode, text("PostCode"));
            // The limit is raised before setPlainText, whose textChanged would otherwise cut a
            // stored memo that is longer than kMemoLength.
            m_memoLength = std::max<int>(kMemoLength, int(text("Desp").size()));
            EditMemo->setPlainText(text("Desp"));
            FuncCode = text("FuncCode");
            // The box shows two decimals; a finer stored limit stays as stored unless retyped.
            m_limitStored = dsQuery->fieldByName(QStringLiteral("MaxLimit")).value();
            m_limitShown = FormatAmount(dsQuery->fieldByName(QStringLiteral("MaxLimit")).asFloat());
            EditMaxLimit->setText(m_limitShown);
            LoadListField(m_state);
            cmbFuncName->setCurrentIndex(IndexOfText(ListFuncCode, FuncCode));
        }
    } catch (const db::DbError &) {
        Prompts::instance().message(kReadLocalDataError);
        return false;
    }
    return true;
}

void TfrmEmployeeEdit::LoadListField(ListField &list)
{
    const QVariant stored = dsQuery->fieldByName(QString::fromLatin1(list.field)).value();
    bool ok = false;
    // A null, non-numeric or out-of-range stored value shows no line. For example, a stored 2 in
    // the two-line sex list gives -1, and the box stays empty.
    const int line = stored.isNull() ? -1 : stored.toInt(&ok);
    list.shown = ok && line >= 0 && line < list.box->count() ? line : -1;
    list.box->setCurrentIndex(list.shown);
    list.loaded = true;
}

void TfrmEmployeeEdit::SaveListField(const ListField &list)
{
    // Left as loaded: the stored value stays, also one the box could not show.
    if (list.loaded && list.box->currentIndex() == list.shown)
        return;
    // Written only for a new row or when the user chose another line. The value stored is the box
    // index.
    dsQuery->fieldByName(QString::fromLatin1(list.field)).setValue(list.box->currentIndex());
}

QString TfrmEmployeeEdit::GetNewCode(const QString &departCode)
{
    return DrawEmployeeCode(*dsTemp, departCode);
}

bool TfrmEmployeeEdit::SaveData()
{
    if (EditTrueName->text().isEmpty()) {
        Prompts::instance().message(QStringLiteral("业务员姓名必须输入！"));
        EditTrueName->setFocus();
        return false;
    }
    if (cmbFuncName->currentIndex() < 0) {
        Prompts::instance().message(QStringLiteral("职位必须指定！"));
        cmbFuncName->setFocus();
        return false;
    }
    // A new employee gets a code drawn for its department; an edited one keeps the code it was
    // loaded with.
    if (EmpCode.isEmpty())
        EmpCode = GetNewCode(DepartCode);
    // Without a code the employee could never be told apart in the expense records.
    if (EmpCode.isEmpty()) {
        Prompts::instance().message(kSaveDataError);
        return false;
    }
    // An emptied box reads as the blank mask does: no limit.
    QString limitText = CleanNumberText(EditMaxLimit->text());
    // A cleared box becomes 0.0, which parses to 0.
    if (limitText.isEmpty())
        limitText = QStringLiteral("0.0");
    bool limitOk = false;
    const double limit = limitText.toDouble(&limitOk);
    if (!limitOk) {
        Prompts::instance().message(kSaveDataError);
        EditMaxLimit->setFocus();
        return false;
    }

    const QString name = EditTrueName->text();
    try {
        dsQuery->edit();
        auto set = [this](const char *field, const QVariant &value) {
            dsQuery->fieldByName(QString::fromLatin1(field)).setValue(value);
        };
        set("Code", EmpCode);
        set("UserName", name);
        SaveListField(m_sex);
        set("TelePhone", EditTelePhone->text());
        set("MobilePhone", EditMobileCode->text());
        set("EMail", EditEMail->text());
        set("Address", EditAddress->text());
        set("MaxLimit", !m_limitShown.isNull() && EditMaxLimit->text() == m_limitShown ? m_limitStored : QVariant(limit));
        set("PostCode", EditPostCode->text());
        set("Desp", EditMemo->toPlainText());
        set("TypeCode", DepartCode);
        SaveListField(m_state);
        set("FuncCode", ListFuncCode.value(cmbFuncName->currentIndex()));
        dsQuery->post();
        // After the post, the name is copied into every bill line keyed by the employee's code.
        ADOCommand1.setCommandText(QStringLiteral("Update TBillDetail Set EmpName=") + QuotedStr(name)
                                   + QStringLiteral(" where EmpID=") + QuotedStr(EmpCode));
        ADOCommand1.execute();
    } catch (const db::DbError &) {
        Prompts::instance().message(kSaveDataError);
        return false;
    }
    return true;
}

void TfrmEmployeeEdit::cmdRegClick()
{
    if (SaveData()) {
        // Cancelled turns false only after a successful save, and OpenEmployeeEditor passes that
        // to its caller as true.
        Cancelled = false;
        accept();
    }
}

void TfrmEmployeeEdit::cmdCloseClick()
{
    reject();
}

bool OpenEmployeeEditor(const QString &departCode, int id)
{
    TfrmEmployeeEdit form(QApplication::activeWindow());
    form.DepartCode = departCode;
    form.RecordID = id;
    // If loading fails, the dialog is never shown and the caller gets false.
    if (!form.ReadyData())
        return false;
    form.exec();
    return !form.Cancelled;
}
