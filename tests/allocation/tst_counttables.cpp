/*
 * Tests the two table fills, the basic expense table and the allocation table, each on the
 * one-pass path and on the cell-by-cell reference. initTestCase fills the small company and its
 * formulas, then reads the layout once into m_layout and the header-only table m_empty. Each test
 * fills a copy of m_empty and finds cells by column title and category code through ColumnsTitled
 * and RowOf. init and cleanup wrap every test in a transaction that is rolled back, so changed
 * employees, inserted formulas and dropped tables never reach the next test. The tests cover cell
 * values, progress calls, the list of formula failures, cancelling before the start and database
 * failures.
 */
#include "CountFixture.h"
#include "RecordingPrompts.h"

#include <QtTest>

#include <memory>

namespace {

// Each behaviour is checked on the one-pass path and on the cell-by-cell reference.
enum class Path { Fast, Literal };
// The data functions iterate this array, so every fast row comes before its literal counterpart.
const Path kPaths[] = {Path::Fast, Path::Literal};
QString pathName(Path path)
{
    return path == Path::Fast ? QStringLiteral("fast") : QStringLiteral("literal");
}

// Sends the same layout, period kMarch2024 and options to either path, so a data row differs only
// in its path; no cancel flag and an empty progress by default.
CountFillResult fillBasic(Path path, db::Connection &connection, const CountLayout &layout, bool includeSub,
                          StringTable &table, const std::atomic<bool> *cancel = nullptr,
                          const CountProgress &progress = {})
{
    return path == Path::Fast ? FillBasicTable(connection, layout, kMarch2024, includeSub, table, cancel, progress)
                              : FillBasicTableLiteral(connection, layout, kMarch2024, includeSub, table, cancel, progress);
}

// Same dispatch for the allocation table.
CountFillResult fillAllocation(Path path, db::Connection &connection, const CountLayout &layout, StringTable &table,
                               const std::atomic<bool> *cancel = nullptr, const CountProgress &progress = {})
{
    return path == Path::Fast ? FillAllocationTable(connection, layout, kMarch2024, table, cancel, progress)
                              : FillAllocationTableLiteral(connection, layout, kMarch2024, table, cancel, progress);
}

// Shared by FillFormulas and the expected failure message, so the stored formula and the text
// checked against it cannot drift apart.
const QString kDivisionFormula = QStringLiteral("{COUNTEMP 000100010001:陈静 0002:差旅费}/{SUM_D 0009:无}");

// Formulas of the two positions: every token kind, a formula over two lines, one that divides
// by a headcount of zero, an empty one, a missing one, and the two broken token forms.
bool FillFormulas(const DbFixture &f)
{
    // Rows are keyed by position code and category code; the two-line formula is stored with a CR
    // LF built by SQLite's char(13, 10) concatenation, and the last one lacks its closing brace.
    return f.exec(QStringLiteral("INSERT INTO TFormula (FuncCode, CustTypeCode, Formula) VALUES "
                                 "('01', '00010001', '{COUNT 0001:总经办\\ 00010001:办公费\\}/{SUM_D 0001:总经办}'),"
                                 "('02', '00010001', '{COUNTEMP 00010002:艾伦 00010001:办公费}*{SUM_F 02:职员}'),"
                                 "('01', '0001', '{COUNTEMP 00010002:a 00010001:b}+{COUNT 0001:c 00010001:d}"
                                 "+{SUM_D 0001:e}+{SUM_F 02:f}'),"
                                 "('01', '0002', '{SUM_F 01:经理}' || char(13, 10) || '*2'),"
                                 "('02', '0002', '")
                  + kDivisionFormula
                  + QStringLiteral("'),"
                                   "('02', '00010002', ''),"
                                   "('01', '000100010001', '100/4'),"
                                   "('02', '000100010001', '1+{TOTAL 1}'),"
                                   "('02', '0001', '2*{SUM_D 0001:总经办')"));
}

} // namespace

class TestCountTables : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void basicCells_data();
    void basicCells();
    void basicProgressPerColumn();
    void allocationCells_data();
    void allocationCells();
    void allocationFailuresOncePerFormula_data();
    void allocationFailuresOncePerFormula();
    void positionReadFromNull_data();
    void positionReadFromNull();
    void cancelStopsAtOnce_data();
    void cancelStopsAtOnce();
    void databaseFailureStops_data();
    void databaseFailureStops();

private:
    db::Connection &connection() const { return *m_fixture->connection(); }

    std::unique_ptr<DbFixture> m_fixture;
    // Set once in initTestCase from the shared database and never changed by a test.
    CountLayout m_layout;
    // Tests copy it rather than fill it, so each starts from the titles only; cancelStopsAtOnce
    // compares against it.
    StringTable m_empty; // the layout alone
};

void TestCountTables::initTestCase()
{
    m_fixture = std::make_unique<DbFixture>();
    QVERIFY2(m_fixture->folder.isValid(), qPrintable(m_fixture->folder.error()));
    QVERIFY(FillSmallCompany(*m_fixture));
    QVERIFY(FillFormulas(*m_fixture));
    // The layout is read after the formulas are stored, so every test sees the same headers.
    const CountLayoutResult layout = ReadCountLayout(connection(), m_empty);
    QCOMPARE(layout.outcome, CountLayoutOutcome::Ok);
    m_layout = layout.layout;
}

void TestCountTables::cleanupTestCase()
{
    m_fixture.reset();
}

// What a test changes in the database goes with its transaction.
void TestCountTables::init()
{
    connection().beginTrans();
}

void TestCountTables::cleanup()
{
    connection().rollbackTrans();
}

// Each case names a column by title and occurrence, a row by category code, and the text expected
// there; every case runs once per path.
void TestCountTables::basicCells_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<bool>("includeSub");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("occurrence"); // of the title, left to right
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("text");

    struct Case {
        const char *name;
        bool includeSub;
        const char *title;
        int occurrence;
        const char *category;
        const char *text;
    };
    // The same title can appear in several columns, as 陈静 does under 财务组 and again under 王建国, so
    // occurrence selects which one.
    const Case cases[] = {
        {"department: own expenses without an employee, the last second of the period included", false, "+ 总经办", 0,
         "00010001", "100.00"},
        {"department: a parent category row holds only the parent itself", false, "+ 总经办", 0, "0001", "0.00"},
        {"department: a sub-category row", false, "+ 总经办", 0, "000100010001", "3.00"},
        {"department: an amount that is NULL reads 0", false, "+ 总经办", 0, "0002", "0.00"},
        {"sub-department: a negative amount", false, "+ 财务组", 0, "00010001", "-12.50"},
        {"employee sharing a sub-department's code shows that sub-department", false, "+ 王建国", 0, "00010001",
         "-12.50"},
        {"employee sharing a sub-department's code: his own expenses do not show", false, "+ 王建国", 0, "00010002",
         "0.00"},
        {"employee: his expenses, whatever the department", false, "--艾伦", 0, "00010001", "20.00"},
        {"employee listed under his department", false, "--陈静", 0, "0002", "40.00"},
        {"employee listed again under the employee sharing the code", false, "--陈静", 1, "0002", "40.00"},
        {"department without active employees is a leaf: nothing shows", false, "--销售部", 0, "0002", "0.00"},
        {"department: subtree of categories and departments, with or without an employee", true, "+ 总经办", 0, "0001",
         "147.50"},
        {"department: the subtree of a category", true, "+ 总经办", 0, "00010001", "117.50"},
        {"department: NULL amounts are skipped", true, "+ 总经办", 0, "0002", "40.00"},
        {"employee sharing a sub-department's code sums that subtree", true, "+ 王建国", 0, "0001", "-12.50"},
        {"department leaf: employees whose code begins with its code, former ones too", true, "--销售部", 0, "0002",
         "55.55"},
        {"department leaf without any employee", true, "--IT部", 0, "0001", "0.00"},
        {"employee: his expenses of the category subtree", true, "--艾伦", 0, "0001", "20.00"},
        {"employee listed again", true, "--陈静", 1, "0002", "40.00"},
    };
    // Row names read like "fast, exact: ..." so a failure shows the path and whether subtrees are
    // summed.
    for (const Path path : kPaths)
        for (const Case &c : cases)
            QTest::addRow("%s, %s: %s", qPrintable(pathName(path)), c.includeSub ? "subtrees" : "exact", c.name)
                << int(path) << c.includeSub << QString::fromUtf8(c.title) << c.occurrence
                << QString::fromUtf8(c.category) << QString::fromUtf8(c.text);
}

void TestCountTables::basicCells()
{
    QFETCH(int, path);
    QFETCH(bool, includeSub);
    QFETCH(QString, title);
    QFETCH(int, occurrence);
    QFETCH(QString, category);
    QFETCH(QString, text);

    StringTable table = m_empty;
    const CountFillResult result = fillBasic(Path(path), connection(), m_layout, includeSub, table);
    QVERIFY(result.complete);
    QVERIFY(!result.databaseFailure && !result.cancelled);
    // All columns with the title, left to right; the guard below stops a bad occurrence from
    // indexing past the end.
    const QList<int> columns = ColumnsTitled(table, m_layout, title);
    QVERIFY2(occurrence < columns.size(), qPrintable(title));
    // RowOf gives a negative row when no category row has this code.
    const int row = RowOf(table, m_layout, category);
    QVERIFY(row >= 0);
    QCOMPARE(table.cell(columns[occurrence], row), text);
}

void TestCountTables::basicProgressPerColumn()
{
    // The basic fill must report progress once per header column: the small company has 8 columns,
    // so the calls are (1, 8) to (8, 8) in order on both paths.
    for (const Path path : kPaths) {
        QList<QPair<int, int>> calls;
        StringTable table = m_empty;
        fillBasic(path, connection(), m_layout, true, table, nullptr,
                  [&calls](int done, int total) { calls.append({done, total}); });
        QList<QPair<int, int>> expected;
        for (int done = 1; done <= 8; ++done)
            expected.append({done, 8});
        QCOMPARE(calls, expected);
    }
}

void TestCountTables::allocationCells_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("text");

    struct Case {
        const char *name;
        const char *title;
        const char *category;
        const char *text;
    };
    // A cell takes the formula of its employee's position and its category: 王建国 has position 01,
    // so 100/4 gives 25.00 and {SUM_F 01:经理} CR LF *2 gives 4.00; 艾伦 and 陈静 have position 02,
    // where every broken formula leaves 0.00.
    const Case cases[] = {
        {"department money over a department headcount", "+ 王建国", "00010001", "42.33"},
        {"the sub-department sharing the employee's code shows his allocation", "+ 财务组", "00010001", "42.33"},
        {"employee money times a position headcount", "--艾伦", "00010001", "40.00"},
        {"same position, same value", "--陈静", "00010001", "40.00"},
        {"every token kind", "+ 王建国", "0001", "152.00"},
        {"a formula without tokens", "+ 王建国", "000100010001", "25.00"},
        {"a formula over two lines computes", "+ 王建国", "0002", "4.00"},
        {"division by a headcount of zero", "--艾伦", "0002", "0.00"},
        {"an empty formula", "--艾伦", "00010002", "0.00"},
        {"no formula for the position and category", "+ 王建国", "00010002", "0.00"},
        {"a brace that opens no token", "--艾伦", "000100010001", "0.00"},
        {"a token without its closing brace", "--艾伦", "0001", "0.00"},
        {"a department column names no employee", "+ 总经办", "00010001", "0.00"},
        {"a department leaf names no employee", "--销售部", "0001", "0.00"},
    };
    for (const Path path : kPaths)
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(pathName(path)), c.name)
                << int(path) << QString::fromUtf8(c.title) << QString::fromUtf8(c.category) << QString::fromUtf8(c.text);
}

// Every column with the title must hold the value, so both 陈静 columns are checked, not only the
// first.
void TestCountTables::allocationCells()
{
    QFETCH(int, path);
    QFETCH(QString, title);
    QFETCH(QString, category);
    QFETCH(QString, text);

    StringTable table = m_empty;
    const CountFillResult result = fillAllocation(Path(path), connection(), m_layout, table);
    QVERIFY(result.complete);
    const int row = RowOf(table, m_layout, category);
    QVERIFY(row >= 0);
    const QList<int> columns = ColumnsTitled(table, m_layout, title);
    QVERIFY(!columns.isEmpty());
    for (const int column : columns)
        QCOMPARE(table.cell(column, row), text);
}

void TestCountTables::allocationFailuresOncePerFormula_data()
{
    QTest::addColumn<int>("path");
    for (const Path path : kPaths)
        QTest::newRow(qPrintable(pathName(path))) << int(path);
}

// Every failing formula is listed once with its position and category, however many cells use it,
// and the fill still completes.
void TestCountTables::allocationFailuresOncePerFormula()
{
    QFETCH(int, path);
    RecordingPrompts prompts;
    StringTable table = m_empty;
    const CountFillResult result = fillAllocation(Path(path), connection(), m_layout, table);
    QVERIFY(result.complete);

    // Builds the message text the engine produces: a prefix, the formula, then a carriage return
    // and the reason.
    const auto failure = [](const QString &formula, const QString &reason) {
        return QStringLiteral("计算表达式：") + formula + QStringLiteral(" 发生错误！\r错误原因：") + reason;
    };
    // In the order the cells meet them, column by column; the division by zero of position 02
    // is met in three columns and listed once. The formula over two lines computes.
    const QList<QStringList> expected = {
        {QStringLiteral("02"), QStringLiteral("职员"), QStringLiteral("0002"), QStringLiteral("差旅费"),
         failure(kDivisionFormula, QStringLiteral("Floating point division by zero"))},
        {QStringLiteral("02"), QStringLiteral("职员"), QStringLiteral("0001"), QStringLiteral("管理费用"),
         failure(QStringLiteral("2*{SUM_D 0001:总经办"), QStringLiteral("公式中的“{”缺少对应的“}”"))},
        {QStringLiteral("02"), QStringLiteral("职员"), QStringLiteral("000100010001"), QStringLiteral("打印"),
         failure(QStringLiteral("1+{TOTAL 1}"), QStringLiteral("公式中有无法识别的“{”"))},
    };
    // Compares all five fields of each failure in order, so a duplicate or reordered entry fails
    // the test.
    QList<QStringList> got;
    for (const CountFormulaFailure &f : result.formulaFailures)
        got.append({f.funcCode, f.funcName, f.custCode, f.custName, f.message});
    QCOMPARE(got, expected);
    // Nothing is shown from the engine, which runs off the user-interface thread.
    QVERIFY(prompts.shown.isEmpty());
}

// Reuses the path-only data rows.
void TestCountTables::positionReadFromNull_data()
{
    allocationFailuresOncePerFormula_data();
}

void TestCountTables::positionReadFromNull()
{
    // A position read from NULL is the empty text, as the statements write it, and takes the
    // formulas stored for the empty position code.
    QFETCH(int, path);
    // 00010002 is 艾伦; his position is now NULL, so his cells use the formulas stored for the empty
    // position code.
    QVERIFY(m_fixture->exec(QStringLiteral("UPDATE TEmployee SET FuncCode = NULL WHERE Code = '00010002'")));
    QVERIFY(m_fixture->exec(QStringLiteral(
        "INSERT INTO TFormula (FuncCode, CustTypeCode, Formula) VALUES ('', '0002', '{SUM_F :无职位}+{COUNT 0001:a 0002:b}+0.5')")));
    StringTable table = m_empty;
    // The fill must still complete; the cell under 艾伦 in row 0002 then sums 0 + 0 + 0.5.
    QVERIFY(fillAllocation(Path(path), connection(), m_layout, table).complete);
    // Nobody's position is '' (NULL is not ''), and the NULL amount of 0001 counts nothing.
    QCOMPARE(table.cell(ColumnsTitled(table, m_layout, QStringLiteral("--艾伦")).value(0), RowOf(table, m_layout, QStringLiteral("0002"))),
             QStringLiteral("0.50"));
}

void TestCountTables::cancelStopsAtOnce_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<bool>("allocation");
    for (const Path path : kPaths) {
        QTest::addRow("%s basic", qPrintable(pathName(path))) << int(path) << false;
        QTest::addRow("%s allocation", qPrintable(pathName(path))) << int(path) << true;
    }
}

void TestCountTables::cancelStopsAtOnce()
{
    QFETCH(int, path);
    QFETCH(bool, allocation);
    // The flag is already set when the fill starts, so both paths must stop before the first
    // column: no progress call and the table still equal to m_empty.
    const std::atomic<bool> cancel{true};
    int progressCalls = 0;
    const CountProgress progress = [&progressCalls](int, int) { ++progressCalls; };
    StringTable table = m_empty;
    const CountFillResult result = allocation
        ? fillAllocation(Path(path), connection(), m_layout, table, &cancel, progress)
        : fillBasic(Path(path), connection(), m_layout, true, table, &cancel, progress);
    QVERIFY(result.cancelled);
    QVERIFY(!result.complete);
    QVERIFY(!result.databaseFailure);
    QCOMPARE(progressCalls, 0);
    QVERIFY(table == m_empty);
}

// Each row removes a table the fill reads; the statement runs inside the test's transaction and is
// undone in cleanup().
void TestCountTables::databaseFailureStops_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<bool>("allocation");
    QTest::addColumn<QString>("statement");
    for (const Path path : kPaths) {
        QTest::addRow("%s basic without expenses", qPrintable(pathName(path)))
            << int(path) << false << QStringLiteral("DROP TABLE TBillDetail");
        QTest::addRow("%s allocation without formulas", qPrintable(pathName(path)))
            << int(path) << true << QStringLiteral("DROP TABLE TFormula");
        QTest::addRow("%s allocation without employees", qPrintable(pathName(path)))
            << int(path) << true << QStringLiteral("ALTER TABLE TEmployee RENAME TO TStaff");
        // Its money tokens would otherwise read 0 and the table look complete.
        QTest::addRow("%s allocation whose money tokens cannot be read", qPrintable(pathName(path)))
            << int(path) << true << QStringLiteral("ALTER TABLE TBillDetail RENAME TO TOldBills");
    }
}

void TestCountTables::databaseFailureStops()
{
    QFETCH(int, path);
    QFETCH(bool, allocation);
    QFETCH(QString, statement);
    QVERIFY(m_fixture->exec(statement));
    StringTable table = m_empty;
    // The basic fill runs with exact cells; the allocation fill reads employees, formulas and
    // expenses.
    const CountFillResult result = allocation ? fillAllocation(Path(path), connection(), m_layout, table)
                                              : fillBasic(Path(path), connection(), m_layout, false, table);
    // A database failure must be reported as such, not as completion or cancellation.
    QVERIFY(result.databaseFailure);
    QVERIFY(!result.complete);
    QVERIFY(!result.cancelled);
}

QTEST_GUILESS_MAIN(TestCountTables)
#include "tst_counttables.moc"
