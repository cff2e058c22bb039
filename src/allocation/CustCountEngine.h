#pragma once

#include "platform/grid/StringTable.h"
#include "platform/text/DecimalSum.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <vector>

namespace db {
class Connection;
}

// The two cross tables of the statistics window, computed without a window: the layout (header
// rows and columns read from the trees), the basic table (expense sums per category and
// department or employee) and the allocation table (each employee's formula per category).
// The window, the report command and the tests share it. Everything here runs on the thread
// that owns `connection`; nothing is shown.

// One header node: a category row, or a department or employee column.
struct CountHeader {
    QString code;  // TypeCode of the category or department, Code of the employee
    QString title; // "+ " or "--" followed by the name
    int depth = 0; // 0 for the top level
    QString name;  // TypeName of the category or department, UserName of the employee
    bool employee = false; // an employee column (a department's code may equal an employee's)
};

struct CountLayout {
    int fixedRows = 0;
    int fixedColumns = 0;
    bool hideRow0 = false;    // the code row
    bool hideColumn0 = false; // the code column
    QVector<CountHeader> rows;    // expense categories, depth-first
    QVector<CountHeader> columns; // departments and active employees, depth-first

    int rowCount() const { return fixedRows + int(rows.size()); }
    int columnCount() const { return fixedColumns + int(columns.size()); }
};

enum class CountLayoutOutcome {
    Ok,
    SizingFailed,     // a sizing query whose failure ends the build (no message)
    CategoryTreeFailed, // "读取数据出现错误。"
    DepartmentTreeFailed, // "读取数据出现错误。"
};

struct CountLayoutResult {
    CountLayoutOutcome outcome = CountLayoutOutcome::SizingFailed;
    CountLayout layout;
    // Departments whose employee query failed, in walk order: "读取数据发生错误！" once each.
    // Codes of the nodes concerned (an employee node runs the query too).
    QStringList failedDepartments;
    // Sizing queries that failed without ending the build: the headcount (then there are no
    // fixed rows) and the deepest category level (then one fixed column and column 0 shown).
    bool employeeCountFailed = false;
    bool categoryLevelFailed = false;
};

// Reads the layout and writes the header texts and the codes of row 0 and column 0 into
// `table`, sized to the whole grid; data cells are left empty. `table` is left alone unless
// the outcome is Ok.
CountLayoutResult ReadCountLayout(db::Connection &connection, StringTable &table);

// Both days are included.
struct CountPeriod {
    QDate first;
    QDate last;
};

// The title of a printed or exported table: its name and the period it was computed for, and for
// the basic table whether departments included the expenses below them.
QString CountTableTitle(bool allocation, const CountPeriod &period, bool includeSub);

// A (position, category) formula that could not be computed, reported once per computation.
struct CountFormulaFailure {
    QString funcCode;
    QString funcName;
    QString custCode;
    QString custName;
    // "计算表达式：…发生错误！\r错误原因：…", after "Error in formula.\r" when the parse failed
    QString message;
};

// The exact values of the basic table's data cells, kept only when some amount had digits below
// the cent (otherwise every cell's cents are exact already): by data row, then data column.
struct CountExactCells {
    int columns = 0;
    std::vector<DecimalSum::Parts> parts; // empty: the cells' texts are exact
    std::uint64_t bound = 0;              // of any sum of cells, in cents
};

struct CountFillResult {
    bool complete = false;        // every data cell was written
    bool cancelled = false;       // stopped because `cancel` was set
    bool databaseFailure = false; // a sum, a token or a lookup failed: "统计中断：读取数据出现错误。"
    bool amountOverflow = false;  // a sum too large to be exact: "统计中断：金额过大，无法精确合计。"
    QVector<CountFormulaFailure> formulaFailures;
    CountExactCells exact; // of a complete basic table
};

// Why a computation stopped short, as the window and the report command say it:
// "统计中断：读取数据出现错误。" or "统计中断：金额过大，无法精确合计。"; empty when it did not fail.
QString CountStopText(const CountFillResult &fill);

// Called now and then with the data columns done so far and their number.
using CountProgress = std::function<void(int done, int total)>;

// Fills the data cells of `table` (already holding the layout). The fast path reads the period's
// expenses once; the literal path issues the statements of the window cell by cell, as the
// reference the fast path must equal, and for the tests and the benchmarks.
CountFillResult FillBasicTable(db::Connection &connection, const CountLayout &layout, const CountPeriod &period,
                               bool includeSub, StringTable &table, const std::atomic<bool> *cancel = nullptr,
                               const CountProgress &progress = {});
CountFillResult FillAllocationTable(db::Connection &connection, const CountLayout &layout,
                                    const CountPeriod &period, StringTable &table,
                                    const std::atomic<bool> *cancel = nullptr, const CountProgress &progress = {});
CountFillResult FillBasicTableLiteral(db::Connection &connection, const CountLayout &layout,
                                      const CountPeriod &period, bool includeSub, StringTable &table,
                                      const std::atomic<bool> *cancel = nullptr, const CountProgress &progress = {});
CountFillResult FillAllocationTableLiteral(db::Connection &connection, const CountLayout &layout,
                                           const CountPeriod &period, StringTable &table,
                                           const std::atomic<bool> *cancel = nullptr,
                                           const CountProgress &progress = {});
