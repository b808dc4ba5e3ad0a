/*
 * Runs works one at a time on a single thread, which the first start() makes. start(), stop() and
 * the destructor change the shared state under the mutex and ask the current work to cancel. A
 * work given while another still waits replaces it, so run() takes only the latest.
 */
#include "table/ReadBeside.h"

#include <utility>

ReadBeside::~ReadBeside()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (progress_)
            progress_->requestCancel();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::uint64_t ReadBeside::start(Work work)
{
    std::uint64_t number;
    {
        std::lock_guard lock(mutex_);
        if (progress_)
            progress_->requestCancel();
        number = ++started_;
        work_ = std::move(work);
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
    return number;
}

void ReadBeside::stop()
{
    std::unique_lock lock(mutex_);
    // Leaves run() nothing to take, so a work given but not yet begun is dropped too.
    taken_ = started_;
    work_ = nullptr;
    if (progress_)
        progress_->requestCancel();
    idle_.wait(lock, [this] { return !busy_; });
}

void ReadBeside::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || taken_ != started_; });
        if (stopping_)
            return;
        const std::uint64_t number = taken_ = started_;
        const Work work = std::move(work_);
        work_ = nullptr;
        WorkProgress progress;
        progress_ = &progress;
        busy_ = true;
        lock.unlock();
        try {
            work(number, progress);
        } catch (const WorkCancelled&) {
        }
        lock.lock();
        // The pointer goes under the lock before the local it points to does, as others cancel
        // through it.
        progress_ = nullptr;
        busy_ = false;
        idle_.notify_all();
    }
}
