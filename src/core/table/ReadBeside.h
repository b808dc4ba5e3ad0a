#pragma once

#include "base/WorkProgress.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Reads the table on a thread of its own, one work after another, so that
// the window goes on taking input while a large part of it is read (the
// selection's figures, the count of matches). A new work asks the one under
// way to stop; stop() does the same and waits, and the window runs it before
// anything changes the table (CellTable::setBeforeChange), so that the
// table never changes while a work reads it.
//
// A work hands its result over itself (to the window's thread, by a queued
// call), with the number that start() gave it: the window takes only the
// result of the work it last started.
class ReadBeside {
public:
    // Runs on the thread; reads only, watches `progress` for a stop request
    // (WorkCancelled ends it quietly).
    using Work = std::function<void(std::uint64_t number, WorkProgress& progress)>;

    ReadBeside() = default;
    ~ReadBeside();
    ReadBeside(const ReadBeside&) = delete;
    ReadBeside& operator=(const ReadBeside&) = delete;

    // Gives up the work before, then starts this one; its number, from 1.
    std::uint64_t start(Work work);
    // Gives up the work under way, if any, and returns once it has ended.
    void stop();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool stopping_ = false;
    bool busy_ = false;
    std::uint64_t started_ = 0; // the number of the last work given
    std::uint64_t taken_ = 0;   // the number of the work the thread took last
    Work work_;
    WorkProgress* progress_ = nullptr; // of the work under way
    std::thread thread_;
};
