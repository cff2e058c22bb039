// The records behind a cell of the basic table (the list's sum is the cell, on the
// demonstration company and on random ones), the note that the tables are out of date after a
// change from that list, and the reconciliation of the allocation table.
#include "DmFixture.h"
#include "EnvironmentScope.h"
#include "FakeOs.h"
#include "ModalDriver.h"
#include "RandomCompany.h"
#include "RecordingPrompts.h"
#include "SheetReadBack.h"

#include "allocation/uCellExplain.h"
#include "allocation/uCellRecords.h"
#include "allocation/uCustCount.h"
#include "platform/db/DataSet.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/StringTableModel.h"
#include "platform/grid/TStringAlignGrid.h"
#include "records/uBillInput.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// The note both status labels show after a change made from a record list; each table's next
// computation clears its own label.
const QString kOutOfDate = QStringLiteral("数据已变更，请重新统计");
constexpr int kTotalColumn = 10; // 金额 in the list

// The first of this month less one day, so on any day of March this is the last day of February.
QDate lastMonthEnd()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1).addDays(-1);
}
QDate lastMonthStart()
{
    return QDate(lastMonthEnd().year(), lastMonthEnd().month(), 1);
}

// Waits up to 60 s for the window's computation to finish; false on timeout.
bool settled(TfrmCustCount *form)
{
    return QTest::qWaitFor([form] { return !form->computing(); }, 60000);
}

// A window whose basic table (and, when asked, allocation table) is computed for a period.
std::unique_ptr<TfrmCustCount> computedWindow(const QDate &first, const QDate &last, bool includeSub, bool allocation = false)
{
    auto form = std::make_unique<TfrmCustCount>();
    form->dtStart->setDate(first);
    form->dtend->setDate(last);
    form->chkIncludeSub->setChecked(includeSub);
    // A refused start or a timeout yields null, which every caller tests with QVERIFY.
    if (!form->ReadyfixCount(form->Grid) || !settled(form.get()))
        return nullptr;
    if (allocation) {
        // The allocation table is computed only after the basic one has settled.
        form->cmdRegClick();
        if (!settled(form.get()))
            return nullptr;
    }
    return form;
}

// Opens the list of every non-zero cell and compares its footer sum with the cell; returns
// the first cell that differs ("" when none) and counts the cells looked at.
QString firstCellUnlikeItsList(TfrmCustCount &form, int &nonZero)
{
    // Fixed rows and columns hold codes and titles; only the cells past them are data.
    const TStringAlignGrid *grid = form.Grid;
    for (int row = grid->fixedRows(); row < grid->rowCount(); ++row)
        for (int column = grid->fixedCols(); column < grid->columnCount(); ++column) {
            const QString cell = grid->cell(column, row);
            // Cells are compared as text, so the footer must be formatted exactly as the grid
            // formats a cell.
            if (cell == QLatin1String("0.00"))
                continue;
            ++nonZero;
            // Deleted at the end of each step; a null result gives "no list", which differs from
            // any non-zero cell.
            std::unique_ptr<QWidget> window(form.ShowCellRecords(column, row));
            auto *records = qobject_cast<TfrmCellRecords *>(window.get());
            const QString footer = records ? records->DBGridEh1->footerText(kTotalColumn) : QStringLiteral("no list");
            // Names the category and column codes, the column title, both sums and the list's
            // condition, enough to find the cell again.
            if (footer != cell)
                return QStringLiteral("category %1, column %2 (%3): cell %4, list %5 — %6")
                    .arg(grid->cell(0, row), grid->cell(column, 0), form.getColTitle(grid, column), cell, footer,
                         records ? records->condition() : QString());
        }
    return QString();
}

// Departments 总部 (0001) with 财务组 (00010001); the employee 王五 shares 财务组's code, so
// 财务组's 李四 is listed twice and 财务组's column shows 王五's allocation. Categories 办公费
// (0001) with 打印费 (00010001) below it, 差旅费 (0002) and 房租 (0003). Last month:
//   办公费 100, 打印费 10, 差旅费 80, 房租 300 (and 999 the month after);
//   allocated 办公费 50 + 50, 打印费 10, 差旅费 60 + 40 (over by 20), 房租 100 (under by 200).
void fillReconcileCompany(const DmFixture &fx)
{
    // The fifth day of last month at 10:00 lies inside the period, three days after its end
    // outside it, so the 999 must never be counted.
    const QString day = lastMonthStart().addDays(4).toString(QStringLiteral("yyyy-MM-dd 10:00:00"));
    const QString later = lastMonthEnd().addDays(3).toString(QStringLiteral("yyyy-MM-dd 10:00:00"));
    QVERIFY(fx.exec("Insert into TFunc (FuncCode, FuncName) Values ('01', '经理'), ('02', '职员')"));
    QVERIFY(fx.exec("Insert into TEmpClass (TypeCode, TypeName, ParTypeCode, nLeveal) Values "
                    "('0001', '总部', '', 0), ('00010001', '财务组', '0001', 1)"));
    QVERIFY(fx.exec("Insert into TEmployee (Code, UserName, ZZStu, TypeCode, FuncCode) Values "
                    "('00010001', '王五', 1, '0001', '01'), ('000100010001', '李四', 1, '00010001', '02')"));
    QVERIFY(fx.exec("Insert into TCustClass (TypeCode, TypeName, ParTypeCode, nLeveal) Values "
                    "('0001', '办公费', '', 0), ('00010001', '打印费', '0001', 1), ('0002', '差旅费', '', 0), "
                    "('0003', '房租', '', 0)"));
    const QString bill = QStringLiteral("Insert into TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total) "
                                        "Values ('%1', '%2', '%3', '%4', %5)");
    QVERIFY(fx.exec(bill.arg(day, "0001", "", "0001", "100")));
    QVERIFY(fx.exec(bill.arg(day, "0001", "", "00010001", "10")));
    QVERIFY(fx.exec(bill.arg(day, "00010001", "000100010001", "0002", "80")));
    QVERIFY(fx.exec(bill.arg(day, "0001", "", "0003", "300")));
    QVERIFY(fx.exec(bill.arg(later, "0001", "", "0003", "999")));
    // 经理 on 办公费 takes half of 总部's 办公费 100, that is 50, which with 职员's 50 allocates 办公费 in full.
    QVERIFY(fx.exec("Insert into TFormula (FuncCode, CustTypeCode, Formula) Values "
                    "('01', '0001', '{COUNT 0001:总部 0001:办公费}*0.5'), ('02', '0001', '50'), "
                    "('02', '00010001', '10'), ('01', '0002', '60'), ('02', '0002', '40'), ('01', '0003', '100')"));
}

int rowOf(const TStringAlignGrid *grid, const QString &code)
{
    for (int row = grid->fixedRows(); row < grid->rowCount(); ++row)
        if (grid->cell(0, row) == code)
            return row;
    return -1;
}

// With the reconciliation ticked these are total, allocated and difference.
QStringList lastThree(const TStringAlignGrid *grid, int row)
{
    const int n = grid->columnCount();
    return {grid->cell(n - 3, row), grid->cell(n - 2, row), grid->cell(n - 1, row)};
}

} // namespace

class TestCellRecords : public QObject {
    Q_OBJECT
private slots:
    void listSumIsTheCellOnTheDemonstrationCompany_data();
    void listSumIsTheCellOnTheDemonstrationCompany();
    void listSumIsTheCellOnRandomCompanies();
    void listOfOneCell();
    void changeFromTheListMarksTheTablesOutOfDate_data();
    void changeFromTheListMarksTheTablesOutOfDate();
    void reconciliation_data();
    void reconciliation();
    void reconciliationColumnsGoAndComeBack();
    void allocationCellExplainedAndFormulasCheckedFirst();
};

void TestCellRecords::listSumIsTheCellOnTheDemonstrationCompany_data()
{
    QTest::addColumn<bool>("includeSub");
    QTest::newRow("exact categories and departments") << false;
    QTest::newRow("with everything below") << true;
}

void TestCellRecords::listSumIsTheCellOnTheDemonstrationCompany()
{
    QFETCH(bool, includeSub);
    DmFixture fx(TempProgramFolder::WithDemoData);
    RecordingPrompts prompts;
    // The demonstration's three months.
    const QDate today = QDate::currentDate();
    // From the first day two months back to today: three calendar months.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-2);
    const auto form = computedWindow(first, today, includeSub);
    QVERIFY(form);
    int nonZero = 0;
    const QString difference = firstCellUnlikeItsList(*form, nonZero);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(nonZero > 20); // the demonstration has expenses in many cells
    // The whole run must raise no message.
    QCOMPARE(prompts.messages(), QStringList());
}

void TestCellRecords::listSumIsTheCellOnRandomCompanies()
{
    DmFixture fx;
    RecordingPrompts prompts;
    // SQLite stops syncing to disk, so the forty refills run faster.
    QVERIFY(fx.exec(QStringLiteral("PRAGMA synchronous = OFF")));
    const QStringList tables = {QStringLiteral("TBillDetail"), QStringLiteral("TFormula"), QStringLiteral("TEmployee"),
                                QStringLiteral("TFunc"), QStringLiteral("TEmpClass"), QStringLiteral("TCustClass")};
    int nonZero = 0;
    for (int seed = 1; seed <= 40; ++seed) {
        // Every table is emptied, so each seed builds its company from nothing.
        for (const QString &table : tables)
            QVERIFY(fx.exec(QStringLiteral("DELETE FROM ") + table));
        for (const QString &sql : RandomCompany(unsigned(seed)).statements())
            QVERIFY2(fx.exec(sql), qPrintable(QStringLiteral("seed %1").arg(seed)));
        for (const bool includeSub : {false, true}) {
            const auto form = computedWindow(QDate(2024, 3, 1), QDate(2024, 3, 31), includeSub);
            QVERIFY2(form, qPrintable(QStringLiteral("seed %1").arg(seed)));
            const QString difference = firstCellUnlikeItsList(*form, nonZero);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("seed %1, %2: ").arg(seed).arg(includeSub) + difference));
        }
    }
    // Counted over all seeds and both modes, so the random companies must fill a fair number of
    // cells.
    QVERIFY(nonZero > 100);
}

void TestCellRecords::listOfOneCell()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillReconcileCompany(fx);
    const auto form = computedWindow(lastMonthStart(), lastMonthEnd(), false);
    QVERIFY(form);
    const TStringAlignGrid *grid = form->Grid;
    const int office = rowOf(grid, QStringLiteral("0001"));
    // The first data column belongs to 总部, whose code header row 0 shows.
    const int head = grid->fixedCols(); // 总部
    QCOMPARE(grid->cell(head, 0), QStringLiteral("0001"));
    QCOMPARE(grid->cell(head, office), QStringLiteral("100.00"));

    // The popup item opens the current cell's list, under the category and the column.
    form->Grid->setCurrentIndex(form->Grid->model()->index(office, head));
    QAction *item = form->findChild<QAction *>(QStringLiteral("N3"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("查看明细"));
    QVERIFY(form->PopupMenu1->actions().contains(item));
    // Counting top-level windows proves that the item opens exactly one new window.
    const int before = QApplication::topLevelWidgets().size();
    item->trigger();
    TfrmCellRecords *records = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TfrmCellRecords *>(w))
            records = r;
    QVERIFY(records);
    // Takes ownership, so the list window is deleted when the test ends.
    const std::unique_ptr<QWidget> owner(records);
    QCOMPARE(QApplication::topLevelWidgets().size(), before + 1);
    QCOMPARE(records->windowTitle(), QStringLiteral("费用明细 – 办公费 / 总部"));
    QCOMPARE(records->dsQuery->recordCount(), 1);
    // Column 2's footer counts the records: one here.
    QCOMPARE(records->DBGridEh1->footerText(2), QStringLiteral("1条"));
    QCOMPARE(records->DBGridEh1->footerText(kTotalColumn), QStringLiteral("100.00"));

    // Only data cells of a finished table have a list.
    QVERIFY(!form->ShowCellRecords(head, grid->fixedRows() - 1));
    QVERIFY(!form->ShowCellRecords(grid->fixedCols() - 1, office));
    QVERIFY(!form->ShowCellRecords(grid->columnCount(), office));
}

void TestCellRecords::changeFromTheListMarksTheTablesOutOfDate_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("marked");
    QTest::newRow("changed through the entry dialog") << "change" << true;
    QTest::newRow("entry dialog cancelled") << "cancel" << false;
    QTest::newRow("deleted") << "delete" << true;
    QTest::newRow("delete declined") << "keep" << false;
}

void TestCellRecords::changeFromTheListMarksTheTablesOutOfDate()
{
    QFETCH(QString, action);
    QFETCH(bool, marked);
    DmFixture fx;
    RecordingPrompts prompts;
    fillReconcileCompany(fx);
    const auto form = computedWindow(lastMonthStart(), lastMonthEnd(), false, true);
    QVERIFY(form);
    const int office = rowOf(form->Grid, QStringLiteral("0001"));
    // 总部's 办公费 list, opened after both tables are computed, so both labels can take the note.
    auto *records = qobject_cast<TfrmCellRecords *>(form->ShowCellRecords(form->Grid->fixedCols(), office));
    QVERIFY(records);
    const std::unique_ptr<QWidget> owner(records);

    ModalDriver modal;
    if (action == QLatin1String("change") || action == QLatin1String("cancel")) {
        // Answers the modal entry dialog as it opens: the amount becomes 150, then it is saved or
        // closed.
        modal.whenOpens<TfrmBillInput>([action](TfrmBillInput *dialog) {
            dialog->EditTotal->setText(QStringLiteral("150"));
            (action == QLatin1String("change") ? dialog->cmdReg : dialog->cmdClose)->click();
        });
        records->cmdReg->click();
        QVERIFY(modal.seen());
    } else {
        // The queued answer is what the confirmation returns: true deletes, false keeps.
        prompts.confirmAnswers.enqueue(action == QLatin1String("delete"));
        records->Button2->click();
    }
    const QString expected = marked ? kOutOfDate : QString();
    QCOMPARE(form->lblStatus1->text(), expected);
    QCOMPARE(form->lblStatus2->text(), expected);
    // The list reads its records again: 150 after the change, 0 after the delete, otherwise still
    // 100.
    const QString listed = action == QLatin1String("change") ? QStringLiteral("150.00")
        : action == QLatin1String("delete")                  ? QStringLiteral("0.00")
                                                             : QStringLiteral("100.00");
    QCOMPARE(records->DBGridEh1->footerText(kTotalColumn), listed);

    // The next computation of a table takes its note away.
    form->Button1Click();
    QVERIFY(settled(form.get()));
    QCOMPARE(form->lblStatus1->text(), QString());
    QCOMPARE(form->lblStatus2->text(), expected);
    QCOMPARE(form->Grid->cell(form->Grid->fixedCols(), office), listed);
}

void TestCellRecords::reconciliation_data()
{
    QTest::addColumn<bool>("includeSub");
    QTest::addColumn<QStringList>("office");   // 办公费: total, allocated, difference
    QTest::addColumn<QString>("line");
    // Exact: totals 100 + 10 + 80 + 300 = 490, allocated 100 + 10 + 100 + 100 = 310, difference
    // 180; 办公费 and 打印费 balance, 差旅费 is over, 房租 under. With sub-categories 办公费 totals 110 against
    // 100, turning it short: 500, 310 and 190.
    QTest::newRow("exact categories") << false << QStringList{"100.00", "100.00", "0.00"}
                                      << "分摊核对：已全额分摊 2 类，超额分摊 1 类，分摊不足 1 类；费用总额 490.00，已分摊 310.00，差额 180.00";
    QTest::newRow("with everything below") << true << QStringList{"110.00", "100.00", "10.00"}
                                           << "分摊核对：已全额分摊 1 类，超额分摊 1 类，分摊不足 2 类；费用总额 500.00，已分摊 310.00，差额 190.00";
}

void TestCellRecords::reconciliation()
{
    QFETCH(bool, includeSub);
    QFETCH(QStringList, office);
    QFETCH(QString, line);
    DmFixture fx;
    RecordingPrompts prompts;
    fillReconcileCompany(fx);
    const auto form = computedWindow(lastMonthStart(), lastMonthEnd(), includeSub, true);
    QVERIFY(form);
    TStringAlignGrid *grid = form->GridCalc;
    const StringTable own = grid->table();
    // Ticking adds three columns to the shown table without computing again.
    form->chkReconcile->click();
    QCOMPARE(grid->columnCount(), own.columnCount() + 3);

    QCOMPARE(lastThree(grid, 1), (QStringList{"费用总额", "已分摊", "差额"}));
    // Row 0, which holds codes elsewhere, stays empty in the new columns.
    QCOMPARE(lastThree(grid, 0), (QStringList{"", "", ""})); // no codes
    const int rOffice = rowOf(grid, QStringLiteral("0001"));
    const int rPrint = rowOf(grid, QStringLiteral("00010001"));
    const int rTravel = rowOf(grid, QStringLiteral("0002"));
    const int rRent = rowOf(grid, QStringLiteral("0003"));
    QCOMPARE(lastThree(grid, rOffice), office);
    QCOMPARE(lastThree(grid, rPrint), (QStringList{"10.00", "10.00", "0.00"}));
    QCOMPARE(lastThree(grid, rTravel), (QStringList{"80.00", "100.00", "-20.00"}));
    QCOMPARE(lastThree(grid, rRent), (QStringList{"300.00", "100.00", "200.00"}));
    QCOMPARE(form->lblReconcile->text(), line);

    // The table's own cells are as computed; only unbalanced rows are tinted.
    for (int column = 0; column < own.columnCount(); ++column)
        for (int row = 0; row < own.rowCount(); ++row)
            QCOMPARE(grid->cell(column, row), own.cell(column, row));
    const StringTableModel *model = grid->tableModel();
    // 办公费 is tinted only with sub-categories, where it falls short by 10.
    QCOMPARE(model->rowTint(rOffice).isValid(), includeSub);
    QVERIFY(!model->rowTint(rPrint).isValid());
    QVERIFY(model->rowTint(rTravel).isValid());
    QVERIFY(model->rowTint(rRent).isValid());
    QVERIFY(model->rowTint(rTravel) != model->rowTint(rRent)); // over and under look different
    // The tint covers the whole row, checked here on the table's own last column.
    QCOMPARE(model->data(model->index(rRent, own.columnCount() - 1), Qt::BackgroundRole).value<QColor>(),
             model->rowTint(rRent));
}

void TestCellRecords::reconciliationColumnsGoAndComeBack()
{
    DmFixture fx;
    // os.targets below lists the documents the export asked to open.
    HomeScope home;
    FakeOs os;
    RecordingPrompts prompts;
    fillReconcileCompany(fx);
    const auto form = computedWindow(lastMonthStart(), lastMonthEnd(), false, true);
    QVERIFY(form);
    TStringAlignGrid *grid = form->GridCalc;
    const StringTable own = grid->table();

    // Ticked before the computation: the columns come with the table.
    form->chkReconcile->click();
    // Computed again with the box ticked.
    form->cmdRegClick();
    QVERIFY(settled(form.get()));
    QCOMPARE(grid->columnCount(), own.columnCount() + 3);
    const int rRent = rowOf(grid, QStringLiteral("0003"));
    QCOMPARE(lastThree(grid, rRent), (QStringList{"300.00", "100.00", "200.00"}));

    // They are exported with the table.
    if (SheetReadBack::unzipAvailable()) {
        form->Button2->click();
        const QStringList opened = os.targets(QStringLiteral("openDocument"));
        QCOMPARE(opened.size(), 1);
        const SheetReadBack sheet(opened.first());
        // Sheet rows sit two below grid rows: grid row 1's titles are on sheet row 3, and amounts
        // are written as numbers without decimals.
        QCOMPARE(sheet.row(3).mid(sheet.row(3).size() - 3), (QStringList{"费用总额", "已分摊", "差额"}));
        QCOMPARE(sheet.row(rRent + 2).mid(sheet.row(rRent + 2).size() - 3), (QStringList{"300", "100", "200"}));
    }

    // Unticked: the table is exactly its own again, without tints.
    form->chkReconcile->click();
    // Unticking restores the very table computed before, tints included.
    QCOMPARE(grid->table(), own);
    QVERIFY(!grid->tableModel()->rowTint(rRent).isValid());
    QCOMPARE(form->lblReconcile->text(), QString());
}

void TestCellRecords::allocationCellExplainedAndFormulasCheckedFirst()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fillReconcileCompany(fx);
    // 职员 on 房租 cannot be parsed: said before the computation, which still runs.
    QVERIFY(fx.exec("Insert into TFormula (FuncCode, CustTypeCode, Formula) Values ('02', '0003', '1+')"));
    const auto form = computedWindow(lastMonthStart(), lastMonthEnd(), false, true);
    QVERIFY(form);
    QVERIFY2(form->lblFormulaCheck->text().startsWith(QStringLiteral("公式检查：1 个公式未通过检查")),
             qPrintable(form->lblFormulaCheck->text()));
    TStringAlignGrid *grid = form->GridCalc;
    const int rRent = rowOf(grid, QStringLiteral("0003"));
    int wang = -1;
    // 王五 shares 财务组's code, so the column title, not the code, picks his column.
    for (int column = grid->fixedCols(); column < grid->columnCount(); ++column)
        if (grid->cell(column, 0) == QLatin1String("00010001") && form->getColTitle(grid, column).contains(QStringLiteral("王五")))
            wang = column;
    QVERIFY(wang > 0);
    // 经理 on 房租 is 100, and 王五 is 经理.
    QCOMPARE(grid->cell(wang, rRent), QStringLiteral("100.00"));

    // A double-click explains the cell of that employee and category.
    QString text;
    ModalDriver modal;
    modal.whenOpens<TfrmCellExplain>([&text](TfrmCellExplain *dialog) { text = dialog->MemoExplain->toPlainText(); });
    // The grid's signal is emitted directly instead of a mouse double-click.
    emit grid->doubleClicked(grid->model()->index(rRent, wang));
    QVERIFY(modal.seen());
    QVERIFY2(text.contains(QStringLiteral("王五")) && text.contains(QStringLiteral("房租")) && text.contains(QStringLiteral("100.00")),
             qPrintable(text));
    // Header cells and the reconciliation columns explain nothing.
    QVERIFY(!form->ShowAllocationCell(wang, grid->fixedRows() - 1));
    form->chkReconcile->click();
    // With the box ticked the last column is a reconciliation column.
    QVERIFY(!form->ShowAllocationCell(grid->columnCount() - 1, rRent));
}

QTEST_MAIN(TestCellRecords)
#include "tst_CellRecords.moc"
