#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Rows of cell texts held apart from a table: a block copied, pasted or
// cleared, or rows and columns taken out. The texts lie back to back in one
// string, each row followed by nothing but the 32-bit ends of its cells, so a
// cell costs its bytes and 4 more, a row 12; nothing is allocated per cell.
//
// Rows may have different numbers of cells; a cell beyond its row's end reads
// as empty text.
class CellBlock {
public:
    int rowCount() const { return static_cast<int>(rowStarts_.size()); }
    // The most cells of any row.
    int colCount() const { return cols_; }
    int cellCount(int row) const { return static_cast<int>(firstCell(row + 1) - firstCell(row)); }
    std::string_view cell(int col, int row) const;

    // Building, row by row: a new row, then its cells from the left.
    void appendRow();
    void appendCell(std::string_view text);
    // For a cell built in pieces: appendCell() of the first, then these.
    void extendLastCell(std::string_view more);
    void reserve(std::size_t bytes, std::size_t cells);

    // The memory the block holds.
    std::size_t bytes() const
    {
        return text_.capacity() + ends_.capacity() * sizeof(std::uint32_t) +
               rowStarts_.capacity() * sizeof(RowStart);
    }

private:
    struct RowStart {
        std::size_t byte; // where the row's text begins
        std::size_t cell; // the index of its first cell's end
    };
    std::size_t firstCell(int row) const
    {
        return row < rowCount() ? rowStarts_[static_cast<std::size_t>(row)].cell : ends_.size();
    }

    std::string text_;
    std::vector<std::uint32_t> ends_; // of each cell, counted from its row's start
    std::vector<RowStart> rowStarts_;
    int cols_ = 0;
};
