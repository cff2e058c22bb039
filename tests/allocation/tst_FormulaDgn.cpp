// The formula design window: the pair in the caption after a move or a click, the stored
// formula, the two refusals of 修改(&E), the editor's caption, the reload after every editor run,
// and several windows at once from the main menu.
#include "DmFixture.h"
#include "ModalDriver.h"
#include "PickerFixture.h"
#include "RecordingPrompts.h"

#include "allocation/uFormulaDgn.h"
#include "allocation/uFormulaEdit.h"
#include "mainwindow/uMain.h"
#include "platform/db/DataSet.h"
#include "platform/grid/DBGridEh.h"

#include <QAction>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include "allocation/uFormulaCheckList.h"

#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Caption shown while no position and category pair has been chosen.
const QString kStart = QStringLiteral("公式：");
// Caption for 经理 on 办公费; every category level in it ends with a backslash, written doubled in the
// literal.
const QString kManagerOffice = QStringLiteral("公式>> 职位=经理,费用=管理费用\\办公费\\");

// Positions 经理 (01) and 文员 (02); categories 管理费用 > 办公费 and 差旅费; formulas of
// 经理 on 办公费 (two lines) and 文员 on 差旅费.
void fill(DmFixture &fx)
{
    // 文员 is added before 经理 so that the grid's ordering by FuncCode, not insertion order, decides
    // which row comes first.
    QVERIFY(AddFunc(fx, "02", "文员"));
    QVERIFY(AddFunc(fx, "01", "经理"));
    QVERIFY(AddCategory(fx, "TCustClass", "0001", "管理费用", "", 0));
    // The sub-category's code is its parent's code followed by four digits, with the parent code
    // and level 1.
    QVERIFY(AddCategory(fx, "TCustClass", "00010001", "办公费", "0001", 1));
    QVERIFY(AddCategory(fx, "TCustClass", "0002", "差旅费", "", 0));
    // The stored formula holds a real newline, so the memo must show two lines.
    QVERIFY(fx.exec("Insert into TFormula (FuncCode,CustTypeCode,Formula) Values('01','00010001','(1+2)\n/3)')"));
    QVERIFY(fx.exec("Insert into TFormula (FuncCode,CustTypeCode,Formula) Values('02','0002','7')"));
}

struct Window {
    bool open()
    {
        // ReadyTree is not called when ReadyData fails; either failure makes open() return false
        // without showing the form.
        if (!form.ReadyData() || !form.ReadyTree())
            return false;
        form.show();
        return QTest::qWaitForWindowExposed(&form);
    }
    QString caption() const { return form.GroupF->title(); }
    QString memo() const { return form.EditFormula->toPlainText(); }
    // Moves by clicking the FuncName cell of the given row in the positions grid.
    void moveTo(int row) { ClickCell(form.DBGridEh1, row, form.DBGridEh1->columnIndex("FuncName")); }
    TfrmFormulaDgn form;
};

} // namespace

class TestFormulaDgn : public QObject {
    Q_OBJECT
private slots:
    void opened();
    void pairCaption_data();
    void pairCaption();
    void refusals_data();
    void refusals();
    void editorRuns_data();
    void editorRuns();
    void editorReadFailure();
    void loadFailures_data();
    void loadFailures();
    void severalFromTheMenu();
    void checkListOpensTheEditorOnAPair();
};

void TestFormulaDgn::opened()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    Window w;
    QVERIFY(w.open());
    QCOMPARE(w.form.windowTitle(), QStringLiteral("公式定义"));
    // 经理 is row 0 because the query orders by FuncCode and its code is 01.
    QCOMPARE(w.form.DBGridEh1->dataSet()->commandText(), QStringLiteral("Select * from TFunc Order by FuncCode"));
    QCOMPARE(w.form.DBGridEh1->displayText(0, w.form.DBGridEh1->columnIndex("FuncName")), QStringLiteral("经理"));
    // Sub-categories appear under their parent, indented by two spaces.
    QCOMPARE(TreeShape(w.form.Tree), (QStringList{"差旅费 0002", "管理费用 0001", "  办公费 00010001"}));
    // The first category is selected, yet nothing is shown until the user moves or clicks.
    QVERIFY(SelectedNode(w.form.Tree) == w.form.Tree->topLevelItem(0));
    QCOMPARE(w.caption(), kStart);
    QCOMPARE(w.memo(), QString());
    QCOMPARE(w.form.FindNode("00010001")->text(0), QStringLiteral("办公费"));
    QVERIFY(prompts.messages().isEmpty());
}

void TestFormulaDgn::pairCaption_data()
{
    QTest::addColumn<QString>("steps"); // "row:N" moves in the list, "node:NAME" clicks the tree
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("memo");
    QTest::newRow("click a sub-category") << "node:办公费" << kManagerOffice << "(1+2)\n/3)";
    QTest::newRow("click the category selected on opening")
        << "node:差旅费" << "公式>> 职位=经理,费用=差旅费\\" << "";
    // Moving the list while the selected category 差旅费 is untouched already names the pair, showing
    // 文员's formula 7.
    QTest::newRow("move in the list first") << "row:1" << "公式>> 职位=文员,费用=差旅费\\" << "7";
    // 文员 has no formula on 办公费, so the memo is empty after the move.
    QTest::newRow("click, then move") << "node:办公费 row:1" << "公式>> 职位=文员,费用=管理费用\\办公费\\" << "";
    // Only the last step decides the pair: back on row 0, 经理 with 办公费.
    QTest::newRow("move, then click") << "row:1 node:办公费 row:0" << kManagerOffice << "(1+2)\n/3)";
    QTest::newRow("top category without formula") << "node:管理费用" << "公式>> 职位=经理,费用=管理费用\\" << "";
}

void TestFormulaDgn::pairCaption()
{
    QFETCH(QString, steps);
    QFETCH(QString, caption);
    QFETCH(QString, memo);
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    Window w;
    QVERIFY(w.open());
    // Steps are separated by spaces; "row:" is four characters and "node:" five, which the mid()
    // offsets skip.
    for (const QString &step : steps.split(u' ')) {
        if (step.startsWith("row:"))
            w.moveTo(step.mid(4).toInt());
        else
            ClickNode(w.form.Tree, ItemNamed(w.form.Tree, step.mid(5)));
    }
    QCOMPARE(w.caption(), caption);
    QCOMPARE(w.memo(), memo);
}

void TestFormulaDgn::refusals_data()
{
    QTest::addColumn<bool>("positions");
    QTest::addColumn<bool>("categorySelected");
    QTest::addColumn<QString>("message");
    QTest::newRow("no position") << false << true << "没有选择/录入职位！";
    // With neither a position nor a category, only the position refusal is shown, so that check
    // comes first.
    QTest::newRow("no position and no category") << false << false << "没有选择/录入职位！";
    QTest::newRow("no category selected") << true << false << "请选择一个费用分类！";
}

void TestFormulaDgn::refusals()
{
    QFETCH(bool, positions);
    QFETCH(bool, categorySelected);
    QFETCH(QString, message);
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    if (!positions)
        QVERIFY(fx.exec("Delete from TFormula") && fx.exec("Delete from TFunc"));
    Window w;
    QVERIFY(w.open());
    if (!categorySelected)
        w.form.Tree->clearSelection();
    ModalDriver driver;
    // Watches for any modal window; settle() then lets the click finish, and seen() false means no
    // editor opened.
    driver.whenOpens();
    w.form.cmdReg->click();
    QVERIFY(driver.settle());
    QVERIFY(!driver.seen());
    QCOMPARE(prompts.messages(), QStringList{message});
}

void TestFormulaDgn::editorRuns_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("stored"); // what TFormula holds afterwards
    QTest::newRow("saved") << true << "{SUM_F 01:经理}\n*2";
    // Another window changed the formula meanwhile: cancelling stores nothing, the memo shows it.
    QTest::newRow("cancelled") << false << "changed elsewhere";
}

void TestFormulaDgn::editorRuns()
{
    QFETCH(bool, save);
    QFETCH(QString, stored);
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    Window w;
    QVERIFY(w.open());
    ClickNode(w.form.Tree, ItemNamed(w.form.Tree, "办公费"));
    QCOMPARE(w.caption(), kManagerOffice);
    QString shown;
    // DriveModal runs the first lambda to open the editor, the second on the open editor, and
    // returns the editor's title.
    const QString title = DriveModal<TfrmFormulaEdit>([&] { w.form.cmdReg->click(); },
                                                      [&](TfrmFormulaEdit *editor) {
                                                          shown = editor->EditMormula->toPlainText();
                                                          editor->EditMormula->setPlainText("{SUM_F 01:经理}\n*2");
                                                          if (save) {
                                                              editor->cmdReg->click();
                                                          } else {
                                                              // Changes the stored formula while the editor is
                                                              // open; cancelling must store nothing, and the
                                                              // reload afterwards shows the changed text.
                                                              QVERIFY(fx.exec("Update TFormula set Formula='changed elsewhere' "
                                                                              "where FuncCode='01' and CustTypeCode='00010001'"));
                                                              editor->cmdClose->click();
                                                          }
                                                      });
    QCOMPARE(title, QStringLiteral("修改公式>> 职位=经理,费用=管理费用\\办公费\\"));
    QCOMPARE(shown, QStringLiteral("(1+2)\n/3)"));
    // The count stays at two, so saving updates the existing row instead of adding one.
    QCOMPARE(fx.value("select count(*) from TFormula"), QStringLiteral("2"));
    QCOMPARE(fx.value("select Formula from TFormula where FuncCode='01' and CustTypeCode='00010001'"), stored);
    QCOMPARE(w.memo(), stored);
    QCOMPARE(w.caption(), kManagerOffice);
}

void TestFormulaDgn::editorReadFailure()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    Window w;
    QVERIFY(w.open());
    ClickNode(w.form.Tree, ItemNamed(w.form.Tree, "办公费"));
    // Renaming the table makes the editor's read fail, so an error is shown, no editor opens and
    // the memo keeps its old text.
    QVERIFY(fx.exec("Alter table TFormula rename to TFormulaGone"));
    ModalDriver driver;
    driver.whenOpens();
    w.form.cmdReg->click();
    QVERIFY(driver.settle());
    QVERIFY(!driver.seen());
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("读取本地数据发生错误！")});
    QCOMPARE(w.memo(), QStringLiteral("(1+2)\n/3)")); // not refreshed
}

void TestFormulaDgn::loadFailures_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("messages");
    // A missing TFunc fails the open with no message, while a missing TCustClass shows one.
    QTest::newRow("positions") << "TFunc" << QStringList();
    QTest::newRow("expense categories") << "TCustClass" << QStringList{QStringLiteral("读取数据出现错误。")};
}

void TestFormulaDgn::loadFailures()
{
    QFETCH(QString, table);
    QFETCH(QStringList, messages);
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    QVERIFY(fx.exec("Drop table TFormula")); // lets TFunc go too (its delete trigger reads TFormula)
    QVERIFY(fx.exec("Drop table " + table));
    TfrmMain main;
    // A failed open must leave no sub-window behind in the main window's MDI area.
    QVERIFY(!OpenFormulaDgnWindow());
    QVERIFY(main.mdiArea()->subWindowList().isEmpty());
    QCOMPARE(prompts.messages(), messages);
}

void TestFormulaDgn::severalFromTheMenu()
{
    DmFixture fx(TempProgramFolder::WithDemoData);
    RecordingPrompts prompts;
    TfrmMain main;
    main.show();
    auto *item = main.findChild<QAction *>("N9");
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("职位/公式定义(&F)"));
    // Each trigger opens a separate window instead of reusing the first.
    item->trigger();
    item->trigger();
    const QList<QMdiSubWindow *> subs = main.mdiArea()->subWindowList();
    QCOMPARE(subs.size(), 2);
    QPointer<TfrmFormulaDgn> first = qobject_cast<TfrmFormulaDgn *>(subs.at(0)->widget());
    QPointer<TfrmFormulaDgn> second = qobject_cast<TfrmFormulaDgn *>(subs.at(1)->widget());
    QVERIFY(first && second && first != second);
    QCOMPARE(subs.at(0)->windowTitle(), QStringLiteral("公式定义"));
    // The demonstration company's formulas show at once.
    ClickNode(second->Tree, ItemNamed(second->Tree, "餐费"));
    QCOMPARE(second->GroupF->title(), QStringLiteral("公式>> 职位=总经理,费用=业务招待费\\餐费\\"));
    QCOMPARE(second->EditFormula->toPlainText(), QStringLiteral("{COUNT 0001:总经办\\ 00030001:业务招待费\\餐费\\}"));

    QPointer<QMdiSubWindow> firstSub = subs.at(0);
    first->cmdClose->click();
    // Waits because closing removes the form and its sub-window only after control returns to the
    // event loop.
    QTRY_VERIFY(first.isNull());
    QTRY_VERIFY(firstSub.isNull());
    QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    QVERIFY(second);
    // Esc closes the other one the same way.
    QPointer<QMdiSubWindow> secondSub = subs.at(1);
    // The sub-window is activated and the tree focused so the Escape key reaches this form.
    main.mdiArea()->setActiveSubWindow(secondSub);
    second->Tree->setFocus();
    QTest::keyClick(second->Tree, Qt::Key_Escape);
    QTRY_VERIFY(second.isNull());
    QTRY_VERIFY(secondSub.isNull());
    QVERIFY(prompts.messages().isEmpty());
}

void TestFormulaDgn::checkListOpensTheEditorOnAPair()
{
    DmFixture fx;
    RecordingPrompts prompts;
    fill(fx);
    // 经理 has an active employee, 文员 none; the leaves are 办公费 and 差旅费. 经理's formula on
    // 办公费 spans two lines, which the evaluator cannot read; 文员's on 差旅费 has an old label.
    QVERIFY(AddCategory(fx, "TEmpClass", "0001", "行政部", "", 0));
    QVERIFY(AddEmployee(fx, "00010001", "张三", "0001", 1, "01"));
    QVERIFY(fx.exec("Update TFormula set Formula='{SUM_F 01:总经理}' where FuncCode='02'"));
    Window w;
    QVERIFY(w.open());
    QCOMPARE(w.form.cmdCheckAll->text(), QStringLiteral("公式检查"));

    // Reads the first five columns of each row joined by '|'; column 5 holds the problem text,
    // read separately.
    const auto rows = [](const TfrmFormulaCheckList *list) {
        QStringList lines;
        for (int r = 0; r < list->GridIssues->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells << list->GridIssues->item(r, c)->text();
            lines << cells.join(u'|');
        }
        return lines;
    };
    QStringList before;
    QStringList after;
    QString problem;
    QString editorTitle;
    const QString title = DriveModal<TfrmFormulaCheckList>([&] { w.form.cmdCheckAll->click(); },
                                                           [&](TfrmFormulaCheckList *list) {
        before = rows(list);
        problem = list->GridIssues->item(0, 5)->text();
        // Double-click the pair without a formula; write one in the editor and save it.
        const QRect cell = list->GridIssues->visualRect(list->GridIssues->model()->index(1, 0));
        editorTitle = DriveModal<TfrmFormulaEdit>(
            [&] {
                QTest::mouseClick(list->GridIssues->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(list->GridIssues->viewport(), Qt::LeftButton, {}, cell.center());
            },
            [](TfrmFormulaEdit *editor) {
                editor->EditMormula->setPlainText("{SUM_F 01:经理}*3");
                editor->cmdReg->click();
            });
        // Read inside the list's modal run once the editor has closed, to catch the list reloaded
        // after saving.
        after = rows(list);
    });
    QCOMPARE(title, QStringLiteral("公式检查"));
    QCOMPARE(before, (QStringList{"01|经理|00010001|办公费|公式有误", "01|经理|0002|差旅费|没有公式",
                                  "02|文员|0002|差旅费|标签过时"}));
    QVERIFY2(problem.contains(QStringLiteral("算式无法解析")), qPrintable(problem));
    QCOMPARE(editorTitle, QStringLiteral("修改公式>> 职位=经理,费用=差旅费\\"));
    QCOMPARE(fx.value("select Formula from TFormula where FuncCode='01' and CustTypeCode='0002'"),
             QStringLiteral("{SUM_F 01:经理}*3"));
    // The list is read again after the editor, and the window shows the pair it edited.
    QCOMPARE(after, (QStringList{"01|经理|00010001|办公费|公式有误", "02|文员|0002|差旅费|标签过时"}));
    QCOMPARE(w.caption(), QStringLiteral("公式>> 职位=经理,费用=差旅费\\"));
    QCOMPARE(w.memo(), QStringLiteral("{SUM_F 01:经理}*3"));
    // No prompt of any kind was shown during the whole run.
    QVERIFY(prompts.shown.isEmpty());
}

QTEST_MAIN(TestFormulaDgn)
#include "tst_FormulaDgn.moc"
