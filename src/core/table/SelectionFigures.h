#pragma once

#include "base/WorkProgress.h"
#include "table/CellTable.h"
#include "text/CellNumbers.h"

#include <cstdint>
#include <vector>

// What the status bar tells of a block of cells: how many hold text, how
// many of those hold a number (by the rule of "Compare Numbers by Value",
// CellNumbers), and the sum, least and greatest of those numbers.
struct SelectionFigures {
    std::uint64_t cells = 0;   // not empty
    std::uint64_t numbers = 0;
    double sum = 0;
    double minimum = 0; // meaningful with numbers only
    double maximum = 0;

    double average() const { return numbers ? sum / static_cast<double>(numbers) : 0; }
    bool operator==(const SelectionFigures&) const = default;
};

// The figures of the cells of `block` (stored texts, as the grid shows
// them); under a filter, of the rows `shown` lists only (ascending, those of
// the block among them). Reads the table only, so it may run beside the
// window; on a large block the lower rows are read on the second core.
// Stops with WorkCancelled when asked.
SelectionFigures selectionFigures(const CellTable& table, const GridRect& block, const CellNumbers& numbers,
                                  WorkProgress& progress = WorkProgress::unwatched(),
                                  const std::vector<int>* shown = nullptr);
