#include "table/MadeRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Key {
    std::uint64_t store;
    const char* data;
    bool operator==(const Key&) const = default;
};

std::string textOf(const Key& key, std::size_t length)
{
    std::string text = std::to_string(key.store) + ":" + std::to_string(reinterpret_cast<std::uintptr_t>(key.data));
    text.resize(std::max(text.size(), length), '.');
    return text;
}

void make(MadeRows& ring, const Key& key, std::size_t length)
{
    MadeRow& row = ring.start(key.store, key.data);
    row.text = textOf(key, length);
    row.ends = {static_cast<std::uint32_t>(row.text.size())};
    ring.finish();
}

// On a thread of its own, so that the ring starts empty.
template <class F>
void onFreshThread(F&& f)
{
    std::thread thread(std::forward<F>(f));
    thread.join();
}

// Rows asked for at random among more than the ring holds, of two stores
// whose rows lie at the same addresses: the ring finds exactly the latest
// Kept rows made, each with its own text, in the place it was made.
TEST(MadeRows, FindsTheLatestRowsMadeAndNoOthers)
{
    onFreshThread([] {
        MadeRows& ring = MadeRows::here();
        const std::uint64_t stores[] = {MadeRows::newStore(), MadeRows::newStore()};
        const std::vector<char> bytes(3 * MadeRows::Kept);
        std::deque<Key> model; // the oldest first
        std::map<std::pair<std::uint64_t, const char*>, const MadeRow*> madeAt;
        std::mt19937 random(20270103);
        for (int step = 0; step < 50000; ++step) {
            const Key key{stores[random() % 2], bytes.data() + random() % bytes.size()};
            const MadeRow* found = ring.find(key.store, key.data);
            const bool kept = std::find(model.begin(), model.end(), key) != model.end();
            ASSERT_EQ(found != nullptr, kept) << step;
            if (found) {
                ASSERT_EQ(found, (madeAt[{key.store, key.data}])) << step;
                ASSERT_EQ(found->cell(0), textOf(key, 0)) << step;
                continue;
            }
            make(ring, key, 0);
            madeAt[{key.store, key.data}] = ring.find(key.store, key.data);
            model.push_back(key);
            if (model.size() > MadeRows::Kept)
                model.pop_front();
            ASSERT_EQ(ring.rows(), model.size());
        }
    });
}

// Long rows give way once they hold more than the ring's bytes, down to the
// latest few, which stay whatever they hold.
TEST(MadeRows, LongRowsGiveWayToTheBytesKept)
{
    onFreshThread([] {
        MadeRows& ring = MadeRows::here();
        const std::uint64_t store = MadeRows::newStore();
        const std::size_t lengths[] = {100, MadeRows::BytesKept / 10, MadeRows::BytesKept, 100};
        constexpr std::size_t Rows = 16; // of each length, each at bytes of its own
        const std::vector<char> bytes(Rows * std::size(lengths));
        const char* next = bytes.data();
        for (std::size_t length : lengths) {
            for (std::size_t i = 0; i < Rows; ++i, ++next) {
                make(ring, {store, next}, length);
                EXPECT_TRUE(ring.bytes() <= MadeRows::BytesKept || ring.rows() == MadeRows::SurelyKept);
                EXPECT_GE(ring.bytes(), std::min(i + 1, MadeRows::SurelyKept) * length);
                for (std::size_t back = 0; back < std::min(i + 1, MadeRows::SurelyKept); ++back) {
                    const Key key{store, next - back};
                    const MadeRow* found = ring.find(key.store, key.data);
                    ASSERT_TRUE(found) << length << " " << i << " " << back;
                    EXPECT_EQ(found->text, textOf(key, length));
                }
            }
        }
        // Short rows again: the long ones' memory went with them.
        EXPECT_LT(ring.bytes(), MadeRows::BytesKept / 100);
    });
}

// A make cut short (the memory ran out) leaves nothing that is found.
TEST(MadeRows, ARowNotFinishedIsNotFound)
{
    onFreshThread([] {
        MadeRows& ring = MadeRows::here();
        const std::uint64_t store = MadeRows::newStore();
        const char bytes[2] = {};
        ring.start(store, bytes).text = "half";
        EXPECT_EQ(ring.find(store, bytes), nullptr);
        make(ring, {store, bytes + 1}, 0);
        EXPECT_EQ(ring.find(store, bytes), nullptr);
        ASSERT_NE(ring.find(store, bytes + 1), nullptr);
        EXPECT_EQ(ring.find(store, bytes + 1)->text, textOf({store, bytes + 1}, 0));
    });
}

} // namespace
