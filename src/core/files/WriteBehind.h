#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Writes buffers on a thread of its own: while the system copies one buffer
// into the file, the next one is being filled, so a large file is written in
// about the time it takes to make its bytes.
class WriteBehind {
public:
    // `write` is called on the thread, for one buffer after another in the
    // order handed; what it throws reaches the next hand() or finish().
    explicit WriteBehind(std::function<void(const char*, std::size_t)> write);
    // Waits for the thread; an error not yet reported is dropped.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Takes the bytes and gives back an empty buffer in their place, with
    // room as large. Waits while the buffer handed before is being written.
    void hand(std::vector<char>& bytes);
    // Waits until everything handed is written.
    void finish();

private:
    void run();
    // With the lock held: waits until the thread is idle, then raises its error.
    void waitIdle(std::unique_lock<std::mutex>& lock);

    std::function<void(const char*, std::size_t)> write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<char> pending_;
    bool busy_ = false; // pending_ is handed and not yet written
    bool stopping_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};
