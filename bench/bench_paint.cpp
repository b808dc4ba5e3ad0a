// Time to paint one screen of the grid in the main window (on Qt's offscreen
// platform) with the generator's table loaded, at the top, the middle and the
// bottom of the table, and the time from reading the file to the first
// painted screen. Each grab is checked to show text and the rows scrolled to.
// Last, the sort as the window runs it (long work, history, the view's
// catching up and its paint) beside the same sort at the core.
//
//   bench_paint <data.csv>      the file that gen_data writes (bench/run makes it)
//
// Prints one line per figure. Exits non-zero when a result is wrong; a goal
// that is missed is reported on its line.

#include "BenchChecks.h"
#include "BenchData.h"
#include "BenchForm.h"
#include "BenchSort.h"

#include "csv/CsvLoading.h"
#include "ProgramFolder.h"
#include "StringGrid.h"
#include "table/CellTable.h"
#include "table/GridSort.h"
#include "Unit1.h"

#include <QApplication>
#include <QFile>
#include <QAbstractItemModel>
#include <QImage>
#include <QAction>
#include <QKeyEvent>
#include <QLocale>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int Runs = 20;
constexpr double PaintGoal = 0.010;
constexpr double JumpGoal = 0.030;
constexpr int SortRuns = 3;
constexpr int SortColumn = 4; // "title": words and phrases, some beyond ASCII
constexpr double WindowSortGoal = 1.3;


// Text is drawn in the font colour (black); an empty or unpainted grid has
// only the light row colours and the grid lines.
void checkShowsText(const QPixmap& grab, const std::string& where)
{
    check(!grab.isNull(), "no grab " + where);
    QImage image = grab.toImage().convertToFormat(QImage::Format_RGB32);
    std::int64_t dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(line[x]) < 96;
    }
    check(dark > 1000, "the grid shows no text " + where);
}

QPixmap paintScreen(StringGrid& grid) { return grid.viewport()->grab(); }

void pressKey(StringGrid& grid, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&grid, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&grid, &release);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_paint <data.csv>\n");
        return 2;
    }
    const std::string path = argv[1];
    const BenchExpectation expect = readExpectation(path);
    struct stat st {};
    check(::stat(path.c_str(), &st) == 0, "cannot stat " + path);
    const double megabytes = static_cast<double>(st.st_size) / 1e6;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const auto folder = useQuietProgramFolder();

    TForm1 form;
    showAtBenchSize(form);
    StringGrid& grid = *form.StringGrid1;
    CellTable& table = form.cellTable();

    QPixmap first;
    // Where the time goes: the file read into rows (on two threads for a
    // large file), the rows handed to the table, and the window catching up
    // with the new table until its first paint.
    double read = 0, handOver = 0, window = 0;
    double open = seconds([&] {
        CsvFileRows file;
        read = seconds([&] { file = readCsvFile(path, ','); });
        handOver = seconds([&] { showCsvRows(table, std::move(file)); });
        window = seconds([&] {
            QApplication::processEvents();
            first = paintScreen(grid);
        });
    });
    check(table.rowCount() == expect.rows && table.colCount() == expect.cols, "the table was not read whole");
    checkShowsText(first, "after the open");
    const double openGoal = 0.4 * megabytes / 100;
    char goal[80];
    std::snprintf(goal, sizeof goal, "goal <= %.2f (0.4 s per 100 MB)", openGoal);
    figure("open to a painted screen (parse + adopt + paint), " + std::to_string(table.rowCount()) + " rows",
           open, "s", goal, open <= openGoal);
    figure("open breakdown: parse + store (readCsvFile)", read, "s", "", true);
    figure("open breakdown: hand-over to the table (showCsvRows)", handOver, "s", "", true);
    figure("open breakdown: window events and first paint", window, "s", "", true);

    // Ctrl+End as the user presses it: the current cell to the last row, the
    // view scrolled there and painted; Ctrl+Home back between the runs.
    double jump = 1e9;
    QPixmap last;
    for (int run = 0; run < Runs; ++run) {
        pressKey(grid, Qt::Key_Home, Qt::ControlModifier);
        QApplication::processEvents();
        jump = std::min(jump, seconds([&] {
            pressKey(grid, Qt::Key_End, Qt::ControlModifier);
            QApplication::processEvents();
            last = paintScreen(grid);
        }));
    }
    check(table.current().row == table.rowCount() - 1, "Ctrl+End did not reach the last row");
    const int lastY = grid.rowViewportPosition(table.rowCount() - 1);
    check(lastY >= 0 && lastY < grid.viewport()->height(), "the last row is not shown after Ctrl+End");
    checkShowsText(last, "after Ctrl+End");
    figure("jump to the last row (Ctrl+End) and paint, " + std::to_string(table.rowCount()) + " rows",
           jump * 1000, "ms", "goal <= 30", jump <= JumpGoal);

    QScrollBar& bar = *grid.verticalScrollBar();
    const struct {
        const char* name;
        int value;
    } places[] = {{"top", 0}, {"middle", bar.maximum() / 2}, {"bottom", bar.maximum()}};
    for (const auto& place : places) {
        bar.setValue(place.value);
        QApplication::processEvents();
        const std::string where = std::string("at the ") + place.name;
        const int topRow = grid.rowAt(0);
        check(topRow >= 0, "no row shown " + where);
        if (place.value == bar.maximum()) {
            const int y = grid.rowViewportPosition(grid.model()->rowCount() - 1);
            check(y >= 0 && y < grid.viewport()->height(), "the last row is not shown " + where);
        }
        double best = 1e9;
        QPixmap grab;
        for (int run = 0; run < Runs; ++run)
            best = std::min(best, seconds([&] { grab = paintScreen(grid); }));
        checkShowsText(grab, where);
        figure("paint the grid's screen " + std::to_string(grid.viewport()->width()) + "x" +
                   std::to_string(grid.viewport()->height()) + ", " + place.name + " (row " +
                   std::to_string(topRow) + ")",
               best * 1000, "ms", "goal <= 10", best <= PaintGoal);
    }

    table.setFixedRows(1);
    QApplication::processEvents();
    const std::uint64_t hashSum = rowsHashSum(table);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    double core = 1e9, throughWindow = 1e9;
    for (int run = 0; run < SortRuns; ++run) {
        restoreFileOrder(table);
        QApplication::processEvents();
        core = std::min(core, seconds([&] { applyRowOrder(table, sortedRowOrder(table, SortColumn)); }));
        restoreFileOrder(table);
        table.setCurrent(SortColumn, 1);
        QApplication::processEvents();
        throughWindow = std::min(throughWindow, seconds([&] {
            form.sort->trigger();
            QApplication::processEvents();
            first = paintScreen(grid);
        }));
    }
    checkSorted(table, SortColumn, hashSum);
    checkShowsText(first, "after the sort");
    const std::string rows = std::to_string(table.rowCount() - 1) + " rows";
    figure("sort by column 4 at the core (order and move), " + rows, core, "s", "", true);
    figure("sort by column 4 through the window, painted, " + rows, throughWindow, "s", "", true);
    const double ratio = throughWindow / core;
    figure("ratio: window sort / core sort", ratio, "x", "goal <= 1.3", ratio <= WindowSortGoal);
    return 0;
}
