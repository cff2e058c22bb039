#include "allocation/CustCountEngine.h"

#include "masterdata/CategoryLayout.h"
#include "masterdata/CategoryTable.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/text/ChineseCollator.h"

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// A header tree as the window's hidden tree view holds it: nodes in the order they were
// added, each with its children, sorted by name only when asked.
class HeaderTree {
public:
    int add(int parent, const QString &code, const QString &name, bool employee = false)
    {
        m_nodes.push_back({code, name, QByteArray(), parent, {}, employee});
        const int index = int(m_nodes.size()) - 1;
        (parent < 0 ? m_roots : m_nodes[size_t(parent)].children).push_back(index);
        return index;
    }
    int size() const { return int(m_nodes.size()); }
    const QString &code(int node) const { return m_nodes[size_t(node)].code; }
    int parent(int node) const { return m_nodes[size_t(node)].parent; }

    // Every level by name, siblings of equal names in the order they were added.
    void sortByName()
    {
        for (Node &node : m_nodes)
            node.key = NameSortKey(node.name);
        const auto byKey = [this](int a, int b) { return m_nodes[size_t(a)].key < m_nodes[size_t(b)].key; };
        std::stable_sort(m_roots.begin(), m_roots.end(), byKey);
        for (Node &node : m_nodes)
            std::stable_sort(node.children.begin(), node.children.end(), byKey);
    }

    // Parent before children, depth-first.
    QVector<CountHeader> headers() const
    {
        QVector<CountHeader> list;
        list.reserve(size());
        std::vector<std::pair<int, int>> stack; // node, depth
        for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it)
            stack.emplace_back(*it, 0);
        while (!stack.empty()) {
            const auto [index, depth] = stack.back();
            stack.pop_back();
            const Node &node = m_nodes[size_t(index)];
            const QString title = (node.children.empty() ? QStringLiteral("--") : QStringLiteral("+ ")) + node.name;
            list.append(CountHeader{node.code, title, depth, node.name, node.employee});
            for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
                stack.emplace_back(*it, depth + 1);
        }
        return list;
    }

    // The nodes in view order (depth-first, as added), visiting the children a visit adds.
    template <typename Visit>
    void walk(Visit &&visit)
    {
        std::vector<int> stack(m_roots.rbegin(), m_roots.rend());
        while (!stack.empty()) {
            const int index = stack.back();
            stack.pop_back();
            visit(index);
            const std::vector<int> &children = m_nodes[size_t(index)].children;
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }

private:
    struct Node {
        QString code;
        QString name;
        QByteArray key;
        int parent;
        std::vector<int> children;
        bool employee;
    };
    std::vector<Node> m_nodes;
    std::vector<int> m_roots;
};

// The full-depth load of a category table; raises db::DbError.
HeaderTree loadCategoryTree(db::DataSet &query, const CategoryTable &table)
{
    const QVector<CategoryNodePlan> plan = PlanFullDepth(ReadCategoryRows(query, table));
    HeaderTree tree;
    for (const CategoryNodePlan &entry : plan)
        tree.add(entry.parent, entry.data.TypeCode, entry.data.TypeName);
    return tree;
}

// The first field of the first row as an integer; no row reads as 0. Raises db::DbError.
int sizingValue(db::DataSet &query, const QString &sql)
{
    query.close();
    query.setCommandText(sql);
    query.open();
    const int value = query.isEmpty() ? 0 : int(query.field(0).asInteger());
    query.close();
    return value;
}

struct Employee {
    QString code;
    QString name;
};

// The active employees by department code, each department's by name as the database orders
// them (equal names in the order they were stored); raises db::DbError. One query for all
// departments: a query per department costs more to prepare than to read.
QHash<QString, QVector<Employee>> activeEmployees(db::DataSet &query)
{
    query.close();
    // Only a text equals a department's code: not a NULL, a number or a blob.
    query.setCommandText(QStringLiteral("Select Code, UserName, TypeCode from TEmployee"
                                        " Where ZZStu=1 And typeof(TypeCode)='text' Order By UserName, rowid"));
    query.open();
    QHash<QString, QVector<Employee>> byDepartment;
    db::ControlsDisabled quiet(&query);
    for (query.first(); !query.eof(); query.next())
        byDepartment[query.field(2).asString()].append({query.field(0).asString(), query.field(1).asString()});
    query.close();
    return byDepartment;
}

// Adds the active employees below every node, employee nodes included: an employee whose code
// is also a department's code receives that department's employees. A node whose code an
// ancestor already has is not asked again, which would never end. When the employees cannot
// be read, every node that would have received them is listed.
void addEmployees(HeaderTree &tree, db::DataSet &query, QStringList &failed)
{
    QHash<QString, QVector<Employee>> employees;
    bool readable = true;
    try {
        employees = activeEmployees(query);
    } catch (const db::DbError &) {
        readable = false;
    }
    tree.walk([&](int node) {
        const QString code = tree.code(node);
        for (int up = tree.parent(node); up >= 0; up = tree.parent(up))
            if (tree.code(up) == code)
                return;
        if (!readable) {
            failed << code;
            return;
        }
        if (const auto found = employees.constFind(code); found != employees.constEnd())
            for (const Employee &employee : found.value())
                tree.add(node, employee.code, employee.name, true);
    });
}

} // namespace

CountLayoutResult ReadCountLayout(db::Connection &connection, StringTable &table)
{
    CountLayoutResult result;
    CountLayout &layout = result.layout;
    db::DataSet dstemp(&connection);
    db::DataSet dsTree(&connection);

    // Sizing: the header rows follow the deepest department level, the header columns the
    // deepest category level.
    try {
        layout.fixedRows = std::max(0, sizingValue(dstemp, QStringLiteral("Select Max(nLeveal) from TEmpClass")) + 2);
        layout.hideRow0 = true;
    } catch (const db::DbError &) {
        layout.fixedRows = 0;
        result.outcome = CountLayoutOutcome::SizingFailed;
        return result;
    }
    try {
        sizingValue(dstemp, QStringLiteral("Select Count(*) from TEmployee"));
        ++layout.fixedRows;
    } catch (const db::DbError &) {
        layout.fixedRows = 0;
        result.employeeCountFailed = true;
    }
    try {
        layout.fixedColumns = std::max(0, sizingValue(dstemp, QStringLiteral("Select Max(nLeveal) from TCustClass")) + 2);
        layout.hideColumn0 = true;
    } catch (const db::DbError &) {
        layout.fixedColumns = 1; // the grid's own default
        result.categoryLevelFailed = true;
    }
    try {
        sizingValue(dstemp, QStringLiteral("Select Count(*) from TCustClass"));
    } catch (const db::DbError &) {
        result.outcome = CountLayoutOutcome::SizingFailed;
        return result;
    }

    try {
        HeaderTree rows = loadCategoryTree(dsTree, CategoryTable::expenseCategories());
        rows.sortByName();
        layout.rows = rows.headers();
    } catch (const db::DbError &) {
        result.outcome = CountLayoutOutcome::CategoryTreeFailed;
        return result;
    }
    try {
        HeaderTree columns = loadCategoryTree(dsTree, CategoryTable::departments());
        addEmployees(columns, dstemp, result.failedDepartments);
        columns.sortByName();
        layout.columns = columns.headers();
    } catch (const db::DbError &) {
        result.outcome = CountLayoutOutcome::DepartmentTreeFailed;
        return result;
    }

    // Row headers first, then column headers, each node's title on the row or column of its depth.
    table.clear();
    table.resize(layout.columnCount(), layout.rowCount());
    for (int i = 0; i < layout.rows.size(); ++i) {
        const CountHeader &header = layout.rows[i];
        table.setCell(0, layout.fixedRows + i, header.code);
        table.setCell(header.depth + 1, layout.fixedRows + i, header.title);
    }
    for (int j = 0; j < layout.columns.size(); ++j) {
        const CountHeader &header = layout.columns[j];
        table.setCell(layout.fixedColumns + j, 0, header.code);
        table.setCell(layout.fixedColumns + j, header.depth + 1, header.title);
    }
    result.outcome = CountLayoutOutcome::Ok;
    return result;
}
