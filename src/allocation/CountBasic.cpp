#include "allocation/CustCountEngine.h"

CountFillResult FillBasicTable(db::Connection &connection, const CountLayout &layout, const CountPeriod &period,
                               bool includeSub, StringTable &table, const std::atomic<bool> *cancel,
                               const CountProgress &progress)
{
    return FillBasicTableLiteral(connection, layout, period, includeSub, table, cancel, progress);
}
