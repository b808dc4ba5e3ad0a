#include "base/BothCores.h"
#include "base/WorkProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
struct HalfFailure : std::runtime_error {
    explicit HalfFailure(const std::string& half) : std::runtime_error(half) {}
};

// What a half saw of the run.
struct Half {
    std::thread::id thread;
    std::vector<int> made;
    std::atomic<bool> ended{false};
};

// Fills the half's own numbers, as a half of a real work fills its own part.
void fill(Half& half, int from)
{
    half.thread = std::this_thread::get_id();
    half.made.resize(100000);
    std::iota(half.made.begin(), half.made.end(), from);
}
} // namespace

// Each half does its part, the second on another thread when split and here
// when not, and what each made is there to read once the run returns.
TEST(BothCores, BothHalvesRunAndTheirWorkIsThereAfterwards)
{
    for (bool split : {true, false}) {
        SCOPED_TRACE(split ? "split" : "one after the other");
        Half first, second;
        runOnBothCores(
            split, [&] { fill(first, 0); }, [&] { fill(second, 100000); });
        EXPECT_EQ(first.thread, std::this_thread::get_id());
        EXPECT_EQ(second.thread == std::this_thread::get_id(), !split);
        ASSERT_EQ(first.made.size(), 100000u);
        ASSERT_EQ(second.made.size(), 100000u);
        EXPECT_EQ(first.made.back(), 99999);
        EXPECT_EQ(second.made.front(), 100000);
        EXPECT_EQ(second.made.back(), 199999);
    }
}

// A failing half leaves the other one running: the run raises the failure
// only after that one has ended too, and when both fail, the first half's
// failure, the one the work in one piece would have met first. The other
// half ends only once it sees the failure, so a run that did not wait for
// it would return before it ended.
TEST(BothCores, AFailureIsRaisedOnceBothHalvesEnded)
{
    struct Case {
        const char* name;
        bool firstFails;
        bool secondFails;
        const char* raised;
    } cases[] = {
        {"the first half fails", true, false, "first"},
        {"the second half fails", false, true, "second"},
        {"both fail", true, true, "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BothCores cores;
        Half first, second;
        auto half = [&](Half& own, bool fails, const char* name) {
            return [&own, &cores, fails, name] {
                if (fails) {
                    own.ended = true;
                    throw HalfFailure(name);
                }
                while (!cores.halfFailed())
                    std::this_thread::yield();
                fill(own, 0);
                own.ended = true;
            };
        };
        try {
            cores.run(true, half(first, c.firstFails, "first"), half(second, c.secondFails, "second"));
            ADD_FAILURE() << "no failure raised";
        } catch (const HalfFailure& failure) {
            EXPECT_STREQ(failure.what(), c.raised);
            EXPECT_TRUE(first.ended);
            EXPECT_TRUE(second.ended);
        }
    }
}

// One after the other, a failing first half leaves the second unstarted.
TEST(BothCores, OnOneCoreAFailingFirstHalfIsTheEnd)
{
    bool secondRan = false;
    EXPECT_THROW(runOnBothCores(
                     false, [] { throw HalfFailure("first"); }, [&] { secondRan = true; }),
                 HalfFailure);
    EXPECT_FALSE(secondRan);
}

// A cancel asked for in one half stops the other one too, at its next
// report, and the run raises WorkCancelled; a half that stops because the
// other one failed returns, so that the failure raised is the other one's.
TEST(BothCores, ACancelInOneHalfStopsBoth)
{
    for (bool cancelInFirst : {true, false}) {
        SCOPED_TRACE(cancelInFirst ? "cancel in the first half" : "cancel in the second half");
        WorkProgress progress;
        std::atomic<bool> otherStopped{false};
        auto cancels = [&] {
            progress.requestCancel();
            progress.reach(1);
        };
        auto reports = [&] {
            try {
                for (std::uint64_t done = 0;; ++done)
                    progress.reach(done);
            } catch (const WorkCancelled&) {
                otherStopped = true;
                throw;
            }
        };
        if (cancelInFirst)
            EXPECT_THROW(runOnBothCores(true, cancels, reports), WorkCancelled);
        else
            EXPECT_THROW(runOnBothCores(true, reports, cancels), WorkCancelled);
        EXPECT_TRUE(otherStopped);
    }

    BothCores cores;
    bool firstReturned = false;
    EXPECT_THROW(cores.run(
                     true,
                     [&] {
                         while (!cores.halfFailed())
                             std::this_thread::yield();
                         firstReturned = true;
                     },
                     [] { throw HalfFailure("second"); }),
                 HalfFailure);
    EXPECT_TRUE(firstReturned);
}
