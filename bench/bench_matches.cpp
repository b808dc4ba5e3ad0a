// Speed of Find's count of all matches at the core, on a table of its own:
// 10,000,000 rows by 10 columns of short words (100,000,000 cells) without
// a file, one cell in five holding the word counted.
//
//   bench_matches [rows]      rows defaults to 10,000,000
//
// The count goes as the window makes it beside itself: every column of the
// rows, with and without Match Case, and the place of a match far down.
// Prints one line per figure; exits non-zero when a count is wrong.

#include "BenchChecks.h"

#include "table/CellTable.h"
#include "table/FindCells.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {
constexpr int Columns = 10;
constexpr int Runs = 3;
const char* const Words[] = {"alpha", "bravo", "Charlie", "delta", "echo"};
} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::stoi(argv[1]) : 10000000;
    CellTable table;
    {
        RowStore store;
        store.reserveRows(rows);
        store.beginLargeFill();
        for (int r = 0; r < rows; ++r) {
            store.appendRow();
            for (int c = 0; c < Columns; ++c)
                store.appendCell(Words[(r * 7 + c * 3) % 5]);
        }
        store.endLargeFill();
        table.adoptRows(std::move(store));
    }
    table.setColCount(Columns);
    table.setRowCount(rows);
    const std::uint64_t cells = static_cast<std::uint64_t>(rows) * Columns;
    std::printf("table: %d rows x %d columns, %llu cells\n", rows, Columns, static_cast<unsigned long long>(cells));
    const bool goalSize = cells >= 100000000;
    for (bool matchCase : {false, true}) {
        // "charlie" is in one cell of five, as "Charlie".
        const QString word = matchCase ? QStringLiteral("Charlie") : QStringLiteral("charlie");
        CellPattern pattern(word, {matchCase, false, false}, table.encoding());
        double best = 1e9;
        MatchCounts counts;
        for (int run = 0; run < Runs; ++run)
            best = std::min(best, seconds([&] { counts = countMatches(table, pattern); }));
        check(counts.total() == cells / 5, "the count is wrong");
        std::uint64_t place = 0;
        const double placeTime =
            seconds([&] { place = counts.before(table, pattern, {Columns - 1, rows - 1}); });
        const bool lastMatches = ((rows - 1) * 7 + (Columns - 1) * 3) % 5 == 2;
        check(place == counts.total() - (lastMatches ? 1 : 0),
              "the place of the last cell is wrong");
        figure(std::string("count of a word, ") + std::to_string(cells / 1000000) + "M cells, match case " +
                   (matchCase ? "on" : "off"),
               best, "s", goalSize ? "goal <= 2.0" : "", best <= 2.0);
        figure("place of the last cell among the matches", placeTime * 1000, "ms", "", true);
    }
    return 0;
}
