// Speed of the editing commands on the generator's table (1,000,000 rows
// by 10 columns by default), run through the main window's own handlers (on Qt's
// offscreen platform), so the grid's view takes its part as it does for a
// user. Each figure is checked against what the command must have done.
//
//   bench_editing <data.csv>      the file that gen_data writes (bench/run makes it)
//
// Undo and redo are measured on the same table: sort, Delete Selected Line,
// and the memory that the history holds; so are Sort Descending, sorting
// numbers by value, and Replace All; and the status bar's figures of a
// whole column.
//
// Prints one line per figure. Exits non-zero when a result is wrong; a goal
// that is missed is reported on its line.

#include "BenchChecks.h"
#include "BenchData.h"
#include "BenchForm.h"
#include "BenchSort.h"

#include "csv/CsvLoading.h"
#include "FindDialog.h"
#include "ProgramFolder.h"
#include "ReplaceDialog.h"
#include "StringGrid.h"
#include "table/CellTable.h"
#include "table/GridSort.h"
#include "table/SelectionFigures.h"
#include "table/TableHistory.h"
#include "text/TextCodec.h"
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 3;
constexpr int SortColumn = 4; // "title": words and phrases, some beyond ASCII
constexpr int GoalRows = 1000000;


void benchSort(TForm1& form, const char* locale, const std::string& goal, double limit, std::uint64_t hashSum)
{
    CellTable& table = form.cellTable();
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    double best = 1e9;
    for (int run = 0; run < Runs; ++run) {
        restoreFileOrder(table);
        table.setCurrent(SortColumn, 1);
        best = std::min(best, seconds([&] { form.sort->trigger(); }));
        checkSorted(table, SortColumn, hashSum);
        check(table.current() == (GridCoord{SortColumn, 1}), "the current cell moved");
    }
    QLocale::setDefault(QLocale::system());
    figure("sort by column 4, " + std::to_string(table.rowCount()) + " rows, locale " + locale, best, "s",
           goal, best <= limit);
}

// The file's order: column 0 counts the data rows from 1.
bool inFileOrder(const CellTable& table)
{
    for (int r = 1; r < table.rowCount(); ++r)
        if (std::stoi(std::string(table.cell(0, r))) != r)
            return false;
    return true;
}

// The status bar's figures of a whole column of numbers ("amount", below
// the label row): from the selection to the figures shown, with the window
// taking events all along, and at the core alone. Checked against one plain
// pass over the column.
void benchFigures(TForm1& form, bool goalSize)
{
    CellTable& table = form.cellTable();
    const GridRect column{1, 1, 1, table.rowCount() - 1};
    const CellNumbers numbers(QLocale(), table.encoding());
    std::uint64_t cells = 0, count = 0;
    double least = 1e308;
    for (int r = column.top; r <= column.bottom; ++r) {
        const std::string_view text = table.cell(column.left, r);
        cells += !text.empty();
        if (std::optional<double> value = numbers.value(text)) {
            ++count;
            least = std::min(least, *value);
        }
    }
    double best = 1e9, bestCore = 1e9;
    for (int run = 0; run < Runs; ++run) {
        table.setCurrent(column.left, column.top);
        QApplication::processEvents();
        const QString counting = form.texts()[TextKey::SelectionCounting];
        best = std::min(best, seconds([&] {
                            table.setSelection(column);
                            check(form.FiguresPanel1->text() == counting, "a large block was not counted beside");
                            while (form.FiguresPanel1->text() == counting)
                                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                        }));
        SelectionFigures f;
        bestCore = std::min(bestCore, seconds([&] { f = selectionFigures(table, column, numbers); }));
        check(f.cells == cells && f.numbers == count && f.minimum == least, "the figures are wrong");
        check(form.FiguresPanel1->text().contains(QLocale().toString(static_cast<qulonglong>(count))),
              "the status bar shows other figures");
    }
    const std::string rows = std::to_string(column.bottom - column.top + 1);
    figure("selection figures of a column, " + rows + " rows, shown", best, "s", goalSize ? "goal <= 0.3" : "",
           best <= 0.3);
    figure("selection figures of a column, " + rows + " rows, core", bestCore, "s", "", true);
}

void benchUndo(TForm1& form, std::uint64_t hashSum, bool goalSize)
{
    CellTable& table = form.cellTable();
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    table.setFixedRows(1);
    const std::string rows = std::to_string(table.rowCount() - 1) + " rows";

    // ---- Sort, then undo it, then redo it ----
    double sort = 1e9, undo = 1e9, redo = 1e9;
    for (int run = 0; run < Runs; ++run) {
        restoreFileOrder(table);
        table.setCurrent(SortColumn, 1);
        sort = std::min(sort, seconds([&] { form.sort->trigger(); }));
        checkSorted(table, SortColumn, hashSum);
        undo = std::min(undo, seconds([&] { form.Undo1->trigger(); }));
        check(inFileOrder(table) && rowsHashSum(table) == hashSum,
              "undo did not bring the file's order back");
        redo = std::min(redo, seconds([&] { form.Redo1->trigger(); }));
        checkSorted(table, SortColumn, hashSum);
    }
    const std::string within = goalSize ? "goal <= sort" : "";
    figure("sort by column 4 to be undone, " + rows + ", locale en_US", sort, "s", "", true);
    figure("undo of that sort", undo, "s", within, undo <= sort);
    figure("redo of that sort", redo, "s", within, redo <= sort);

    // ---- Undo of Delete Selected Line at the top ----
    double undoDelete = 1e9, redoDelete = 1e9;
    for (int run = 0; run < Runs; ++run) {
        const int count = table.rowCount();
        const std::uint64_t first = rowHash(table, 1), second = rowHash(table, 2);
        table.setCurrent(0, 1);
        form.StringGrid1->setFocus();
        form.DeleteSelected1->trigger();
        check(table.rowCount() == count - 1 && rowHash(table, 1) == second, "the row was not deleted");
        undoDelete = std::min(undoDelete, seconds([&] { form.Undo1->trigger(); }));
        check(table.rowCount() == count && rowHash(table, 1) == first && rowHash(table, 2) == second,
              "undo did not bring the row back in its place");
        redoDelete = std::min(redoDelete, seconds([&] { form.Redo1->trigger(); }));
        check(table.rowCount() == count - 1 && rowHash(table, 1) == second,
              "redo did not delete the row again");
        form.Undo1->trigger();
    }
    figure("undo of delete selected line, row 1 of " + rows, undoDelete * 1000, "ms",
           goalSize ? "goal <= 50" : "", undoDelete <= 0.050);
    figure("redo of delete selected line, row 1 of " + rows, redoDelete * 1000, "ms", "", true);

    // ---- The history's memory ----
    // The window's history holds older steps; a history of its own on the
    // same table holds just these, the same steps as the window keeps, and
    // all of them, so that undoing them all must give the file back.
    restoreFileOrder(table);
    TableHistory history(table, 1000);
    history.typing(1, 1);
    table.setCell(1, 1, "edited 0");
    history.finishTyping();
    // Texts this short live inside the step: all of it is beyond them.
    const std::size_t oneEdit = history.bytes();
    for (int i = 1; i < 100; ++i) {
        const int row = 1 + i * 9973 % (table.rowCount() - 1);
        history.typing(2, row);
        table.setCell(2, row, "edited " + std::to_string(i));
        history.finishTyping();
    }
    history.reorderRows(1, sortedRowOrder(table, SortColumn));
    for (int i = 0; i < 10; ++i)
        history.deleteRow(1 + i * 1000);
    QLocale::setDefault(QLocale::system());
    check(history.stepCount() == 111,
          "the history keeps " + std::to_string(history.stepCount()) + " steps, not 111");
    const double mb = static_cast<double>(history.bytes()) / (1 << 20);
    figure("history: one cell edit beyond its texts", static_cast<double>(oneEdit), "B",
           goalSize ? "goal < 1024" : "", oneEdit < 1024);
    figure("history: 100 edits, a sort, 10 deletions (all kept)", mb, "MB", goalSize ? "goal < 20" : "",
           mb < 20);
    while (history.undo()) {
    }
    check(inFileOrder(table) && rowsHashSum(table) == hashSum,
          "undoing every step did not bring the file back");
}

// Answers each message box the window shows ("Not found", how many cells
// changed) with OK a few milliseconds after it appears, as a user would.
class BoxAnswerer {
public:
    BoxAnswerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        timer_.start(2);
    }

private:
    QTimer timer_;
};

// Sort Descending and the numbers-by-value sort, each checked for order,
// stability and the rows' contents.
void benchSortOptions(TForm1& form, std::uint64_t hashSum, bool goalSize)
{
    CellTable& table = form.cellTable();
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    table.setFixedRows(1);
    struct Kind {
        const char* name;
        int column;
        bool descending;
        bool numbers;
    };
    for (const Kind& kind : {Kind{"sort descending by column 4 (text)", SortColumn, true, false},
                             Kind{"sort numbers by value, column 1 (integers)", 1, false, true},
                             Kind{"sort numbers by value descending, column 2 (decimals)", 2, true, true}}) {
        form.NumbersByValue1->setChecked(kind.numbers);
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // < 0, 0 or > 0 as the cells of rows a and b compare in the sort's direction.
        auto compare = [&](int a, int b) {
            const std::string_view x = table.cell(kind.column, a), y = table.cell(kind.column, b);
            int c = kind.numbers ? (std::stod(std::string(x)) > std::stod(std::string(y))) -
                                       (std::stod(std::string(x)) < std::stod(std::string(y)))
                                 : collator.compare(decodeText(x), decodeText(y));
            return kind.descending ? -c : c;
        };
        double best = 1e9;
        for (int run = 0; run < Runs; ++run) {
            restoreFileOrder(table);
            table.setCurrent(kind.column, 1);
            best = std::min(
                best, seconds([&] { (kind.descending ? form.SortDescending1 : form.sort)->trigger(); }));
            for (int r = 2; r < table.rowCount(); ++r) {
                const int c = compare(r - 1, r);
                check(c <= 0, std::string(kind.name) + ": rows " + std::to_string(r - 1) + " and " +
                                  std::to_string(r) + " are out of order");
                if (c == 0)
                    check(std::stoi(std::string(table.cell(0, r - 1))) <
                              std::stoi(std::string(table.cell(0, r))),
                          std::string(kind.name) + ": equal cells changed their order at row " +
                              std::to_string(r));
            }
            check(rowsHashSum(table) == hashSum, std::string(kind.name) + " changed the rows' contents");
        }
        figure(std::string(kind.name) + ", " + std::to_string(table.rowCount()) + " rows", best, "s",
               goalSize ? "goal <= 1.5" : "", best <= 1.5);
    }
    // By two columns (Edit > Sort...): the category's words up, and within
    // each category the amounts by value down.
    {
        const std::vector<SortKey> keys = {{3, {false, false}}, {1, {true, true}}};
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        auto compare = [&](int a, int b) {
            if (int c = collator.compare(decodeText(table.cell(3, a)), decodeText(table.cell(3, b))); c != 0)
                return c;
            const double x = std::stod(std::string(table.cell(1, a))), y = std::stod(std::string(table.cell(1, b)));
            return (x < y) - (x > y);
        };
        double best = 1e9;
        for (int run = 0; run < Runs; ++run) {
            restoreFileOrder(table);
            best = std::min(best, seconds([&] { applyRowOrder(table, sortedRowOrder(table, keys)); }));
            for (int r = 2; r < table.rowCount(); ++r) {
                const int c = compare(r - 1, r);
                check(c <= 0, "sort by two columns: rows " + std::to_string(r - 1) + " and " + std::to_string(r) +
                                  " are out of order");
                if (c == 0)
                    check(std::stoi(std::string(table.cell(0, r - 1))) < std::stoi(std::string(table.cell(0, r))),
                          "sort by two columns: equal rows changed their order at row " + std::to_string(r));
            }
            check(rowsHashSum(table) == hashSum, "sort by two columns changed the rows' contents");
        }
        figure("sort by column 3 (text) then 1 (by value, descending), " + std::to_string(table.rowCount()) +
                   " rows",
               best, "s", "", true);
    }
    form.NumbersByValue1->setChecked(false);
    QLocale::setDefault(QLocale::system());
    restoreFileOrder(table);
    table.setFixedRows(0);
}

// The cells holding `text` (ASCII, any letter case).
std::int64_t cellsHolding(const CellTable& table, std::string_view text)
{
    std::int64_t count = 0;
    std::string lowered;
    for (int r = 0; r < table.rowCount(); ++r) {
        table.rows().forEachCell(r, table.colCount(), [&](int, std::string_view cell) {
            lowered.assign(cell);
            for (char& c : lowered)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
            count += lowered.find(text) != std::string::npos;
        });
    }
    return count;
}

// Replace All over every cell, a plain text and a regular expression, each
// undone after it is checked.
void benchReplaceAll(TForm1& form, bool goalSize)
{
    CellTable& table = form.cellTable();
    auto* dialog = form.findChild<ReplaceDialog*>(QStringLiteral("ReplaceDialog1"));
    check(dialog != nullptr, "no replace dialog");
    const std::int64_t holding = cellsHolding(table, "ord");
    check(holding > 0, "no cell holds \"ord\"");
    const std::int64_t cells = static_cast<std::int64_t>(table.rowCount()) * table.colCount();
    struct Kind {
        const char* name;
        const char* find;
        const char* replacement;
        const char* result; // what the changed cells hold instead of "ord"
        bool regularExpression;
        double goal;
    };
    for (const Kind& kind : {Kind{"replace all \"ord\" by \"ORD\"", "ord", "ORD", "ORD", false, 1.0},
                             Kind{"replace all, regular expression \"(o)rd\" by \"\\1RD\"", "(o)rd", "\\1RD",
                                  "oRD", true, 3.0}}) {
        dialog->findField()->setText(QString::fromLatin1(kind.find));
        dialog->replaceField()->setText(QString::fromLatin1(kind.replacement));
        dialog->matchCaseBox()->setChecked(true);
        dialog->wholeCellBox()->setChecked(false);
        dialog->regularExpressionBox()->setChecked(kind.regularExpression);
        dialog->inSelectionBox()->setChecked(false);
        double best = 1e9, undo = 1e9;
        for (int run = 0; run < Runs; ++run) {
            best = std::min(best, seconds([&] { form.ReplaceDialog1ReplaceAll(); }));
            std::int64_t replaced = 0;
            for (int r = 0; r < table.rowCount(); ++r)
                table.rows().forEachCell(r, table.colCount(), [&](int, std::string_view cell) {
                    replaced += cell.find(kind.result) != std::string_view::npos;
                });
            check(replaced == holding, std::string(kind.name) + ": " + std::to_string(replaced) +
                                           " cells of " + std::to_string(holding) + " changed");
            undo = std::min(undo, seconds([&] { form.Undo1->trigger(); }));
            check(cellsHolding(table, "ord") == holding && table.cell(0, 0) == "id", "undo did not restore");
            for (int r = 0; r < table.rowCount(); ++r)
                table.rows().forEachCell(r, table.colCount(), [&](int, std::string_view cell) {
                    check(cell.find(kind.result) == std::string_view::npos, "undo left a replaced cell");
                });
        }
        figure(std::string(kind.name) + ", " + std::to_string(cells / 1000000) + "M cells, " +
                   std::to_string(holding) + " changed",
               best, "s", goalSize ? "goal <= " + std::to_string(kind.goal).substr(0, 3) : "",
               best <= kind.goal);
        figure("undo of that replace all", undo, "s", "", true);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_editing <data.csv>\n");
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
    std::printf("table %s: %d rows x %d columns, system locale %s\n", path.c_str(), table.rowCount(),
                table.colCount(), qPrintable(QLocale::system().name()));

    // ---- Sort, below the label row ----
    table.setFixedRows(1);
    const std::uint64_t hashSum = rowsHashSum(table);
    // The goals are set for the 1,000,000-row file; a larger one shows its figures only.
    const bool goalSize = table.rowCount() <= GoalRows;
    const std::string sortGoal = goalSize ? "goal <= 1.5" : "";
    benchSort(form, "C", sortGoal, 1.5, hashSum);
    benchSort(form, "en_US", sortGoal, 1.5, hashSum);
    // A locale with contractions ("aa" after "z") takes the collator's keys throughout.
    benchSort(form, "da_DK", "", 0, hashSum);
    restoreFileOrder(table);
    benchUndo(form, hashSum, goalSize);
    table.setFixedRows(0);
    benchSortOptions(form, hashSum, goalSize);

    benchFigures(form, goalSize);

    // Message boxes from here on are answered as they come.
    const BoxAnswerer answerer;
    benchReplaceAll(form, goalSize);

    // ---- Find Next over every cell, without a match ----
    FindDialog* find = form.findChild<FindDialog*>(QStringLiteral("FindDialog1"));
    check(find != nullptr, "no find dialog");
    const std::int64_t cells = static_cast<std::int64_t>(table.rowCount()) * table.colCount();
    for (bool matchCase : {false, true}) {
        find->textField()->setText(QStringLiteral("not in any cell"));
        find->matchCaseBox()->setChecked(matchCase);
        double best = 1e9;
        for (int run = 0; run < Runs; ++run) {
            table.setCurrent(0, 0);
            table.setSelection({0, 0, 0, 0});
            best = std::min(best, seconds([&] { form.FindDialog1Find(); }));
            check(table.current() == (GridCoord{0, 0}) && !form.StringGrid1->cellEditor(),
                  "a search without a match changed the grid");
        }
        figure(std::string("find next, no match, ") + std::to_string(cells / 1000000) +
                   "M cells, match case " + (matchCase ? "on" : "off"),
               best, "s", goalSize ? "goal <= 0.5" : "", best <= 0.5);
    }
    // The same scan must find a text in the last cell.
    {
        const int lastCol = table.colCount() - 1, lastRow = table.rowCount() - 1;
        table.setCell(lastCol, lastRow, "the NEEDLE here");
        find->textField()->setText(QStringLiteral("needle"));
        find->matchCaseBox()->setChecked(false);
        table.setCurrent(0, 0);
        form.FindDialog1Find();
        // A found cell is selected, not edited.
        check(table.current() == (GridCoord{lastCol, lastRow}) && !form.StringGrid1->cellEditor(),
              "find did not reach the last cell");
        table.setCurrent(0, 0);
    }

    // ---- Delete Selected Line on row 0 ----
    double best = 1e9;
    for (int run = 0; run < Runs; ++run) {
        const int rows = table.rowCount();
        const std::uint64_t second = rowHash(table, 1), last = rowHash(table, rows - 1);
        table.setCurrent(0, 0);
        form.StringGrid1->setFocus();
        best = std::min(best, seconds([&] { form.DeleteSelected1->trigger(); }));
        check(table.rowCount() == rows - 1, "the row count did not fall by one");
        check(rowHash(table, 0) == second && rowHash(table, rows - 2) == last,
              "the rows did not move up by one");
    }
    figure("delete selected line, row 0 of " + std::to_string(table.rowCount() + Runs) + " rows", best * 1000,
           "ms", "goal <= 50", best <= 0.050);
    return 0;
}
