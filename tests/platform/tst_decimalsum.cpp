/*
 * Checks DecimalSum, which reads each double amount at 15 significant digits, adds the amounts
 * exactly and rounds once to cents, together with the free functions FormatCents and
 * AmountInCents. Table-driven cases compare one total three ways: as rounded text, as exact text
 * and as formatted cents. Further tests shuffle thousands of rows and merge partial sums with +=,
 * subtract one sum from another and undo adds with subtract. The last tests push totals out of
 * range, where overflowed() must be set and both texts must come back empty.
 */
#include "platform/text/DecimalSum.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

// Lets addColumn and QFETCH carry a whole vector of amounts as one test column.
Q_DECLARE_METATYPE(std::vector<double>)

// The one sum of amounts: 15 significant digits of each, added exactly, rounded once.
class TestDecimalSum : public QObject {
    Q_OBJECT

private slots:
    void sums_data();
    void sums();
    void orderNeverChangesAFigure();
    void differencesOfPartialSumsAreExact();
    void tooLargeIsAnErrorNotAWrappedNumber_data();
    void tooLargeIsAnErrorNotAWrappedNumber();
    void amountsInCents_data();
    void amountsInCents();
};

void TestDecimalSum::sums_data()
{
    // text is the total rounded to cents; exact is the unrounded decimal total without trailing
    // zeros, so the empty sum gives "0" and 0.1 + 0.2 gives "0.3".
    QTest::addColumn<std::vector<double>>("amounts");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("exact");

    QTest::newRow("nothing") << std::vector<double>{} << "0.00" << "0";
    // 1234.56 - 0.01 + 100 = 1334.55 has nothing below the cent, so both texts agree.
    QTest::newRow("whole cents") << std::vector<double>{1234.56, -0.01, 100} << "1334.55" << "1334.55";
    // 1234.56 * 0.9 is stored as 1111.1039999999998; it displays 1111.10400000000.
    QTest::newRow("binary noise below the cent") << std::vector<double>{1234.56 * 0.9, 1234.56 * 0.9, 1234.56 * 0.9}
                                                 << "3333.31" << "3333.312";
    // The stored 0.1 + 0.2 lies just above 0.3 but reads 0.300000000000000 at 15 digits, so none
    // of the binary noise reaches the total.
    QTest::newRow("0.1 + 0.2 as a stored value") << std::vector<double>{0.1 + 0.2} << "0.30" << "0.3";
    // 0.001 + 0.004 is exactly 0.005, half a cent, and the single rounding takes it up to 0.01.
    QTest::newRow("half a cent rounds away from zero") << std::vector<double>{0.001, 0.004} << "0.01" << "0.005";
    // The mirror of the row above: -0.005 goes to -0.01, away from zero rather than towards it.
    QTest::newRow("negative half a cent") << std::vector<double>{-0.0025, -0.0025} << "-0.01" << "-0.005";
    // The double below 1.005 displays 1.00500000000000: a tie, away from zero.
    QTest::newRow("a tie that is a tie at 15 digits") << std::vector<double>{1.0049999999999999} << "1.01" << "1.005";
    // Rounding each amount first would give 0.34 + 0.34 = 0.68; adding exactly and rounding once
    // gives 0.67.
    QTest::newRow("remainders that cancel") << std::vector<double>{1111.104, -1111.104, 0.335, 0.335} << "0.67" << "0.67";
    // Each third reads 33.3333333333333, three of them make exactly 99.9999999999999, and that
    // rounds to 100.00.
    QTest::newRow("a third, three times") << std::vector<double>{100.0 / 3, 100.0 / 3, 100.0 / 3} << "100.00"
                                          << "99.9999999999999";
    // Neither amount is half a cent on its own; only their sum, 0.005, is, and it rounds up.
    QTest::newRow("tiny amounts") << std::vector<double>{0.000001234, 0.004998766} << "0.01" << "0.005";
    // Stays below the half cent, so it rounds to 0.00 while the exact text keeps all 15 digits.
    QTest::newRow("just under half a cent") << std::vector<double>{0.00499999999999999} << "0.00" << "0.00499999999999999";
    // 9999999.99 × 1.13 reads 11299999.9887; adding 9999999.99 gives 21299999.9787, which rounds
    // to 21299999.98.
    QTest::newRow("large amount with cents") << std::vector<double>{9999999.99, 9999999.99 * 1.13} << "21299999.98"
                                             << "21299999.9787";
    // -0.004 rounds to zero and the rounded text carries no sign, while the exact text keeps it.
    QTest::newRow("rounds to zero without a sign") << std::vector<double>{-0.004} << "0.00" << "-0.004";
}

void TestDecimalSum::sums()
{
    QFETCH(std::vector<double>, amounts);
    QFETCH(QString, text);
    QFETCH(QString, exact);
    DecimalSum sum;
    for (const double amount : amounts)
        sum.add(amount);
    QVERIFY(!sum.overflowed());
    QCOMPARE(sum.text(), text);
    QCOMPARE(sum.exactText(), exact);
    // cents() must hold the same rounded total, since FormatCents of it has to reproduce text.
    QCOMPARE(FormatCents(sum.cents()), text);
}

void TestDecimalSum::orderNeverChangesAFigure()
{
    // Computed amounts as another program leaves them; a floating running sum gives a
    // different last digit depending on the order of the rows.
    std::mt19937 rng(20);
    std::vector<double> amounts;
    for (int i = 0; i < 3000; ++i) {
        // Whole cents from -500.00 to 50000.00, scaled in turn by 0.9, 1.13 or 0.95, so that most
        // amounts carry binary noise below the cent.
        const double cents = std::uniform_int_distribution<int>(-50000, 5000000)(rng) / 100.0;
        amounts.push_back(cents * (i % 3 == 0 ? 0.9 : i % 3 == 1 ? 1.13 : 0.95));
    }
    DecimalSum first;
    for (const double amount : amounts)
        first.add(amount);
    // Each of the 20 rounds reshuffles the same amounts and checks the new order against the
    // single total in first.
    for (int round = 0; round < 20; ++round) {
        std::shuffle(amounts.begin(), amounts.end(), rng);
        DecimalSum again;
        // Half of them added through partial sums, as the tables add cells.
        DecimalSum part;
        // Odd positions go into part and even positions into again; the += merge must then equal
        // adding every row one by one.
        for (size_t i = 0; i < amounts.size(); ++i)
            (i % 2 ? part : again).add(amounts[i]);
        again += part;
        // The exact digits are compared as well as the rounded text, so a drift in the last digit
        // cannot hide behind rounding.
        QCOMPARE(again.exactText(), first.exactText());
        QCOMPARE(again.text(), first.text());
    }
}

void TestDecimalSum::differencesOfPartialSumsAreExact()
{
    // Running sums subtracted from each other, as the subtree cells are taken: the difference
    // must be the sum of what lies between, to the last digit.
    const std::vector<double> amounts = {1111.104 * 1.0, 1234.56 * 0.9, 0.335, 99999.99 * 1.13, -12.5 * 0.95};
    // all takes every amount and head only the first two; tail below takes the remaining three.
    DecimalSum all;
    DecimalSum head;
    for (size_t i = 0; i < amounts.size(); ++i) {
        all.add(amounts[i]);
        if (i < 2)
            head.add(amounts[i]);
    }
    DecimalSum tail;
    for (size_t i = 2; i < amounts.size(); ++i)
        tail.add(amounts[i]);
    DecimalSum difference = all;
    difference -= head;
    // all minus head must equal tail to the last digit, not only after rounding.
    QCOMPARE(difference.exactText(), tail.exactText());
    QVERIFY(!difference.overflowed());

    DecimalSum undone = all;
    for (const double amount : amounts)
        undone.subtract(amount);
    // Subtracting each amount that was added returns exactly to zero, written "0" as for an empty
    // sum.
    QCOMPARE(undone.exactText(), QStringLiteral("0"));
    QVERIFY(undone.isZero());
}

void TestDecimalSum::tooLargeIsAnErrorNotAWrappedNumber_data()
{
    QTest::addColumn<std::vector<double>>("amounts");
    // 5e16 alone and 20 × 4e15 = 8e16 both overflow, while the 10 × 4e15 = 4e16 below fits, so the
    // limit lies between 4e16 and 5e16.
    QTest::newRow("one huge amount") << std::vector<double>{1e300};
    QTest::newRow("beyond the unit") << std::vector<double>{5e16};
    QTest::newRow("many large amounts") << std::vector<double>(20, 4e15);
    // A NaN after a valid amount must still set overflowed() rather than leave the 12.5.
    QTest::newRow("not a number") << std::vector<double>{12.5, std::numeric_limits<double>::quiet_NaN()};
    QTest::newRow("infinity") << std::vector<double>{std::numeric_limits<double>::infinity()};
}

void TestDecimalSum::tooLargeIsAnErrorNotAWrappedNumber()
{
    QFETCH(std::vector<double>, amounts);
    DecimalSum sum;
    for (const double amount : amounts)
        sum.add(amount);
    QVERIFY(sum.overflowed());
    // After an overflow both texts are empty, so no total is shown instead of a wrapped number.
    QVERIFY(sum.text().isEmpty());
    QVERIFY(sum.exactText().isEmpty());

    // The largest totals that still fit are exact.
    DecimalSum large;
    for (int i = 0; i < 10; ++i)
        large.add(4e15);
    QVERIFY(!large.overflowed());
    // 4e16 comes back as full digits with two decimals, not in exponent form.
    QCOMPARE(large.text(), QStringLiteral("40000000000000000.00"));
}

void TestDecimalSum::amountsInCents_data()
{
    // whole says whether AmountInCents accepts the amount as a whole number of cents; cents is
    // checked only in that case.
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("plain") << 1234.56 << true << qint64(123456);
    QTest::newRow("negative") << -0.07 << true << qint64(-7);
    // 0.1 + 0.2 reads 0.300000000000000 at 15 digits, so it counts as exactly 30 cents.
    QTest::newRow("noise that is whole cents at 15 digits") << 0.1 + 0.2 << true << qint64(30);
    // 1234.56 × 0.9 reads 1111.104, which has a tenth of a cent, so it is refused.
    QTest::newRow("below the cent") << 1234.56 * 0.9 << false << qint64(0);
    QTest::newRow("largest amount of the entry box") << 9999999.99 << true << qint64(999999999);
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << qint64(0);
}

void TestDecimalSum::amountsInCents()
{
    QFETCH(double, amount);
    QFETCH(bool, whole);
    QFETCH(qint64, cents);
    std::int64_t got = 0;
    QCOMPARE(AmountInCents(amount, got), whole);
    if (whole)
        QCOMPARE(qint64(got), cents);
}

QTEST_GUILESS_MAIN(TestDecimalSum)
#include "tst_decimalsum.moc"
