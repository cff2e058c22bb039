#pragma once

#include "allocation/CustCountEngine.h"

#include "platform/text/DecimalSum.h"

#include <QString>

namespace db {
class DataSet;
}

// The statement of one basic cell: the amounts of category `custCode` (with all below it when
// `includeSub`) against department `code`, or against employee `code` in a leaf column. They
// are added exactly here rather than by the database's floating sum().
QString BasicCellSql(const QString &custCode, const QString &code, bool leaf, bool includeSub, const CountPeriod &period);
// The WHERE part of that statement: the records that make up the cell.
QString BasicCellCondition(const QString &custCode, const QString &code, bool leaf, bool includeSub,
                           const CountPeriod &period);

// Runs a statement whose first column holds amounts on `query` and adds them exactly (NULL adds
// nothing). Raises db::DbError.
DecimalSum SumAmounts(db::DataSet &query, const QString &sql);
