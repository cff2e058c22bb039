// Drawing the next employee code of a department, without a window.
#include "DbFixture.h"

#include "masterdata/EmployeeCode.h"
#include "platform/db/DataSet.h"

#include <QtTest>

class TestEmployeeCode : public QObject {
    Q_OBJECT
private slots:
    void nextCode_data();
    void nextCode();
    void drawFromTable_data();
    void drawFromTable();
    void drawRefusesWhenTheQueryFails();
    void statement();
};

void TestEmployeeCode::nextCode_data()
{
    // greatest is the largest code already held in the department's range, or empty when there is
    // none. code is what NextEmployeeCode returns, or empty when it refuses.
    QTest::addColumn<QString>("depart");
    QTest::addColumn<QString>("greatest");
    QTest::addColumn<QString>("code");

    // With no greatest code, the number starts at 0001 after the department code.
    QTest::newRow("first employee") << "0001" << "" << "00010001";
    QTest::newRow("first in a sub-department") << "00010002" << "" << "000100020001";
    QTest::newRow("next after two") << "0001" << "00010002" << "00010003";
    // The number after the department code is raised by one and padded to four digits, so 0009
    // gives 0010.
    QTest::newRow("carry into tens") << "0003" << "00030009" << "00030010";
    // The rest after 0001 is 00010004, read as 10004. One more is 10005, which is appended to give
    // 000110005.
    QTest::newRow("greatest belongs to a sub-department") << "0001" << "000100010004" << "000110005";
    QTest::newRow("past 9999 the number grows a digit") << "0001" << "00019999" << "000110000";
    QTest::newRow("rest is not a number") << "0001" << "0001A001" << "";
    // A greatest code equal to the department code has an empty rest, and that is refused, unlike
    // an empty greatest.
    QTest::newRow("rest is empty") << "0001" << "0001" << "";
    QTest::newRow("rest has a sign") << "0001" << "0001-001" << "";
    // Twenty-one digits overflow the number, so the code is refused.
    QTest::newRow("rest too long for a number") << "0001" << "0001999999999999999999999" << "";
}

void TestEmployeeCode::nextCode()
{
    QFETCH(QString, depart);
    QFETCH(QString, greatest);
    QFETCH(QString, code);
    QCOMPARE(NextEmployeeCode(depart, greatest), code);
}

void TestEmployeeCode::drawFromTable_data()
{
    QTest::addColumn<QStringList>("employees"); // "TypeCode Code" pairs
    QTest::addColumn<QString>("depart");
    QTest::addColumn<QString>("code");

    // Only codes under the drawn department's prefix count, so 0001's employee does not affect
    // 00010002.
    QTest::newRow("empty department") << QStringList{"0001 00010001"} << "00010002" << "000100020001";
    QTest::newRow("department with two")
        << QStringList{"0001 00010001", "0001 00010002", "0002 00020007"} << "0001" << "00010003";
    // The maximum is used, not a count, so 00010005 gives 00010006.
    QTest::newRow("gap after a delete is not filled") << QStringList{"0001 00010001", "0001 00010005"} << "0001"
                                                      << "00010006";
    QTest::newRow("sub-department employee counts for the parent")
        << QStringList{"0001 00010001", "00010001 000100010004"} << "0001" << "000110005";
    QTest::newRow("sub-department drawn on its own")
        << QStringList{"0001 00010001", "00010001 000100010004"} << "00010001" << "000100010005";
    QTest::newRow("greatest code not a number") << QStringList{"0001 0001X"} << "0001" << "";
    // The text maximum stops at 00019999 once 000110000 exists: drawing it again is refused.
    QTest::newRow("code already held") << QStringList{"0001 00019999", "0001 000110000"} << "0001" << "";
}

void TestEmployeeCode::drawFromTable()
{
    QFETCH(QStringList, employees);
    QFETCH(QString, depart);
    QFETCH(QString, code);

    DbFixture fx;
    // Each pair is split at its space into the TypeCode and Code of one inserted row.
    for (const QString &pair : employees) {
        const QStringList parts = pair.split(u' ');
        QVERIFY(fx.exec(QStringLiteral("Insert into TEmployee (TypeCode, Code, UserName) Values('%1','%2','x')")
                            .arg(parts.at(0), parts.at(1))));
    }
    db::DataSet query(fx.connection());
    QCOMPARE(DrawEmployeeCode(query, depart), code);
    // DrawEmployeeCode leaves the query closed after reading the maximum.
    QVERIFY(!query.active());
}

void TestEmployeeCode::drawRefusesWhenTheQueryFails()
{
    DbFixture fx;
    // With the table gone the query fails, and the draw returns an empty code.
    QVERIFY(fx.exec(QStringLiteral("Drop Table TEmployee")));
    db::DataSet query(fx.connection());
    QCOMPARE(DrawEmployeeCode(query, QStringLiteral("0001")), QString());
}

void TestEmployeeCode::statement()
{
    // The like prefix also takes in every sub-department's codes, which is why a sub-department
    // employee counts for its parent above.
    QCOMPARE(EmployeeMaxCodeSql(QStringLiteral("0001")),
             QStringLiteral("Select Max(Code) from TEmployee Where TypeCode like '0001%'"));
}

QTEST_GUILESS_MAIN(TestEmployeeCode)
#include "tst_EmployeeCode.moc"
