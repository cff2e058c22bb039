/*
 * Builds one sort key per row for a column: NULLs go in group 0, numbers in group 1 by their
 * value, and every other cell in group 2. When each group-2 cell is a date, or there are none, the
 * packed date value is the key. Otherwise each distinct pooled text and each non-pooled value gets
 * a NameSortKey collation key; the keys are sorted once, and equal keys share a dense rank that
 * becomes the row's number.
 */
#include "platform/db/SortKeys.h"

#include "platform/text/ChineseCollator.h"

#include <QByteArray>

#include <algorithm>
#include <unordered_map>

namespace db {

std::vector<SortKey> SortKeys(const RowStore &rows, int column)
{
    const int count = rows.rowCount();
    std::vector<SortKey> keys(static_cast<size_t>(count));
    bool onlyDates = true;
    for (int r = 0; r < count; ++r) {
        const Cell &cell = rows.cell(r, column);
        SortKey &key = keys[size_t(r)];
        switch (cell.kind) {
        case CellKind::Null:
            key.group = 0;
            break;
        case CellKind::Integer:
            key.group = 1;
            key.number = double(cell.integer);
            break;
        case CellKind::Real:
            key.group = 1;
            key.number = cell.real;
            break;
        default:
            key.group = 2;
            if (!cell.isDate())
                onlyDates = false;
            break;
        }
    }
    if (onlyDates) {
        // Stored dates all have one layout, so their order is the order of their numbers; a
        // bare day comes before the same day with a time, as its shorter text does.
        for (int r = 0; r < count; ++r) {
            const Cell &cell = rows.cell(r, column);
            if (cell.isDate())
                keys[size_t(r)].number = double(cell.packed) * 2 + (cell.kind == CellKind::DateTime ? 1 : 0);
        }
        return keys;
    }

    // The distinct texts of the column: one entry per pooled text, one per other value.
    struct Entry {
        QByteArray key;
        int rank = 0;
    };
    std::vector<Entry> entries;
    std::unordered_map<qint64, size_t> entryOfText; // pool index -> entry
    std::vector<size_t> entryOfRow(static_cast<size_t>(count), 0);
    for (int r = 0; r < count; ++r) {
        const Cell &cell = rows.cell(r, column);
        if (keys[size_t(r)].group != 2)
            continue;
        if (cell.kind == CellKind::Text) {
            // Keyed by pool index, so all rows sharing a pooled text share one entry and one
            // collation call.
            const auto [at, added] = entryOfText.try_emplace(cell.index, entries.size());
            if (added)
                entries.push_back({NameSortKey(rows.text(column, cell.index)), 0});
            entryOfRow[size_t(r)] = at->second;
        } else {
            // Non-pooled cells, including dates in a mixed column, each get their own entry from
            // their text as value() gives it.
            entryOfRow[size_t(r)] = entries.size();
            entries.push_back({NameSortKey(rows.value(r, column).toString()), 0});
        }
    }
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return entries[a].key < entries[b].key; });
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        // The rank rises only when a key is strictly greater than the one before, so distinct
        // texts with equal collation keys tie, and the ranks run 0, 1, 2 and so on without gaps.
        if (i > 0 && entries[order[i - 1]].key < entries[order[i]].key)
            ++rank;
        entries[order[i]].rank = rank;
    }
    for (int r = 0; r < count; ++r)
        if (keys[size_t(r)].group == 2)
            keys[size_t(r)].number = entries[entryOfRow[size_t(r)]].rank;
    return keys;
}

} // namespace db
