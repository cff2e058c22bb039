/*
 * Checks allocation formulas against the master data, without showing anything. FormulaNames::read
 * loads departments, categories, positions and employees once into hashes. ReadFormulaTokens walks
 * a formula's tokens and looks up, for each code, its current name and the label the pickers would
 * write now; CheckFormula uses that to sort codes into unknown and stale ones. CheckFormula then
 * replaces every token by 1.0 to test the remaining arithmetic and, given a connection and a
 * period, values the formula through FormulaExpander. RefreshTokenLabels rewrites stale tokens in
 * place, and CheckAllFormulas runs the check over every stored formula and every expected
 * (position, category) pair.
 */
#include "allocation/FormulaCheck.h"

#include "allocation/CalcExpress.h"
#include "allocation/FormulaExpander.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/text/AmountFormat.h"

#include <QSqlQuery>
#include <QSqlError>

#include <algorithm>
#include <map>

namespace {

// Reads every row of a statement; raises DbError when it fails.
template <typename Row>
void readRows(db::Connection &connection, const QString &sql, Row row)
{
    // The statement runs on the connection's database, and each row is handed to `row` as it is
    // stepped to. A failed exec throws before any row is read.
    QSqlQuery query(connection.database());
    // Forward-only, since each row is read once and earlier rows need not be kept.
    query.setForwardOnly(true);
    if (!query.exec(sql))
        throw db::DbError(query.lastError().text());
    while (query.next())
        row(query);
}

// Count and CountEmp carry two codes: a department or an employee, then a category. SumD and SumF
// carry one code.
bool twoPart(FormulaToken kind)
{
    return kind == FormulaToken::Count || kind == FormulaToken::CountEmp;
}

// The labels of a token text (from "{" up to, not including, "}"), read as the codes are.
QStringList readLabels(const QString &token, bool twoParts)
{
    // A part's label is whatever follows its first colon. A part without a colon has an empty
    // label.
    const auto afterColon = [](QStringView part) {
        const qsizetype colon = part.indexOf(u':');
        return colon < 0 ? QString() : part.mid(colon + 1).toString();
    };
    // The labels start after the keyword's first space. With no space, indexOf gives -1, so
    // reading starts at 0 and the whole token is used.
    QStringView rest = QStringView(token).mid(token.indexOf(u' ') + 1);
    if (!twoParts)
        return {afterColon(rest)};
    // Two parts are split at the next space. For a rest of "01:Sales 05:Rent" this gives labels
    // "Sales" and "Rent". With no second space the second label is empty, and the second part
    // keeps any further spaces.
    const qsizetype space = rest.indexOf(u' ');
    const QStringView first = space < 0 ? rest : rest.left(space);
    const QStringView second = space < 0 ? QStringView() : rest.mid(space + 1);
    return {afterColon(first), afterColon(second)};
}

QString quoted(const QString &text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

// What in the arithmetic (tokens already replaced) the evaluator cannot read.
QString parseHint(const QString &arithmetic)
{
    // The function names the evaluator accepts, compared in lower case. Any other word is reported
    // as an unknown name.
    static const QStringList functions = {
        QStringLiteral("cos"),    QStringLiteral("sin"),     QStringLiteral("tg"),     QStringLiteral("ctg"),
        QStringLiteral("abs"),    QStringLiteral("sgn"),     QStringLiteral("sign"),   QStringLiteral("sqrt"),
        QStringLiteral("ln"),     QStringLiteral("exp"),     QStringLiteral("arcsin"), QStringLiteral("arccos"),
        QStringLiteral("arctg"),  QStringLiteral("arctan"),  QStringLiteral("arcctg"), QStringLiteral("sh"),
        QStringLiteral("sinh"),   QStringLiteral("ch"),      QStringLiteral("cosh"),   QStringLiteral("th"),
        QStringLiteral("tanh"),   QStringLiteral("cth"),     QStringLiteral("coth"),   QStringLiteral("heaviside"),
        QStringLiteral("h"),
    };
    const auto isLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // Line breaks and tabs are reported before the scan, whatever else the text holds.
    if (arithmetic.contains(u'\n') || arithmetic.contains(u'\r'))
        return QStringLiteral("公式中有换行，计算时不能跨行");
    if (arithmetic.contains(u'\t'))
        return QStringLiteral("公式中有制表符");
    for (qsizetype i = 0; i < arithmetic.size(); ++i) {
        const QChar c = arithmetic.at(i);
        // A word runs over letters, digits and underscores. It is treated as an exponent, not a
        // name, when it follows a digit or a point: in "1.5e3", "e3" comes after '5' and passes.
        if (isLetter(c)) {
            qsizetype end = i;
            while (end < arithmetic.size() && (isLetter(arithmetic.at(end)) || isDigit(arithmetic.at(end))))
                ++end;
            const bool exponent = i > 0 && (isDigit(arithmetic.at(i - 1)) || arithmetic.at(i - 1) == u'.');
            const QString name = arithmetic.mid(i, end - i).toLower();
            if (!exponent && !functions.contains(name))
                return QStringLiteral("未知的名称") + quoted(arithmetic.mid(i, end - i));
            // Jump to the word's last character; the loop's ++i then moves past it.
            i = end - 1;
            continue;
        }
        // Digits, spaces, the point, the four operators, '^' and parentheses are accepted. The
        // first other character is quoted back.
        if (isDigit(c) || QStringView(u" .+-*/^()").contains(c))
            continue;
        return QStringLiteral("公式中有无法识别的字符") + quoted(QString(c));
    }
    // An empty hint makes problems() fall back to the generic parse message.
    return QString();
}

// For two-part tokens, part 0 is a department (Count) or an employee (CountEmp), and part 1 is
// always a category. SumD's one code is a department and SumF's is a position.
QString unknownText(FormulaToken kind, int part, const QString &code, const QString &label)
{
    QString what;
    switch (kind) {
    case FormulaToken::SumD:
        what = QStringLiteral("部门");
        break;
    case FormulaToken::SumF:
        what = QStringLiteral("职位");
        break;
    case FormulaToken::Count:
        what = part == 0 ? QStringLiteral("部门") : QStringLiteral("费用类别");
        break;
    case FormulaToken::CountEmp:
        what = part == 0 ? QStringLiteral("职员") : QStringLiteral("费用类别");
        break;
    }
    // An empty code gets a "missing code" text built from the token's keyword. Otherwise the code
    // and the label written beside it are both quoted.
    if (code.isEmpty())
        return TokenKeyword(kind).trimmed() + QStringLiteral("} 缺少") + what + QStringLiteral("编码");
    return what + QStringLiteral("编码") + quoted(code) + QStringLiteral("不存在（标签：") + label
        + QStringLiteral("）");
}

} // namespace

// Climbs the parents and prepends each name followed by a backslash, so C under B under A reads
// "A\B\C\". The climb ends at a node whose parent is empty.
std::optional<QString> FormulaNames::path(const QHash<QString, Node> &nodes, const QString &code)
{
    auto node = nodes.constFind(code);
    if (node == nodes.constEnd())
        return std::nullopt;
    QString result;
    // A broken chain (a missing or circular parent) ends the path where it breaks.
    for (int depth = 0; node != nodes.constEnd() && depth < 64; ++depth) {
        result.prepend(node->name + u'\\');
        if (node->parent.isEmpty())
            break;
        node = nodes.constFind(node->parent);
    }
    return result;
}

// Four full reads in this order. The first one that fails raises DbError, and no partial result is
// returned.
FormulaNames FormulaNames::read(db::Connection &connection)
{
    FormulaNames names;
    // NULL columns become empty non-null strings. A root's NULL parent then reads as empty, which
    // path() and leafCategories() stop at, and a NULL name still counts as known, since known()
    // tests for a null string.
    const auto text = [](const QSqlQuery &q, int i) { return q.value(i).isNull() ? QString(QLatin1String("")) : q.value(i).toString(); };
    readRows(connection, QStringLiteral("Select TypeCode, TypeName, ParTypeCode from TEmpClass"),
             [&](const QSqlQuery &q) { names.m_departments.insert(text(q, 0), {text(q, 1), text(q, 2)}); });
    readRows(connection, QStringLiteral("Select TypeCode, TypeName, ParTypeCode from TCustClass"),
             [&](const QSqlQuery &q) { names.m_categories.insert(text(q, 0), {text(q, 1), text(q, 2)}); });
    readRows(connection, QStringLiteral("Select FuncCode, FuncName from TFunc"),
             [&](const QSqlQuery &q) { names.m_positions.insert(text(q, 0), text(q, 1)); });
    // Rows come in ascending ID order and only the first row of a code is kept, so a duplicated
    // employee code resolves to its lowest ID.
    readRows(connection, QStringLiteral("Select Code, UserName, TypeCode, FuncCode, ZZStu from TEmployee Order by ID"),
             [&](const QSqlQuery &q) {
                 const QString code = text(q, 0);
                 if (!names.m_employees.contains(code))
                     names.m_employees.insert(code, {text(q, 1), text(q, 2), text(q, 3), q.value(4).toInt() == 1});
             });
    return names;
}

std::optional<QString> FormulaNames::departmentName(const QString &code) const
{
    const auto it = m_departments.constFind(code);
    return it == m_departments.constEnd() ? std::nullopt : std::optional<QString>(it->name);
}

std::optional<QString> FormulaNames::departmentPath(const QString &code) const
{
    return path(m_departments, code);
}

std::optional<QString> FormulaNames::employeeName(const QString &code) const
{
    const auto it = m_employees.constFind(code);
    return it == m_employees.constEnd() ? std::nullopt : std::optional<QString>(it->name);
}

std::optional<QString> FormulaNames::employeePath(const QString &code) const
{
    const auto it = m_employees.constFind(code);
    if (it == m_employees.constEnd())
        return std::nullopt;
    // An employee whose department is missing still gets a path: just the name and a backslash.
    return path(m_departments, it->department).value_or(QString()) + it->name + u'\\';
}

std::optional<QString> FormulaNames::positionName(const QString &code) const
{
    const auto it = m_positions.constFind(code);
    return it == m_positions.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<QString> FormulaNames::categoryName(const QString &code) const
{
    const auto it = m_categories.constFind(code);
    return it == m_categories.constEnd() ? std::nullopt : std::optional<QString>(it->name);
}

std::optional<QString> FormulaNames::categoryPath(const QString &code) const
{
    return path(m_categories, code);
}

// A set removes positions held by several employees. The list is sorted by code.
QStringList FormulaNames::activePositions() const
{
    QSet<QString> positions;
    for (const Employee &employee : m_employees)
        if (employee.active && !employee.position.isEmpty())
            positions.insert(employee.position);
    QStringList list(positions.begin(), positions.end());
    list.sort();
    return list;
}

// A leaf is a category that is no other category's parent. It is listed only when its chain
// reaches a node with an empty parent within 64 steps.
QStringList FormulaNames::leafCategories() const
{
    QSet<QString> parents;
    for (const Node &node : m_categories)
        parents.insert(node.parent);
    QStringList leaves;
    // A category whose chain of parents breaks is not in the tree, nor a row of the table.
    const auto shown = [this](const QString &code) {
        QString at = code;
        for (int depth = 0; depth < 64; ++depth) {
            const auto node = m_categories.constFind(at);
            if (node == m_categories.constEnd())
                return false;
            if (node->parent.isEmpty())
                return true;
            at = node->parent;
        }
        return false;
    };
    for (auto it = m_categories.constBegin(); it != m_categories.constEnd(); ++it)
        if (!parents.contains(it.key()) && shown(it.key()))
            leaves << it.key();
    leaves.sort();
    return leaves;
}

// ExpandTokens serves only as a walker here. Each token is recorded and stands in as 1.0, and the
// expanded text is thrown away.
QVector<FormulaTokenInfo> ReadFormulaTokens(const FormulaNames &names, const QString &formula)
{
    QVector<FormulaTokenInfo> tokens;
    ExpandTokens(formula, [&](FormulaToken kind, const QString &token) {
        FormulaTokenInfo info;
        info.kind = kind;
        // The token passed in stops before its closing brace. The brace is put back so that
        // RefreshTokenLabels can find this exact text in the formula.
        info.text = token + u'}';
        const bool two = twoPart(kind);
        const TokenCodes codes = ReadTokenCodes(token, two);
        info.codes = two ? QStringList{codes.first, codes.second} : QStringList{codes.first};
        info.labels = readLabels(token, two);
        for (int part = 0; part < info.codes.size(); ++part) {
            const QString &code = info.codes[part];
            std::optional<QString> name;
            std::optional<QString> label;
            // Part 1 is always a category. For SumD the label is the bare department name, while
            // Count uses the full department path.
            if (part == 1) {
                name = names.categoryName(code);
                label = names.categoryPath(code);
            } else if (kind == FormulaToken::SumF) {
                name = label = names.positionName(code);
            } else if (kind == FormulaToken::CountEmp) {
                name = names.employeeName(code);
                label = names.employeePath(code);
            } else {
                name = names.departmentName(code);
                label = kind == FormulaToken::SumD ? name : names.departmentPath(code);
            }
            // An empty code names no one, even where a row carries one.
            if (code.isEmpty())
                name = label = std::nullopt;
            // Null strings, not empty ones, mark a code that names nothing, because known() tests
            // isNull.
            info.names << (name ? *name : QString());
            info.newLabels << (label ? TokenLabel(*label) : QString());
        }
        tokens << info;
        return 1.0;
    });
    return tokens;
}

// The order is structure, parse, unknown codes, then stale labels. failed() ignores the stale
// ones.
QStringList FormulaCheckResult::problems() const
{
    QStringList list;
    if (!structure.isEmpty())
        list << structure;
    if (!parses)
        list << (parseHint.isEmpty() ? QStringLiteral("算式无法解析（运算符、括号或数字有误）")
                                     : QStringLiteral("算式无法解析：") + parseHint);
    list << unknown << stale;
    return list;
}

QString FormulaCheckResult::summary() const
{
    QString line;
    // An empty formula is reported alone, since there are no tokens or arithmetic to check.
    if (empty)
        line = QStringLiteral("公式为空，分摊结果为 0.00。");
    else if (failed())
        line = QStringLiteral("检查未通过：") + problems().join(QStringLiteral("；")) + QStringLiteral("。");
    else if (!stale.isEmpty())
        line = QStringLiteral("公式正确，但标签已过时：") + stale.join(QStringLiteral("；")) + QStringLiteral("。");
    else
        line = QStringLiteral("公式正确。");
    // An unreadable formula has no value in any period; saying so again would only repeat it.
    if (!valued || !structure.isEmpty() || !parses)
        return line;
    // The evaluator's bare "Error in formula." gets an explanation: a substituted negative value
    // can put a sign right after an operator.
    if (valueFailure.isEmpty())
        line += QStringLiteral("上月的值：") + value + QStringLiteral("。");
    else if (valueFailure == QLatin1String("Error in formula."))
        line += QStringLiteral("上月无法计算：代入数值后算式无法解析，例如负数紧跟在运算符之后。");
    else
        line += QStringLiteral("上月无法计算：") + valueFailure + QStringLiteral("。");
    return line;
}

FormulaCheckResult CheckFormula(const FormulaNames &names, const QString &formula, db::Connection *connection,
                                const std::optional<CountPeriod> &period)
{
    FormulaCheckResult result;
    // Early return: `empty` is the only field set, and no tokens or value are read.
    if (formula.isEmpty()) {
        result.empty = true;
        return result;
    }
    result.tokens = ReadFormulaTokens(names, formula);
    // A code that names nothing is never also reported stale, because stale() requires known().
    for (const FormulaTokenInfo &token : result.tokens) {
        for (int part = 0; part < token.codes.size(); ++part) {
            if (!token.known(part))
                result.unknown << unknownText(token.kind, part, token.codes[part], token.labels.value(part));
            else if (token.stale(part))
                result.stale << QStringLiteral("标签") + quoted(token.labels.value(part)) + QStringLiteral("应为")
                        + quoted(token.newLabels[part]);
        }
    }

    // Every token as a plain number: what is left is the arithmetic the user wrote.
    const TokenExpansion arithmetic = ExpandTokens(formula, [](FormulaToken, const QString &) { return 1.0; });
    // A structural problem, a brace that opens no token or is never closed, skips the parse test
    // and, below, the valuation.
    result.structure = arithmetic.problem;
    if (result.structure.isEmpty()) {
        TCalcExpress calc;
        calc.setQuiet(true);
        calc.setFormula(arithmetic.text);
        // Parsing with every token as 1.0 judges only what the user wrote; real values can still
        // fail later, as summary() explains.
        result.parses = calc.parsed();
        if (!result.parses)
            result.parseHint = parseHint(arithmetic.text);
    }

    // The value is computed whenever a connection and a period are given, even if the arithmetic
    // did not parse. summary() then leaves that value out.
    if (connection && period && result.structure.isEmpty()) {
        TCalcExpress calc;
        calc.setQuiet(true);
        FormulaExpander expander(connection, &calc);
        expander.setPeriod(period->first, period->last);
        const FormulaExpander::Result computed = expander.ExpandFormula(formula);
        result.valued = true;
        result.value = FormatAmount(computed.value);
        if (!computed.ok()) {
            // Only the text after the last "错误原因：" is kept; the 5 skips that marker's five
            // characters. Without the marker, the whole message is kept.
            const qsizetype reason = computed.failure.lastIndexOf(QStringLiteral("错误原因："));
            result.valueFailure = reason < 0 ? computed.failure : computed.failure.mid(reason + 5);
        }
    }
    return result;
}

// Copies the formula piece by piece. Text between tokens is kept unchanged, and each token is
// either copied as written or rebuilt from its keyword, codes and new labels.
QString RefreshTokenLabels(const FormulaNames &names, const QString &formula)
{
    const QVector<FormulaTokenInfo> tokens = ReadFormulaTokens(names, formula);
    QString result;
    qsizetype from = 0;
    for (const FormulaTokenInfo &token : tokens) {
        // The search starts at the end of the previous token, so a token text that occurs twice is
        // matched to each occurrence in turn.
        const qsizetype at = formula.indexOf(token.text, from);
        // If a token text is not found, the loop stops and everything from `from` on is copied
        // unchanged.
        if (at < 0)
            break;
        result += QStringView(formula).mid(from, at - from);
        from = at + token.text.size();
        // For a one-part token, stale(1) is false: names has no second entry, so known(1) fails.
        const bool changed = token.stale(0) || token.stale(1);
        bool allKnown = true;
        for (int part = 0; part < token.codes.size(); ++part)
            allKnown = allKnown && token.known(part);
        // A token is rebuilt only when some label is stale and every code is known, so a token
        // with an unknown code stays as written.
        if (!changed || !allKnown) {
            result += token.text;
            continue;
        }
        QString rebuilt = TokenKeyword(token.kind) + token.codes[0] + u':' + token.newLabels[0];
        if (token.codes.size() > 1)
            rebuilt += u' ' + token.codes[1] + u':' + token.newLabels[1];
        result += rebuilt + u'}';
    }
    result += QStringView(formula).mid(from);
    return result;
}

CountPeriod LastMonth(const QDate &today)
{
    // Day 1 of this month, one month back: the first day of the previous month. Its last day is
    // then the day before day 1 of this month, which also handles February in a leap year.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    return {first, first.addMonths(1).addDays(-1)};
}

// Reads the master data and the formulas once. A DbError from either read propagates.
QVector<FormulaPairIssue> CheckAllFormulas(db::Connection &connection)
{
    const FormulaNames names = FormulaNames::read(connection);
    // Rows come in ID order and emplace ignores later duplicates of a key, so the lowest-ID row of
    // each pair is the one checked.
    std::map<std::pair<QString, QString>, QString> formulas; // first row of each pair
    readRows(connection, QStringLiteral("Select FuncCode, CustTypeCode, Formula from TFormula Order by ID"),
             [&](const QSqlQuery &q) {
                 formulas.emplace(std::pair(q.value(0).toString(), q.value(1).toString()), q.value(2).toString());
             });

    std::map<std::pair<QString, QString>, FormulaPairIssue> issues;
    // Names are looked up for display. An unknown code gives an empty name rather than failing.
    const auto add = [&](const QString &funcCode, const QString &custCode, FormulaPairIssue::Kind kind,
                         const QString &problem) {
        FormulaPairIssue issue;
        issue.kind = kind;
        issue.funcCode = funcCode;
        issue.funcName = names.positionName(funcCode).value_or(QString());
        issue.custCode = custCode;
        issue.custName = names.categoryName(custCode).value_or(QString());
        issue.problem = problem;
        issues.emplace(std::pair(funcCode, custCode), issue);
    };

    // Only active positions crossed with leaf categories are expected to have a formula. Missing
    // pairs are not in `formulas`, and empty ones are skipped below, so no pair gets two issues.
    const QStringList categories = names.leafCategories();
    for (const QString &funcCode : names.activePositions()) {
        for (const QString &custCode : categories) {
            const auto stored = formulas.find({funcCode, custCode});
            if (stored == formulas.end())
                add(funcCode, custCode, FormulaPairIssue::Kind::NoFormula, QStringLiteral("没有公式，分摊结果为 0.00"));
            else if (stored->second.isEmpty())
                add(funcCode, custCode, FormulaPairIssue::Kind::EmptyFormula, QStringLiteral("公式为空，分摊结果为 0.00"));
        }
    }
    // Every stored non-empty formula is checked, including pairs outside active positions and leaf
    // categories.
    for (const auto &[pair, formula] : formulas) {
        if (formula.isEmpty())
            continue;
        // Without a connection, no value is computed: only structure, parsing and codes are
        // checked.
        const FormulaCheckResult check = CheckFormula(names, formula);
        if (check.failed())
            add(pair.first, pair.second, FormulaPairIssue::Kind::Faulty, check.problems().join(QStringLiteral("；")));
        else if (!check.stale.isEmpty())
            add(pair.first, pair.second, FormulaPairIssue::Kind::StaleLabels,
                QStringLiteral("标签已过时：") + check.stale.join(QStringLiteral("；")));
    }

    QVector<FormulaPairIssue> list;
    list.reserve(qsizetype(issues.size()));
    // The map yields issues ordered by position code, then category code.
    for (const auto &entry : issues)
        list << entry.second;
    return list;
}
