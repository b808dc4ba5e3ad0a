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
    OpenedCsvFile opened;
    std::exception_ptr failure;
    try {
        opened = openCsvFile(path_, {}, progress_);
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        opened_ = std::move(opened);
        failure_ = failure;
        done_ = true;
    }
    ended_.notify_all();
}

std::optional<OpenedCsvFile> CsvReadAhead::take(const std::string& path, const OpenChoices& choices,
                                                WorkProgress& progress)
{
    if (taken_)
        return std::nullopt;
    taken_ = true;
    if (path != path_ || choices.encoding || choices.delimiter) {
        // Another open: this one is of no use, and stops.
        progress_.requestCancel();
        return std::nullopt;
    }
    std::unique_lock lock(mutex_);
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
    // The caller's own open tells the user that the file is empty.
    if (opened_.head.empty)
        return std::nullopt;
    progress.setTotal(progress_.total());
    progress.reach(progress_.done());
    return std::move(opened_);
}
