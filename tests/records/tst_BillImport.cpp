// The import wizard: the rows it stores are the rows the entry dialog stores for the same
// input, the sample file of the help page goes in on the demonstration company, files that
// cannot be imported say why, faulty rows refuse the import and can be exported, duplicates
// go in only when ticked, and the menu and the query window open it.
#include "DmFixture.h"
#include "ModalDriver.h"
#include "RecordingPrompts.h"

#include "mainwindow/uMain.h"
#include "platform/db/DataSet.h"
#include "platform/text/Gbk.h"
#include "records/ExpenseImport.h"
#include "records/uBillImport.h"
#include "records/uBillInput.h"
#include "records/uBillQuery.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Column headings in the order ProposeImportMapping maps one to one to the import fields;
// trimmed() strips the CRLF before splitting.
const QString kHeading = QStringLiteral("日期,部门,职员,费用类别,金额,合同编号,目标单位,支付方式,备注\r\n");

// Two departments (0001 and 0002) and one expense category (0001). Employee 00010001 belongs to
// department 0001 with a limit of 500, and 00020001 to 0002 with 0. No department named 人事部
// exists, which the faulty-row test relies on.
void addMasterData(DmFixture &fx)
{
    QVERIFY(fx.exec("Insert into TEmpClass (TypeCode, ParTypeCode, TypeName, nLeveal) Values('0001','','行政部',0),('0002','','车队',0)"));
    QVERIFY(fx.exec("Insert into TCustClass (TypeCode, ParTypeCode, TypeName, nLeveal) Values('0001','','办公费',0)"));
    QVERIFY(fx.exec("Insert into TEmployee (Code, UserName, TypeCode, FuncCode, MaxLimit, ZZStu) Values"
                    "('00010001','张三','0001','01',500,1),('00020001','李四','0002','01',0,1)"));
}

// Every column but ID of every row, oldest first, with the kind SQLite stored.
QStringList storedRows(DmFixture &fx, const QString &where = QStringLiteral("1=1"))
{
    QStringList rows;
    db::DataSet ds(fx.connection());
    // quote() keeps NULL, '' and numbers apart, and typeof(Total) shows whether the amount was
    // stored as real, integer or text. Two rows therefore compare equal only when every value and
    // its storage kind match.
    ds.setCommandText(QStringLiteral(
        "Select quote(OcrDate)||'|'||quote(DepartCode)||'|'||quote(EmpID)||'|'||quote(CustCode)||'|'||quote(Total)||'|'"
        "||typeof(Total)||'|'||quote(Desp)||'|'||quote(DepartName)||'|'||quote(EmpName)||'|'||quote(CustName)||'|'"
        "||quote(ContractNo)||'|'||quote(Provider)||'|'||quote(PayStyle) from TBillDetail where ") + where
                      + QStringLiteral(" order by ID"));
    ds.open();
    for (ds.first(); !ds.eof(); ds.next())
        rows << ds.field(0).asString();
    return rows;
}

int billCount(DmFixture &fx)
{
    return fx.value(QStringLiteral("Select Count(*) from TBillDetail")).toInt();
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // Returns an empty path when the file cannot be opened or the write is short.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace

class TestBillImport : public QObject {
    Q_OBJECT
private slots:
    void storesWhatTheEntryDialogStores_data();
    void storesWhatTheEntryDialogStores();
    void sampleFileOnTheDemonstrationCompany();
    void filesThatCannotBeImported_data();
    void filesThatCannotBeImported();
    void encodingCanBeChanged();
    void faultyRowsRefuseTheImportAndExport();
    void duplicatesNeedATick();
    void openedFromTheMenuAndTheQueryWindow();
};

// Three cases: every text filled in, including a quote and a line break; only the department, with
// empty texts; and the largest amount, above employee 00010001's limit of 500, with a blank
// contract and a padded provider that both paths must handle alike.
void TestBillImport::storesWhatTheEntryDialogStores_data()
{
    QTest::addColumn<QString>("empCode");
    QTest::addColumn<QString>("empName");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("contract");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("payStyle");
    QTest::addColumn<QString>("remarks");
    QTest::newRow("with employee and every text")
        << "00010001" << "张三" << "12.5" << "HT-001" << "O'Neil 商行" << "现金" << "第一行\n第二行";
    QTest::newRow("department alone, texts left empty") << "" << "" << "300" << "" << "" << "" << "";
    QTest::newRow("largest amount, over the limit") << "00010001" << "张三" << "9999999.99" << " " << "  x " << "转账" << "a,b";
}

void TestBillImport::storesWhatTheEntryDialogStores()
{
    QFETCH(QString, empCode);
    QFETCH(QString, empName);
    QFETCH(QString, amount);
    QFETCH(QString, contract);
    QFETCH(QString, provider);
    QFETCH(QString, payStyle);
    QFETCH(QString, remarks);
    DmFixture fx;
    RecordingPrompts prompts; // the limit question is answered Yes
    addMasterData(fx);

    TfrmBillInput dialog;
    QVERIFY(dialog.ReadyData(-1));
    dialog.SelCustCode = QStringLiteral("0001");
    dialog.EditCustType->setText(QStringLiteral("办公费"));
    dialog.SelDepartCode = QStringLiteral("0001");
    dialog.EditDepart->setText(QStringLiteral("行政部"));
    dialog.SelEmpCode = empCode;
    dialog.EditEmp->setText(empName);
    dialog.EditTotal->setText(amount);
    dialog.EditContractNo->setText(contract);
    dialog.cmbComp->setEditText(provider);
    dialog.cmbPayStyle->setEditText(payStyle);
    dialog.EditDesp->setPlainText(remarks);
    dialog.dtOcr->setDate(QDate(2024, 3, 5));
    // Saves through the dialog; Cancelled stays false only when a row was stored.
    dialog.cmdRegClick();
    QVERIFY(!dialog.Cancelled);
    const QStringList byDialog = storedRows(fx);
    QCOMPARE(byDialog.size(), 1);
    // Characters 12 onward of the stored OcrDate are the time of day: '2024-03-05 17:00:00' gives
    // '17:00:00'.
    const QTime dialogTime = QTime::fromString(fx.value(QStringLiteral("Select substr(OcrDate, 12) from TBillDetail")),
                                               QStringLiteral("HH:mm:ss"));
    QVERIFY(dialogTime.isValid());

    // The same input as a line of a file, by names, stored with the dialog's time of day.
    ExpenseImport import(fx.connection());
    import.loadMasterData();
    // The same values given by name, in the heading order: department, employee and category names
    // rather than codes.
    const QStringList fields{"2024-03-05", "行政部", empName, "办公费", amount, contract, provider, payStyle, remarks};
    // Passing the dialog's time makes the imported OcrDate match the dialog's to the second, so
    // the two rows can be compared as text.
    std::vector<ImportRow> rows = import.checkRows({fields}, ProposeImportMapping(kHeading.trimmed().split(u',')), dialogTime);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].errors, QStringList());
    QVERIFY(import.store(rows) == 1);
    const QStringList both = storedRows(fx);
    QCOMPARE(both.size(), 2);
    // The imported row, second by ID, must match the dialog's row in every column and storage
    // kind.
    QCOMPARE(both.at(1), byDialog.at(0));
}

void TestBillImport::sampleFileOnTheDemonstrationCompany()
{
    DmFixture fx(TempProgramFolder::WithDemoData);
    RecordingPrompts prompts;
    const int before = billCount(fx);
    TfrmBillImport wizard;
    wizard.show();
    // SAMPLE_CSV is a path set by the build.
    QVERIFY(wizard.LoadFile(QStringLiteral(SAMPLE_CSV)));
    QCOMPARE(wizard.filePage->cmbEncoding->currentText(), QStringLiteral("UTF-8（带BOM）"));
    QCOMPARE(wizard.filePage->cmbSeparator->currentText(), QStringLiteral("逗号"));
    QCOMPARE(wizard.filePage->lblFileState->text(), QStringLiteral("共8行费用记录（不含标题行）。"));
    QCOMPARE(wizard.filePage->gridPreview->rowCount(), 8);
    // A remark that contains a line break is shown on one line with ↵ and still counts as a single
    // row.
    QCOMPARE(wizard.filePage->gridPreview->item(5, 8)->text(), QStringLiteral("11月市内交通↵客户拜访较多"));
    QVERIFY(wizard.filePage->isComplete());

    wizard.next();
    // Combo index 0 means no column, so field f mapped to column f shows as index f + 1.
    for (int f = 0; f < kImportFieldCount; ++f)
        QCOMPARE(wizard.mappingPage->cmbFields[size_t(f)]->currentIndex(), f + 1);
    QVERIFY(wizard.mappingPage->isComplete());
    // Amount is required; clearing it makes the page incomplete. Index 5 puts back column 5, the
    // amount column (field 4 + 1).
    wizard.mappingPage->cmbFields[size_t(ImportField::Amount)]->setCurrentIndex(0);
    QVERIFY(!wizard.mappingPage->isComplete()); // a required field without a column
    wizard.mappingPage->cmbFields[size_t(ImportField::Amount)]->setCurrentIndex(5);

    wizard.next();
    QCOMPARE(wizard.currentPage(), wizard.checkPage);
    QCOMPARE(wizard.rows().size(), size_t(8));
    // The over-limit row is only a warning, so all 8 rows can still be imported.
    QVERIFY(wizard.checkPage->isComplete());
    QCOMPARE(wizard.checkPage->lblSummary->text(),
             QStringLiteral("共8行：有错误0行，与已存记录相同0行（已勾选0行），超过职员费用额度1行。\n点击“导入”将保存8条费用记录。"));
    QCOMPARE(wizard.rows().at(5).warning, QStringLiteral("金额超过该职员的默认费用额度：500"));

    wizard.button(QWizard::FinishButton)->click();
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("已导入8条费用记录。")});
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QCOMPARE(billCount(fx), before + 8);
    // section(…, 1) drops OcrDate, whose time comes from the clock. The rest shows that names were
    // resolved to codes and that 1280 was stored as a real.
    QCOMPARE(storedRows(fx, QStringLiteral("ContractNo='CG2026-115'")).value(0).section(u'|', 1),
             QStringLiteral("'000300010001'|'0003000100010001'|'00030001'|1280.0|real|'客户接待，共三人'|'杭州办事处'|'张伟'|'餐费'"
                            "|'CG2026-115'|'杭州知味观'|'转账'"));
    QCOMPARE(fx.value(QStringLiteral("Select substr(OcrDate, 1, 10) || EmpName from TBillDetail where Provider='滴滴出行'"
                                     " and Desp like '11月市内交通%'")),
             QStringLiteral("2026-11-20谢云"));
}

void TestBillImport::filesThatCannotBeImported_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("state");
    QTest::newRow("empty file") << QByteArray() << "文件是空的，没有可导入的费用记录。";
    QTest::newRow("only blank lines") << QByteArray("\r\n\r\n") << "文件中没有内容，没有可导入的费用记录。";
    QTest::newRow("only headings") << kHeading.toUtf8() << "文件只有标题行，没有可导入的费用记录。";
    // The length is given because the bytes contain NULs, where a plain C string would stop.
    QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 24)
                             << "所选文件不是文本（CSV）文件，不能导入。请在电子表格中另存为“CSV”格式后再选择。";
}

void TestBillImport::filesThatCannotBeImported()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, state);
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    QTemporaryDir dir;
    TfrmBillImport wizard;
    wizard.show();
    // A failed load must state the reason and keep Next disabled.
    QVERIFY(!wizard.LoadFile(writeFile(dir, QStringLiteral("in.csv"), bytes)));
    QCOMPARE(wizard.filePage->lblFileState->text(), state);
    QVERIFY(!wizard.filePage->isComplete());
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    // A good file afterwards is taken.
    QVERIFY(wizard.LoadFile(writeFile(dir, QStringLiteral("good.csv"), (kHeading + "2024-03-05,行政部,,办公费,5,,,,\r\n").toUtf8())));
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    QCOMPARE(billCount(fx), 0);
}

void TestBillImport::encodingCanBeChanged()
{
    DmFixture fx;
    RecordingPrompts prompts;
    QTemporaryDir dir;
    TfrmBillImport wizard;
    // GBK bytes with semicolons; detection must pick GBK and the semicolon separator.
    QVERIFY(wizard.LoadFile(writeFile(dir, QStringLiteral("gbk.csv"), ToGbk(QStringLiteral("日期;部门\r\n2024-03-05;行政部\r\n")))));
    QCOMPARE(wizard.filePage->cmbEncoding->currentText(), QStringLiteral("GBK"));
    QCOMPARE(wizard.filePage->cmbSeparator->currentText(), QStringLiteral("分号"));
    QCOMPARE(wizard.filePage->gridPreview->item(0, 1)->text(), QStringLiteral("行政部"));
    // setCurrentIndex does not emit activated, so the test emits it to make the preview reload
    // with the new encoding.
    wizard.filePage->cmbEncoding->setCurrentIndex(0);
    emit wizard.filePage->cmbEncoding->activated(0);
    QVERIFY(wizard.filePage->gridPreview->item(0, 1)->text() != QStringLiteral("行政部"));
    // A comma on a semicolon file finds no separator, so each line becomes one column.
    wizard.filePage->cmbSeparator->setCurrentIndex(0); // comma: one column only
    emit wizard.filePage->cmbSeparator->activated(0);
    QCOMPARE(wizard.filePage->gridPreview->columnCount(), 1);
}

void TestBillImport::faultyRowsRefuseTheImportAndExport()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    QTemporaryDir dir;
    TfrmBillImport wizard;
    wizard.show();
    QVERIFY(wizard.LoadFile(writeFile(dir, QStringLiteral("in.csv"),
                                      (kHeading + "2024-03-05,行政部,,办公费,5,,,,\r\n2024-03-05,人事部,,办公费,5.001,,,,\r\n").toUtf8())));
    wizard.next();
    wizard.next();
    QCOMPARE(wizard.currentPage(), wizard.checkPage);
    QVERIFY(!wizard.checkPage->isComplete());
    QVERIFY(!wizard.button(QWizard::FinishButton)->isEnabled());
    // The problems filter starts ticked, so the grid lists only the rows that have problems.
    QVERIFY(wizard.checkPage->chkProblems->isChecked());
    QCOMPARE(wizard.checkPage->gridRows->model()->rowCount(), 1); // only the faulty row is shown
    const QAbstractItemModel *model = wizard.checkPage->gridRows->model();
    // Column 0 is the file line number: heading 1, good row 2, faulty row 3.
    QCOMPARE(model->index(0, 0).data().toInt(), 3);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("错误"));
    QCOMPARE(model->index(0, 2).data().toString(),
             QStringLiteral("部门不存在：人事部；金额超过两位小数：5.001"));
    QVERIFY(wizard.checkPage->lblSummary->text().endsWith(QStringLiteral("有错误的行时不能导入：请导出错误行，在文件中改正后重新导入。")));

    const QString out = dir.filePath(QStringLiteral("errors.csv"));
    // The queued answer is returned by the save dialog that the export opens.
    prompts.fileAnswers.enqueue(out);
    wizard.checkPage->cmdExportErrors->click();
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The export adds a BOM, repeats the heading with a reason column, and writes the faulty row's
    // original fields followed by its reasons, with CRLF line ends.
    QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF") + (kHeading.trimmed() + ",错误原因\r\n2024-03-05,人事部,,办公费,5.001,,,,,"
                                                                                "部门不存在：人事部；金额超过两位小数：5.001\r\n").toUtf8());
    // Even when asked directly, nothing is stored.
    QVERIFY(!wizard.ImportRows());
    QCOMPARE(billCount(fx), 0);
}

void TestBillImport::duplicatesNeedATick()
{
    DmFixture fx;
    RecordingPrompts prompts;
    addMasterData(fx);
    // The stored row differs from the file's row in its time (17:00) and has single spaces where
    // the file leaves contract and provider empty, yet it must still count as a duplicate.
    QVERIFY(fx.exec("Insert into TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total, ContractNo, Provider) Values"
                    "('2024-03-05 17:00:00','0001','','0001',5,' ',' ')"));
    QTemporaryDir dir;
    TfrmBillImport wizard;
    wizard.show();
    QVERIFY(wizard.LoadFile(writeFile(dir, QStringLiteral("in.csv"), (kHeading + "2024-03-05,行政部,,办公费,5,,,,\r\n").toUtf8())));
    wizard.next();
    wizard.next();
    // An unticked duplicate is the only row, so nothing would be stored and Finish stays off.
    QVERIFY(!wizard.checkPage->isComplete()); // nothing would be stored
    QAbstractItemModel *model = wizard.checkPage->gridRows->model();
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("重复"));
    QCOMPARE(model->index(0, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Ticking goes through the model's check state on the status column, as a click in the grid
    // would.
    QVERIFY(model->setData(model->index(0, 1), int(Qt::Checked), Qt::CheckStateRole));
    QVERIFY(wizard.checkPage->isComplete());
    QVERIFY(wizard.checkPage->lblSummary->text().contains(QStringLiteral("与已存记录相同1行（已勾选1行）")));
    wizard.button(QWizard::FinishButton)->click();
    // Two rows: the one stored before plus the ticked duplicate.
    QCOMPARE(billCount(fx), 2);
}

void TestBillImport::openedFromTheMenuAndTheQueryWindow()
{
    DmFixture fx;
    RecordingPrompts prompts;
    TfrmMain main;
    // The menu item is found by its object name.
    QAction *item = main.findChild<QAction *>(QStringLiteral("N11"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("导入费用(&I)..."));
    // The menu item must open the import wizard as a modal dialog, and DriveModal reports the
    // string expected for it.
    QCOMPARE(DriveModal<TfrmBillImport>([item] { item->trigger(); }), QStringLiteral("导入费用"));

    TfrmBillQuery query;
    QVERIFY(query.ReadyData(QString()));
    QCOMPARE(query.cmdImport->text(), QStringLiteral("导入"));
    QCOMPARE(DriveModal<TfrmBillImport>([&query] { query.cmdImport->click(); }), QStringLiteral("导入费用"));
}

// A full application object is needed because widgets are created.
QTEST_MAIN(TestBillImport)
#include "tst_BillImport.moc"
