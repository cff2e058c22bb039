#pragma once

#include <QDate>

#include <functional>
#include <string_view>

namespace db {

class Connection;

// One expense as stored, for summing in memory: codes as their UTF-8 bytes, the amount as the
// database's sum() reads it. A NULL column has its flag set and an empty view or 0; so has a
// code stored as a blob, which no comparison with a text matches.
struct PeriodExpense {
    std::string_view custCode;
    std::string_view departCode;
    std::string_view empId;
    double total = 0;
    bool custNull = false;
    bool departNull = false;
    bool empNull = false;
    bool totalNull = false;
};

// Streams the expenses dated in the period, both days included (OcrDate on or after `first` and
// before the day after `last`, compared as the statements compare them), in no particular
// order. The views live until `take` returns; `take` returns false to stop. Raises DbError.
// The one operation a database server would have to provide for the statistics.
void ReadPeriodExpenses(Connection &connection, const QDate &first, const QDate &last,
                        const std::function<bool(const PeriodExpense &)> &take);

// How ReadPeriodExpenses reaches the period's rows.
enum class PeriodRead {
    PeriodIndex, // the index of date and summed columns: only the period, only those columns
    DateIndex,   // a database made before that index: the date index, a table look-up per row
    WholeTable,  // the same, for a period that holds more than a tenth of the table
};
// Raises DbError.
PeriodRead PeriodReadPath(Connection &connection, const QDate &first, const QDate &last);

} // namespace db
