#include "table/SelectionFigures.h"

#include "base/BothCores.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// Below this many cells a second thread costs more than the half it reads.
constexpr std::uint64_t FiguresSplitCells = 65536;
// A stop request is seen within this many cells: a change of the table
// waits for no more than that.
constexpr std::uint64_t CellsBetweenLooks = 16384;

// The figures of some rows, with the sum kept compensated (Neumaier), so
// that a million cents add up to what they show.
struct Partial {
    SelectionFigures figures;
    double compensation = 0;

    void add(double value)
    {
        SelectionFigures& f = figures;
        if (f.numbers == 0) {
            f.minimum = f.maximum = value;
        } else {
            f.minimum = std::min(f.minimum, value);
            f.maximum = std::max(f.maximum, value);
        }
        ++f.numbers;
        const double sum = f.sum + value;
        compensation += std::abs(f.sum) >= std::abs(value) ? (f.sum - sum) + value : (value - sum) + f.sum;
        f.sum = sum;
    }

    void add(const Partial& later)
    {
        SelectionFigures& f = figures;
        const SelectionFigures& g = later.figures;
        if (g.numbers && f.numbers) {
            f.minimum = std::min(f.minimum, g.minimum);
            f.maximum = std::max(f.maximum, g.maximum);
        } else if (g.numbers) {
            f.minimum = g.minimum;
            f.maximum = g.maximum;
        }
        f.cells += g.cells;
        f.numbers += g.numbers;
        const double sum = f.sum + g.sum;
        compensation += std::abs(f.sum) >= std::abs(g.sum) ? (f.sum - sum) + g.sum : (g.sum - sum) + f.sum;
        compensation += later.compensation;
        f.sum = sum;
    }

    SelectionFigures result() const
    {
        SelectionFigures f = figures;
        f.sum += compensation;
        return f;
    }
};

// Rows `rows[first]` .. `rows[last - 1]`, or without a list rows first .. last - 1.
Partial figuresOfRows(const CellTable& table, int left, int right, const std::vector<int>* rows, std::size_t first,
                      std::size_t last, CellNumbers numbers, WorkProgress& progress)
{
    Partial partial;
    const std::uint64_t width = static_cast<std::uint64_t>(right - left + 1);
    std::uint64_t sinceLook = 0;
    for (std::size_t i = first; i < last; ++i) {
        const int row = rows ? (*rows)[i] : static_cast<int>(i);
        for (int col = left; col <= right; ++col) {
            const std::string_view text = table.cell(col, row);
            if (text.empty())
                continue;
            ++partial.figures.cells;
            if (std::optional<double> value = numbers.value(text))
                partial.add(*value);
        }
        sinceLook += width;
        if (sinceLook >= CellsBetweenLooks) {
            progress.advance(sinceLook);
            sinceLook = 0;
        }
    }
    progress.advance(sinceLook);
    return partial;
}
} // namespace

SelectionFigures selectionFigures(const CellTable& table, const GridRect& block, const CellNumbers& numbers,
                                  WorkProgress& progress, const std::vector<int>* shown)
{
    if (block.right < block.left || block.bottom < block.top)
        return {};
    // The block's rows: a stretch of the list, or of the table.
    std::size_t first = static_cast<std::size_t>(block.top), last = static_cast<std::size_t>(block.bottom) + 1;
    if (shown) {
        first = static_cast<std::size_t>(std::lower_bound(shown->begin(), shown->end(), block.top) - shown->begin());
        last = static_cast<std::size_t>(std::upper_bound(shown->begin(), shown->end(), block.bottom) - shown->begin());
    }
    const std::uint64_t width = static_cast<std::uint64_t>(block.right - block.left + 1);
    const std::uint64_t height = last - first;
    progress.setTotal(width * height);
    const std::size_t middle = first + height / 2;
    Partial upper, lower;
    runOnBothCores(
        worthBothCores(width * height, FiguresSplitCells) && height > 1,
        [&] { upper = figuresOfRows(table, block.left, block.right, shown, first, middle, numbers, progress); },
        [&] { lower = figuresOfRows(table, block.left, block.right, shown, middle, last, numbers, progress); });
    upper.add(lower);
    return upper.result();
}
