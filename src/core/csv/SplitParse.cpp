#include "csv/SplitParse.h"

#include "base/TabrixError.h"

#include "csv/CsvDocument.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace {
// A cut further away than this from the middle would leave the threads
// little to share; such a file is read on one.
constexpr std::int64_t CutWindow = std::int64_t{4} << 20;

// Raised in the second part once it was given up.
struct PartDropped {};

// The second part's text, which stops at the next read once the first part
// no longer waits for it.
class DroppableStream : public InputStream {
public:
    DroppableStream(InputStream& in, const std::atomic<bool>& dropped) : in_(in), dropped_(dropped) {}

    std::int64_t size() const override { return in_.size(); }
    void seek(std::int64_t position) override { in_.seek(position); }
    std::size_t read(char* data, std::size_t count) override
    {
        if (dropped_.load(std::memory_order_relaxed))
            throw PartDropped{};
        return in_.read(data, count);
    }

private:
    InputStream& in_;
    const std::atomic<bool>& dropped_;
};

// A document's rows once it has read them.
ParsedCsv rowsOf(TCSVDocument& doc)
{
    ParsedCsv parsed;
    parsed.rowCount = doc.RowCount();
    for (int r = 0; r < parsed.rowCount; ++r)
        parsed.colCount = std::max(parsed.colCount, doc.ColCount(r));
    parsed.rows = doc.takeRows();
    return parsed;
}
} // namespace

std::int64_t rowStartNear(InputStream& text, std::int64_t near)
{
    const std::int64_t size = text.size();
    if (near <= 0 || near >= size)
        return 0;
    text.seek(near);
    std::string chunk(std::size_t{1} << 16, '\0');
    std::int64_t at = near;
    bool afterCr = false; // the chunk before ended in a CR
    while (at - near <= CutWindow) {
        const std::size_t got = text.read(chunk.data(), chunk.size());
        if (got == 0)
            break;
        const std::string_view bytes(chunk.data(), got);
        std::int64_t start = -1;
        if (afterCr) {
            start = at + (bytes[0] == '\n');
        } else if (std::size_t i = bytes.find_first_of("\r\n"); i != std::string_view::npos) {
            if (bytes[i] == '\n')
                start = at + static_cast<std::int64_t>(i) + 1;
            else if (i + 1 < got)
                start = at + static_cast<std::int64_t>(i) + 1 + (bytes[i + 1] == '\n');
            else
                afterCr = true;
        }
        if (start >= 0)
            return start < size ? start : 0;
        at += static_cast<std::int64_t>(got);
    }
    return 0;
}

ParsedCsv parseCsvRows(InputStream& text, char delimiter, InputStream* rest, std::int64_t cut,
                       int rowsExpected)
{
    TCSVDocument first;
    first.Delimiter = delimiter;
    // The second part's rows are added to the first's list, so the first
    // makes room for all of them.
    first.RowsExpected = rowsExpected;
    const auto alone = [&] {
        first.LoadFromStream(text);
        return rowsOf(first);
    };
    if (!rest)
        return alone();

    std::atomic<bool> dropped{false};
    ParsedCsv later;
    std::exception_ptr laterFailure;
    // One thread makes memory ready for both parts, as for one.
    TCSVDocument secondDoc;
    secondDoc.Delimiter = delimiter;
    secondDoc.RowsExpected = rowsExpected / 2;
    secondDoc.ShareBlocks(first);
    std::thread second;
    try {
        second = std::thread([&] {
            try {
                DroppableStream in(*rest, dropped);
                secondDoc.LoadFromStream(in);
                later = rowsOf(secondDoc);
            } catch (...) {
                laterFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        return alone(); // the system has no thread to spare
    }
    const auto drop = [&] {
        dropped.store(true, std::memory_order_relaxed);
        second.join();
        later = ParsedCsv(); // its memory goes before the first part reads on
    };
    // On every way out, an error of the first part included.
    struct JoinOnExit {
        std::thread& thread;
        std::atomic<bool>& dropped;
        ~JoinOnExit()
        {
            if (thread.joinable()) {
                dropped.store(true, std::memory_order_relaxed);
                thread.join();
            }
        }
    } joinOnExit{second, dropped};

    bool kept = false;
    first.Parser().StopNear = cut;
    first.Parser().OnStop = [&](std::int64_t rowStart) {
        kept = rowStart == cut;
        if (!kept)
            drop();
        return kept;
    };
    first.LoadFromStream(text);
    if (!kept) {
        // The last row ran from before the cut to the end.
        if (second.joinable())
            drop();
        return rowsOf(first);
    }

    const int before = first.Parser().RowIndex();
    second.join();
    if (laterFailure)
        std::rethrow_exception(laterFailure);
    ParsedCsv parsed = rowsOf(first);
    parsed.split = true;
    parsed.colCount = std::max(parsed.colCount, later.colCount);
    // Rows without cells at the end of a text are no rows; before more
    // rows they are.
    if (later.rowCount > 0) {
        if (later.rowCount > TCSVParser::MaxIndex - before)
            throw TableTooLarge{};
        parsed.rows.appendRows(std::move(later.rows), before);
        parsed.rowCount = before + later.rowCount;
    }
    return parsed;
}
