/*
 * Checks the formula checker against a small company's database. A single formula is checked for
 * parse faults, unknown codes and stale labels, and is valued for March 2024 when a connection and
 * period are given. Stale labels are rewritten to the current names, the previous calendar month
 * is derived from a date, and position and category pairs are listed with what needs attention.
 * init gives each test function a fresh fixture, so rows one test inserts or updates never reach
 * another. Problems are matched as substrings in order, so each expected entry only needs a
 * distinctive part of its message.
 */
#include "CountFixture.h"
#include "allocation/FormulaCheck.h"
#include "platform/db/DbError.h"

#include <QtTest>

#include <memory>

using Kind = FormulaPairIssue::Kind;
// Lets the issue kind be carried in Qt's variant-based test machinery.
Q_DECLARE_METATYPE(FormulaPairIssue::Kind)

class TestFormulaCheck : public QObject {
    Q_OBJECT

private slots:
    void init();

    void checksOneFormula_data();
    void checksOneFormula();
    void refreshesStaleLabelsOnly();
    void lastMonth_data();
    void lastMonth();
    void listsThePairsThatNeedAttention();
    void demonstrationCompanyHasNoFaultyFormula();

private:
    // Rebuilt by init before each test function; reassigning the pointer destroys the previous
    // fixture and its database.
    std::unique_ptr<DbFixture> m_fixture;
};

void TestFormulaCheck::init()
{
    // A fresh database per test, filled with the small company; QVERIFY ends the current test
    // function if filling fails.
    m_fixture = std::make_unique<DbFixture>();
    QVERIFY(FillSmallCompany(*m_fixture));
}

void TestFormulaCheck::checksOneFormula_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QStringList>("problems"); // each a part of one problem text, in order
    QTest::addColumn<QString>("value");        // in March 2024; the reason when it cannot be computed

    // Labels exactly as the pickers write them, trailing backslashes on paths included, give no
    // problem at all.
    QTest::newRow("labels as the pickers write them")
        << QStringLiteral("{COUNT 0001:总经办\\ 00010001:管理费用\\办公费\\}/{SUM_D 0001:总经办}+{SUM_F 02:职员}"
                          "+{COUNTEMP 000100010001:总经办\\财务组\\陈静\\ 0002:差旅费\\}")
        << false << QStringList{} << "84.33";
    // sqrt(4) is 2 and 1.5e1 is 15, so the value 19 means a headcount of 2 in position 02: 2*2+15.
    QTest::newRow("functions and plain numbers") << QStringLiteral("sqrt(4)*{SUM_F 02:职员}+1.5e1") << false
                                                 << QStringList{} << "19.00";
    // An empty formula is neither a failure nor a problem, and its value stays empty.
    QTest::newRow("empty formula") << QString(QLatin1String("")) << false << QStringList{} << "";
    QTest::newRow("unknown department") << QStringLiteral("{SUM_D 0009:旧部门}") << true
                                        << QStringList{"部门编码“0009”不存在（标签：旧部门）"} << "0.00";
    QTest::newRow("unknown employee")
        << QStringLiteral("{COUNTEMP 00019999:总经办\\离职\\ 0002:差旅费\\}") << true
        << QStringList{"职员编码“00019999”不存在"} << "0.00";
    // Reported as a failure for the unknown code; valuing March then divides 1 by a headcount of
    // zero.
    QTest::newRow("unknown position") << QStringLiteral("1/{SUM_F 09:司机}") << true
                                      << QStringList{"职位编码“09”不存在"} << "Floating point division by zero";
    // Both unknown codes are reported, department before category, in the order they appear in the
    // token.
    QTest::newRow("unknown category, unknown department")
        << QStringLiteral("{COUNT 0009:旧部门\\ 0099:旧类别\\}") << true
        << QStringList{"部门编码“0009”不存在", "费用类别编码“0099”不存在"} << "0.00";
    // A missing department code is a failure, yet the token is still valued, here to 4.00.
    QTest::newRow("empty code") << QStringLiteral("{SUM_D :全体}") << true << QStringList{"{SUM_D} 缺少部门编码"} << "4.00";
    // A stale label is listed as a problem but does not make the check fail; the value depends on
    // the code alone.
    QTest::newRow("stale name") << QStringLiteral("{SUM_D 0001:总部}") << false
                                << QStringList{"标签“总部”应为“总经办”"} << "3.00";
    // An employee's label is the department path plus the name, each part closed by a backslash.
    QTest::newRow("stale path of an employee")
        << QStringLiteral("{COUNTEMP 00010002:艾伦\\ 00010001:管理费用\\办公\\}") << false
        << QStringList{"标签“艾伦\\”应为“总经办\\艾伦\\”", "标签“管理费用\\办公\\”应为“管理费用\\办公费\\”"} << "20.00";
    QTest::newRow("unbalanced parenthesis") << QStringLiteral("({SUM_F 02:职员}+1") << true
                                            << QStringList{"算式无法解析（"} << "Error in formula.";
    // A minus sign straight after another operator does not parse.
    QTest::newRow("sign after an operator") << QStringLiteral("2*-{SUM_F 02:职员}") << true
                                            << QStringList{"算式无法解析（"} << "Error in formula.";
    // Carriage return, line feed and tab count as spaces, so with a headcount of 2 this reads as
    // 2+1.
    QTest::newRow("line break and tab are spaces") << QStringLiteral("{SUM_F 02:职员}+\r\n\t1") << false
                                                   << QStringList{} << "3.00";
    // Full-width parentheses are not parentheses here; the first one is reported as an
    // unrecognised character.
    QTest::newRow("full-width parenthesis") << QStringLiteral("（1+2）") << true
                                            << QStringList{"无法识别的字符“（”"} << "Error in formula.";
    QTest::newRow("name that is no function") << QStringLiteral("rate*2") << true << QStringList{"未知的名称“rate”"}
                                              << "Error in formula.";
    // SUMD, without the underscore, is no token keyword, so the brace itself is reported.
    QTest::newRow("brace that opens no token") << QStringLiteral("1+{SUMD 0001:总经办}") << true
                                               << QStringList{"无法识别的“{”"} << "";
    QTest::newRow("token without closing brace") << QStringLiteral("1+{SUM_D 0001:总经办") << true
                                                 << QStringList{"缺少对应的“}”"} << "";
    // Codes and structure are sound, so no problem is listed and the check does not fail; only the
    // March value fails, with the same message as a sign after an operator.
    QTest::newRow("negative money after an operator is a failure of the period only")
        << QStringLiteral("1-{COUNT 00010001:总经办\\财务组\\ 00010001:管理费用\\办公费\\}") << false << QStringList{}
        << "Error in formula.";
}

void TestFormulaCheck::checksOneFormula()
{
    QFETCH(QString, formula);
    QFETCH(bool, failed);
    QFETCH(QStringList, problems);
    QFETCH(QString, value);

    // Names are read from the database once; CheckFormula takes them apart from the connection it
    // uses for values.
    const FormulaNames names = FormulaNames::read(*m_fixture->connection());
    const FormulaCheckResult check = CheckFormula(names, formula, m_fixture->connection(), kMarch2024);
    QCOMPARE(check.failed(), failed);
    const QStringList found = check.problems();
    // Sizes must match first, so the indexed loop never reads past the found list; the joined list
    // is printed on failure.
    QVERIFY2(found.size() == problems.size(), qPrintable(found.join(u'|')));
    for (int i = 0; i < problems.size(); ++i)
        QVERIFY2(found[i].contains(problems[i]), qPrintable(found[i]));
    // empty mirrors whether the formula text itself is empty.
    QCOMPARE(check.empty, formula.isEmpty());
    // Exactly one of the two is compared: the failure text when evaluation failed, the formatted
    // value otherwise.
    if (check.valueFailure.isEmpty())
        QCOMPARE(check.value, value);
    else
        QCOMPARE(check.valueFailure, value);
    // A value is computed only for a non-empty formula with no structural fault.
    QCOMPARE(check.valued, !formula.isEmpty() && check.structure.isEmpty());
    QVERIFY(!check.summary().isEmpty());

    // Without a connection the check reads nothing of the period, and finds the same.
    const FormulaCheckResult plain = CheckFormula(names, formula);
    QVERIFY(!plain.valued);
    // Problems come from the names alone, since they equal those of the connected check.
    QCOMPARE(plain.problems(), found);
}

void TestFormulaCheck::refreshesStaleLabelsOnly()
{
    const FormulaNames names = FormulaNames::read(*m_fixture->connection());
    // Mixes a stale department name, an unknown code, a stale employee path and current labels
    // among operators and spaces.
    const QString formula = QStringLiteral("({SUM_D 0001:总部}+{SUM_D 0009:旧部门}) * {COUNTEMP 00010002:艾伦\\ "
                                           "00010001:管理费用\\办公费\\} / {SUM_F 02:职员}");
    const QString refreshed = RefreshTokenLabels(names, formula);
    // Only stale labels change; the unknown department 0009 keeps its old label, and spacing and
    // operators stay as they were.
    QCOMPARE(refreshed, QStringLiteral("({SUM_D 0001:总经办}+{SUM_D 0009:旧部门}) * {COUNTEMP 00010002:总经办\\艾伦\\ "
                                       "00010001:管理费用\\办公费\\} / {SUM_F 02:职员}"));
    // After refreshing nothing is stale, and because values rest on codes, the March value is
    // unchanged.
    QVERIFY(CheckFormula(names, refreshed).stale.isEmpty());
    QCOMPARE(CheckFormula(names, refreshed, m_fixture->connection(), kMarch2024).value,
             CheckFormula(names, formula, m_fixture->connection(), kMarch2024).value);

    // A name with a space is written as the pickers write it.
    QVERIFY(m_fixture->exec(QStringLiteral("UPDATE TEmpClass SET TypeName='总 经办' WHERE TypeCode='0001'")));
    const FormulaNames renamed = FormulaNames::read(*m_fixture->connection());
    // The names are read again after the update; the space in the new name becomes an underscore
    // in the label.
    QCOMPARE(RefreshTokenLabels(renamed, QStringLiteral("{SUM_D 0001:总经办}")), QStringLiteral("{SUM_D 0001:总_经办}"));
}

void TestFormulaCheck::lastMonth_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("mid-year") << QDate(2024, 4, 15) << QDate(2024, 3, 1) << QDate(2024, 3, 31);
    // January rolls back into December of the previous year.
    QTest::newRow("January") << QDate(2024, 1, 1) << QDate(2023, 12, 1) << QDate(2023, 12, 31);
    // From the last day of March the period is all of February, ending on the 29th in a leap year.
    QTest::newRow("leap February") << QDate(2024, 3, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
}

void TestFormulaCheck::lastMonth()
{
    QFETCH(QDate, today);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    const CountPeriod period = LastMonth(today);
    QCOMPARE(period.first, first);
    QCOMPARE(period.last, last);
}

void TestFormulaCheck::listsThePairsThatNeedAttention()
{
    // Active positions 01 and 02 (the former employee 孙丽 holds 01 as well); leaf categories
    // 000100010001, 00010002 and 0002 (00090001 has no parent and is not in the tree).
    QVERIFY(m_fixture->exec(QStringLiteral(
        "INSERT INTO TFormula (FuncCode, CustTypeCode, Formula) VALUES "
        "('01', '000100010001', '{SUM_F 01:经理}'), ('01', '00010002', ''), ('01', '0002', '1+'),"
        "('02', '000100010001', '{SUM_F 01:总经理}'), ('02', '00010002', '2'),"
        "('02', '0001', '{SUM_D 0009:旧部门}'), ('07', '0002', '3')")));
    // Only pairs needing attention come back: the sound formula on 01/000100010001 is absent, and
    // position 07 yields nothing despite its formula.
    QVector<FormulaPairIssue> issues = CheckAllFormulas(*m_fixture->connection());
    QStringList lines;
    for (const FormulaPairIssue &issue : issues)
        lines << QStringList{issue.funcCode, issue.funcName, issue.custCode, issue.custName,
                             QString::number(int(issue.kind))}.join(u'|');
    const auto kind = [](Kind k) { return QString::number(int(k)); };
    // Ordered by position code, then category code as text. An empty formula is its own kind, not
    // a fault; 02/0002 has no row at all; the formula on 0001 is reported although 0001 is not
    // among the leaves.
    QCOMPARE(lines, (QStringList{
                        "01|经理|00010002|通讯费|" + kind(Kind::EmptyFormula),
                        "01|经理|0002|差旅费|" + kind(Kind::Faulty),
                        "02|职员|0001|管理费用|" + kind(Kind::Faulty),
                        "02|职员|000100010001|打印|" + kind(Kind::StaleLabels),
                        "02|职员|0002|差旅费|" + kind(Kind::NoFormula),
                    }));
    // Indices follow the order above: 1 is 01/0002 with "1+", 2 is 02/0001, 3 is the stale
    // position label on 02/000100010001.
    QVERIFY(issues[1].problem.contains(QStringLiteral("算式无法解析")));
    QVERIFY(issues[2].problem.contains(QStringLiteral("部门编码“0009”不存在")));
    QVERIFY(issues[3].problem.contains(QStringLiteral("标签“总经理”应为“经理”")));
}

void TestFormulaCheck::demonstrationCompanyHasNoFaultyFormula()
{
    // A separate fixture holding the demonstration data, independent of the one built by init.
    DbFixture demo(TempProgramFolder::WithDemoData);
    const QVector<FormulaPairIssue> issues = CheckAllFormulas(*demo.connection());
    // The demonstration leaves some pairs without a formula on purpose, and nothing else.
    QStringList unexpected;
    QStringList missing;
    for (const FormulaPairIssue &issue : issues) {
        if (issue.kind == Kind::NoFormula)
            missing << issue.funcCode + u'/' + issue.custCode;
        else
            unexpected << issue.funcCode + u'/' + issue.custCode + u' ' + issue.problem;
    }
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
    // Exact list in the order returned, so a new gap or a newly filled one fails here.
    QCOMPARE(missing, (QStringList{"01/00050001", "01/00050002", "02/00050001", "02/00050002", "04/00030002",
                                   "04/00050001", "04/00050002", "05/000200010001", "05/00030002", "05/00050001",
                                   "05/00050002"}));
}

QTEST_GUILESS_MAIN(TestFormulaCheck)
#include "tst_formulacheck.moc"
