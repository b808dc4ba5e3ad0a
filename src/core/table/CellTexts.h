#pragma once

#include "table/CellTable.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Texts of scattered cells, back to back in one buffer: what a change of many
// cells at once (Replace All) writes, or keeps to take it back, without a
// string object per cell.
class CellTexts {
public:
    void add(GridCoord cell, std::string_view text)
    {
        cells_.push_back(cell);
        texts_.append(text);
        ends_.push_back(texts_.size());
    }
    // Appends the other's cells after these.
    void append(const CellTexts& other)
    {
        const std::size_t base = texts_.size();
        cells_.insert(cells_.end(), other.cells_.begin(), other.cells_.end());
        texts_ += other.texts_;
        for (std::size_t end : other.ends_)
            ends_.push_back(base + end);
    }

    std::size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }
    GridCoord cell(std::size_t i) const { return cells_[i]; }
    std::string_view text(std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(texts_).substr(begin, ends_[i] - begin);
    }
    // The memory held.
    std::size_t bytes() const
    {
        return sizeof *this + cells_.capacity() * sizeof(GridCoord) + ends_.capacity() * sizeof(std::size_t) +
               texts_.capacity();
    }

private:
    std::vector<GridCoord> cells_;
    std::vector<std::size_t> ends_; // where each text ends in texts_
    std::string texts_;
};
