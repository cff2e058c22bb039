#pragma once

#include "allocation/CountTotals.h" // FormatCents, CellCents
#include "allocation/CustCountEngine.h"

#include <QString>
#include <QVector>

// The figures of the statistics charts, read from a computed cross table (never from the
// database): one bar per department group, one stack per category group, and the pie of the
// category groups over all departments. The cells are added exactly (from their exact values
// when the table kept them) and every figure is rounded once.

enum class CountTableKind {
    Basic,        // each cell: exactly that category, booked exactly there
    BasicWithSub, // "部门包含下级费用": a department column and a category row hold their subtrees
    Allocation,   // employees' shares
};

enum class ChartDepth {
    TopLevel,     // top-level departments and categories
    OneLevelDown, // departments and categories of level 1
};

struct ChartGroup {
    QString code; // of the department or category the group stands for
    QString name; // as shown: the node's name, or the name followed by "（本级）"
    bool own = false; // only what the node holds itself, not what its level-1 children hold
};

struct CustCountChartData {
    QVector<ChartGroup> departments; // the bars, in table order
    QVector<ChartGroup> categories;  // the stacks and the slices, in table order
    QVector<QVector<qint64>> cents;  // [department][category], each rounded once
    QVector<QVector<DecimalSum::Parts>> parts; // the same, exact
    std::uint64_t bound = 0; // of any sum of them, in cents

    qint64 barCents(int department) const;
    qint64 sliceCents(int category) const;
    qint64 totalCents() const;
};

// The figures of `table` (filled on `layout`) at `depth`; cells that are not numbers count 0.
// `exact` holds the cells' exact values when some amount was not whole cents.
CustCountChartData DeriveChartData(const StringTable &table, const CountLayout &layout, CountTableKind kind,
                                   ChartDepth depth, const CountExactCells *exact = nullptr);

// Tooltips: "总经办\n差旅费：1234.50" and "差旅费：1234.50（12.3%）".
QString BarToolTip(const CustCountChartData &data, int department, int category);
QString SliceToolTip(const CustCountChartData &data, int category);
