// The statistics' pass over a period: the rows it hands over on each of its three ways to them,
// a pass stopped early or failing inside, a table it cannot read, its row function called from
// outside, and the vector registers it clears.

#include "DbFixture.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/PeriodExpenses.h"
#include "platform/db/VectorState.h"

#include <QHash>
#include <QtTest>

#include <stdexcept>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

Q_DECLARE_METATYPE(db::PeriodRead)

namespace {

const QDate kFirst(2024, 3, 1);
const QDate kLast(2024, 3, 31);

QString codeText(bool null, std::string_view code)
{
    return null ? QStringLiteral("<null>") : QString::fromUtf8(code.data(), qsizetype(code.size()));
}

QString rowText(const db::PeriodExpense &row)
{
    return QStringList{codeText(row.custNull, row.custCode), codeText(row.departNull, row.departCode),
                       codeText(row.empNull, row.empId),
                       row.totalNull ? QStringLiteral("<null>") : QString::number(row.total, 'g', 17)}
        .join(u'|');
}

// Every row of the period as the pass hands it over, sorted.
QStringList passRows(db::Connection &connection)
{
    QStringList rows;
    db::ReadPeriodExpenses(connection, kFirst, kLast, [&rows](const db::PeriodExpense &row) {
        rows << rowText(row);
        return true;
    });
    rows.sort();
    return rows;
}

// The same rows as a statement selects them, a blob code taken for no code, sorted.
QStringList statementRows(db::Connection &connection)
{
    db::DataSet query(&connection);
    query.setCommandText(QStringLiteral(
        "Select CASE WHEN typeof(CustCode) IN ('null', 'blob') THEN '<null>' ELSE CustCode END"
        " || '|' || CASE WHEN typeof(DepartCode) IN ('null', 'blob') THEN '<null>' ELSE DepartCode END"
        " || '|' || CASE WHEN typeof(EmpID) IN ('null', 'blob') THEN '<null>' ELSE EmpID END,"
        " Total from TBillDetail Where OcrDate>=#2024-03-01# And OcrDate<#2024-04-01#"));
    query.open();
    QStringList rows;
    for (query.first(); !query.eof(); query.next())
        rows << query.field(0).asString() + u'|'
                + (query.field(1).isNull() ? QStringLiteral("<null>") : QString::number(query.field(1).asFloat(), 'g', 17));
    rows.sort();
    return rows;
}

// Expenses on both sides of the period's bounds, with the codes and amounts a pass must carry
// as they are: NULLs, a blob, an empty employee, non-ASCII text, a negative and a fractional
// amount.
bool fillExpenses(const DbFixture &f)
{
    return f.exec(QStringLiteral(
        "INSERT INTO TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total) VALUES "
        "('2024-02-29 23:59:59', '01', '', '0001', 1),"
        "('2024-03-01 00:00:00', '01', '', '0001', 2),"
        "('2024-03-01 08:30:00', '01', '0101', '0001', 3.25),"
        "('2024-03-15 12:00:00', '02', NULL, '0002', -4.5),"
        "('2024-03-15 12:00:00', NULL, '0201', '0002', 5),"
        "('2024-03-20 09:00:00', '02', '0201', NULL, 6),"
        "('2024-03-20 09:00:00', x'3031', '0201', '0002', 7),"
        "('2024-03-21 10:00:00', '销售', '张三', '差旅', 0.1),"
        "('2024-03-22 10:00:00', '02', '0201', '0002', NULL),"
        "('2024-03-31 23:59:59', '03', '', '0003', 8),"
        "('2024-04-01 00:00:00', '03', '', '0003', 9)"));
}

// A database made before the period index: the date index in its place.
bool madeBefore(const DbFixture &f)
{
    return f.exec(QStringLiteral("DROP INDEX ixBillPeriod"))
        && f.exec(QStringLiteral("CREATE INDEX ixBillDate ON TBillDetail (OcrDate)"));
}

} // namespace

class TestPeriodExpenses : public QObject {
    Q_OBJECT

private slots:
    void handsOverThePeriodsRows_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<int>("history"); // rows long before the period
        QTest::addColumn<db::PeriodRead>("path");

        QTest::newRow("through the period index") << false << 0 << db::PeriodRead::PeriodIndex;
        QTest::newRow("the period index, whatever the period's share") << false << 500 << db::PeriodRead::PeriodIndex;
        QTest::newRow("made before it: a small share through the date index") << true << 500 << db::PeriodRead::DateIndex;
        QTest::newRow("made before it: a large share by reading the whole table") << true << 0 << db::PeriodRead::WholeTable;
    }
    void handsOverThePeriodsRows()
    {
        QFETCH(bool, before);
        QFETCH(int, history);
        QFETCH(db::PeriodRead, path);
        DbFixture f;
        QVERIFY(fillExpenses(f));
        if (history > 0)
            QVERIFY(f.exec(QStringLiteral("INSERT INTO TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total) "
                                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                          "SELECT '2020-01-01 10:00:00', '01', '', '0001', 1 FROM n")
                               .arg(history)));
        if (before)
            QVERIFY(madeBefore(f));
        db::Connection &connection = *f.connection();
        QCOMPARE(db::PeriodReadPath(connection, kFirst, kLast), path);
        const QStringList expected = statementRows(connection);
        QCOMPARE(expected.size(), 9);
        QCOMPARE(passRows(connection), expected);
    }

    void anEmptyPeriodHandsOverNothing()
    {
        DbFixture f;
        QVERIFY(fillExpenses(f));
        int rows = 0;
        db::ReadPeriodExpenses(*f.connection(), QDate(2030, 1, 1), QDate(2030, 12, 31), [&rows](const db::PeriodExpense &) {
            ++rows;
            return true;
        });
        QCOMPARE(rows, 0);
    }

    void stopsWhenAskedAndReadsAgain()
    {
        DbFixture f;
        QVERIFY(fillExpenses(f));
        db::Connection &connection = *f.connection();
        int rows = 0;
        db::ReadPeriodExpenses(connection, kFirst, kLast, [&rows](const db::PeriodExpense &) { return ++rows < 3; });
        QCOMPARE(rows, 3);
        QCOMPARE(passRows(connection), statementRows(connection));
    }

    void aFailureWhileTakingComesOut()
    {
        DbFixture f;
        QVERIFY(fillExpenses(f));
        db::Connection &connection = *f.connection();
        int rows = 0;
        bool thrown = false;
        try {
            db::ReadPeriodExpenses(connection, kFirst, kLast, [&rows](const db::PeriodExpense &) -> bool {
                if (++rows == 2)
                    throw std::runtime_error("out of memory");
                return true;
            });
        } catch (const std::runtime_error &e) {
            thrown = QByteArray(e.what()) == "out of memory";
        }
        QVERIFY(thrown);
        QCOMPARE(rows, 2);
        QCOMPARE(passRows(connection), statementRows(connection));
    }

    void anUnreadableTableRaises()
    {
        DbFixture f;
        QVERIFY(f.exec(QStringLiteral("ALTER TABLE TBillDetail RENAME TO TBills")));
        QVERIFY_THROWS_EXCEPTION(db::DbError, passRows(*f.connection()));
    }

    // The pass's row function exists on the connection after a pass; a statement of anyone
    // else's that calls it must fail, not hand it a run that is not there.
    void theRowFunctionServesOnlyThePass()
    {
        DbFixture f;
        QVERIFY(fillExpenses(f));
        db::Connection &connection = *f.connection();
        passRows(connection);
        db::DataSet query(&connection);
        query.setCommandText(QStringLiteral("Select period_expense_rows(CustCode, DepartCode, EmpID, Total) from TBillDetail"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, query.open());
        QCOMPARE(passRows(connection), statementRows(connection));
    }

    void clearsTheUpperVectorState()
    {
#if defined(__x86_64__) || defined(__i386__)
        unsigned a = 0, b = 0, c = 0, d = 0;
        // XGETBV with ECX = 1 tells which register states are in use.
        if (!__builtin_cpu_supports("avx") || !__get_cpuid_count(0xD, 1, &a, &b, &c, &d) || !(a & (1u << 2)))
            QSKIP("the processor has no wide registers or does not say whether they are in use");
        const auto upperInUse = [] {
            unsigned low = 0, high = 0;
            asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
            return (low & (1u << 2)) != 0;
        };
        // A seeded hash of a string, as every QHash of texts does.
        volatile size_t hash = qHash(QString(40, u'x'), size_t(1));
        Q_UNUSED(hash)
        if (!upperInUse())
            QSKIP("Qt's string hash leaves the wide registers alone on this processor");
        db::ClearUpperVectorState();
        QVERIFY(!upperInUse());
#else
        QSKIP("only x86 processors have the state");
#endif
    }
};

QTEST_GUILESS_MAIN(TestPeriodExpenses)
#include "tst_periodexpenses.moc"
