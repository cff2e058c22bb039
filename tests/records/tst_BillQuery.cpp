// The expense query window: the statement it builds, the six filters, both period ends,
// delete with its question and a refused delete, the shared sort direction, reloads after add
// and change, and several windows at once.
#include "DmFixture.h"
#include "EnvironmentScope.h"
#include "FakeOs.h"
#include "ModalDriver.h"
#include "RecordingPrompts.h"

#include "mainwindow/uMain.h"
#include "platform/db/DataSet.h"
#include "platform/grid/DBGridEh.h"
#include "platform/preview/TGlimmer.h"
#include "records/uBillInput.h"
#include "records/uBillQuery.h"
#include "reports/Preview.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

namespace {

// The fourth class, 00010001, is a level-1 child of 0001. filtersSelect uses it to show that a
// parent's name does not match bills of its child.
void addMasterData(DmFixture &fx)
{
    QVERIFY(fx.exec("Insert into TEmpClass (TypeCode, ParTypeCode, TypeName, nLeveal) Values"
                    "('0001','','行政部',0),('0002','','销售一部',0),('0003','','销售二部',0),('00010001','0001','车队',1)"));
    QVERIFY(fx.exec("Insert into TCustClass (TypeCode, ParTypeCode, TypeName, nLeveal) Values('0001','','办公费',0),('0002','','差旅费',0)"));
    QVERIFY(fx.exec("Insert into TFunc (FuncCode, FuncName) Values('01','文员')"));
    // 张三 belongs to 0001 and 李四 to 0002, which the combined employee-and-department filter row
    // relies on.
    QVERIFY(fx.exec("Insert into TEmployee (Code, UserName, TypeCode, FuncCode, ZZStu) Values"
                    "('00010001','张三','0001','01',1),('00020001','李四','0002','01',1)"));
}

void addBill(DmFixture &fx, const QString &when, const QString &depart, const QString &emp, const QString &cust,
             double total, const QString &contract = QStringLiteral("HT"), const QString &provider = QStringLiteral("滴滴出行"),
             const QString &pay = QStringLiteral("现金"), const QString &departName = QString())
{
    // The first arg call fills %1 to %4 and the arg(total) call fills %5. The four strings then
    // fill %6 to %9 in one pass, so a % inside a value is not taken as a placeholder. Only
    // contract and provider get their quotes doubled, so the pay style and department name passed
    // in must hold no quote.
    QVERIFY(fx.exec(QStringLiteral("Insert into TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total, ContractNo, Provider, "
                                   "PayStyle, DepartName) Values('%1','%2','%3','%4',%5,%6,%7,%8,'%9')")
                        .arg(when, depart, emp, cust)
                        .arg(total)
                        .arg(QLatin1Char('\'') + QString(contract).replace("'", "''") + QLatin1Char('\''),
                             QLatin1Char('\'') + QString(provider).replace("'", "''") + QLatin1Char('\''),
                             QLatin1Char('\'') + pay + QLatin1Char('\''), departName)));
}

// The IDs the window lists, in its order.
QList<int> listed(TfrmBillQuery &window)
{
    // The IDs are read in the dataset's current order, so after a sort this reflects the sorted
    // order.
    QList<int> ids;
    for (int r = 0; r < window.dsQuery->recordCount(); ++r)
        ids << window.dsQuery->value(r, window.dsQuery->fieldIndex(QStringLiteral("ID"))).toInt();
    return ids;
}

int idOf(DmFixture &fx, const QString &contract)
{
    // The contract is inserted unquoted into the statement, so this is used only with contracts
    // that hold no quote.
    return fx.value(QStringLiteral("Select ID from TBillDetail where ContractNo='%1'").arg(contract)).toInt();
}

void setPeriod(TfrmBillQuery &window, const QDate &from, const QDate &to)
{
    // The dates are only read when the next ReadyData or query runs.
    window.dtStart->setDate(from);
    window.dtEnd->setDate(to);
}

} // namespace

class TestBillQuery : public QObject {
    Q_OBJECT
private slots:
    // SortAscending is static and shared by all windows, and each title click changes it.
    // Resetting it before each test gives every test the same first sort direction.
    void init() { TfrmBillQuery::SortAscending = false; }

    void statementOfThePeriod();
    void filterPieces_data();
    void filterPieces();
    void filtersSelect_data();
    void filtersSelect();
    void periodEnds();
    void gridColumnsAndFooters();
    void failedQueryShowsAnEmptyGrid();
    void deleteAsksAndReportsARefusal();
    void sortDirectionIsSharedByColumnsAndWindows();
    void reloadAfterAddAndChangeIgnoresTheFilters();
    void menuOpensOneMoreWindowEachTime();
    void exportsAndPrintsTheList();
};

void TestBillQuery::statementOfThePeriod()
{
    DmFixture fx;
    RecordingPrompts prompts;
    TfrmBillQuery window;
    // The default period runs from 91 days back through today.
    QCOMPARE(window.dtStart->date(), QDate::currentDate().addDays(-91));
    QCOMPARE(window.dtEnd->date(), QDate::currentDate());
    setPeriod(window, QDate(2024, 1, 1), QDate(2024, 3, 31));
    QVERIFY(window.ReadyData(QString()));
    // The end day is turned into "before the next day", so 2024-03-31 becomes <#2024-04-01# and
    // the whole last day is included. The text is compared character for character, including the
    // double space after 1=1 and the missing space before the second "and".
    QCOMPARE(window.dsQuery->commandText(),
             QStringLiteral("Select * from TBillDetail where 1=1  and OcrDate>=#2024-01-01#and OcrDate<#2024-04-01# Order by ID Desc"));
}

void TestBillQuery::filterPieces_data()
{
    QTest::addColumn<QStringList>("boxes"); // class, emp, cust, contract, provider, pay
    QTest::addColumn<QString>("filter");
    // The department, employee and category pieces search the master tables by name and match on
    // the codes, so they follow the current master names, not the names stored on the bill.
    const QString depart = " and DepartCode in (Select TypeCode from TEmpClass where TypeName Like '%行政%')";
    const QString emp = " and EMPID in (Select [Code] from TEmployee where UserName Like '%张%')";
    const QString cust = " and CustCode in (Select TypeCode from TCustClass where TypeName Like '%办公%')";
    // The two spaces before Like are part of the expected text.
    const QString contract = " and ContractNo  Like '%HT%'";
    const QString provider = " and Provider  Like '%滴滴%'";
    const QString pay = " and PayStyle  Like '%现金%'";
    QTest::newRow("none") << QStringList{"", "", "", "", "", ""} << "";
    QTest::newRow("department") << QStringList{"行政", "", "", "", "", ""} << depart;
    QTest::newRow("employee") << QStringList{"", "张", "", "", "", ""} << emp;
    QTest::newRow("category") << QStringList{"", "", "办公", "", "", ""} << cust;
    QTest::newRow("contract") << QStringList{"", "", "", "HT", "", ""} << contract;
    QTest::newRow("counterparty") << QStringList{"", "", "", "", "滴滴", ""} << provider;
    QTest::newRow("payment") << QStringList{"", "", "", "", "", "现金"} << pay;
    QTest::newRow("all six in their order") << QStringList{"行政", "张", "办公", "HT", "滴滴", "现金"}
                                            << depart + emp + cust + contract + provider + pay;
    // The quote is doubled inside the Like literal, so the statement stays valid and matches
    // O'Neil as written.
    QTest::newRow("a quote is doubled") << QStringList{"", "", "", "", "O'Neil", ""} << " and Provider  Like '%O''Neil%'";
    QTest::newRow("spaces are kept as typed") << QStringList{"", "", "", " ", "", ""} << " and ContractNo  Like '% %'";
}

void TestBillQuery::filterPieces()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, filter);
    DmFixture fx;
    RecordingPrompts prompts;
    TfrmBillQuery window;
    // The box order here must match the order of the row strings in the data function.
    QLineEdit *edits[] = {window.EditClass, window.EditEmp, window.EditCustType, window.EditContractNo, window.EditProvider, window.EditPayStyle};
    for (int i = 0; i < 6; ++i)
        edits[i]->setText(boxes.at(i));
    QCOMPARE(window.FilterText(), filter);
    window.cmdQueryClick();
    // An active dataset shows the statement built from the pieces ran without error.
    QVERIFY(window.dsQuery->active()); // every piece runs
    QVERIFY(window.dsQuery->commandText().endsWith(filter + QStringLiteral(" Order by ID Desc")));
}

void TestBillQuery::filtersSelect_data()
{
    QTest::addColumn<QStringList>("boxes"); // class, emp, cust, contract, provider, pay
    QTest::addColumn<QStringList>("contracts");
    // Bills C1 to C5 are dated 1 to 5 February and listed by ID descending, so C5 comes first. 销售
    // matches departments 0002 and 0003, which gives C4, C3 and C2.
    QTest::newRow("department name matching several departments") << QStringList{"销售", "", "", "", "", ""} << QStringList{"C4", "C3", "C2"};
    // C1's stored DepartName differs from its master name, and only the master name is searched.
    QTest::newRow("by the master name, not the stored one") << QStringList{"行政", "", "", "", "", ""} << QStringList{"C1"};
    // 车 matches only the child class 00010001, which gives C5. Filtering by the parent name 行政
    // does not include C5 either.
    QTest::newRow("sub-department not included") << QStringList{"车", "", "", "", "", ""} << QStringList{"C5"};
    // 李四's only bill, C2, is in department 0002, so adding 行政 leaves nothing.
    QTest::newRow("employee and department must both match") << QStringList{"行政", "李", "", "", "", ""} << QStringList{};
    QTest::newRow("employee") << QStringList{"", "李", "", "", "", ""} << QStringList{"C2"};
    QTest::newRow("category") << QStringList{"", "", "差旅", "", "", ""} << QStringList{"C3", "C2"};
    QTest::newRow("a quote matches literally") << QStringList{"", "", "", "", "O'Neil", ""} << QStringList{"C4"};
    // % in a box is passed into Like unescaped, so C% matches every contract.
    QTest::newRow("% is a wildcard") << QStringList{"", "", "", "C%", "", ""} << QStringList{"C5", "C4", "C3", "C2", "C1"};
    QTest::newRow("payment") << QStringList{"", "", "", "", "", "转账"} << QStringList{"C4"};
}

void TestBillQuery::filtersSelect()
{
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, contracts);
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    // C1 is stored with a department name that differs from its master name.
    addBill(fx, "2024-02-01 08:00:00", "0001", "00010001", "0001", 1, "C1", "滴滴出行", "现金", "旧行政部名");
    addBill(fx, "2024-02-02 08:00:00", "0002", "00020001", "0002", 2, "C2");
    addBill(fx, "2024-02-03 08:00:00", "0003", "", "0002", 3, "C3");
    addBill(fx, "2024-02-04 08:00:00", "0002", "", "0001", 4, "C4", "O'Neil 商行", "转账");
    addBill(fx, "2024-02-05 08:00:00", "00010001", "", "0001", 5, "C5");
    TfrmBillQuery window;
    setPeriod(window, QDate(2024, 2, 1), QDate(2024, 2, 29));
    QLineEdit *edits[] = {window.EditClass, window.EditEmp, window.EditCustType, window.EditContractNo, window.EditProvider, window.EditPayStyle};
    for (int i = 0; i < 6; ++i)
        edits[i]->setText(boxes.at(i));
    // Enter in a filter box runs the query; F4 opens its picker instead.
    {
        ModalDriver picker;
        picker.whenOpens();
        QTest::keyClick(window.EditCustType, Qt::Key_F4);
        QVERIFY(picker.settle());
        QVERIFY(picker.seen());
    }
    // Enter here runs the query with all six boxes. The picker above was closed without changing
    // the category box.
    QTest::keyClick(window.EditPayStyle, Qt::Key_Return);
    QStringList found;
    for (int r = 0; r < window.dsQuery->recordCount(); ++r)
        found << window.dsQuery->value(r, window.dsQuery->fieldIndex(QStringLiteral("ContractNo"))).toString();
    QCOMPARE(found, contracts);
    // No message shows that the built statement ran.
    QVERIFY(prompts.messages().isEmpty());
}

void TestBillQuery::periodEnds()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addBill(fx, "2024-01-31 23:59:59", "0001", "", "0001", 1, "before");
    // The period includes 1 February from 00:00:00 and 29 February up to 23:59:59. The bills one
    // second either side are left out.
    addBill(fx, "2024-02-01 00:00:00", "0001", "", "0001", 1, "first");
    addBill(fx, "2024-02-29 23:59:59", "0001", "", "0001", 1, "last");
    addBill(fx, "2024-03-01 00:00:00", "0001", "", "0001", 1, "after");
    TfrmBillQuery window;
    setPeriod(window, QDate(2024, 2, 1), QDate(2024, 2, 29));
    QVERIFY(window.ReadyData(QString()));
    // The IDs are in descending order, so the later insert "last" comes before "first".
    QCOMPARE(listed(window), (QList<int>{idOf(fx, "last"), idOf(fx, "first")}));
    setPeriod(window, QDate(2024, 2, 29), QDate(2024, 2, 1));
    QVERIFY(window.ReadyData(QString()));
    // A start after the end gives no rows and no error, and ReadyData still returns true.
    QVERIFY(listed(window).isEmpty());
}

void TestBillQuery::gridColumnsAndFooters()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addBill(fx, QDate::currentDate().toString("yyyy-MM-dd 10:00:00"), "0001", "", "0001", 0.1, "A");
    addBill(fx, QDate::currentDate().toString("yyyy-MM-dd 11:00:00"), "0001", "", "0001", 0.2, "B");
    addBill(fx, QDate::currentDate().addDays(-91).toString("yyyy-MM-dd 00:00:00"), "0001", "", "0001", 2.675, "C");
    // "C", at 00:00 of the first day, is inside the default period, and "too old", at the last
    // second of the day before, is outside it.
    addBill(fx, QDate::currentDate().addDays(-92).toString("yyyy-MM-dd 23:59:59"), "0001", "", "0001", 100, "too old");
    TfrmBillQuery window;
    QVERIFY(window.ReadyData(QString()));
    DBGridEh *grid = window.DBGridEh1;
    QCOMPARE(grid->columns().size(), 13);
    QStringList hidden;
    for (int i = 0; i < grid->columns().size(); ++i)
        if (grid->isColumnHidden(i))
            hidden << grid->columns().at(i).fieldName;
    // Of the 13 columns, only the three code columns are hidden.
    QCOMPARE(hidden, (QStringList{"DepartCode", "EmpID", "CustCode"}));
    QCOMPARE(grid->footerText(0), QStringLiteral("合计"));
    QCOMPARE(grid->footerText(2), QStringLiteral("3条"));
    // Column 10 is the Total column. Its footer sums 0.1 + 0.2 + 2.675 = 2.975 and shows 2.98, and
    // column 2 shows the row count.
    QCOMPARE(grid->footerText(10), QStringLiteral("2.98"));
    // Newest first: C (91 days back), B, A.
    QCOMPARE(grid->displayText(0, 1), QDate::currentDate().addDays(-91).toString("yyyy-MM-dd"));
    // A single amount is also shown with two decimals, rounded: 2.675 shows as 2.68.
    QCOMPARE(grid->displayText(0, 10), QStringLiteral("2.68"));
    QCOMPARE(grid->displayText(2, 1), QDate::currentDate().toString("yyyy-MM-dd"));
}

void TestBillQuery::failedQueryShowsAnEmptyGrid()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addBill(fx, QDate::currentDate().toString("yyyy-MM-dd 09:00:00"), "0001", "", "0001", 1, "A");
    TfrmBillQuery window;
    window.EditContractNo->setText(QStringLiteral("x"));
    // ReadyData uses only the period and the piece passed to it, not the filter boxes. That is why
    // the 'x' in the contract box does not hide bill "A".
    QVERIFY(window.ReadyData(QString()));
    QCOMPARE(window.DBGridEh1->model()->rowCount(), 1);
    // A piece that breaks the statement (here a misspelled column) fails loudly.
    QVERIFY(!window.ReadyData(QStringLiteral(" and \"NoSuchColumn\"=1")));
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("读取本地数据发生错误！")});
    QVERIFY(!window.dsQuery->active());
    // The failure leaves the dataset closed and the grid empty, and the filter boxes keep their
    // text.
    QCOMPARE(window.DBGridEh1->model()->rowCount(), 0);
    QCOMPARE(window.EditContractNo->text(), QStringLiteral("x"));
    // Sorting, changing and deleting have nothing to act on.
    window.DBGridEh1TitleClick(2);
    window.cmdRegClick();
    window.Button2Click();
    // prompts.shown counts every prompt, including questions, so the only one is the read error.
    QCOMPARE(prompts.shown.size(), 1);
    // The title click did not change the shared sort direction.
    QVERIFY(!TfrmBillQuery::SortAscending);
    // The first query failing: no window.
    QVERIFY(fx.exec("ALTER TABLE TBillDetail RENAME TO TGone"));
    QVERIFY(!OpenBillQuery());
    // OpenBillQuery returns false when its first query fails, and adds a second read error.
    QCOMPARE(prompts.messages().size(), 2);
}

void TestBillQuery::deleteAsksAndReportsARefusal()
{
    DmFixture fx;
    RecordingPrompts prompts;
    const QString today = QDate::currentDate().toString("yyyy-MM-dd 09:00:00");
    addBill(fx, today, "0001", "", "0001", 10, "A");
    addBill(fx, today, "0001", "", "0001", 20, "B");
    TfrmBillQuery window;
    QVERIFY(window.ReadyData(QString()));
    // The delete acts on the current row, so first() makes B, which has the higher ID, the one
    // deleted.
    window.dsQuery->first(); // B, the newest

    prompts.confirmAnswers.enqueue(false);
    window.Button2Click();
    QCOMPARE(prompts.texts(QStringLiteral("confirm")), QStringList{QStringLiteral("您确认删除选定的费用记录吗？")});
    // Deleting data: No is the default answer.
    QCOMPARE(prompts.deleteQuestions(), QStringList{QStringLiteral("您确认删除选定的费用记录吗？")});
    QCOMPARE(listed(window).size(), 2);

    QVERIFY(fx.exec("CREATE TRIGGER refuse BEFORE DELETE ON TBillDetail BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The refused delete asks again. With the answer queue now empty the deletion goes ahead to
    // the database, where the trigger stops it.
    window.Button2Click();
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("删除数据发生错误！")});
    QCOMPARE(listed(window).size(), 2);
    QCOMPARE(fx.value(QStringLiteral("Select Count(*) from TBillDetail")), QStringLiteral("2"));

    QVERIFY(fx.exec("DROP TRIGGER refuse"));
    window.Button2Click();
    // The current row is still B, so B is the one deleted, and the window lists only A.
    QCOMPARE(listed(window), QList<int>{idOf(fx, "A")});
    QCOMPARE(fx.value(QStringLiteral("Select Count(*) from TBillDetail")), QStringLiteral("1"));
    QCOMPARE(window.DBGridEh1->footerText(2), QStringLiteral("1条"));
    // The footers are recomputed after the delete: 1 row with a sum of 10.00.
    QCOMPARE(window.DBGridEh1->footerText(10), QStringLiteral("10.00"));
    window.Button2Click();
    QVERIFY(listed(window).isEmpty());
    const int asked = prompts.texts(QStringLiteral("confirm")).size();
    // With no rows left, Button2Click asks nothing.
    window.Button2Click(); // no rows: nothing
    QCOMPARE(prompts.texts(QStringLiteral("confirm")).size(), asked);
}

void TestBillQuery::sortDirectionIsSharedByColumnsAndWindows()
{
    DmFixture fx;
    RecordingPrompts prompts;
    const QString today = QDate::currentDate().toString("yyyy-MM-dd 09:00:00");
    // The last argument sets DepartName, which gives column 5 the three names whose pinyin order
    // is tested below.
    addBill(fx, today, "0001", "", "0001", 30, "A", "b", "现金", "张三");
    addBill(fx, today, "0001", "", "0001", 10, "B", "a", "现金", "阿明");
    addBill(fx, today, "0001", "", "0001", 20, "C", "c", "现金", "李四");
    TfrmBillQuery first, second;
    QVERIFY(first.ReadyData(QString()));
    QVERIFY(second.ReadyData(QString()));
    // 10 and 5 are the grid indexes of the Total and DepartName columns.
    const int total = 10, department = 5;
    auto totals = [](TfrmBillQuery &w) {
        QList<double> list;
        for (int r = 0; r < w.dsQuery->recordCount(); ++r)
            list << w.dsQuery->value(r, w.dsQuery->fieldIndex(QStringLiteral("Total"))).toDouble();
        return list;
    };
    // Every title click flips the shared SortAscending and sorts by the new value. Starting from
    // false, the first click sorts ascending.
    first.DBGridEh1TitleClick(total); // ascending
    QCOMPARE(totals(first), (QList<double>{10, 20, 30}));
    // The marker is Down for ascending and Up for descending.
    QCOMPARE(first.DBGridEh1->sortMarker(total), SortMarker::Down);
    first.DBGridEh1TitleClick(total); // descending
    QCOMPARE(totals(first), (QList<double>{30, 20, 10}));
    QCOMPARE(first.DBGridEh1->sortMarker(total), SortMarker::Up);
    first.DBGridEh1TitleClick(department); // ascending, whatever the column: pinyin order
    // The pinyin order of the department names is 阿明, 李四, 张三, and their totals are 10, 20, 30.
    QCOMPARE(totals(first), (QList<double>{10, 20, 30}));
    // The first window left SortAscending true, so this window's first click flips it to
    // descending.
    second.DBGridEh1TitleClick(total); // the other window goes on: descending
    QCOMPARE(totals(second), (QList<double>{30, 20, 10}));
    QCOMPARE(second.DBGridEh1->sortMarker(total), SortMarker::Up);
    // A new query gives the statement's order again.
    QVERIFY(first.ReadyData(QString()));
    // ReadyData drops the grid sort and goes back to ID descending: C, B, A, with totals 20, 10,
    // 30.
    QCOMPARE(totals(first), (QList<double>{20, 10, 30}));
}

void TestBillQuery::reloadAfterAddAndChangeIgnoresTheFilters()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd 09:00:00");
    addBill(fx, today, "0001", "", "0001", 10, "A");
    addBill(fx, today, "0002", "", "0001", 20, "B");
    TfrmBillQuery window;
    window.EditClass->setText(QStringLiteral("行政"));
    // The 行政 filter lists only A, because B is in department 0002.
    window.cmdQueryClick();
    QCOMPARE(listed(window), QList<int>{idOf(fx, "A")});

    ModalDriver modal;
    // The handler runs inside the editor's modal loop. A failing QCOMPARE here returns from the
    // lambda only.
    modal.whenOpens<TfrmBillInput>([](TfrmBillInput *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("修改费用发生记录"));
        dialog->EditTotal->setText(QStringLiteral("11"));
        dialog->cmdReg->click();
    });
    // cmdRegClick opens the editor on the current row, A, as a change.
    window.cmdRegClick();
    QVERIFY(modal.seen());
    // After a saved change the window reloads the whole period, so B shows again although the 行政
    // filter stays in its box.
    QCOMPARE(listed(window).size(), 2); // the whole period again
    QCOMPARE(window.EditClass->text(), QStringLiteral("行政"));
    QCOMPARE(fx.value(QStringLiteral("Select Total from TBillDetail where ContractNo='A'")).toDouble(), 11.0);

    modal.whenOpens<TfrmBillInput>([](TfrmBillInput *dialog) {
        dialog->SelCustCode = QStringLiteral("0001");
        dialog->SelDepartCode = QStringLiteral("0001");
        dialog->EditContractNo->setText(QStringLiteral("NEW"));
        dialog->cmdReg->click();
    });
    // The filtered query is run again first, so the reload after the add can be seen: 1 row before
    // it, 3 after.
    window.cmdQueryClick();
    QCOMPARE(listed(window).size(), 1);
    window.Button1Click();
    QVERIFY(modal.seen());
    // The new bill has the highest ID, so it is listed first.
    QCOMPARE(listed(window).first(), idOf(fx, "NEW"));
    QCOMPARE(listed(window).size(), 3);

    // Cancelled editors change nothing and reload nothing.
    modal.whenOpens<TfrmBillInput>([](TfrmBillInput *dialog) { dialog->cmdClose->click(); });
    window.cmdQueryClick();
    // NEW was stored in department 0001, so the 行政 filter keeps it.
    QCOMPARE(listed(window), (QList<int>{idOf(fx, "NEW"), idOf(fx, "A")}));
    window.Button1Click();
    QVERIFY(modal.seen());
    // A cancelled add leaves the filtered list as it was, with no reload.
    QCOMPARE(listed(window), (QList<int>{idOf(fx, "NEW"), idOf(fx, "A")}));
}

void TestBillQuery::menuOpensOneMoreWindowEachTime()
{
    DmFixture fx;
    RecordingPrompts prompts;
    TfrmMain main;
    // Each menu call adds a new subwindow with its own query window, and never reuses an existing
    // one.
    main.N12Click();
    main.N12Click();
    const QList<QMdiSubWindow *> children = main.mdiArea()->subWindowList();
    QCOMPARE(children.size(), 2);
    QVERIFY(qobject_cast<TfrmBillQuery *>(children.at(0)->widget()));
    QVERIFY(children.at(0)->widget() != children.at(1)->widget());
    QPointer<QWidget> first = children.at(0)->widget();
    qobject_cast<TfrmBillQuery *>(first.data())->cmdClose->click();
    // The window is freed and its subwindow removed after the click returns, so both checks wait.
    QTRY_VERIFY(first.isNull()); // a closed window frees itself
    QTRY_COMPARE(main.mdiArea()->subWindowList().size(), 1);
}

void TestBillQuery::exportsAndPrintsTheList()
{
    DmFixture fx;
    RecordingPrompts prompts;
    // FakeOs records the openDocument requests instead of opening anything, and HomeScope provides
    // the folder whose files are listed below.
    FakeOs os;
    HomeScope home;
    const QString today = QDate::currentDate().toString("yyyy-MM-dd 09:00:00");
    addBill(fx, today, "0001", "", "0001", 10, "00123");
    addBill(fx, today, "0001", "", "0001", 20.5, "B");
    // The window inside the main window, as the menu opens it.
    TfrmMain main;
    main.N12Click();
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    TfrmBillQuery &window = *qobject_cast<TfrmBillQuery *>(main.mdiArea()->subWindowList().first()->widget());

    // An empty title: the workbook is named after the query window's caption (not the main
    // window's) and opened.
    window.Button3Click();
    QCOMPARE(home.files().size(), 1);
    QVERIFY2(home.files().first().startsWith(QStringLiteral("费用单据查询 ")), qPrintable(home.files().first()));
    QCOMPARE(os.targets(QStringLiteral("openDocument")), QStringList{home.exportFolder() + u'/' + home.files().first()});
    // The export leaves the dataset positioned at its end.
    QVERIFY(window.dsQuery->eof());
    QVERIFY(prompts.messages().isEmpty());

    // Print: the preview gets the caption as its title and the rows with the footer.
    ModalDriver modal;
    modal.whenOpens<TfrmPreview>([](TfrmPreview *preview) {
        QCOMPARE(preview->Glimmer->pCaption(), QStringLiteral("费用单据查询"));
        QCOMPARE(preview->Glimmer->pDataRowCount(), 2);
        // The contract 00123 keeps its leading zeros in the preview.
        QCOMPARE(preview->Glimmer->cellText(2, 1), QStringLiteral("00123"));
        QCOMPARE(preview->Glimmer->cellText(0, 2), QStringLiteral("合计"));
        // The footer row holds the label and the sum 10 + 20.5, shown as 30.50.
        QCOMPARE(preview->Glimmer->cellText(10, 2), QStringLiteral("30.50"));
        // GlimmerReturn closes the preview, so Button4Click returns.
        preview->GlimmerReturn();
    });
    window.Button4Click();
    QVERIFY(modal.seen());
    QCOMPARE(modal.title(), QStringLiteral("打印预览窗口"));
}

QTEST_MAIN(TestBillQuery)
#include "tst_BillQuery.moc"
