// The text helpers that every window shares: the "0.00" format, SQL quoting, GBK byte
// lengths and the 30-byte cut, pinyin initials and the by-name order.
#include "platform/text/AmountFormat.h"
#include "platform/text/ChineseCollator.h"
#include "platform/text/Gbk.h"
#include "platform/text/Pinyin.h"
#include "platform/text/SqlText.h"

#include "EnvironmentScope.h"

#include <QtTest>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

// Lets QVariant carry long double, so the evaluator rows keep their full precision in the data
// table.
Q_DECLARE_METATYPE(long double)

class TestTextHelpers : public QObject {
    Q_OBJECT

private slots:
    void formatsAmountsHalfAwayFromZero_data();
    void formatsAmountsHalfAwayFromZero();
    void formatsEvaluatorResults_data();
    void formatsEvaluatorResults();
    void roundsDecimalText_data();
    void roundsDecimalText();
    void quotesSql_data();
    void quotesSql();
    void countsAndCutsGbkBytes_data();
    void countsAndCutsGbkBytes();
    void gbkRoundTrip();
    void pinyinInitials_data();
    void pinyinInitials();
    void pinyinInitialTableEdges_data();
    void pinyinInitialTableEdges();
    void ordersByName_data();
    void ordersByName();
    void byNameIsOneTotalOrder();
    void byNameIgnoresInputOrder();
};

namespace {

// Each amount row runs once in the test's own locale and once where "," is the decimal
// separator: the "0.00" texts must not change.
void addAmountRow(const char *name, const QVariant &value, const char *text)
{
    // Each row is added twice and tagged with its locale, so a failure names it; the row with an
    // empty locale name runs in the test's own locale.
    for (const QByteArray &locale : {QByteArray(), kCommaLocale})
        QTest::addRow("%s%s", name, locale.isEmpty() ? "" : " [de_DE]") << locale << value << QString::fromUtf8(text);
}

} // namespace

void TestTextHelpers::formatsAmountsHalfAwayFromZero_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // Rounding is half away from zero on the decimal value, results that round to zero lose their
    // sign, and there is no digit grouping; e.g. 999.999 rounds to 1000.00, carrying through every
    // nine.
    addAmountRow("zero", 0.0, "0.00");
    addAmountRow("integer", 500.0, "500.00");
    addAmountRow("one decimal", 12.5, "12.50");
    addAmountRow("tie 0.125 up", 0.125, "0.13");
    addAmountRow("tie 2.675 up (binary value is below)", 2.675, "2.68");
    addAmountRow("tie 1.005 up", 1.005, "1.01");
    addAmountRow("negative tie away from zero", -0.125, "-0.13");
    addAmountRow("negative 2.675", -2.675, "-2.68");
    addAmountRow("below tie", 0.124999, "0.12");
    addAmountRow("carry into integer", 9.995, "10.00");
    addAmountRow("carry through nines", 999.999, "1000.00");
    addAmountRow("tiny negative is unsigned zero", -0.001, "0.00");
    addAmountRow("negative zero", -0.0, "0.00");
    addAmountRow("no grouping", 1234567.891, "1234567.89");
    addAmountRow("large", 1e15, "1000000000000000.00");
    addAmountRow("tiny", 1e-9, "0.00");
    addAmountRow("sum noise", 0.1 + 0.2, "0.30");
}

void TestTextHelpers::formatsAmountsHalfAwayFromZero()
{
    QFETCH(QByteArray, locale);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    LocaleScope scope(locale);
    // A row whose locale cannot be set is skipped, since passing it in another locale would not
    // test the comma case.
    if (!scope.active())
        QSKIP(qPrintable(QStringLiteral("the locale %1 is not installed on this machine").arg(QString::fromLatin1(locale))));
    QCOMPARE(FormatAmount(value.toDouble()), text);
}

void TestTextHelpers::formatsEvaluatorResults_data()
{
    // The evaluator computes in long double; its results carry noise in the last bits.
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // Each value is made in long double, as the evaluator makes it; e.g. 3 * 0.335 must still
    // round as the tie 1.005, up to 1.01.
    addAmountRow("2.675 as long double", QVariant::fromValue(2.675L), "2.68");
    addAmountRow("one third", QVariant::fromValue(1.0L / 3.0L), "0.33");
    addAmountRow("two thirds", QVariant::fromValue(2.0L / 3.0L), "0.67");
    addAmountRow("tie after arithmetic 3*0.335", QVariant::fromValue(3.0L * 0.335L), "1.01");
    addAmountRow("negative tie", QVariant::fromValue(-1.125L), "-1.13");
    addAmountRow("large sum", QVariant::fromValue(1234567.891L * 3.0L), "3703703.67");
}

void TestTextHelpers::formatsEvaluatorResults()
{
    QFETCH(QByteArray, locale);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    LocaleScope scope(locale);
    if (!scope.active())
        QSKIP(qPrintable(QStringLiteral("the locale %1 is not installed on this machine").arg(QString::fromLatin1(locale))));
    // value<long double>() keeps the long double type, so the call reaches FormatAmount's long
    // double overload rather than the double one.
    QCOMPARE(FormatAmount(value.value<long double>()), text);
}

void TestTextHelpers::roundsDecimalText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("output");
    // Half away from zero on the text: 12.345 gives 12.35 and -12.345 gives -12.35; "1.5e-2" is
    // 0.015 and gives 0.02; an integer is padded. Anything that is not one number gives an empty
    // string.
    QTest::newRow("plain") << "12.345" << 2 << "12.35";
    QTest::newRow("negative") << "-12.345" << 2 << "-12.35";
    QTest::newRow("exponent") << "1.5e-2" << 2 << "0.02";
    QTest::newRow("leading point") << ".5" << 0 << "1";
    QTest::newRow("integer") << "7" << 2 << "7.00";
    QTest::newRow("not a number") << "12a" << 2 << "";
    QTest::newRow("two points") << "1.2.3" << 2 << "";
    QTest::newRow("empty") << "" << 2 << "";
}

void TestTextHelpers::roundsDecimalText()
{
    QFETCH(QString, input);
    QFETCH(int, decimals);
    QFETCH(QString, output);
    QCOMPARE(RoundDecimalText(input, decimals), output);
}

void TestTextHelpers::quotesSql_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "行政部" << "行政部";
    // SqlEscape doubles each single quote and QuotedStr wraps that in one quote on each side, so
    // O'Neil becomes 'O''Neil' and the last row stays one string literal.
    QTest::newRow("one quote") << "O'Neil" << "O''Neil";
    QTest::newRow("only quotes") << "''" << "''''";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("injection stays a value") << "x' or '1'='1" << "x'' or ''1''=''1";
}

void TestTextHelpers::quotesSql()
{
    QFETCH(QString, value);
    QFETCH(QString, escaped);
    QCOMPARE(SqlEscape(value), escaped);
    QCOMPARE(QuotedStr(value), QLatin1Char('\'') + escaped + QLatin1Char('\''));
}

void TestTextHelpers::countsAndCutsGbkBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("cutTo30");
    QTest::newRow("ascii") << "Sales" << 5 << "Sales";
    QTest::newRow("chinese two bytes each") << "行政部" << 6 << "行政部";
    QTest::newRow("20 chinese chars keep 15")
        << "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸" << 40 << "一二三四五六七八九十甲乙丙丁戊";
    // 'a' plus 15 Chinese characters is 31 bytes; the cut drops the last character whole, leaving
    // 29, rather than keep half of it.
    QTest::newRow("never half a character") << "a一二三四五六七八九十甲乙丙丁戊" << 31
                                            << "a一二三四五六七八九十甲乙丙丁";
    QTest::newRow("31 ascii cut to 30") << QString(31, u'x') << 31 << QString(30, u'x');
    QTest::newRow("full-width punctuation") << "（）！" << 6 << "（）！";
    // A character outside GBK is counted as two bytes; with 28 ASCII characters it fills exactly
    // 30, so nothing is cut.
    QTest::newRow("emoji outside gbk counts two, not split") << QString::fromUtf8("\xF0\x9F\x98\x80") + QString(28, u'x')
                                                             << 30 << QString::fromUtf8("\xF0\x9F\x98\x80") + QString(28, u'x');
    QTest::newRow("empty") << "" << 0 << "";
}

void TestTextHelpers::countsAndCutsGbkBytes()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QString, cutTo30);
    QCOMPARE(GbkLength(text), bytes);
    QCOMPARE(CutToGbkBytes(text, 30), cutTo30);
    // Whatever the row, the cut text must fit in 30 bytes.
    QVERIFY(GbkLength(CutToGbkBytes(text, 30)) <= 30);
}

void TestTextHelpers::gbkRoundTrip()
{
    // Mixes Chinese, a space, ASCII letters and digits and full-width brackets, which must all
    // come back unchanged.
    const QString text = QStringLiteral("张三 ab12（销售部）");
    const QByteArray gbk = ToGbk(text);
    QCOMPARE(uchar(gbk.at(0)), uchar(0xD5)); // 张 is D5C5
    QCOMPARE(uchar(gbk.at(1)), uchar(0xC5));
    QCOMPARE(FromGbk(gbk), text);
    // A character with no GBK code becomes one '?', not one per UTF-16 unit.
    QCOMPARE(ToGbk(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), QByteArray("a?b"));
}

void TestTextHelpers::pinyinInitials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");
    // Chinese characters give the capital initial of their row in the table, ASCII letters, digits
    // and punctuation pass through unchanged, and anything without an initial becomes one space.
    QTest::newRow("mixed") << "ab张三12" << "abZS12";
    QTest::newRow("position name") << "销售经理" << "XSJL";
    // One character per row gives the 23 letters without I, U and V.
    QTest::newRow("all rows") << "阿八擦搭蛾发噶哈击喀垃妈拿哦啪期然撒塌挖昔压匝" << "ABCDEFGHJKLMNOPQRSTWXYZ";
    QTest::newRow("second level gives space") << "亍" << " "; // D8A1
    QTest::newRow("full-width punctuation gives space") << "（A）" << " A ";
    QTest::newRow("gbk extension inside a row") << FromGbk(QByteArray("\xB1\x40", 2)) << "B"; // B140 lies in B0C5..B2C0
    QTest::newRow("gbk extension outside every row") << FromGbk(QByteArray("\x81\x40", 2)) << " ";
    QTest::newRow("ascii punctuation unchanged") << "a-b_c.1" << "a-b_c.1";
    QTest::newRow("outside gbk gives space") << QString::fromUtf8("\xF0\x9F\x98\x80") << " ";
    // The lone high surrogate gives a space and does not swallow the 'A' after it.
    QTest::newRow("lone surrogate keeps the next letter") << QString(QChar(0xD83D)) + QLatin1Char('A') << " A";
    QTest::newRow("empty") << "" << "";
}

void TestTextHelpers::pinyinInitials()
{
    QFETCH(QString, text);
    QFETCH(QString, initials);
    QCOMPARE(PinyinInitials(text), initials);
}

void TestTextHelpers::pinyinInitialTableEdges_data()
{
    // Codes are double-byte GBK values read as one number, lead byte first; each row is checked at
    // its first and last code, and the code after the last H is already J.
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("letter");
    QTest::newRow("before the table") << 0xB0A0u << " ";
    QTest::newRow("first A") << 0xB0A1u << "A";
    QTest::newRow("last A") << 0xB0C4u << "A";
    QTest::newRow("first B") << 0xB0C5u << "B";
    QTest::newRow("last H") << 0xBBF6u << "H";
    QTest::newRow("first J (no I)") << 0xBBF7u << "J";
    QTest::newRow("last T") << 0xCDD9u << "T";
    QTest::newRow("first W (no U, V)") << 0xCDDAu << "W";
    QTest::newRow("last Z") << 0xD7F9u << "Z";
    QTest::newRow("after the table") << 0xD7FAu << " ";
    QTest::newRow("single high byte at the end") << 0xB000u << " ";
}

void TestTextHelpers::pinyinInitialTableEdges()
{
    QFETCH(uint, code);
    QFETCH(QString, letter);
    // The result is wrapped in QString so it compares with the row's one-character text.
    QCOMPARE(QString(PinyinInitial(code)), letter);
}

void TestTextHelpers::ordersByName_data()
{
    // Han sorts by pinyin and after digits and Latin; texts the collator finds equal still get one
    // fixed order, whatever order they came in: lower case before upper, half width before full,
    // decomposed before composed.
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("pinyin, not code points") << QStringList{"张三", "阿明", "李四", "王五"}
                                             << QStringList{"阿明", "李四", "王五", "张三"};
    QTest::newRow("departments") << QStringList{"销售部", "财务部", "行政部", "技术部"}
                                 << QStringList{"财务部", "技术部", "销售部", "行政部"};
    QTest::newRow("latin before han") << QStringList{"中", "b", "A"} << QStringList{"A", "b", "中"};
    // "abb中国" comes first because at the third character a Latin letter sorts before a Han one.
    QTest::newRow("latin before han after a common start") << QStringList{"ab科技", "abb中国"}
                                                           << QStringList{"abb中国", "ab科技"};
    QTest::newRow("digits before latin") << QStringList{"b", "阿", "1"} << QStringList{"1", "b", "阿"};
    // Texts equal but for case or width are still different texts: one fixed order either way.
    QTest::newRow("case only, upper first in") << QStringList{"A", "a"} << QStringList{"a", "A"};
    QTest::newRow("case only, lower first in") << QStringList{"a", "A"} << QStringList{"a", "A"};
    QTest::newRow("width only, full first in") << QStringList{"Ａ部", "A部"} << QStringList{"A部", "Ａ部"};
    QTest::newRow("width only, half first in") << QStringList{"A部", "Ａ部"} << QStringList{"A部", "Ａ部"};
    // é precomposed and composed: equal to the collator at every strength.
    const QString composed = QStringLiteral("\u00E9"), decomposed = QStringLiteral("e\u0301");
    QTest::newRow("canonically equal, composed first in") << QStringList{composed, decomposed}
                                                          << QStringList{decomposed, composed};
    QTest::newRow("canonically equal, decomposed first in") << QStringList{decomposed, composed}
                                                            << QStringList{decomposed, composed};
    // Equal texts stay next to each other and none is dropped.
    QTest::newRow("equal texts") << QStringList{"甲", "乙", "甲"} << QStringList{"甲", "甲", "乙"};
}

void TestTextHelpers::ordersByName()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, sorted);
    SortByName(input);
    QCOMPARE(input, sorted);
    // Each neighbouring pair is also checked directly: LessByName never puts the later text first,
    // and the byte keys are strictly less for different texts and equal only for the same text, so
    // keys tell apart texts the collator calls equal.
    for (int i = 0; i + 1 < sorted.size(); ++i) {
        const QString &a = sorted.at(i), &b = sorted.at(i + 1);
        QVERIFY(!LessByName(b, a));
        QCOMPARE(NameSortKey(a) < NameSortKey(b), a != b);
        QCOMPARE(NameSortKey(a) == NameSortKey(b), a == b);
    }
}

namespace {

int sign(int v)
{
    // Maps any comparison result to -1, 0 or 1 so results of different size compare.
    return (v > 0) - (v < 0);
}

// Every text of up to three characters over a small mixed alphabet: case, width, digits, Han
// inside and outside the basic plane, and é precomposed and composed, which the collator
// finds equal.
QStringList mixedTexts()
{
    const QStringList alphabet{"a", "A", "b", "1", "部", "中", "阿", "Ａ", QString::fromUtf8("\xF0\xA0\x80\x80"),
                               QStringLiteral("\u00E9"), QStringLiteral("e\u0301")};
    QStringList texts{QString()};
    QStringList last{QString()};
    for (int length = 1; length <= 3; ++length) {
        QStringList next;
        for (const QString &prefix : last)
            for (const QString &c : alphabet)
                next << prefix + c;
        texts << next;
        last = next;
    }
    return texts;
}

} // namespace

void TestTextHelpers::byNameIsOneTotalOrder()
{
    const QStringList texts = mixedTexts();
    const int n = int(texts.size());
    // 1464 squared, about 2.1 million comparisons, made once and stored so each check below is a
    // lookup; at(i, j) is the sign of comparing text i with text j.
    std::vector<int> c(n * n);
    const auto at = [&](int i, int j) { return c[i * n + j]; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            c[i * n + j] = sign(CompareByName(texts.at(i), texts.at(j)));

    // Antisymmetric, and equal only for equal texts.
    std::vector<int> wins(n, 0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (at(i, j) != -at(j, i) || (at(i, j) == 0) != (i == j))
                QFAIL(qPrintable(QStringLiteral("%1 against %2: %3, back: %4")
                                     .arg(texts.at(i), texts.at(j))
                                     .arg(at(i, j))
                                     .arg(at(j, i))));
            // wins[i] counts the texts that text i sorts after.
            wins[i] += at(i, j) > 0;
        }
    }
    // A complete antisymmetric relation is transitive exactly when it agrees with one line: the
    // texts ranked by how many others each one follows. Any cycle a < b < c < a breaks it.
    std::vector<int> line(n);
    std::iota(line.begin(), line.end(), 0);
    // In a total order the text in place k follows exactly k others, so every wins value differs
    // and the sort is that order; each earlier text in line must then compare below every later
    // one.
    std::sort(line.begin(), line.end(), [&](int x, int y) { return wins[x] < wins[y]; });
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (at(line[i], line[j]) >= 0)
                QFAIL(qPrintable(QStringLiteral("not transitive around %1 and %2")
                                     .arg(texts.at(line[i]), texts.at(line[j]))));

    // The keys give the same order, byte for byte.
    std::vector<QByteArray> keys;
    keys.reserve(n);
    for (const QString &text : texts)
        keys.push_back(NameSortKey(text));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const QByteArray &ki = keys[i], &kj = keys[j];
            // memcmp compares unsigned bytes over the shorter length; when those agree, the
            // shorter key, a prefix of the other, sorts first.
            const int bytes = sign(std::memcmp(ki.constData(), kj.constData(), size_t(std::min(ki.size(), kj.size()))));
            const int byKey = bytes != 0 ? bytes : sign(int(ki.size() - kj.size()));
            if (byKey != at(i, j))
                QFAIL(qPrintable(QStringLiteral("keys of %1 and %2 disagree").arg(texts.at(i), texts.at(j))));
        }

    // The list sort agrees with the comparison.
    QStringList reversed = texts;
    // The sort starts from the generation order reversed and must end in the line built from wins.
    std::reverse(reversed.begin(), reversed.end());
    SortByName(reversed);
    for (int i = 0; i < n; ++i)
        QCOMPARE(reversed.at(i), texts.at(line[i]));
}

void TestTextHelpers::byNameIgnoresInputOrder()
{
    // Counterparties alike but for case and where the Latin part ends.
    const QStringList names{"ABB中国", "abc贸易", "Abc公司", "abd商行", "ab科技"};
    // "ab科技" is last because its third character is Han; "Abc公司" comes before "abc贸易" because 公
    // sorts before 贸 by pinyin, a difference that outranks case.
    const QStringList expected{"ABB中国", "Abc公司", "abc贸易", "abd商行", "ab科技"};
    // next_permutation from the sorted start runs through all 5! = 120 orders before returning
    // false.
    std::vector<int> order{0, 1, 2, 3, 4};
    do {
        QStringList list;
        for (const int i : order)
            list << names.at(i);
        SortByName(list);
        QCOMPARE(list, expected);
    } while (std::next_permutation(order.begin(), order.end()));
}

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
