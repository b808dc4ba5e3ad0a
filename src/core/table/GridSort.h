#pragma once

#include "base/WorkProgress.h"

#include <vector>

class CellTable;

// Sorts the rows that are not fixed, ascending by their texts in `column`:
// compared as text (never as numbers), without regard to letter case, by the
// rules of the default locale (QCollator). Whole rows move; the label row
// stays on top; rows whose texts compare equal keep their order. The
// current cell and the selection keep their indexes.
//
// Runs in O(n log n) at most: each distinct text's sort key is made once,
// only the distinct texts are sorted, and the rows are then counted into
// their texts' places, so a table of a million rows sorts in a fraction of a
// second rather than in the hours that comparing every pair of rows would
// take.
void SortGridByColumn(CellTable& table, int column);

// The two halves of the above. The first only reads the table, so it may run
// beside the window that shows it; it reports the rows whose keys are made to
// `progress` and stops with WorkCancelled when asked. It gives the indexes of
// the rows below the fixed rows in sorted order, or nothing when they are
// sorted already; the second moves the rows into that order.
std::vector<int> sortedRowOrder(const CellTable& table, int column,
                                WorkProgress& progress = WorkProgress::unwatched());
void applyRowOrder(CellTable& table, const std::vector<int>& order);

// The other orders beside the one above.
struct SortOptions {
    bool descending = false;
    // Cells holding a number (CellNumbers) come first, ordered by value, and
    // the others after them as text; in both directions.
    bool numbersByValue = false;
};

// As sortedRowOrder() above, in the order the options ask for; still stable
// (rows of equal texts or values keep their order in either direction) and
// below the fixed rows.
std::vector<int> sortedRowOrder(const CellTable& table, int column, const SortOptions& options,
                                WorkProgress& progress = WorkProgress::unwatched());

// One key of a sort by several columns: its column, and its order as above.
struct SortKey {
    int column = 0;
    SortOptions options;
};

// The rows below the fixed rows sorted by the first key, rows equal by it
// by the second, and so on; rows equal by every key keep their order. In
// the form of sortedRowOrder() above, which gives the same for one key. The
// keys are sorted by one after another, each reported to `progress` as a
// sort of its own.
std::vector<int> sortedRowOrder(const CellTable& table, const std::vector<SortKey>& keys,
                                WorkProgress& progress = WorkProgress::unwatched());
