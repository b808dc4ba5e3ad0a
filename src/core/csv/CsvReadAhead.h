#pragma once

#include "base/WorkProgress.h"
#include "csv/CsvLoading.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// An open of a file with nothing chosen, started on a thread of its own from
// the moment this is made: made for the file named on the command line, so
// that the read runs while the window is still being built instead of after.
class CsvReadAhead {
public:
    explicit CsvReadAhead(std::string path);
    // Asks the read to stop and waits for its end.
    ~CsvReadAhead();
    CsvReadAhead(const CsvReadAhead&) = delete;
    CsvReadAhead& operator=(const CsvReadAhead&) = delete;

    // What openCsvFile(path, choices, progress) gives, when this read is
    // that open: the same path and nothing chosen. Waits for it, showing its
    // figures in `progress` and passing a stop asked there on to it; raises
    // its error, or WorkCancelled. Nothing when this read is another one,
    // which then stops, for an empty file, and from the second call on: the
    // caller then opens the file itself.
    std::optional<OpenedCsvFile> take(const std::string& path, const OpenChoices& choices,
                                      WorkProgress& progress);

private:
    void read();

    const std::string path_;
    WorkProgress progress_;
    std::mutex mutex_;
    std::condition_variable ended_;
    // Set by the thread under the mutex: the open or its error, then done_.
    OpenedCsvFile opened_;
    std::exception_ptr failure_;
    bool done_ = false;
    // Taken once.
    bool taken_ = false;
    std::thread thread_;
};
