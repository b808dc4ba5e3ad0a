/*
 * Checks a sort by several keys, each with its own direction and choice of text or number
 * comparison, against hand-written orders and a brute-force model. Rows go into a CellTable,
 * sortedRowOrder works out an order, applyRowOrder carries it out, and the rows read back are
 * reduced to the numbers in column 2. Both the sort and the model follow the default locale, so
 * the fixture sets it before a test and resets it afterwards.
 */
#include "table/CellTable.h"
#include "table/GridSort.h"
#include "text/CellNumbers.h"

#include <QCollator>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The sort as its rule says, by brute force: a stable sort of a copy of the
// rows, comparing key after key.
Rows modelSort(Rows rows, int fixedRows, const std::vector<SortKey>& keys)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const CellNumbers numbers;
    auto cellOf = [](const std::vector<std::string>& row, int col) {
        // A row shorter than the key's column sorts as if that cell were empty.
        return col < static_cast<int>(row.size()) ? row[col] : std::string();
    };
    // < 0 when a goes first by this key alone.
    auto compare = [&](const SortKey& key, const std::string& a, const std::string& b) {
        std::optional<double> va, vb;
        if (key.options.numbersByValue)
            va = numbers.value(a), vb = numbers.value(b);
        // Returning here skips the negation below, so with DownByValue "9" still precedes "x".
        if (va.has_value() != vb.has_value())
            return va ? -1 : 1; // numbers first in either direction
        int c = va ? (*va < *vb ? -1 : *va > *vb ? 1 : 0)
                   : collator.compare(QString::fromUtf8(a), QString::fromUtf8(b));
        c = (c > 0) - (c < 0);
        // Negating leaves 0 as it is, so tied rows pass on to the next key in a descending sort
        // too.
        return key.options.descending ? -c : c;
    };
    std::stable_sort(rows.begin() + fixedRows, rows.end(), [&](const auto& a, const auto& b) {
        for (const SortKey& key : keys)
            if (int c = compare(key, cellOf(a, key.column), cellOf(b, key.column)); c != 0)
                return c < 0;
        // A tie on every key must answer false both ways round, so that stable_sort keeps the
        // rows' order.
        return false;
    });
    return rows;
}

CellTable tableOf(const Rows& rows, int fixedRows)
{
    CellTable table;
    // The first row sets the width, so rows must not be empty.
    table.setColCount(static_cast<int>(rows[0].size()));
    table.setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        table.setRowTexts(r, rows[r]);
    table.setFixedRows(fixedRows);
    return table;
}

Rows sortedThroughTheCore(const Rows& rows, int fixedRows, const std::vector<SortKey>& keys)
{
    CellTable table = tableOf(rows, fixedRows);
    applyRowOrder(table, sortedRowOrder(table, keys));
    Rows result;
    for (int r = 0; r < table.rowCount(); ++r)
        result.push_back(table.rowTexts(r));
    return result;
}

constexpr SortOptions Up{false, false};
constexpr SortOptions Down{true, false};
constexpr SortOptions UpByValue{false, true};
constexpr SortOptions DownByValue{true, true};

struct KeysCase {
    const char* name;
    Rows rows; // column 2 numbers the rows, so that every move shows
    int fixedRows;
    std::vector<SortKey> keys;
    std::vector<int> expected; // the numbers of the rows in sorted order
};

// GoogleTest finds this by argument-dependent lookup and names the case in its messages instead of
// dumping the value.
void PrintTo(const KeysCase& c, std::ostream* out) { *out << c.name; }

const Rows Cities = {
    {"Paris", "10", "0"}, {"berlin", "9", "1"}, {"Paris", "9", "2"},
    {"Berlin", "10", "3"}, {"paris", "x", "4"}, {"Rome", "", "5"},
};

// In the first case both Berlins tie on column 0, and as text "10" precedes "9", giving 3, 1; in
// the second, by value, the same pair gives 1, 3.
const KeysCase KeysCases[] = {
    {"SecondKeyOrdersTheFirstKeysTies", Cities, 0, {{0, Up}, {1, Up}}, {3, 1, 0, 2, 4, 5}},
    {"SecondKeyByValue", Cities, 0, {{0, Up}, {1, UpByValue}}, {1, 3, 2, 0, 4, 5}},
    {"EachKeyItsOwnDirection", Cities, 0, {{0, Down}, {1, UpByValue}}, {5, 2, 0, 4, 1, 3}},
    {"DescendingByValueKeepsNumbersFirst", Cities, 0, {{1, DownByValue}, {0, Up}}, {3, 0, 1, 2, 4, 5}},
    {"TiesOnEveryKeyKeepTheirOrder", Cities, 0, {{0, Up}, {0, Down}}, {1, 3, 0, 2, 4, 5}},
    {"ThreeKeys",
     {{"a", "1", "0"}, {"a", "1", "1"}, {"a", "0", "2"}, {"b", "1", "3"}, {"a", "1", "4"}},
     0,
     {{0, Up}, {1, Down}, {2, Down}},
     {4, 1, 0, 2, 3}},
    {"LabelRowStaysOnTop",
     {{"name", "n", "0"}, {"b", "2", "1"}, {"a", "2", "2"}, {"b", "1", "3"}},
     1,
     {{1, UpByValue}, {0, Up}},
     {0, 3, 2, 1}},
    {"SortedAlreadyStaysAsItIs", {{"a", "1", "0"}, {"a", "2", "1"}, {"b", "0", "2"}}, 0, {{0, Up}, {1, Up}},
     {0, 1, 2}},
    {"OneKeyIsTheSingleColumnSort", Cities, 0, {{1, DownByValue}}, {0, 3, 1, 2, 4, 5}},
};

// The TEST_F tests share only the locale handling, since GetParam() works in TEST_P tests alone.
class GridSortKeys : public testing::TestWithParam<KeysCase> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// Column 2 must hold a number in every row, the label row included, because std::stoi throws on
// other text.
std::vector<int> rowNumbers(const Rows& rows)
{
    std::vector<int> numbers;
    for (const auto& row : rows)
        numbers.push_back(std::stoi(row[2]));
    return numbers;
}

TEST_P(GridSortKeys, AsTheRuleOrdersThem)
{
    const KeysCase& c = GetParam();
    EXPECT_EQ(rowNumbers(sortedThroughTheCore(c.rows, c.fixedRows, c.keys)), c.expected);
    // The model has to meet the same hand-written orders, as the large test takes its word for
    // what is right.
    EXPECT_EQ(rowNumbers(modelSort(c.rows, c.fixedRows, c.keys)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridSortKeys, testing::ValuesIn(KeysCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Many rows of few values, letter case, numbers and text mixed, and beyond
// ASCII, enough for each key's sort to take the second core: the same order
// as the model, key combination by key combination.
TEST_F(GridSortKeys, LargeTableAgreesWithTheModel)
{
    std::mt19937 random(7);
    const std::vector<std::string> words = {"apple", "Apple", "b\xC3\xA4r", "Bar", "", "10", "9", "-1.5", "zeta", "\xC3\x89t\xC3\xA9"};
    Rows rows;
    // Column 1 draws on indexes 5 to 8 ("10", "9", "-1.5", "zeta"), so numbers and text meet under
    // the by-value keys.
    for (int r = 0; r < 40000; ++r)
        rows.push_back({words[random() % words.size()], words[random() % 4 + 5], std::to_string(r)});
    // The first two leave many ties, with at most 40 pairs of words for 40000 rows, so stability
    // shows; the third ends on distinct row numbers.
    const std::vector<std::vector<SortKey>> combinations = {
        {{0, Up}, {1, UpByValue}},
        {{1, DownByValue}, {0, Down}},
        {{0, Down}, {1, Up}, {2, Down}},
    };
    for (const auto& keys : combinations)
        EXPECT_EQ(rowNumbers(sortedThroughTheCore(rows, 0, keys)), rowNumbers(modelSort(rows, 0, keys)));
}

TEST_F(GridSortKeys, StopsWhenAsked)
{
    CellTable table = tableOf(Cities, 0);
    WorkProgress progress;
    // The request is made before the sort starts, so the outcome does not hang on timing.
    progress.requestCancel();
    table.setRowCount(50000);
    EXPECT_THROW(sortedRowOrder(table, {{0, Up}, {1, Up}}, progress), WorkCancelled);
}

} // namespace
