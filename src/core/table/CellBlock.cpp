/*
 * Builds and reads a block of cell texts kept in one string; appending always works on the last
 * row.
 */
#include "table/CellBlock.h"

#include <algorithm>

std::string_view CellBlock::cell(int col, int row) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= cellCount(row))
        return {};
    const RowStart& start = rowStarts_[static_cast<std::size_t>(row)];
    const std::size_t at = start.cell + static_cast<std::size_t>(col);
    // A row's first cell has no end before it. With "ab" and "cde" the ends are 2 and 5, so cell 1
    // starts at byte 2 and is 3 long.
    const std::uint32_t begin = col ? ends_[at - 1] : 0;
    return std::string_view(text_).substr(start.byte + begin, ends_[at] - begin);
}

void CellBlock::appendRow() { rowStarts_.push_back({text_.size(), ends_.size()}); }

void CellBlock::appendCell(std::string_view text)
{
    if (rowStarts_.empty())
        appendRow();
    text_.append(text);
    // Counted from the row's start, so 32 bits limit one row and not the whole block.
    ends_.push_back(static_cast<std::uint32_t>(text_.size() - rowStarts_.back().byte));
    cols_ = std::max(cols_, cellCount(rowCount() - 1));
}

void CellBlock::extendLastCell(std::string_view more)
{
    text_.append(more);
    ends_.back() = static_cast<std::uint32_t>(text_.size() - rowStarts_.back().byte);
}

void CellBlock::reserve(std::size_t bytes, std::size_t cells)
{
    text_.reserve(bytes);
    ends_.reserve(cells);
}
