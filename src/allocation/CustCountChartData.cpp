#include "allocation/CustCountChartData.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Which cells add up, and how, depends on the table:
//
// - Basic table, exact cells: a department column holds what is booked to the department
//   alone (no employee), an employee column (any column titled "--") what is booked to that
//   employee code; each category row holds only its own category. Cells of different columns
//   are then disjoint, except for columns that repeat one another: an employee who shares a
//   sub-department's code is titled "+ " and repeats that sub-department's column, and the
//   sub-department's employees appear a second time below him. So a group is the SUM of its
//   rows and of its columns, each distinct column counted once: for a "+ " column the
//   department's occurrence, for a "--" column the employee's, never one nested below an employee.
// - Basic table with "部门包含下级费用": a department column already holds its subtree and a
//   category row its subtree, so a group takes the node's OWN CELL, never a sum; what a node
//   holds beyond its level-1 department (or category) children is its cell minus theirs.
// - Allocation table: the shares are in the employee columns; department columns hold 0, or
//   repeat the share of an employee whose code they share. So only employee columns count,
//   each employee once (not his repetition below an employee), summed like the exact cells.
//
// The totals the bars add up to are therefore: the distinct columns' sum over all rows (exact
// cells), the top-level departments' cells on the top-level category rows (subtrees), and the
// sum of each employee's shares once (allocation). A chart of one level down splits each bar and
// stack of the top level, so both depths give the same total.

namespace {

// A header tree read back from its depth-first list.
struct Axis {
    QVector<int> parent;       // -1 for the top level
    QVector<bool> underEmployee; // some ancestor is an employee
    QVector<int> group;        // the node's group at the chosen depth
    QVector<ChartGroup> groups;
    // Per group, the nodes whose own cells give its value in the subtree table, with their signs.
    QVector<QVector<QPair<int, int>>> terms;
};

// `qualifies` says which level-1 nodes get a group of their own (departments: not employees).
template <typename Qualifies>
Axis readAxis(const QVector<CountHeader> &headers, ChartDepth depth, Qualifies &&qualifies)
{
    Axis axis;
    const int count = int(headers.size());
    axis.parent.resize(count);
    axis.underEmployee.resize(count);
    axis.group.fill(-1, count);
    QVector<int> path; // ancestors of the current node, by depth
    for (int i = 0; i < count; ++i) {
        const int d = headers[i].depth;
        path.resize(qMax(0, qMin(d, int(path.size()))));
        axis.parent[i] = path.isEmpty() ? -1 : path.last();
        const int p = axis.parent[i];
        axis.underEmployee[i] = p >= 0 && (axis.underEmployee[p] || headers[p].employee);
        path.append(i);
    }

    // The level-1 children of each top-level node that get a group of their own.
    QHash<int, QVector<int>> children;
    if (depth == ChartDepth::OneLevelDown)
        for (int i = 0; i < count; ++i)
            if (const int p = axis.parent[i]; p >= 0 && axis.parent[p] < 0 && qualifies(headers[i]))
                children[p].append(i);

    for (int i = 0; i < count; ++i) {
        const int p = axis.parent[i];
        if (p < 0) {
            const QVector<int> own = children.value(i);
            ChartGroup group{headers[i].code, headers[i].name, !own.isEmpty()};
            QVector<QPair<int, int>> terms{{i, 1}};
            if (group.own) {
                group.name += QStringLiteral("（本级）");
                for (const int child : own)
                    terms.append({child, -1});
            }
            axis.group[i] = int(axis.groups.size());
            axis.groups.append(group);
            axis.terms.append(terms);
        } else if (axis.parent[p] < 0 && children.value(p).contains(i)) {
            axis.group[i] = int(axis.groups.size());
            axis.groups.append(ChartGroup{headers[i].code, headers[i].name, false});
            axis.terms.append({{i, 1}});
        } else {
            axis.group[i] = axis.group[p];
        }
    }
    return axis;
}

// The columns whose cells count in a summed table, each distinct cell set once.
QVector<bool> countedColumns(const CountLayout &layout, const Axis &axis, CountTableKind kind)
{
    const int count = int(layout.columns.size());
    QVector<bool> counted(count, false);
    QHash<QString, QPair<int, int>> best; // key -> (rank, column)
    for (int j = 0; j < count; ++j) {
        const CountHeader &header = layout.columns[j];
        const bool leaf = header.title.startsWith(u'-');
        int rank = 0;
        QString key = header.code;
        if (kind == CountTableKind::Allocation) {
            if (!header.employee)
                continue;
            rank = axis.underEmployee[j] ? 1 : 0;
        } else {
            // A "--" cell is what the employee code booked, a "+ " cell what the department booked alone.
            key += leaf ? QStringLiteral("|leaf") : QStringLiteral("|node");
            rank = axis.underEmployee[j] ? 2 : (header.employee == leaf ? 0 : 1);
        }
        const auto it = best.constFind(key);
        if (it == best.cend() || rank < it->first)
            best.insert(key, {rank, j});
    }
    for (const QPair<int, int> &entry : std::as_const(best))
        counted[entry.second] = true;
    return counted;
}

} // namespace

CustCountChartData DeriveChartData(const StringTable &table, const CountLayout &layout, CountTableKind kind,
                                   ChartDepth depth, const CountExactCells *exact)
{
    const Axis columns = readAxis(layout.columns, depth, [](const CountHeader &h) { return !h.employee; });
    const Axis rows = readAxis(layout.rows, depth, [](const CountHeader &) { return true; });

    CustCountChartData data;
    data.departments = columns.groups;
    data.categories = rows.groups;
    data.parts.fill(QVector<DecimalSum::Parts>(rows.groups.size()), columns.groups.size());
    const bool exactCells = exact && !exact->parts.empty() && exact->columns == layout.columns.size()
        && exact->parts.size() == size_t(layout.rows.size()) * size_t(exact->columns);
    // Without exact values the cells are whole cents, and sums of them plain integers.
    const std::uint64_t bound = exactCells ? exact->bound : 0;
    const auto cell = [&](int column, int row) {
        if (exactCells)
            return exact->parts[size_t(row) * size_t(exact->columns) + size_t(column)];
        const qint64 cents = CellCents(table.cell(layout.fixedColumns + column, layout.fixedRows + row));
        return DecimalSum::Parts{std::uint64_t(cents), 0};
    };

    if (kind == CountTableKind::BasicWithSub) {
        for (int d = 0; d < columns.groups.size(); ++d)
            for (int c = 0; c < rows.groups.size(); ++c)
                for (const auto &[column, columnSign] : columns.terms[d])
                    for (const auto &[row, rowSign] : rows.terms[c]) {
                        if (columnSign * rowSign > 0)
                            data.parts[d][c] += cell(column, row);
                        else
                            data.parts[d][c] -= cell(column, row);
                    }
    } else {
        const QVector<bool> counted = countedColumns(layout, columns, kind);
        for (int j = 0; j < counted.size(); ++j) {
            if (!counted[j])
                continue;
            QVector<DecimalSum::Parts> &bar = data.parts[columns.group[j]];
            for (int i = 0; i < layout.rows.size(); ++i)
                bar[rows.group[i]] += cell(j, i);
        }
    }
    data.bound = bound;
    data.cents.fill(QVector<qint64>(rows.groups.size(), 0), columns.groups.size());
    for (int d = 0; d < columns.groups.size(); ++d)
        for (int c = 0; c < rows.groups.size(); ++c)
            data.cents[d][c] = DecimalSum::fromParts(data.parts[d][c], bound).cents();

    // A group of what a node holds itself is shown only when it holds something.
    QVector<int> keepDepartments, keepCategories;
    for (int d = 0; d < data.departments.size(); ++d)
        if (!data.departments[d].own
            || std::any_of(data.cents[d].cbegin(), data.cents[d].cend(), [](qint64 v) { return v != 0; }))
            keepDepartments.append(d);
    for (int c = 0; c < data.categories.size(); ++c) {
        bool any = !data.categories[c].own;
        for (int d = 0; d < data.departments.size() && !any; ++d)
            any = data.cents[d][c] != 0;
        if (any)
            keepCategories.append(c);
    }
    CustCountChartData kept;
    kept.bound = data.bound;
    for (const int d : keepDepartments) {
        kept.departments.append(data.departments[d]);
        QVector<qint64> bar;
        QVector<DecimalSum::Parts> barParts;
        for (const int c : keepCategories) {
            bar.append(data.cents[d][c]);
            barParts.append(data.parts[d][c]);
        }
        kept.cents.append(bar);
        kept.parts.append(barParts);
    }
    for (const int c : keepCategories)
        kept.categories.append(data.categories[c]);
    return kept;
}

// Sums of groups are taken from their exact values and rounded once, as a cell is.
qint64 CustCountChartData::barCents(int department) const
{
    DecimalSum::Parts sum;
    for (const DecimalSum::Parts &value : parts.value(department))
        sum += value;
    return DecimalSum::fromParts(sum, bound).cents();
}

qint64 CustCountChartData::sliceCents(int category) const
{
    DecimalSum::Parts sum;
    for (const QVector<DecimalSum::Parts> &bar : parts)
        if (category >= 0 && category < bar.size())
            sum += bar[category];
    return DecimalSum::fromParts(sum, bound).cents();
}

qint64 CustCountChartData::totalCents() const
{
    DecimalSum::Parts sum;
    for (const QVector<DecimalSum::Parts> &bar : parts)
        for (const DecimalSum::Parts &value : bar)
            sum += value;
    return DecimalSum::fromParts(sum, bound).cents();
}

QString BarToolTip(const CustCountChartData &data, int department, int category)
{
    return data.departments.value(department).name + u'\n' + data.categories.value(category).name
        + QStringLiteral("：") + FormatCents(data.cents.value(department).value(category));
}

QString SliceToolTip(const CustCountChartData &data, int category)
{
    const qint64 slice = data.sliceCents(category);
    QString text = data.categories.value(category).name + QStringLiteral("：") + FormatCents(slice);
    qint64 shown = 0; // the pie shows the positive slices only
    for (int c = 0; c < data.categories.size(); ++c)
        shown += qMax<qint64>(0, data.sliceCents(c));
    if (slice > 0 && shown > 0)
        text += QStringLiteral("（%1%）").arg(QString::number(100.0 * double(slice) / double(shown), 'f', 1));
    return text;
}
