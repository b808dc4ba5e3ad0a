#pragma once

#include "base/WorkProgress.h"
#include "table/CellTable.h"
#include "text/CellNumbers.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// What the status bar tells of a block of cells: how many hold text, how
// many of those hold a number (by the rule of "Compare Numbers by Value",
// CellNumbers), and the sum, least and greatest of those numbers.
struct SelectionFigures {
    std::uint64_t cells = 0;   // not empty
    std::uint64_t numbers = 0;
    double sum = 0;
    double minimum = 0; // meaningful with numbers only
    double maximum = 0;

    double average() const { return numbers ? sum / static_cast<double>(numbers) : 0; }
    bool operator==(const SelectionFigures&) const = default;
};

// The figures of the cells of `block` (stored texts, as the grid shows
// them). Reads the table only, so it may run beside the window; on a large
// block the lower rows are read on the second core. Stops with
// WorkCancelled when asked.
SelectionFigures selectionFigures(const CellTable& table, const GridRect& block, const CellNumbers& numbers,
                                  WorkProgress& progress = WorkProgress::unwatched());

// Makes the figures of one block after another on a thread of its own, so
// that the window goes on while a large block is read. A new block stops
// the work on the one before, whose figures then never come; so does a
// change of the table's texts (CellTable::setBeforeTextChange), which waits
// only for the work to see its stop request.
class FiguresBeside {
public:
    // `done` runs on the work's thread with the figures of the block whose
    // number start() gave, unless that block was given up first.
    using Done = std::function<void(std::uint64_t block, const SelectionFigures& figures)>;

    FiguresBeside(const CellTable& table, Done done);
    ~FiguresBeside();
    FiguresBeside(const FiguresBeside&) = delete;
    FiguresBeside& operator=(const FiguresBeside&) = delete;

    // Gives up the block before, then starts on this one; its number.
    std::uint64_t start(const GridRect& block, const CellNumbers& numbers);
    // Gives up the block under way, if any, and returns once nothing reads
    // the table any more.
    void stop();

private:
    void run();

    const CellTable& table_;
    Done done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool stopping_ = false;
    bool busy_ = false;
    std::uint64_t started_ = 0; // the number of the last block given
    std::uint64_t taken_ = 0;   // the number of the block the thread took last
    GridRect block_;
    CellNumbers numbers_;
    WorkProgress* progress_ = nullptr; // the work under way
    std::thread thread_;
};
