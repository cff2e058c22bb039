#pragma once

#include "platform/grid/GridColumn.h"

#include <QList>

// The columns of an expense list over "Select * from TBillDetail": the query window's, with
// the count and the sum of the amounts in the footer. Every list of expense records uses them.
QList<GridColumn> BillQueryColumns();

class DBGridEh;
class QWidget;
namespace db {
class DataSet;
}

// The grid of an expense list over `dataSet`: those columns, the footer and the row indicator.
DBGridEh *MakeBillGrid(QWidget *parent, db::DataSet *dataSet);
