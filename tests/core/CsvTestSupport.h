#pragma once

#include "base/TabrixError.h"
#include "csv/CsvDocument.h"
#include "csv/SplitParse.h"
#include "files/ByteStream.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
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

inline Rows rowsOf(const RowStore& store)
{
    Rows rows(static_cast<std::size_t>(store.rowCount()));
    for (int r = 0; r < store.rowCount(); ++r)
        for (int c = 0; c < store.cellCount(r); ++c)
            rows[r].emplace_back(store.cell(c, r));
    return rows;
}

// The bytes read as opening reads them on two threads, the second part from
// the first row start at or after `near`; `split` tells whether the cut held.
// Counts and widths must agree with the rows.
inline Rows parsedInTwo(const std::string& bytes, char delimiter, std::int64_t near, bool* split = nullptr)
{
    MemoryInputStream text(bytes);
    const std::int64_t cut = rowStartNear(text, near);
    MemoryInputStream rest(bytes.substr(static_cast<std::size_t>(cut)));
    ParsedCsv parsed = parseCsvRows(text, delimiter, cut > 0 ? &rest : nullptr, cut);
    if (split)
        *split = parsed.split;
    Rows rows = rowsOf(parsed.rows);
    EXPECT_EQ(parsed.rowCount, static_cast<int>(rows.size()));
    std::size_t widest = 0;
    for (const auto& row : rows)
        widest = std::max(widest, row.size());
    EXPECT_EQ(parsed.colCount, static_cast<int>(widest));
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
