/*
 * Checks which rows a filter shows and which distinct values a column holds, mostly by comparing
 * the table's fast passes with slow, plain models. A sample table of cycling texts feeds both
 * sides, once small and once long enough to be split between cores. Conditions are built by small
 * helpers, gathered in a RowFilter and run through filteredRows; the value counts are held against
 * a std::map, whose order is the byte order expected. Number conditions depend on the default
 * locale, so tests that set it put the system's back afterwards.
 */
#include "table/RowFilter.h"

#include "csv/RowIndex.h"
#include "table/CellTable.h"
#include "table/MadeRows.h"
#include "text/CellRegex.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

const std::vector<std::string> Names = {"apple", "Apple", "APPLE pie", "banana", "", "pineapple",
                                         "Äpfel", "äpfel", "cherry", "a.b"};
const std::vector<std::string> Amounts = {"10", "9", "2.5", "-3", "1e2", "abc", "", " 5", "1,5", "100"};
const std::vector<std::string> Codes = {"x1", "", "y2", "x3", "zz"};

// Rows enough to be read on both cores; each column cycles through its
// texts at a length of its own, so that every pair of them meets.
CellTable sampleTable(int rows, bool labelRow)
{
    CellTable table;
    table.setColCount(3);
    table.setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        // The second column changes its text every 3 rows and the third every 7. Row 23, for
        // instance, holds Names[3] "banana", Amounts[23 / 3 = 7] " 5" and Codes[23 / 7 = 3] "x3".
        table.setCell(0, r, Names[static_cast<std::size_t>(r) % Names.size()]);
        table.setCell(1, r, Amounts[static_cast<std::size_t>(r / 3) % Amounts.size()]);
        table.setCell(2, r, Codes[static_cast<std::size_t>(r / 7) % Codes.size()]);
    }
    if (labelRow)
        table.setFixedRows(1);
    return table;
}

// The number of a text as the model reads it: the plain forms only, as the
// tests' texts hold no grouping.
std::optional<double> modelNumber(const QString& text)
{
    if (text.isEmpty() || text.trimmed() != text)
        return std::nullopt;
    bool ok = false;
    QString plain = text;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = plain.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// What one condition asks, written plainly over the decoded text.
bool modelMeets(const FilterCondition& c, const std::string& bytes)
{
    // The length is passed along so that a NUL byte inside a cell does not cut the text short.
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const Qt::CaseSensitivity cs = c.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const std::optional<double> number = modelNumber(text);
    switch (c.kind) {
    case FilterKind::Equals:
        return text.compare(c.text, cs) == 0;
    case FilterKind::Contains:
        return text.contains(c.text, cs);
    case FilterKind::BeginsWith:
        return text.startsWith(c.text, cs);
    case FilterKind::RegularExpression:
        // The match is a search, so it may lie anywhere in the cell unless the pattern anchors it
        // with ^ and $. A pattern that does not compile matches nothing.
        return QRegularExpression(c.text, c.matchCase ? QRegularExpression::NoPatternOption
                                                      : QRegularExpression::CaseInsensitiveOption)
            .match(text)
            .hasMatch();
    case FilterKind::IsEmpty:
        return text.isEmpty();
    case FilterKind::NumberEquals:
        // A text that is no number meets none of the number kinds: "abc" and the empty cell are
        // neither less than 9 nor greater. That is why each of these cases asks for `number`
        // first.
        return number && *number == c.number;
    case FilterKind::NumberLess:
        return number && *number < c.number;
    case FilterKind::NumberLessOrEqual:
        return number && *number <= c.number;
    case FilterKind::NumberGreater:
        return number && *number > c.number;
    case FilterKind::NumberGreaterOrEqual:
        return number && *number >= c.number;
    case FilterKind::NumberBetween:
        // Both ends belong to the range: 1.5 to 100 takes in a cell of exactly 100.
        return number && *number >= c.number && *number <= c.upTo;
    case FilterKind::OneOf:
        // Values are compared as raw bytes, so matchCase has no say here: "banana" does not let
        // "Banana" through.
        return std::find(c.values.begin(), c.values.end(), bytes) != c.values.end();
    }
    return false;
}

std::vector<int> modelRows(const CellTable& table, const RowFilter& filter)
{
    // Fixed rows are taken without asking the conditions; other rows must meet all of them, so a
    // filter without conditions shows the whole table. With "contains p" (rows 0, 1, 2, 5, 6, 7 of
    // ten) and "less than 5" (rows 6 to 9), rows 6 and 7 remain. The result is in ascending row
    // order, which the comparisons rely on.
    std::vector<int> rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        bool shown = r < table.fixedRows();
        if (!shown) {
            shown = true;
            for (const FilterCondition& c : filter.conditions())
                shown = shown && modelMeets(c, std::string(table.cell(c.column, r)));
        }
        if (shown)
            rows.push_back(r);
    }
    return rows;
}

FilterCondition text(int column, FilterKind kind, const char* t, bool matchCase = false)
{
    FilterCondition c;
    c.column = column;
    c.kind = kind;
    c.text = q(t);
    c.matchCase = matchCase;
    return c;
}

// `upTo` counts for NumberBetween alone; the other number kinds compare with `value` and leave it
// unread.
FilterCondition number(int column, FilterKind kind, double value, double upTo = 0)
{
    FilterCondition c;
    c.column = column;
    c.kind = kind;
    c.number = value;
    c.upTo = upTo;
    return c;
}

FilterCondition oneOf(int column, std::vector<std::string> values)
{
    FilterCondition c;
    c.column = column;
    c.kind = FilterKind::OneOf;
    c.values = std::move(values);
    return c;
}

struct FilterCase {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<FilterCondition> conditions;
    // Rows shown of the 10-row table without a label row; checks the model too.
    std::vector<int> firstTen;
};

class RowFilterCases : public ::testing::TestWithParam<FilterCase> {
protected:
    // The default locale reads "." as the decimal mark, as the model does.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    // The default locale belongs to the whole process; left at C, it would change how later tests
    // read numbers.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(RowFilterCases, ShowsTheRowsTheModelShows)
{
    const FilterCase& c = GetParam();
    RowFilter filter;
    for (const FilterCondition& condition : c.conditions)
        filter.add(condition);
    // The expected rows here are worked out by hand. As the loop below compares the same ten rows
    // with the model, a mistake made alike in filter and model would still show up.
    EXPECT_EQ(filteredRows(sampleTable(10, false), filter), c.firstTen);
    // 37 rows are enough for each column to start its texts over (after 10, 30 and 35 rows); 70001
    // is odd, so two halves cannot be equal.
    for (int rows : {10, 37, 70001}) {
        for (bool label : {false, true}) {
            SCOPED_TRACE(std::to_string(rows) + (label ? " rows, label row" : " rows"));
            const CellTable table = sampleTable(rows, label);
            EXPECT_EQ(filteredRows(table, filter), modelRows(table, filter));
        }
    }
}

// Rows 0 .. 9 of column 0: apple, Apple, APPLE pie, banana, "", pineapple,
// Äpfel, äpfel, cherry, a.b; column 1 by threes: 10, 9, 2.5, -3.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RowFilterCases,
    ::testing::Values(
        FilterCase{"EqualsIgnoringCase", {text(0, FilterKind::Equals, "apple")}, {0, 1}},
        FilterCase{"EqualsMatchingCase", {text(0, FilterKind::Equals, "Apple", true)}, {1}},
        FilterCase{"EqualsBeyondAscii", {text(0, FilterKind::Equals, "ÄPFEL")}, {6, 7}},
        FilterCase{"EqualsNothingIsEmpty", {text(0, FilterKind::Equals, "")}, {4}},
        FilterCase{"Contains", {text(0, FilterKind::Contains, "APPLE")}, {0, 1, 2, 5}},
        FilterCase{"ContainsMatchingCase", {text(0, FilterKind::Contains, "pple", true)}, {0, 1, 5}},
        FilterCase{"ContainsNothingIsAll", {text(0, FilterKind::Contains, "")}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        FilterCase{"BeginsWith", {text(0, FilterKind::BeginsWith, "ap")}, {0, 1, 2}},
        FilterCase{"BeginsWithMatchingCase", {text(0, FilterKind::BeginsWith, "Ap", true)}, {1}},
        FilterCase{"RegularExpression", {text(0, FilterKind::RegularExpression, "^a.*e$")}, {0, 1, 2}},
        FilterCase{"RegularExpressionMatchingCase", {text(0, FilterKind::RegularExpression, "^[a-z]+$", true)}, {0, 3, 5, 8}},
        FilterCase{"DotIsTextInOtherKinds", {text(0, FilterKind::Contains, ".")}, {9}},
        FilterCase{"IsEmpty", {text(0, FilterKind::IsEmpty, "")}, {4}},
        FilterCase{"NumberEquals", {number(1, FilterKind::NumberEquals, 9)}, {3, 4, 5}},
        FilterCase{"NumberLess", {number(1, FilterKind::NumberLess, 9)}, {6, 7, 8, 9}},
        FilterCase{"NumberLessOrEqual", {number(1, FilterKind::NumberLessOrEqual, 9)}, {3, 4, 5, 6, 7, 8, 9}},
        FilterCase{"NumberGreater", {number(1, FilterKind::NumberGreater, 2.5)}, {0, 1, 2, 3, 4, 5}},
        FilterCase{"NumberGreaterOrEqual", {number(1, FilterKind::NumberGreaterOrEqual, 2.5)}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        FilterCase{"NumberBetween", {number(1, FilterKind::NumberBetween, 1.5, 100)}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        FilterCase{"NumbersByValueNotText", {number(1, FilterKind::NumberGreater, 50)}, {}},
        FilterCase{"OneOf", {oneOf(0, {"banana", "cherry", ""})}, {3, 4, 8}},
        FilterCase{"TwoColumnsCombineWithAnd",
                   {text(0, FilterKind::Contains, "p"), number(1, FilterKind::NumberLess, 5)}, {6, 7}},
        FilterCase{"TwoConditionsOnOneColumn",
                   {text(0, FilterKind::Contains, "apple"), text(0, FilterKind::BeginsWith, "pine")}, {5}},
        FilterCase{"ThreeColumns",
                   {text(0, FilterKind::Contains, "a"), number(1, FilterKind::NumberGreaterOrEqual, 2.5),
                    oneOf(2, {"x1"})},
                   {0, 1, 2, 3, 5}},
        FilterCase{"ColumnBeyondTheTableHoldsEmptyCells", {text(7, FilterKind::IsEmpty, "")}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(RowFilter, TheLabelRowIsAlwaysShown)
{
    const CellTable table = sampleTable(10, true);
    RowFilter filter;
    filter.add(text(0, FilterKind::Equals, "nothing like it"));
    // Row 0 holds "apple" and fails the condition, yet it stays, being the label row.
    EXPECT_EQ(filteredRows(table, filter), std::vector<int>{0});
    EXPECT_EQ(filteredRows(table, RowFilter()).size(), 10u);
}

// Numbers are read in the locale's form as the sort reads them: "1.234,5"
// is a number in German, and "1,5" one and a half.
TEST(RowFilter, NumbersAreReadAsTheSortReadsThem)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CellTable table;
    table.setColCount(1);
    table.setRowCount(4);
    table.setCell(0, 0, "1.234,5");
    table.setCell(0, 1, "1,5");
    table.setCell(0, 2, "2 apples");
    table.setCell(0, 3, "nan");
    RowFilter filter;
    // The cells read as 1234.5 and 1.5, both in range. "2 apples" does not count as 2, since the
    // whole text must be a number, and "nan" lies in no range.
    filter.add(number(0, FilterKind::NumberBetween, 1, 2000));
    EXPECT_EQ(filteredRows(table, filter), (std::vector<int>{0, 1}));
    QLocale::setDefault(QLocale::system());
}

TEST(RowFilter, ARegularExpressionOverBudgetStopsAtItsCell)
{
    // Against (a+)+$ the 30 letters can be split into groups in 2^29 ways, over 500 million, and
    // each fails at the closing "b". The search therefore runs out of its budget instead of
    // finishing. The "xyz" cells hold no "a" and fail at once.
    const std::string backtracking = std::string(30, 'a') + "b";
    for (int rows : {40, 70000}) {
        SCOPED_TRACE(rows);
        CellTable table;
        table.setColCount(2);
        table.setRowCount(rows);
        for (int r = 0; r < rows; ++r)
            table.setCell(1, r, "xyz");
        // Five rows from the end, so in the long table the cell lies in the later half of the
        // rows, and the exception has to reach the caller with the right row, 69995.
        table.setCell(1, rows - 5, backtracking);
        RowFilter filter;
        filter.add(text(1, FilterKind::RegularExpression, "(a+)+$"));
        try {
            filteredRows(table, filter);
            ADD_FAILURE() << "the filter went past the cell";
        } catch (const ExpressionTooComplex& tooComplex) {
            EXPECT_EQ(tooComplex.cell, (GridCoord{1, rows - 5}));
        }
    }
}

TEST(RowFilter, AnExpressionThatDoesNotCompileShowsNoRow)
{
    const CellTable table = sampleTable(10, true);
    RowFilter filter;
    filter.add(text(0, FilterKind::RegularExpression, "(unclosed"));
    // The broken expression raises no exception: it matches no cell, which leaves the label row
    // alone.
    EXPECT_EQ(filteredRows(table, filter), std::vector<int>{0});
}

TEST(RowFilter, StopsWhenAskedOnEitherCore)
{
    const CellTable table = sampleTable(70000, false);
    RowFilter filter;
    filter.add(text(0, FilterKind::Contains, "a"));
    WorkProgress progress;
    // Asked before either call begins, so both have to look at the progress while they work. The
    // request stays set after the first throw, which lets one object serve both calls.
    progress.requestCancel();
    EXPECT_THROW(filteredRows(table, filter, progress), WorkCancelled);
    EXPECT_THROW(distinctValues(table, 0, progress), WorkCancelled);
}

TEST(RowFilter, SettingAColumnReplacesOnlyItsConditions)
{
    RowFilter filter;
    filter.add(text(0, FilterKind::Contains, "a"));
    filter.add(text(1, FilterKind::Contains, "b"));
    filter.add(text(0, FilterKind::Contains, "c"));
    // The condition is built for column 5 but handed in for column 0, and the column passed to
    // setColumn wins. Both old conditions of column 0 go and one comes in, so with that of column
    // 1 there are two.
    filter.setColumn(0, {text(5, FilterKind::IsEmpty, "")});
    ASSERT_EQ(filter.conditions().size(), 2u);
    EXPECT_TRUE(filter.filtersColumn(0));
    EXPECT_TRUE(filter.filtersColumn(1));
    EXPECT_FALSE(filter.filtersColumn(5));
    EXPECT_EQ(filter.conditionsOf(0).at(0).kind, FilterKind::IsEmpty);
    // An empty list takes the filter off the column.
    filter.setColumn(1, {});
    EXPECT_FALSE(filter.filtersColumn(1));
}

TEST(RowFilter, ConditionsFollowTheirColumnsAndGoWithThem)
{
    RowFilter filter;
    filter.add(text(1, FilterKind::Contains, "a"));
    filter.add(text(3, FilterKind::Contains, "b"));
    filter.add(text(1, FilterKind::Contains, "c"));
    // Column 1 has two conditions but is listed once.
    EXPECT_EQ(filter.columns(), (std::vector<int>{1, 3}));
    // Two columns come in before column 2, so the condition on 3 moves to 5 while those on 1 stay.
    filter.columnsInserted(2, 2);
    EXPECT_EQ(filter.columns(), (std::vector<int>{1, 5}));
    // Columns 0 and 1 go, and both conditions on 1 with them; the one on 5 moves down to 3 and
    // keeps its text "b".
    filter.columnsRemoved(0, 2);
    EXPECT_EQ(filter.columns(), (std::vector<int>{3}));
    EXPECT_EQ(filter.conditionsOf(3).at(0).text, q("b"));
}

void expectCounts(const std::vector<ValueCount>& values, const std::map<std::string, std::int64_t>& model)
{
    // Stops the helper when the sizes differ, as the loop would otherwise run the map's iterator
    // past its end.
    ASSERT_EQ(values.size(), model.size());
    auto m = model.begin();
    for (const ValueCount& v : values) {
        // Walking both in step checks the order as well: std::string compares bytes as unsigned,
        // so "Apple" comes before "banana", and "Äpfel", starting with a byte above 127, after
        // "pineapple".
        EXPECT_EQ(v.text, m->first);
        EXPECT_EQ(v.count, m->second);
        ++m;
    }
}

TEST(DistinctValues, CountsEachTextBelowTheLabelRowInByteOrder)
{
    for (int rows : {10, 70001}) {
        SCOPED_TRACE(rows);
        const CellTable table = sampleTable(rows, true);
        std::map<std::string, std::int64_t> model;
        // Starts at row 1 because row 0 is the label row. With ten rows its "apple" is therefore
        // missing from the counts, and nine texts with a count of 1 remain.
        for (int r = 1; r < rows; ++r)
            ++model[std::string(table.cell(0, r))];
        expectCounts(distinctValues(table, 0), model);
    }
}

TEST(DistinctValues, CountsOnlyTheRowsListed)
{
    for (int rows : {10, 70001}) {
        SCOPED_TRACE(rows);
        const CellTable table = sampleTable(rows, true);
        RowFilter others;
        others.add(number(1, FilterKind::NumberGreater, 5));
        // The list includes row 0, which the filter shows as a label. distinctValues has to leave
        // it out by itself, as the model does with r > 0. Of ten rows, 1 to 5 are counted: their
        // amounts are 10 and 9.
        const std::vector<int> shown = filteredRows(table, others);
        std::map<std::string, std::int64_t> model;
        for (int r : shown)
            if (r > 0)
                ++model[std::string(table.cell(0, r))];
        const std::vector<ValueCount> values = distinctValues(table, 0, WorkProgress::unwatched(), &shown);
        expectCounts(values, model);
    }
}

// A column of different texts throughout (an id) grows the count table
// many times over.
TEST(DistinctValues, EveryTextDifferent)
{
    CellTable table;
    table.setColCount(1);
    table.setRowCount(50000);
    // 7919 shares no factor with 50000, so the remainders run through 0 to 49999 without a repeat,
    // in scattered order: row 1 gives 7919, row 7 gives 5433. The largest product, about 396
    // million, still fits an int.
    for (int r = 0; r < 50000; ++r)
        table.setCell(0, r, std::to_string(r * 7919 % 50000));
    const std::vector<ValueCount> values = distinctValues(table, 0);
    ASSERT_EQ(values.size(), 50000u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].count, 1);
        if (i > 0) {
            // Strictly less proves both the order and that no text comes twice. The order is that
            // of bytes, so "10" stands before "9".
            EXPECT_LT(values[i - 1].text, values[i].text);
        }
    }
}

// Texts made aside for the rows of a file, more of them than a thread keeps
// made, each met again only after the others: the counts keep a copy of
// every text, not a view that another row's text has since replaced.
TEST(DistinctValues, TextsMadeForFileRowsAreCountedWhole)
{
    const int values = 3 * static_cast<int>(MadeRows::Kept);
    const int rows = 24 * values;
    std::string text;
    // Each line reads "value ""0""",x in the text. The doubled quotes mean the cell's value, value
    // "0", is not found as such in the bytes and has to be made.
    for (int r = 0; r < rows; ++r)
        text += "\"value \"\"" + std::to_string(r % values) + "\"\"\",x\n";
    CellTable table;
    // The text is declared before the table, so it outlives the rows laid over it.
    table.adoptRows(RowStore::overFile(nullptr, text, RowIndex::build(text, ',', WorkProgress::unwatched()), ','));
    table.setColCount(2);
    table.setRowCount(rows);
    std::map<std::string, std::int64_t> model;
    // Each value comes round once in every `values` rows, which makes 24 times in all.
    for (int v = 0; v < values; ++v)
        model["value \"" + std::to_string(v) + "\""] = rows / values;
    expectCounts(distinctValues(table, 0), model);
}

} // namespace

namespace {
// Texts alike in their first eight bytes, NUL bytes among them, on both cores.
TEST(DistinctValues, ByteOrderBeyondTheFirstEightBytes)
{
    // The lengths are given because a plain literal would end at its first NUL. "a", "a\0" and the
    // nine-byte text look the same once eight bytes are padded with zeros, so length and later
    // bytes must decide. They sort in that order, followed by "same-hea", "same-head-",
    // "same-head-a" and "same-head-b".
    const std::vector<std::string> texts = {"same-head-b", "same-head-a", "same-hea", std::string("a\0", 2),
                                            "a", std::string("a\0\0\0\0\0\0\0b", 9), "same-head-"};
    CellTable table;
    table.setColCount(1);
    table.setRowCount(70000);
    for (int r = 0; r < 70000; ++r)
        table.setCell(0, r, texts[static_cast<std::size_t>(r) % texts.size()]);
    std::vector<std::string> sorted = texts;
    std::sort(sorted.begin(), sorted.end());
    const std::vector<ValueCount> values = distinctValues(table, 0);
    ASSERT_EQ(values.size(), sorted.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i].text, sorted[i]) << i;
}
} // namespace
