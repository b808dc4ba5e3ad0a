// A file larger than the memory this process may use: it opens, its last row
// is read, Find Next without a match goes over every cell, one cell is
// edited, and the table is saved to a new file that must be the old one byte
// for byte outside the edited row.
//
//   bench_huge <data.csv>
//
// The memory is the machine's, or a memory control group's limit when the
// process runs inside one (bench/run makes one below the file's size when
// the disk cannot hold a file larger than the machine's memory three times:
// the file, the private copy the open makes and the saved file). Exits
// non-zero when a result is wrong, or when the file fits in that memory.

#include "BenchChecks.h"
#include "BenchData.h"
#include "BenchPeak.h"

#include "document/TableDocument.h"
#include "table/FindCells.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The limit of the memory control group the process is in (v2, then v1),
// or 0 for none.
double groupLimit()
{
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        const auto first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        std::string file;
        if (controllers.empty())
            file = "/sys/fs/cgroup" + path + "/memory.max";
        else if (controllers == "memory")
            file = "/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes";
        else
            continue;
        std::ifstream limit(file);
        double bytes = 0;
        if (limit >> bytes && bytes > 0 && bytes < 1e18)
            return bytes;
    }
    return 0;
}

double machineMemory()
{
    std::ifstream info("/proc/meminfo");
    std::string key;
    double kilobytes = 0;
    while (info >> key >> kilobytes)
        if (key == "MemTotal:")
            return kilobytes * 1024;
    fail("no MemTotal in /proc/meminfo");
}

std::int64_t fileSize(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "cannot open " + path);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return size;
}

// Whether the files hold the same `length` bytes at `a` and at `b`, read a
// few megabytes at a time.
bool sameBytes(int fa, std::int64_t a, int fb, std::int64_t b, std::int64_t length)
{
    constexpr std::size_t Step = 8 << 20;
    std::vector<char> x(Step), y(Step);
    while (length > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(length, Step));
        if (::pread(fa, x.data(), want, a) != static_cast<ssize_t>(want) ||
            ::pread(fb, y.data(), want, b) != static_cast<ssize_t>(want) ||
            std::memcmp(x.data(), y.data(), want) != 0)
            return false;
        a += static_cast<std::int64_t>(want);
        b += static_cast<std::int64_t>(want);
        length -= static_cast<std::int64_t>(want);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_huge <data.csv>\n");
        return 2;
    }
    const std::string path = argv[1];
    const BenchExpectation expect = readExpectation(path);
    QCoreApplication app(argc, argv);

    const double size = static_cast<double>(fileSize(path));
    const double group = groupLimit(), machine = machineMemory();
    const double memory = group > 0 ? std::min(group, machine) : machine;
    std::printf("(file %.2f GB; memory %.2f GB, %s)\n", size / 1e9, memory / 1e9,
                group > 0 && group < machine ? "the control group's limit" : "the machine's");
    check(size > memory, "the file fits in memory: this would be no run beyond it");

    TableDocument document;
    const double open = seconds([&] { check(document.open(QString::fromStdString(path)), "the open read nothing"); });
    const CellTable& table = document.table();
    check(table.rowCount() == expect.rows && table.colCount() == expect.cols, "the table was not read whole");
    figure("open", open, "s", "", true);
    figure("resident after the open / memory", statusBytes("VmRSS:") / memory, "x", "", true);

    const int lastRow = table.rowCount() - 1;
    std::size_t lastBytes = 0;
    const double last = seconds([&] {
        for (int col = 0; col < table.colCount(); ++col)
            lastBytes += table.cell(col, lastRow).size();
    });
    check(lastBytes > 0, "the last row read empty");
    figure("read the last row", last * 1000, "ms", "", true);

    std::optional<CellMatch> match;
    const double find = seconds([&] { match = findNextCell(table, QStringLiteral("not in any cell"), true); });
    check(!match, "a search found a text that no cell holds");
    figure("find next, no match, every cell, match case", find, "s", "", true);

    // The edited row's place in the file, taken before the edit makes it a
    // row of the store's own.
    const int row = table.rowCount() / 2;
    const std::string_view first = table.rows().fileRowBytes(0), edited = table.rows().fileRowBytes(row);
    check(!first.empty() && !edited.empty(), "the rows are not read where they lie");
    const std::int64_t before = edited.data() - first.data();
    const auto oldLength = static_cast<std::int64_t>(edited.size());
    document.history().setCell(0, row, "edited by bench_huge", TableCommand::Typing);

    const std::string saved = path + ".saved";
    const double save = seconds([&] { document.write(QString::fromStdString(saved)); });
    figure("save to a new file", save, "s", "", true);
    figure("save throughput", size / save / 1e9, "GB/s", "", true);
    figure("peak resident / memory", statusBytes("VmHWM:") / memory, "x", "", true);

    const std::int64_t savedSize = fileSize(saved);
    const std::int64_t after = static_cast<std::int64_t>(size) - before - oldLength;
    const int fa = ::open(path.c_str(), O_RDONLY | O_CLOEXEC), fb = ::open(saved.c_str(), O_RDONLY | O_CLOEXEC);
    check(fa >= 0 && fb >= 0, "cannot read the files back");
    check(savedSize > before + after, "the saved file is too short");
    check(sameBytes(fa, 0, fb, 0, before), "the rows before the edited one changed");
    check(sameBytes(fa, before + oldLength, fb, savedSize - after, after), "the rows after the edited one changed");
    std::string row0(static_cast<std::size_t>(savedSize - after - before), '\0');
    check(::pread(fb, row0.data(), row0.size(), before) == static_cast<ssize_t>(row0.size()) &&
              row0.rfind("edited by bench_huge,", 0) == 0,
          "the edited row was not written");
    ::close(fa);
    ::close(fb);
    ::unlink(saved.c_str());
    std::printf("saved byte for byte outside the edited row\n");
    return 0;
}
