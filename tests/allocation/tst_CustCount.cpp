// The statistics window: the layout of both tables in the grid, the two pages and the state of
// "下一步", the controls while a table is computed on the worker (no second computation, a
// close that waits for it), what it says when reading fails, the formula failures in one
// dialog, and printing and export under the tables' titles.
#include "DmFixture.h"
#include "EnvironmentScope.h"
#include "FakeOs.h"
#include "ModalDriver.h"
#include "RecordingPrompts.h"
#include "SheetReadBack.h"

#include "allocation/CustCountCharts.h"
#include "allocation/uCustCount.h"
#include "mainwindow/uMain.h"
#include "platform/grid/TStringAlignGrid.h"
#include "platform/preview/TGlimmer.h"
#include "reports/Preview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QComboBox>
#include <QtTest>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace {

const QString kBasicTitle = QStringLiteral("基本费用统计");
const QString kAllocationTitle = QStringLiteral("费用分摊明细");

// A printed or exported title: the table, its period and, for the basic table, the mode.
QString fullTitle(const QString &table, const QDate &first, const QDate &last, bool includeSub = false)
{
    QString mode;
    if (table == kBasicTitle)
        mode = includeSub ? QStringLiteral("，部门包含下级费用") : QStringLiteral("，部门不含下级费用");
    return table + QStringLiteral("（") + first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ")
        + last.toString(QStringLiteral("yyyy-MM-dd")) + mode + QStringLiteral("）");
}

// The previous month: the window's default period.
QDate lastMonthEnd()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1).addDays(-1);
}
QDate lastMonthStart()
{
    return QDate(lastMonthEnd().year(), lastMonthEnd().month(), 1);
}
QString at(const QDate &day, const char *time)
{
    return day.toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(time);
}

// Departments 总部 (0001) with 财务组 (00010001) below it, and 销售部 (0002); employees 王五
// (总部, position 01), 李四 and the inactive 赵六 (财务组, 02), 钱七 (销售部, 02); categories
// 管理费用 (0001) with 办公费 (00010001) below it, and 差旅费 (0002). By name 销售部 comes
// before 总部, 财务组 before 王五, and 差旅费 before 管理费用.
//
// Columns from 3: 销售部, 钱七, 总部, 财务组, 李四, 王五. Rows from 4: 差旅费, 管理费用, 办公费.
enum Column { cSales = 3, cQian, cHead, cFinance, cLi, cWang };
enum Row { rTravel = 4, rAdmin, rOffice };
constexpr int kFixedRows = 4; // the deepest department is on level 1
constexpr int kFixedCols = 3; // the deepest category is on level 1

void fillCompany(const DmFixture &fx)
{
    QVERIFY(fx.exec("Insert into TFunc (FuncCode, FuncName) Values ('01', '经理'), ('02', '职员')"));
    QVERIFY(fx.exec("Insert into TEmpClass (TypeCode, TypeName, ParTypeCode, nLeveal) Values "
                    "('0001', '总部', '', 0), ('00010001', '财务组', '0001', 1), ('0002', '销售部', '', 0)"));
    QVERIFY(fx.exec("Insert into TEmployee (Code, UserName, ZZStu, TypeCode, FuncCode) Values "
                    "('00010002', '王五', 1, '0001', '01'), ('000100010001', '李四', 1, '00010001', '02'), "
                    "('000100010002', '赵六', 0, '00010001', '02'), ('00020001', '钱七', 1, '0002', '02')"));
    QVERIFY(fx.exec("Insert into TCustClass (TypeCode, TypeName, ParTypeCode, nLeveal) Values "
                    "('0001', '管理费用', '', 0), ('00010001', '办公费', '0001', 1), ('0002', '差旅费', '', 0)"));
    const QString bill = QStringLiteral("Insert into TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total) "
                                        "Values ('%1', '%2', '%3', '%4', %5)");
    // The last second of the period counts, the first second after it does not.
    QVERIFY(fx.exec(bill.arg(at(lastMonthEnd(), "23:59:59"), "0001", "", "00010001", "100")));
    QVERIFY(fx.exec(bill.arg(at(lastMonthEnd().addDays(1), "00:00:00"), "0001", "", "00010001", "999")));
    QVERIFY(fx.exec(bill.arg(at(lastMonthStart(), "00:00:00"), "00010001", "000100010001", "0002", "40.5")));
    // An inactive employee's expense: no column of its own, but inside the subtree sums.
    QVERIFY(fx.exec(bill.arg(at(lastMonthStart().addDays(9), "12:00:00"), "00010001", "000100010002", "00010001", "7.25")));
    // 经理 on 办公费: twice the office expenses of 总部; 职员 on 差旅费: a quarter of 100.
    QVERIFY(fx.exec("Insert into TFormula (FuncCode, CustTypeCode, Formula) Values "
                    "('01', '00010001', '{COUNT 0001:总部\\ 00010001:管理费用\\办公费\\}*2'), ('02', '0002', '100/4')"));
}

TfrmCustCount *openedWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<TfrmCustCount *>(w); form && form->isVisible())
            return form;
    }
    return nullptr;
}

bool settled(TfrmCustCount *form)
{
    return QTest::qWaitFor([form] { return !form->computing(); }, 30000);
}

// Holds the worker before it reads the layout until it is let go or cancelled, and says which.
struct LayoutGate {
    LayoutGate()
    {
        SetCustCountLayoutHook([this](const std::atomic<bool> &cancel) {
            ++entered;
            QDeadlineTimer limit(10000); // a window that waits for the worker lets it go this way
            while (!open && !cancel && !limit.hasExpired())
                QThread::msleep(1);
            letGo = open.load();
        });
    }
    ~LayoutGate() { SetCustCountLayoutHook({}); }
    std::atomic<int> entered{0};
    std::atomic<bool> open{false};
    std::atomic<bool> letGo{false};
};

// Holds the worker between the layout and the cells until it is let go or cancelled.
struct WorkerGate {
    WorkerGate()
    {
        SetCustCountWorkerHook([this](const std::atomic<bool> &cancel) {
            ++entered;
            QDeadlineTimer limit(20000); // a test that forgets to let go fails instead of hanging
            while (!open && !cancel && !limit.hasExpired())
                QThread::msleep(1);
            sawCancel = cancel.load();
        });
    }
    ~WorkerGate() { SetCustCountWorkerHook({}); }
    std::atomic<int> entered{0};
    std::atomic<bool> open{false};
    std::atomic<bool> sawCancel{false};
};

QStringList rowTexts(const TStringAlignGrid *grid, int row, int from)
{
    QStringList texts;
    for (int column = from; column < grid->columnCount(); ++column)
        texts << grid->cell(column, row);
    return texts;
}

QStringList columnTexts(const TStringAlignGrid *grid, int column, int from)
{
    QStringList texts;
    for (int row = from; row < grid->rowCount(); ++row)
        texts << grid->cell(column, row);
    return texts;
}

} // namespace

class TestCustCount : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void controls_data();
    void controls();
    void opensOnLastMonthWithTheBasicLayout();
    void basicCellsInBothModes();
    void allocationPageAfterTheFirstAllocation();
    void clickWhileComputingStartsNothing();
    void closingWhileComputingWaitsForTheWorker();
    void exitKeys_data();
    void exitKeys();
    void layoutFailures_data();
    void layoutFailures();
    void failedRebuildLeavesNoStaleTable();
    void readFailureWhileFillingIsShownInTheStatus();
    void formulaFailuresInOneDialog();
    void printUnderTheTableTitle_data();
    void printUnderTheTableTitle();
    void exportUnderTheTableTitle_data();
    void exportUnderTheTableTitle();
    void mainMenuOpensAnMdiChild();
    void chartsShowTheTableOfThePageLeft();
    void aReversedPeriodIsRefused_data();
    void aReversedPeriodIsRefused();
    void anAllocationOfAnotherPeriodIsMarked();
    void theWindowNeverWaitsForTheWorker_data();
    void theWindowNeverWaitsForTheWorker();
    void aStoppedComputationNeverMovesTheNextOnesBar();
    void aFailureOtherThanTheDatabaseEndsTheComputation_data();
    void aFailureOtherThanTheDatabaseEndsTheComputation();
};

void TestCustCount::cleanup()
{
    QList<QPointer<QWidget>> forms; // deleting one takes its popup menus, top-level as well
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TfrmCustCount *>(w))
            forms << w;
    }
    qDeleteAll(forms);
}

void TestCustCount::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Label1") << "Label1" << "统计期间";
    QTest::newRow("Label2") << "Label2" << "---";
    QTest::newRow("chkIncludeSub") << "chkIncludeSub" << "部门包含下级费用";
    QTest::newRow("Button1") << "Button1" << "统计基本费用";
    QTest::newRow("Button4") << "Button4" << "发送&Excel";
    QTest::newRow("Button6") << "Button6" << "打印(&P)";
    QTest::newRow("cmdReg") << "cmdReg" << "下一步-自动计算分摊费用";
    QTest::newRow("cmdClose") << "cmdClose" << "退出(&X)";
    QTest::newRow("Button2") << "Button2" << "发送到&Excel";
    QTest::newRow("Button5") << "Button5" << "打印(&P)";
    QTest::newRow("Button3") << "Button3" << "退出(&X)";
    QTest::newRow("Excel1") << "Excel1" << "发送到Excel";
    QTest::newRow("N2") << "N2" << "打印";
    QTest::newRow("MenuItem1") << "MenuItem1" << "发送到Excel";
    QTest::newRow("N1") << "N1" << "打印";
    QTest::newRow("TabSheet1") << "TabSheet1" << "基本费用统计";
    QTest::newRow("TabSheet2") << "TabSheet2" << "费用分摊明细";
    QTest::newRow("Grid") << "Grid" << "";
    QTest::newRow("GridCalc") << "GridCalc" << "";
    QTest::newRow("dtStart") << "dtStart" << "";
    QTest::newRow("dtend") << "dtend" << "";
    QTest::newRow("ProgressBar1") << "ProgressBar1" << "";
    QTest::newRow("ProgressBar2") << "ProgressBar2" << "";
    QTest::newRow("PopupMenu1") << "PopupMenu1" << "";
    QTest::newRow("PopupMenu2") << "PopupMenu2" << "";
}

void TestCustCount::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    DmFixture fx;
    TfrmCustCount form;
    QObject *control = form.findChild<QObject *>(name);
    QVERIFY2(control, qPrintable(name));
    QString text;
    if (auto *b = qobject_cast<QAbstractButton *>(control))
        text = b->text();
    else if (auto *l = qobject_cast<QLabel *>(control))
        text = l->text();
    else if (auto *a = qobject_cast<QAction *>(control))
        text = a->text();
    else if (control == form.TabSheet1 || control == form.TabSheet2)
        text = form.PageControl1->tabText(form.PageControl1->indexOf(static_cast<QWidget *>(control)));
    QCOMPARE(text, caption);
}

void TestCustCount::opensOnLastMonthWithTheBasicLayout()
{
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    QVERIFY(OpenCustCountWindow());
    TfrmCustCount *form = openedWindow();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("基本费用统计表"));
    QCOMPARE(form->size(), QSize(910, 480));
    QCOMPARE(form->dtStart->date(), lastMonthStart());
    QCOMPARE(form->dtend->date(), lastMonthEnd());
    QVERIFY(!form->chkIncludeSub->isChecked());
    QVERIFY(!form->PageControl1->isTabVisible(form->PageControl1->indexOf(form->TabSheet2)));
    QCOMPARE(form->PageControl1->currentWidget(), form->TabSheet1);
    QVERIFY(settled(form));
    QCOMPARE(prompts.messages(), QStringList());
    QVERIFY(form->cmdReg->isEnabled());

    const TStringAlignGrid *grid = form->Grid;
    QCOMPARE(grid->fixedRows(), kFixedRows);
    QCOMPARE(grid->fixedCols(), kFixedCols);
    QCOMPARE(grid->rowCount(), kFixedRows + 3);
    QCOMPARE(grid->columnCount(), kFixedCols + 6);
    QCOMPARE(grid->rowHeight(0), -1);
    QCOMPARE(grid->columnWidth(0), -1);
    QVERIFY(grid->columnWidth(1) > 0 && grid->columnWidth(cWang) > 0);

    // Codes in row 0 and column 0; departments and employees sorted by name together, each
    // title on the row of its depth; categories the same way down the side.
    QCOMPARE(rowTexts(grid, 0, kFixedCols),
             (QStringList{"0002", "00020001", "0001", "00010001", "000100010001", "00010002"}));
    QCOMPARE(rowTexts(grid, 1, kFixedCols), (QStringList{"+ 销售部", "", "+ 总部", "", "", ""}));
    QCOMPARE(rowTexts(grid, 2, kFixedCols), (QStringList{"", "--钱七", "", "+ 财务组", "", "--王五"}));
    QCOMPARE(rowTexts(grid, 3, kFixedCols), (QStringList{"", "", "", "", "--李四", ""}));
    QCOMPARE(columnTexts(grid, 0, kFixedRows), (QStringList{"0002", "0001", "00010001"}));
    QCOMPARE(columnTexts(grid, 1, kFixedRows), (QStringList{"--差旅费", "+ 管理费用", ""}));
    QCOMPARE(columnTexts(grid, 2, kFixedRows), (QStringList{"", "", "--办公费"}));
    QCOMPARE(form->getColTitle(grid, cLi), QStringLiteral("--李四"));
    QCOMPARE(form->getColTitle(grid, cFinance), QStringLiteral("+ 财务组"));

    for (int column = 0; column < grid->columnCount(); ++column)
        QCOMPARE(grid->columnAlignment(column), column < kFixedCols ? Qt::Alignment() : Qt::Alignment(Qt::AlignRight));

    // The progress ran over the data columns.
    QCOMPARE(form->ProgressBar1->maximum(), 6);
    QCOMPARE(form->ProgressBar1->value(), 6);
}

void TestCustCount::basicCellsInBothModes()
{
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    QVERIFY(OpenCustCountWindow());
    TfrmCustCount *form = openedWindow();
    QVERIFY(settled(form));
    const TStringAlignGrid *grid = form->Grid;

    // Own expenses only: the department itself without an employee, the category itself.
    QCOMPARE(grid->cell(cHead, rOffice), QStringLiteral("100.00")); // on the period's last second
    QCOMPARE(grid->cell(cHead, rAdmin), QStringLiteral("0.00"));    // the parent category alone
    QCOMPARE(grid->cell(cLi, rTravel), QStringLiteral("40.50"));
    QCOMPARE(grid->cell(cFinance, rTravel), QStringLiteral("0.00")); // booked to an employee
    QCOMPARE(grid->cell(cSales, rTravel), QStringLiteral("0.00"));

    // Ticking the box recomputes with the subtrees of both.
    QTest::mouseClick(form->chkIncludeSub, Qt::LeftButton);
    QVERIFY(form->chkIncludeSub->isChecked());
    QVERIFY(settled(form));
    QCOMPARE(grid->cell(cHead, rAdmin), QStringLiteral("107.25")); // with the inactive employee's
    QCOMPARE(grid->cell(cFinance, rTravel), QStringLiteral("40.50"));
    QCOMPARE(grid->cell(cHead, rTravel), QStringLiteral("40.50"));
    QCOMPARE(grid->cell(cFinance, rOffice), QStringLiteral("7.25"));
    QCOMPARE(grid->cell(cLi, rTravel), QStringLiteral("40.50"));
    QCOMPARE(prompts.messages(), QStringList());
}

void TestCustCount::allocationPageAfterTheFirstAllocation()
{
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    QVERIFY(OpenCustCountWindow());
    TfrmCustCount *form = openedWindow();
    QVERIFY(settled(form));
    const int page2 = form->PageControl1->indexOf(form->TabSheet2);

    QTest::mouseClick(form->cmdReg, Qt::LeftButton);
    QVERIFY(form->PageControl1->isTabVisible(page2));
    QCOMPARE(form->PageControl1->currentWidget(), form->TabSheet2);
    QVERIFY(settled(form));
    QVERIFY(form->cmdReg->isEnabled());
    QCOMPARE(form->ProgressBar2->value(), form->ProgressBar2->maximum());

    const TStringAlignGrid *calc = form->GridCalc;
    QCOMPARE(calc->fixedRows(), kFixedRows);
    QCOMPARE(calc->fixedCols(), kFixedCols);
    QCOMPARE(calc->rowHeight(0), -1);
    QCOMPARE(calc->columnWidth(0), -1);
    QCOMPARE(rowTexts(calc, 0, 0), rowTexts(form->Grid, 0, 0));
    QCOMPARE(columnTexts(calc, 0, 0), columnTexts(form->Grid, 0, 0));
    QCOMPARE(calc->columnAlignment(cWang), Qt::Alignment(Qt::AlignRight));
    // Employees by their position's formula; departments read 0.00.
    QCOMPARE(rowTexts(calc, rTravel, kFixedCols), (QStringList{"0.00", "25.00", "0.00", "0.00", "25.00", "0.00"}));
    QCOMPARE(rowTexts(calc, rOffice, kFixedCols), (QStringList{"0.00", "0.00", "0.00", "0.00", "0.00", "200.00"}));
    QCOMPARE(prompts.messages(), QStringList());

    // Back on the first page the second one stays.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QCOMPARE(form->PageControl1->currentWidget(), form->TabSheet1);
    QVERIFY(settled(form));
    QVERIFY(form->PageControl1->isTabVisible(page2));
}

void TestCustCount::clickWhileComputingStartsNothing()
{
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    WorkerGate gate;
    QVERIFY(OpenCustCountWindow());
    TfrmCustCount *form = openedWindow();
    QVERIFY(form->computing());
    QTRY_COMPARE(gate.entered.load(), 1);
    QCOMPARE(form->Grid->rowCount(), kFixedRows + 3); // the layout is there already

    QVERIFY(!form->Button1->isEnabled());
    QVERIFY(!form->chkIncludeSub->isEnabled());
    QVERIFY(!form->cmdReg->isEnabled());
    // The window answers meanwhile, and the handlers called directly start nothing either.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    form->Button1Click();
    form->cmdRegClick();
    QVERIFY(!form->ReadyfixCount(form->GridCalc));
    QTest::qWait(50);
    QCOMPARE(gate.entered.load(), 1);
    QVERIFY(!form->PageControl1->isTabVisible(form->PageControl1->indexOf(form->TabSheet2)));

    gate.open = true;
    QVERIFY(settled(form));
    QCOMPARE(gate.entered.load(), 1);
    QVERIFY(form->Button1->isEnabled());
    QVERIFY(form->chkIncludeSub->isEnabled());
    QVERIFY(form->cmdReg->isEnabled());
    QCOMPARE(form->Grid->cell(cHead, rOffice), QStringLiteral("100.00"));
}

void TestCustCount::closingWhileComputingWaitsForTheWorker()
{
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    WorkerGate gate;
    QVERIFY(OpenCustCountWindow());
    QPointer<TfrmCustCount> form = openedWindow();
    QVERIFY(form && form->computing());
    QTRY_COMPARE(gate.entered.load(), 1); // the worker is filling the cells

    form->cmdCloseClick();
    // The worker was told to stop and had ended before the window went.
    QVERIFY(gate.sawCancel);
    QTRY_VERIFY(form.isNull());
    QCOMPARE(gate.entered.load(), 1);
    QCOMPARE(prompts.messages(), QStringList());
}

void TestCustCount::exitKeys_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("退出 on the first page") << "cmdClose";
    QTest::newRow("退出 on the second page") << "Button3";
    QTest::newRow("Esc") << "Esc";
}

void TestCustCount::exitKeys()
{
    QFETCH(QString, how);
    DmFixture fx;
    fillCompany(fx);
    QVERIFY(OpenCustCountWindow());
    QPointer<TfrmCustCount> form = openedWindow();
    QVERIFY(settled(form));
    if (how == QLatin1String("Esc"))
        QTest::keyClick(form->Grid, Qt::Key_Escape);
    else
        QTest::mouseClick(form->findChild<QPushButton *>(how), Qt::LeftButton);
    QTRY_VERIFY(form.isNull());
}

void TestCustCount::layoutFailures_data()
{
    QTest::addColumn<QStringList>("breakIt");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("department levels unreadable: nothing said")
        << QStringList{"Drop table TEmpClass"} << false << QStringList();
    QTest::newRow("category tree unreadable")
        << QStringList{"Drop table TCustClass", "Create table TCustClass (ID integer, nLeveal integer)"} << false
        << QStringList{"读取数据出现错误。"};
    QTest::newRow("department tree unreadable")
        << QStringList{"Drop table TEmpClass", "Create table TEmpClass (ID integer, nLeveal integer)"} << false
        << QStringList{"读取数据出现错误。"};
    // Every department's employee query fails: said once per department, the table still shown.
    QTest::newRow("employees unreadable")
        << QStringList{"Drop table TEmployee", "Create table TEmployee (ID integer, Code text, ZZStu integer, TypeCode text)"}
        << true << QStringList{"读取数据发生错误！", "读取数据发生错误！", "读取数据发生错误！"};
}

void TestCustCount::layoutFailures()
{
    QFETCH(QStringList, breakIt);
    QFETCH(bool, shown);
    QFETCH(QStringList, messages);
    DmFixture fx;
    fillCompany(fx);
    for (const QString &sql : breakIt)
        QVERIFY(fx.exec(sql));
    RecordingPrompts prompts;

    QCOMPARE(OpenCustCountWindow(), shown);
    TfrmCustCount *form = openedWindow();
    QCOMPARE(form != nullptr, shown);
    QCOMPARE(prompts.messages(), messages);
    if (form) {
        QVERIFY(settled(form));
        // Departments without their employees.
        QCOMPARE(rowTexts(form->Grid, 0, kFixedCols), (QStringList{"0002", "0001", "00010001"}));
    }
}

void TestCustCount::failedRebuildLeavesNoStaleTable()
{
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    QVERIFY(OpenCustCountWindow());
    TfrmCustCount *form = openedWindow();
    QVERIFY(settled(form));

    QVERIFY(fx.exec("Alter table TCustClass rename to TCustClassAway"));
    QVERIFY(fx.exec("Create table TCustClass (ID integer, nLeveal integer)"));
    form->Button1Click();
    QVERIFY(settled(form));
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("读取数据出现错误。")});
    QVERIFY(!form->computing());
    QCOMPARE(form->Grid->rowCount(), 0);
    QCOMPARE(form->Grid->columnCount(), 0);
    QVERIFY(form->Button1->isEnabled());

    // Mended, the next click computes again.
    QVERIFY(fx.exec("Drop table TCustClass"));
    QVERIFY(fx.exec("Alter table TCustClassAway rename to TCustClass"));
    form->Button1Click();
    QVERIFY(settled(form));
    QCOMPARE(form->Grid->cell(cHead, rOffice), QStringLiteral("100.00"));
}

void TestCustCount::readFailureWhileFillingIsShownInTheStatus()
{
    DmFixture fx;
    fillCompany(fx);
    QVERIFY(fx.exec("Drop table TBillDetail"));
    QVERIFY(fx.exec("Create table TBillDetail (ID integer, OcrDate text)"));
    RecordingPrompts prompts;
    QVERIFY(OpenCustCountWindow());
    TfrmCustCount *form = openedWindow();
    QVERIFY(settled(form));
    QCOMPARE(form->lblStatus1->text(), QStringLiteral("统计中断：读取数据出现错误。"));
    QVERIFY(!form->cmdReg->isEnabled()); // no complete table to allocate on
    QCOMPARE(prompts.messages(), QStringList());

    // A computation that ends well clears the status.
    QVERIFY(fx.exec("Drop table TBillDetail"));
    QVERIFY(fx.exec("Create table TBillDetail (ID integer, OcrDate text, DepartCode text, EmpID text, CustCode text, Total real)"));
    form->Button1Click();
    QVERIFY(settled(form));
    QCOMPARE(form->lblStatus1->text(), QString());
    QVERIFY(form->cmdReg->isEnabled());
}

void TestCustCount::formulaFailuresInOneDialog()
{
    DmFixture fx;
    fillCompany(fx);
    // 职员 is held by two active employees: its failure is still told once.
    QVERIFY(fx.exec("Insert into TFormula (FuncCode, CustTypeCode, Formula) Values "
                    "('02', '00010001', '1/0'), ('01', '0002', '2+*3')"));
    RecordingPrompts prompts;
    QVERIFY(OpenCustCountWindow());
    TfrmCustCount *form = openedWindow();
    QVERIFY(settled(form));
    form->cmdRegClick();
    QVERIFY(settled(form));

    const QList<QDialog *> dialogs = form->findChildren<QDialog *>(QStringLiteral("dlgFormulaFailures"));
    QCOMPARE(dialogs.size(), 1);
    QDialog *dialog = dialogs.first();
    QVERIFY(dialog->isVisible());
    auto *text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("FailureText"));
    QVERIFY(text->isReadOnly());
    const QString shown = text->toPlainText();
    QCOMPARE(shown.count(QStringLiteral("计算表达式：1/0 发生错误！")), 1);
    // A formula that cannot be parsed: the evaluator's text and the expansion's, once.
    QCOMPARE(shown.count(QStringLiteral("Error in formula.")), 2);
    QCOMPARE(shown.count(QStringLiteral("计算表达式：2+*3 发生错误！")), 1);
    QCOMPARE(shown.count(QStringLiteral("职位：")), 2);
    QVERIFY(shown.contains(QStringLiteral("职员")) && shown.contains(QStringLiteral("办公费")));
    QVERIFY(shown.contains(QStringLiteral("经理")) && shown.contains(QStringLiteral("差旅费")));
    QVERIFY(shown.contains(QStringLiteral("错误原因：")));
    QVERIFY(!shown.contains(u'\r'));
    // No message box per cell, and the failing cells read 0.00.
    QCOMPARE(prompts.messages(), QStringList());
    QCOMPARE(form->GridCalc->cell(cLi, rOffice), QStringLiteral("0.00"));
    QCOMPARE(form->GridCalc->cell(cWang, rTravel), QStringLiteral("0.00"));
    QCOMPARE(form->GridCalc->cell(cLi, rTravel), QStringLiteral("25.00"));

    // The text can be taken away whole.
    QApplication::clipboard()->clear();
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnCopy")), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), shown);
}

void TestCustCount::printUnderTheTableTitle_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("title");
    QTest::newRow("Button6") << "Button6" << kBasicTitle;
    QTest::newRow("popup N2") << "N2" << kBasicTitle;
    QTest::newRow("Button5") << "Button5" << kAllocationTitle;
    QTest::newRow("popup N1") << "N1" << kAllocationTitle;
}

void TestCustCount::printUnderTheTableTitle()
{
    QFETCH(QString, trigger);
    QFETCH(QString, title);
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    QVERIFY(OpenCustCountWindow());
    TfrmCustCount *form = openedWindow();
    QVERIFY(settled(form));
    form->cmdRegClick();
    QVERIFY(settled(form));
    const bool basic = title == kBasicTitle;
    const TStringAlignGrid *grid = basic ? form->Grid : form->GridCalc;

    QString caption;
    QString code;
    QString cell;
    int width0 = -1;
    const QString opened = DriveModal<TfrmPreview>(
        [&] {
            if (auto *b = form->findChild<QPushButton *>(trigger))
                b->click();
            else
                form->findChild<QAction *>(trigger)->trigger();
        },
        [&](TfrmPreview *preview) {
            caption = preview->Glimmer->pCaption();
            code = preview->Glimmer->titleText(cWang, 0);
            cell = preview->Glimmer->cellText(cWang, rOffice - 1);
            width0 = preview->Glimmer->colWidth(0);
        });
    QCOMPARE(opened, QStringLiteral("打印预览窗口"));
    QCOMPARE(caption, fullTitle(title, form->dtStart->date(), form->dtend->date()));
    QCOMPARE(code, QStringLiteral("00010002")); // row 0 heads the columns
    QCOMPARE(cell, grid->cell(cWang, rOffice));
    QCOMPARE(cell, basic ? QStringLiteral("0.00") : QStringLiteral("200.00"));
    QCOMPARE(width0, 0); // the hidden code column
}

void TestCustCount::exportUnderTheTableTitle_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("title");
    QTest::newRow("Button4") << "Button4" << kBasicTitle;
    QTest::newRow("popup Excel1") << "Excel1" << kBasicTitle;
    QTest::newRow("Button2") << "Button2" << kAllocationTitle;
    QTest::newRow("popup MenuItem1") << "MenuItem1" << kAllocationTitle;
}

void TestCustCount::exportUnderTheTableTitle()
{
    QFETCH(QString, trigger);
    QFETCH(QString, title);
    if (!SheetReadBack::unzipAvailable())
        QSKIP("unzip is not installed");
    DmFixture fx;
    fillCompany(fx);
    HomeScope home;
    FakeOs os;
    RecordingPrompts prompts;
    QVERIFY(OpenCustCountWindow());
    TfrmCustCount *form = openedWindow();
    QVERIFY(settled(form));
    form->cmdRegClick();
    QVERIFY(settled(form));

    if (auto *b = form->findChild<QPushButton *>(trigger))
        b->click();
    else
        form->findChild<QAction *>(trigger)->trigger();

    QCOMPARE(prompts.messages(), QStringList());
    const QStringList opened = os.targets(QStringLiteral("openDocument"));
    QCOMPARE(opened.size(), 1);
    const QString shown = fullTitle(title, form->dtStart->date(), form->dtend->date());
    QVERIFY2(QFileInfo(opened.first()).fileName().startsWith(shown + u' '), qPrintable(opened.first()));
    const SheetReadBack sheet(opened.first());
    QVERIFY(sheet.core.contains(QStringLiteral("<dc:title>基本费用统计表</dc:title>"))); // the window's caption
    QCOMPARE(sheet.row(1), QStringList{shown});
    // Header rows and columns go with the data; the code row and column do not.
    QCOMPARE(sheet.row(3).value(2), QStringLiteral("+ 销售部"));
    const QString wangOffice = title == kBasicTitle ? QStringLiteral("0") : QStringLiteral("200");
    QCOMPARE(sheet.row(rOffice + 2).value(cWang - 1), wangOffice);
    QCOMPARE(sheet.row(rOffice + 2).value(1), QStringLiteral("--办公费"));
}

void TestCustCount::aReversedPeriodIsRefused_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("basic table") << "Button1";
    QTest::newRow("allocation") << "cmdReg";
}

void TestCustCount::aReversedPeriodIsRefused()
{
    QFETCH(QString, button);
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    QVERIFY(OpenCustCountWindow());
    TfrmCustCount *form = openedWindow();
    QVERIFY(settled(form));
    const QStringList before = rowTexts(form->Grid, rOffice, kFixedCols);
    form->dtStart->setDate(form->dtend->date().addDays(1));
    QTest::mouseClick(form->findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(!form->computing());
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("统计期间的开始日期不能晚于结束日期，请重新选择。")});
    QCOMPARE(rowTexts(form->Grid, rOffice, kFixedCols), before); // no table of zeros
    QVERIFY(!form->PageControl1->isTabVisible(form->PageControl1->indexOf(form->TabSheet2)));
    // The pickers cannot reach a last day whose next day the statements could not write.
    QCOMPARE(form->dtend->maximumDate(), QDate(9999, 12, 30));
}

void TestCustCount::anAllocationOfAnotherPeriodIsMarked()
{
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    QVERIFY(OpenCustCountWindow());
    TfrmCustCount *form = openedWindow();
    QVERIFY(settled(form));
    form->cmdRegClick();
    QVERIFY(settled(form));
    QVERIFY(form->lblStatus2->text().isEmpty());
    const QDate first = form->dtStart->date();
    const QDate last = form->dtend->date();

    // Another period on the first page: the allocation still holds the old one's figures.
    form->dtStart->setDate(first.addMonths(-1));
    form->Button1Click();
    QVERIFY(settled(form));
    QVERIFY2(form->lblStatus2->text().contains(QStringLiteral("分摊明细仍是原来的结果")), qPrintable(form->lblStatus2->text()));
    // Its print still says which period it holds.
    QString caption;
    DriveModal<TfrmPreview>([&] { form->Button5->click(); },
                            [&](TfrmPreview *preview) { caption = preview->Glimmer->pCaption(); });
    QCOMPARE(caption, fullTitle(kAllocationTitle, first, last));

    // Computed again, the mark goes.
    form->cmdRegClick();
    QVERIFY(settled(form));
    QVERIFY(form->lblStatus2->text().isEmpty());
    QCOMPARE(prompts.messages(), QStringList());
}

void TestCustCount::mainMenuOpensAnMdiChild()
{
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    TfrmMain main;
    main.resize(1200, 800);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.N14Click();
    const QList<QMdiSubWindow *> children = main.mdiArea()->subWindowList();
    QCOMPARE(children.size(), 1);
    auto *form = qobject_cast<TfrmCustCount *>(children.first()->widget());
    QVERIFY(form);
    QCOMPARE(form->size(), QSize(910, 480));
    QVERIFY(settled(form));
    QCOMPARE(form->Grid->cell(cHead, rOffice), QStringLiteral("100.00"));
    form->cmdCloseClick();
    QTRY_VERIFY(main.mdiArea()->subWindowList().isEmpty());
}

// The charts page draws the table of the page the user comes from, from its computed cells.
void TestCustCount::chartsShowTheTableOfThePageLeft()
{
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    QVERIFY(OpenCustCountWindow());
    TfrmCustCount *form = openedWindow();
    QVERIFY(settled(form));
    const int charts = form->PageControl1->indexOf(form->TabSheet3);
    QVERIFY(form->PageControl1->isTabVisible(charts));

    // Basic table: 100.00 booked to 总部 itself and 40.50 to 李四; the inactive 赵六 has no column.
    form->PageControl1->setCurrentIndex(charts);
    QCOMPARE(form->cboChartTable->currentIndex(), 0);
    QCOMPARE(form->Charts->data().totalCents(), qint64(14050));

    // Allocation: 25.00 for each 职员 (钱七, 李四) and 200.00 for 王五.
    QTest::mouseClick(form->cmdReg, Qt::LeftButton);
    QVERIFY(settled(form));
    QCOMPARE(form->PageControl1->currentWidget(), form->TabSheet2);
    form->PageControl1->setCurrentIndex(charts);
    QCOMPARE(form->cboChartTable->currentIndex(), 1);
    QCOMPARE(form->Charts->data().totalCents(), qint64(25000));

    // Coming from the first page again, the basic table is drawn.
    form->PageControl1->setCurrentWidget(form->TabSheet1);
    form->PageControl1->setCurrentIndex(charts);
    QCOMPARE(form->cboChartTable->currentIndex(), 0);
    QCOMPARE(form->Charts->data().totalCents(), qint64(14050));
    QCOMPARE(prompts.messages(), QStringList());
}

void TestCustCount::theWindowNeverWaitsForTheWorker_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("opening the window") << "open";
    QTest::newRow("统计基本费用") << "Button1";
    QTest::newRow("下一步") << "cmdReg";
}

// The worker is held before it reads the layout, and only an event of this thread lets it go:
// a window that waited for the layout would take no event until the worker gave up.
void TestCustCount::theWindowNeverWaitsForTheWorker()
{
    QFETCH(QString, start);
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    QPointer<TfrmCustCount> form;
    if (start != QLatin1String("open")) {
        QVERIFY(OpenCustCountWindow());
        form = openedWindow();
        QVERIFY(settled(form));
    }
    LayoutGate gate;
    bool letGoByAnEvent = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (gate.entered == 1 && !gate.open) {
            letGoByAnEvent = true;
            gate.open = true;
        }
    });
    poll.start(5);
    if (!form) {
        QVERIFY(OpenCustCountWindow());
        form = openedWindow();
        QVERIFY(form);
        QCOMPARE(form->Grid->rowCount(), kFixedRows + 3); // shown with its layout
    } else {
        QTest::mouseClick(form->findChild<QPushButton *>(start), Qt::LeftButton);
        QVERIFY(form->computing());
        QVERIFY(!form->Button1->isEnabled());
    }
    QVERIFY(settled(form));
    QVERIFY(letGoByAnEvent);
    QVERIFY(gate.letGo);
    const TStringAlignGrid *grid = start == QLatin1String("cmdReg") ? form->GridCalc : form->Grid;
    QCOMPARE(grid->cell(cWang, rOffice), start == QLatin1String("cmdReg") ? QStringLiteral("200.00") : QStringLiteral("0.00"));
    QCOMPARE(prompts.messages(), QStringList());
}

// A window closed while computing stops the computation; opened again and computing anew, what
// the stopped one had sent (its layout, its progress, its end) is still queued and is dropped.
void TestCustCount::aStoppedComputationNeverMovesTheNextOnesBar()
{
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    TfrmCustCount form;
    form.show();
    std::atomic<QThread *> worker{nullptr};
    SetCustCountWorkerHook([&worker](const std::atomic<bool> &) { worker = QThread::currentThread(); });
    const auto noHooks = qScopeGuard([] { SetCustCountWorkerHook({}); });
    QVERIFY(form.ReadyfixCount(form.Grid));
    // It runs to its end while this thread takes no events.
    const QDeadlineTimer limit(20000);
    while (!worker && !limit.hasExpired())
        QThread::msleep(1);
    QVERIFY(worker.load());
    QVERIFY(worker.load()->wait(20000));
    form.close();
    QVERIFY(!form.computing());
    SetCustCountWorkerHook({});

    LayoutGate gate;
    form.show();
    QVERIFY(form.ReadyfixCount(form.Grid));
    QCoreApplication::processEvents();
    QTRY_COMPARE(gate.entered.load(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(form.ProgressBar1->value(), 0);
    QCOMPARE(form.Grid->rowCount(), 0); // nor its layout
    QVERIFY(form.computing());

    gate.open = true;
    QVERIFY(settled(&form));
    QCOMPARE(form.ProgressBar1->value(), form.ProgressBar1->maximum());
    QCOMPARE(form.Grid->cell(cHead, rOffice), QStringLiteral("100.00"));
    QCOMPARE(prompts.messages(), QStringList());
}

void TestCustCount::aFailureOtherThanTheDatabaseEndsTheComputation_data()
{
    QTest::addColumn<bool>("beforeTheLayout");
    QTest::newRow("before the layout") << true;
    QTest::newRow("while filling the cells") << false;
}

// Whatever the worker meets, it ends and the window hears of it, as of a database that failed.
void TestCustCount::aFailureOtherThanTheDatabaseEndsTheComputation()
{
    QFETCH(bool, beforeTheLayout);
    DmFixture fx;
    fillCompany(fx);
    RecordingPrompts prompts;
    QVERIFY(OpenCustCountWindow());
    TfrmCustCount *form = openedWindow();
    QVERIFY(settled(form));
    const auto fail = [](const std::atomic<bool> &) { throw std::runtime_error("not a database error"); };
    if (beforeTheLayout)
        SetCustCountLayoutHook(fail);
    else
        SetCustCountWorkerHook(fail);
    const auto noHooks = qScopeGuard([] {
        SetCustCountLayoutHook({});
        SetCustCountWorkerHook({});
    });

    form->Button1Click();
    QVERIFY(settled(form));
    QVERIFY(form->Button1->isEnabled());
    if (beforeTheLayout) {
        QCOMPARE(form->Grid->rowCount(), 0); // no table rather than one that looks complete
    } else {
        QCOMPARE(form->lblStatus1->text(), QStringLiteral("统计中断：读取数据出现错误。"));
        QCOMPARE(form->Grid->rowCount(), kFixedRows + 3);
    }
    QVERIFY(!form->PageControl1->isTabVisible(form->PageControl1->indexOf(form->TabSheet3)));
    QCOMPARE(prompts.messages(), QStringList());

    // Opening a window then shows nothing.
    if (beforeTheLayout) {
        QVERIFY(!OpenCustCountWindow());
        QCOMPARE(prompts.messages(), QStringList());
    }
}

QTEST_MAIN(TestCustCount)
#include "tst_CustCount.moc"
