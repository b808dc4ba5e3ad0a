#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Rows of byte-string cells in compact storage: the texts of a row lie back
// to back in a large arena block, followed by the 32-bit end offset of each
// cell. A row costs one 16-byte reference; a cell costs its bytes plus 4.
// There is no heap object per row or per cell.
//
// Rows may differ in length and may have no cells. A row or cell that does not
// exist reads as empty text. Every byte value survives, NUL included.
//
// The last row can be "open": appending cells to it writes at the arena's
// tail without copying the row. Any other change seals it first.
//
// A string_view returned by cell() stays valid until the store is cleared or
// that row is changed; rows changed by setCell() are rewritten at the tail, so
// their old bytes become garbage until the next clear().
class RowStore {
public:
    RowStore() = default;
    // The moved-from store is left empty and usable: it keeps no pointer into
    // the blocks that now belong to the other store.
    RowStore(RowStore&& other) noexcept;
    RowStore& operator=(RowStore&& other) noexcept;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    int rowCount() const { return static_cast<int>(rows_.size()); }
    // 0 when the row does not exist, a negative index included.
    int cellCount(int row) const;
    // Empty when the row or the cell does not exist, a negative index included.
    std::string_view cell(int col, int row) const;

    // Extends the rows (without cells) and then the row's cells (empty) up to
    // the indexes, and sets the text. Indexes must not be negative.
    void setCell(int col, int row, std::string_view text);
    // Appends a row; with a non-empty text the row gets one cell holding it.
    void appendRow(std::string_view text = {});
    // Appends a cell to the last row (a row is created when there is none).
    void appendCell(std::string_view text);

    // The row's cells as separate strings, and the reverse.
    std::vector<std::string> rowTexts(int row) const;
    void setRowTexts(int row, const std::vector<std::string>& texts);
    // Replaces the row with one without cells; extends the rows when needed.
    void clearRow(int row);

    void swapRows(int a, int b);
    // Removes a row; the rows below move up by one.
    void eraseRow(int row);
    // Inserts a row without cells before `row` (row == rowCount() appends).
    void insertRow(int row);
    // Rows first .. first + order.size() - 1 become the rows that stood at
    // the indexes listed in order (a permutation of that range).
    void reorderRows(int first, const std::vector<int>& order);
    // Drops rows from the end until rowCount() == count (no-op when smaller).
    void truncate(int count);

    void clear();

    // Bytes of cell text and offsets held, garbage included; for benchmarks.
    std::size_t bytesAllocated() const { return allocated_; }

private:
    struct RowRef {
        char* data = nullptr;   // cell bytes, then `cells` 32-bit end offsets
        std::uint32_t cells = 0;
        std::uint32_t bytes = 0;
    };

    std::uint32_t endOf(const RowRef& r, std::uint32_t i) const;
    void seal();
    // Room for `n` more bytes at the tail of the current block; an open row
    // is moved to a new block when it must grow beyond its block.
    void reserveTail(std::size_t n);
    char* allocate(std::size_t n);
    void writeRow(int row, const std::vector<std::string_view>& cells);

    std::vector<RowRef> rows_;
    struct FreeBlock {
        void operator()(char* block) const;
    };
    std::vector<std::unique_ptr<char, FreeBlock>> blocks_;
    char* tail_ = nullptr;      // first free byte of the current block
    char* blockEnd_ = nullptr;  // end of the current block
    bool open_ = false;         // the last row is still being appended to
    std::vector<std::uint32_t> openEnds_;
    std::size_t allocated_ = 0;
};
