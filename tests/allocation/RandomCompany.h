/*
 * Generates from a seed the SQL that fills an empty database with a random company: category and
 * department trees, employees, positions, formulas per position and category, and expenses. Every
 * choice is drawn from the one mt19937 in a fixed order, so in one build a seed always yields the
 * same statements, and reordering any draw changes what a seed produces. The trees are built first
 * because employees, formulas and expenses take codes from them, and the employee codes gathered
 * in m_employees feed the formulas and expenses drawn after them. With Computed, many more
 * expenses are added in batches and every amount is multiplied at the end.
 */
#pragma once

#include "allocation/CustCountEngine.h"
#include "platform/text/SqlText.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <random>
#include <vector>

// A random small company for the statistics: codes that share prefixes, codes that hold
// letters of either case, Like wildcards, quotes and non-ASCII text, employees whose codes are
// sub-departments' codes, NULLs, negative amounts, dates on both sides of the bounds of March
// 2024, and formulas made of every token kind, valid and broken.
class RandomCompany {
public:
    // Many expenses whose amounts another program computed: whole cents multiplied by a factor
    // such as 0.9, so most stored values carry binary noise below the cent (1111.1039999999998).
    struct Computed {
        // Number of extra expenses; 0 leaves the computed batch out and keeps the trees smaller.
        int expenses = 0;
        // Applied by one UPDATE to every Total, the plain expenses included.
        double factor = 1;
    };

    explicit RandomCompany(unsigned seed) : m_rng(seed) {}
    RandomCompany(unsigned seed, Computed computed) : m_rng(seed), m_computed(computed) {}

    // The statements that fill an empty database.
    QStringList statements()
    {
        QStringList sql;
        // Decided per company, so amount() then writes eighths for every expense of that seed.
        m_eighths = chance(15); // amounts in eighths: not whole cents, yet summed exactly
        // With computed expenses a tree has 2 to 15 nodes, otherwise 2 to 8, as pick(n) draws
        // 0..n-1.
        m_categories = tree(2 + pick(m_computed.expenses > 0 ? 14 : 7));
        m_departments = tree(2 + pick(m_computed.expenses > 0 ? 12 : 6));
        for (const Node &node : m_categories)
            sql << insert(QStringLiteral("TCustClass (TypeCode, TypeName, ParTypeCode, nLeveal)"),
                          {QuotedStr(node.code), QuotedStr(node.name), QuotedStr(node.parentCode), QString::number(node.level)});
        for (const Node &node : m_departments)
            sql << insert(QStringLiteral("TEmpClass (TypeCode, TypeName, ParTypeCode, nLeveal)"),
                          {QuotedStr(node.code), QuotedStr(node.name), QuotedStr(node.parentCode), QString::number(node.level)});
        const int employees = 2 + pick(9);
        for (int i = 0; i < employees; ++i) {
            // About one employee in ten gets department 99, a code no tree can hold, since no
            // segment contains a 9.
            const QString department = chance(90) ? m_departments[size_t(pick(int(m_departments.size())))].code
                                                  : QStringLiteral("99");
            // Often the code of a sub-department, as codes are built alike.
            const QString code = department + segment();
            // Recorded even when the row's TypeCode below is written as NULL.
            m_employees << code;
            // ZZStu is 1 about 80 times in 100; TypeCode and FuncCode are each NULL about 5 times
            // in 100.
            sql << insert(QStringLiteral("TEmployee (Code, UserName, ZZStu, TypeCode, FuncCode)"),
                          {QuotedStr(code), QuotedStr(name()), chance(80) ? QStringLiteral("1") : QStringLiteral("0"),
                           chance(5) ? QStringLiteral("NULL") : QuotedStr(department),
                           chance(5) ? QStringLiteral("NULL") : QuotedStr(position())});
        }
        // Every position gets a TFunc row, the empty code included.
        for (const QString &position : positions())
            sql << insert(QStringLiteral("TFunc (FuncCode, FuncName)"), {QuotedStr(position), QuotedStr(name())});
        // Each pair of position and category has a formula with chance 60, so some allocation
        // cells have none.
        for (const QString &position : positions())
            for (const Node &category : m_categories)
                if (chance(60))
                    sql << insert(QStringLiteral("TFormula (FuncCode, CustTypeCode, Formula)"),
                                  {QuotedStr(position), QuotedStr(category.code), formula()});
        // Now and then a long history before the period, so that it is read through the date index.
        if (chance(30))
            sql << QStringLiteral("INSERT INTO TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total) "
                                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                                  "SELECT '2023-06-01 10:00:00', %1, '', %2, 1 FROM n")
                       .arg(QuotedStr(m_departments.front().code), QuotedStr(m_categories.front().code));
        // 0 to 44 plain expenses; each row draws date, department, employee, category and amount
        // in that order.
        const int expenses = pick(45);
        for (int i = 0; i < expenses; ++i)
            sql << insert(QStringLiteral("TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total)"),
                          {date(), expenseDepartment(), expenseEmployee(), expenseCategory(), amount()});
        if (m_computed.expenses > 0) {
            QStringList rows;
            for (int i = 0; i < m_computed.expenses; ++i) {
                rows << u'(' + QStringList{date(), expenseDepartment(), expenseEmployee(), expenseCategory(), amount()}.join(u',') + u')';
                // Rows are sent 500 to a statement and the last partial batch is flushed at the
                // final index: 1234 expenses give statements of 500, 500 and 234 rows.
                if (rows.size() == 500 || i + 1 == m_computed.expenses) {
                    sql << QStringLiteral("INSERT INTO TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total) VALUES ")
                            + rows.join(u',');
                    rows.clear();
                }
            }
            // Seventeen significant digits give the exact double back, so 0.9 is written as
            // 0.90000000000000002 and the stored products carry the same noise another program's
            // would.
            sql << QStringLiteral("UPDATE TBillDetail SET Total = Total * ") + QString::number(m_computed.factor, 'g', 17);
        }
        return sql;
    }

private:
    struct Node {
        QString code;
        QString parentCode;
        QString name;
        int level = 0;
    };

    // Joins values that callers have already quoted or written as NULL; nothing is quoted here.
    static QString insert(const QString &into, const QStringList &values)
    {
        return QStringLiteral("INSERT INTO ") + into + QStringLiteral(" VALUES (") + values.join(QStringLiteral(", ")) + u')';
    }
    // pick(n) draws 0..n-1, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    // True with probability percent/100: chance(100) always holds, chance(0) never.
    bool chance(int percent) { return pick(100) < percent; }
    QString oneOf(std::initializer_list<const char *> choices)
    {
        return QString::fromUtf8(choices.begin()[pick(int(choices.size()))]);
    }

    // Mostly digits, so that codes share prefixes; now and then what a Like reads otherwise.
    QString segment()
    {
        // 85 draws in 100 take a digit segment, so codes share prefixes; the rest bring letters of
        // both cases, the Like wildcards % and _, a non-ASCII character, or with 1' a quote.
        return chance(85) ? oneOf({"1", "2", "01", "02", "1'"}) : oneOf({"a", "A", "0a", "0A", "%", "_", "费", "1%", "_1"});
    }
    QString name()
    {
        // 张伟 is listed twice, so it comes up twice as often and two employees often share it.
        return oneOf({"王建国", "艾伦", "陈静", "财务组", "Alpha", "beta", "销售部", "12号", "张伟", "张伟"});
    }
    QStringList positions() const
    {
        // The empty code counts as a position: it gets a TFunc row and formulas and can be drawn
        // for employees.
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
        // Loops until `count` distinct codes exist; a drawn code already present is discarded and
        // drawn again.
        while (int(nodes.size()) < count) {
            Node node;
            // The first node is always a root; later ones are roots with chance 35, otherwise
            // children of a random earlier node, whose code they extend, one level deeper.
            if (nodes.empty() || chance(35)) {
                node.code = segment();
            } else {
                const Node &parent = nodes[size_t(pick(int(nodes.size())))];
                node.code = parent.code + segment();
                node.parentCode = parent.code;
                node.level = parent.level + 1;
            }
            // Overwrites the parent even of a root, while the code still extends its real parent's
            // code.
            if (chance(5))
                node.parentCode = QStringLiteral("77"); // an orphan, left out of the tree
            // A level of 0 to 2 whatever the depth, so level and parent can disagree.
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
        // One roll picks the variant: below 75 the code as is, 75 to 82 its case flipped, 83 to 89
        // extended by a segment, 90 to 94 empty, otherwise 99. A roll of 80 on "0a" gives "0A",
        // while "01", equal to its upper case, is lowered and stays "01".
        const int roll = pick(100);
        // With an empty list every variant starts from an empty code.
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
        // The four kinds are equally likely; only COUNT writes a backslash after its labels.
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
        // Below 45 a token, up to 69 a number, otherwise a bracket or a sqrt, abs or ln call one
        // level deeper; past depth 2 the deeper forms become numbers, so nesting stops at depth 3.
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
        // pick(3) adds 0 to 2 operands, so an expression has 1 to 3.
        for (int terms = pick(3); terms > 0; --terms)
            text += oneOf({"+", "-", "*", "/"}) + operand(depth);
        return text;
    }
    // As SQL: a quoted text, or NULL.
    QString formula()
    {
        const int roll = pick(100);
        // Drawn even when the roll turns the formula into NULL or an empty text.
        QString text = expression(0);
        // Below 5 NULL, 5 to 9 empty, 10 to 14 a line break at a random place, 15 to 19 a TOTAL
        // token appended, 20 to 24 the closing brace cut when there is one, else, like 25 to 29, a
        // division by a SUM_D of 99 appended.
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
        // Both sides of each bound: the last second of February and midnight of April 1, two dates
        // without a time, and NULL.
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
        // Eighths run from -1000.000 to 1000.000 in steps of 0.125, exact in binary; otherwise
        // whole cents from -1000.00 to 1000.00.
        if (m_eighths)
            return QString::number((pick(16001) - 8000) / 8.0, 'f', 3);
        return QString::number((pick(200001) - 100000) / 100.0, 'f', 2);
    }

    // The only source of randomness; every draw of the company comes from it.
    std::mt19937 m_rng;
    Computed m_computed;
    bool m_eighths = false;
    std::vector<Node> m_categories;
    std::vector<Node> m_departments;
    QStringList m_employees;
};
