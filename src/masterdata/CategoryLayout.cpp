/*
 * Turns the rows of a category table into node plans from which a tree can be built in one pass.
 * Each plan entry holds a record and the index of its parent entry, or -1 for a top-level node. A
 * parent index always points to an earlier entry.
 */
#include "masterdata/CategoryLayout.h"

#include "masterdata/CategoryTable.h"
#include "platform/db/DataSet.h"

#include <QHash>

QVector<GoodsClass> ReadCategoryRows(db::DataSet &query, const CategoryTable &table)
{
    QVector<GoodsClass> rows;
    query.close();
    query.setCommandText(table.loadSql());
    query.open();
    rows.reserve(query.recordCount());
    db::ControlsDisabled quiet(&query);
    for (query.first(); !query.eof(); query.next()) {
        GoodsClass row;
        row.TypeCode = query.fieldByName(QStringLiteral("TypeCode")).asString();
        row.ParTypeCode = query.fieldByName(QStringLiteral("ParTypeCode")).asString();
        row.TypeName = query.fieldByName(QStringLiteral("TypeName")).asString();
        row.nLeveal = int(query.fieldByName(QStringLiteral("nLeveal")).asInteger());
        rows.append(row);
    }
    query.close();
    return rows;
}

QVector<CategoryNodePlan> PlanFullDepth(const QVector<GoodsClass> &rows)
{
    QVector<CategoryNodePlan> plan;
    plan.reserve(rows.size());
    QHash<QString, int> byCode; // the first node shown with each code
    for (const GoodsClass &row : rows) {
        int parent = -1;
        // A row with nLeveal 0 is a root. Any other row must find its parent code among rows
        // already planned. A child that comes before its parent, or that names an unknown code, is
        // dropped.
        if (row.nLeveal != 0) {
            const auto found = byCode.constFind(row.ParTypeCode);
            if (found == byCode.constEnd())
                continue;
            parent = found.value();
        }
        // With duplicate codes only the first node takes children: every later child of a repeated
        // code goes under the first row with that code.
        if (!byCode.contains(row.TypeCode))
            byCode.insert(row.TypeCode, int(plan.size()));
        plan.append({row, parent});
    }
    return plan;
}

QVector<CategoryNodePlan> PlanTwoLevel(const QVector<GoodsClass> &rows)
{
    QVector<CategoryNodePlan> plan;
    plan.reserve(rows.size());
    int top = -1;
    for (const GoodsClass &row : rows) {
        // Each non-root row hangs under the last root before it, whatever its ParTypeCode says;
        // rows before any root get -1 and become top-level.
        if (row.nLeveal == 0) {
            top = int(plan.size());
            plan.append({row, -1});
        } else {
            plan.append({row, top});
        }
    }
    return plan;
}
