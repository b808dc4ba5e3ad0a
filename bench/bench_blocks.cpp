// Speed of the block commands on the generator's table (1,000,000 rows by 10
// columns by default), run through the main window's own commands (on Qt's
// offscreen platform): Select All then Copy, Delete of everything, Paste of
// the copied block back into the emptied table, and undo of the last two.
// Each figure is checked against what the command must have done: the table
// after the paste is the file again, cell for cell.
//
//   bench_blocks <data.csv>      the file that gen_data writes (bench/run makes it)
//
// Prints one line per figure. Exits non-zero when a result is wrong; a goal
// that is missed is reported on its line.

#include "BenchChecks.h"
#include "BenchData.h"
#include "BenchForm.h"

#include "csv/CsvLoading.h"
#include "table/CellTable.h"
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {
constexpr int Runs = 3;
constexpr int GoalRows = 1000000;


std::uint64_t tableHash(const CellTable& table)
{
    CellHash hash;
    for (int r = 0; r < table.rowCount(); ++r)
        table.rows().forEachCell(r, table.colCount(), [&](int, std::string_view text) { hash.add(text); });
    return hash.value();
}

bool allEmpty(const CellTable& table)
{
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.colCount(); ++c)
            if (!table.cell(c, r).empty())
                return false;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_blocks <data.csv>\n");
        return 2;
    }
    const std::string path = argv[1];
    const BenchExpectation expect = readExpectation(path);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto folder = useQuietProgramFolder();

    TForm1 form;
    CellTable& table = showWithFile(form, path, expect);
    check(tableHash(table) == expect.hash, "the table does not hold the file");
    const bool goalSize = table.rowCount() <= GoalRows;
    const std::string block =
        std::to_string(table.colCount()) + " cols x " + std::to_string(table.rowCount()) + " rows";
    std::printf("table %s: %s\n", path.c_str(), block.c_str());

    // ---- Select All, then Copy ----
    double copy = 1e9;
    for (int run = 0; run < Runs; ++run) {
        QGuiApplication::clipboard()->clear();
        table.setCurrent(0, 0);
        copy = std::min(copy, seconds([&] {
                            form.SelectAll1->trigger();
                            form.Copy1->trigger();
                        }));
        const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
        check(clip && clip->hasHtml() && clip->data(QStringLiteral("text/plain")).size() >= expect.cellBytes,
              "Copy put no block on the clipboard");
    }
    const qint64 textBytes =
        QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")).size();
    const qint64 htmlBytes =
        QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/html")).size();
    figure("select all + copy, " + block, copy, "s", goalSize ? "goal <= 1" : "", copy <= 1.0);
    std::printf("  clipboard: %.1f MB of text, %.1f MB of HTML\n", textBytes / 1e6, htmlBytes / 1e6);

    // ---- Delete of everything and its undo; Paste of the block into the
    // emptied table and its undo. (The history keeps what both steps take
    // only while it has room, so each is undone right after it.)
    double clear = 1e9, paste = 1e9, undoPaste = 1e9, undoClear = 1e9;
    for (int run = 0; run < Runs; ++run) {
        form.SelectAll1->trigger();
        clear = std::min(clear, seconds([&] { form.Clear1->trigger(); }));
        check(allEmpty(table), "Delete left text in the table");
        undoClear = std::min(undoClear, seconds([&] { form.Undo1->trigger(); }));
        check(tableHash(table) == expect.hash, "undo of Delete did not give the cells back");

        form.SelectAll1->trigger();
        form.Clear1->trigger();
        table.setCurrent(0, 0);
        paste = std::min(paste, seconds([&] { form.Paste1->trigger(); }));
        check(table.rowCount() == expect.rows && table.colCount() == expect.cols, "Paste changed the counts");
        check(tableHash(table) == expect.hash, "Paste did not give the copied cells back");
        undoPaste = std::min(undoPaste, seconds([&] { form.Undo1->trigger(); }));
        check(allEmpty(table), "undo of the paste left text in the table");
        form.Paste1->trigger();
    }
    figure("delete (clear) of every cell, " + block, clear, "s", "", true);
    figure("undo of that delete", undoClear, "s", "", true);
    figure("paste of the copied block into the emptied table", paste, "s", goalSize ? "goal <= 2" : "",
           paste <= 2.0);
    figure("undo of that paste", undoPaste, "s", "", true);

    // ---- Insert and delete a column in the middle, and undo ----
    double insertCol = 1e9, deleteCol = 1e9;
    for (int run = 0; run < Runs; ++run) {
        table.setCurrent(5, 1);
        insertCol = std::min(insertCol, seconds([&] { form.InsertColumnLeft1->trigger(); }));
        check(table.colCount() == expect.cols + 1 && table.cell(5, 1).empty(), "no column came in");
        deleteCol = std::min(deleteCol, seconds([&] { form.DeleteColumns1->trigger(); }));
        check(table.colCount() == expect.cols && tableHash(table) == expect.hash,
              "the column did not go again");
    }
    figure("insert column left of column 5, " + block, insertCol, "s", "", true);
    figure("delete that column", deleteCol, "s", "", true);

    // ---- Both headers on, painted once, and off again ----
    const double headers = seconds([&] {
        form.RowNumbers1->trigger();
        form.ColumnNames1->trigger();
        form.repaint();
        QApplication::processEvents();
    });
    check(form.RowNumbers1->isChecked() && form.ColumnNames1->isChecked(), "the headers did not come on");
    form.RowNumbers1->trigger();
    form.ColumnNames1->trigger();
    figure("row numbers and column names on, painted, " + block, headers * 1000, "ms", "", true);
    return 0;
}
