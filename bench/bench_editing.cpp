// Speed of the editing commands on the generator's table (1,000,000 rows
// by 10 columns by default), run through the main window's own handlers (on Qt's
// offscreen platform), so the grid's view takes its part as it does for a
// user. Each figure is checked against what the command must have done.
//
//   bench_editing <data.csv>      the file that gen_data writes (bench/run makes it)
//
// Prints one line per figure. Exits non-zero when a result is wrong; a goal
// that is missed is reported on its line.

#include "BenchChecks.h"
#include "BenchForm.h"
#include "BenchData.h"

#include "CellTable.h"
#include "CsvLoading.h"
#include "FindDialog.h"
#include "ProgramFolder.h"
#include "StringGrid.h"
#include "TextCodec.h"
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 3;
constexpr int SortColumn = 4; // "title": words and phrases, some beyond ASCII
constexpr int GoalRows = 1000000;

void figure(const std::string& name, double value, const char* unit, const std::string& goal, bool met)
{
    std::printf("%-58s %10.3f %-3s %s%s\n", name.c_str(), value, unit, goal.c_str(),
                goal.empty() ? ""
                : met        ? "  [ok]"
                             : "  [BELOW GOAL]");
    std::fflush(stdout);
}

std::uint64_t rowHash(const CellTable& table, int row)
{
    CellHash hash;
    for (int c = 0; c < table.colCount(); ++c)
        hash.add(table.cell(c, row));
    return hash.value();
}

// Order-free: the same rows in any order give the same sum.
std::uint64_t rowsHashSum(const CellTable& table)
{
    std::uint64_t sum = 0;
    for (int r = 0; r < table.rowCount(); ++r)
        sum += rowHash(table, r);
    return sum;
}

// Column 0 holds each data row's number (the label row holds "id"), so the
// file's order can be restored between runs.
void restoreFileOrder(CellTable& table)
{
    std::vector<int> order(static_cast<std::size_t>(table.rowCount() - 1));
    for (int r = 1; r < table.rowCount(); ++r)
        order[static_cast<std::size_t>(std::stoi(std::string(table.cell(0, r)))) - 1] = r;
    table.reorderRows(1, order);
}

void checkSorted(const CellTable& table, int column, std::uint64_t hashSum)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    check(table.cell(0, 0) == "id", "the label row moved");
    QString previous = decodeText(table.cell(column, 1));
    for (int r = 2; r < table.rowCount(); ++r) {
        QString text = decodeText(table.cell(column, r));
        int c = collator.compare(previous, text);
        check(c <= 0, "rows " + std::to_string(r - 1) + " and " + std::to_string(r) + " are out of order");
        if (c == 0)
            check(std::stoi(std::string(table.cell(0, r - 1))) < std::stoi(std::string(table.cell(0, r))),
                  "equal texts changed their order at row " + std::to_string(r));
        previous = text;
    }
    check(rowsHashSum(table) == hashSum, "the sort changed the rows' contents");
}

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
    figure("sort by column 4, " + std::to_string(table.rowCount()) + " rows, locale " + locale, best, "s", goal,
           best <= limit);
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
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    CellTable& table = form.cellTable();
    loadCsvTable(table, path, ',');
    QApplication::processEvents();
    check(table.rowCount() == expect.rows && table.colCount() == expect.cols, "the table was not read whole");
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
    table.setFixedRows(0);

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
        QLineEdit* editor = form.StringGrid1->cellEditor();
        check(table.current() == (GridCoord{lastCol, lastRow}) && editor &&
                  editor->selectedText() == "NEEDLE",
              "find did not reach the last cell");
        table.setCurrent(0, 0); // closes the editor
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
    figure("delete selected line, row 0 of " + std::to_string(table.rowCount() + Runs) + " rows", best * 1000, "ms", "goal <= 50", best <= 0.050);
    return 0;
}
