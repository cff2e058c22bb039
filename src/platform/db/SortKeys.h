#pragma once

#include "platform/db/RowStore.h"

#include <vector>

namespace db {

// Where one row goes when its rows are sorted by a column: NULL first, then numbers by value,
// then texts in the program's by-name order (dates in the stored form sort as their text).
struct SortKey {
    quint8 group = 0;   // 0 NULL, 1 number, 2 text
    double number = 0;  // the number, or the text's rank among the column's texts

    bool operator<(const SortKey &other) const
    {
        return group != other.group ? group < other.group : number < other.number;
    }
};

// One key per row. Each distinct text is ranked once through its collation key, so a sort
// of 10^5 rows costs a few hundred distinct names, not a collator call per comparison.
std::vector<SortKey> SortKeys(const RowStore &rows, int column);

} // namespace db
