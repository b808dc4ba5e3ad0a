#include "CsvLoading.h"

#include "ByteStream.h"
#include "CellTable.h"
#include "CsvDocument.h"

#include <algorithm>
#include <array>
#include <cstring>

char detectdelim(std::string_view line)
{
    static constexpr std::array<char, 7> candidates{',', ';', '*', '|', ':', '$', '\t'};
    char best = ',';
    std::size_t bestCount = 0;
    for (char c : candidates) {
        auto count = static_cast<std::size_t>(std::count(line.begin(), line.end(), c));
        if (count > bestCount) {
            best = c;
            bestCount = count;
        }
    }
    return best;
}

LinesHead readLinesHead(const std::string& path)
{
    FileInputStream file(path);
    LinesHead head;
    char chunk[4096];
    bool first = true;
    for (;;) {
        std::size_t got = file.read(chunk, sizeof chunk);
        if (got == 0)
            return head;
        std::string_view bytes(chunk, got);
        auto stop = bytes.find_first_of(std::string_view("\r\n\0", 3));
        // A NUL as the very first byte ends the text before any line began.
        if (first && stop == 0 && bytes[0] == '\0')
            return head;
        first = false;
        head.empty = false;
        head.firstLine.append(bytes.substr(0, stop));
        if (stop != std::string_view::npos)
            return head;
    }
}

namespace {
// A file whose reads tell how far they got.
class WatchedInputStream : public InputStream {
public:
    WatchedInputStream(const std::string& path, WorkProgress& progress) : file_(path), progress_(progress)
    {
        progress_.setTotal(static_cast<std::uint64_t>(file_.size()));
    }

    std::int64_t size() const override { return file_.size(); }
    void seek(std::int64_t position) override
    {
        file_.seek(position);
        position_ = static_cast<std::uint64_t>(position);
    }
    std::size_t read(char* data, std::size_t count) override
    {
        std::size_t got = file_.read(data, count);
        position_ += got;
        progress_.reach(position_);
        return got;
    }

private:
    FileInputStream file_;
    WorkProgress& progress_;
    std::uint64_t position_ = 0;
};
} // namespace

CsvFileRows readCsvFile(const std::string& path, char delimiter, WorkProgress& progress)
{
    WatchedInputStream file(path, progress);
    TCSVDocument document;
    document.Delimiter = delimiter;
    document.LoadFromStream(file);

    CsvFileRows result;
    result.rowCount = document.RowCount();
    for (int r = 0; r < result.rowCount; ++r)
        result.colCount = std::max(result.colCount, document.ColCount(r));
    result.rows = document.takeRows();
    return result;
}

void showCsvRows(CellTable& table, CsvFileRows&& file)
{
    // Moving the rows in also empties every cell stored before, shown or not.
    table.adoptRows(std::move(file.rows));
    table.setRowCount(file.rowCount);
    table.setColCount(file.colCount);
    table.setFixedRows(0);
}

void loadCsvTable(CellTable& table, const std::string& path, char delimiter)
{
    showCsvRows(table, readCsvFile(path, delimiter));
}
