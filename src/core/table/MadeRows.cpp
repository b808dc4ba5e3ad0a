#include "table/MadeRows.h"

#include <atomic>
#include <bit>

namespace {
// The memory of a row given way to is kept for the next row made in its
// slot when it is no more than a row of most tables takes; a longer row's
// goes back at once.
constexpr std::size_t ReusedBytes = 4096;

std::size_t heldBy(const MadeRow& row)
{
    return row.text.capacity() + row.ends.capacity() * sizeof(std::uint32_t);
}
} // namespace

MadeRows& MadeRows::here()
{
    static thread_local MadeRows rows;
    return rows;
}

std::uint64_t MadeRows::newStore()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

MadeRows::MadeRows() : entries_(Kept), index_(Places) {}

std::size_t MadeRows::home(std::uint64_t store, const char* data)
{
    static_assert(std::has_single_bit(Places));
    constexpr int Bits = std::bit_width(Places) - 1;
    // The high bits of a product depend on every bit of the key.
    const std::uint64_t key =
        (reinterpret_cast<std::uintptr_t>(data) ^ store * 0x9E3779B97F4A7C15ULL) * 0xFF51AFD7ED558CCDULL;
    return static_cast<std::size_t>(key >> (64 - Bits));
}

const MadeRow* MadeRows::findIndexed(std::uint64_t store, const char* data) const
{
    for (std::size_t p = home(store, data);; p = (p + 1) % Places) {
        const Place place = index_[p];
        if (place == 0)
            return nullptr;
        const Entry& e = entries_[place - 1];
        if (e.data == data && e.store == store)
            return &e.row;
    }
}

MadeRow& MadeRows::start(std::uint64_t store, const char* data)
{
    if (count_ == Kept)
        dropOldest(false);
    ++count_;
    startedStore_ = store;
    startedData_ = data;
    return entries_[at(count_ - 1)].row;
}

void MadeRows::finish()
{
    const std::size_t slot = at(count_ - 1);
    Entry& e = entries_[slot];
    e.store = startedStore_;
    e.data = startedData_;
    e.held = heldBy(e.row);
    bytes_ += e.held;
    std::size_t p = home(e.store, e.data);
    while (index_[p] != 0)
        p = (p + 1) % Places;
    index_[p] = static_cast<Place>(slot + 1);
    while (bytes_ > BytesKept && count_ > SurelyKept)
        dropOldest(true);
}

void MadeRows::dropOldest(bool release)
{
    Entry& e = entries_[first_];
    if (e.data)
        unindex(first_);
    bytes_ -= e.held;
    e.store = 0;
    e.data = nullptr;
    e.held = 0;
    if (release || heldBy(e.row) > ReusedBytes) {
        e.row = MadeRow{};
    } else {
        e.row.text.clear();
        e.row.ends.clear();
    }
    first_ = (first_ + 1) % Kept;
    --count_;
}

void MadeRows::unindex(std::size_t slot)
{
    const Entry& e = entries_[slot];
    std::size_t hole = home(e.store, e.data);
    while (index_[hole] != slot + 1)
        hole = (hole + 1) % Places;
    // The places after the hole up to the next empty one: each moves into
    // the hole unless its home lies after the hole, up to the place itself.
    for (std::size_t p = (hole + 1) % Places; index_[p] != 0; p = (p + 1) % Places) {
        const Entry& moved = entries_[index_[p] - 1];
        const std::size_t h = home(moved.store, moved.data);
        const bool stays = hole < p ? h > hole && h <= p : h > hole || h <= p;
        if (!stays) {
            index_[hole] = index_[p];
            hole = p;
        }
    }
    index_[hole] = 0;
}
