#include "table/RowStore.h"

#include "base/BothCores.h"
#include "base/TabrixError.h"
#include "csv/RowIndex.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// A file row this long is read a cell at a time through marks of where its
// fields begin, made in one pass: a pass over its cells (its texts, an
// export, an edit that rewrites it) would otherwise parse the row once per
// cell, 10^10 bytes for a row of 100,000 cells. A shorter row costs less
// to parse than to mark.
constexpr std::uint32_t LongFileRowBytes = 1024;
// Fields between two marks: a cell is found by reading at most this many
// fields, and the marks cost a few bits per field.
constexpr std::uint32_t MarkedFields = 16;

// The marks of the long file row that this thread read last.
struct LongRowMarks {
    std::uint64_t file = 0;
    const char* data = nullptr;
    std::uint32_t fields = 0;
    std::vector<std::uint32_t> marks; // where fields 0, MarkedFields, ... begin
};

const LongRowMarks& longRowMarks(std::uint64_t file, std::string_view bytes, char delimiter)
{
    thread_local LongRowMarks row;
    if (row.file == file && row.data == bytes.data())
        return row;
    row.file = 0;
    row.marks.clear();
    row.fields = 0;
    if (filerow::hasCells(bytes)) {
        for (std::size_t at = 0;; ++row.fields) {
            if (row.fields % MarkedFields == 0)
                row.marks.push_back(static_cast<std::uint32_t>(at));
            filerow::Field field;
            const std::size_t next = filerow::readField(bytes, at, delimiter, field);
            if (next >= bytes.size() || filerow::isLineBreak(bytes[next])) {
                ++row.fields;
                break;
            }
            at = next + 1;
        }
    }
    row.file = file;
    row.data = bytes.data();
    return row;
}

std::size_t endWidth(std::size_t rowBytes) { return rowBytes <= RowStore::NarrowRowBytes ? 2 : 4; }

void writeEnd(char* at, std::uint32_t end, std::size_t width)
{
    if (width == 2) {
        auto narrow = static_cast<std::uint16_t>(end);
        std::memcpy(at, &narrow, 2);
    } else {
        std::memcpy(at, &end, 4);
    }
}
} // namespace

RowStore::RowStore(RowStore&& other) noexcept
    : rows_(std::exchange(other.rows_, {})), supply_(std::move(other.supply_)),
      blocks_(std::exchange(other.blocks_, {})), tail_(std::exchange(other.tail_, nullptr)),
      blockEnd_(std::exchange(other.blockEnd_, nullptr)), open_(std::exchange(other.open_, false)),
      openEnds_(std::exchange(other.openEnds_, {})), allocated_(std::exchange(other.allocated_, 0)),
      garbage_(std::exchange(other.garbage_, 0)), file_(std::move(other.file_)),
      madeAs_(std::exchange(other.madeAs_, 0)), fileDelimiter_(other.fileDelimiter_),
      fileWidth_(other.fileWidth_), quotesEveryField_(other.quotesEveryField_),
      endsWithoutLineBreak_(other.endsWithoutLineBreak_), fileBegin_(other.fileBegin_),
      fileEnd_(other.fileEnd_)
{
}

RowStore& RowStore::operator=(RowStore&& other) noexcept
{
    if (this != &other) {
        rows_ = std::exchange(other.rows_, {});
        supply_ = std::move(other.supply_);
        blocks_ = std::exchange(other.blocks_, {});
        tail_ = std::exchange(other.tail_, nullptr);
        blockEnd_ = std::exchange(other.blockEnd_, nullptr);
        open_ = std::exchange(other.open_, false);
        openEnds_ = std::exchange(other.openEnds_, {});
        allocated_ = std::exchange(other.allocated_, 0);
        garbage_ = std::exchange(other.garbage_, 0);
        file_ = std::move(other.file_);
        madeAs_ = std::exchange(other.madeAs_, 0);
        fileDelimiter_ = other.fileDelimiter_;
        fileWidth_ = other.fileWidth_;
        quotesEveryField_ = other.quotesEveryField_;
        endsWithoutLineBreak_ = other.endsWithoutLineBreak_;
        fileBegin_ = other.fileBegin_;
        fileEnd_ = other.fileEnd_;
    }
    return *this;
}

int RowStore::cellCount(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    if (open_ && row == rowCount() - 1)
        return static_cast<int>(openEnds_.size());
    if (rows_[row].cells == FileRowCells)
        return fileCellCount(rows_[row]);
    return static_cast<int>(cellsOf(rows_[row]));
}

std::string_view RowStore::cell(int col, int row) const
{
    if (row < 0 || row >= rowCount() || col < 0)
        return {};
    const RowRef& r = rows_[row];
    if (open_ && row == rowCount() - 1) {
        if (col >= static_cast<int>(openEnds_.size()))
            return {};
        std::uint32_t begin = col ? openEnds_[col - 1] : 0;
        return {r.data + begin, openEnds_[col] - begin};
    }
    if (r.cells == FileRowCells)
        return fileCell(r, col);
    if (col >= static_cast<int>(cellsOf(r)))
        return {};
    std::uint32_t begin = col ? endOf(r, col - 1) : 0;
    return {r.data + begin, endOf(r, col) - begin};
}

char* RowStore::allocate(std::size_t n)
{
    if (!supply_)
        supply_ = std::make_shared<BlockSupply>();
    std::size_t size = 0;
    blocks_.push_back(supply_->take(n, size));
    allocated_ += size;
    char* block = blocks_.back().get();
    tail_ = block;
    blockEnd_ = block + size;
    return block;
}

void RowStore::reserveTail(std::size_t n)
{
    if (tail_ && std::size_t(blockEnd_ - tail_) >= n)
        return;
    if (!open_) {
        allocate(n);
        return;
    }
    // Move the open row to the start of a fresh block; it keeps room to grow.
    RowRef& r = rows_.back();
    std::size_t used = r.bytes;
    std::size_t want = (used + n) * 2;
    if (r.data == blocks_.back().get()) {
        // The row fills its block alone (a long row that moved before): the
        // block grows under it, and a large block's pages move in the
        // address space rather than being copied, so a row of any length is
        // held once.
        std::size_t size = 0;
        BlockSupply::grow(blocks_.back(), want, size);
        allocated_ += size - static_cast<std::size_t>(blockEnd_ - r.data);
        r.data = blocks_.back().get();
        tail_ = r.data + used;
        blockEnd_ = r.data + size;
        return;
    }
    char* old = r.data;
    char* fresh = allocate(want);
    std::memcpy(fresh, old, used);
    garbage_ += used;
    r.data = fresh;
    tail_ = fresh + used;
}

void RowStore::seal()
{
    if (!open_)
        return;
    const std::size_t width = endWidth(rows_.back().bytes);
    reserveTail(width * openEnds_.size()); // may move the open row's bytes to a new block
    RowRef& row = rows_.back();
    for (std::uint32_t end : openEnds_) {
        writeEnd(tail_, end, width);
        tail_ += width;
    }
    row.cells = static_cast<std::uint32_t>(openEnds_.size());
    openEnds_.clear();
    open_ = false;
}

void RowStore::appendRow(std::string_view text)
{
    seal();
    rows_.push_back(RowRef{});
    if (!text.empty())
        appendCell(text);
}

void RowStore::appendCell(std::string_view text)
{
    if (rows_.empty())
        rows_.push_back(RowRef{});
    if (!open_) {
        RowRef& last = rows_.back();
        if (last.cells != 0) {
            // Reopen a sealed row by rewriting it at the tail.
            std::vector<std::string_view> cells;
            const int count = cellCount(rowCount() - 1);
            for (int i = 0; i < count; ++i)
                cells.push_back(cell(i, rowCount() - 1));
            cells.push_back(text);
            writeRow(rowCount() - 1, cells);
            return;
        }
        openEmptyLastRow(text.size());
    }
    appendToOpenRow(text);
    openEnds_.push_back(rows_.back().bytes);
}

void RowStore::appendCellPart(int col, int row, std::string_view part)
{
    assert(col >= 0 && row >= 0);
    if (row >= rowCount()) {
        seal();
        rows_.resize(static_cast<std::size_t>(row) + 1);
    }
    assert(row == rowCount() - 1 && col == cellCount(row) && (open_ || rows_[row].cells == 0));
    if (!open_)
        openEmptyLastRow(part.size());
    appendToOpenRow(part);
}

void RowStore::dropCellPart()
{
    if (!open_)
        return;
    RowRef& r = rows_.back();
    r.bytes = openEnds_.empty() ? 0 : openEnds_.back();
    tail_ = r.data + r.bytes;
}

void RowStore::openEmptyLastRow(std::size_t firstBytes)
{
    reserveTail(firstBytes + 64);
    RowRef& last = rows_.back();
    last.data = tail_;
    last.bytes = 0;
    open_ = true;
}

void RowStore::appendToOpenRow(std::string_view bytes)
{
    // Cell ends are 32-bit offsets in the row.
    if (bytes.size() > MaxRowBytes - rows_.back().bytes)
        throw TableTooLarge{};
    reserveTail(bytes.size());
    RowRef& r = rows_.back();
    if (!bytes.empty())
        std::memcpy(tail_, bytes.data(), bytes.size());
    tail_ += bytes.size();
    r.bytes += static_cast<std::uint32_t>(bytes.size());
}

void RowStore::writeRow(int row, const std::vector<std::string_view>& cells, bool mayReadAsFile)
{
    seal();
    writeRowFrom(row, cells, originOf(rows_[row]), mayReadAsFile);
}

void RowStore::writeRowFrom(int row, const std::vector<std::string_view>& cells, const RowRef& origin,
                            bool mayReadAsFile)
{
    std::size_t bytes = 0;
    for (auto c : cells)
        bytes += c.size();
    const bool fromFile = origin.cells == FileRowCells;
    // A file row's texts are never longer than its bytes.
    if (fromFile && mayReadAsFile && bytes <= origin.bytes && readsAs(origin, cells)) {
        abandon(rows_[row]);
        rows_[row] = origin;
        return;
    }
    if (bytes > MaxRowBytes || cells.size() >= FromFile - 1)
        throw TableTooLarge{};
    const std::size_t width = endWidth(bytes);
    std::size_t total = bytes + width * cells.size() + (fromFile ? OriginBytes : 0);
    reserveTail(total);
    char* data = tail_;
    std::uint32_t end = 0;
    char* p = data;
    for (auto c : cells) {
        if (!c.empty())
            std::memmove(p, c.data(), c.size());
        p += c.size();
    }
    for (auto c : cells) {
        end += static_cast<std::uint32_t>(c.size());
        writeEnd(p, end, width);
        p += width;
    }
    if (fromFile) {
        std::memcpy(p, &origin.data, sizeof origin.data);
        std::memcpy(p + sizeof origin.data, &origin.bytes, sizeof origin.bytes);
    }
    tail_ += total;
    abandon(rows_[row]);
    const auto count = static_cast<std::uint32_t>(cells.size());
    rows_[row] = RowRef{data, fromFile ? count | FromFile : count, static_cast<std::uint32_t>(bytes)};
}

RowStore::RowRef RowStore::originOf(const RowRef& r)
{
    if (r.cells == FileRowCells)
        return r;
    if (!(r.cells & FromFile))
        return {};
    RowRef file{nullptr, FileRowCells, 0};
    const char* at = r.data + r.bytes + endWidth(r.bytes) * cellsOf(r);
    std::memcpy(&file.data, at, sizeof file.data);
    std::memcpy(&file.bytes, at + sizeof file.data, sizeof file.bytes);
    return file;
}

bool RowStore::readsAs(const RowRef& file, const std::vector<std::string_view>& cells) const
{
    const std::string_view bytes = fileRowView(file);
    std::size_t i = 0;
    bool same = true;
    filerow::forEachField(bytes, fileDelimiter_, [&](const filerow::Field& field) {
        const std::string_view want = i < cells.size() ? cells[i] : std::string_view();
        ++i;
        const std::string_view stored = bytes.substr(field.begin, field.end - field.begin);
        same = field.direct ? stored == want : filerow::fieldReadsAs(stored, want);
        return same;
    });
    for (; same && i < cells.size(); ++i)
        same = cells[i].empty();
    return same;
}

std::size_t RowStore::footprint(const RowRef& r)
{
    // A file row lies in the file, not in the blocks.
    if (r.cells == FileRowCells)
        return 0;
    return r.bytes + endWidth(r.bytes) * cellsOf(r) + (r.cells & FromFile ? OriginBytes : 0);
}

void RowStore::reclaim()
{
    if (open_ || garbage_ < LeastGarbageReclaimed || garbage_ < (allocated_ - garbage_) / 4)
        return;
    // Every row in turn into fresh blocks; the old ones go at the end. Each
    // compaction moves the rows once for at least a quarter of their size
    // rewritten, so editing costs at most four bytes moved per byte written.
    std::vector<BlockSupply::Block> old = std::exchange(blocks_, {});
    tail_ = blockEnd_ = nullptr;
    allocated_ = 0;
    garbage_ = 0;
    for (RowRef& r : rows_) {
        const std::size_t size = footprint(r);
        if (size == 0)
            continue;
        reserveTail(size);
        std::memcpy(tail_, r.data, size);
        r.data = tail_;
        tail_ += size;
    }
    old.clear();
    // The C library keeps blocks freed inside its heap for later; the
    // system gets their pages back now.
    ::malloc_trim(0);
}

void RowStore::setCell(int col, int row, std::string_view text)
{
    assert(col >= 0 && row >= 0);
    if (row >= rowCount()) {
        seal();
        rows_.resize(static_cast<std::size_t>(row) + 1);
    }
    // The parse path: the next cell of the last row.
    if (row == rowCount() - 1 && col == cellCount(row) && (open_ || rows_[row].cells == 0)) {
        appendCell(text);
        return;
    }
    seal();
    // A file row given another text for a cell reads as the file no more:
    // the look at all its cells is spared (Replace All rewrites many rows).
    const bool wasFileRow = isFileRow(row);
    if (wasFileRow && cell(col, row) == text)
        return;
    std::vector<std::string_view> cells;
    int n = std::max(cellCount(row), col + 1);
    // Copy the text first: it may point into this store.
    std::string copy(text);
    for (int i = 0; i < n; ++i)
        cells.push_back(i == col ? std::string_view(copy) : cell(i, row));
    writeRow(row, cells, !wasFileRow);
    reclaim();
}

void RowStore::setCells(int row, const std::vector<std::pair<int, std::string_view>>& texts)
{
    if (texts.empty())
        return;
    seal();
    if (row >= rowCount())
        rows_.resize(static_cast<std::size_t>(row) + 1);
    const int stored = cellCount(row);
    int n = stored;
    for (const auto& [col, text] : texts)
        n = std::max(n, col + 1);
    std::vector<std::string_view> cells(static_cast<std::size_t>(n));
    forEachCell(row, stored, [&](int c, std::string_view text) { cells[static_cast<std::size_t>(c)] = text; });
    // As in setCell(): a file row that gets another text reads as the file
    // no more, and one that gets its own texts stays as it is.
    const bool wasFileRow = isFileRow(row);
    const std::vector<std::string_view> before = cells;
    for (const auto& [col, text] : texts)
        cells[static_cast<std::size_t>(col)] = text;
    bool changes = false;
    for (const auto& change : texts)
        changes = changes || cells[static_cast<std::size_t>(change.first)] != before[static_cast<std::size_t>(change.first)];
    if (wasFileRow && !changes)
        return;
    writeRow(row, cells, !wasFileRow);
    reclaim();
}

std::vector<std::string> RowStore::rowTexts(int row) const
{
    std::vector<std::string> texts;
    int n = cellCount(row);
    texts.reserve(n);
    for (int i = 0; i < n; ++i)
        texts.emplace_back(cell(i, row));
    return texts;
}

void RowStore::setRowTexts(int row, const std::vector<std::string>& texts)
{
    seal();
    if (row >= rowCount())
        rows_.resize(static_cast<std::size_t>(row) + 1);
    std::vector<std::string_view> cells(texts.begin(), texts.end());
    writeRow(row, cells);
    reclaim();
}

RowStore::FileOrigin RowStore::fileOrigin(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const RowRef origin = originOf(rows_[row]);
    return origin.cells == FileRowCells ? FileOrigin{origin.data, origin.bytes} : FileOrigin{};
}

void RowStore::setRowFrom(int row, const std::vector<std::string_view>& cells, FileOrigin origin)
{
    seal();
    if (row >= rowCount())
        rows_.resize(static_cast<std::size_t>(row) + 1);
    // An origin is trusted only as far as it lies in this store's file; the
    // look at its texts decides the rest.
    const auto begin = reinterpret_cast<std::uintptr_t>(origin.data);
    const bool inFile = origin.data && begin >= reinterpret_cast<std::uintptr_t>(fileBegin_) &&
                        begin + origin.bytes <= reinterpret_cast<std::uintptr_t>(fileEnd_);
    const RowRef from = inFile ? RowRef{const_cast<char*>(origin.data), FileRowCells, origin.bytes} : originOf(rows_[row]);
    writeRowFrom(row, cells, from, true);
    reclaim();
}

void RowStore::clearRow(int row)
{
    seal();
    if (row >= rowCount())
        rows_.resize(static_cast<std::size_t>(row) + 1);
    abandon(rows_[row]);
    rows_[row] = RowRef{};
    reclaim();
}

void RowStore::spliceRow(int row, int at, int remove, const std::vector<std::string_view>& insert)
{
    seal();
    const int n = cellCount(row);
    if (n <= at && insert.empty())
        return;
    if (row >= rowCount())
        rows_.resize(static_cast<std::size_t>(row) + 1);
    std::vector<std::string_view> cells;
    cells.reserve(static_cast<std::size_t>(std::max(n, at)) + insert.size());
    for (int i = 0; i < std::min(n, at); ++i)
        cells.push_back(cell(i, row));
    cells.resize(static_cast<std::size_t>(at));
    cells.insert(cells.end(), insert.begin(), insert.end());
    for (int i = at + remove; i < n; ++i)
        cells.push_back(cell(i, row));
    writeRow(row, cells);
    reclaim();
}

void RowStore::swapRows(int a, int b)
{
    seal();
    std::swap(rows_[a], rows_[b]);
}

void RowStore::eraseRow(int row)
{
    seal();
    abandon(rows_[row]);
    rows_.erase(rows_.begin() + row);
    reclaim();
}

void RowStore::insertRow(int row)
{
    seal();
    rows_.insert(rows_.begin() + row, RowRef{});
}

void RowStore::insertRows(int row, int count)
{
    seal();
    rows_.insert(rows_.begin() + row, static_cast<std::size_t>(count), RowRef{});
}

void RowStore::eraseRows(int row, int count)
{
    seal();
    const int end = std::min(row + count, rowCount());
    if (row < end) {
        for (int r = row; r < end; ++r)
            abandon(rows_[r]);
        rows_.erase(rows_.begin() + row, rows_.begin() + end);
    }
    reclaim();
}

void RowStore::reorderRows(int first, const std::vector<int>& order)
{
    seal();
    // The rows are read all over the table: each read is asked for a few rows
    // ahead of its use, so that the waits for memory overlap, and a second
    // core reads the second half of a large order.
    std::vector<RowRef> moved(order.size());
    auto gather = [&](std::size_t begin, std::size_t end) {
        constexpr std::size_t Ahead = 16;
        for (std::size_t i = begin; i < end; ++i) {
            if (i + Ahead < end)
                __builtin_prefetch(&rows_[static_cast<std::size_t>(order[i + Ahead])]);
            moved[i] = rows_[static_cast<std::size_t>(order[i])];
        }
    };
    // A smaller order is read on one core: a second thread costs more to
    // start than it saves.
    constexpr std::size_t ReorderSplitRows = std::size_t(1) << 18;
    const std::size_t middle =
        worthBothCores(order.size(), ReorderSplitRows) ? order.size() / 2 : order.size();
    runOnBothCores(
        middle < order.size(), [&] { gather(0, middle); }, [&] { gather(middle, order.size()); });
    std::copy(moved.begin(), moved.end(), rows_.begin() + first);
}

void RowStore::truncate(int count)
{
    seal();
    if (count < rowCount()) {
        for (int r = std::max(count, 0); r < rowCount(); ++r)
            abandon(rows_[r]);
        rows_.resize(static_cast<std::size_t>(std::max(count, 0)));
    }
    reclaim();
}

void RowStore::shareSupply(RowStore& other)
{
    if (!other.supply_)
        other.supply_ = std::make_shared<BlockSupply>();
    supply_ = other.supply_;
}

void RowStore::beginLargeFill()
{
    if (!supply_)
        supply_ = std::make_shared<BlockSupply>();
    supply_->startAhead();
}

void RowStore::endLargeFill()
{
    if (supply_)
        supply_->stopAhead();
}

void RowStore::reserveRows(int count)
{
    try {
        rows_.reserve(static_cast<std::size_t>(std::max(count, 0)));
    } catch (const std::bad_alloc&) {
    }
}

void RowStore::appendRows(RowStore&& later, int at)
{
    assert(at >= rowCount());
    seal();
    later.seal();
    std::vector<RowRef> moved = std::exchange(later.rows_, {});
    if (moved.empty()) {
        later.clear();
        return;
    }
    const std::size_t total = static_cast<std::size_t>(at) + moved.size();
    if (rows_.capacity() < total)
        rows_.reserve(total);
    rows_.resize(static_cast<std::size_t>(at));
    // A piece at a time, each piece's pages handed back to the system once
    // copied: a large file's row list is then never held twice.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t Piece = std::size_t{1} << 16; // rows
    const auto start = reinterpret_cast<std::uintptr_t>(moved.data());
    std::uintptr_t handedBack = (start + page - 1) / page * page;
    for (std::size_t from = 0; from < moved.size(); from += Piece) {
        const std::size_t to = std::min(from + Piece, moved.size());
        rows_.insert(rows_.end(), moved.begin() + static_cast<std::ptrdiff_t>(from),
                     moved.begin() + static_cast<std::ptrdiff_t>(to));
        const std::uintptr_t copied = reinterpret_cast<std::uintptr_t>(moved.data() + to) / page * page;
        if (handedBack < copied) {
            ::madvise(reinterpret_cast<void*>(handedBack), copied - handedBack, MADV_DONTNEED);
            handedBack = copied;
        }
    }
    // The block that the tail lies in stays the last one.
    auto keepLast = blocks_.empty() ? blocks_.end() : blocks_.end() - 1;
    blocks_.insert(keepLast, std::make_move_iterator(later.blocks_.begin()),
                   std::make_move_iterator(later.blocks_.end()));
    if (!tail_) {
        tail_ = later.tail_;
        blockEnd_ = later.blockEnd_;
    }
    allocated_ += later.allocated_;
    garbage_ += later.garbage_;
    if (!file_) {
        file_ = std::move(later.file_);
        madeAs_ = later.madeAs_;
        fileDelimiter_ = later.fileDelimiter_;
    }
    later.clear();
}

void RowStore::clear()
{
    fileWidth_ = 0;
    quotesEveryField_ = false;
    endsWithoutLineBreak_ = false;
    fileBegin_ = fileEnd_ = nullptr;
    file_.reset();
    madeAs_ = 0;
    rows_.clear();
    rows_.shrink_to_fit();
    blocks_.clear();
    tail_ = blockEnd_ = nullptr;
    open_ = false;
    openEnds_.clear();
    allocated_ = 0;
    garbage_ = 0;
}

// ---- Rows read where they lie ----

RowStore RowStore::overFile(std::shared_ptr<const void> keep, std::string_view text, const RowIndex& index,
                            char delimiter)
{
    RowStore store;
    store.file_ = std::move(keep);
    store.madeAs_ = MadeRows::newStore();
    store.fileDelimiter_ = delimiter;
    store.fileWidth_ = index.colCount();
    store.fileBegin_ = text.data();
    store.fileEnd_ = text.data() + text.size();
    const std::size_t count = index.rowCount();
    store.rows_.reserve(count);
    // The rows refer to the bytes, which no row changes: a change rewrites
    // the row in the blocks first.
    char* bytes = const_cast<char*>(text.data());
    for (std::size_t r = 0; r < count; ++r) {
        const std::uint64_t start = index.rowStart(r);
        const std::uint64_t length = index.rowEnd(r) - start;
        if (length > MaxRowBytes)
            throw TableTooLarge{};
        store.rows_.push_back(RowRef{bytes + start, FileRowCells, static_cast<std::uint32_t>(length)});
    }
    // The first rows tell the file's style; a look at every row would cost
    // a parse of the file.
    constexpr int StyleRows = 64;
    bool quoted = count > 0;
    for (int r = 0; quoted && r < std::min<int>(StyleRows, store.rowCount()); ++r) {
        const std::string_view row = store.fileRowView(store.rows_[static_cast<std::size_t>(r)]);
        filerow::forEachField(row, delimiter, [&](const filerow::Field& field) {
            quoted = quoted && (!field.direct || (field.begin > 0 && row[field.begin - 1] == filerow::Quote));
        });
    }
    store.quotesEveryField_ = quoted;
    store.endsWithoutLineBreak_ = count > 0 && store.fileRowParts(store.rowCount() - 1).lineBreak.empty();
    return store;
}

const MadeRow& RowStore::madeRow(const RowRef& r) const
{
    MadeRows& kept = MadeRows::here();
    if (const MadeRow* made = kept.find(madeAs_, r.data))
        return *made;
    MadeRow& made = kept.start(madeAs_, r.data);
    const std::string_view bytes = fileRowView(r);
    filerow::forEachField(bytes, fileDelimiter_, [&](const filerow::Field& field) {
        if (field.direct)
            made.text.append(bytes.substr(field.begin, field.end - field.begin));
        else
            filerow::decodeField(bytes.substr(field.begin, field.end - field.begin), made.text);
        made.ends.push_back(static_cast<std::uint32_t>(made.text.size()));
    });
    kept.finish();
    return made;
}

std::string_view RowStore::fileCell(const RowRef& r, int col) const
{
    const std::string_view bytes = fileRowView(r);
    std::optional<filerow::Field> found;
    if (r.bytes >= LongFileRowBytes) {
        const LongRowMarks& marks = longRowMarks(madeAs_, bytes, fileDelimiter_);
        if (static_cast<std::uint32_t>(col) < marks.fields) {
            std::size_t at = marks.marks[static_cast<std::uint32_t>(col) / MarkedFields];
            filerow::Field field;
            for (std::uint32_t skip = static_cast<std::uint32_t>(col) % MarkedFields;; --skip) {
                at = filerow::readField(bytes, at, fileDelimiter_, field) + 1;
                if (skip == 0)
                    break;
            }
            found = field;
        }
    } else {
        int at = 0;
        filerow::forEachField(bytes, fileDelimiter_, [&](const filerow::Field& field) {
            if (at++ == col)
                found = field;
        });
    }
    if (!found)
        return {};
    if (!found->direct)
        return madeRow(r).cell(static_cast<std::size_t>(col));
    return bytes.substr(found->begin, found->end - found->begin);
}

std::string_view RowStore::fileRowText(const RowRef& r) const
{
    bool direct = true;
    filerow::forEachField(fileRowView(r), fileDelimiter_,
                          [&](const filerow::Field& field) { direct = direct && field.direct; });
    return direct ? fileRowView(r) : std::string_view(madeRow(r).text);
}

int RowStore::fileCellCount(const RowRef& r) const
{
    if (r.bytes >= LongFileRowBytes)
        return static_cast<int>(longRowMarks(madeAs_, fileRowView(r), fileDelimiter_).fields);
    int count = 0;
    filerow::forEachField(fileRowView(r), fileDelimiter_, [&](const filerow::Field&) { ++count; });
    return count;
}

RowStore::FileRowParts RowStore::fileRowParts(int row) const
{
    const std::string_view bytes = fileRowBytes(row);
    if (bytes.empty())
        return {};
    std::size_t end = bytes.size();
    // A row before the last ends where the next begins, with its line break.
    if (bytes.data() + bytes.size() == fileEnd_)
        end = filerow::forEachField(bytes, fileDelimiter_, [](const filerow::Field&) {});
    else
        end -= bytes.back() == '\n' && end >= 2 && bytes[end - 2] == '\r' ? 2 : 1;
    std::size_t breakEnd = end;
    if (breakEnd < bytes.size() && bytes[breakEnd] == '\r')
        ++breakEnd;
    if (breakEnd < bytes.size() && bytes[breakEnd] == '\n')
        ++breakEnd;
    return {bytes.substr(0, end), bytes.substr(end, breakEnd - end)};
}
