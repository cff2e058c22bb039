/*
 * Fills the basic and allocation tables one cell at a time, with columns in the outer loop and
 * rows in the inner loop. For each basic cell, a statement is built from the row's category, the
 * column's department or employee code and the period, and DecimalSum adds the returned amounts
 * exactly. For each allocation cell, a FormulaExpander evaluates the cell, and failures are
 * collected in CountFailures and named only after the loop. Both fills report progress through
 * CountRun once per finished column. Both stop at the first database error, amount overflow or
 * cancel.
 */
#include "allocation/CountLiteral.h"

#include "allocation/CalcExpress.h"
#include "allocation/CountCells.h"
#include "allocation/FormulaExpander.h"
#include "allocation/FormulaSql.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/text/AmountFormat.h"
#include "platform/text/SqlText.h"

QString BasicCellSql(const QString &custCode, const QString &code, bool leaf, bool includeSub, const CountPeriod &period)
{
    return QStringLiteral("Select Total from TBillDetail where ") + BasicCellCondition(custCode, code, leaf, includeSub, period);
}

QString BasicCellCondition(const QString &custCode, const QString &code, bool leaf, bool includeSub,
                           const CountPeriod &period)
{
    QString sql;
    if (includeSub) {
        // With includeSub, codes are matched by prefix: category 01 with the % appended also takes
        // 0101 and 0102.
        sql += QStringLiteral("CustCode like ") + QuotedStr(custCode + u'%');
        // A leaf column filters on EMPID and any other column filters on DepartCode.
        sql += leaf ? QStringLiteral(" and EMPID like ") + QuotedStr(code + u'%')
                    : QStringLiteral(" and (DepartCode like ") + QuotedStr(code + u'%') + u')';
    } else {
        sql += QStringLiteral("CustCode = ") + QuotedStr(custCode);
        // Without includeSub, a department column takes only records with an empty EMPID, meaning
        // money booked to the department itself rather than to one of its employees.
        sql += leaf ? QStringLiteral(" and EMPID = ") + QuotedStr(code)
                    : QStringLiteral(" and DepartCode = ") + QuotedStr(code) + QStringLiteral(" and EMPID=''");
    }
    // The date range is half-open: from the first day up to, but not including, the day after the
    // last. A period ending on the 31st therefore reads OcrDate < the 1st of the next month, so
    // every time of day on the last day is counted.
    return sql + QStringLiteral(" And OcrDate>=#") + SqlDay(period.first) + QStringLiteral("# And OcrDate<#")
        + SqlDay(period.last.addDays(1)) + u'#';
}

DecimalSum SumAmounts(db::DataSet &query, const QString &sql)
{
    // Closing first lets the caller reuse the same DataSet for every cell.
    query.close();
    query.setCommandText(sql);
    query.open();
    DecimalSum sum;
    {
        // The guard is scoped to the row walk, so it ends before the query is closed.
        db::ControlsDisabled quiet(&query);
        for (query.first(); !query.eof(); query.next())
            sum.addStored(query.field(0).value());
    }
    query.close();
    return sum;
}

CountFillResult FillBasicTableLiteral(db::Connection &connection, const CountLayout &layout,
                                      const CountPeriod &period, bool includeSub, StringTable &table,
                                      const std::atomic<bool> *cancel, const CountProgress &progress)
{
    CountFillResult result;
    const QVector<CountColumn> columns = CountDataColumns(table, layout);
    const QVector<QString> rows = CountDataRows(table, layout);
    // The progress total is the number of data columns.
    const CountRun run(cancel, progress, int(columns.size()));
    db::DataSet dstemp(&connection);
    for (int c = 0; c < columns.size(); ++c) {
        const CountColumn &column = columns[c];
        for (int r = 0; r < rows.size(); ++r) {
            // Cancel is checked before every cell. A cancelled run returns with the cells written
            // so far left in the table and complete left false.
            if (run.cancelled()) {
                result.cancelled = true;
                return result;
            }
            try {
                const DecimalSum sum = SumAmounts(dstemp, BasicCellSql(rows[r], column.code, column.leaf, includeSub, period));
                // An overflowed sum stops the whole fill instead of writing an inexact cell.
                // CountStopText then reports the overflow.
                if (sum.overflowed()) {
                    result.amountOverflow = true;
                    return result;
                }
                table.setCell(column.column, layout.fixedRows + r, sum.text());
            } catch (const db::DbError &) {
                result.databaseFailure = true;
                return result;
            }
        }
        run.columnsDone(c + 1);
    }
    result.complete = true;
    return result;
}

CountFillResult FillAllocationTableLiteral(db::Connection &connection, const CountLayout &layout,
                                           const CountPeriod &period, StringTable &table,
                                           const std::atomic<bool> *cancel, const CountProgress &progress)
{
    CountFillResult result;
    const QVector<CountColumn> columns = CountDataColumns(table, layout);
    const QVector<QString> rows = CountDataRows(table, layout);
    const CountRun run(cancel, progress, int(columns.size()));
    // One evaluator and one expander serve every cell, and the period is set once before the loop.
    TCalcExpress calc;
    calc.setQuiet(true);
    FormulaExpander expander(&connection, &calc);
    expander.setPeriod(period.first, period.last);
    CountFailures failures;
    // break only leaves the row loop, so this condition stops the column loop once any stop flag
    // is set.
    for (int c = 0; c < columns.size() && !result.databaseFailure && !result.amountOverflow && !result.cancelled; ++c) {
        const CountColumn &column = columns[c];
        for (int r = 0; r < rows.size(); ++r) {
            if (run.cancelled()) {
                result.cancelled = true;
                break;
            }
            const FormulaExpander::Cell cell = expander.CalcCell(column.code, rows[r]);
            if (cell.outcome == FormulaExpander::CellOutcome::DatabaseFailure) {
                result.databaseFailure = true;
                break;
            }
            if (cell.outcome == FormulaExpander::CellOutcome::AmountOverflow) {
                result.amountOverflow = true;
                break;
            }
            // A cell whose formula failed still has its text written before the failure is
            // recorded.
            table.setCell(column.column, layout.fixedRows + r, cell.text);
            if (!cell.failure.isEmpty())
                failures.add(cell.funcCode, rows[r], CountFailureMessage(cell.parseFailed, cell.failure));
        }
        // A column cut short by a stop is not reported as done.
        if (!result.databaseFailure && !result.amountOverflow && !result.cancelled)
            run.columnsDone(c + 1);
    }
    result.complete = !result.databaseFailure && !result.amountOverflow && !result.cancelled;
    // Naming the failures reads the positions one by one; a cancelled run shows none of them.
    if (!result.cancelled)
        result.formulaFailures = failures.named(connection, layout);
    return result;
}
