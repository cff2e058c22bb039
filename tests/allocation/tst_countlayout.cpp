/*
 * Tests ReadCountLayout, which reads the department, employee and category tables into a
 * CountLayout and writes its title and code cells into a StringTable. All tests share one
 * DbFixture filled once with the small company. init opens a transaction and cleanup rolls it
 * back, so the drops, renames and inserts a test makes are gone before the next test. The tests
 * check the fixed sizes, the titles and their order, and the outcome and failure flags when a
 * table or column is missing or a level cannot be read. RecordingPrompts checks that the reader
 * shows nothing to the user.
 */
#include "CountFixture.h"
#include "RecordingPrompts.h"

#include <QtTest>

#include <memory>

// Needed so CountLayoutOutcome can be a QTest data column and a QFETCH target in failures().
Q_DECLARE_METATYPE(CountLayoutOutcome)

class TestCountLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layoutOfASmallCompany();
    void emptyDatabase();
    void failures_data();
    void failures();
    void employeeLoopEnds();
    void employeesAsStored();

private:
    // Built in initTestCase and reset in cleanupTestCase, so one database lives for the whole test
    // case and is closed at its end.
    std::unique_ptr<DbFixture> m_fixture;
};

void TestCountLayout::initTestCase()
{
    m_fixture = std::make_unique<DbFixture>();
    QVERIFY2(m_fixture->folder.isValid(), qPrintable(m_fixture->folder.error()));
    // FillSmallCompany reports failure as false; the whole test case then fails before any test
    // runs.
    QVERIFY(FillSmallCompany(*m_fixture));
}

void TestCountLayout::cleanupTestCase()
{
    m_fixture.reset();
}

// What a test changes in the database goes with its transaction.
void TestCountLayout::init()
{
    // Every test slot runs inside this transaction, so its changes, including dropped or renamed
    // tables, are rolled back in cleanup().
    m_fixture->connection()->beginTrans();
}

void TestCountLayout::cleanup()
{
    m_fixture->connection()->rollbackTrans();
}

void TestCountLayout::layoutOfASmallCompany()
{
    RecordingPrompts prompts;
    // A 3 by 3 table with a stale cell: the expected lines below show the reader resizes the table
    // and leaves nothing of its old contents.
    StringTable table(3, 3);
    table.setCell(2, 2, QStringLiteral("left from before"));
    const CountLayoutResult result = ReadCountLayout(*m_fixture->connection(), table);
    QCOMPARE(result.outcome, CountLayoutOutcome::Ok);
    QCOMPARE(result.failedDepartments, QStringList());
    QVERIFY(!result.employeeCountFailed);
    QVERIFY(!result.categoryLevelFailed);

    const CountLayout &layout = result.layout;
    // Departments go down to level 1, employees one further: rows 1 to 3 hold titles.
    QCOMPARE(layout.fixedRows, 4);
    // Categories go down to level 2: columns 1 to 3 hold titles.
    QCOMPARE(layout.fixedColumns, 4);
    // Row 0 holds the header codes and column 0 the category codes, as the first expected line and
    // the first cell of each category line show; both are flagged hidden.
    QVERIFY(layout.hideRow0);
    QVERIFY(layout.hideColumn0);

    // Siblings by name (Latin before Chinese, Chinese by pinyin), employees among the
    // sub-departments; the employee 00010001 receives the employees of the sub-department
    // 00010001; the former employee 孙丽 has no column.
    const QStringList expected = {
        QStringLiteral("||||0003|0002|0001|00010002|00010001|000100010001|00010001|000100010001"),
        QStringLiteral("||||--IT部|--销售部|+ 总经办|||||"),
        QStringLiteral("|||||||--艾伦|+ 财务组||+ 王建国|"),
        QStringLiteral("|||||||||--陈静||--陈静"),
        QStringLiteral("0002|--差旅费||||||||||"),
        QStringLiteral("0001|+ 管理费用||||||||||"),
        QStringLiteral("00010001||+ 办公费|||||||||"),
        QStringLiteral("000100010001|||--打印||||||||"),
        QStringLiteral("00010002||--通讯费|||||||||"),
    };
    // Each expected line is one table row with its cells joined by '|': 9 lines are 4 fixed rows
    // plus 5 category rows, and 12 cells are 4 fixed columns plus 8 header columns.
    QCOMPARE(TableLines(table), expected);
    QCOMPARE(table.columnCount(), layout.columnCount());
    QCOMPARE(table.rowCount(), layout.rowCount());

    // With 4 fixed columns, columns[6] is the thirteenth-from-left code 00010001 (王建国, depth 1)
    // and columns[7] is 陈静 listed again beneath him at depth 2.
    QCOMPARE(layout.columns.size(), 8);
    QCOMPARE(layout.columns[6].code, QStringLiteral("00010001"));
    QCOMPARE(layout.columns[6].name, QStringLiteral("王建国"));
    QCOMPARE(layout.columns[6].depth, 1);
    QCOMPARE(layout.columns[7].depth, 2);
    // Rows keep the order 0002, 0001, 00010001, 000100010001, 00010002, so rows[3] is 打印, two
    // levels below 管理费用.
    QCOMPARE(layout.rows.size(), 5);
    QCOMPARE(layout.rows[3].name, QStringLiteral("打印"));
    QCOMPARE(layout.rows[3].depth, 2);
    QVERIFY(prompts.shown.isEmpty());
}

void TestCountLayout::emptyDatabase()
{
    // A fresh fixture with empty tables, outside the shared transaction: the reader still succeeds
    // and gives a table of the fixed cells alone, 2 columns by 3 rows.
    DbFixture empty;
    StringTable table;
    const CountLayoutResult result = ReadCountLayout(*empty.connection(), table);
    QCOMPARE(result.outcome, CountLayoutOutcome::Ok);
    QCOMPARE(result.layout.fixedRows, 3);
    QCOMPARE(result.layout.fixedColumns, 2);
    QCOMPARE(table.columnCount(), 2);
    QCOMPARE(table.rowCount(), 3);
}

// Each row breaks one table or column of the shared database and gives the outcome, the fixed row
// count reached and the failure flags expected.
void TestCountLayout::failures_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<CountLayoutOutcome>("outcome");
    QTest::addColumn<int>("fixedRows");
    QTest::addColumn<bool>("employeeCountFailed");
    QTest::addColumn<bool>("categoryLevelFailed");
    QTest::addColumn<QStringList>("failedDepartments");

    // The expected failedDepartments when employees cannot be read: every department of the small
    // company, in this order.
    const QStringList allDepartments = {QStringLiteral("0001"), QStringLiteral("00010001"), QStringLiteral("0002"),
                                        QStringLiteral("0003")};
    QTest::newRow("no department table: the build ends")
        << QStringList{QStringLiteral("DROP TABLE TEmpClass")} << CountLayoutOutcome::SizingFailed << 0 << false
        << false << QStringList();
    QTest::newRow("department level unreadable: the build ends")
        << QStringList{QStringLiteral("UPDATE TEmpClass SET nLeveal = 'x' WHERE TypeCode = '0003'")}
        << CountLayoutOutcome::SizingFailed << 0 << false << false << QStringList();
    // The department sizing has already run, so fixedRows is 4 when the category table is found
    // missing.
    QTest::newRow("no category table: the build ends")
        << QStringList{QStringLiteral("DROP TABLE TCustClass")} << CountLayoutOutcome::SizingFailed << 4 << false
        << true << QStringList();
    // With the employee table gone the build still succeeds but fixedRows stays 0 and
    // employeeCountFailed is set.
    QTest::newRow("no employee table: no fixed rows, every department's employees fail")
        << QStringList{QStringLiteral("ALTER TABLE TEmployee RENAME TO TStaff")} << CountLayoutOutcome::Ok << 0
        << true << false << allDepartments;
    QTest::newRow("employees without names: every department's employees fail")
        << QStringList{QStringLiteral("ALTER TABLE TEmployee DROP COLUMN UserName")} << CountLayoutOutcome::Ok << 4
        << false << false << allDepartments;
    QTest::newRow("category level unreadable: the category tree fails")
        << QStringList{QStringLiteral("UPDATE TCustClass SET nLeveal = 'x' WHERE TypeCode = '0002'")}
        << CountLayoutOutcome::CategoryTreeFailed << 4 << false << true << QStringList();
    QTest::newRow("department names missing: the department tree fails")
        << QStringList{QStringLiteral("ALTER TABLE TEmpClass DROP COLUMN TypeName")}
        << CountLayoutOutcome::DepartmentTreeFailed << 4 << false << false << QStringList();
}

void TestCountLayout::failures()
{
    QFETCH(QStringList, statements);
    QFETCH(CountLayoutOutcome, outcome);
    QFETCH(int, fixedRows);
    QFETCH(bool, employeeCountFailed);
    QFETCH(bool, categoryLevelFailed);
    QFETCH(QStringList, failedDepartments);

    // These changes live only in the test's transaction and are rolled back in cleanup().
    for (const QString &sql : statements)
        QVERIFY(m_fixture->exec(sql));
    RecordingPrompts prompts;
    // A marked cell checks that a failed build leaves the caller's table untouched.
    StringTable table(2, 2);
    table.setCell(1, 1, QStringLiteral("kept"));
    const CountLayoutResult result = ReadCountLayout(*m_fixture->connection(), table);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.layout.fixedRows, fixedRows);
    QCOMPARE(result.employeeCountFailed, employeeCountFailed);
    QCOMPARE(result.categoryLevelFailed, categoryLevelFailed);
    QCOMPARE(result.failedDepartments, failedDepartments);
    if (outcome != CountLayoutOutcome::Ok) {
        QCOMPARE(table.cell(1, 1), QStringLiteral("kept"));
    } else {
        // Without employees every department is a leaf.
        QCOMPARE(result.layout.columns.size(), 4);
        // Leaf titles begin with "--"; 0001 is the only department with sub-departments, so its
        // title begins "+ ".
        for (const CountHeader &column : result.layout.columns)
            QVERIFY2(column.title.startsWith(QLatin1String("--")) || column.code == QLatin1String("0001"),
                     qPrintable(column.title));
    }
    QVERIFY(prompts.shown.isEmpty());
}

void TestCountLayout::employeeLoopEnds()
{
    // An employee whose code is his own department's code would receive himself for ever.
    QVERIFY(m_fixture->exec(QStringLiteral(
        "INSERT INTO TEmployee (Code, UserName, ZZStu, TypeCode, FuncCode) VALUES ('0003', '自己', 1, '0003', '01')")));
    StringTable table;
    const CountLayoutResult result = ReadCountLayout(*m_fixture->connection(), table);
    QCOMPARE(result.outcome, CountLayoutOutcome::Ok);
    QList<QString> titles;
    for (const CountHeader &column : result.layout.columns)
        if (column.code == QLatin1String("0003"))
            titles << column.title;
    // Exactly two columns carry the code 0003: the department, now a parent because of its
    // employee, then that employee once.
    QCOMPARE(titles, (QList<QString>{QStringLiteral("+ IT部"), QStringLiteral("--自己")}));
}

void TestCountLayout::employeesAsStored()
{
    // Equal names keep the order they were stored in; a department code stored as a blob is no
    // department's code.
    QVERIFY(m_fixture->exec(QStringLiteral(
        "INSERT INTO TEmployee (Code, UserName, ZZStu, TypeCode) VALUES ('00030002', '李雷', 1, '0003'),"
        " ('00030001', '李雷', 1, '0003'), ('00030003', '韩梅', 1, CAST('0003' AS BLOB))")));
    StringTable table;
    const CountLayoutResult result = ReadCountLayout(*m_fixture->connection(), table);
    QCOMPARE(result.outcome, CountLayoutOutcome::Ok);
    QStringList employees;
    for (const CountHeader &column : result.layout.columns)
        if (column.employee && column.code.startsWith(QLatin1String("0003")))
            employees << column.code;
    // Both 李雷 rows appear in insertion order, 00030002 before 00030001, not sorted by code; 韩梅 is
    // absent because her department code is a blob.
    QCOMPARE(employees, (QStringList{QStringLiteral("00030002"), QStringLiteral("00030001")}));
}

QTEST_GUILESS_MAIN(TestCountLayout)
#include "tst_countlayout.moc"
