#include "CountFixture.h"
#include "RandomCompany.h"
#include "RecordingPrompts.h"
#include "platform/db/PeriodExpenses.h"
#include "platform/text/SqlText.h"

#include <QRegularExpression>
#include <QtTest>

#include <initializer_list>
#include <random>

// The one-pass tables must equal the cell-by-cell statements on any database: random small
// companies with codes that share prefixes, codes that hold letters of either case, Like
// wildcards, quotes and non-ASCII text, employees whose codes are sub-departments' codes,
// NULLs, negative amounts, dates on both sides of the period's bounds, and formulas made of
// every token kind, valid and broken; the period read through the period index and as a
// database made before it reads it.

namespace {

constexpr int kSeeds = 300;


// "" when equal, else where and how they differ.
QString firstDifference(const StringTable &fast, const StringTable &literal)
{
    if (fast.columnCount() != literal.columnCount() || fast.rowCount() != literal.rowCount())
        return QStringLiteral("sizes differ");
    for (int column = 0; column < fast.columnCount(); ++column)
        for (int row = 0; row < fast.rowCount(); ++row)
            if (fast.cell(column, row) != literal.cell(column, row))
                return QStringLiteral("cell (%1, %2), column code '%3', category '%4': fast '%5', literal '%6'")
                    .arg(column)
                    .arg(row)
                    .arg(literal.cell(column, 0), literal.cell(0, row), fast.cell(column, row), literal.cell(column, row));
    return QString();
}

QString failureLines(const QVector<CountFormulaFailure> &failures)
{
    QStringList lines;
    for (const CountFormulaFailure &f : failures)
        lines << QStringList{f.funcCode, f.funcName, f.custCode, f.custName, f.message}.join(u'|');
    return lines.join(u'\n');
}

QString resultText(const CountFillResult &result)
{
    return QStringLiteral("complete %1, cancelled %2, database failure %3, overflow %4")
        .arg(result.complete)
        .arg(result.cancelled)
        .arg(result.databaseFailure)
        .arg(result.amountOverflow);
}

} // namespace

class TestCountEquivalence : public QObject {
    Q_OBJECT

private slots:
    void fastEqualsLiteral();
    // Thousands of amounts with digits below the cent, deep trees: one table in five used to
    // differ by a cent when sums below the cent ran in floating point.
    void fastEqualsLiteralOnComputedAmounts_data();
    void fastEqualsLiteralOnComputedAmounts();

private:
    // Fills the database with each company in turn and compares both paths of every table.
    void compareCompanies(int firstSeed, int lastSeed, RandomCompany::Computed computed, int *fallbackSeeds,
                          int *indexSeeds);
};

void TestCountEquivalence::fastEqualsLiteral()
{
    int fallbackSeeds = 0; // seeds whose codes send some cells to their statements
    int indexSeeds = 0;    // seeds whose period is read through the date index
    compareCompanies(1, kSeeds, RandomCompany::Computed(), &fallbackSeeds, &indexSeeds);
    if (QTest::currentTestFailed())
        return;
    // The generator must reach the fallbacks, not only plain digits, and both ways of reading.
    QVERIFY2(fallbackSeeds > kSeeds / 10, qPrintable(QString::number(fallbackSeeds)));
    QVERIFY2(indexSeeds > kSeeds / 10 && indexSeeds < kSeeds - kSeeds / 10, qPrintable(QString::number(indexSeeds)));
}

void TestCountEquivalence::fastEqualsLiteralOnComputedAmounts_data()
{
    QTest::addColumn<double>("factor");
    QTest::newRow("x0.9") << 0.9;
    QTest::newRow("x1.13") << 1.13;
    QTest::newRow("x0.95") << 0.95;
}

void TestCountEquivalence::fastEqualsLiteralOnComputedAmounts()
{
    QFETCH(double, factor);
    const int first = factor < 0.91 ? 1001 : factor > 1 ? 2001 : 3001;
    compareCompanies(first, first + 11, {3000, factor}, nullptr, nullptr);
}

void TestCountEquivalence::compareCompanies(int firstSeed, int lastSeed, RandomCompany::Computed computed,
                                            int *fallbackSeeds, int *indexSeeds)
{
    RecordingPrompts prompts;
    DbFixture f;
    QVERIFY2(f.folder.isValid(), qPrintable(f.folder.error()));
    db::Connection &connection = *f.connection();
    QVERIFY(f.exec(QStringLiteral("PRAGMA synchronous = OFF")));
    // Positions last: one in use cannot be deleted.
    const QStringList tables = {QStringLiteral("TBillDetail"), QStringLiteral("TFormula"), QStringLiteral("TEmployee"),
                                QStringLiteral("TFunc"), QStringLiteral("TEmpClass"), QStringLiteral("TCustClass")};

    for (int seed = firstSeed; seed <= lastSeed; ++seed) {
        connection.beginTrans();
        for (const QString &table : tables)
            QVERIFY(f.exec(QStringLiteral("DELETE FROM ") + table));
        for (const QString &sql : RandomCompany(unsigned(seed), computed).statements())
            QVERIFY2(f.exec(sql), qPrintable(QStringLiteral("seed %1").arg(seed)));
        connection.commitTrans();

        StringTable layoutTable;
        const CountLayoutResult layout = ReadCountLayout(connection, layoutTable);
        QVERIFY2(layout.outcome == CountLayoutOutcome::Ok, qPrintable(QStringLiteral("seed %1: layout").arg(seed)));
        bool odd = false;
        for (const CountHeader &h : layout.layout.rows + layout.layout.columns)
            odd = odd || !QRegularExpression(QStringLiteral("^[0-9']*$")).match(h.code).hasMatch();
        if (fallbackSeeds)
            *fallbackSeeds += odd;

        // The cell-by-cell reference, once; the one-pass tables both from the period index and
        // as a database made before it reads them (the date index or the whole table).
        StringTable literal[3] = {layoutTable, layoutTable, layoutTable};
        CountFillResult literalResults[3];
        for (const bool includeSub : {false, true})
            literalResults[includeSub] =
                FillBasicTableLiteral(connection, layout.layout, kMarch2024, includeSub, literal[includeSub]);
        literalResults[2] = FillAllocationTableLiteral(connection, layout.layout, kMarch2024, literal[2]);

        for (const bool madeBefore : {false, true}) {
            if (madeBefore) {
                QVERIFY(f.exec(QStringLiteral("DROP INDEX ixBillPeriod")));
                QVERIFY(f.exec(QStringLiteral("CREATE INDEX ixBillDate ON TBillDetail (OcrDate)")));
            }
            const db::PeriodRead path = db::PeriodReadPath(connection, kMarch2024.first, kMarch2024.last);
            if (madeBefore) {
                if (indexSeeds)
                    *indexSeeds += path == db::PeriodRead::DateIndex;
            } else {
                QVERIFY2(path == db::PeriodRead::PeriodIndex, qPrintable(QStringLiteral("seed %1").arg(seed)));
            }
            const QString schema = madeBefore ? QStringLiteral(", made before the period index") : QString();

            for (const bool includeSub : {false, true}) {
                StringTable fast = layoutTable;
                const CountFillResult fastResult = FillBasicTable(connection, layout.layout, kMarch2024, includeSub, fast);
                const QString where = QStringLiteral("seed %1%2, basic table, %3: ")
                                          .arg(seed)
                                          .arg(schema, includeSub ? QStringLiteral("subtrees") : QStringLiteral("exact"));
                QVERIFY2(fastResult.complete && literalResults[includeSub].complete,
                         qPrintable(where + resultText(fastResult) + QStringLiteral(" / ")
                                    + resultText(literalResults[includeSub])));
                const QString difference = firstDifference(fast, literal[includeSub]);
                QVERIFY2(difference.isEmpty(), qPrintable(where + difference));
            }

            StringTable fast = layoutTable;
            const CountFillResult fastResult = FillAllocationTable(connection, layout.layout, kMarch2024, fast);
            const CountFillResult &literalResult = literalResults[2];
            const QString where = QStringLiteral("seed %1%2, allocation table: ").arg(seed).arg(schema);
            QVERIFY2(fastResult.complete && literalResult.complete,
                     qPrintable(where + resultText(fastResult) + QStringLiteral(" / ") + resultText(literalResult)));
            const QString difference = firstDifference(fast, literal[2]);
            QVERIFY2(difference.isEmpty(), qPrintable(where + difference));
            QVERIFY2(failureLines(fastResult.formulaFailures) == failureLines(literalResult.formulaFailures),
                     qPrintable(where + QStringLiteral("failures differ:\n") + failureLines(fastResult.formulaFailures)
                                + QStringLiteral("\n--- literal:\n") + failureLines(literalResult.formulaFailures)));

            if (madeBefore) {
                QVERIFY(f.exec(QStringLiteral("DROP INDEX ixBillDate")));
                QVERIFY(f.exec(QStringLiteral(
                    "CREATE INDEX ixBillPeriod ON TBillDetail (OcrDate, CustCode, DepartCode, EmpID, Total)")));
            }
        }
    }
    QVERIFY(prompts.shown.isEmpty());
}

QTEST_GUILESS_MAIN(TestCountEquivalence)
#include "tst_countequivalence.moc"
