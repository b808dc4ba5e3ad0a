#include "CsvLoading.h"

#include "ByteScan.h"
#include "ByteStream.h"
#include "CellTable.h"
#include "CsvDocument.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {
// The delimiter candidates of a line, counted piece by piece.
class DelimiterTally {
public:
    // A word at a time: each byte lane of a word counts the candidate's
    // matches in its place, up to 255 words before the lanes are added up.
    // A first line can be the whole file, so this runs at memory speed.
    void add(std::string_view piece)
    {
        using namespace bytescan;
        const char* p = piece.data();
        std::size_t n = piece.size();
        while (n >= sizeof(Word)) {
            const std::size_t words = std::min<std::size_t>(n / sizeof(Word), 255);
            std::array<Word, Candidates.size()> lanes{};
            for (std::size_t w = 0; w < words; ++w, p += sizeof(Word)) {
                const Word word = load(p);
                for (std::size_t i = 0; i < Candidates.size(); ++i)
                    lanes[i] += matches(word, spread(Candidates[i])) >> 7;
            }
            for (std::size_t i = 0; i < Candidates.size(); ++i)
                counts_[i] += laneSum(lanes[i]);
            n -= words * sizeof(Word);
        }
        for (; n > 0; --n, ++p)
            for (std::size_t i = 0; i < Candidates.size(); ++i)
                counts_[i] += *p == Candidates[i];
    }

    char best() const
    {
        char best = ',';
        std::size_t bestCount = 0;
        for (std::size_t i = 0; i < Candidates.size(); ++i) {
            if (counts_[i] > bestCount) {
                best = Candidates[i];
                bestCount = counts_[i];
            }
        }
        return best;
    }

private:
    static constexpr std::array<char, 7> Candidates{',', ';', '*', '|', ':', '$', '\t'};

    // The eight byte lanes added up, in 16-bit steps so that nothing carries
    // out of a lane.
    static std::size_t laneSum(bytescan::Word lanes)
    {
        constexpr bytescan::Word Bytes = 0x00FF00FF00FF00FFULL;
        const bytescan::Word pairs = (lanes & Bytes) + ((lanes >> 8) & Bytes);
        return static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48);
    }
    std::array<std::size_t, Candidates.size()> counts_{};
};
} // namespace

char detectdelim(std::string_view line)
{
    DelimiterTally tally;
    tally.add(line);
    return tally.best();
}

LinesHead readLinesHead(const std::string& path)
{
    FileInputStream file(path);
    LinesHead head;
    DelimiterTally tally;
    constexpr std::size_t ChunkSize = std::size_t{64} << 10;
    std::unique_ptr<char[]> chunk(new char[ChunkSize]);
    bool first = true;
    for (;;) {
        std::size_t got = file.read(chunk.get(), ChunkSize);
        if (got == 0)
            break;
        std::string_view bytes(chunk.get(), got);
        auto stop = bytes.find_first_of(std::string_view("\r\n\0", 3));
        // A NUL as the very first byte ends the text before any line began.
        if (first && stop == 0 && bytes[0] == '\0')
            return head;
        first = false;
        head.empty = false;
        tally.add(bytes.substr(0, stop));
        if (stop != std::string_view::npos)
            break;
    }
    head.delimiter = tally.best();
    return head;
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
