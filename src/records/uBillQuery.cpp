/*
 * Builds the query window that lists TBillDetail rows for a date period and optional filters, and
 * starts adding, changing, deleting, importing, exporting and printing them. OpenBillQuery creates
 * the window and runs ReadyData once before showing it. After that, cmdQueryClick, the pickers and
 * Enter in a filter box rebuild the statement from the period and FilterText and reopen dsQuery,
 * the set the grid is built on. Adding, changing and importing reload the list through ReadyData
 * with an empty filter once the editor or wizard reports a store. SortAscending is shared by every
 * window of this class.
 */
#include "records/uBillQuery.h"

#include "masterdata/uCustDef.h"
#include "masterdata/uEmployee.h"
#include "masterdata/uSelectClass.h"
#include "masterdata/Buttons.h"
#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/grid/DBGridEh.h"
#include "records/BillColumns.h"
#include "records/uBillImport.h"
#include "records/uBillInput.h"
#include "reports/Preview.h"
#include "shell/MdiHost.h"
#include "shell/ShellMessages.h"
#include "shell/uDM.h"
#include "shell/uPub.h"

#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Static, so every query window shares one direction; because it starts at false, the first title
// click sorts ascending.
bool TfrmBillQuery::SortAscending = false;

namespace {

QLineEdit *filterBox(QWidget *parent, const char *name, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(width);
    // Events go to the parent, whose eventFilter handles double clicks, the picker keys and Enter.
    edit->installEventFilter(parent);
    return edit;
}

QToolButton *pickerButton(QWidget *parent, const char *name, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("…"));
    button->setToolTip(hint);
    // NoFocus keeps the picker buttons out of the tab order.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// " and <column> in (...Like '%text%')": the typed text as a Like pattern, quotes doubled.
QString likeText(const QString &text)
{
    return QuotedStr(QStringLiteral("%") + text + QStringLiteral("%"));
}

} // namespace

TfrmBillQuery::TfrmBillQuery(QWidget *parent)
    : QWidget(parent), dsQuery(new db::DataSet(DM->ADOConnection1, this))
{
    setObjectName(QStringLiteral("frmBillQuery"));
    setWindowTitle(QStringLiteral("费用单据查询"));
    resize(915, 460);
    // This statement only stands until ReadyData replaces it before the set is opened.
    dsQuery->setCommandText(QStringLiteral("Select * from TBillDetail"));

    dtStart = MakeDatePicker(this, "dtStart");
    dtEnd = MakeDatePicker(this, "dtEnd");
    cmdQuery = MakeButton(this, "cmdQuery", QStringLiteral("查询(&Q)"));
    EditClass = filterBox(this, "EditClass", 110);
    EditEmp = filterBox(this, "EditEmp", 80);
    EditCustType = filterBox(this, "EditCustType", 110);
    EditContractNo = filterBox(this, "EditContractNo", 110);
    EditProvider = filterBox(this, "EditProvider", 150);
    EditPayStyle = filterBox(this, "EditPayStyle", 90);
    SpeedButton2 = pickerButton(this, "SpeedButton2", QStringLiteral("选择部门"));
    SpeedButton1 = pickerButton(this, "SpeedButton1", QStringLiteral("选择部门/人员"));
    SpeedButton3 = pickerButton(this, "SpeedButton3", QStringLiteral("选择费用类别"));

    // MakeBillGrid is given dsQuery, the same set that ReadyData closes and reopens.
    DBGridEh1 = MakeBillGrid(this, dsQuery);

    Button3 = MakeButton(this, "Button3", QStringLiteral("发送到Excel"));
    Button4 = MakeButton(this, "Button4", QStringLiteral("打印"));
    Button1 = MakeButton(this, "Button1", QStringLiteral("新增(&A)"));
    cmdReg = MakeButton(this, "cmdReg", QStringLiteral("修改(&L)"));
    Button2 = MakeButton(this, "Button2", QStringLiteral("删除(&D)"));
    cmdImport = MakeButton(this, "cmdImport", QStringLiteral("导入"));
    cmdClose = MakeButton(this, "cmdClose", QStringLiteral("退出(&X)"));

    // Filter panel: the period and the query button on the first line, the six boxes below.
    auto labelled = [this](QHBoxLayout *row, const QString &caption, QWidget *box, QToolButton *picker = nullptr) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(box);
        row->addWidget(label);
        row->addWidget(box);
        if (picker) {
            // The negative spacing pulls the picker button up against its box.
            row->addSpacing(-4);
            row->addWidget(picker);
        }
        row->addSpacing(8);
    };
    auto *period = new QHBoxLayout;
    labelled(period, QStringLiteral("费用发生期间"), dtStart);
    // This cancels the 8 pixels that labelled added after dtStart, so the tilde sits right beside
    // the start date.
    period->addSpacing(-8);
    auto *tilde = new QLabel(QStringLiteral("~"), this);
    period->addWidget(tilde);
    period->addWidget(dtEnd);
    period->addSpacing(8);
    period->addWidget(cmdQuery);
    period->addStretch();
    auto *filters = new QHBoxLayout;
    labelled(filters, QStringLiteral("部门"), EditClass, SpeedButton2);
    labelled(filters, QStringLiteral("职员"), EditEmp, SpeedButton1);
    labelled(filters, QStringLiteral("费用类别"), EditCustType, SpeedButton3);
    labelled(filters, QStringLiteral("合同编号"), EditContractNo);
    labelled(filters, QStringLiteral("目标单位"), EditProvider);
    labelled(filters, QStringLiteral("支付方式"), EditPayStyle);
    filters->addStretch();

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {Button3, Button4, Button1, cmdReg, Button2, cmdImport, cmdClose})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addLayout(period);
    layout->addLayout(filters);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buttons);

    // Tab runs through the period, the query button and the six filter boxes; the grid and the
    // bottom buttons are not in this chain.
    QWidget *order[] = {dtStart, dtEnd, cmdQuery, EditClass, EditEmp, EditCustType, EditContractNo, EditProvider, EditPayStyle};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(cmdQuery, &QPushButton::clicked, this, &TfrmBillQuery::cmdQueryClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmBillQuery::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TfrmBillQuery::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TfrmBillQuery::SpeedButton3Click);
    connect(DBGridEh1, &DBGridEh::titleClick, this, &TfrmBillQuery::DBGridEh1TitleClick);
    // A double click on a row edits it, the same as the change button.
    connect(DBGridEh1, &DBGridEh::dblClick, this, &TfrmBillQuery::cmdRegClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmBillQuery::Button1Click);
    connect(cmdReg, &QPushButton::clicked, this, &TfrmBillQuery::cmdRegClick);
    connect(Button2, &QPushButton::clicked, this, &TfrmBillQuery::Button2Click);
    connect(cmdImport, &QPushButton::clicked, this, &TfrmBillQuery::cmdImportClick);
    connect(Button3, &QPushButton::clicked, this, &TfrmBillQuery::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TfrmBillQuery::Button4Click);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmBillQuery::cmdCloseClick);
    FormCreate();
}

void TfrmBillQuery::FormCreate()
{
    const QDate today = QDate::currentDate();
    // The default period is the last 91 days up to today, with both ends included.
    dtStart->setDate(today.addDays(-91));
    dtEnd->setDate(today);
}

bool TfrmBillQuery::ReadyData(const QString &filter)
{
    const QString start = dtStart->date().toString(QStringLiteral("yyyy-MM-dd"));
    // The end is moved one day on and compared with <, so rows on the end day are included at any
    // time of day: an end day D becomes OcrDate < D+1.
    const QString end = dtEnd->date().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    // The dates go in as #yyyy-MM-dd# literals, and the 1=1 lets every condition, including those
    // from FilterText, begin with and.
    const QString condition = QStringLiteral(" and OcrDate>=#") + start + QStringLiteral("#") + QStringLiteral("and OcrDate<")
        + QStringLiteral("#") + end + QStringLiteral("#") + filter;
    try {
        dsQuery->close();
        // The newest IDs come first.
        dsQuery->setCommandText(QStringLiteral("Select * from TBillDetail where 1=1 ") + condition + QStringLiteral(" Order by ID Desc"));
        dsQuery->open();
    } catch (const db::DbError &) {
        // The set was closed before the failed open, and the other handlers check active() before
        // they touch it.
        Prompts::instance().message(kReadLocalDataError);
        return false;
    }
    return true;
}

QString TfrmBillQuery::FilterText() const
{
    // Each non-empty box adds one condition joined with and; with every box empty the result is
    // empty and only the period filters.
    QString filter;
    if (!EditClass->text().isEmpty())
        filter += QStringLiteral(" and DepartCode in (Select TypeCode from TEmpClass where TypeName Like ") + likeText(EditClass->text()) + QStringLiteral(")");
    if (!EditEmp->text().isEmpty())
        filter += QStringLiteral(" and EMPID in (Select [Code] from TEmployee where UserName Like ") + likeText(EditEmp->text()) + QStringLiteral(")");
    if (!EditCustType->text().isEmpty())
        filter += QStringLiteral(" and CustCode in (Select TypeCode from TCustClass where TypeName Like ") + likeText(EditCustType->text()) + QStringLiteral(")");
    // Contract, counterparty and payment are matched against the stored text itself.
    if (!EditContractNo->text().isEmpty())
        filter += QStringLiteral(" and ContractNo  Like ") + likeText(EditContractNo->text());
    if (!EditProvider->text().isEmpty())
        filter += QStringLiteral(" and Provider  Like ") + likeText(EditProvider->text());
    if (!EditPayStyle->text().isEmpty())
        filter += QStringLiteral(" and PayStyle  Like ") + likeText(EditPayStyle->text());
    return filter;
}

void TfrmBillQuery::cmdQueryClick()
{
    // The result is not used, because on failure ReadyData has already shown the message.
    ReadyData(FilterText());
}

void TfrmBillQuery::SpeedButton2Click()
{
    QString code, name;
    if (!PickClass(code, name))
        return;
    EditClass->setText(name);
    cmdQueryClick();
}

void TfrmBillQuery::SpeedButton1Click()
{
    QString departCode, departName, empCode, empName;
    if (!PickDepartEmployee(departCode, departName, empCode, empName))
        return;
    // One pick fills both the department box and the employee box.
    EditClass->setText(departName);
    EditEmp->setText(empName);
    cmdQueryClick();
}

void TfrmBillQuery::SpeedButton3Click()
{
    QString code, name;
    if (!PickCustType(code, name))
        return;
    EditCustType->setText(name);
    cmdQueryClick();
}

void TfrmBillQuery::Button1Click()
{
    // -1 opens an empty record. The reload passes no filter, so the text in the filter boxes is
    // ignored until the next query.
    if (OpenBillEditor(-1))
        ReadyData(QString());
}

void TfrmBillQuery::cmdRegClick()
{
    // There is nothing to edit after a failed query, on an empty list or with no current row.
    if (!dsQuery->active() || dsQuery->isEmpty() || dsQuery->recNo() < 0)
        return;
    // The current row's ID selects the record, and true from OpenBillEditor means a save
    // succeeded.
    if (OpenBillEditor(dsQuery->fieldByName(QStringLiteral("ID")).asInteger()))
        ReadyData(QString());
}

void TfrmBillQuery::Button2Click()
{
    if (!dsQuery->active() || dsQuery->isEmpty() || dsQuery->recNo() < 0)
        return;
    // The current row is deleted from dsQuery only after the user confirms.
    if (!Prompts::instance().confirmDelete(QStringLiteral("您确认删除选定的费用记录吗？")))
        return;
    try {
        dsQuery->deleteRecord();
    } catch (const db::DbError &) {
        // Saying nothing would report a refused delete as done; the row stays listed.
        Prompts::instance().message(QStringLiteral("删除数据发生错误！"));
    }
}

void TfrmBillQuery::cmdImportClick()
{
    // True from the wizard means expenses were stored.
    if (OpenBillImport(this))
        ReadyData(QString());
}

void TfrmBillQuery::Button3Click()
{
    GridToExcel(QString(), DBGridEh1);
}

void TfrmBillQuery::Button4Click()
{
    // The window title becomes the title of the print.
    PreviewDBGrid(windowTitle(), DBGridEh1, dsQuery);
}

void TfrmBillQuery::DBGridEh1TitleClick(int column)
{
    // After a failed query there are no rows to sort.
    if (!dsQuery->active())
        return;
    // The direction flips on every title click, whatever the column: from the start, clicking one
    // column and then another sorts the second one descending.
    SortAscending = !SortAscending;
    try {
        DBGridEh1->sortDataSet(column, SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    } catch (const db::DbError &e) {
        Prompts::instance().message(db::FailureWithReason(QStringLiteral("读取数据出现错误。"), e));
    }
}

void TfrmBillQuery::cmdCloseClick()
{
    close();
}

bool TfrmBillQuery::openPickerOf(QObject *box)
{
    // Only the department, employee and category boxes have pickers; returning false lets events
    // from the other boxes go on.
    if (box == EditClass)
        SpeedButton2Click();
    else if (box == EditEmp)
        SpeedButton1Click();
    else if (box == EditCustType)
        SpeedButton3Click();
    else
        return false;
    return true;
}

bool TfrmBillQuery::eventFilter(QObject *watched, QEvent *event)
{
    // Every box is passed as one that takes typing, so Space always types a space in these boxes.
    const bool key = event->type() == QEvent::KeyPress;
    // A double click, F4 or Alt+Down opens the box's picker; Enter in any filter box queries.
    if ((event->type() == QEvent::MouseButtonDblClick || (key && OpensPicker(static_cast<QKeyEvent *>(event), true)))
        && openPickerOf(watched))
        return true;
    // Enter in any of the six boxes runs the query and is consumed there.
    if (key) {
        const int pressed = static_cast<QKeyEvent *>(event)->key();
        if ((pressed == Qt::Key_Return || pressed == Qt::Key_Enter)
            && (watched == EditClass || watched == EditEmp || watched == EditCustType || watched == EditContractNo
                || watched == EditProvider || watched == EditPayStyle)) {
            cmdQueryClick();
            return true;
        }
    }
    // Everything else takes the normal path.
    return QWidget::eventFilter(watched, event);
}

void TfrmBillQuery::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the window.
    if (event->key() == Qt::Key_Escape) {
        cmdCloseClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OpenBillQuery()
{
    // The window is created on the heap; if the first query fails it is deleted and never shown,
    // otherwise it goes to ShowMdiChild.
    auto *window = new TfrmBillQuery;
    if (!window->ReadyData(QString())) {
        delete window;
        return false;
    }
    ShowMdiChild(window);
    return true;
}
