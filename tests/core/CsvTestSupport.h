#pragma once

#include "ByteStream.h"
#include "CsvDocument.h"
#include "TabrixError.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

// What the CSV tests share: a document as plain rows, and streams that fail.
namespace csvtest {

using Rows = std::vector<std::vector<std::string>>;

inline Rows rowsOf(const TCSVDocument& doc)
{
    Rows rows(static_cast<std::size_t>(doc.RowCount()));
    for (int r = 0; r < doc.RowCount(); ++r)
        for (int c = 0; c < doc.ColCount(r); ++c)
            rows[r].emplace_back(doc.Cells(c, r));
    return rows;
}

// Builds a document row by row; a row without cells stays without cells.
inline void fill(TCSVDocument& doc, const Rows& rows)
{
    for (const auto& row : rows) {
        doc.AddRow({});
        for (const auto& text : row)
            doc.Rows(doc.RowCount() - 1).AddCell(text);
    }
}

// The message of the error that the action raises; a test failure when it
// raises none.
inline std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TabrixError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

// Promises `size` bytes but delivers only the first bytes of `bytes`, then
// nothing: a file that shrinks under the reader.
class ShortInputStream : public InputStream {
public:
    ShortInputStream(std::string bytes, std::int64_t size) : inner_(std::move(bytes)), size_(size) {}
    std::int64_t size() const override { return size_; }
    void seek(std::int64_t position) override { inner_.seek(position); }
    std::size_t read(char* data, std::size_t count) override { return inner_.read(data, count); }

private:
    MemoryInputStream inner_;
    std::int64_t size_;
};

// Accepts `capacity` bytes, then fails every write as a full disk does.
class FailingOutputStream : public OutputStream {
public:
    explicit FailingOutputStream(std::size_t capacity) : capacity_(capacity) {}
    void write(const char* data, std::size_t count) override
    {
        if (written_.size() + count > capacity_)
            throw TabrixError::streamWrite();
        written_.append(data, count);
    }
    const std::string& written() const { return written_; }

private:
    std::size_t capacity_;
    std::string written_;
};

// While it lives, no file of this process can grow beyond `bytes`: a write
// past the limit fails (EFBIG) as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace csvtest
