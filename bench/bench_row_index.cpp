// The row index against the machine's limits on the generator's file: a
// pass of memchr over the mapped bytes (the least any look at every byte
// costs), then the quote-aware index of row starts on one core and on two,
// its resident memory, and its row count and width checked against what the
// generator recorded; then the other steps of an open that reads rows where
// they lie: the private copy of the file, the check of UTF-8, and the rows
// made over the index.
//
//   bench_row_index <data.csv> [--runs n]

#include "BenchChecks.h"
#include "BenchData.h"

#include "csv/CsvLoading.h"
#include "csv/RowIndex.h"
#include "files/FileSnapshot.h"
#include "table/RowStore.h"
#include "text/Transcoding.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// A figure of /proc/self/status ("RssAnon", "RssFile"), in bytes.
double statusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key + ":"))
            return std::atof(line.c_str() + key.size() + 1) * 1024;
    return 0;
}

// Resident memory of the process now, in bytes.
double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

double best(int runs, const std::function<void()>& work)
{
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i)
        fastest = std::min(fastest, seconds(work));
    return fastest;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_row_index <data.csv> [--runs n]\n");
        return 2;
    }
    const std::string path = argv[1];
    int runs = 3;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    const BenchExpectation expected = readExpectation(path);

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "cannot open " + path);
    struct stat st {};
    check(::fstat(fd, &st) == 0 && st.st_size > 0, "cannot read the size of " + path);
    const auto size = static_cast<std::size_t>(st.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    check(mapped != MAP_FAILED, "cannot map " + path);
    ::close(fd);
    const std::string_view text(static_cast<const char*>(mapped), size);
    std::printf("file %s: %.1f MB, %lld rows, best of %d\n", path.c_str(), size / 1e6,
                static_cast<long long>(expected.rows), runs);

    std::size_t lineFeeds = 0;
    const double memchrPass = best(runs, [&] {
        lineFeeds = 0;
        for (const char* p = text.data(), *end = p + size;
             (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
             ++p)
            ++lineFeeds;
    });
    figure("limit: memchr pass over the mapped file", size / memchrPass / 1e6, "MB/s", "", true);

    const auto checkIndex = [&](const RowIndex& index) {
        check(index.rowCount() == static_cast<std::size_t>(expected.rows),
              "the index holds " + std::to_string(index.rowCount()) + " rows");
        check(index.colCount() == expected.cols, "the index's widest row has " +
                                                     std::to_string(index.colCount()) + " fields");
    };
    for (bool bothCores : {false, true}) {
        const std::int64_t cut = bothCores ? CutBySize : NoCut;
        const double took = best(runs, [&] { checkIndex(RowIndex::build(text, ',', WorkProgress::unwatched(), cut)); });
        const std::string cores = bothCores ? ", two cores" : ", one core";
        figure("row index: quote-aware scan of row starts" + cores, took, "s", "", true);
        figure("row index: speed" + cores, size / took / 1e6, "MB/s", "", true);
    }
    const double before = residentBytes();
    const RowIndex kept = RowIndex::build(text, ',');
    const double indexBytes = residentBytes() - before;
    checkIndex(kept);
    figure("row index: resident memory beyond the mapped file / file size", indexBytes / size, "x", "", true);

    const FileInputStream file(path);
    const double copied = best(runs, [&] { check(FileSnapshot::take(file, path)->bytes() == text, "the copy differs"); });
    figure("open step: private copy of the file (FileSnapshot)", copied, "s", "", true);
    const double checked = best(runs, [&] {
        Utf8Check utf8;
        utf8.feed(text);
        check(utf8.finish(), "the file reads as no UTF-8");
    });
    figure("open step: check of UTF-8", checked, "s", "", true);
    const double made = best(runs, [&] {
        const RowStore rows = RowStore::overFile(nullptr, text, kept, ',');
        check(rows.rowCount() == static_cast<int>(expected.rows), "the store holds other rows");
    });
    figure("open step: rows made over the index (RowStore::overFile)", made, "s", "", true);

    // A whole open, as the editor makes it, and what it holds afterwards:
    // its own memory, and the pages of the copy that it maps.
    ::munmap(mapped, size);
    const double anonBefore = statusBytes("RssAnon"), fileBefore = statusBytes("RssFile");
    CsvFileRows opened;
    const double openTook = seconds([&] { opened = readCsvFile(path, ','); });
    check(opened.rowCount == static_cast<int>(expected.rows), "the open gave other rows");
    figure("open (readCsvFile): copy, index, check and rows", openTook, "s", "", true);
    figure("open: own memory after it (RssAnon) / file size", (statusBytes("RssAnon") - anonBefore) / size, "x",
           "", true);
    figure("open: mapped pages of the copy (RssFile) / file size", (statusBytes("RssFile") - fileBefore) / size,
           "x", "", true);
    return 0;
}
