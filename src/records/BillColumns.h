#pragma once

#include "platform/grid/GridColumn.h"

#include <QList>

// The columns of an expense list over "Select * from TBillDetail": the query window's, with
// the count and the sum of the amounts in the footer. Every list of expense records uses them.
QList<GridColumn> BillQueryColumns();
