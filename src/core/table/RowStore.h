#pragma once

#include "table/BlockSupply.h"
#include "table/FileRow.h"
#include "table/MadeRows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class RowIndex;

// Rows of byte-string cells in compact storage: the texts of a row lie back
// to back in a large arena block, followed by the end offset of each cell,
// 16 bits wide in a row of less than 64 KiB of text and 32 bits in a longer
// one. A row costs one 16-byte reference; a cell costs its bytes plus 2 (4 in
// a long row).
// There is no heap object per row or per cell.
//
// Rows may differ in length and may have no cells. A row or cell that does not
// exist reads as empty text. Every byte value survives, NUL included.
//
// The last row can be "open": appending cells to it writes at the arena's
// tail without copying the row. Any other change seals it first.
//
// A string_view returned by cell() stays valid until the store is cleared or
// changed other than by appending: rows changed by setCell() and the like are
// rewritten at the tail, and their old bytes become garbage. Once garbage
// passes a quarter of what the rows hold (and a block's size), such a change
// ends by moving every row into fresh blocks and freeing the old ones, so
// that editing a table any number of times holds at most a quarter more
// than its text. Appending (filling a table from a file) never moves a row.
//
// Rows can also be read where they lie (overFile()): such a row refers to its
// bytes in the file and is parsed when a cell of it is asked for, so opening
// a file stores nothing of its text. Its cells are views of the file's bytes,
// save those few whose text differs from them (a doubled quote, text after a
// closing quote): the row's texts are then made aside, in memory of the
// thread that asks (MadeRows), which keeps only the rows it made last, so
// that a pass over a file of many such rows holds no more of them than that.
// A view of a cell so made (and rowBytes() of its row) stays valid, within
// the rule above, only on that thread and while it has made fewer than
// MadeRows::Kept rows since, or fewer than MadeRows::SurelyKept when those
// are long: a reader that keeps texts past the next few rows it reads, or
// hands them to another thread, copies them. A change of a file row's cells
// first rewrites it in the blocks, and moving rows moves only their
// references. A row rewritten from a file row keeps where it lies in the file
// beside its cell ends; a change that gives it back the texts that row reads
// as (cells missing from either being empty) makes it that file row again,
// so that undoing an edit, or typing the same text back, leaves the row to be
// saved as the file has it.
class RowStore {
public:
    // A row of at most this many bytes of text keeps its cell ends in 16
    // bits. Nearly every row of a real table is that short, so a cell costs 2
    // bytes beside its text instead of 4, and a large file takes that much
    // less memory to open.
    static constexpr std::uint32_t NarrowRowBytes = 0xFFFF;
    // The most text a row holds; more raises TableTooLarge.
    static constexpr std::uint32_t MaxRowBytes = 0xFFFFFFFF;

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
    // Calls f(col, text) for the row's cells 0 .. count - 1 in order, as
    // cell() would give them; for passes over whole rows, which it spares
    // the lookups of a cell at a time.
    template <class F>
    void forEachCell(int row, int count, F&& f) const;
    // The texts of the row's cells back to back, for a look at all of them
    // at once; empty for a row that does not exist.
    // For a row read from its file that holds its texts as they are, its
    // bytes there: every cell's text lies in them whole, with more between.
    std::string_view rowBytes(int row) const
    {
        if (row < 0 || row >= rowCount())
            return {};
        const RowRef& r = rows_[row];
        if (r.cells == FileRowCells)
            return fileRowText(r);
        return {r.data, r.bytes};
    }

    // Extends the rows (without cells) and then the row's cells (empty) up to
    // the indexes, and sets the text. Indexes must not be negative.
    void setCell(int col, int row, std::string_view text);
    // setCell() of each (column, text) in turn on the row, rewriting it
    // once: for many cells of a row at once (Replace All and its undo).
    // The texts do not lie in this store.
    void setCells(int row, const std::vector<std::pair<int, std::string_view>>& texts);
    // Appends a row; with a non-empty text the row gets one cell holding it.
    void appendRow(std::string_view text = {});
    // Appends a cell to the last row (a row is created when there is none).
    void appendCell(std::string_view text);
    // For a cell that arrives in parts: appends the part to the cell
    // (col, row), which is the next cell of the last row, or the first of a
    // row beyond it (the rows up to it are added). The setCell() of that cell
    // appends the last part and ends the cell; nothing else may change the
    // store before.
    void appendCellPart(int col, int row, std::string_view part);
    // Drops the parts appended to a cell that no setCell() ended.
    void dropCellPart();

    // The row's cells as separate strings, and the reverse.
    std::vector<std::string> rowTexts(int row) const;
    void setRowTexts(int row, const std::vector<std::string>& texts);
    // Replaces the row with one without cells; extends the rows when needed.
    void clearRow(int row);

    // Cells at .. at + remove - 1 of the row (those it has) give way to
    // `insert`; the cells after them follow. A row shorter than `at` gets
    // empty cells up to it when something is inserted.
    void spliceRow(int row, int at, int remove, const std::vector<std::string_view>& insert);

    void swapRows(int a, int b);
    // Removes a row; the rows below move up by one.
    void eraseRow(int row);
    // Inserts a row without cells before `row` (row == rowCount() appends).
    void insertRow(int row);
    // The same for `count` rows at once, and the reverse.
    void insertRows(int row, int count);
    void eraseRows(int row, int count);
    // Rows first .. first + order.size() - 1 become the rows that stood at
    // the indexes listed in order (a permutation of that range).
    void reorderRows(int first, const std::vector<int>& order);
    // Drops rows from the end until rowCount() == count (no-op when smaller).
    void truncate(int count);

    void clear();

    // The rows of `later` come in as rows at .. at + later.rowCount() - 1,
    // after rows without cells up to `at` (not below rowCount()), without
    // copying a cell; `later` is left empty. For a file whose parts were
    // read apart.
    void appendRows(RowStore&& later, int at);
    // Room for `count` rows in all before the row list grows again; the
    // room costs address space only until rows fill it. A guess too large
    // for the system leaves the list to grow as rows come.
    void reserveRows(int count);

    // Between the two, fresh memory is made ready on another thread ahead of
    // the appends; for filling a large store. endLargeFill() frees what was
    // made ready and not used.
    void beginLargeFill();
    void endLargeFill();
    // Takes fresh memory from the same supply as `other` from now on, so
    // that two stores filled at once on two threads share one thread that
    // makes memory ready, and the memory it holds ready.
    void shareSupply(RowStore& other);

    // ---- Rows read where they lie ----------------------------------------------
    // The rows of `text` at the starts that `index` found there, parsed with
    // the delimiter and '"' as the quote when they are read; `keep` holds the
    // bytes for as long as the store refers to them. Raises TableTooLarge for
    // a row longer than MaxRowBytes.
    static RowStore overFile(std::shared_ptr<const void> keep, std::string_view text, const RowIndex& index,
                             char delimiter);
    // The row is one of the file's and its cells read as the file has them:
    // none was changed since, or every change was taken back.
    bool isFileRow(int row) const { return row >= 0 && row < rowCount() && rows_[row].cells == FileRowCells; }
    // The text lies in the file's bytes, which stay as long as the store:
    // a reader may keep a view of it past the bound on made texts above.
    bool liesInFile(std::string_view text) const
    {
        const auto at = reinterpret_cast<std::uintptr_t>(text.data());
        return at >= reinterpret_cast<std::uintptr_t>(fileBegin_) &&
               at + text.size() <= reinterpret_cast<std::uintptr_t>(fileEnd_);
    }
    // Such a row's bytes in the file, its line break included (for the
    // last, any line breaks after it too); empty for any other row.
    std::string_view fileRowBytes(int row) const
    {
        return isFileRow(row) ? std::string_view(rows_[row].data, rows_[row].bytes) : std::string_view();
    }
    // The delimiter the file's rows are read with.
    char fileDelimiter() const { return fileDelimiter_; }
    // The field count of the file's widest row.
    int fileWidth() const { return fileWidth_; }
    // The file quotes every field (as far as its first rows tell), so that a
    // row written anew is quoted throughout too.
    bool fileQuotesEveryField() const { return quotesEveryField_; }
    // The file's last row has no line break, so that a save that keeps the
    // file's line breaks and ends with a row written anew ends as the file
    // did.
    bool fileEndsWithoutLineBreak() const { return endsWithoutLineBreak_; }
    // A file row as a save copies it: its text, up to its line break, and
    // the line break ("\r\n", "\n", "\r"; empty for a last row that has
    // none). The empty lines after the file's last row are no part of it.
    struct FileRowParts {
        std::string_view text;
        std::string_view lineBreak;
    };
    FileRowParts fileRowParts(int row) const;

    // Where the file row lies that a row is or was rewritten from, for a row
    // taken out to be given back with it; no data for any other row.
    struct FileOrigin {
        const char* data = nullptr;
        std::uint32_t bytes = 0;
    };
    FileOrigin fileOrigin(int row) const;
    // The row's cells become `cells` (the rows are extended up to it), for a
    // row given back with what fileOrigin() told of it: it is that file row
    // again when it reads as it, and else remembers it. An origin that does
    // not lie in this store's file is none.
    void setRowFrom(int row, const std::vector<std::string_view>& cells, FileOrigin origin);

    // Bytes of cell text and offsets held, garbage included.
    std::size_t bytesAllocated() const { return allocated_; }
    // Of those, the bytes that no row uses any more (the unused room at the
    // end of a block not counted).
    std::size_t garbageBytes() const { return garbage_; }
    // Garbage below this is left alone: moving the rows would cost more than
    // the memory it gives back.
    static constexpr std::size_t LeastGarbageReclaimed = BlockSupply::BlockSize;

private:
    struct RowRef {
        char* data = nullptr; // cell bytes, then `cells` end offsets; or a file row's bytes
        std::uint32_t cells = 0;
        std::uint32_t bytes = 0;
    };
    // The cell count that marks a row read where it lies in the file.
    static constexpr std::uint32_t FileRowCells = 0xFFFFFFFF;
    // Set in the cell count of a row rewritten from a file row: after its
    // cell ends lie that row's data pointer and length (OriginBytes), so the
    // origin costs an edited row 12 bytes and every other row nothing. A
    // rewritten row has fewer cells than FromFile - 1, so FileRowCells is no
    // such count.
    static constexpr std::uint32_t FromFile = 0x80000000;
    static constexpr std::size_t OriginBytes = sizeof(const char*) + sizeof(std::uint32_t);
    // The cells of a row in the blocks (not a file row).
    static std::uint32_t cellsOf(const RowRef& r) { return r.cells & ~FromFile; }
    // The file row that `r` is or was rewritten from; a row without cells
    // (not a file row) when there is none.
    static RowRef originOf(const RowRef& r);
    // The file row reads as `cells`, the cells that either lacks being empty.
    bool readsAs(const RowRef& file, const std::vector<std::string_view>& cells) const;
    std::string_view fileRowView(const RowRef& r) const { return {r.data, r.bytes}; }
    const MadeRow& madeRow(const RowRef& r) const;
    std::string_view fileCell(const RowRef& r, int col) const;
    std::string_view fileRowText(const RowRef& r) const;
    int fileCellCount(const RowRef& r) const;

    static std::uint32_t endOf(const RowRef& r, std::uint32_t i);
    void seal();
    // Makes the last row, which has no cells, the open one.
    void openEmptyLastRow(std::size_t firstBytes);
    void appendToOpenRow(std::string_view bytes);
    // Room for `n` more bytes at the tail of the current block; an open row
    // is moved to a new block when it must grow beyond its block.
    void reserveTail(std::size_t n);
    char* allocate(std::size_t n);
    // Without `mayReadAsFile` the caller knows that the cells differ from
    // those of the file row the row is or came from.
    void writeRow(int row, const std::vector<std::string_view>& cells, bool mayReadAsFile = true);
    // The same for a row from `origin` (originOf()); the store is sealed.
    void writeRowFrom(int row, const std::vector<std::string_view>& cells, const RowRef& origin, bool mayReadAsFile);
    // The bytes the row takes in its block: its text and its cell ends.
    static std::size_t footprint(const RowRef& r);
    // The row's bytes become garbage; for a row about to be replaced or
    // dropped.
    void abandon(const RowRef& r) { garbage_ += footprint(r); }
    // Called at the end of every change that may leave garbage; moves the
    // rows into fresh blocks once there is enough of it.
    void reclaim();

    std::vector<RowRef> rows_;
    std::shared_ptr<BlockSupply> supply_; // made at the first allocation
    std::vector<BlockSupply::Block> blocks_;
    char* tail_ = nullptr;     // first free byte of the current block
    char* blockEnd_ = nullptr; // end of the current block
    bool open_ = false;        // the last row is still being appended to
    std::vector<std::uint32_t> openEnds_;
    std::size_t allocated_ = 0;
    std::size_t garbage_ = 0;
    std::shared_ptr<const void> file_; // the bytes that file rows refer to
    std::uint64_t madeAs_ = 0; // the name of the file's rows among made rows (MadeRows::newStore())
    char fileDelimiter_ = ',';
    int fileWidth_ = 0;
    bool quotesEveryField_ = false;
    bool endsWithoutLineBreak_ = false;
    const char* fileBegin_ = nullptr; // the bytes that file rows lie in
    const char* fileEnd_ = nullptr;
};

inline std::uint32_t RowStore::endOf(const RowRef& r, std::uint32_t i)
{
    const char* ends = r.data + r.bytes;
    if (r.bytes <= NarrowRowBytes) {
        std::uint16_t end;
        std::memcpy(&end, ends + 2 * std::size_t(i), sizeof end);
        return end;
    }
    std::uint32_t end;
    std::memcpy(&end, ends + 4 * std::size_t(i), sizeof end);
    return end;
}

template <class F>
void RowStore::forEachCell(int row, int count, F&& f) const
{
    int col = 0;
    if (isFileRow(row)) {
        const RowRef& r = rows_[row];
        const std::string_view bytes = fileRowView(r);
        const MadeRow* made = nullptr;
        filerow::forEachField(bytes, fileDelimiter_, [&](const filerow::Field& field) {
            if (col >= count)
                return;
            if (field.direct) {
                f(col, bytes.substr(field.begin, field.end - field.begin));
            } else {
                if (!made)
                    made = &madeRow(r);
                f(col, made->cell(static_cast<std::size_t>(col)));
            }
            ++col;
        });
        for (; col < count; ++col)
            f(col, std::string_view());
        return;
    }
    // The open last row keeps its ends aside; it goes a cell at a time.
    if (row >= 0 && row < rowCount() && !(open_ && row == rowCount() - 1)) {
        const RowRef& r = rows_[row];
        const int stored = std::min(static_cast<int>(cellsOf(r)), count);
        std::uint32_t begin = 0;
        for (; col < stored; ++col) {
            std::uint32_t end = endOf(r, static_cast<std::uint32_t>(col));
            f(col, std::string_view(r.data + begin, end - begin));
            begin = end;
        }
    }
    for (; col < count; ++col)
        f(col, cell(col, row));
}
