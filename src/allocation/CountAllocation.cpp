#include "allocation/CustCountEngine.h"

CountFillResult FillAllocationTable(db::Connection &connection, const CountLayout &layout,
                                    const CountPeriod &period, StringTable &table,
                                    const std::atomic<bool> *cancel, const CountProgress &progress)
{
    return FillAllocationTableLiteral(connection, layout, period, table, cancel, progress);
}
