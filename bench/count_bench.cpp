// Speed of the statistics engine, as ratios to a plain scan of the period measured in one run:
//
//   bench_count                   one year on the large company, then one year on the small one
//                                 (both generated in bench/data/ on first use)
//   bench_count --db <path>       ... the large company's place taken by an existing database
//   bench_count --runs N          best of N timed runs of each step (default 3)
//
// The floor is count(*) and sum(Total) of the period through the sqlite3 C API, the faster of
// SQLite's own plan (the period index; the date index in a database made before it) and a read
// of the whole table, measured in a process of its own that holds only the sqlite3 library
// (where Qt has run, every read is slower). The basic and the allocation table each include
// reading the layout, as a click in the window does; the grid's model is not part of it. On
// the small company the cell-by-cell statements are timed too, to show the factor gained.
#include "BenchSupport.h"
#include "QuietPrompts.h"
#include "allocation/CustCountEngine.h"
#include "platform/Prompts.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/PeriodExpenses.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>

namespace {

int g_runs = 3;

// The best of the timed runs, after one untimed run that warms the file's pages.
double best(const std::function<void()> &work)
{
    work();
    double fastest = 1e30;
    for (int run = 0; run < g_runs; ++run)
        fastest = std::min(fastest, Seconds(work));
    return fastest;
}

// One year ending with the last month that holds expenses.
CountPeriod lastYear(db::Connection &connection)
{
    db::DataSet ds(&connection);
    ds.setCommandText(QStringLiteral("Select Max(OcrDate) from TBillDetail"));
    ds.open();
    const QDate newest = QDate::fromString(ds.field(0).asString().left(10), Qt::ISODate);
    const QDate last(newest.year(), newest.month(), newest.daysInMonth());
    return CountPeriod{QDate(last.year(), last.month(), 1).addMonths(-11), last};
}

struct Table {
    StringTable cells;
    CountLayoutResult layout;
    CountFillResult fill;
};

enum class Kind { Basic, BasicWithSub, Allocation };

Table compute(db::Connection &connection, const CountPeriod &period, Kind kind, bool literal)
{
    Table table;
    table.layout = ReadCountLayout(connection, table.cells);
    const CountLayout &layout = table.layout.layout;
    if (kind == Kind::Allocation)
        table.fill = literal ? FillAllocationTableLiteral(connection, layout, period, table.cells)
                             : FillAllocationTable(connection, layout, period, table.cells);
    else
        table.fill = literal ? FillBasicTableLiteral(connection, layout, period, kind == Kind::BasicWithSub, table.cells)
                             : FillBasicTable(connection, layout, period, kind == Kind::BasicWithSub, table.cells);
    return table;
}

// "2.10x the floor (target <= 3x: reached), 0.40x SQLite's plan"
QString ratio(double seconds, double floor, double target, double planned = 0)
{
    const double r = seconds / floor;
    QString text = QStringLiteral("%1x the floor").arg(r, 5, 'f', 2);
    if (target > 0)
        text += QStringLiteral("  (target <= %1x: %2)")
                    .arg(target)
                    .arg(r <= target ? QStringLiteral("reached") : QStringLiteral("NOT reached"));
    if (planned > 0)
        text += QStringLiteral(", %1x SQLite's plan").arg(seconds / planned, 0, 'f', 2);
    return text;
}

void measure(const QString &path, bool literalToo)
{
    db::Connection connection;
    connection.setConnectionString(path);
    try {
        connection.open();
    } catch (const db::DbError &e) {
        Print(QStringLiteral("cannot open %1: %2").arg(path, e.message()));
        return;
    }
    const CountPeriod period = lastYear(connection);
    const QString condition = PeriodCondition(period.first, period.last);
    const double indexed = BareFloor(path, QStringLiteral("Select count(*), sum(Total) from TBillDetail") + condition, g_runs);
    const double whole =
        BareFloor(path, QStringLiteral("Select count(*), sum(Total) from TBillDetail Not Indexed") + condition, g_runs);
    const double floor = std::min(indexed, whole);
    long expenses = 0;
    PlainScan(path, QStringLiteral("Select OcrDate from TBillDetail") + condition, expenses);
    const db::PeriodRead way = db::PeriodReadPath(connection, period.first, period.last);
    const QString readPath = way == db::PeriodRead::PeriodIndex ? QStringLiteral("the period index")
        : way == db::PeriodRead::DateIndex                      ? QStringLiteral("the date index")
                                                                  : QStringLiteral("the whole table");

    Table shown;
    const double layoutOnly = best([&] {
        shown.cells = StringTable();
        shown.layout = ReadCountLayout(connection, shown.cells);
    });
    const CountLayout &layout = shown.layout.layout;
    Print(QStringLiteral("%1: period %2 to %3, %4 expenses; table %5 columns x %6 rows = %7 data cells")
              .arg(path, period.first.toString(Qt::ISODate), period.last.toString(Qt::ISODate))
              .arg(expenses)
              .arg(layout.columnCount())
              .arg(layout.rowCount())
              .arg(qint64(layout.columns.size()) * layout.rows.size()));
    Print(QStringLiteral("  floor (a process of its own): count(*), sum(Total) of the period %1 by SQLite's plan, %2 reading"
                         " the whole table; the tables read it through %3")
              .arg(Ms(indexed), Ms(whole), readPath));
    Print(QStringLiteral("  layout alone                        %1  %2").arg(Ms(layoutOnly), ratio(layoutOnly, floor, 0)));

    Table basic, basicSub, allocation;
    const double basicSeconds = best([&] { basic = compute(connection, period, Kind::Basic, false); });
    const double basicSubSeconds = best([&] { basicSub = compute(connection, period, Kind::BasicWithSub, false); });
    const double allocationSeconds = best([&] { allocation = compute(connection, period, Kind::Allocation, false); });
    Print(QStringLiteral("  basic table, layout included        %1  %2").arg(Ms(basicSeconds), ratio(basicSeconds, floor, 3, indexed)));
    Print(QStringLiteral("  basic table with subtrees           %1  %2")
              .arg(Ms(basicSubSeconds), ratio(basicSubSeconds, floor, 3, indexed)));
    Print(QStringLiteral("  allocation table, layout included   %1  %2")
              .arg(Ms(allocationSeconds), ratio(allocationSeconds, floor, 2, indexed)));
    Print(QStringLiteral("  resident memory with the three tables held: %1 MB (%2 formula failures listed)")
              .arg(ResidentMb(), 0, 'f', 0)
              .arg(allocation.fill.formulaFailures.size()));
    if (!basic.fill.complete || !basicSub.fill.complete || !allocation.fill.complete)
        Print(QStringLiteral("  NOT complete: a table stopped early"));

    // The window opens on the last month.
    const CountPeriod month{QDate(period.last.year(), period.last.month(), 1), period.last};
    const QString monthCondition = PeriodCondition(month.first, month.last);
    const double monthFloor =
        std::min(BareFloor(path, QStringLiteral("Select count(*), sum(Total) from TBillDetail") + monthCondition, g_runs),
                 BareFloor(path, QStringLiteral("Select count(*), sum(Total) from TBillDetail Not Indexed") + monthCondition, g_runs));
    Table monthBasic, monthAllocation;
    const double monthBasicSeconds = best([&] { monthBasic = compute(connection, month, Kind::Basic, false); });
    const double monthAllocationSeconds = best([&] { monthAllocation = compute(connection, month, Kind::Allocation, false); });
    Print(QStringLiteral("  last month (the window's default): floor %1, basic table %2, allocation table %3")
              .arg(Ms(monthFloor), Ms(monthBasicSeconds), Ms(monthAllocationSeconds)));
    if (!literalToo)
        return;

    const double literalBasic = Seconds([&] {
        const Table literal = compute(connection, period, Kind::Basic, true);
        if (!(literal.cells == basic.cells))
            Print(QStringLiteral("  the cell-by-cell basic table DIFFERS"));
    });
    const double literalAllocation = Seconds([&] {
        const Table literal = compute(connection, period, Kind::Allocation, true);
        if (!(literal.cells == allocation.cells))
            Print(QStringLiteral("  the cell-by-cell allocation table DIFFERS"));
    });
    Print(QStringLiteral("  cell by cell, basic table           %1  %2, %3 times the one-pass table")
              .arg(Ms(literalBasic), ratio(literalBasic, floor, 0))
              .arg(literalBasic / basicSeconds, 0, 'f', 0));
    Print(QStringLiteral("  cell by cell, allocation table      %1  %2, %3 times the one-pass table")
              .arg(Ms(literalAllocation), ratio(literalAllocation, floor, 0))
              .arg(literalAllocation / allocationSeconds, 0, 'f', 0));
}

} // namespace

int main(int argc, char **argv)
{
    if (const int bare = RunBareFloorIfAsked(argc, argv); bare >= 0)
        return bare;
    QCoreApplication app(argc, argv);
    QuietPrompts quiet;
    Prompts::install(&quiet);
    const QStringList args = app.arguments();
    g_runs = std::max(1, IntOption(args, QStringLiteral("--runs"), 3));

    const QString large = BenchDatabase(args, LargeCompany());
    const QString small = BenchDatabase(QStringList(), SmallCompany());
    if (large.isEmpty() || small.isEmpty())
        return 1;
    measure(large, false);
    measure(small, true);
    Prompts::install(nullptr);
    return quiet.messages == 0 ? 0 : 1;
}
