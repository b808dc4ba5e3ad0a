/*
 * Caller and writer thread share one buffer slot under a mutex: hand() swaps a filled buffer into
 * pending_ and sets busy_, then run() writes it and clears busy_. The write runs unlocked because
 * nobody else touches pending_ while busy_ is set.
 */
#include "files/WriteBehind.h"

#include <utility>

WriteBehind::WriteBehind(std::function<void(const char*, std::size_t)> write)
    : write_(std::move(write)), thread_([this] { run(); })
{
}

WriteBehind::~WriteBehind()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WriteBehind::waitIdle(std::unique_lock<std::mutex>& lock)
{
    changed_.wait(lock, [this] { return !busy_; });
    // The exchange clears the error, so it is raised once; later calls return normally although
    // their bytes are discarded.
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
}

void WriteBehind::hand(std::vector<char>& bytes)
{
    std::unique_lock lock(mutex_);
    waitIdle(lock);
    std::size_t room = bytes.capacity();
    pending_.swap(bytes);
    bytes.clear();
    bytes.reserve(room);
    busy_ = true;
    lock.unlock();
    changed_.notify_all();
}

void WriteBehind::finish()
{
    std::unique_lock lock(mutex_);
    waitIdle(lock);
}

void WriteBehind::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || busy_; });
        // Testing busy_ rather than stopping_ lets a buffer handed just before destruction still
        // be written.
        if (!busy_)
            return;
        lock.unlock();
        std::exception_ptr error;
        try {
            write_(pending_.data(), pending_.size());
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        // After a failure nothing more reaches the file.
        if (error && !error_)
            error_ = error;
        if (error_)
            write_ = [](const char*, std::size_t) {};
        busy_ = false;
        changed_.notify_all();
    }
}
