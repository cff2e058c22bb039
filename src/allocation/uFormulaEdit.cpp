#include "allocation/uFormulaEdit.h"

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
#include <QToolButton>
#include <QVBoxLayout>

TfrmFormulaEdit::TfrmFormulaEdit(QWidget *parent) : QDialog(parent), dsQuery(new db::DataSet(DM->ADOConnection1, this))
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

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    buttons->addStretch();
    buttons->addWidget(cmdReg);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addWidget(GroupBox1, 1);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    setFixedSize(789, 370);

    connect(Button1, &QPushButton::clicked, this, &TfrmFormulaEdit::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmFormulaEdit::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmFormulaEdit::Button3Click);
    connect(cmdReg, &QPushButton::clicked, this, &TfrmFormulaEdit::cmdRegClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmFormulaEdit::cmdCloseClick);
}

TfrmFormulaEdit::~TfrmFormulaEdit() = default;

bool TfrmFormulaEdit::ReadyData()
{
    try {
        dsQuery->close();
        dsQuery->setCommandText(QStringLiteral("Select * from TFormula Where ") + FormulaPairCondition(FuncCode, CustTypeCode));
        dsQuery->open();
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
    EditMormula->insertPlainText(text);
    EditMormula->setFocus();
}

void TfrmFormulaEdit::Button1Click()
{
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
    EditMormula->clear();
    EditMormula->setFocus();
}

void TfrmFormulaEdit::cmdRegClick()
{
    try {
        if (dsQuery->state() == db::DataSet::State::Browse)
            dsQuery->edit();
        dsQuery->fieldByName(QStringLiteral("FuncCode")).setAsString(FuncCode);
        dsQuery->fieldByName(QStringLiteral("CustTypeCode")).setAsString(CustTypeCode);
        dsQuery->fieldByName(QStringLiteral("Formula")).setAsString(EditMormula->toPlainText());
        dsQuery->post();
    } catch (const db::DbError &) {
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
    const db::DataSet::State state = dsQuery->state();
    if (state == db::DataSet::State::Insert || state == db::DataSet::State::Edit)
        dsQuery->cancel();
    QDialog::reject();
}

void TfrmFormulaEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    EditMormula->setFocus();
}

bool OpenFormulaEditor(const QString &funcCode, const QString &custTypeCode, const QString &caption)
{
    TfrmFormulaEdit form(QApplication::activeWindow());
    form.FuncCode = funcCode;
    form.CustTypeCode = custTypeCode;
    form.setWindowTitle(QStringLiteral("修改") + caption);
    if (!form.ReadyData())
        return false;
    form.exec();
    return true;
}
