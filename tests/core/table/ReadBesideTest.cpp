/*
 * Checks that a reader running on another thread gives way: to a newer work, to a stop, and to a
 * change of the table it reads. The test thread starts works, spins until one is under way, then
 * interrupts it. Results come back through a mutex-guarded list, where the work's number tells
 * whose result each is.
 */
#include "table/CellTable.h"
#include "table/ReadBeside.h"
#include "table/SelectionFigures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the works handed over, by their numbers.
class Handed {
public:
    void hand(std::uint64_t work, std::uint64_t result)
    {
        std::lock_guard lock(mutex_);
        got_.push_back({work, result});
        arrived_.notify_all();
    }
    // Every hand-over up to that of `work`, which is the last.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> waitFor(std::uint64_t work)
    {
        std::unique_lock lock(mutex_);
        // The predicate looks at the latest entry, so spurious wake-ups and earlier works' results
        // do not end the wait. After 30 seconds it gives up and returns what has come.
        arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return !got_.empty() && got_.back().first == work; });
        return got_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> got_;
};

// Runs until asked to stop, looking often, as the table's readers do.
void untilStopped(WorkProgress& progress, std::atomic<bool>& running)
{
    // Set before the loop, so the test interrupts a work already running.
    running = true;
    for (;;) {
        // The loop has no exit of its own: a stop leaves it by an exception out of advance, which
        // skips whatever the work would do next.
        progress.advance(0);
        std::this_thread::yield();
    }
}

TEST(ReadBesideTest, ANewWorkStopsTheOneUnderWay)
{
    ReadBeside beside;
    Handed handed;
    std::atomic<bool> running{false};
    const std::uint64_t first = beside.start([&](std::uint64_t work, WorkProgress& progress) {
        untilStopped(progress, running);
        handed.hand(work, 0);
    });
    while (!running)
        std::this_thread::yield();
    const std::uint64_t second =
        beside.start([&](std::uint64_t work, WorkProgress&) { handed.hand(work, 42); });
    EXPECT_EQ(second, first + 1);
    const auto got = handed.waitFor(second);
    // The first never got to its end.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, 42u);
}

TEST(ReadBesideTest, StopReturnsOnlyOnceTheWorkHasEnded)
{
    ReadBeside beside;
    std::atomic<bool> running{false}, ended{false};
    beside.start([&](std::uint64_t, WorkProgress& progress) {
        // Its destructor runs as the exception unwinds the work, so `ended` turns true even though
        // the loop never returns.
        struct Mark {
            std::atomic<bool>& ended;
            ~Mark() { ended = true; }
        } mark{ended};
        untilStopped(progress, running);
    });
    while (!running)
        std::this_thread::yield();
    beside.stop();
    EXPECT_TRUE(ended);
    // A work given after a stop runs as any other.
    Handed handed;
    const std::uint64_t next = beside.start([&](std::uint64_t work, WorkProgress&) { handed.hand(work, 7); });
    EXPECT_EQ(handed.waitFor(next).back().second, 7u);
}

TEST(ReadBesideTest, AChangeOfTheTableWaitsForTheFiguresToStop)
{
    CellTable table;
    table.setRowCount(400000);
    for (int r = 0; r < 400000; r += 1)
        table.setCell(0, r, "3");
    ReadBeside beside;
    // Each setCell below goes through this hook first, so the reader has ended before the cell is
    // rewritten.
    table.setBeforeChange([&] { beside.stop(); });
    Handed handed;
    auto figures = [&](GridRect block) {
        return [&, block](std::uint64_t work, WorkProgress& progress) {
            handed.hand(work, selectionFigures(table, block, CellNumbers(QLocale::c()), progress).numbers);
        };
    };
    beside.start(figures({0, 0, 0, 399999}));
    // Under ThreadSanitizer a read of the rows after this would be a race.
    for (int r = 0; r < 400000; r += 1000)
        table.setCell(0, r, "changed text, longer than before");
    table.setBeforeChange({});
    const std::uint64_t after = beside.start(figures({0, 0, 0, 1999}));
    // Rows 0 and 1000 of the 2000 now hold words, which leaves 1998 numbers.
    EXPECT_EQ(handed.waitFor(after).back().second, 1998u);
}

} // namespace
