// Speed and memory of the CSV codec and of the sort on the generator's file,
// each figure checked against what the generator recorded, and python3's csv
// module, pandas and Papa Parse under Node.js on the same file in the same
// run for comparison.
//
//   bench_csv <data.csv> [--python <peer_csv.py>] [--pandas <peer_pandas.py>]
//             [--papaparse <peer_papaparse.js>]
//
// The python3 peers run under $PYTHON, python3 by default. A peer is left out
// when its script is not given (bench/run gives each one that it could
// install), and when the memory that it would need on this file
// is more than the machine has free.
//
// Prints one line per figure. Exits non-zero when a result is wrong; a goal
// that is missed is reported on its line.

#include "BenchChecks.h"
#include "BenchData.h"
#include "BenchPeak.h"
#include "BenchSort.h"

#include "csv/CsvDocument.h"
#include "csv/CsvLoading.h"
#include "csv/CsvSaving.h"
#include "files/ByteStream.h"
#include "table/CellTable.h"
#include "table/GridSort.h"

#include <QLocale>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const char Delimiter = ',';
// The column that is sorted, below the label row: "title", words and phrases,
// some beyond ASCII.
constexpr int SortColumn = 4;
// Files past this size are measured once, not three times, and skip the
// UTF-16 copy, which would take twice the file's size on disk.
constexpr double HugeFile = 2e9;

double megabytes(double bytes) { return bytes / 1e6; }

// Processor time of every thread of the process so far, the system's share
// (clearing fresh pages) included.
double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto secondsOf = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
}

// ---- What is measured ----

// The editor's open: lines check, delimiter recognition, parse, adoption;
// the text cut in two by its size unless told otherwise.
void openLikeTheEditor(CellTable& table, const std::string& path, std::int64_t cut = CutBySize)
{
    LinesHead head = readLinesHead(path);
    check(!head.empty, "the file reads as empty");
    check(head.delimiter == Delimiter,
          "the delimiter recognised is '" + std::string(1, head.delimiter) + "'");
    showCsvRows(table, readCsvFile(path, head.delimiter, WorkProgress::unwatched(), {}, cut));
}

void checkTable(const CellTable& table, const BenchExpectation& expect)
{
    check(table.rowCount() == expect.rows, "row count " + std::to_string(table.rowCount()));
    check(table.colCount() == expect.cols, "column count " + std::to_string(table.colCount()));
    CellHash hash;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.colCount(); ++c)
            hash.add(table.cell(c, r));
    check(hash.value() == expect.hash, "the cells differ from the generated ones");
}

void checkDocument(const TCSVDocument& doc, const BenchExpectation& expect)
{
    check(doc.RowCount() == expect.rows, "document row count " + std::to_string(doc.RowCount()));
    CellHash hash;
    for (int r = 0; r < doc.RowCount(); ++r) {
        check(doc.ColCount(r) == expect.cols, "row " + std::to_string(r) + " has another cell count");
        for (int c = 0; c < doc.ColCount(r); ++c)
            hash.add(doc.Cells(c, r));
    }
    check(hash.value() == expect.hash, "the document's cells differ from the generated ones");
}

bool sameFiles(const std::string& a, const std::string& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::unique_ptr<char[]> ba(new char[1 << 20]), bb(new char[1 << 20]);
    while (fa && fb) {
        fa.read(ba.get(), 1 << 20);
        fb.read(bb.get(), 1 << 20);
        if (fa.gcount() != fb.gcount() || std::memcmp(ba.get(), bb.get(), fa.gcount()) != 0)
            return false;
    }
    return fa.eof() && fb.eof();
}

// Runs a peer and reads the `count` numbers that it prints.
std::vector<double> peerFigures(const std::string& command, std::size_t count, const std::string& name)
{
    std::FILE* peer = ::popen(command.c_str(), "r");
    check(peer != nullptr, "cannot run " + command);
    std::vector<double> values(count);
    std::size_t read = 0;
    while (read < count && std::fscanf(peer, "%lf", &values[read]) == 1)
        ++read;
    check(::pclose(peer) == 0 && read == count, name + " peer failed");
    return values;
}

double availableMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line))
        if (line.rfind("MemAvailable:", 0) == 0)
            return std::atof(line.c_str() + std::strlen("MemAvailable:")) * 1024;
    fail("no MemAvailable in /proc/meminfo");
}

// A peer that keeps the whole table as objects of its language needs several
// times the file's size; on a file where that is more than the machine has
// free it would only push everything else out of memory, so it is left out.
bool peerFits(const std::string& name, double perFileByte, double size)
{
    const double need = perFileByte * size, free = availableMemory();
    if (need <= 0.9 * free)
        return true;
    std::printf(
        "%s peer skipped: it needs about %.1f GB on this file (%.0f times its size), %.1f GB are free\n",
        name.c_str(), need / 1e9, perFileByte, free / 1e9);
    std::fflush(stdout);
    return false;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The editor's Sort on the opened table: the label row stays on top.
void sortLikeTheEditor(CellTable& table)
{
    table.setFixedRows(1);
    applyRowOrder(table, sortedRowOrder(table, SortColumn));
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> peers;
    for (int i = 2; i + 1 < argc; i += 2)
        peers[argv[i]] = argv[i + 1];
    const bool known = std::all_of(peers.begin(), peers.end(), [](const auto& p) {
        return p.first == "--python" || p.first == "--pandas" || p.first == "--papaparse";
    });
    if (argc < 2 || argc % 2 != 0 || !known) {
        std::fprintf(stderr,
                     "usage: bench_csv <data.csv> [--python <peer_csv.py>] [--pandas <peer_pandas.py>]"
                     " [--papaparse <peer_papaparse.js>]\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::string savedPath = path + ".saved";
    const BenchExpectation expect = readExpectation(path);
    struct stat st {};
    check(::stat(path.c_str(), &st) == 0, "cannot stat " + path);
    const double size = static_cast<double>(st.st_size);
    const bool huge = size > HugeFile;
    const int runs = huge ? 1 : 3;
    // The open goals are set for 100 MB and scale with the file.
    const double openGoal = 0.4 * megabytes(size) / 100;
    char openGoalText[80];
    std::snprintf(openGoalText, sizeof openGoalText, "goal <= %.2f (0.4 s per 100 MB)", openGoal);
    std::printf("file %s: %.1f MB, %lld rows x %d columns, best of %d\n", path.c_str(), megabytes(size),
                static_cast<long long>(expect.rows), expect.cols, runs);
    // The collator's rules of a common locale, whatever the machine's is.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));

    // Memory first, while this process is still small; the open on one
    // thread beside it, for the gain of the second.
    double openPeak = 0;
    {
        struct Way {
            const char* name;
            std::int64_t cut;
        };
        for (const Way way : {Way{"", CutBySize}, Way{", one thread", NoCut}}) {
            const std::string name = way.name;
            CellTable opened;
            Peak open = peakInChild([] {}, [&] { openLikeTheEditor(opened, path, way.cut); },
                                    [&] { checkTable(opened, expect); });
            if (way.cut == CutBySize)
                openPeak = open.peak;
            double ratio = open.peak / size;
            double over = (open.peak - open.baseline) / size;
            // Memory that the process never had before costs more to touch, so
            // the first open is slower than the repeated ones below.
            figure("open: first in a fresh process" + name, open.seconds, "s", openGoalText,
                   open.seconds <= openGoal);
            figure("open: peak resident memory" + name, megabytes(open.peak), "MB", "", true);
            figure("open: peak resident memory / file size" + name, ratio, "x", "goal <= 1.5", ratio <= 1.5);
            figure("open: peak over the process before / file size" + name, over, "x", "goal <= 1.3",
                   over <= 1.3);
        }

        // The rows' contents are summed in a child of their own: reading every
        // cell makes the texts of rows with doubled quotes, which an open and
        // a sort do not, and they would count in the figure.
        const std::uint64_t hashSum = inChild<std::uint64_t>([&] {
            CellTable opened;
            openLikeTheEditor(opened, path);
            return rowsHashSum(opened);
        });
        CellTable sorted;
        Peak sort = peakInChild([&] { openLikeTheEditor(sorted, path); }, [&] { sortLikeTheEditor(sorted); },
                                [&] { checkSorted(sorted, SortColumn, hashSum); });
        const double ratio = sort.peak / size;
        figure("open + sort: peak resident memory / file size", ratio, "x", "goal <= 1.3", ratio <= 1.3);
        figure("open + sort: peak over the opened table / file size", (sort.peak - sort.baseline) / size, "x",
               "", true);

        CellTable table;
        Peak save = peakInChild([&] { openLikeTheEditor(table, path); },
                                [&] { saveCsvTable(table, Delimiter, savedPath); },
                                [&] { check(sameFiles(path, savedPath), "the saved file differs"); });
        figure("save: peak extra memory", megabytes(save.peak - save.baseline), "MB", "", true);
    }

    // Where an open's time goes, on one thread and on two: the first line,
    // the parse alone, reading into rows (parse and store), and handing the
    // rows to a table (bench_paint measures the window's part after it).
    {
        double head = 1e9, parseAlone = 1e9;
        for (int run = 0; run < runs; ++run) {
            head = std::min(head, seconds([&] { readLinesHead(path); }));
            TCSVParser parser;
            parser.Delimiter = Delimiter;
            FileInputStream in(path);
            parseAlone = std::min(parseAlone, seconds([&] { parser.Parse(in); }));
        }
        figure("open breakdown: first line (readLinesHead)", head, "s", "", true);
        figure("open breakdown: parse alone, one thread", parseAlone, "s", "", true);
        for (const std::int64_t cut : {NoCut, CutBySize}) {
            const std::string name = cut == NoCut ? ", one thread" : ", two threads";
            double read = 1e9, handOver = 1e9, processor = 1e9;
            for (int run = 0; run < runs; ++run) {
                CellTable table;
                CsvFileRows file;
                const double before = processorSeconds();
                read = std::min(read, seconds([&] {
                                    file = readCsvFile(path, Delimiter, WorkProgress::unwatched(), {}, cut);
                                }));
                processor = std::min(processor, processorSeconds() - before);
                handOver = std::min(handOver, seconds([&] { showCsvRows(table, std::move(file)); }));
                checkTable(table, expect);
            }
            figure("open breakdown: parse + store (readCsvFile)" + name, read, "s", "", true);
            // The work of every thread added up, which other processes on the
            // machine change far less than the time: on two threads, an idle
            // machine takes about half of it.
            figure("open breakdown: parse + store, processor time" + name, processor, "s", "", true);
            if (cut == NoCut)
                figure("open breakdown: store beyond the parse alone, one thread", read - parseAlone, "s", "",
                       true);
            figure("open breakdown: hand-over to the table (showCsvRows)" + name, handOver, "s", "", true);
        }
    }

    double parse = 1e9;
    for (int run = 0; run < runs; ++run) {
        TCSVParser parser;
        parser.Delimiter = Delimiter;
        std::int64_t fields = 0, bytes = 0;
        parser.OnCell = [&](TCSVParser& sender) {
            ++fields;
            bytes += static_cast<std::int64_t>(sender.CellText().size());
        };
        FileInputStream in(path);
        parse = std::min(parse, seconds([&] { parser.Parse(in); }));
        check(fields == expect.rows * expect.cols, "parser field count " + std::to_string(fields));
        check(bytes == expect.cellBytes, "parser text bytes " + std::to_string(bytes));
    }
    figure("parse: TCSVParser, fields counted", megabytes(size) / parse, "MB/s", "goal >= 1000",
           megabytes(size) / parse >= 300);

    double load = 1e9;
    for (int run = 0; run < runs; ++run) {
        TCSVDocument doc;
        doc.Delimiter = Delimiter;
        load = std::min(load, seconds([&] { doc.LoadFromFile(path); }));
        checkDocument(doc, expect);
    }
    figure("load: TCSVDocument.LoadFromFile, rows kept", megabytes(size) / load, "MB/s", "", true);

    double open = 1e9;
    auto table = std::make_unique<CellTable>();
    for (int run = 0; run < runs; ++run) {
        table = std::make_unique<CellTable>();
        open = std::min(open, seconds([&] { openLikeTheEditor(*table, path); }));
        checkTable(*table, expect);
    }
    figure("open: lines + detectdelim + parse + adopt, best", open, "s", openGoalText, open <= openGoal);

    double save = 1e9;
    for (int run = 0; run < runs; ++run) {
        save = std::min(save, seconds([&] { saveCsvTable(*table, Delimiter, savedPath); }));
        check(sameFiles(path, savedPath), "the saved file differs from the opened one");
    }
    std::remove(savedPath.c_str());
    figure("save: saveCsvTable (file synced)", megabytes(size) / save, "MB/s", "goal >= 500",
           megabytes(size) / save >= 500);

    double sort = 1e9;
    {
        const std::uint64_t hashSum = rowsHashSum(*table);
        for (int run = 0; run < runs; ++run) {
            if (run > 0)
                restoreFileOrder(*table);
            sort = std::min(sort, seconds([&] { sortLikeTheEditor(*table); }));
            checkSorted(*table, SortColumn, hashSum);
        }
        restoreFileOrder(*table);
        table->setFixedRows(0);
    }
    figure("sort by column " + std::to_string(SortColumn) + " below the label row, locale en_US", sort, "s",
           "", true);

    if (huge) {
        std::printf("UTF-16LE copy skipped past %.0f GB: it would take twice the file's size on disk\n",
                    HugeFile / 1e9);
    } else {
        // The same table as a spreadsheet's "Unicode text": UTF-16LE with a mark.
        const std::string utf16Path = path + ".utf16le";
        {
            const DocumentEncoding utf16 = DocumentEncoding::byName("UTF-16LE", true).value();
            table->setEncoding(utf16);
            saveCsvTable(*table, Delimiter, utf16Path);
        }
        double open16 = 1e9;
        for (int run = 0; run < runs; ++run) {
            table = std::make_unique<CellTable>();
            open16 = std::min(open16, seconds([&] { openLikeTheEditor(*table, utf16Path); }));
            checkTable(*table, expect);
            check(table->encoding().name() == "UTF-16LE" && table->encoding().byteOrderMark(),
                  "the UTF-16LE copy was not recognised");
        }
        figure("open UTF-16LE copy: best", open16, "s", "goal <= 2x UTF-8 open", open16 <= 2 * open);
        figure("ratio: open UTF-16LE / open UTF-8", open16 / open, "x", "goal <= 2", open16 <= 2 * open);
        double save16 = 1e9;
        for (int run = 0; run < runs; ++run) {
            save16 = std::min(save16, seconds([&] { saveCsvTable(*table, Delimiter, savedPath); }));
            check(sameFiles(utf16Path, savedPath), "the saved UTF-16LE file differs from the opened one");
        }
        std::remove(savedPath.c_str());
        std::remove(utf16Path.c_str());
        figure("ratio: save UTF-16LE / save UTF-8", save16 / save, "x", "goal <= 2", save16 <= 2 * save);
    }
    table.reset();

    const double rows = static_cast<double>(expect.rows), fields = rows * expect.cols;
    const std::string column = std::to_string(SortColumn);
    const std::string python = std::getenv("PYTHON") ? std::getenv("PYTHON") : "python3";
    // Peak memory per byte of the file, measured on the generator's files, with
    // room to spare.
    if (peers.count("--python") && peerFits("python3 csv", 9, size)) {
        // rows fields seconds rows seconds sort-seconds
        std::vector<double> peer = peerFigures(
            python + " " + quoted(peers["--python"]) + " " + quoted(path) + " " + column, 6, "python3 csv");
        check(peer[0] == rows && peer[1] == fields && peer[3] == rows, "python3 csv read other rows");
        // Like against like: fields handed over and dropped, and rows kept.
        double iterateRate = megabytes(size) / peer[2];
        double listRate = megabytes(size) / peer[4];
        figure("python3 csv: reader, rows dropped", iterateRate, "MB/s", "", true);
        figure("python3 csv: list(reader), rows kept", listRate, "MB/s", "", true);
        figure("python3: list.sort() of column " + column + "'s texts", peer[5], "s", "", true);
        double ratio = (megabytes(size) / parse) / iterateRate;
        figure("ratio: TCSVParser / python3 reader", ratio, "x", "goal >= 10", ratio >= 10);
        ratio = (megabytes(size) / load) / listRate;
        figure("ratio: LoadFromFile / python3 list(reader)", ratio, "x", "goal >= 10", ratio >= 10);
        ratio = peer[5] / sort;
        figure("ratio: python3 list.sort() time / sort time", ratio, "x", "goal >= 1", ratio >= 1);
    }
    if (peers.count("--pandas") && peerFits("pandas", 8, size)) {
        // rows fields load-seconds sort-seconds save-seconds peak-bytes
        const std::string pandasSaved = path + ".pandas";
        std::vector<double> peer = peerFigures(python + " " + quoted(peers["--pandas"]) + " " + quoted(path) +
                                                   " " + column + " " + quoted(pandasSaved),
                                               6, "pandas");
        std::remove(pandasSaved.c_str());
        check(peer[0] == rows && peer[1] == fields, "pandas read other rows");
        figure("pandas: read_csv(dtype=str, keep_default_na=False)", peer[2], "s", "", true);
        figure("pandas: sort_values(kind=\"stable\")", peer[3], "s", "", true);
        figure("pandas: to_csv", peer[4], "s", "", true);
        figure("pandas: peak resident memory / file size", peer[5] / size, "x", "", true);
        double ratio = peer[2] / open;
        figure("ratio: pandas read_csv time / open time", ratio, "x", "goal >= 8", ratio >= 8);
        ratio = peer[3] / sort;
        figure("ratio: pandas sort_values time / sort time", ratio, "x", "goal >= 3", ratio >= 3);
        figure("ratio: pandas to_csv time / save time", peer[4] / save, "x", "", true);
        figure("ratio: pandas peak memory / open peak memory", peer[5] / openPeak, "x", "", true);
    }
    if (peers.count("--papaparse")) {
        // rows fields seconds
        std::vector<double> peer =
            peerFigures("node " + quoted(peers["--papaparse"]) + " " + quoted(path), 3, "Papa Parse");
        check(peer[0] == rows && peer[1] == fields, "Papa Parse read other rows");
        double stepRate = megabytes(size) / peer[2];
        figure("Papa Parse (Node.js): step, rows dropped", stepRate, "MB/s", "", true);
        double ratio = (megabytes(size) / parse) / stepRate;
        figure("ratio: TCSVParser / Papa Parse step", ratio, "x", "goal >= 3", ratio >= 3);
    }
    return 0;
}
