#include "csv/CsvReadAhead.h"

#include <chrono>

namespace {
// As often as the progress dialog reads its figures.
constexpr std::chrono::milliseconds Refresh{50};
} // namespace

CsvReadAhead::CsvReadAhead(std::string path) : path_(std::move(path))
{
    thread_ = std::thread([this] { read(); });
}

CsvReadAhead::~CsvReadAhead()
{
    progress_.requestCancel();
    thread_.join();
}

void CsvReadAhead::read()
{
    try {
        // A file that cannot be opened or is empty is left to the opening,
        // which tells the user so.
        const LinesHead head = readLinesHead(path_);
        {
            std::lock_guard lock(mutex_);
            usable_ = !head.empty;
            delimiter_ = head.delimiter;
            headRead_ = true;
        }
        ended_.notify_all();
        if (!head.empty) {
            CsvFileRows rows = readCsvFile(path_, head.delimiter, progress_);
            std::lock_guard lock(mutex_);
            rows_ = std::move(rows);
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        if (headRead_)
            failure_ = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        headRead_ = true;
        done_ = true;
    }
    ended_.notify_all();
}

std::optional<CsvFileRows> CsvReadAhead::take(const std::string& path, char delimiter,
                                              const std::optional<DocumentEncoding>& chosen,
                                              WorkProgress& progress)
{
    if (taken_)
        return std::nullopt;
    taken_ = true;
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return headRead_; });
    if (path != path_ || chosen || !usable_ || delimiter_ != delimiter) {
        // Another read: this one is of no use, and stops.
        progress_.requestCancel();
        return std::nullopt;
    }
    for (;;) {
        const bool done = ended_.wait_for(lock, Refresh, [this] { return done_; });
        if (progress.cancelRequested())
            progress_.requestCancel();
        if (done)
            break;
        progress.setTotal(progress_.total());
        try {
            progress.reach(progress_.done());
        } catch (const WorkCancelled&) {
            // Asked between the look above and now: the read stops at its next step.
            progress_.requestCancel();
        }
    }
    if (failure_)
        std::rethrow_exception(failure_);
    progress.setTotal(progress_.total());
    progress.reach(progress_.done());
    return std::move(rows_);
}
