#include "CountFixture.h"
#include "RecordingPrompts.h"
#include "platform/text/SqlText.h"

#include <QRegularExpression>
#include <QtTest>

#include <initializer_list>
#include <random>

// The one-pass tables must equal the cell-by-cell statements on any database: random small
// companies with codes that share prefixes, codes that hold letters of either case, Like
// wildcards, quotes and non-ASCII text, employees whose codes are sub-departments' codes,
// NULLs, negative amounts, dates on both sides of the period's bounds, and formulas made of
// every token kind, valid and broken.

namespace {

constexpr int kSeeds = 300;

class RandomCompany {
public:
    explicit RandomCompany(unsigned seed) : m_rng(seed) {}

    // The statements that fill an empty database.
    QStringList statements()
    {
        QStringList sql;
        m_eighths = chance(15); // amounts in eighths: not whole cents, yet summed exactly
        m_categories = tree(2 + pick(7));
        m_departments = tree(2 + pick(6));
        for (const Node &node : m_categories)
            sql << insert(QStringLiteral("TCustClass (TypeCode, TypeName, ParTypeCode, nLeveal)"),
                          {QuotedStr(node.code), QuotedStr(node.name), QuotedStr(node.parentCode), QString::number(node.level)});
        for (const Node &node : m_departments)
            sql << insert(QStringLiteral("TEmpClass (TypeCode, TypeName, ParTypeCode, nLeveal)"),
                          {QuotedStr(node.code), QuotedStr(node.name), QuotedStr(node.parentCode), QString::number(node.level)});
        const int employees = 2 + pick(9);
        for (int i = 0; i < employees; ++i) {
            const QString department = chance(90) ? m_departments[size_t(pick(int(m_departments.size())))].code
                                                  : QStringLiteral("99");
            // Often the code of a sub-department, as codes are built alike.
            const QString code = department + segment();
            m_employees << code;
            sql << insert(QStringLiteral("TEmployee (Code, UserName, ZZStu, TypeCode, FuncCode)"),
                          {QuotedStr(code), QuotedStr(name()), chance(80) ? QStringLiteral("1") : QStringLiteral("0"),
                           chance(5) ? QStringLiteral("NULL") : QuotedStr(department),
                           chance(5) ? QStringLiteral("NULL") : QuotedStr(position())});
        }
        for (const QString &position : positions())
            sql << insert(QStringLiteral("TFunc (FuncCode, FuncName)"), {QuotedStr(position), QuotedStr(name())});
        for (const QString &position : positions())
            for (const Node &category : m_categories)
                if (chance(60))
                    sql << insert(QStringLiteral("TFormula (FuncCode, CustTypeCode, Formula)"),
                                  {QuotedStr(position), QuotedStr(category.code), formula()});
        const int expenses = pick(45);
        for (int i = 0; i < expenses; ++i)
            sql << insert(QStringLiteral("TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total)"),
                          {date(), expenseDepartment(), expenseEmployee(), expenseCategory(), amount()});
        return sql;
    }

private:
    struct Node {
        QString code;
        QString parentCode;
        QString name;
        int level = 0;
    };

    static QString insert(const QString &into, const QStringList &values)
    {
        return QStringLiteral("INSERT INTO ") + into + QStringLiteral(" VALUES (") + values.join(QStringLiteral(", ")) + u')';
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return pick(100) < percent; }
    QString oneOf(std::initializer_list<const char *> choices)
    {
        return QString::fromUtf8(choices.begin()[pick(int(choices.size()))]);
    }

    // Mostly digits, so that codes share prefixes; now and then what a Like reads otherwise.
    QString segment()
    {
        return chance(85) ? oneOf({"1", "2", "01", "02", "1'"}) : oneOf({"a", "A", "0a", "0A", "%", "_", "费", "1%", "_1"});
    }
    QString name()
    {
        return oneOf({"王建国", "艾伦", "陈静", "财务组", "Alpha", "beta", "销售部", "12号", "张伟", "张伟"});
    }
    QStringList positions() const
    {
        return {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("0a"), QStringLiteral("0A"), QString()};
    }
    QString position()
    {
        const QStringList all = positions();
        return all[pick(int(all.size()))];
    }

    std::vector<Node> tree(int count)
    {
        std::vector<Node> nodes;
        while (int(nodes.size()) < count) {
            Node node;
            if (nodes.empty() || chance(35)) {
                node.code = segment();
            } else {
                const Node &parent = nodes[size_t(pick(int(nodes.size())))];
                node.code = parent.code + segment();
                node.parentCode = parent.code;
                node.level = parent.level + 1;
            }
            if (chance(5))
                node.parentCode = QStringLiteral("77"); // an orphan, left out of the tree
            if (chance(5))
                node.level = pick(3);
            node.name = name();
            const bool taken = std::any_of(nodes.begin(), nodes.end(), [&](const Node &n) { return n.code == node.code; });
            if (!taken)
                nodes.push_back(node);
        }
        return nodes;
    }

    // A code of the kind given, as a formula or an expense may name it: one that exists,
    // one that differs by case or extends it, an empty one, one of nothing.
    QString codeFrom(const QStringList &codes)
    {
        const int roll = pick(100);
        QString code = codes.isEmpty() ? QString() : codes[pick(int(codes.size()))];
        if (roll < 75)
            return code;
        if (roll < 83)
            return code.toUpper() == code ? code.toLower() : code.toUpper();
        if (roll < 90)
            return code + segment();
        if (roll < 95)
            return QString();
        return QStringLiteral("99");
    }
    QStringList codes(const std::vector<Node> &nodes) const
    {
        QStringList list;
        for (const Node &node : nodes)
            list << node.code;
        return list;
    }

    QString token()
    {
        switch (pick(4)) {
        case 0:
            return QStringLiteral("{COUNT ") + codeFrom(codes(m_departments)) + QStringLiteral(":部门\\ ")
                + codeFrom(codes(m_categories)) + QStringLiteral(":类别\\}");
        case 1:
            return QStringLiteral("{COUNTEMP ") + codeFrom(m_employees) + QStringLiteral(":员工 ") + codeFrom(codes(m_categories))
                + QStringLiteral(":类别}");
        case 2:
            return QStringLiteral("{SUM_D ") + codeFrom(codes(m_departments)) + QStringLiteral(":部门}");
        default:
            return QStringLiteral("{SUM_F ") + codeFrom(positions()) + QStringLiteral(":职位}");
        }
    }
    QString operand(int depth)
    {
        const int roll = pick(100);
        if (roll < 45)
            return token();
        if (roll < 70 || depth > 2)
            return oneOf({"3", "2.5", "100", "0", "1e2"});
        if (roll < 85)
            return u'(' + expression(depth + 1) + u')';
        return oneOf({"sqrt", "abs", "ln"}) + u'(' + expression(depth + 1) + u')';
    }
    QString expression(int depth)
    {
        QString text = operand(depth);
        for (int terms = pick(3); terms > 0; --terms)
            text += oneOf({"+", "-", "*", "/"}) + operand(depth);
        return text;
    }
    // As SQL: a quoted text, or NULL.
    QString formula()
    {
        const int roll = pick(100);
        QString text = expression(0);
        if (roll < 5)
            return QStringLiteral("NULL");
        if (roll < 10)
            text.clear();
        else if (roll < 15)
            text.insert(pick(int(text.size()) + 1), QStringLiteral("\r\n"));
        else if (roll < 20)
            text += QStringLiteral("+{TOTAL 1}");
        else if (roll < 25 && text.endsWith(u'}'))
            text.chop(1);
        else if (roll < 30)
            text += QStringLiteral("/{SUM_D 99:无}");
        return QuotedStr(text);
    }

    QString date()
    {
        return oneOf({"'2024-02-29 23:59:59'", "'2024-03-01 00:00:00'", "'2024-03-15 12:00:00'", "'2024-03-31 23:59:59'",
                      "'2024-04-01 00:00:00'", "'2024-03-31'", "'2024-03-01'", "NULL"});
    }
    QString expenseCategory()
    {
        return chance(4) ? QStringLiteral("NULL") : QuotedStr(codeFrom(codes(m_categories)));
    }
    QString expenseDepartment()
    {
        return chance(4) ? QStringLiteral("NULL") : QuotedStr(codeFrom(codes(m_departments)));
    }
    QString expenseEmployee()
    {
        const int roll = pick(100);
        if (roll < 10)
            return QStringLiteral("NULL");
        if (roll < 45)
            return QStringLiteral("''");
        return QuotedStr(codeFrom(m_employees));
    }
    QString amount()
    {
        if (chance(5))
            return QStringLiteral("NULL");
        if (m_eighths)
            return QString::number((pick(16001) - 8000) / 8.0, 'f', 3);
        return QString::number((pick(200001) - 100000) / 100.0, 'f', 2);
    }

    std::mt19937 m_rng;
    bool m_eighths = false;
    std::vector<Node> m_categories;
    std::vector<Node> m_departments;
    QStringList m_employees;
};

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
    return QStringLiteral("complete %1, cancelled %2, database failure %3")
        .arg(result.complete)
        .arg(result.cancelled)
        .arg(result.databaseFailure);
}

} // namespace

class TestCountEquivalence : public QObject {
    Q_OBJECT

private slots:
    void fastEqualsLiteral();
};

void TestCountEquivalence::fastEqualsLiteral()
{
    RecordingPrompts prompts;
    DbFixture f;
    QVERIFY2(f.folder.isValid(), qPrintable(f.folder.error()));
    db::Connection &connection = *f.connection();
    QVERIFY(f.exec(QStringLiteral("PRAGMA synchronous = OFF")));
    // Positions last: one in use cannot be deleted.
    const QStringList tables = {QStringLiteral("TBillDetail"), QStringLiteral("TFormula"), QStringLiteral("TEmployee"),
                                QStringLiteral("TFunc"), QStringLiteral("TEmpClass"), QStringLiteral("TCustClass")};

    int fallbackSeeds = 0; // seeds whose codes send some cells to their statements
    for (int seed = 1; seed <= kSeeds; ++seed) {
        connection.beginTrans();
        for (const QString &table : tables)
            QVERIFY(f.exec(QStringLiteral("DELETE FROM ") + table));
        for (const QString &sql : RandomCompany(unsigned(seed)).statements())
            QVERIFY2(f.exec(sql), qPrintable(QStringLiteral("seed %1").arg(seed)));
        connection.commitTrans();

        StringTable layoutTable;
        const CountLayoutResult layout = ReadCountLayout(connection, layoutTable);
        QVERIFY2(layout.outcome == CountLayoutOutcome::Ok, qPrintable(QStringLiteral("seed %1: layout").arg(seed)));
        bool odd = false;
        for (const CountHeader &h : layout.layout.rows + layout.layout.columns)
            odd = odd || !QRegularExpression(QStringLiteral("^[0-9']*$")).match(h.code).hasMatch();
        fallbackSeeds += odd;

        for (const bool includeSub : {false, true}) {
            StringTable fast = layoutTable;
            StringTable literal = layoutTable;
            const CountFillResult fastResult = FillBasicTable(connection, layout.layout, kMarch2024, includeSub, fast);
            const CountFillResult literalResult =
                FillBasicTableLiteral(connection, layout.layout, kMarch2024, includeSub, literal);
            const QString where = QStringLiteral("seed %1, basic table, %2: ")
                                      .arg(seed)
                                      .arg(includeSub ? QStringLiteral("subtrees") : QStringLiteral("exact"));
            QVERIFY2(fastResult.complete && literalResult.complete,
                     qPrintable(where + resultText(fastResult) + QStringLiteral(" / ") + resultText(literalResult)));
            const QString difference = firstDifference(fast, literal);
            QVERIFY2(difference.isEmpty(), qPrintable(where + difference));
        }

        StringTable fast = layoutTable;
        StringTable literal = layoutTable;
        const CountFillResult fastResult = FillAllocationTable(connection, layout.layout, kMarch2024, fast);
        const CountFillResult literalResult = FillAllocationTableLiteral(connection, layout.layout, kMarch2024, literal);
        const QString where = QStringLiteral("seed %1, allocation table: ").arg(seed);
        QVERIFY2(fastResult.complete && literalResult.complete,
                 qPrintable(where + resultText(fastResult) + QStringLiteral(" / ") + resultText(literalResult)));
        const QString difference = firstDifference(fast, literal);
        QVERIFY2(difference.isEmpty(), qPrintable(where + difference));
        QVERIFY2(failureLines(fastResult.formulaFailures) == failureLines(literalResult.formulaFailures),
                 qPrintable(where + QStringLiteral("failures differ:\n") + failureLines(fastResult.formulaFailures)
                            + QStringLiteral("\n--- literal:\n") + failureLines(literalResult.formulaFailures)));
    }
    // The generator must reach the fallbacks, not only plain digits.
    QVERIFY2(fallbackSeeds > kSeeds / 10, qPrintable(QString::number(fallbackSeeds)));
    QVERIFY(prompts.shown.isEmpty());
}

QTEST_GUILESS_MAIN(TestCountEquivalence)
#include "tst_countequivalence.moc"
