#pragma once

#include "base/WorkProgress.h"
#include "csv/CsvLoading.h"
#include "text/DocumentEncoding.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Reads a file's rows on a thread of its own from the moment it is made, as
// opening the file with no chosen encoding reads them: with the delimiter
// that its first line shows. Made for the file named on the command line, so
// that the read runs while the window is still being built instead of after.
class CsvReadAhead {
public:
    explicit CsvReadAhead(std::string path);
    // Asks the read to stop and waits for its end.
    ~CsvReadAhead();
    CsvReadAhead(const CsvReadAhead&) = delete;
    CsvReadAhead& operator=(const CsvReadAhead&) = delete;

    // What readCsvFile(path, delimiter, progress, chosen) gives, when this
    // read is that read: the same path and delimiter, no chosen encoding.
    // Waits for it, showing its figures in `progress` and passing a stop
    // asked there on to it; raises its error, or WorkCancelled. Nothing when
    // this read is another one (the file changed, was empty or could not be
    // opened), which then stops, and from the second call on: the caller
    // then reads itself.
    std::optional<CsvFileRows> take(const std::string& path, char delimiter,
                                    const std::optional<DocumentEncoding>& chosen, WorkProgress& progress);

private:
    void read();

    const std::string path_;
    WorkProgress progress_;
    std::mutex mutex_;
    std::condition_variable ended_;
    // Set by the thread under the mutex: what the first line gave, then the
    // rows or the error, then done_.
    bool headRead_ = false;
    bool usable_ = false;
    char delimiter_ = ',';
    CsvFileRows rows_;
    std::exception_ptr failure_;
    bool done_ = false;
    // Taken once.
    bool taken_ = false;
    std::thread thread_;
};
