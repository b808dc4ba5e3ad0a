#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

// The one way work is put on the second core: the work is cut in two halves,
// the first runs on the calling thread and the second beside it on a thread
// of its own, and the call returns only once both have ended, whatever
// happened in either. docs/threads.md lists the works that do this.

// Whether the machine has a second core to run a half on. Asked once.
bool hasSecondCore();

// Whether a work of `size` is worth cutting in two: there is a second core,
// and the work is not smaller than `leastSize`, below which starting and
// joining a thread costs more than the half it takes over saves. Each work
// names its own least size where it cuts, in its own unit (rows, cells).
inline bool worthBothCores(std::size_t size, std::size_t leastSize)
{
    return size >= leastSize && hasSecondCore();
}

class BothCores {
public:
    // Runs `first` here and `second` on a thread beside it when `split`, else
    // both here, one after the other (and `second` not at all once `first`
    // failed). Returns once both halves have ended; then raises the failure
    // of `first` if it failed, else that of `second`. A WorkCancelled is a
    // failure like any other: each half watches the cancel request itself.
    //
    // The halves come in the work's own order, so the failure raised is the
    // one that the whole work, done on one core, would have met first. Until
    // the call returns, each half touches only what the other does not, or
    // reads only.
    //
    // When no thread can be started, both halves run here.
    template <class First, class Second>
    void run(bool split, First&& first, Second&& second);

    // Whether a half has failed, for the other one to stop early: nothing
    // that it makes is used then. A half that stops for this returns rather
    // than raise, as its own failure would not be the one raised anyway.
    bool halfFailed() const { return halfFailed_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> halfFailed_{false};
};

// For a work whose halves need not know of each other's failure.
template <class First, class Second>
void runOnBothCores(bool split, First&& first, Second&& second)
{
    BothCores().run(split, std::forward<First>(first), std::forward<Second>(second));
}

template <class First, class Second>
void BothCores::run(bool split, First&& first, Second&& second)
{
    std::exception_ptr secondFailure;
    std::thread helper;
    if (split) {
        try {
            helper = std::thread([&] {
                try {
                    second();
                } catch (...) {
                    secondFailure = std::current_exception();
                    halfFailed_.store(true, std::memory_order_relaxed);
                }
            });
        } catch (const std::system_error&) {
            // Out of threads: the work is the same on one core.
        }
    }
    if (!helper.joinable()) {
        first();
        second();
        return;
    }
    std::exception_ptr firstFailure;
    try {
        first();
    } catch (...) {
        firstFailure = std::current_exception();
        halfFailed_.store(true, std::memory_order_relaxed);
    }
    helper.join();
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    if (secondFailure)
        std::rethrow_exception(secondFailure);
}
