// Filtering rows in the main window (on Qt's offscreen platform): by the
// current cell's value through Filter > "Filter by Selected Value", by a
// regular expression, by a range of numbers, clearing the filter, and the
// list of a column's distinct values. Each result is checked against a
// count made here.
//
//   bench_filter [data.csv]     without a file, a table of 10,000,000 rows
//                               is made in memory (id, word, amount, text)
//
// With the benchmark file the word is column 3 and the amount column 2, as
// gen_data writes them.

#include "BenchChecks.h"
#include "BenchData.h"
#include "BenchForm.h"
#include "GridModel.h"
#include "StringGrid.h"
#include "csv/CsvLoading.h"
#include "table/RowFilter.h"
#include "text/CellNumbers.h"

#include <QAction>
#include <QApplication>
#include <QRegularExpression>

#include <array>
#include <malloc.h>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

constexpr int GeneratedRows = 10'000'000;
const std::array<const char*, 12> Words = {"alpha", "bravo",  "charlie", "delta", "echo",    "foxtrot",
                                           "golf",  "hotel", "india",   "paid",  "pending", "shipped"};

// id, amount, word and a text of two words, with a label row.
RowStore generatedRows(int rows)
{
    RowStore store;
    store.reserveRows(rows + 1);
    store.appendRow("id");
    for (const char* label : {"amount", "word", "text"})
        store.appendCell(label);
    std::mt19937 random(7);
    std::string amount;
    for (int r = 0; r < rows; ++r) {
        store.appendRow(std::to_string(r));
        amount = std::to_string(random() % 100000) + "." + std::to_string(10 + random() % 90);
        store.appendCell(amount);
        store.appendCell(Words[random() % Words.size()]);
        store.appendCell(std::string(Words[random() % Words.size()]) + " " + Words[random() % Words.size()]);
    }
    return store;
}

// The rows below the label row whose cell in `col` passes `test`.
template <class Test>
std::size_t countRows(const CellTable& table, int col, Test test)
{
    std::size_t count = 0;
    for (int r = table.fixedRows(); r < table.rowCount(); ++r)
        count += test(table.cell(col, r)) ? 1 : 0;
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto folder = useQuietProgramFolder();

    TForm1 form;
    showAtBenchSize(form);
    CellTable& table = form.cellTable();
    int wordCol = 2, amountCol = 1, textCol = 3;
    if (argc > 1) {
        showWithFile(form, argv[1], readExpectation(argv[1]));
        wordCol = 3;
        amountCol = 2;
        textCol = 4;
    } else {
        RowStore rows = generatedRows(GeneratedRows);
        table.setColCount(4);
        table.setRowCount(rows.rowCount());
        table.adoptRows(std::move(rows));
    }
    form.Label1->trigger();
    QApplication::processEvents();
    check(table.fixedRows() == 1, "the label row is not on");
    auto& model = static_cast<GridModel&>(*form.StringGrid1->model());
    const std::string rowsText = std::to_string(table.rowCount() - 1) + " rows";

    // By the value of the current cell, as the user asks for it.
    table.setCurrent(wordCol, 1);
    const std::string value(table.cell(wordCol, 1));
    const std::size_t withValue = countRows(table, wordCol, [&](std::string_view c) { return c == value; });
    const double byValue = seconds([&] {
        form.FilterBySelectedValue1->trigger();
        QApplication::processEvents();
    });
    check(model.filtered() && model.rowCount() == static_cast<int>(withValue) + 1,
          "Filter by Selected Value shows other rows");
    figure("filter by a value (Filter by Selected Value, window), " + rowsText + ", " +
               std::to_string(withValue) + " shown",
           byValue, "s", "goal <= 1", byValue <= 1);

    const double cleared = seconds([&] {
        form.ClearFilter1->trigger();
        QApplication::processEvents();
    });
    check(!model.filtered() && model.rowCount() == table.rowCount(), "Clear Filter left rows hidden");
    figure("clear the filter (Clear Filter, window), " + rowsText, cleared, "s", "goal <= 0.2", cleared <= 0.2);

    // Regular expressions, as the condition dialog gives them to the window:
    // one on the words, one on the longer texts of several words.
    const auto byExpression = [&](int col, const QString& pattern) {
        const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
        std::size_t matching = 0;
        {
            std::map<std::string, bool> matchesText;
            matching = countRows(table, col, [&](std::string_view c) {
                auto [at, added] = matchesText.try_emplace(std::string(c), false);
                if (added)
                    at->second =
                        expression.match(QString::fromUtf8(c.data(), static_cast<qsizetype>(c.size()))).hasMatch();
                return at->second;
            });
        }
        // The check's million small blocks, freed, would otherwise be gathered
        // up by the next large allocation, inside the time measured.
        malloc_trim(0);
        RowFilter regex;
        FilterCondition condition;
        condition.column = col;
        condition.kind = FilterKind::RegularExpression;
        condition.text = pattern;
        regex.add(condition);
        const double time = seconds([&] {
            model.showRows(filteredRows(table, regex), {col});
            QApplication::processEvents();
        });
        check(model.rowCount() == static_cast<int>(matching) + 1, "the regular expression shows other rows");
        figure("filter by a regular expression (" + pattern.toStdString() + ") on column " + std::to_string(col + 1) +
                   ", " + rowsText + ", " + std::to_string(matching) + " shown",
               time, "s", "goal <= 3", time <= 3);
        model.showAllRows();
    };
    byExpression(wordCol, QStringLiteral("^(al|ch|pe).*[ao]$"));
    byExpression(textCol, QStringLiteral("\\b(echo|golf)\\b.*a$"));

    // A range of numbers by value.
    const CellNumbers numbers(QLocale(), table.encoding());
    const std::size_t inRange = countRows(table, amountCol, [&](std::string_view c) {
        const std::optional<double> v = numbers.value(c);
        return v && *v >= 100 && *v <= 2000;
    });
    RowFilter range;
    FilterCondition between;
    between.column = amountCol;
    between.kind = FilterKind::NumberBetween;
    between.number = 100;
    between.upTo = 2000;
    range.add(between);
    const double byNumber = seconds([&] {
        model.showRows(filteredRows(table, range), {amountCol});
        QApplication::processEvents();
    });
    check(model.rowCount() == static_cast<int>(inRange) + 1, "the range of numbers shows other rows");
    figure("filter by numbers between 100 and 2000, " + rowsText + ", " + std::to_string(inRange) + " shown",
           byNumber, "s", "", true);
    model.showAllRows();

    // The list of a column's values with their counts.
    std::vector<ValueCount> values;
    const double distinct = seconds([&] { values = distinctValues(table, wordCol); });
    std::int64_t total = 0;
    for (const ValueCount& v : values)
        total += v.count;
    check(total == table.rowCount() - 1, "the values' counts miss rows");
    figure("distinct values of the word column (" + std::to_string(values.size()) + "), " + rowsText, distinct,
           "s", "goal <= 1.5", distinct <= 1.5);
    const double distinctIds = seconds([&] { values = distinctValues(table, 0); });
    check(values.size() == static_cast<std::size_t>(table.rowCount() - 1), "the ids are not all different");
    figure("distinct values of the id column (" + std::to_string(values.size()) + "), " + rowsText, distinctIds,
           "s", "", true);
    return 0;
}
