/*
 * Holds the grid's texts, counts, widths, current cell and selection, and tells an optional
 * listener what changed. Texts go into store_ by position whatever the counts are, so the counts
 * only decide what is shown and reported. Changes to the counts or the fixed row pass through
 * clampCurrent(), which brings the current cell and selection back into range. The row operations
 * shift the stored rows first and then adjust the count through setRowCount().
 */
#include "CellTable.h"

#include "CellTexts.h"

#include <algorithm>

CellTable::CellTable() : widths_(DesignColCount, DefaultColWidth) {}

void CellTable::setColCount(int count)
{
    count = std::max(count, 1);
    if (count == cols_)
        return;
    if (listener_)
        listener_->countsAboutToChange(count, rows_);
    cols_ = count;
    // widths_ holds one entry per column, which colWidth() relies on when it checks only against
    // cols_. Widths of dropped columns are lost: going from 6 columns to 3 and back gives columns
    // 3 to 5 the default width, though their texts return.
    widths_.resize(static_cast<std::size_t>(count), DefaultColWidth);
    clampCurrent();
    if (listener_)
        listener_->countsChanged();
}

void CellTable::setRowCount(int count)
{
    count = std::max(count, 1);
    if (count == rows_)
        return;
    if (listener_)
        listener_->countsAboutToChange(cols_, count);
    rows_ = count;
    // This must come before clampCurrent(): with one fixed row and a count lowered to 1, the row
    // clamp would run from 1 to 0, which std::clamp does not allow.
    bool fixedDropped = fixed_ >= rows_;
    if (fixedDropped)
        fixed_ = rows_ - 1;
    clampCurrent();
    if (listener_) {
        listener_->countsChanged();
        if (fixedDropped)
            listener_->fixedRowsChanged();
    }
}

void CellTable::setFixedRows(int count)
{
    count = std::clamp(count, 0, std::min(1, rows_ - 1));
    if (count == fixed_)
        return;
    fixed_ = count;
    // A current cell in row 0 moves to row 1 when that row becomes fixed.
    clampCurrent();
    if (listener_)
        listener_->fixedRowsChanged();
}

void CellTable::setCell(int col, int row, std::string_view text)
{
    store_.setCell(col, row, text);
    if (listener_ && col < cols_ && row < rows_)
        listener_->cellsChanged(col, row, col, row);
}

void CellTable::setCells(const CellTexts& texts)
{
    if (texts.empty())
        return;
    // Starts inside out so that the first cell sets the edges. If the only change is in column 8
    // of 6, left stays 6 and right is cut to 5, so nothing is reported.
    GridRect changed{cols_, rows_, -1, -1};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const GridCoord at = texts.cell(i);
        store_.setCell(at.col, at.row, texts.text(i));
        changed = {std::min(changed.left, at.col), std::min(changed.top, at.row), std::max(changed.right, at.col),
                   std::max(changed.bottom, at.row)};
    }
    changed.right = std::min(changed.right, cols_ - 1);
    changed.bottom = std::min(changed.bottom, rows_ - 1);
    if (listener_ && changed.left <= changed.right && changed.top <= changed.bottom)
        listener_->cellsChanged(changed.left, changed.top, changed.right, changed.bottom);
}

std::vector<std::string> CellTable::rowTexts(int row) const
{
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(cols_));
    for (int c = 0; c < cols_; ++c)
        texts.emplace_back(store_.cell(c, row));
    return texts;
}

void CellTable::setRowTexts(int row, const std::vector<std::string>& texts)
{
    // Cells beyond the given texts but stored in the row stay as they were.
    std::vector<std::string> merged = store_.rowTexts(row);
    // Only ever grows: texts x, y over a stored row a, b, c, d give x, y, c, d.
    if (merged.size() < texts.size())
        merged.resize(texts.size());
    std::copy(texts.begin(), texts.end(), merged.begin());
    store_.setRowTexts(row, merged);
    if (listener_ && row < rows_)
        listener_->cellsChanged(0, row, cols_ - 1, row);
}

void CellTable::clearCells()
{
    if (listener_)
        listener_->aboutToReset();
    store_.clear();
    if (listener_)
        listener_->reset();
}

void CellTable::adoptRows(RowStore&& rows)
{
    if (listener_)
        listener_->aboutToReset();
    store_ = std::move(rows);
    if (listener_)
        listener_->reset();
}

void CellTable::removeRow(int row)
{
    if (row < store_.rowCount()) {
        store_.eraseRow(row);
        // Keep the rows stored beyond the count where they were.
        int last = rows_ - 1;
        // With 4 shown rows and 6 stored, removing row 1 brings old row 4 to index 3. An empty row
        // inserted at 3 pushes it back to 4, and the lower count then hides the empty one.
        if (last <= store_.rowCount())
            store_.insertRow(last);
    }
    // A count of 1 cannot fall, so the only row of a table stays, emptied.
    setRowCount(rows_ - 1);
    // Removing the last row leaves no shown row whose text changed.
    if (listener_ && row < rows_)
        listener_->cellsChanged(0, row, cols_ - 1, rows_ - 1);
}

void CellTable::insertRow(int row, const std::vector<std::string>& stored)
{
    // Takes out the row just past the count, so that the insertion below pushes the later hidden
    // rows back to their old indexes.
    if (rows_ < store_.rowCount())
        store_.eraseRow(rows_);
    if (row <= store_.rowCount())
        store_.insertRow(row);
    if (!stored.empty())
        store_.setRowTexts(row, stored);
    setRowCount(rows_ + 1);
    if (listener_)
        listener_->cellsChanged(0, row, cols_ - 1, rows_ - 1);
}

void CellTable::reorderRows(int first, const std::vector<int>& order)
{
    int needed = first + static_cast<int>(order.size());
    if (store_.rowCount() < needed)
        store_.clearRow(needed - 1); // extends the stored rows
    store_.reorderRows(first, order);
    // Rows past the count may be reordered too, but the report ends at the last shown row.
    if (listener_ && !order.empty())
        listener_->cellsChanged(0, first, cols_ - 1, std::min(needed, rows_) - 1);
}

int CellTable::colWidth(int col) const
{
    return col >= 0 && col < cols_ ? widths_[static_cast<std::size_t>(col)] : DefaultColWidth;
}

void CellTable::setColWidth(int col, int width)
{
    if (col < 0 || col >= cols_ || widths_[static_cast<std::size_t>(col)] == width)
        return;
    widths_[static_cast<std::size_t>(col)] = width;
    if (listener_)
        listener_->columnWidthsChanged();
}

void CellTable::setCurrent(int col, int row)
{
    current_ = {col, row};
    clampCurrent();
    selection_ = {current_.col, current_.row, current_.col, current_.row};
    // Needed even after clampCurrent(), which stays silent when it finds nothing to correct, for
    // example when a larger selection shrinks to a current cell inside it.
    if (listener_)
        listener_->currentChanged();
}

void CellTable::setSelection(const GridRect& rect)
{
    selection_ = rect;
    if (listener_)
        listener_->currentChanged();
}

void CellTable::clampCurrent()
{
    // Requires fixed_ to be below rows_. With columns cut from 6 to 3, a current cell in column 5
    // lands in column 2, and a selection of columns 4 to 5 shrinks to column 2.
    GridCoord clamped{std::clamp(current_.col, 0, cols_ - 1), std::clamp(current_.row, fixed_, rows_ - 1)};
    auto clampRect = [&](GridRect r) {
        r.left = std::clamp(r.left, 0, cols_ - 1);
        r.right = std::clamp(r.right, 0, cols_ - 1);
        r.top = std::clamp(r.top, fixed_, rows_ - 1);
        r.bottom = std::clamp(r.bottom, fixed_, rows_ - 1);
        return r;
    };
    GridRect sel = clampRect(selection_);
    bool inside = clamped.col >= sel.left && clamped.col <= sel.right && clamped.row >= sel.top &&
                  clamped.row <= sel.bottom;
    if (!inside)
        sel = {clamped.col, clamped.row, clamped.col, clamped.row};
    // Compared before the assignment, so the listener hears only of a real move.
    bool changed = !(clamped == current_) || !(sel == selection_);
    current_ = clamped;
    selection_ = sel;
    if (changed && listener_)
        listener_->currentChanged();
}
