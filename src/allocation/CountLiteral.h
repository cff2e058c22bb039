#pragma once

#include "allocation/CustCountEngine.h"

#include <QString>

namespace db {
class DataSet;
}

// The statement of one basic cell as the window builds it: category `custCode` (with all below
// it when `includeSub`) against department `code`, or against employee `code` in a leaf column.
QString BasicCellSql(const QString &custCode, const QString &code, bool leaf, bool includeSub, const CountPeriod &period);
// The WHERE part of that statement: the records that make up the cell.
QString BasicCellCondition(const QString &custCode, const QString &code, bool leaf, bool includeSub,
                           const CountPeriod &period);

// Runs a basic cell's statement on `query`; the sum written "0.00" (an empty sum reads as 0).
// Raises db::DbError.
QString BasicCellText(db::DataSet &query, const QString &sql);
