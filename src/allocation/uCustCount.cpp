/*
 * Drives the statistics window: a basic expense table, an allocation table computed from it, and
 * charts of either. Each computation runs on a worker thread as a CustCountJob. ReadyfixCount
 * copies the period and options into the job, and the worker opens its own connection and reads
 * the layout and then the cells inside one transaction. The worker posts layoutArrived, progress
 * and, when its thread ends, computationFinished back to the window, each tagged with a serial so
 * that news from a replaced job is ignored. m_basic and m_calc record what each grid holds, and
 * only a complete table enables the next step, cell drill-down and charts.
 */
#include "allocation/uCustCount.h"

#include "allocation/CustCountCharts.h"

#include "allocation/CountCells.h"
#include "allocation/CountLiteral.h"
#include "allocation/FormulaCheck.h"
#include "allocation/uCellExplain.h"
#include "allocation/uCellRecords.h"
#include "allocation/uFormulaCheckList.h"
#include "allocation/uFormulaEdit.h"
#include "masterdata/MasterMessages.h"
#include "masterdata/Buttons.h"
#include "platform/Prompts.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/grid/StringTableModel.h"
#include "platform/grid/TStringAlignGrid.h"
#include "platform/text/SqlText.h"
#include "reports/Preview.h"
#include "shell/MdiHost.h"
#include "shell/uDM.h"
#include "shell/uPub.h"

#include <QApplication>
#include <QCheckBox>
#include <QStandardItemModel>
#include <QComboBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace {

const QString kBasicTitle = QStringLiteral("基本费用统计");
const QString kAllocationTitle = QStringLiteral("费用分摊明细");
const QString kEmployeeReadError = QStringLiteral("读取数据发生错误！");
const QString kPeriodReversed = QStringLiteral("统计期间的开始日期不能晚于结束日期，请重新选择。");
const QString kCalcOutOfDate = QStringLiteral("统计期间或方式已变更，分摊明细仍是原来的结果，请重新计算");
const QString kFormulaFailuresCaption = QStringLiteral("公式计算错误");
const QString kFormulaFailuresLead = QStringLiteral("以下公式计算时发生错误，相应单元格按 0.00 填写：");
const QString kOutOfDate = QStringLiteral("数据已变更，请重新统计");
const QString kRecordsCaption = QStringLiteral("费用明细 – %1 / %2");
// Placeholders %1 to %3 take the counts of balanced, over- and under-allocated categories, and %4
// to %6 take sums formatted by FormatCents.
const QString kReconcileLine =
    QStringLiteral("分摊核对：已全额分摊 %1 类，超额分摊 %2 类，分摊不足 %3 类；费用总额 %4，已分摊 %5，差额 %6");
const QStringList kReconcileTitles = {QStringLiteral("费用总额"), QStringLiteral("已分摊"), QStringLiteral("差额")};
const QString kFormulaCheckFailed =
    QStringLiteral("公式检查：%1 个公式未通过检查，相应单元格按 0.00 计算。<a href=\"list\">查看清单</a>");
const QColor kOverTint(255, 218, 218);  // more handed out than spent
const QColor kUnderTint(255, 243, 196); // less handed out than spent

// The progress bar moves at most this often; the last step always shows.
constexpr qint64 kProgressIntervalMs = 40;

// Test hooks, empty by default. When set, the worker calls layoutHook before opening its
// connection and workerHook before filling the cells, passing the cancel flag to each; the
// function-local statics are created on first use.
CustCountWorkerHook &workerHook()
{
    static CustCountWorkerHook hook;
    return hook;
}

CustCountWorkerHook &layoutHook()
{
    static CustCountWorkerHook hook;
    return hook;
}

QAction *menuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

TStringAlignGrid *statisticsGrid(QWidget *parent, const char *name, QMenu *popup)
{
    auto *grid = new TStringAlignGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setPopupMenu(popup);
    return grid;
}

// Every failure on lines of its own: the position, the category, then the message (its
// carriage returns become line breaks).
QString failureText(const QVector<CountFormulaFailure> &failures)
{
    QString text;
    for (const CountFormulaFailure &f : failures) {
        text += QStringLiteral("职位：%1（%2）  费用类别：%3（%4）\n").arg(f.funcName, f.funcCode, f.custName, f.custCode);
        QString message = f.message;
        // "\r\n" is replaced first; otherwise each Windows line end would turn into two line
        // breaks. For example, "a\r\nb\rc" becomes "a\nb\nc".
        message.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        text += message + QStringLiteral("\n\n");
    }
    // Failures are separated by blank lines. trimmed drops the trailing ones (and any leading
    // blanks) before one final newline is added, so an empty list gives just "\n".
    return text.trimmed() + u'\n';
}

} // namespace

// One computation: what was asked, the cancel flag, and what the worker hands back. The
// worker writes the layout before it reports it read, and the cells before it ends; the window
// reads each only after that.
struct CustCountJob {
    TStringAlignGrid *table = nullptr; // where the result goes; never touched by the worker
    // Chooses between FillAllocationTable (true) and FillBasicTable (false), and tells
    // computationFinished which grid to fill.
    bool allocation = false;
    // The settings are copied from the shared connection because the worker opens a connection of
    // its own on its thread.
    QString connectionString;
    int busyTimeout = 0;
    CountPeriod period;
    bool includeSub = false;
    bool reconcile = false; // the reconciliation is shown: its totals are read in the same snapshot

    // Written by stopComputing on the window's thread and read by the worker and the fill
    // functions, hence atomic.
    std::atomic<bool> cancel{false};
    CountLayoutResult layout;
    // A copy taken right after the layout, so the window can show the headers while the worker
    // keeps writing into `cells`.
    StringTable layoutCells; // the header texts and codes, for the grid while the cells are computed
    StringTable cells;
    CountFillResult fill;
    // The allocation's categories as the basic table's rows take them, for the reconciliation.
    QVector<DecimalSum> categoryTotals;
    // Set only when the totals were read without cancel and none of them overflowed.
    bool categoryTotalsRead = false;

    // Runs on the worker; `layoutRead` and `progress` hand over to the window and always return
    // at once. The layout is always reported, whatever fails, so the window never waits in vain.
    void run(const std::function<void()> &layoutRead, const CountProgress &progress);
};

void CustCountJob::run(const std::function<void()> &layoutRead, const CountProgress &showProgress)
{
    db::Connection connection;
    connection.setConnectionString(connectionString);
    connection.setBusyTimeout(busyTimeout);
    // Records whether a transaction began, so that a rollback is tried only in that case.
    bool open = false;
    try {
        if (layoutHook())
            layoutHook()(cancel);
        connection.open();
        connection.beginTrans(); // layout and cells from one snapshot
        open = true;
        // Both catch blocks reset layout to its default value, which the rest of the code treats
        // as a failed read, not as Ok.
        layout = ReadCountLayout(connection, cells);
    } catch (const db::DbError &) {
        layout = CountLayoutResult(); // as a sizing query that failed
    } catch (...) {
        layout = CountLayoutResult(); // anything else ends it as a failed read, never silently
    }
    const bool laidOut = layout.outcome == CountLayoutOutcome::Ok;
    // The copy is taken before layoutRead, because from then on the window may move layoutCells
    // away while the worker goes on writing into cells.
    if (laidOut)
        layoutCells = cells;
    // Called on every path and before any cell is computed; OpenCustCountWindow waits for this
    // call.
    layoutRead();

    if (laidOut && !cancel) {
        QElapsedTimer clock;
        clock.start();
        // Starting at minus the interval lets the first report through at once.
        qint64 shown = -kProgressIntervalMs;
        const CountProgress progress = [&](int done, int total) {
            // Intermediate reports that come within 40 ms of the last one shown are dropped, while
            // done == total always passes. Reports at 0, 10 and 45 ms show at 0 and 45.
            if (done < total && clock.elapsed() - shown < kProgressIntervalMs)
                return;
            shown = clock.elapsed();
            showProgress(done, total);
        };
        try {
            if (workerHook())
                workerHook()(cancel);
            // A fill may end incomplete through cancel or a database failure; fill.complete tells
            // the window which happened.
            fill = allocation ? FillAllocationTable(connection, layout.layout, period, cells, &cancel, progress)
                              : FillBasicTable(connection, layout.layout, period, includeSub, cells, &cancel, progress);
        } catch (const db::DbError &) {
            fill.databaseFailure = true;
        } catch (...) {
            fill.databaseFailure = true; // anything else ends the table as a failed read, never silently
        }
        // Category totals are read in this same snapshot only for a complete allocation, with the
        // reconciliation box ticked when the job started and no cancel. Otherwise
        // showReconciliation reads them later on the window's connection.
        if (allocation && reconcile && fill.complete && !cancel) {
            try {
                categoryTotals =
                    ReadCategoryTotals(connection, CountDataRows(cells, layout.layout), period, includeSub, &cancel);
                categoryTotalsRead = !cancel && std::none_of(categoryTotals.begin(), categoryTotals.end(),
                                                  [](const DecimalSum &total) { return total.overflowed(); });
            } catch (...) {
                // The reconciliation says it could not be read; the table itself is whole.
            }
        }
    }
    if (open) {
        try {
            connection.rollbackTrans(); // nothing was written
        } catch (const db::DbError &) {
            // Closing the connection below ends the transaction as well.
        }
    }
    connection.close();
}

// Builds three tab pages: the period with the basic table, the allocation table with its
// reconciliation, and the charts. It then wires the buttons and menus and sets the starting dates
// and tab visibility.
TfrmCustCount::TfrmCustCount(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCustCount"));
    setWindowTitle(QStringLiteral("基本费用统计表"));
    resize(910, 480);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Excel1 = menuItem(PopupMenu1, "Excel1", QStringLiteral("发送到Excel"));
    N2 = menuItem(PopupMenu1, "N2", QStringLiteral("打印"));
    N3 = menuItem(PopupMenu1, "N3", QStringLiteral("查看明细"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    MenuItem1 = menuItem(PopupMenu2, "MenuItem1", QStringLiteral("发送到Excel"));
    N1 = menuItem(PopupMenu2, "N1", QStringLiteral("打印"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, kBasicTitle);
    PageControl1->addTab(TabSheet2, kAllocationTitle);
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(TabSheet3, QStringLiteral("图表"));

    // First page: the period and the basic table.
    Label1 = new QLabel(QStringLiteral("统计期间"), TabSheet1);
    Label1->setObjectName(QStringLiteral("Label1"));
    dtStart = MakeDatePicker(TabSheet1, "dtStart");
    Label1->setBuddy(dtStart);
    Label2 = new QLabel(QStringLiteral("---"), TabSheet1);
    Label2->setObjectName(QStringLiteral("Label2"));
    dtend = MakeDatePicker(TabSheet1, "dtend");
    chkIncludeSub = new QCheckBox(QStringLiteral("部门包含下级费用"), TabSheet1);
    chkIncludeSub->setObjectName(QStringLiteral("chkIncludeSub"));
    Button1 = MakeButton(TabSheet1, "Button1", QStringLiteral("统计基本费用"));
    Grid = statisticsGrid(TabSheet1, "Grid", PopupMenu1);
    ProgressBar1 = new QProgressBar(TabSheet1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    lblStatus1 = new QLabel(TabSheet1);
    lblStatus1->setObjectName(QStringLiteral("lblStatus1"));
    Button4 = MakeButton(TabSheet1, "Button4", QStringLiteral("发送&Excel"));
    Button6 = MakeButton(TabSheet1, "Button6", QStringLiteral("打印(&P)"));
    cmdReg = MakeButton(TabSheet1, "cmdReg", QStringLiteral("下一步-自动计算分摊费用"));
    cmdClose = MakeButton(TabSheet1, "cmdClose", QStringLiteral("退出(&X)"));

    auto *period = new QHBoxLayout;
    period->addWidget(Label1);
    period->addWidget(dtStart);
    period->addWidget(Label2);
    period->addWidget(dtend);
    period->addSpacing(16);
    period->addWidget(chkIncludeSub);
    period->addSpacing(8);
    period->addWidget(Button1);
    period->addStretch();
    auto *bottom1 = new QHBoxLayout;
    bottom1->addWidget(ProgressBar1, 1);
    bottom1->addWidget(lblStatus1);
    bottom1->addSpacing(8);
    for (QPushButton *b : {Button4, Button6, cmdReg, cmdClose})
        bottom1->addWidget(b);
    auto *page1 = new QVBoxLayout(TabSheet1);
    page1->setContentsMargins(6, 6, 6, 6);
    page1->addLayout(period);
    page1->addWidget(Grid, 1);
    page1->addLayout(bottom1);

    // Second page: the allocation table.
    GridCalc = statisticsGrid(TabSheet2, "GridCalc", PopupMenu2);
    ProgressBar2 = new QProgressBar(TabSheet2);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    lblStatus2 = new QLabel(TabSheet2);
    lblStatus2->setObjectName(QStringLiteral("lblStatus2"));
    Button2 = MakeButton(TabSheet2, "Button2", QStringLiteral("发送到&Excel"));
    Button5 = MakeButton(TabSheet2, "Button5", QStringLiteral("打印(&P)"));
    Button3 = MakeButton(TabSheet2, "Button3", QStringLiteral("退出(&X)"));
    lblFormulaCheck = new QLabel(TabSheet2);
    lblFormulaCheck->setObjectName(QStringLiteral("lblFormulaCheck"));
    lblFormulaCheck->setTextFormat(Qt::RichText);
    lblFormulaCheck->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    auto *bottom2 = new QHBoxLayout;
    bottom2->addWidget(ProgressBar2, 1);
    bottom2->addWidget(lblStatus2);
    bottom2->addWidget(lblFormulaCheck);
    bottom2->addSpacing(8);
    for (QPushButton *b : {Button2, Button5, Button3})
        bottom2->addWidget(b);
    chkReconcile = new QCheckBox(QStringLiteral("显示分摊核对"), TabSheet2);
    chkReconcile->setObjectName(QStringLiteral("chkReconcile"));
    lblReconcile = new QLabel(TabSheet2);
    lblReconcile->setObjectName(QStringLiteral("lblReconcile"));
    auto *reconcile = new QHBoxLayout;
    reconcile->addWidget(chkReconcile);
    reconcile->addSpacing(12);
    reconcile->addWidget(lblReconcile, 1);
    auto *page2 = new QVBoxLayout(TabSheet2);
    page2->setContentsMargins(6, 6, 6, 6);
    page2->addLayout(reconcile);
    page2->addWidget(GridCalc, 1);
    page2->addLayout(bottom2);

    // Third page: the charts of the basic or the allocation table.
    cboChartTable = new QComboBox(TabSheet3);
    cboChartTable->setObjectName(QStringLiteral("cboChartTable"));
    cboChartTable->addItems({kBasicTitle, kAllocationTitle});
    auto *chartTableLabel = new QLabel(QStringLiteral("统计表："), TabSheet3);
    chartTableLabel->setBuddy(cboChartTable);
    Charts = new CustCountCharts(TabSheet3);
    Charts->setObjectName(QStringLiteral("Charts"));
    auto *chartTop = new QHBoxLayout;
    chartTop->addWidget(chartTableLabel);
    chartTop->addWidget(cboChartTable);
    chartTop->addStretch(1);
    auto *page3 = new QVBoxLayout(TabSheet3);
    page3->setContentsMargins(6, 6, 6, 6);
    page3->addLayout(chartTop);
    page3->addWidget(Charts, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(PageControl1);

    for (QLabel *status : {lblStatus1, lblStatus2})
        status->setStyleSheet(QStringLiteral("color: #b00000;"));
    // The allocation step stays off until a table completes; setComputing later keeps it off
    // during a run through m_regEnabled.
    cmdReg->setEnabled(false);

    connect(Button1, &QPushButton::clicked, this, &TfrmCustCount::Button1Click);
    // Ticking or clearing the sub-department box recomputes the basic table at once, exactly as
    // the button does.
    connect(chkIncludeSub, &QCheckBox::clicked, this, &TfrmCustCount::Button1Click);
    connect(cmdReg, &QPushButton::clicked, this, &TfrmCustCount::cmdRegClick);
    connect(Button4, &QPushButton::clicked, this, &TfrmCustCount::Excel1Click);
    connect(Excel1, &QAction::triggered, this, &TfrmCustCount::Excel1Click);
    connect(Button6, &QPushButton::clicked, this, &TfrmCustCount::Button6Click);
    connect(N2, &QAction::triggered, this, &TfrmCustCount::N2Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmCustCount::MenuItem1Click);
    connect(MenuItem1, &QAction::triggered, this, &TfrmCustCount::MenuItem1Click);
    connect(Button5, &QPushButton::clicked, this, &TfrmCustCount::Button5Click);
    connect(N1, &QAction::triggered, this, &TfrmCustCount::N1Click);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmCustCount::cmdCloseClick);
    connect(Grid, &QAbstractItemView::doubleClicked, this, &TfrmCustCount::GridDblClick);
    connect(N3, &QAction::triggered, this, &TfrmCustCount::N3Click);
    connect(GridCalc, &QAbstractItemView::doubleClicked, this, &TfrmCustCount::GridCalcDblClick);
    connect(lblFormulaCheck, &QLabel::linkActivated, this, &TfrmCustCount::lblFormulaCheckLinkActivated);
    connect(chkReconcile, &QCheckBox::clicked, this, &TfrmCustCount::chkReconcileClick);
    connect(Button3, &QPushButton::clicked, this, &TfrmCustCount::cmdCloseClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmCustCount::PageControl1Change);
    // Choosing a table in the combo redraws the charts; the entries of incomplete tables are
    // disabled by updateChartPage.
    connect(cboChartTable, &QComboBox::activated, this, &TfrmCustCount::showCharts);
    FormCreate();
}

TfrmCustCount::~TfrmCustCount()
{
    stopComputing(); // nothing the worker uses goes before it has ended
}

void TfrmCustCount::FormCreate()
{
    const QDate today = QDate::currentDate();
    // The period starts as the whole previous month: a day in month 3 gives the 1st to the last
    // day of month 2, and January gives December of the year before, since addDays crosses the
    // year.
    dtend->setDate(QDate(today.year(), today.month(), 1).addDays(-1));
    dtStart->setDate(QDate(dtend->date().year(), dtend->date().month(), 1));
    // The allocation and chart tabs stay hidden until there is something to show.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), false);
    m_lastTablePage = TabSheet1;
}

bool TfrmCustCount::ReadyfixCount(TStringAlignGrid *table)
{
    // Refuses while a job runs, or for any grid other than the two tables; OpenCustCountWindow and
    // cmdRegClick rely on the false return.
    if (m_job || (table != Grid && table != GridCalc))
        return false;
    auto job = std::make_unique<CustCountJob>();
    job->table = table;
    job->allocation = table == GridCalc;
    job->connectionString = DM->ADOConnection1->connectionString();
    job->busyTimeout = DM->ADOConnection1->busyTimeout();
    job->period = {dtStart->date(), dtend->date()};
    job->includeSub = chkIncludeSub->isChecked();
    job->reconcile = chkReconcile->isChecked();
    QProgressBar *bar = progressBarOf(table);
    // A range of 0..1 at value 0 shows an empty bar until layoutArrived sets the range to the
    // number of columns.
    bar->setRange(0, 1);
    bar->setValue(0); // until this computation's layout says how far it goes

    // The worker keeps a raw pointer. The job stays alive because m_job owns it until the thread
    // has been waited for, in computationFinished or stopComputing.
    CustCountJob *running = job.get();
    m_job = std::move(job);
    // Everything the worker hands over is queued to this thread with the computation's serial:
    // the window never waits for the worker, and a stopped computation's late news is dropped.
    const int serial = ++m_serial;
    // The worker never touches widgets. Its two callbacks post lambdas into this window's thread
    // through QueuedConnection and return at once.
    m_worker = QThread::create([running, this, serial] {
        running->run(
            [this, serial] { QMetaObject::invokeMethod(this, [this, serial] { layoutArrived(serial); }, Qt::QueuedConnection); },
            [this, serial](int done, int total) {
                QMetaObject::invokeMethod(this, [this, serial, done, total] { showProgress(serial, done, total); },
                                          Qt::QueuedConnection);
            });
    });
    m_worker->setObjectName(QStringLiteral("CustCountWorker"));
    // The lambda's context is this window, so the call runs on the window's thread. A serial that
    // no longer matches belongs to a newer job and is ignored.
    connect(m_worker, &QThread::finished, this, [this, serial] {
        if (serial == m_serial)
            computationFinished();
    });
    m_worker->start();
    setComputing(true);
    return true;
}

void TfrmCustCount::layoutArrived(int serial)
{
    // Late news from a job that was stopped or replaced.
    if (!m_job || serial != m_serial)
        return;
    TStringAlignGrid *table = m_job->table;
    // The layout is copied, not moved, because computationFinished reads job->layout.outcome
    // again.
    const CountLayoutResult result = m_job->layout; // the worker goes on reading its own
    statusOf(table)->clear();
    Computed &computed = table == GridCalc ? m_calc : m_basic;
    if (result.outcome == CountLayoutOutcome::Ok) {
        // Records the layout, period and mode of this run, with complete false until the fill
        // ends; the basic and allocation results are kept apart in m_basic and m_calc.
        computed = {result.layout, m_job->period, m_job->includeSub, false};
        if (table == GridCalc) {
            // A new allocation layout drops the totals and summary of the previous one, so the
            // reconciliation cannot mix two runs.
            m_categoryTotals.clear();
            m_categoryTotalsRead = false;
            m_reconciliation = Reconciliation();
            lblReconcile->clear();
        }
        showLayout(table, result.layout, std::move(m_job->layoutCells));
        // Remembers the width of the table itself, so that reconciliation columns can be appended
        // past it and cut off again.
        if (table == GridCalc)
            m_calcColumns = GridCalc->columnCount();
        QProgressBar *bar = progressBarOf(table);
        // One progress step per data column, at least 1 so the range is never empty.
        bar->setRange(0, std::max(int(result.layout.columns.size()), 1));
        bar->setValue(0);
    } else {
        computed.complete = false;
        // Clears the grid completely after a failed layout, so no earlier table is left looking
        // current.
        table->setFixedRows(0);
        table->setFixedCols(0);
        table->setTable(StringTable()); // no table rather than one that looks complete
    }
    // Said once the grid is settled: the worker may end while a message is up, and its cells
    // go into the layout shown.
    QPointer<TfrmCustCount> self(this);
    const bool shown = ReadyRowHeader(result) && ReadyColHeader(result);
    if (self)
        emit layoutShown(shown);
}

void TfrmCustCount::showProgress(int serial, int done, int total)
{
    if (!m_job || serial != m_serial)
        return;
    // The bar follows the job's table, so progress always lands on the page being computed.
    QProgressBar *bar = progressBarOf(m_job->table);
    bar->setRange(0, std::max(total, 1));
    bar->setValue(done);
}

bool TfrmCustCount::ReadyRowHeader(const CountLayoutResult &result)
{
    switch (result.outcome) {
    // A failed sizing read returns false without a message.
    case CountLayoutOutcome::SizingFailed:
        return false; // said nothing before either
    case CountLayoutOutcome::CategoryTreeFailed:
        Prompts::instance().message(kReadDataError);
        return false;
    case CountLayoutOutcome::DepartmentTreeFailed:
    // A department-tree failure passes through here so that ReadyColHeader reports it.
    case CountLayoutOutcome::Ok:
        break;
    }
    return true;
}

bool TfrmCustCount::ReadyColHeader(const CountLayoutResult &result)
{
    if (result.outcome == CountLayoutOutcome::DepartmentTreeFailed) {
        Prompts::instance().message(kReadDataError);
        return false;
    }
    // Shows one identical message per entry of failedDepartments; whether the layout is shown
    // still depends only on the outcome.
    for (const QString &department : result.failedDepartments)
        ReadyEmp(department);
    return result.outcome == CountLayoutOutcome::Ok;
}

void TfrmCustCount::ReadyEmp(const QString &departmentCode)
{
    Q_UNUSED(departmentCode) // the department shows no employees; the message names none
    Prompts::instance().message(kEmployeeReadError);
}

QString TfrmCustCount::getColTitle(const TStringAlignGrid *table, int column) const
{
    // Starts at row 1 because row 0 holds codes. Returns the first non-empty header text in the
    // column, or an empty string when there is none.
    for (int row = 1; row < table->fixedRows(); ++row) {
        if (!table->cell(column, row).isEmpty())
            return table->cell(column, row);
    }
    return QString();
}

void TfrmCustCount::showLayout(TStringAlignGrid *table, const CountLayout &layout, StringTable &&cells)
{
    table->setTable(std::move(cells));
    table->setFixedRows(layout.fixedRows);
    table->setFixedCols(layout.fixedColumns);
    // Row 0 and column 0 hold codes; the layout decides whether they are shown, and hiding them
    // passes -1.
    table->setRowHeight(0, layout.hideRow0 ? -1 : table->defaultRowHeight());
    table->setColumnWidth(0, layout.hideColumn0 ? -1 : table->defaultColumnWidth());
    // Data columns are right-aligned, while the fixed header columns keep the default alignment.
    for (int column = 0; column < table->columnCount(); ++column)
        table->setColumnAlignment(column, column >= layout.fixedColumns ? Qt::AlignRight : Qt::Alignment());
    table->fitColumnWidths();
}

void TfrmCustCount::computationFinished()
{
    if (!m_job)
        return; // stopped and cleaned up already
    // finished has been emitted, so wait returns once the thread has fully ended and the thread
    // can then be deleted.
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    // The job leaves m_job before setComputing, so clicks that check m_job are accepted while the
    // results are applied.
    std::unique_ptr<CustCountJob> job = std::move(m_job);
    setComputing(false);
    // A layout that could not be read was said and cleared when it arrived.
    if (job->layout.outcome == CountLayoutOutcome::Ok) {
        if (job->allocation)
            ReadyCalc(*job);
        else
            ReadyGridData(*job);
    }
    updateChartPage();
}

void TfrmCustCount::updateChartPage()
{
    // Only a complete table is drawn: a half-filled one would chart wrong totals.
    auto *items = qobject_cast<QStandardItemModel *>(cboChartTable->model());
    // Disables the combo entry of any table that is not complete. The cast yields null only if the
    // combo's model is not a QStandardItemModel.
    if (items) {
        items->item(0)->setEnabled(m_basic.complete);
        items->item(1)->setEnabled(m_calc.complete);
    }
    // The chart tab shows as long as either table is complete.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), m_basic.complete || m_calc.complete);
    if (PageControl1->currentWidget() == TabSheet3)
        showCharts();
}

void TfrmCustCount::PageControl1Change(int index)
{
    QWidget *page = PageControl1->widget(index);
    if (page == TabSheet1 || page == TabSheet2) {
        m_lastTablePage = page;
        return;
    }
    if (page != TabSheet3)
        return;
    // The charts show the table of the page the user came from, when it is computed.
    const bool allocation = m_lastTablePage == TabSheet2 ? m_calc.complete : !m_basic.complete;
    cboChartTable->setCurrentIndex(allocation ? 1 : 0);
    showCharts();
}

void TfrmCustCount::showCharts()
{
    const bool allocation = cboChartTable->currentIndex() == 1;
    const Computed &computed = allocation ? m_calc : m_basic;
    // An incomplete table leaves whatever the charts last showed.
    if (!computed.complete)
        return;
    // The allocation grid may carry the reconciliation columns right of the table; the charts
    // read the table's own columns by its layout.
    Charts->setTable(allocation ? GridCalc->table() : Grid->table(), computed.layout, allocation, computed.includeSub,
                     allocation ? CountExactCells() : computed.exact);
}

void TfrmCustCount::ReadyGridData(CustCountJob &job)
{
    // The cells move out of the job, which is destroyed when computationFinished returns.
    Grid->setTable(std::move(job.cells));
    Grid->fitColumnWidths();
    m_basic.complete = job.fill.complete;
    m_basic.exact = std::move(job.fill.exact);
    // CountStopText gives a non-empty text when the fill stopped short; a finished fill leaves the
    // label as layoutArrived cleared it.
    if (const QString stopped = CountStopText(job.fill); !stopped.isEmpty())
        lblStatus1->setText(stopped);
    // The allocation below still shows what was computed for another period or mode.
    if (PageControl1->isTabVisible(PageControl1->indexOf(TabSheet2))
        && (m_calc.period.first != m_basic.period.first || m_calc.period.last != m_basic.period.last
            || m_calc.includeSub != m_basic.includeSub))
        lblStatus2->setText(kCalcOutOfDate);
    if (job.fill.complete) {
        ProgressBar1->setValue(ProgressBar1->maximum());
        // m_regEnabled is kept so that setComputing re-enables the next step after later runs.
        m_regEnabled = true;
        cmdReg->setEnabled(true);
    }
}

void TfrmCustCount::ReadyCalc(CustCountJob &job)
{
    GridCalc->setTable(std::move(job.cells));
    GridCalc->fitColumnWidths();
    m_calc.complete = job.fill.complete;
    m_categoryTotals = std::move(job.categoryTotals);
    m_categoryTotalsRead = job.categoryTotalsRead;
    // Appends the reconciliation columns to the new table; when the worker read the totals, no
    // further query runs.
    if (chkReconcile->isChecked())
        showReconciliation();
    if (const QString stopped = CountStopText(job.fill); !stopped.isEmpty())
        lblStatus2->setText(stopped);
    if (job.fill.complete) {
        ProgressBar2->setValue(ProgressBar2->maximum());
        m_regEnabled = true;
        cmdReg->setEnabled(true);
    }
    if (!job.fill.formulaFailures.isEmpty())
        showFormulaFailures(job.fill.formulaFailures);
}

void TfrmCustCount::showFormulaFailures(const QVector<CountFormulaFailure> &failures)
{
    // Opened non-modally and deleted on close, so the table stays usable beside it; the copy
    // button takes the whole text.
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("dlgFormulaFailures"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(kFormulaFailuresCaption);
    auto *lead = new QLabel(kFormulaFailuresLead, dialog);
    auto *text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("FailureText"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setPlainText(failureText(failures));
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *copy = buttons->addButton(QStringLiteral("全部复制(&C)"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("btnCopy"));
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(copy, &QPushButton::clicked, text, [text] { QGuiApplication::clipboard()->setText(text->toPlainText()); });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(lead);
    layout->addWidget(text, 1);
    layout->addWidget(buttons);
    dialog->resize(640, 360);
    dialog->open();
}

QWidget *TfrmCustCount::ShowCellRecords(int column, int row)
{
    const CountLayout &layout = m_basic.layout;
    // Acts only outside a run, on a complete basic table and on a data cell. With 2 fixed rows and
    // 1 fixed column, cell (column 3, row 5) maps to rows[3] and columns[2].
    if (m_job || !m_basic.complete || row < layout.fixedRows || column < layout.fixedColumns
        || row >= Grid->rowCount() || column >= Grid->columnCount())
        return nullptr;
    const CountHeader &category = layout.rows[row - layout.fixedRows];
    const CountHeader &header = layout.columns[column - layout.fixedColumns];
    // The very condition of the cell's own statement, so the list and the cell cannot differ.
    const bool leaf = CountColumnTitle(Grid->table(), layout, column).startsWith(u'-');
    // Column 0 of the row gives the category code and row 0 of the column gives the column's code.
    const QString condition =
        BasicCellCondition(Grid->cell(0, row), Grid->cell(column, 0), leaf, m_basic.includeSub, m_basic.period);
    // Returns null when the records query failed.
    return openRecords(kRecordsCaption.arg(category.name, header.name), condition);
}

QWidget *TfrmCustCount::openRecords(const QString &caption, const QString &condition)
{
    QWidget *window = OpenExpenseDetailWindow(caption, condition);
    // A null window casts to null, so a failed open connects nothing.
    if (auto *records = qobject_cast<TfrmCellRecords *>(window))
        connect(records, &TfrmCellRecords::recordsChanged, this, &TfrmCustCount::markOutOfDate);
    return window;
}

bool TfrmCustCount::ShowAllocationCell(int column, int row)
{
    const CountLayout &layout = m_calc.layout;
    if (m_job || !m_calc.complete || row < layout.fixedRows || column < layout.fixedColumns
        || row >= GridCalc->rowCount() || column >= m_calcColumns)
        return false;
    // The callback may run while the modal dialog is up; self guards against the window being
    // destroyed in that time.
    QPointer<TfrmCustCount> self(this);
    // Passes the employee code from row 0 of the column and the category code from column 0 of the
    // row. This runs on the shared connection, not in a worker.
    ShowAllocationCellExplanation(this, *DM->ADOConnection1, m_calc.period, GridCalc->cell(column, 0),
                                  GridCalc->cell(0, row), [self](const QString &caption, const QString &condition) {
                                      if (self)
                                          self->openRecords(caption, condition);
                                  });
    return true;
}

void TfrmCustCount::GridCalcDblClick(const QModelIndex &index)
{
    ShowAllocationCell(index.column(), index.row());
}

void TfrmCustCount::CheckFormulas()
{
    lblFormulaCheck->clear();
    int failed = 0;
    try {
        for (const FormulaPairIssue &issue : CheckAllFormulas(*DM->ADOConnection1))
            failed += issue.kind == FormulaPairIssue::Kind::Faulty;
    } catch (const db::DbError &) {
        return; // the computation reports a database that cannot be read
    }
    if (failed > 0)
        lblFormulaCheck->setText(kFormulaCheckFailed.arg(failed));
}

void TfrmCustCount::lblFormulaCheckLinkActivated()
{
    // For each chosen pair, the callback looks up the position and category names for the editor's
    // caption; a missing name leaves that part blank.
    TfrmFormulaCheckList list(this, [](const QString &funcCode, const QString &custCode) {
        const QString funcName = DM->GetDataBySQL(QStringLiteral("Select FuncName from TFunc Where FuncCode=") + QuotedStr(funcCode));
        const QString custName = DM->GetDataBySQL(QStringLiteral("Select TypeName from TCustClass Where TypeCode=") + QuotedStr(custCode));
        OpenFormulaEditor(funcCode, custCode, QStringLiteral("公式>> 职位=") + funcName + QStringLiteral(",费用=") + custName);
    });
    // Shows the list only when ReadyData succeeds.
    if (list.ReadyData())
        list.exec();
}

void TfrmCustCount::GridDblClick(const QModelIndex &index)
{
    ShowCellRecords(index.column(), index.row());
}

void TfrmCustCount::N3Click()
{
    // The menu acts on the current cell, as a double-click does; no current cell does nothing.
    const QModelIndex current = Grid->currentIndex();
    if (current.isValid())
        ShowCellRecords(current.column(), current.row());
}

void TfrmCustCount::markOutOfDate()
{
    // Changes only the labels; the grids keep their values until they are computed again.
    lblStatus1->setText(kOutOfDate);
    if (PageControl1->isTabVisible(PageControl1->indexOf(TabSheet2)))
        lblStatus2->setText(kOutOfDate);
}

void TfrmCustCount::chkReconcileClick()
{
    if (chkReconcile->isChecked())
        showReconciliation();
    else
        hideReconciliation();
}

void TfrmCustCount::showReconciliation()
{
    // Removes the columns of an earlier pass first, so repeated calls never stack them.
    hideReconciliation();
    // Only a complete allocation outside a run is reconciled; otherwise the appended columns and
    // the summary stay removed.
    if (m_job || !m_calc.complete)
        return;
    // Not read with the table when the box was off then: one pass over the period now.
    if (!m_categoryTotalsRead) {
        try {
            m_categoryTotals = ReadCategoryTotals(*DM->ADOConnection1, CountDataRows(GridCalc->table(), m_calc.layout),
                                                  m_calc.period, m_calc.includeSub);
            m_categoryTotalsRead = true;
        } catch (const db::DbError &) {
            lblReconcile->setText(kReadDataError);
            return;
        }
    }
    const CountLayout &layout = m_calc.layout;
    m_reconciliation = Reconcile(GridCalc->table(), layout, m_categoryTotals);
    StringTable cells = GridCalc->table();
    // Appends three columns: with m_calcColumns at 8 they become columns 8, 9 and 10.
    cells.resize(m_calcColumns + 3, cells.rowCount());
    // Titles on the first header row; row 0 stays empty, as these columns have no code.
    for (int i = 0; i < 3; ++i)
        cells.setCell(m_calcColumns + i, 1, kReconcileTitles[i]);
    // One reconciliation line per data row, starting at the first row below the fixed header rows.
    for (int r = 0; r < m_reconciliation.lines.size(); ++r) {
        const ReconcileLine &line = m_reconciliation.lines[r];
        const int row = layout.fixedRows + r;
        cells.setCell(m_calcColumns, row, FormatCents(line.total));
        cells.setCell(m_calcColumns + 1, row, FormatCents(line.allocated));
        cells.setCell(m_calcColumns + 2, row, FormatCents(line.difference()));
    }
    GridCalc->setTable(std::move(cells));
    for (int i = 0; i < 3; ++i)
        GridCalc->setColumnAlignment(m_calcColumns + i, Qt::AlignRight);
    for (int r = 0; r < m_reconciliation.lines.size(); ++r)
        if (const std::int64_t difference = m_reconciliation.lines[r].difference())
            GridCalc->tableModel()->setRowTint(layout.fixedRows + r, difference < 0 ? kOverTint : kUnderTint);
    GridCalc->fitColumnWidths();
    const ReconcileLine &sum = m_reconciliation.sum;
    lblReconcile->setText(kReconcileLine.arg(m_reconciliation.balanced)
                              .arg(m_reconciliation.over)
                              .arg(m_reconciliation.under)
                              .arg(FormatCents(sum.total), FormatCents(sum.allocated), FormatCents(sum.difference())));
}

void TfrmCustCount::hideReconciliation()
{
    m_reconciliation = Reconciliation();
    lblReconcile->clear();
    // During a run, or with no columns appended, only the summary and the label are cleared.
    if (m_job || GridCalc->columnCount() <= m_calcColumns)
        return;
    StringTable cells = GridCalc->table();
    cells.resize(m_calcColumns, cells.rowCount());
    GridCalc->setTable(std::move(cells)); // the tints go with the old table
    GridCalc->fitColumnWidths();
}

void TfrmCustCount::setComputing(bool on)
{
    Button1->setEnabled(!on);
    chkIncludeSub->setEnabled(!on);
    // The next step stays disabled until some table has once completed.
    cmdReg->setEnabled(!on && m_regEnabled);
}

void TfrmCustCount::stopComputing()
{
    if (!m_job)
        return;
    // Sets cancel and then waits until run returns; only after that is the job freed, since the
    // worker holds a raw pointer to it.
    m_job->cancel = true;
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    // News still queued from this job finds m_job null and is dropped.
    m_job.reset();
    setComputing(false);
}

QProgressBar *TfrmCustCount::progressBarOf(const TStringAlignGrid *table) const
{
    return table == GridCalc ? ProgressBar2 : ProgressBar1;
}

QLabel *TfrmCustCount::statusOf(const TStringAlignGrid *table) const
{
    return table == GridCalc ? lblStatus2 : lblStatus1;
}

bool TfrmCustCount::periodAccepted()
{
    // Equal start and end dates are accepted as a one-day period.
    if (dtStart->date() <= dtend->date())
        return true;
    Prompts::instance().message(kPeriodReversed);
    dtStart->setFocus();
    return false;
}

void TfrmCustCount::Button1Click()
{
    if (m_job || !periodAccepted())
        return;
    PageControl1->setCurrentWidget(TabSheet1);
    // Returns without a new run if one is already going; m_job was checked above.
    ReadyfixCount(Grid);
}

void TfrmCustCount::cmdRegClick()
{
    if (m_job || !periodAccepted())
        return;
    // Shows the allocation tab before the run starts, so its progress is visible.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), true);
    PageControl1->setCurrentWidget(TabSheet2);
    // The check is said beside the table; it runs while the worker computes.
    if (ReadyfixCount(GridCalc))
        CheckFormulas();
}

void TfrmCustCount::Excel1Click()
{
    // The title uses the period and mode of the table as computed, not the current pickers.
    ExportAlignGrid(CountTableTitle(false, m_basic.period, m_basic.includeSub), windowTitle(), *Grid);
}

void TfrmCustCount::MenuItem1Click()
{
    ExportAlignGrid(CountTableTitle(true, m_calc.period, m_calc.includeSub), windowTitle(), *GridCalc);
}

void TfrmCustCount::Button6Click()
{
    PreviewAlignGrid(CountTableTitle(false, m_basic.period, m_basic.includeSub), *Grid);
}

void TfrmCustCount::N2Click()
{
    Button6Click();
}

void TfrmCustCount::Button5Click()
{
    PreviewAlignGrid(CountTableTitle(true, m_calc.period, m_calc.includeSub), *GridCalc);
}

void TfrmCustCount::N1Click()
{
    Button5Click();
}

void TfrmCustCount::cmdCloseClick()
{
    close();
}

// The computation is stopped before the widget closes.
void TfrmCustCount::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmCustCount::FormClose()
{
    // A running computation is told to stop and awaited, so it never outlives the window.
    stopComputing();
}

void TfrmCustCount::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cmdCloseClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OpenCustCountWindow()
{
    auto *window = new TfrmCustCount;
    window->PageControl1->setCurrentWidget(window->TabSheet1);
    // The window is shown only once its layout could be read. Meanwhile the event loop runs on
    // (painting, timers, the worker's news) but keeps the user's input for later, so nothing
    // else starts from here before the window is shown or dropped.
    std::optional<bool> shown;
    QEventLoop wait;
    QObject::connect(window, &TfrmCustCount::layoutShown, &wait, [&shown, &wait](bool ok) {
        shown = ok;
        wait.quit();
    });
    // The loop runs only when a job started. layoutShown arrives through the queued layoutArrived,
    // which ends the loop.
    if (window->ReadyfixCount(window->Grid) && !shown)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    // An empty value (no job started) or false (the layout failed) drops the window. Deleting it
    // runs the destructor, which stops any worker.
    if (!shown.value_or(false)) {
        delete window;
        return false;
    }
    ShowMdiChild(window);
    return true;
}

void SetCustCountWorkerHook(CustCountWorkerHook hook)
{
    // The hook replaces the previous one for every later job; an empty hook disables it.
    workerHook() = std::move(hook);
}

void SetCustCountLayoutHook(CustCountWorkerHook hook)
{
    layoutHook() = std::move(hook);
}
