// Find Next without a match over every cell of the generator's table, at the
// core, with the letter case kept and folded, beside this machine's own limits
// on the same file in the same run: reading it through the page cache (as
// `cat` does) and one memchr pass over its bytes in memory. bench_editing
// times the same search through the window on the 1,000,000-row file; this
// one takes the 10,000,000-row file (100,000,000 cells) in seconds, and
// tells the memory that the finds leave behind them.
//
//   bench_find <data.csv>
//
// Prints one line per figure. Exits non-zero when a result is wrong; a goal
// that is missed is reported on its line.

#include "BenchChecks.h"
#include "BenchData.h"
#include "BenchPeak.h"

#include "csv/CsvLoading.h"
#include "table/CellTable.h"
#include "table/FindCells.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 3;
// No cell holds it; its "i" has no letter beyond ASCII folding to it, but
// its first letter stands in many cells.
const char* const Absent = "not in any cell";

double best(const std::function<void()>& work)
{
    double least = 1e9;
    for (int run = 0; run < Runs; ++run)
        least = std::min(least, seconds(work));
    return least;
}

// The file read through the page cache in blocks of a megabyte, as `cat`
// to /dev/null reads it, into `whole` when given.
std::size_t readFile(const std::string& path, std::string* whole)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "cannot open " + path);
    std::vector<char> block(1 << 20);
    std::size_t total = 0;
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;) {
        if (whole)
            std::memcpy(whole->data() + total, block.data(), static_cast<std::size_t>(got));
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_find <data.csv>\n");
        return 2;
    }
    const std::string path = argv[1];
    const BenchExpectation expect = readExpectation(path);
    QCoreApplication app(argc, argv);

    std::size_t size = 0;
    const double cat = best([&] { size = readFile(path, nullptr); });
    figure("limit: the file read through the page cache (cat)", cat, "s", "", true);
    std::string bytes(size, '\0');
    check(readFile(path, &bytes) == size, "the file changed while it was read");
    const void* found = nullptr;
    const double scan = best([&] { found = std::memchr(bytes.data(), '\x01', bytes.size()); });
    check(found == nullptr, "the generator's file holds a byte 1");
    figure("limit: one memchr pass over the file's bytes in memory", scan, "s", "", true);
    const double megabytes = static_cast<double>(size) / 1e6;
    std::printf("(%.0f MB: %.1f GB/s read, %.1f GB/s memchr)\n", megabytes, megabytes / cat / 1000,
                megabytes / scan / 1000);
    bytes = {};

    CellTable table;
    loadCsvTable(table, path, ',');
    check(table.rowCount() == expect.rows && table.colCount() == expect.cols, "the table was not read whole");
    const std::string cells = std::to_string(static_cast<std::int64_t>(table.rowCount()) * table.colCount());
    const double ownBefore = statusBytes("RssAnon:");

    double times[2] = {};
    for (bool matchCase : {true, false}) {
        std::optional<CellMatch> match;
        times[matchCase ? 0 : 1] =
            best([&] { match = findNextCell(table, QString::fromLatin1(Absent), matchCase); });
        check(!match, "a search found a text that no cell holds");
        figure(std::string("find next, no match, ") + cells + " cells, match case " + (matchCase ? "on" : "off"),
               times[matchCase ? 0 : 1], "s", "", true);
    }
    const double ratio = times[1] / times[0];
    figure("ratio: find next case folded / match case", ratio, "x", "goal <= 2", ratio <= 2);
    // What the passes keep once they are over: the texts made for rows that
    // double a quote must not stay behind for every such row.
    figure("find next: own memory the finds left (RssAnon) / file size",
           (statusBytes("RssAnon:") - ownBefore) / static_cast<double>(size), "x", "", true);

    // The same scans find a text in the last cell, in either case.
    const int lastCol = table.colCount() - 1, lastRow = table.rowCount() - 1;
    table.setCell(lastCol, lastRow, "the NEEDLE here");
    for (bool matchCase : {true, false}) {
        const std::optional<CellMatch> match =
            findNextCell(table, QString::fromLatin1(matchCase ? "NEEDLE" : "needle"), matchCase);
        check(match && match->cell == (GridCoord{lastCol, lastRow}) && match->position == 4,
              "find did not reach the last cell");
    }
    return 0;
}
