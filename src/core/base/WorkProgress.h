#pragma once

#include <atomic>
#include <cstdint>

// Raised inside long work when the one waiting for it asked it to stop. Work
// that writes a file lets it pass through its writer, which then leaves the
// old file as it was.
struct WorkCancelled {};

// How far a long piece of work is, shared between the thread doing it and the
// window that shows it. The work tells its size and calls reach() as it goes;
// the window reads the figures and may ask it to stop.
class WorkProgress {
public:
    // For work that nobody watches. One per thread, so two such works never
    // share their figures.
    static WorkProgress& unwatched()
    {
        thread_local WorkProgress progress;
        return progress;
    }

    // 0 when the size is not known.
    void setTotal(std::uint64_t total) { total_.store(total, std::memory_order_relaxed); }

    // Records that `done` of the total is done, and raises WorkCancelled once a
    // stop was asked, so that the work ends at a point where it can.
    void reach(std::uint64_t done)
    {
        done_.store(done, std::memory_order_relaxed);
        if (cancelRequested_.load(std::memory_order_relaxed))
            throw WorkCancelled{};
    }

    // The same for work that several threads share: adds `more` to what is
    // done.
    void advance(std::uint64_t more)
    {
        done_.fetch_add(more, std::memory_order_relaxed);
        if (cancelRequested_.load(std::memory_order_relaxed))
            throw WorkCancelled{};
    }

    std::uint64_t total() const { return total_.load(std::memory_order_relaxed); }
    std::uint64_t done() const { return done_.load(std::memory_order_relaxed); }

    void requestCancel() { cancelRequested_.store(true, std::memory_order_relaxed); }
    bool cancelRequested() const { return cancelRequested_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> total_{0};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<bool> cancelRequested_{false};
};
