// Speed of the sort at the core, on one or more of the generator's files:
// the order (keys and sorting) and the move of the rows into it, each
// checked for order, stability and the rows' contents, and how the time
// grows from one file to the next. python3's list.sort of the same column
// is the peer when its script is given.
//
//   bench_sort <data.csv>... [--python <peer_sort.py>] [--runs <n>]
//
// bench_editing measures the sort as the window runs it on the 1,000,000-row
// file; this one leaves the window out, so that a file of 10,000,000 rows
// takes seconds rather than minutes, and shows where the time goes.
//
// Prints one line per figure. Exits non-zero when a result is wrong; a goal
// that is missed is reported on its line.

#include "BenchChecks.h"
#include "BenchData.h"

#include "csv/CsvLoading.h"
#include "table/CellTable.h"
#include "table/GridSort.h"
#include "text/TextCodec.h"

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>
#include <QProcess>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int runs = 3;
constexpr int SortColumn = 4; // "title": words and phrases, some beyond ASCII

// Column 0 holds each data row's number (the label row holds "id"), so the
// file's order can be restored between runs.
void restoreFileOrder(CellTable& table)
{
    std::vector<int> order(static_cast<std::size_t>(table.rowCount() - 1));
    for (int r = 1; r < table.rowCount(); ++r)
        order[static_cast<std::size_t>(std::stoi(std::string(table.cell(0, r)))) - 1] = r;
    table.reorderRows(1, order);
}

std::uint64_t rowsHashSum(const CellTable& table)
{
    std::uint64_t sum = 0;
    for (int r = 0; r < table.rowCount(); ++r) {
        CellHash hash;
        for (int c = 0; c < table.colCount(); ++c)
            hash.add(table.cell(c, r));
        sum += hash.value();
    }
    return sum;
}

void checkSorted(const CellTable& table, bool descending, std::uint64_t hashSum, const std::string& name)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    check(table.cell(0, 0) == "id", name + ": the label row moved");
    QString previous = decodeText(table.cell(SortColumn, 1));
    for (int r = 2; r < table.rowCount(); ++r) {
        QString text = decodeText(table.cell(SortColumn, r));
        int c = collator.compare(previous, text);
        if (descending)
            c = -c;
        check(c <= 0, name + ": rows " + std::to_string(r - 1) + " and " + std::to_string(r) + " are out of order");
        if (c == 0)
            check(std::stoi(std::string(table.cell(0, r - 1))) < std::stoi(std::string(table.cell(0, r))),
                  name + ": equal texts changed their order at row " + std::to_string(r));
        previous = std::move(text);
    }
    check(rowsHashSum(table) == hashSum, name + ": the sort changed the rows' contents");
}

// The clock's time and the processor time of the whole process (all its
// threads): on a machine busy with other work the first grows, the second
// much less.
struct Took {
    double wall;
    double cpu;
};

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

Took measure(const std::function<void()>& work)
{
    const double cpu = processSeconds();
    const double wall = seconds(work);
    return {wall, processSeconds() - cpu};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string spread(const std::vector<double>& values)
{
    char text[64];
    auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::snprintf(text, sizeof text, " (median of %zu, %.2f-%.2f)", values.size(), *low, *high);
    return text;
}

struct Kind {
    const char* name;
    const char* locale;
    bool descending;
};

// The median seconds of the whole sort of each kind.
std::vector<double> benchFile(const std::string& path)
{
    const BenchExpectation expect = readExpectation(path);
    CellTable table;
    loadCsvTable(table, path, ',');
    check(table.rowCount() == expect.rows && table.colCount() == expect.cols, "the table was not read whole");
    table.setFixedRows(1);
    const std::uint64_t hashSum = rowsHashSum(table);
    const std::string rows = std::to_string(table.rowCount()) + " rows";
    std::printf("table %s: %s\n", path.c_str(), rows.c_str());
    // The least a sort must do: read its key column once, row by row.
    std::vector<double> reads;
    for (int run = 0; run < runs; ++run) {
        std::size_t bytes = 0;
        reads.push_back(seconds([&] {
            for (int r = 1; r < table.rowCount(); ++r)
                bytes += table.cell(SortColumn, r).size();
        }));
        check(bytes > 0, "column 4 is empty");
    }
    figure("limit: column 4 read once, " + rows + spread(reads), median(reads), "s", "", true);

    std::vector<double> totals;
    for (const Kind& kind : {Kind{"sort, locale C", "C", false}, Kind{"sort, locale en_US", "en_US", false},
                             Kind{"sort descending, locale en_US", "en_US", true}}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(kind.locale)));
        const std::string name = std::string(kind.name) + ", " + rows;
        std::vector<double> order, apply, total, cpu;
        for (int run = 0; run < runs; ++run) {
            restoreFileOrder(table);
            std::vector<int> sorted;
            const Took ordering =
                measure([&] { sorted = sortedRowOrder(table, SortColumn, SortOptions{kind.descending}); });
            const Took moving = measure([&] { applyRowOrder(table, sorted); });
            order.push_back(ordering.wall);
            apply.push_back(moving.wall);
            total.push_back(ordering.wall + moving.wall);
            cpu.push_back(ordering.cpu + moving.cpu);
            if (run == 0)
                checkSorted(table, kind.descending, hashSum, name);
        }
        figure(name + ": order" + spread(order), median(order), "s", "", true);
        figure(name + ": move of the rows" + spread(apply), median(apply), "s", "", true);
        figure(name + spread(total), median(total), "s", "", true);
        figure(name + ": processor time" + spread(cpu), median(cpu), "s", "", true);
        totals.push_back(median(total));
    }
    QLocale::setDefault(QLocale::system());
    return totals;
}

// Runs the peer and reads the numbers that it prints.
std::vector<double> peerFigures(const QString& script, const std::string& path, int count)
{
    QProcess peer;
    peer.start(QStringLiteral("python3"),
               {script, QString::fromStdString(path), QString::number(SortColumn)});
    check(peer.waitForFinished(-1) && peer.exitStatus() == QProcess::NormalExit && peer.exitCode() == 0,
          "python3 list.sort peer failed");
    const QList<QByteArray> words = peer.readAllStandardOutput().simplified().split(' ');
    check(words.size() == count, "python3 list.sort peer printed something else");
    std::vector<double> values;
    for (const QByteArray& word : words)
        values.push_back(word.toDouble());
    return values;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    std::string python;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--python" && i + 1 < argc)
            python = argv[++i];
        else if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            files.emplace_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: bench_sort <data.csv>... [--python <peer_sort.py>] [--runs <n>]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);

    std::vector<double> previous;
    std::int64_t previousRows = 0;
    for (const std::string& path : files) {
        const std::vector<double> totals = benchFile(path);
        const std::int64_t rows = readExpectation(path).rows;
        if (!previous.empty()) {
            // The sort runs in O(n log n), which for ten times the rows predicts
            // 11.7 times as long from a million rows on; the goal is 1.1 times
            // the growth of the rows, so the caches may cost it nothing more.
            const double rowsRatio = static_cast<double>(rows) / static_cast<double>(previousRows);
            const double goal = 1.1 * rowsRatio;
            const double ratio = totals[1] / previous[1];
            char goalText[32];
            std::snprintf(goalText, sizeof goalText, "goal <= %.0f", goal);
            figure("ratio: en_US sort, " + std::to_string(rows) + " / " + std::to_string(previousRows) + " rows",
                   ratio, "x", goalText, ratio <= goal);
        }
        if (!python.empty()) {
            const std::vector<double> peer = peerFigures(QString::fromStdString(python), path, 5);
            check(static_cast<std::int64_t>(peer[0]) == rows, "python3 read other rows");
            figure("python3 list.sort of column 4, " + std::to_string(rows) + " rows", peer[1], "s", "", true);
            figure("python3 list.sort: processor time", peer[2], "s", "", true);
            figure("python3 list.sort(key=str.casefold) of column 4", peer[3], "s", "", true);
            figure("python3 list.sort(key=str.casefold): processor time", peer[4], "s", "", true);
            // The clock's times of both, taken on the same machine a moment apart.
            const double ratio = totals[1] / peer[1];
            figure("ratio: en_US sort / python3 list.sort", ratio, "x", "goal <= 1", ratio <= 1);
        }
        previous = totals;
        previousRows = rows;
    }
    return 0;
}
