/*
 * Checks the count, sum, minimum and maximum that selectionFigures gives for a block of cells. A
 * parameterized test builds small tables from literal rows and compares all five figures at once.
 * Three further tests use long tables: one compares a large block with a plain loop, one holds the
 * sum of many small amounts to exact equality, and one expects a cancel request to end the work
 * with WorkCancelled.
 */
#include "table/SelectionFigures.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Stands outside the unnamed namespace because GoogleTest finds PrintTo by argument-dependent
// lookup, in the namespace of the printed type.
void PrintTo(const SelectionFigures& f, std::ostream* out)
{
    *out << "{cells " << f.cells << ", numbers " << f.numbers << ", sum " << f.sum << ", min " << f.minimum
         << ", max " << f.maximum << "}";
}

namespace {

using Rows = std::vector<std::vector<std::string>>;

CellTable tableOf(const Rows& rows)
{
    CellTable table;
    table.setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c)
            table.setCell(c, r, rows[r][c]);
    return table;
}

struct FiguresCase {
    const char* name;
    Rows rows;
    GridRect block;
    SelectionFigures expected;
};

void PrintTo(const FiguresCase& c, std::ostream* out) { *out << c.name; }

// The block is left, top, right, bottom with both ends included: {1, 0, 2, 1} in OnlyTheBlock
// takes 1, 2, 3 and 4, so the sum is 10 and no 100 gets in. With no number in the block, the sum
// and both extremes are 0.
const FiguresCase FiguresCases[] = {
    {"NumbersAndText", {{"1", "x"}, {"2.5", ""}, {"-4", "7"}}, {0, 0, 1, 2}, {5, 4, 6.5, -4, 7}},
    {"EmptyCellsAreNotCounted", {{"", ""}, {"", "a"}}, {0, 0, 1, 1}, {1, 0, 0, 0, 0}},
    {"OnlyTheBlock", {{"100", "1", "2"}, {"100", "3", "4"}, {"100", "100", "100"}}, {1, 0, 2, 1}, {4, 4, 10, 1, 4}},
    {"BothDecimalMarksAndExponents", {{"1,5"}, {"1.5"}, {"1e2"}}, {0, 0, 0, 2}, {3, 3, 103, 1.5, 100}},
    {"BlanksAroundMakeText", {{" 12"}, {"12 "}, {"12"}}, {0, 0, 0, 2}, {3, 1, 12, 12, 12}},
    {"InfinityAndNanAreText", {{"inf"}, {"nan"}, {"1e999"}}, {0, 0, 0, 2}, {3, 0, 0, 0, 0}},
    {"CellsBeyondTheirRowsAreEmpty", {{"1", "2", "3"}, {"4"}}, {0, 0, 2, 1}, {4, 4, 10, 1, 4}},
    {"AllNegative", {{"-1"}, {"-5"}, {"-3"}}, {0, 0, 0, 2}, {3, 3, -9, -5, -1}},
};

class Figures : public testing::TestWithParam<FiguresCase> {};

TEST_P(Figures, OfTheBlock)
{
    const FiguresCase& c = GetParam();
    const CellTable table = tableOf(c.rows);
    EXPECT_EQ(selectionFigures(table, c.block, CellNumbers(QLocale::c())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Figures, testing::ValuesIn(FiguresCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A column long enough to be read on both cores: the halves together give
// what one pass over the rows in order gives.
TEST(SelectionFiguresTest, LargeBlockOnBothCoresAgreesWithOnePass)
{
    constexpr int Rows = 200001;
    CellTable table;
    table.setRowCount(Rows);
    double sum = 0, least = 1e300, greatest = -1e300;
    std::uint64_t numbers = 0, cells = 0;
    for (int r = 0; r < Rows; ++r) {
        if (r % 7 == 3) {
            table.setCell(0, r, "n/a");
            ++cells;
            continue;
        }
        if (r % 11 == 5)
            continue;
        // Puts the minimum in the first half and the maximum in the second: row 7 gives 0.07 - 3 -
        // 1e6 = -1000002.93 and row 150000 gives 0 - 3 + 1e6 = 999997, so losing the extremes of
        // either half fails the test.
        const double value = (r % 1000) * 0.01 - 3 + (r == 150000 ? 1e6 : 0) - (r == 7 ? 1e6 : 0);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        table.setCell(0, r, text);
        const double read = std::stod(text);
        sum += read, least = std::min(least, read), greatest = std::max(greatest, read);
        ++numbers, ++cells;
    }
    const SelectionFigures f = selectionFigures(table, {0, 0, 0, Rows - 1}, CellNumbers(QLocale::c()));
    EXPECT_EQ(f.cells, cells);
    EXPECT_EQ(f.numbers, numbers);
    EXPECT_NEAR(f.sum, sum, 1e-6);
    EXPECT_EQ(f.minimum, least);
    EXPECT_EQ(f.maximum, greatest);
}

// 0.01 has no exact binary form, so adding it 100000 times in a plain double drifts away from
// 1000; the exact comparison demands a sum that makes up for the rounding.
TEST(SelectionFiguresTest, ManySmallAmountsAddUpExactly)
{
    CellTable table;
    table.setRowCount(100000);
    for (int r = 0; r < 100000; ++r)
        table.setCell(0, r, "0.01");
    EXPECT_EQ(selectionFigures(table, {0, 0, 0, 99999}, CellNumbers(QLocale::c())).sum, 1000.0);
}

TEST(SelectionFiguresTest, StopsWhenAsked)
{
    CellTable table;
    table.setRowCount(100000);
    WorkProgress progress;
    // Asked before the work starts, so the outcome does not depend on timing.
    progress.requestCancel();
    EXPECT_THROW(selectionFigures(table, {0, 0, 5, 99999}, CellNumbers(), progress), WorkCancelled);
}

} // namespace
