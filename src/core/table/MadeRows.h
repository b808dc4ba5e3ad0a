#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The texts of a file row whose cells are not all its bytes (a doubled
// quote, text after a closing quote), made when a cell of it is asked for.
struct MadeRow {
    std::string text;
    std::vector<std::uint32_t> ends; // where each cell's text ends in `text`
    std::string_view cell(std::size_t i) const
    {
        const std::uint32_t begin = i ? ends[i - 1] : 0;
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
};

// The rows that one thread made last, in a ring of its own: two threads
// reading one table need no lock, and a pass over every row of a file holds
// no more than the ring, however many rows it makes. A row stays while it is
// among the thread's latest Kept made rows, as far as those hold no more than
// BytesKept between them; the latest SurelyKept stay whatever they hold.
// Rows are known by the store they belong to and the address of their
// bytes in its file, which no change of the store alters.
class MadeRows {
public:
    static constexpr std::size_t Kept = 1024;
    static constexpr std::size_t BytesKept = std::size_t{16} << 20;
    static constexpr std::size_t SurelyKept = 4;

    // The calling thread's ring.
    static MadeRows& here();
    // A name for a store's rows, never given before in this process: a
    // store that ends leaves rows that no later store can take for its own,
    // even one whose file lies at the same addresses.
    static std::uint64_t newStore();

    // The row made from the bytes at `data` in store `store`, if still kept.
    const MadeRow* find(std::uint64_t store, const char* data) const
    {
        if (count_ > 0) {
            const Entry& latest = entries_[at(count_ - 1)];
            if (latest.data == data && latest.store == store)
                return &latest.row;
        }
        return findIndexed(store, data);
    }
    // An empty row to make for (store, data), which find() gives once
    // finish() has seen it filled; the oldest rows give way. Asked only
    // for a row that find() does not give.
    MadeRow& start(std::uint64_t store, const char* data);
    void finish();

    // What the ring holds: rows, and the bytes they take.
    std::size_t rows() const { return count_; }
    std::size_t bytes() const { return bytes_; }

private:
    MadeRows();

    struct Entry {
        std::uint64_t store = 0;
        const char* data = nullptr;
        std::size_t held = 0; // the bytes counted in bytes_
        MadeRow row;
    };
    // An entry's place in the index: empty, or its slot + 1.
    using Place = std::uint16_t;
    static_assert(Kept < 0xFFFF);
    static constexpr std::size_t Places = 2 * Kept;

    std::size_t at(std::size_t i) const { return (first_ + i) % Kept; }
    static std::size_t home(std::uint64_t store, const char* data);
    const MadeRow* findIndexed(std::uint64_t store, const char* data) const;
    // The oldest row goes; with `release` its memory too, otherwise the
    // next row made reuses it.
    void dropOldest(bool release);
    void unindex(std::size_t slot);

    std::vector<Entry> entries_;
    std::vector<Place> index_; // open addressing over entries_, by home()
    std::size_t first_ = 0;    // the oldest entry
    std::size_t count_ = 0;
    std::size_t bytes_ = 0;
    // The row that start() handed out, known by find() only once filled:
    // a make cut short by an exception leaves a row that nothing finds.
    std::uint64_t startedStore_ = 0;
    const char* startedData_ = nullptr;
};
