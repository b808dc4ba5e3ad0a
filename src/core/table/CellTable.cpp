/*
 * Keeps a grid's texts in a row store, with the shown counts, column widths, current cell and
 * selection held beside it, so one change often has to move several of these in step. An edit of
 * texts or counts first calls aboutToChange(), so that readers stop before store_ moves under
 * them, then alters store_, and passes a new count through setColCount() or resizeRows(). Both of
 * these end by clamping the current cell and selection and telling the listener. The edit's own
 * news, in the new counts, comes after that. What removeRows() and removeCols() return is what the
 * matching insertion takes to put it back.
 */
#include "table/CellTable.h"

#include "table/CellTexts.h"

#include <algorithm>

std::string columnName(int col)
{
    std::string name;
    // The letters are digits from 1 to 26 with no zero, hence the n - 1 in both places. Column 27
    // gives n = 28: 27 % 26 = 1 is 'B', then n = 27 / 26 = 1 is 'A', so the name is "AB".
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

CellTable::CellTable() : widths_(DesignColCount, DefaultColWidth) {}

void CellTable::setColCount(int count)
{
    count = std::max(count, 1);
    if (count == cols_)
        return;
    aboutToChange();
    if (listener_)
        listener_->countsAboutToChange(count, rows_);
    cols_ = count;
    // insertCols() and removeCols() have already brought widths_ to the new size, so for them this
    // changes nothing; otherwise widths are added or dropped at the right end.
    widths_.resize(static_cast<std::size_t>(count), DefaultColWidth);
    clampCurrent();
    if (listener_)
        listener_->countsChanged();
}

void CellTable::setRowCount(int count)
{
    const int old = rows_;
    resizeRows(count);
    if (!listener_)
        return;
    // Compared with rows_ and not with `count`, which may have been raised to 1: asking for 0 of
    // 24 rows tells that 23 went from row 1 on.
    if (rows_ > old)
        listener_->rowsInserted(old, rows_ - old);
    else if (rows_ < old)
        listener_->rowsRemoved(rows_, old - rows_);
}

void CellTable::resizeRows(int count)
{
    count = std::max(count, 1);
    if (count == rows_)
        return;
    aboutToChange();
    if (listener_)
        listener_->countsAboutToChange(cols_, count);
    rows_ = count;
    // A fixed row needs another row below it, so going down to a single row gives it up. This has
    // to come before clampCurrent(), which takes fixed_ as its lowest row.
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
    // With one row the upper limit is 0, so that row can't be fixed.
    count = std::clamp(count, 0, std::min(1, rows_ - 1));
    if (count == fixed_)
        return;
    aboutToChange();
    fixed_ = count;
    clampCurrent();
    if (listener_)
        listener_->fixedRowsChanged();
}

void CellTable::setCell(int col, int row, std::string_view text)
{
    aboutToChange();
    store_.setCell(col, row, text);
    // A text outside the counts is stored all the same, but no shown cell changed, so nothing is
    // told.
    if (listener_ && col < cols_ && row < rows_)
        listener_->cellsChanged(col, row, col, row);
}

void CellTable::setCells(const CellTexts& texts)
{
    aboutToChange();
    if (texts.empty())
        return;
    // Starts inside out, so that the first cell sets all four sides. If every cell lies beyond the
    // counts, left or top stays past the clipped right or bottom and nothing is told.
    GridRect changed{cols_, rows_, -1, -1};
    // The cells of one row that come one after the other are set at once:
    // the row is rewritten once, not once for each.
    std::vector<std::pair<int, std::string_view>> row;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const GridCoord at = texts.cell(i);
        row.emplace_back(at.col, texts.text(i));
        // Writes the gathered cells once the next one is in another row or there is none. A row
        // whose cells don't all follow one another is written once for each run of them.
        if (i + 1 == texts.size() || texts.cell(i + 1).row != at.row) {
            store_.setCells(at.row, row);
            row.clear();
        }
        changed = {std::min(changed.left, at.col), std::min(changed.top, at.row),
                   std::max(changed.right, at.col), std::max(changed.bottom, at.row)};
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
    aboutToChange();
    // Cells beyond the given texts but stored in the row stay as they were.
    std::vector<std::string> merged = store_.rowTexts(row);
    // Only ever lengthened, never cut: with 8 cells stored and 6 given, cells 6 and 7 go back as
    // they were read.
    if (merged.size() < texts.size())
        merged.resize(texts.size());
    std::copy(texts.begin(), texts.end(), merged.begin());
    store_.setRowTexts(row, merged);
    if (listener_ && row < rows_)
        listener_->cellsChanged(0, row, cols_ - 1, row);
}

void CellTable::clearCells()
{
    aboutToChange();
    if (listener_)
        listener_->aboutToReset();
    store_.clear();
    if (listener_)
        listener_->reset();
}

// Encodes every stored cell into a separate store first, so that a character the target lacks can
// still end the conversion with store_ and encoding_ as they were.
bool CellTable::convertTo(const DocumentEncoding& target)
{
    aboutToChange();
    // Only a single-byte encoding stores anything but UTF-8, and a target
    // that is not UTF-16 or UTF-32 may lack a character: then every cell is
    // decoded, and stored again as the target stores it.
    const bool sameStorage = !encoding_.singleByte() && !target.singleByte();
    if (encoding_.name() != target.name() && (!sameStorage || target.unitBytes() == 0)) {
        RowStore converted;
        bool held = true;
        for (int r = 0; r < store_.rowCount() && held; ++r) {
            converted.appendRow();
            store_.forEachCell(r, store_.cellCount(r), [&](int, std::string_view text) {
                // After the first failure nothing more is encoded: the rest of that row only adds
                // empty texts to a store that is thrown away, and the outer loop ends.
                std::optional<std::string> bytes =
                    held ? target.encode(encoding_.decode(text)) : std::nullopt;
                held = held && bytes;
                converted.appendCell(bytes ? *bytes : std::string());
            });
        }
        if (!held)
            return false;
        // When both encodings store UTF-8 the pass above was only a test of whether the target can
        // hold every character; the stored bytes are already right and `converted` is dropped.
        if (!sameStorage)
            adoptRows(std::move(converted));
    }
    encoding_ = target;
    return true;
}

void CellTable::adoptRows(RowStore&& rows)
{
    aboutToChange();
    if (listener_)
        listener_->aboutToReset();
    store_ = std::move(rows);
    if (listener_)
        listener_->reset();
}

void CellTable::removeRow(int row)
{
    aboutToChange();
    // A row beyond the stored ones has no text to take out, so only the count falls.
    if (row < store_.rowCount()) {
        store_.eraseRow(row);
        // Keep the rows stored beyond the count where they were.
        int last = rows_ - 1;
        // Erasing moved the hidden rows up by one, and an empty row at the end of the shown ones
        // moves them back. With 24 rows shown, 30 stored and row 3 removed, 29 are left; the empty
        // row goes in at 23 and hidden row 24 is at 24 again.
        if (last <= store_.rowCount())
            store_.insertRow(last);
    }
    resizeRows(rows_ - 1);
    // Removing the last row leaves no shown row whose text changed.
    if (listener_ && row < rows_)
        listener_->cellsChanged(0, row, cols_ - 1, rows_ - 1);
    if (listener_)
        listener_->rowsRemoved(row, 1);
}

void CellTable::insertRow(int row, const std::vector<std::string>& stored, RowStore::FileOrigin origin)
{
    aboutToChange();
    // Takes out the first hidden row, so that the insertion below brings the others back to their
    // places. With 23 shown and 30 stored, row 23 goes, rows from 24 on move up one, and inserting
    // at row 3 moves them down again.
    if (rows_ < store_.rowCount())
        store_.eraseRow(rows_);
    if (row <= store_.rowCount())
        store_.insertRow(row);
    // With neither cells nor an origin there is nothing to write: the row is already empty, or
    // lies past the stored rows and reads as empty.
    if (!stored.empty() || origin.data)
        store_.setRowFrom(row, std::vector<std::string_view>(stored.begin(), stored.end()), origin);
    resizeRows(rows_ + 1);
    if (listener_) {
        listener_->cellsChanged(0, row, cols_ - 1, rows_ - 1);
        listener_->rowsInserted(row, 1);
    }
}

void CellTable::reorderRows(int first, const std::vector<int>& order)
{
    aboutToChange();
    int needed = first + static_cast<int>(order.size());
    // The store may end before the rows being ordered, as rows never written need not be in it.
    // With `first` 1 and 23 indexes, 24 stored rows are needed so that each place in the range
    // exists.
    if (store_.rowCount() < needed)
        store_.clearRow(needed - 1); // extends the stored rows
    store_.reorderRows(first, order);
    if (listener_ && !order.empty()) {
        listener_->cellsChanged(0, first, cols_ - 1, std::min(needed, rows_) - 1);
        listener_->rowsReordered(first, order);
    }
}

CellBlock CellTable::block(const GridRect& rect) const
{
    CellBlock texts;
    for (int r = rect.top; r <= rect.bottom; ++r) {
        // Appended even when the row gives no cell, so that row i of the block is always row
        // rect.top + i of the table.
        texts.appendRow();
        store_.forEachCell(r, rect.right + 1, [&](int c, std::string_view text) {
            // The visit starts at column 0, so the cells left of the rectangle are passed over and
            // column rect.left becomes the block's column 0.
            if (c >= rect.left)
                texts.appendCell(text);
        });
    }
    return texts;
}

void CellTable::setBlock(int left, int top, const CellBlock& texts)
{
    aboutToChange();
    const int width = texts.colCount();
    // Used again for each row. The inner loop fills all `width` places every time, so no text of
    // the row before is left in it.
    std::vector<std::string_view> cells(static_cast<std::size_t>(width));
    for (int r = 0; r < texts.rowCount(); ++r) {
        bool empty = true;
        for (int c = 0; c < width; ++c) {
            cells[static_cast<std::size_t>(c)] = texts.cell(c, r);
            empty = empty && cells[static_cast<std::size_t>(c)].empty();
        }
        // Cells never written stay so when they would be emptied.
        if (empty && store_.cellCount(top + r) <= left)
            continue;
        store_.spliceRow(top + r, left, width, cells);
    }
    if (listener_ && width > 0 && texts.rowCount() > 0 && left < cols_ && top < rows_)
        listener_->cellsChanged(left, top, std::min(left + width, cols_) - 1,
                                std::min(top + texts.rowCount(), rows_) - 1);
}

void CellTable::clearBlock(const GridRect& rect)
{
    aboutToChange();
    if (rect.bottom < rect.top || rect.right < rect.left)
        return;
    std::vector<std::string_view> empties;
    for (int r = rect.top; r <= rect.bottom; ++r) {
        // The stored cells that lie in the rectangle. For columns 2 to 5 and a row of 4 cells this
        // is min(4, 6) - 2 = 2; a row that ends before the rectangle gives 0 or less and is left
        // alone.
        const int n = std::min(store_.cellCount(r), rect.right + 1) - rect.left;
        if (n <= 0)
            continue;
        empties.assign(static_cast<std::size_t>(n), std::string_view());
        // Puts in as many cells as it takes out, so the cells to the right keep their columns.
        store_.spliceRow(r, rect.left, n, empties);
    }
    if (listener_ && rect.left < cols_ && rect.top < rows_)
        listener_->cellsChanged(rect.left, rect.top, std::min(rect.right, cols_ - 1),
                                std::min(rect.bottom, rows_ - 1));
}

void CellTable::insertRows(int row, int count)
{
    aboutToChange();
    // Past the last stored row there is no text to move down, and the new rows read as empty
    // without being stored.
    if (row < store_.rowCount())
        store_.insertRows(row, count);
    resizeRows(rows_ + count);
    if (listener_) {
        listener_->cellsChanged(0, row, cols_ - 1, rows_ - 1);
        listener_->rowsInserted(row, count);
    }
}

void CellTable::insertRows(int row, const CellBlock& stored, const std::vector<RowStore::FileOrigin>& origins)
{
    aboutToChange();
    const int count = stored.rowCount();
    if (row > store_.rowCount())
        store_.clearRow(row - 1); // extends the stored rows
    // Makes room with empty rows first; the loop then fills in those that had cells or an origin.
    store_.insertRows(row, count);
    std::vector<std::string_view> cells;
    for (int r = 0; r < count; ++r) {
        cells.resize(static_cast<std::size_t>(stored.cellCount(r)));
        for (int c = 0; c < stored.cellCount(r); ++c)
            cells[static_cast<std::size_t>(c)] = stored.cell(c, r);
        // `origins` may be shorter than the block, or empty; the rows it doesn't reach get an
        // origin without data and are set from their cells alone.
        const RowStore::FileOrigin origin =
            static_cast<std::size_t>(r) < origins.size() ? origins[static_cast<std::size_t>(r)] : RowStore::FileOrigin{};
        if (!cells.empty() || origin.data)
            store_.setRowFrom(row + r, cells, origin);
    }
    resizeRows(rows_ + count);
    if (listener_) {
        listener_->cellsChanged(0, row, cols_ - 1, rows_ - 1);
        listener_->rowsInserted(row, count);
    }
}

CellBlock CellTable::removeRows(int row, int count, std::vector<RowStore::FileOrigin>* origins)
{
    aboutToChange();
    CellBlock removed;
    for (int r = row; r < row + count; ++r) {
        // Origins and texts are both read before eraseRows(), after which these row numbers mean
        // other rows.
        if (origins)
            origins->push_back(store_.fileOrigin(r));
        removed.appendRow();
        store_.forEachCell(r, store_.cellCount(r),
                           [&](int, std::string_view text) { removed.appendCell(text); });
    }
    store_.eraseRows(row, count);
    resizeRows(rows_ - count);
    if (listener_ && row < rows_)
        listener_->cellsChanged(0, row, cols_ - 1, rows_ - 1);
    if (listener_)
        listener_->rowsRemoved(row, count);
    return removed;
}

void CellTable::insertCols(int col, int count)
{
    aboutToChange();
    const std::vector<std::string_view> empties(static_cast<std::size_t>(count));
    for (int r = 0; r < store_.rowCount(); ++r)
        if (store_.cellCount(r) > col)
            store_.spliceRow(r, col, 0, empties);
    // Done before setColCount(), whose resize would otherwise add the new widths at the right end
    // instead of at `col`.
    widths_.insert(widths_.begin() + col, static_cast<std::size_t>(count), DefaultColWidth);
    setColCount(cols_ + count);
    if (listener_) {
        listener_->cellsChanged(col, 0, cols_ - 1, rows_ - 1);
        listener_->columnWidthsChanged();
        listener_->columnsInserted(col, count);
    }
}

void CellTable::insertCols(int col, const CellBlock& stored, const std::vector<int>& widths)
{
    aboutToChange();
    std::vector<std::string_view> cells;
    for (int r = 0; r < stored.rowCount(); ++r) {
        const int n = stored.cellCount(r);
        // This row had no cell from `col` on when the columns were taken out, so leaving it alone
        // gives it back its old length.
        if (n == 0)
            continue;
        cells.resize(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c)
            cells[static_cast<std::size_t>(c)] = stored.cell(c, r);
        store_.spliceRow(r, col, 0, cells);
    }
    widths_.insert(widths_.begin() + col, widths.begin(), widths.end());
    // The number of columns comes from `widths`, since the rows of `stored` may all be shorter
    // than the columns removed.
    setColCount(cols_ + static_cast<int>(widths.size()));
    if (listener_) {
        listener_->cellsChanged(col, 0, cols_ - 1, rows_ - 1);
        listener_->columnWidthsChanged();
        listener_->columnsInserted(col, static_cast<int>(widths.size()));
    }
}

CellBlock CellTable::removeCols(int col, int count)
{
    aboutToChange();
    CellBlock removed;
    const std::vector<std::string_view> none;
    for (int r = 0; r < store_.rowCount(); ++r) {
        // One row for each stored row, even if it gives no cell, because insertCols() matches the
        // rows by their index.
        removed.appendRow();
        // Stops at the row's own end, so no empty cells are made up: removing 3 columns at 2 from
        // a row of 4 keeps 2 cells.
        const int n = std::min(store_.cellCount(r), col + count);
        for (int c = col; c < n; ++c)
            removed.appendCell(store_.cell(c, r));
        if (n > col)
            store_.spliceRow(r, col, count, none);
    }
    // Erased here, before setColCount(), so that the widths of the removed columns go and not
    // those at the right end.
    widths_.erase(widths_.begin() + col, widths_.begin() + col + count);
    setColCount(cols_ - count);
    if (listener_) {
        // When the rightmost columns went, no shown column has moved into their place.
        if (col < cols_)
            listener_->cellsChanged(col, 0, cols_ - 1, rows_ - 1);
        listener_->columnWidthsChanged();
        listener_->columnsRemoved(col, count);
    }
    return removed;
}

int CellTable::colWidth(int col) const
{
    return col >= 0 && col < cols_ ? widths_[static_cast<std::size_t>(col)] : DefaultColWidth;
}

void CellTable::setColWidth(int col, int width)
{
    // Widths are neither texts nor counts, so aboutToChange() isn't called here, and an unchanged
    // width isn't told.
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
    // Taken from current_ after clamping, not from the arguments: with a fixed row, (-1, 0)
    // selects the cell at column 0, row 1.
    selection_ = {current_.col, current_.row, current_.col, current_.row};
    if (listener_)
        listener_->currentChanged();
}

void CellTable::setSelection(const GridRect& rect)
{
    // Kept inside the table and out of the fixed row, as the current cell is.
    selection_ = rect;
    clampCurrent();
    // clampCurrent() tells the listener only if it had to correct something, so a selection that
    // already fitted is told here.
    if (listener_)
        listener_->currentChanged();
}

// Restores the rules for the current cell and selection after either of them, a count or the fixed
// row has changed. It needs cols_ of at least 1 and fixed_ below rows_, as std::clamp() requires
// its lower bound not to exceed the upper.
void CellTable::clampCurrent()
{
    GridCoord clamped{std::clamp(current_.col, 0, cols_ - 1), std::clamp(current_.row, fixed_, rows_ - 1)};
    auto clampRect = [&](GridRect r) {
        r.left = std::clamp(r.left, 0, cols_ - 1);
        r.right = std::clamp(r.right, 0, cols_ - 1);
        r.top = std::clamp(r.top, fixed_, rows_ - 1);
        r.bottom = std::clamp(r.bottom, fixed_, rows_ - 1);
        return r;
    };
    GridRect sel = clampRect(selection_);
    // A rectangle with its sides the wrong way round contains no cell, so it too shrinks to the
    // current one.
    bool inside = clamped.col >= sel.left && clamped.col <= sel.right && clamped.row >= sel.top &&
                  clamped.row <= sel.bottom;
    if (!inside)
        sel = {clamped.col, clamped.row, clamped.col, clamped.row};
    // Compared before the new values are stored, so that a call that corrects nothing stays
    // silent. Cutting 24 rows to 10 with the current cell in row 15 and rows 12 to 18 selected
    // moves both to row 9 and is told.
    bool changed = !(clamped == current_) || !(sel == selection_);
    current_ = clamped;
    selection_ = sel;
    if (changed && listener_)
        listener_->currentChanged();
}
