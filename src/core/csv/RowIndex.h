#pragma once

#include "base/WorkProgress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// Where opening cuts the text in two, to read the parts on two threads: by
// the text's size (the middle of a large text, nothing of a small one), not
// at all, or at a given byte of the text.
inline constexpr std::int64_t CutBySize = -1;
inline constexpr std::int64_t NoCut = 0;

// Where each row of a delimited text begins, as TCSVParser cuts the text
// into rows with the delimiter and '"' as the quote: CR, LF and CR LF end a
// line outside a quoted field, and a quote opens a field only as its first
// byte. Rows without cells at the end of the text are no rows, as they are
// none in a document that parsed it.
//
// The starts are 8-byte offsets into the text, and nothing else is kept per
// row: they lie in one anonymous mapping reserved up front for as many rows
// as the text has bytes, of which only the pages that offsets fill are ever
// touched, so the list never grows by copies.
//
// Which bytes start a row depends on every quote before them. On both cores
// the second half is read from the cut as if no field were quoted there;
// when the first half ends in another state at the cut, the first core reads
// on from the cut until both readings meet at a row start, and the second's
// rows from there on stand.
//
// A text that is still arriving (a copy being made, FileSnapshot) is read
// as it lands: each half has its bytes landed a few megabytes at a time,
// each just before it reads them, so that the copy runs on the same two
// threads as the index and each piece is read while it is in the cache.
class RowIndex {
public:
    // Below this a second thread costs more than it saves.
    static constexpr std::int64_t SplitBytes = std::int64_t{8} << 20;

    RowIndex() = default;
    RowIndex(RowIndex&& other) noexcept;
    RowIndex& operator=(RowIndex&& other) noexcept;
    RowIndex(const RowIndex&) = delete;
    RowIndex& operator=(const RowIndex&) = delete;
    ~RowIndex();

    // Indexes the text, which the index refers to by offsets only. Reports
    // the bytes read to `progress` and stops with WorkCancelled when asked;
    // raises TableTooLarge past the rows or fields that a table counts.
    // With `wholeUtf8`, tells whether all of the text is UTF-8, checked in
    // the same pass while the bytes are in the cache. With `land`, no byte
    // is read before land() was called for a range that holds it, on the
    // thread that reads it; the ranges cover the text once.
    using Land = std::function<void(std::size_t from, std::size_t to)>;
    static RowIndex build(std::string_view text, char delimiter,
                          WorkProgress& progress = WorkProgress::unwatched(), std::int64_t cutAt = CutBySize,
                          bool* wholeUtf8 = nullptr, const Land& land = {});

    std::size_t rowCount() const { return firstCount_ + secondCount_; }
    std::uint64_t rowStart(std::size_t row) const
    {
        return row < firstCount_ ? first_[row] : second_[row - firstCount_];
    }
    // Where the row's bytes end, its line break included: the next row's
    // start, or the end of the text.
    std::uint64_t rowEnd(std::size_t row) const { return row + 1 < rowCount() ? rowStart(row + 1) : textSize_; }
    // The field count of the widest row.
    int colCount() const { return colCount_; }
    std::uint64_t textSize() const { return textSize_; }

private:
    void release();

    void* mapping_ = nullptr;
    std::size_t mappingBytes_ = 0;
    const std::uint64_t* first_ = nullptr;
    const std::uint64_t* second_ = nullptr;
    std::size_t firstCount_ = 0;
    std::size_t secondCount_ = 0;
    int colCount_ = 0;
    std::uint64_t textSize_ = 0;
};
