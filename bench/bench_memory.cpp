// Memory while editing, and the budget of a regular expression.
//
//   bench_memory [data.csv] [--steps n]
//
// 1. Opens the file (without one: a table of 47 MB made here, the size of
//    the file a user reported growing) and runs Replace All over every cell `n` times
//    (100 by default), each kept by the undo history as the window keeps
//    it, alternating two texts so that every step rewrites most rows. The
//    process's resident memory after the last one must stay within the
//    table's text, a quarter more for the rows rewritten since the store last
//    gave their bytes back, and the history's cap. Then undoes every step:
//    each row of a file is then that file row again.
// 2. Times one attempt of an expression that backtracks without end, (a+)+$
//    on thirty a's and a b, until its budget runs out: Cancel and every
//    search wait for at most one such attempt, so it must stay well under
//    0.2 s. Also an ordinary expression on the same cells, for scale.
//
// Prints one line per figure. Exits non-zero when a result is wrong.

#include "BenchChecks.h"
#include "BenchPeak.h"

#include "csv/CsvLoading.h"
#include "table/CellTable.h"
#include "table/FindCells.h"
#include "table/TableHistory.h"
#include "text/CellRegex.h"

#include <QString>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// 500,000 rows of six cells, about 47 MB as a file.
void makeTable(CellTable& table)
{
    constexpr int Rows = 500000;
    RowStore rows;
    for (int r = 0; r < Rows; ++r) {
        rows.appendRow(std::to_string(r));
        rows.appendCell("order " + std::to_string(r % 9973));
        rows.appendCell("customer name " + std::to_string(r % 613));
        rows.appendCell("2026-12-" + std::to_string(10 + r % 18));
        rows.appendCell(std::to_string(r % 1000) + ".95");
        rows.appendCell("state open");
    }
    table.adoptRows(std::move(rows));
    table.setRowCount(Rows);
    table.setColCount(6);
}

std::size_t textBytes(const CellTable& table)
{
    std::size_t total = 0;
    for (int r = 0; r < table.rows().rowCount(); ++r)
        total += table.rows().rowBytes(r).size();
    return total;
}

void benchEditing(const char* path, int steps)
{
    CellTable table;
    if (path) {
        showCsvRows(table, readCsvFile(path, ',', WorkProgress::unwatched()));
    } else {
        makeTable(table);
    }
    ::malloc_trim(0);
    const std::size_t text = textBytes(table);
    const double opened = statusBytes("VmRSS:");
    TableHistory history(table);
    const GridRect all{0, table.fixedRows(), table.colCount() - 1, table.rowCount() - 1};
    double worst = 0;
    std::size_t changedFirst = 0;
    for (int step = 0; step < steps; ++step) {
        // "e" and "E" in turn: nearly every row holds an e, and each step
        // changes them all.
        const QString from = step % 2 ? QStringLiteral("E") : QStringLiteral("e");
        const QString to = step % 2 ? QStringLiteral("e") : QStringLiteral("E");
        const CellPattern pattern(from, {true, false, false}, table.encoding());
        CellTexts changes = replaceInArea(table, pattern, to, all);
        if (step == 0)
            changedFirst = changes.size();
        check(changes.size() == changedFirst, "each Replace All changes the same cells");
        history.changeCells(TableCommand::ReplaceAll, changes, [rule = pattern, to](std::string_view before) mutable {
            return rule.replaced(before, to).value_or(std::string(before));
        });
        worst = std::max(worst, statusBytes("VmRSS:"));
    }
    check(changedFirst > 0, "Replace All found cells to change");
    const double last = statusBytes("VmRSS:");
    const double mb = 1024.0 * 1024.0;
    const std::string what = std::to_string(steps) + " Replace All";
    figure("table text", static_cast<double>(text) / mb, "MB", "", true);
    figure("resident after opening", opened / mb, "MB", "", true);
    // The last list of changes was freed after the history gave its memory
    // back, so the C library may still keep it for the next.
    const double step = history.stepCount() ? static_cast<double>(history.bytes()) / history.stepCount() : 0;
    const double bound =
        opened + static_cast<double>(text) / 4 + static_cast<double>(TableHistory::MaxBytes) + step;
    figure("resident after " + what + ", against its bound", last / mb, "MB",
           "<= " + std::to_string(static_cast<int>(bound / mb)) + " (opened + text/4 + history cap + a step)",
           last <= bound);
    // While a step is made, its list of changes and the texts it keeps are
    // held beside the full history, before the oldest step goes.
    figure("highest resident during " + what, worst / mb, "MB",
           "<= " + std::to_string(static_cast<int>((bound + step) / mb)) + " (the same + a step)",
           worst <= bound + step);
    figure("store: allocated", static_cast<double>(table.rows().bytesAllocated()) / mb, "MB", "", true);
    figure("store: garbage", static_cast<double>(table.rows().garbageBytes()) / mb, "MB", "", true);
    figure("history: bytes held", static_cast<double>(history.bytes()) / mb, "MB",
           "<= " + std::to_string(TableHistory::MaxBytes >> 20), history.bytes() <= TableHistory::MaxBytes);
    figure("history: steps kept", history.stepCount(), "", "", true);

    // Undone, every row holds the texts it had; a row read from its file is
    // that file row again and takes no bytes of the store.
    int fileRows = 0;
    for (int r = 0; r < table.rows().rowCount(); ++r)
        fileRows += table.rows().isFileRow(r);
    const double undo = seconds([&] {
        while (history.canUndo())
            history.undo();
    });
    int fileRowsAfter = 0;
    for (int r = 0; r < table.rows().rowCount(); ++r)
        fileRowsAfter += table.rows().isFileRow(r);
    // Only when no step was dropped is the table back where it was opened.
    const bool whole = history.stepCount() == steps;
    const int expected = path ? table.rows().rowCount() : 0;
    figure("undo of every step kept", undo, "s", "", true);
    figure("rows read from the file, after the steps", fileRows, "", "", true);
    figure("rows read from the file, after undoing them", fileRowsAfter, "",
           whole ? "== " + std::to_string(expected) + " (every row of a file)" : "", !whole || fileRowsAfter == expected);
    figure("store: allocated after undoing them", static_cast<double>(table.rows().bytesAllocated()) / mb, "MB", "",
           true);
    figure("store: garbage after undoing them", static_cast<double>(table.rows().garbageBytes()) / mb, "MB", "",
           true);
}

void benchBudget()
{
    const QString backtracking = QString(30, QLatin1Char('a')) + QLatin1Char('b');
    CellRegex runaway(QStringLiteral("(a+)+$"), true, false);
    check(runaway.isValid(), "the expression compiles");
    constexpr int Attempts = 20;
    double longest = 0;
    double total = 0;
    for (int i = 0; i < Attempts; ++i) {
        bool stopped = false;
        const double s = seconds([&] {
            try {
                runaway.firstIn(backtracking);
            } catch (const ExpressionTooComplex&) {
                stopped = true;
            }
        });
        check(stopped, "the budget ran out");
        longest = std::max(longest, s);
        total += s;
    }
    figure("(a+)+$ on one cell until the budget runs out, mean", total / Attempts * 1000, "ms", "", true);
    figure("(a+)+$ on one cell until the budget runs out, longest", longest * 1000, "ms", "< 50", longest < 0.05);

    CellRegex ordinary(QStringLiteral("(\\w+)@(\\w+)"), true, false);
    constexpr int Cells = 100000;
    int found = 0;
    const double s = seconds([&] {
        for (int i = 0; i < Cells; ++i)
            found += ordinary.firstIn(i % 2 ? QStringLiteral("mail to someone@example now")
                                             : QStringLiteral("nothing to see here at all"))
                         .has_value();
    });
    check(found == Cells / 2, "the ordinary expression finds every other cell");
    figure("(\\w+)@(\\w+) on one cell, mean", s / Cells * 1e6, "us", "", true);
}

} // namespace

int main(int argc, char** argv)
{
    const char* path = nullptr;
    int steps = 100;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc)
            steps = std::atoi(argv[++i]);
        else
            path = argv[i];
    }
    benchBudget();
    benchEditing(path, steps);
    return 0;
}
