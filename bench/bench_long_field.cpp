// Opening a file that is one very long field against opening as many bytes
// of short rows: the time and peak memory of each, and the ratio of the
// times. A long field must cost about what the same bytes cost in short rows.
//
//   bench_long_field <data-folder> [megabytes]     megabytes defaults to 256
//
// Makes both files in the folder when they are missing. Prints one line per
// figure. Exits non-zero when a result is wrong; a goal that is missed is
// reported on its line.

#include "BenchChecks.h"
#include "BenchPeak.h"

#include "csv/CsvLoading.h"
#include "table/CellTable.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int Runs = 3;

// The long field is quoted and holds delimiters and doubled quotes, so that
// it takes the parser's slowest path; it has no line break, so the file is
// one line, which the delimiter recognition reads whole.
const std::string LongUnit =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit; sed do \"\"eiusmod\"\" tempor, ut labore. ";
const std::string LongUnitText =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit; sed do \"eiusmod\" tempor, ut labore. ";
// About the size and shape of the generator's rows.
const std::string ShortRow =
    "20260105,Vienna,\"Kaiser, Franz\",3.25,,lorem ipsum dolor,42,true,\"say \"\"hi\"\"\",-17.5e3\r\n";
constexpr int ShortRowFields = 10;

struct Sample {
    std::string path;
    std::int64_t rows = 0;
    int cols = 0;
    std::int64_t firstCellBytes = 0;
};

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void writeRepeated(const std::string& path, const std::string& head, const std::string& unit, std::int64_t units,
                   const std::string& tail)
{
    std::string block;
    while (block.size() < (std::size_t{1} << 20))
        block += unit;
    const std::int64_t perBlock = static_cast<std::int64_t>(block.size() / unit.size());
    std::ofstream out(path + ".part", std::ios::binary);
    out << head;
    for (std::int64_t left = units; left > 0; left -= perBlock)
        out.write(block.data(), static_cast<std::streamsize>(unit.size() * std::min(left, perBlock)));
    out << tail;
    check(static_cast<bool>(out.flush()), "cannot write " + path);
    out.close();
    check(std::rename((path + ".part").c_str(), path.c_str()) == 0, "cannot name " + path);
}

Sample longField(const std::string& folder, std::int64_t bytes)
{
    const std::int64_t units = bytes / static_cast<std::int64_t>(LongUnit.size());
    Sample s{folder + "/long-field-" + std::to_string(bytes >> 20) + "mb.csv", 1, 1,
             units * static_cast<std::int64_t>(LongUnitText.size())};
    if (!exists(s.path)) {
        std::printf("generating %s\n", s.path.c_str());
        writeRepeated(s.path, "\"", LongUnit, units, "\"\r\n");
    }
    return s;
}

Sample shortRows(const std::string& folder, std::int64_t bytes)
{
    const std::int64_t rows = bytes / static_cast<std::int64_t>(ShortRow.size());
    Sample s{folder + "/short-rows-" + std::to_string(bytes >> 20) + "mb.csv", rows, ShortRowFields, 8};
    if (!exists(s.path)) {
        std::printf("generating %s\n", s.path.c_str());
        writeRepeated(s.path, "", ShortRow, rows, "");
    }
    return s;
}

// The editor's open: lines check, delimiter recognition, parse, adoption.
void open(CellTable& table, const Sample& s)
{
    LinesHead head = readLinesHead(s.path);
    check(!head.empty, "the file reads as empty");
    check(head.delimiter == ',', "the delimiter recognised is '" + std::string(1, head.delimiter) + "'");
    loadCsvTable(table, s.path, head.delimiter);
}

void verify(const CellTable& table, const Sample& s)
{
    check(table.rowCount() == s.rows, s.path + ": row count " + std::to_string(table.rowCount()));
    check(table.colCount() == s.cols, s.path + ": column count " + std::to_string(table.colCount()));
    check(static_cast<std::int64_t>(table.cell(0, 0).size()) == s.firstCellBytes, s.path + ": first cell's length");
    if (s.rows == 1)
        check(table.cell(0, 0).substr(0, LongUnitText.size()) == LongUnitText &&
                  table.cell(0, 0).substr(table.cell(0, 0).size() - LongUnitText.size()) == LongUnitText,
              s.path + ": the long field's text");
    else
        check(table.cell(2, s.rows - 1) == "Kaiser, Franz", s.path + ": the last row's text");
}

// The best of a few opens, each in a fresh process.
Peak measure(const Sample& s)
{
    Peak best{0, 0, 1e9};
    for (int run = 0; run < Runs; ++run) {
        CellTable table;
        Peak p = peakInChild([] {}, [&] { open(table, s); }, [&] { verify(table, s); });
        best.seconds = std::min(best.seconds, p.seconds);
        best.peak = std::max(best.peak, p.peak);
    }
    return best;
}


} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_long_field <data-folder> [megabytes]\n");
        return 2;
    }
    const std::int64_t bytes = (argc == 3 ? std::atoll(argv[2]) : 256) << 20;
    check(bytes > 0, "the size must be positive");
    const Sample rows = shortRows(argv[1], bytes);
    const Sample field = longField(argv[1], bytes);
    std::printf("one %lld MB field against %lld MB of %lld short rows\n", static_cast<long long>(bytes >> 20),
                static_cast<long long>(bytes >> 20), static_cast<long long>(rows.rows));

    const Peak r = measure(rows);
    const Peak f = measure(field);
    const double mb = static_cast<double>(bytes) / 1e6;
    figure("open short rows: best", r.seconds, "s", "", true);
    figure("open short rows: peak resident memory / file size", r.peak / 1e6 / mb, "x", "", true);
    figure("open one long field: best", f.seconds, "s", "", true);
    figure("open one long field: peak resident memory / file size", f.peak / 1e6 / mb, "x", "goal <= 1.5",
           f.peak / 1e6 / mb <= 1.5);
    const double ratio = f.seconds / r.seconds;
    figure("ratio: long field / short rows", ratio, "x", "goal <= 1.5", ratio <= 1.5);
    return 0;
}
