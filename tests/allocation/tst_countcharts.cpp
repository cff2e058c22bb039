#include "CountFixture.h"
#include "RecordingPrompts.h"
#include "allocation/CustCountChartData.h"

#include <QtTest>

#include <memory>

namespace {

// Constant formulas, so that each employee's shares are plain to see: 王建国 (01) 10 on 办公费 and
// 1000 on 管理费用 itself; 艾伦 and 陈静 (02) 1 on 办公费 and 100 on 差旅费.
bool FillConstantFormulas(const DbFixture &f)
{
    return f.exec(QStringLiteral("INSERT INTO TFormula (FuncCode, CustTypeCode, Formula) VALUES "
                                 "('01', '00010001', '10'), ('01', '0001', '1000'),"
                                 "('02', '00010001', '1'), ('02', '0002', '100')"));
}

// The figures as lines "部门/类别=金额" for the cells that hold an amount.
QStringList Figures(const CustCountChartData &data)
{
    QStringList lines;
    for (int d = 0; d < data.departments.size(); ++d)
        for (int c = 0; c < data.categories.size(); ++c)
            if (data.cents[d][c] != 0)
                lines << data.departments[d].name + u'/' + data.categories[c].name + u'=' + FormatCents(data.cents[d][c]);
    return lines;
}

QStringList Names(const QVector<ChartGroup> &groups)
{
    QStringList names;
    for (const ChartGroup &group : groups)
        names << group.name;
    return names;
}

QString KindName(CountTableKind kind)
{
    switch (kind) {
    case CountTableKind::Basic:
        return QStringLiteral("basic exact");
    case CountTableKind::BasicWithSub:
        return QStringLiteral("basic subtrees");
    case CountTableKind::Allocation:
        return QStringLiteral("allocation");
    }
    return {};
}

const CountTableKind kKinds[] = {CountTableKind::Basic, CountTableKind::BasicWithSub, CountTableKind::Allocation};

} // namespace

class TestCountCharts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void cellCents_data();
    void cellCents();
    void smallCompany_data();
    void smallCompany();
    void tooltips();
    void figuresAreExactSumsOfTheAmounts();
    void demonstrationBarsAddUpToTheTable_data();
    void demonstrationBarsAddUpToTheTable();
    void demonstrationDepthsSplitTheSameTotals_data();
    void demonstrationDepthsSplitTheSameTotals();

private:
    // The computed table of a kind, on the layout it was computed on.
    struct Computed {
        CountLayout layout;
        StringTable table;
    };
    static Computed compute(db::Connection &connection, CountTableKind kind, const CountPeriod &period);

    std::unique_ptr<DbFixture> m_small;
    std::unique_ptr<DbFixture> m_demo;
};

const CountPeriod kWholeDemo{QDate(2000, 1, 1), QDate(2100, 12, 31)};

TestCountCharts::Computed TestCountCharts::compute(db::Connection &connection, CountTableKind kind,
                                                   const CountPeriod &period)
{
    Computed computed;
    const CountLayoutResult layout = ReadCountLayout(connection, computed.table);
    if (layout.outcome != CountLayoutOutcome::Ok)
        return {};
    computed.layout = layout.layout;
    const CountFillResult result =
        kind == CountTableKind::Allocation
            ? FillAllocationTable(connection, computed.layout, period, computed.table)
            : FillBasicTable(connection, computed.layout, period, kind == CountTableKind::BasicWithSub, computed.table);
    return result.complete ? computed : Computed{};
}

void TestCountCharts::initTestCase()
{
    m_small = std::make_unique<DbFixture>();
    QVERIFY2(m_small->folder.isValid(), qPrintable(m_small->folder.error()));
    QVERIFY(FillSmallCompany(*m_small));
    QVERIFY(FillConstantFormulas(*m_small));
    m_demo = std::make_unique<DbFixture>(TempProgramFolder::WithDemoData);
    QVERIFY2(m_demo->folder.isValid(), qPrintable(m_demo->folder.error()));
}

void TestCountCharts::cleanupTestCase()
{
    m_small.reset();
    m_demo.reset();
}

void TestCountCharts::figuresAreExactSumsOfTheAmounts()
{
    // A third of a cent more in each of the three counted cells of 总经办: each cell rounds up,
    // their sum only once.
    db::Connection &connection = *m_small->connection();
    connection.beginTrans();
    const bool inserted = m_small->exec(QStringLiteral(
        "INSERT INTO TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total) VALUES "
        "('2024-03-20 10:00:00', '0001', '', '00010001', 0.335), ('2024-03-20 10:00:00', '0001', '', '000100010001', 0.335),"
        "('2024-03-20 10:00:00', '0001', '00010002', '00010001', 0.335)"));
    StringTable table;
    const CountLayoutResult layout = ReadCountLayout(connection, table);
    const CountFillResult result = FillBasicTable(connection, layout.layout, kMarch2024, false, table);
    connection.rollbackTrans();
    QVERIFY(inserted);
    QVERIFY(result.complete);
    QVERIFY(!result.exact.parts.empty());

    const CustCountChartData data =
        DeriveChartData(table, layout.layout, CountTableKind::Basic, ChartDepth::TopLevel, &result.exact);
    QCOMPARE(Figures(data), (QStringList{"总经办/差旅费=40.00", "总经办/管理费用=111.51"}));
    QCOMPARE(FormatCents(data.totalCents()), QStringLiteral("151.51"));
    QCOMPARE(FormatCents(data.barCents(int(Names(data.departments).indexOf(QStringLiteral("总经办"))))),
             QStringLiteral("151.51"));
    // The rounded cells alone add up to a cent more.
    const CustCountChartData rounded = DeriveChartData(table, layout.layout, CountTableKind::Basic, ChartDepth::TopLevel);
    QCOMPARE(FormatCents(rounded.totalCents()), QStringLiteral("151.52"));
}

void TestCountCharts::cellCents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("written");
    QTest::newRow("an amount") << "1234567.89" << qint64(123456789) << "1234567.89";
    QTest::newRow("negative, below one") << "-0.05" << qint64(-5) << "-0.05";
    QTest::newRow("negative with cents") << "-12.50" << qint64(-1250) << "-12.50";
    QTest::newRow("zero") << "0.00" << qint64(0) << "0.00";
    QTest::newRow("cents that binary floating point misses") << "0.29" << qint64(29) << "0.29";
    QTest::newRow("an empty cell (a computation stopped short)") << "" << qint64(0) << "0.00";
    QTest::newRow("a header text") << "--艾伦" << qint64(0) << "0.00";
}

void TestCountCharts::cellCents()
{
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    QFETCH(QString, written);
    QCOMPARE(CellCents(text), cents);
    QCOMPARE(FormatCents(CellCents(text)), written);
}

// The small company of the engine's tests, March 2024 (worked out by hand from its expenses):
// the employee 王建国 shares the code of the sub-department 财务组, so his column repeats
// 财务组's (basic table) or 财务组's column repeats his share (allocation), and 陈静's
// column comes twice; 销售部 and IT部 are "--" leaves. Each repetition counted again, or a
// department column counted in the allocation, shows as a wrong figure.
void TestCountCharts::smallCompany_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QStringList>("departments");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("sharerFirst"); // 王建国 renamed 安然: his repeating column comes before 财务组's

    const QStringList top = {"IT部", "销售部", "总经办"};
    const QStringList topCategories = {"差旅费", "管理费用"};
    const QStringList down = {"IT部", "销售部", "总经办（本级）", "财务组"};

    // 总经办 alone 100 + 3, 艾伦 20, 财务组 alone -12.50, 陈静 40 once; 王建国's own 30 is in no
    // column of this table, nor 孙丽's (former) or the 7 without even an empty employee.
    QTest::newRow("basic exact, top level")
        << int(CountTableKind::Basic) << int(ChartDepth::TopLevel) << top << topCategories
        << QStringList{"总经办/差旅费=40.00", "总经办/管理费用=110.50"} << "150.50" << false;
    // 管理费用 holds nothing itself: no "管理费用（本级）"; 通讯费 stays, a real category.
    QTest::newRow("basic exact, one level down")
        << int(CountTableKind::Basic) << int(ChartDepth::OneLevelDown) << down
        << QStringList{"差旅费", "办公费", "通讯费"}
        << QStringList{"总经办（本级）/办公费=123.00", "财务组/差旅费=40.00", "财务组/办公费=-12.50"} << "150.50" << false;
    // The top-level cells themselves: 总经办's whole subtree; the leaf 销售部 shows only its
    // former employee's 55.55 (its own 9 is in no column of a leaf).
    QTest::newRow("basic subtrees, top level")
        << int(CountTableKind::BasicWithSub) << int(ChartDepth::TopLevel) << top << topCategories
        << QStringList{"销售部/差旅费=55.55", "总经办/差旅费=40.00", "总经办/管理费用=147.50"} << "243.05" << false;
    // 总经办 minus 财务组: 办公费 117.50 - (-12.50), 通讯费 30 - 0, 差旅费 40 - 40.
    QTest::newRow("basic subtrees, one level down")
        << int(CountTableKind::BasicWithSub) << int(ChartDepth::OneLevelDown) << down
        << QStringList{"差旅费", "办公费", "通讯费"}
        << QStringList{"销售部/差旅费=55.55", "总经办（本级）/办公费=130.00", "总经办（本级）/通讯费=30.00",
                       "财务组/差旅费=40.00", "财务组/办公费=-12.50"}
        << "243.05" << false;
    // Each employee once: 王建国 1010, 艾伦 101, 陈静 101.
    QTest::newRow("allocation, top level")
        << int(CountTableKind::Allocation) << int(ChartDepth::TopLevel) << top << topCategories
        << QStringList{"总经办/差旅费=200.00", "总经办/管理费用=1012.00"} << "1212.00" << false;
    // 王建国 and 艾伦 sit in 总经办 itself, 陈静 in 财务组.
    QTest::newRow("allocation, one level down")
        << int(CountTableKind::Allocation) << int(ChartDepth::OneLevelDown) << down
        << QStringList{"差旅费", "管理费用（本级）", "办公费", "通讯费"}
        << QStringList{"总经办（本级）/差旅费=100.00", "总经办（本级）/管理费用（本级）=1000.00",
                       "总经办（本级）/办公费=11.00", "财务组/差旅费=100.00", "财务组/办公费=1.00"}
        << "1212.00" << false;
    // The same figures when the repetitions come first: the department's own column is the one
    // that counts, and 陈静's column below her department, not the one below the employee.
    QTest::newRow("basic exact, one level down, the sharing employee sorted first")
        << int(CountTableKind::Basic) << int(ChartDepth::OneLevelDown) << down
        << QStringList{"差旅费", "办公费", "通讯费"}
        << QStringList{"总经办（本级）/办公费=123.00", "财务组/差旅费=40.00", "财务组/办公费=-12.50"} << "150.50"
        << true;
    QTest::newRow("allocation, one level down, the sharing employee sorted first")
        << int(CountTableKind::Allocation) << int(ChartDepth::OneLevelDown) << down
        << QStringList{"差旅费", "管理费用（本级）", "办公费", "通讯费"}
        << QStringList{"总经办（本级）/差旅费=100.00", "总经办（本级）/管理费用（本级）=1000.00",
                       "总经办（本级）/办公费=11.00", "财务组/差旅费=100.00", "财务组/办公费=1.00"}
        << "1212.00" << true;
}

void TestCountCharts::smallCompany()
{
    QFETCH(int, kind);
    QFETCH(int, depth);
    QFETCH(QStringList, departments);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, figures);
    QFETCH(QString, total);
    QFETCH(bool, sharerFirst);

    db::Connection &connection = *m_small->connection();
    connection.beginTrans();
    const bool renamed =
        !sharerFirst || m_small->exec(QStringLiteral("UPDATE TEmployee SET UserName = '安然' WHERE Code = '00010001'"));
    const Computed computed = compute(connection, CountTableKind(kind), kMarch2024);
    connection.rollbackTrans();
    QVERIFY(renamed);
    QVERIFY(computed.table.rowCount() > 0);
    if (sharerFirst) // the premise: the employee's column comes before the sub-department's
        QVERIFY(ColumnsTitled(computed.table, computed.layout, QStringLiteral("+ 安然")).value(0)
                < ColumnsTitled(computed.table, computed.layout, QStringLiteral("+ 财务组")).value(0));
    const CustCountChartData data = DeriveChartData(computed.table, computed.layout, CountTableKind(kind), ChartDepth(depth));
    QCOMPARE(Names(data.departments), departments);
    QCOMPARE(Names(data.categories), categories);
    QCOMPARE(Figures(data), figures);
    QCOMPARE(FormatCents(data.totalCents()), total);

    qint64 bars = 0, slices = 0;
    for (int d = 0; d < data.departments.size(); ++d)
        bars += data.barCents(d);
    for (int c = 0; c < data.categories.size(); ++c)
        slices += data.sliceCents(c);
    QCOMPARE(FormatCents(bars), total);
    QCOMPARE(FormatCents(slices), total);
}

void TestCountCharts::tooltips()
{
    const Computed computed = compute(*m_small->connection(), CountTableKind::BasicWithSub, kMarch2024);
    const CustCountChartData data =
        DeriveChartData(computed.table, computed.layout, CountTableKind::BasicWithSub, ChartDepth::TopLevel);
    QCOMPARE(BarToolTip(data, 2, 1), QStringLiteral("总经办\n管理费用：147.50"));
    QCOMPARE(BarToolTip(data, 1, 0), QStringLiteral("销售部\n差旅费：55.55"));
    // 差旅费 95.55 of 243.05.
    QCOMPARE(SliceToolTip(data, 0), QStringLiteral("差旅费：95.55（39.3%）"));
    QCOMPARE(SliceToolTip(data, 1), QStringLiteral("管理费用：147.50（60.7%）"));
}

void TestCountCharts::demonstrationBarsAddUpToTheTable_data()
{
    QTest::addColumn<int>("kind");
    for (const CountTableKind kind : kKinds)
        QTest::newRow(qPrintable(KindName(kind))) << int(kind);
}

// Each top-level bar of the demonstration company against a total found another way: the
// database for the basic tables, every column of the table below the department for the
// allocation (its department columns hold 0.00 there, as no employee shares a department's code).
void TestCountCharts::demonstrationBarsAddUpToTheTable()
{
    QFETCH(int, kind);
    db::Connection &connection = *m_demo->connection();
    const Computed computed = compute(connection, CountTableKind(kind), kWholeDemo);
    QVERIFY(computed.table.rowCount() > 0);
    const CustCountChartData data =
        DeriveChartData(computed.table, computed.layout, CountTableKind(kind), ChartDepth::TopLevel);
    QCOMPARE(data.departments.size(), 4);
    QVERIFY(data.totalCents() > 0);

    for (int d = 0; d < data.departments.size(); ++d) {
        const QString code = data.departments[d].code;
        qint64 expected = 0;
        if (CountTableKind(kind) == CountTableKind::Allocation) {
            for (int j = 0; j < computed.layout.columns.size(); ++j) {
                const CountHeader &column = computed.layout.columns[j];
                if (!column.code.startsWith(code))
                    continue;
                for (int i = 0; i < computed.layout.rows.size(); ++i) {
                    const QString &text =
                        computed.table.cell(computed.layout.fixedColumns + j, computed.layout.fixedRows + i);
                    if (!column.employee)
                        QCOMPARE(text, QStringLiteral("0.00"));
                    expected += CellCents(text);
                }
            }
        } else {
            const QString mine = QStringLiteral("'") + code + QStringLiteral("%'");
            const QString where =
                CountTableKind(kind) == CountTableKind::BasicWithSub
                    ? QStringLiteral("DepartCode LIKE ") + mine
                    // Exact cells: what departments booked alone, and what active employees booked.
                    : QStringLiteral("((EmpID = '' AND DepartCode LIKE %1) OR EmpID IN "
                                     "(SELECT Code FROM TEmployee WHERE ZZStu = 1 AND Code LIKE %1))")
                          .arg(mine);
            const QString cents = m_demo->value(
                QStringLiteral("SELECT CAST(ROUND(COALESCE(SUM(Total), 0) * 100) AS INTEGER) FROM TBillDetail WHERE ")
                + where + QStringLiteral(" AND CustCode IN (SELECT TypeCode FROM TCustClass)"));
            expected = cents.toLongLong();
        }
        QVERIFY2(expected != 0, qPrintable(code));
        QCOMPARE(FormatCents(data.barCents(d)), FormatCents(expected));
    }
}

void TestCountCharts::demonstrationDepthsSplitTheSameTotals_data()
{
    demonstrationBarsAddUpToTheTable_data();
}

// One level down splits every top-level bar and slice into the groups below it, nothing lost
// or counted twice; the demonstration company has departments with and without sub-departments.
void TestCountCharts::demonstrationDepthsSplitTheSameTotals()
{
    QFETCH(int, kind);
    const Computed computed = compute(*m_demo->connection(), CountTableKind(kind), kWholeDemo);
    QVERIFY(computed.table.rowCount() > 0);
    const CustCountChartData top =
        DeriveChartData(computed.table, computed.layout, CountTableKind(kind), ChartDepth::TopLevel);
    const CustCountChartData down =
        DeriveChartData(computed.table, computed.layout, CountTableKind(kind), ChartDepth::OneLevelDown);
    QVERIFY(down.departments.size() > top.departments.size());
    QVERIFY(down.categories.size() > top.categories.size());
    QCOMPARE(down.totalCents(), top.totalCents());

    for (int d = 0; d < top.departments.size(); ++d) {
        qint64 split = 0;
        for (int e = 0; e < down.departments.size(); ++e)
            if (down.departments[e].code.startsWith(top.departments[d].code))
                split += down.barCents(e);
        QVERIFY2(split == top.barCents(d), qPrintable(top.departments[d].name));
    }
    for (int c = 0; c < top.categories.size(); ++c) {
        qint64 split = 0;
        for (int e = 0; e < down.categories.size(); ++e)
            if (down.categories[e].code.startsWith(top.categories[c].code))
                split += down.sliceCents(e);
        QVERIFY2(split == top.sliceCents(c), qPrintable(top.categories[c].name));
    }
}

QTEST_GUILESS_MAIN(TestCountCharts)
#include "tst_countcharts.moc"
