/*
 * Builds the texts and cell lists that both fills share: the table's title, the text of a stopped
 * run, the data columns and rows read back from a table that already holds a layout, and the
 * formula failures met during an allocation fill. CountDataColumns and CountDataRows only read
 * cells that the layout wrote, so the table must hold the layout before they are called. Failures
 * are collected with CountFailures::add while filling and given names afterwards by named, which
 * reads TFunc once for each distinct position code.
 */
#include "allocation/CountCells.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/text/SqlText.h"

QString CountTableTitle(bool allocation, const CountPeriod &period, bool includeSub)
{
    // The title shows the period's first and last day in yyyy-MM-dd form.
    const QString days = period.first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ")
        + period.last.toString(QStringLiteral("yyyy-MM-dd"));
    if (allocation)
        return QStringLiteral("费用分摊明细（") + days + QStringLiteral("）");
    return QStringLiteral("基本费用统计（") + days
        + (includeSub ? QStringLiteral("，部门包含下级费用）") : QStringLiteral("，部门不含下级费用）"));
}

QString CountStopText(const CountFillResult &fill)
{
    // An empty text means no error stopped the run; a cancelled run also gets an empty text.
    if (fill.amountOverflow)
        return QStringLiteral("统计中断：金额过大，无法精确合计。");
    if (fill.databaseFailure)
        return QStringLiteral("统计中断：读取数据出现错误。");
    return QString();
}

QString CountColumnTitle(const StringTable &table, const CountLayout &layout, int column)
{
    // The search starts at row 1 because row 0 holds the column's code. The layout writes a node's
    // title on row depth + 1, so a department at depth 0 is found on row 1.
    for (int row = 1; row < layout.fixedRows; ++row)
        if (const QString &text = table.cell(column, row); !text.isEmpty())
            return text;
    return QString();
}

QVector<CountColumn> CountDataColumns(const StringTable &table, const CountLayout &layout)
{
    QVector<CountColumn> columns;
    for (int column = layout.fixedColumns; column < table.columnCount(); ++column)
        columns.append({column, table.cell(column, 0), CountColumnTitle(table, layout, column).startsWith(u'-')});
    return columns;
}

QVector<QString> CountDataRows(const StringTable &table, const CountLayout &layout)
{
    QVector<QString> rows;
    for (int row = layout.fixedRows; row < table.rowCount(); ++row)
        rows.append(table.cell(0, row));
    return rows;
}

void CountFailures::add(const QString &funcCode, const QString &custCode, const QString &message)
{
    // A later failure for the same position and category is dropped, so the first message is kept.
    if (m_seen.contains({funcCode, custCode}))
        return;
    m_seen.insert({funcCode, custCode});
    // The names stay empty here and are filled in by named.
    m_failures.append({funcCode, QString(), custCode, QString(), message});
}

QVector<CountFormulaFailure> CountFailures::named(db::Connection &connection, const CountLayout &layout) const
{
    // If a code appears on more than one layout row, the first row's name is kept.
    QHash<QString, QString> categoryNames;
    for (const CountHeader &row : layout.rows)
        if (!categoryNames.contains(row.code))
            categoryNames.insert(row.code, row.name);
    QHash<QString, QString> positionNames;
    // One query object serves every look-up. positionNames caches each code, including a failed
    // look-up cached as an empty name, so TFunc is read once per distinct position.
    db::DataSet query(&connection);
    // Names are set on a copy, so the collected list is unchanged and named can be called again.
    QVector<CountFormulaFailure> failures = m_failures;
    for (CountFormulaFailure &failure : failures) {
        failure.custName = categoryNames.value(failure.custCode);
        if (!positionNames.contains(failure.funcCode)) {
            QString name;
            try {
                query.close();
                query.setCommandText(QStringLiteral("Select FuncName from TFunc Where FuncCode=") + QuotedStr(failure.funcCode));
                query.open();
                if (!query.isEmpty())
                    name = query.field(0).asString();
            } catch (const db::DbError &) {
                // The name only labels the message; the failure itself is what counts.
            }
            positionNames.insert(failure.funcCode, name);
        }
        failure.funcName = positionNames.value(failure.funcCode);
    }
    return failures;
}

QString CountFailureMessage(bool parseFailed, const QString &expanderFailure)
{
    // The two texts the user would have seen one after the other: the evaluator's, then the
    // expansion's own.
    if (!parseFailed)
        return expanderFailure;
    // With a parse failure and expander text "X", the result is "Error in formula.", a carriage
    // return, then "X". With no expander text, only the first part is returned.
    const QString parse = QStringLiteral("Error in formula.");
    return expanderFailure.isEmpty() ? parse : parse + u'\r' + expanderFailure;
}
