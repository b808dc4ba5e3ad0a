#pragma once

#include "RowStore.h"

class CellTexts;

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

    int colCount() const { return cols_; }
    int rowCount() const { return rows_; }
    // A count below 1 gives 1. New columns take the default width.
    void setColCount(int count);
    void setRowCount(int count);
    // 0 or 1; kept below the row count.
    int fixedRows() const { return fixed_; }
    void setFixedRows(int count);

    // Stored text, shown or not; empty for a cell never written.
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

    // Removes shown row `row`: the rows below it move up, the last shown row
    // is dropped and the row count falls by one. Rows stored beyond the
    // count keep their places.
    void removeRow(int row);
    // The reverse of removeRow(): a shown row holding the stored cells
    // `stored` (also those beyond the column count) comes in before `row`,
    // the rows below move down and the row count grows by one. The rows
    // stored beyond the count keep their places; the first of them, which
    // removeRow() left empty, makes way.
    void insertRow(int row, const std::vector<std::string>& stored);
    // Rows first .. first + order.size() - 1 become those at the listed indexes.
    void reorderRows(int first, const std::vector<int>& order);

    int colWidth(int col) const;
    void setColWidth(int col, int width);
    const std::vector<int>& colWidths() const { return widths_; }

    GridCoord current() const { return current_; }
    // Moves the current cell (clamped into the table, out of the fixed row)
    // and makes the selection that single cell.
    void setCurrent(int col, int row);
    GridRect selection() const { return selection_; }
    // Sets the selection; the current cell must lie inside it.
    void setSelection(const GridRect& rect);

private:
    void clampCurrent();

    CellTableListener* listener_ = nullptr;
    RowStore store_;
    int cols_ = DesignColCount;
    int rows_ = DesignRowCount;
    int fixed_ = 0;
    std::vector<int> widths_;
    GridCoord current_;
    GridRect selection_;
};
