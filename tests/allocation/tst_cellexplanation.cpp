/*
 * Checks that ExplainAllocationCell, asked about one column code and a category in March 2024,
 * gives back the same string that the filled allocation table holds in that cell. It must also
 * give the reason, the value of each token, the SQL condition and the current names. Each test
 * function starts from a new DbFixture that init fills with the small company and one active
 * employee who has no position. The data-driven test stores at most one TFormula row for the pair
 * (funcCode, 00010001), explains the cell and compares the result with tableCell, which fills the
 * whole table separately. The other two tests store a formula for category 0002 and check the
 * token conditions and the stale labels.
 */
#include "CountFixture.h"
#include "allocation/CellExplanation.h"
#include "platform/grid/StringTable.h"

#include <QtTest>

#include <memory>

using Reason = AllocationCellExplanation::Reason;
// Without this declaration, Reason could not be a QTest data column, and QFETCH could not read it.
Q_DECLARE_METATYPE(AllocationCellExplanation::Reason)

namespace {

// The data column whose code (row 0) is `code`.
int ColumnOfCode(const StringTable &table, const CountLayout &layout, const QString &code)
{
    // The scan starts after the fixed header columns and returns the first data column whose row-0
    // text matches. It returns -1 when no column matches, and tableCell turns that into "<no
    // cell>".
    for (int column = layout.fixedColumns; column < table.columnCount(); ++column)
        if (table.cell(column, 0) == code)
            return column;
    return -1;
}

} // namespace

// The explanation of an allocation cell must read what the statistics window writes into it.
class TestCellExplanation : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and before every data row, so a formula stored
    // by one row never reaches the next row.
    void init();

    void reproducesTheCell_data();
    void reproducesTheCell();
    void moneyConditionListsTheTokensRecords();
    void namesAreCurrentAndStaleLabelsShow();

private:
    // The cell of the allocation table for the employee (or department) and the category.
    QString tableCell(const QString &code, const QString &custCode);

    // Replaced in init, so the fixture of the previous run is destroyed before the new one takes
    // its place.
    std::unique_ptr<DbFixture> m_fixture;
};

void TestCellExplanation::init()
{
    m_fixture = std::make_unique<DbFixture>();
    QVERIFY(FillSmallCompany(*m_fixture));
    // An active employee without a position.
    QVERIFY(m_fixture->exec(QStringLiteral("INSERT INTO TEmployee (Code, UserName, ZZStu, TypeCode, FuncCode) "
                                           "VALUES ('00030001', '赵无', 1, '0003', '')")));
}

// Bracketed marker strings stand for a failed layout, a failed fill or a missing cell, so a broken
// table shows as a mismatch against the explanation rather than as an empty cell.
QString TestCellExplanation::tableCell(const QString &code, const QString &custCode)
{
    StringTable table;
    const CountLayoutResult layout = ReadCountLayout(*m_fixture->connection(), table);
    if (layout.outcome != CountLayoutOutcome::Ok)
        return QStringLiteral("<layout>");
    const CountFillResult filled = FillAllocationTable(*m_fixture->connection(), layout.layout, kMarch2024, table);
    if (!filled.complete)
        return QStringLiteral("<fill>");
    const int column = ColumnOfCode(table, layout.layout, code);
    const int row = RowOf(table, layout.layout, custCode);
    return column < 0 || row < 0 ? QStringLiteral("<no cell>") : table.cell(column, row);
}

void TestCellExplanation::reproducesTheCell_data()
{
    QTest::addColumn<QString>("funcCode");
    // A null QString stores no row, which gives NoFormula. The non-null empty string of the "empty
    // formula" row stores a row and gives EmptyFormula instead.
    QTest::addColumn<QString>("formula"); // stored for the pair (funcCode, 00010001); null: no row
    QTest::addColumn<QString>("code");    // the column
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("values"); // of the tokens, in order
    QTest::addColumn<QString>("why");        // part of the reason text

    QTest::newRow("department money") << "02" << QStringLiteral("{COUNT 0001:总经办\\ 00010001:管理费用\\办公费\\}")
                                      << "00010002" << Reason::Computed << "127.00" << QStringList{"127.00"} << "";
    // The token is 20.00 and the cell is 20.00*2 = 40.00.
    QTest::newRow("employee money")
        << "02" << QStringLiteral("{COUNTEMP 00010002:总经办\\艾伦\\ 00010001:管理费用\\办公费\\}*2") << "000100010001"
        << Reason::Computed << "40.00" << QStringList{"20.00"} << "";
    // 100 divided by a headcount of 3 gives 33.33.
    QTest::newRow("department headcount, sub-departments and all states")
        << "01" << QStringLiteral("100/{SUM_D 0001:总经办}") << "00010001" << Reason::Computed << "33.33"
        << QStringList{"3.00"} << "";
    // 2 * 10.005 = 20.01.
    QTest::newRow("position headcount") << "02" << QStringLiteral("{SUM_F 02:职员}*10.005") << "00010002"
                                        << Reason::Computed << "20.01" << QStringList{"2.00"} << "";
    // (127.00+20.00)/(3.00+2.00) = 147/5 = 29.40. The values list follows the order in which the
    // tokens appear.
    QTest::newRow("tokens of every kind together")
        << "02"
        << QStringLiteral("({COUNT 0001:总经办\\ 00010001:管理费用\\办公费\\}+{COUNTEMP 00010002:总经办\\艾伦\\ "
                          "00010001:管理费用\\办公费\\})/({SUM_D 0001:总经办}+{SUM_F 01:经理})")
        << "00010002" << Reason::Computed << "29.40" << QStringList{"127.00", "20.00", "3.00", "2.00"} << "";
    // Code 0001 is a department column, not an employee.
    QTest::newRow("no employee: a department column") << "02" << QStringLiteral("1") << "0001" << Reason::NoEmployee
                                                        << "0.00" << QStringList{} << "不是职员";
    // 00030001 is the employee that init stores with an empty FuncCode.
    QTest::newRow("employee without position") << "02" << QStringLiteral("1") << "00030001" << Reason::NoPosition
                                               << "0.00" << QStringList{} << "没有职位";
    QTest::newRow("no formula for the pair") << "02" << QString() << "00010002" << Reason::NoFormula << "0.00"
                                             << QStringList{} << "没有公式";
    QTest::newRow("empty formula") << "02" << QString(QLatin1String("")) << "00010002" << Reason::EmptyFormula
                                   << "0.00" << QStringList{} << "公式为空";
    QTest::newRow("unparsable arithmetic") << "02" << QStringLiteral("({SUM_F 02:职员}+1") << "00010002"
                                           << Reason::Failed << "0.00" << QStringList{"2.00"} << "算式无法解析";
    QTest::newRow("line break") << "02" << QStringLiteral("1+\n2") << "00010002" << Reason::Computed << "3.00"
                                << QStringList{} << "";
    // SUM_F 09 counts 0.00, so the division fails and the cell is 0.00.
    QTest::newRow("division by a headcount of 0") << "02" << QStringLiteral("1/{SUM_F 09:无}") << "00010002"
                                                  << Reason::Failed << "0.00" << QStringList{"0.00"}
                                                  << "Floating point division by zero";
    // The COUNT token is worth -12.50, and a negative value that follows the minus sign fails with
    // the text 负数.
    QTest::newRow("negative money after an operator")
        << "02" << QStringLiteral("1-{COUNT 00010001:总经办\\财务组\\ 00010001:管理费用\\办公费\\}") << "00010002"
        << Reason::Failed << "0.00" << QStringList{"-12.50"} << "负数";
    QTest::newRow("brace that opens no token") << "02" << QStringLiteral("1+{FOO 1}") << "00010002" << Reason::Failed
                                               << "0.00" << QStringList{} << "“{”";
}

void TestCellExplanation::reproducesTheCell()
{
    QFETCH(QString, funcCode);
    QFETCH(QString, formula);
    QFETCH(QString, code);
    QFETCH(Reason, reason);
    QFETCH(QString, result);
    QFETCH(QStringList, values);
    QFETCH(QString, why);

    const QString custCode = QStringLiteral("00010001");
    if (!formula.isNull()) {
        QString quotedFormula = formula;
        // Doubling each single quote keeps the formula intact inside the SQL string literal.
        quotedFormula.replace(u'\'', QStringLiteral("''"));
        QVERIFY(m_fixture->exec(
            QStringLiteral("INSERT INTO TFormula (FuncCode, CustTypeCode, Formula) VALUES ('%1', '%2', '%3')")
                .arg(funcCode, custCode, quotedFormula)));
    }

    const AllocationCellExplanation e = ExplainAllocationCell(*m_fixture->connection(), kMarch2024, code, custCode);
    QCOMPARE(e.reason, reason);
    QCOMPARE(e.result, result);
    // The central check: the explanation and the table agree, and that includes 0.00 for every
    // reason other than Computed.
    QCOMPARE(e.result, tableCell(code, custCode));
    QStringList tokenValues;
    for (const ExplainedToken &token : e.tokens)
        tokenValues << token.value;
    QCOMPARE(tokenValues, values);
    // An empty why marks the rows that should compute cleanly, with neither a reason text nor a
    // failure text.
    if (why.isEmpty()) {
        QVERIFY2(e.reasonText.isEmpty(), qPrintable(e.reasonText));
        QVERIFY(e.failure.isEmpty());
    } else {
        QVERIFY2(e.reasonText.contains(why), qPrintable(e.reasonText));
    }
    if (reason == Reason::Failed)
        QVERIFY(e.failure.startsWith(QStringLiteral("计算表达式：") + formula));
    // The formula and funcCode are only compared when a formula was found and evaluated.
    if (reason == Reason::Computed || reason == Reason::Failed) {
        QCOMPARE(e.formula, formula);
        QCOMPARE(e.funcCode, funcCode);
    }
}

void TestCellExplanation::moneyConditionListsTheTokensRecords()
{
    QVERIFY(m_fixture->exec(QStringLiteral(
        "INSERT INTO TFormula (FuncCode, CustTypeCode, Formula) VALUES ('02', '0002', "
        "'{COUNT 0002:销售部\\ 0002:差旅费\\}+{COUNTEMP 000100010001:总经办\\财务组\\陈静\\ 0002:差旅费\\}+{SUM_F 02:职员}')")));
    const AllocationCellExplanation e =
        ExplainAllocationCell(*m_fixture->connection(), kMarch2024, QStringLiteral("00010002"), QStringLiteral("0002"));
    // There are two money tokens and one SUM_F token, and only the money tokens have a condition.
    QCOMPARE(e.tokens.size(), 3);
    // The condition keeps the month as a half-open range, from the first day of March up to but
    // not including the first day of April.
    QCOMPARE(e.tokens[0].condition, QStringLiteral("DepartCode='0002' And CustCode='0002' And OcrDate>=#2024-03-01# "
                                                   "And OcrDate<#2024-04-01#"));
    QCOMPARE(e.tokens[1].condition, QStringLiteral("EMPID='000100010001' And CustCode='0002' And "
                                                   "OcrDate>=#2024-03-01# And OcrDate<#2024-04-01#"));
    QVERIFY(e.tokens[2].condition.isEmpty());
    // The records the condition lists add up to the token's value.
    for (int i = 0; i < 2; ++i) {
        const QString sum =
            m_fixture->value(QStringLiteral("Select Sum(Total) from TBillDetail Where ") + e.tokens[i].condition);
        QCOMPARE(QString::number(sum.toDouble(), 'f', 2), e.tokens[i].value);
    }
    QCOMPARE(e.tokens[0].value, QStringLiteral("64.55"));
    // The expanded text puts each token's value in its place: 64.55+40.00+2.00 = 106.55.
    QCOMPARE(e.expanded, QStringLiteral("64.55+40.00+2.00"));
    QCOMPARE(e.result, QStringLiteral("106.55"));
}

void TestCellExplanation::namesAreCurrentAndStaleLabelsShow()
{
    QVERIFY(m_fixture->exec(QStringLiteral("INSERT INTO TFormula (FuncCode, CustTypeCode, Formula) VALUES ('02', '0002', "
                                           "'{COUNT 0001:总经办\\ 0002:差旅费\\}/{SUM_D 0001:总经办}')")));
    // Renaming department 0001 after the formula was written leaves the formula's label 总经办 out of
    // date while the category's label stays current.
    QVERIFY(m_fixture->exec(QStringLiteral("UPDATE TEmpClass SET TypeName='总裁办' WHERE TypeCode='0001'")));
    const AllocationCellExplanation e =
        ExplainAllocationCell(*m_fixture->connection(), kMarch2024, QStringLiteral("00010002"), QStringLiteral("0002"));
    QCOMPARE(e.employeeName, QStringLiteral("艾伦"));
    QCOMPARE(e.funcName, QStringLiteral("职员"));
    QCOMPARE(e.custName, QStringLiteral("差旅费"));
    QCOMPARE(e.tokens.size(), 2);
    const FormulaTokenInfo &count = e.tokens[0].token;
    // Each part of the COUNT token keeps its code, its label as written (trailing backslash
    // included) and the name read now.
    QCOMPARE(count.codes, (QStringList{"0001", "0002"}));
    QCOMPARE(count.labels, (QStringList{"总经办\\", "差旅费\\"}));
    QCOMPARE(count.names, (QStringList{"总裁办", "差旅费"}));
    // Part 0 is stale because its label no longer matches the renamed department. Part 1 still
    // matches 差旅费.
    QVERIFY(count.stale(0));
    QVERIFY(!count.stale(1));
    // The SUM_D token reports the department's current name 总裁办.
    QCOMPARE(e.tokens[1].token.newLabels, QStringList{"总裁办"});
}

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestCellExplanation)
#include "tst_cellexplanation.moc"
