#pragma once

#include "table/CellBlock.h"
#include "table/RowStore.h"
#include "text/DocumentEncoding.h"

class CellTexts;

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Told of every change so that a view can follow. The "about to" calls come
// before the change, the others after it.
class CellTableListener {
public:
    virtual ~CellTableListener() = default;
    virtual void countsAboutToChange(int newCols, int newRows) = 0;
    virtual void countsChanged() = 0;
    // Cells in columns left..right of rows top..bottom have new texts.
    virtual void cellsChanged(int left, int top, int right, int bottom) = 0;
    // Anything may have changed (opening, New, sorting).
    virtual void aboutToReset() = 0;
    virtual void reset() = 0;
    virtual void fixedRowsChanged() = 0;
    virtual void currentChanged() = 0;
    virtual void columnWidthsChanged() = 0;
    // Where rows came in or went, told last, after every other news of the
    // change: `count` rows now from `row` on, or no longer; or rows first ..
    // first + order.size() - 1 became those at the listed indexes. A view of
    // some rows only follows them; one of every row has nothing to do.
    virtual void rowsInserted(int /*row*/, int /*count*/) {}
    virtual void rowsRemoved(int /*row*/, int /*count*/) {}
    virtual void rowsReordered(int /*first*/, const std::vector<int>& /*order*/) {}
    // The same for columns: `count` columns now from `col` on, or no longer.
    virtual void columnsInserted(int /*col*/, int /*count*/) {}
    virtual void columnsRemoved(int /*col*/, int /*count*/) {}
};

struct GridCoord {
    int col = 0;
    int row = 0;
    bool operator==(const GridCoord&) const = default;
};

struct GridRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const GridRect&) const = default;
};

// A column's name in the grid's header: A .. Z, AA .. AZ, BA and so on.
std::string columnName(int col);

// The editor's grid of text cells.
//
// Invariants: both counts are at least 1; the fixed-row count is 0 or 1 and
// below the row count; the current cell lies inside the counts and never in
// a fixed row; the selection contains the current cell.
//
// Texts are stored per cell independently of the counts: lowering a count
// hides rows or columns without erasing their texts, raising it shows them
// again. Reading a cell that was never written gives empty text.
class CellTable {
public:
    static constexpr int DesignColCount = 6;
    static constexpr int DesignRowCount = 24;
    static constexpr int DefaultColWidth = 100;
    static constexpr int RowHeight = 15;

    CellTable();

    void setListener(CellTableListener* listener) { listener_ = listener; }
    // Runs before anything changes the stored texts or the counts, so that
    // a reader on another thread (ReadBeside) can be stopped first.
    void setBeforeChange(std::function<void()> stopReaders) { beforeChange_ = std::move(stopReaders); }

    int colCount() const { return cols_; }
    int rowCount() const { return rows_; }
    // A count below 1 gives 1. New columns take the default width.
    void setColCount(int count);
    void setRowCount(int count);
    // 0 or 1; kept below the row count.
    int fixedRows() const { return fixed_; }
    void setFixedRows(int count);

    // Stored text, shown or not; empty for a cell never written. The view
    // lasts as RowStore tells: a text made aside for a file row only for the
    // next few rows this thread reads.
    std::string_view cell(int col, int row) const { return store_.cell(col, row); }
    void setCell(int col, int row, std::string_view text);

    // The shown cells of a row (columns 0 .. colCount() - 1).
    std::vector<std::string> rowTexts(int row) const;
    void setRowTexts(int row, const std::vector<std::string>& texts);

    // Many cells at once (Replace All), told to the listener as one change.
    void setCells(const CellTexts& texts);

    // Empties every stored cell, shown or not.
    void clearCells();
    // Replaces every stored cell by the given rows, without copying cell by
    // cell. The counts are left to the caller.
    void adoptRows(RowStore&& rows);
    const RowStore& rows() const { return store_; }

    // How the stored bytes read as text and how the file holds them.
    const DocumentEncoding& encoding() const { return encoding_; }
    void setEncoding(const DocumentEncoding& encoding) { encoding_ = encoding; }
    // Makes the document's encoding `target`, storing every cell, shown or
    // not, as that encoding stores it. False, with nothing changed, when the
    // target cannot hold a character of some cell.
    bool convertTo(const DocumentEncoding& target);

    // Removes shown row `row`: the rows below it move up, the last shown row
    // is dropped and the row count falls by one. Rows stored beyond the
    // count keep their places.
    void removeRow(int row);
    // The reverse of removeRow(): a shown row holding the stored cells
    // `stored` (also those beyond the column count) comes in before `row`,
    // the rows below move down and the row count grows by one. The rows
    // stored beyond the count keep their places; the first of them, which
    // removeRow() left empty, makes way. With the origin the row had (see
    // RowStore::fileOrigin()), a row that was the file's is that again.
    void insertRow(int row, const std::vector<std::string>& stored, RowStore::FileOrigin origin = {});
    // Rows first .. first + order.size() - 1 become those at the listed indexes.
    void reorderRows(int first, const std::vector<int>& order);

    // ---- Blocks, and rows and columns anywhere ----------------------------
    // The stored texts of the rectangle, shown or not.
    CellBlock block(const GridRect& rect) const;
    // Writes the block's rows and columns with their top left cell at
    // (left, top); a row of the block shorter than its widest row writes
    // empty texts after its end. The counts are left to the caller.
    void setBlock(int left, int top, const CellBlock& texts);
    // Empties the stored cells of the rectangle.
    void clearBlock(const GridRect& rect);
    // `count` rows without text come in before `row`; every stored row from
    // there on, shown or not, moves down, and the row count grows by `count`.
    void insertRows(int row, int count);
    // The same with the rows of `stored` (every stored cell of each), and
    // the origins they had, as insertRow() takes one.
    void insertRows(int row, const CellBlock& stored, const std::vector<RowStore::FileOrigin>& origins = {});
    // The reverse: the stored rows go, those below move up, and the row count
    // falls by `count`, which must leave a row below the fixed row. Returns
    // every stored cell of the rows taken out, and adds their origins to
    // `origins`.
    CellBlock removeRows(int row, int count, std::vector<RowStore::FileOrigin>* origins = nullptr);
    // The same for columns, in every stored row: `count` empty columns of the
    // default width before `col`, or the cells of `stored` (a row of it for
    // each stored row) with the given widths; and the reverse, which must
    // leave a column.
    void insertCols(int col, int count);
    void insertCols(int col, const CellBlock& stored, const std::vector<int>& widths);
    CellBlock removeCols(int col, int count);

    int colWidth(int col) const;
    void setColWidth(int col, int width);
    const std::vector<int>& colWidths() const { return widths_; }

    GridCoord current() const { return current_; }
    // Moves the current cell (clamped into the table, out of the fixed row)
    // and makes the selection that single cell.
    void setCurrent(int col, int row);
    GridRect selection() const { return selection_; }
    // Sets the selection, clamped into the table and out of the fixed row;
    // when it then misses the current cell it becomes that cell.
    void setSelection(const GridRect& rect);

private:
    void clampCurrent();
    void aboutToChange() const
    {
        if (beforeChange_)
            beforeChange_();
    }
    // setRowCount() without the news of where rows came or went, for the
    // changes that tell it themselves.
    void resizeRows(int count);

    CellTableListener* listener_ = nullptr;
    std::function<void()> beforeChange_;
    RowStore store_;
    DocumentEncoding encoding_;
    int cols_ = DesignColCount;
    int rows_ = DesignRowCount;
    int fixed_ = 0;
    std::vector<int> widths_;
    GridCoord current_;
    GridRect selection_;
};
