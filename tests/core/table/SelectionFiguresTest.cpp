#include "table/SelectionFigures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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
    progress.requestCancel();
    EXPECT_THROW(selectionFigures(table, {0, 0, 5, 99999}, CellNumbers(), progress), WorkCancelled);
}

// Waits for the figures that the work beside hands over.
class Handed {
public:
    FiguresBeside::Done done()
    {
        return [this](std::uint64_t block, const SelectionFigures& figures) {
            std::lock_guard lock(mutex_);
            got_.push_back({block, figures});
            arrived_.notify_all();
        };
    }
    // Every hand-over up to that of `block`'s figures, which is the last.
    std::vector<std::pair<std::uint64_t, SelectionFigures>> waitFor(std::uint64_t block)
    {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(30),
                          [&] { return !got_.empty() && got_.back().first == block; });
        return got_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::pair<std::uint64_t, SelectionFigures>> got_;
};

TEST(FiguresBesideTest, HandsOverTheFiguresOfTheLastBlockOnly)
{
    CellTable table;
    table.setRowCount(300000);
    for (int r = 0; r < 300000; ++r)
        table.setCell(0, r, r % 2 ? "1" : "2");
    table.setCell(1, 0, "10");
    table.setCell(1, 1, "20");
    Handed handed;
    FiguresBeside beside(table, handed.done());
    // Given up for the next block before it could end.
    const std::uint64_t first = beside.start({0, 0, 0, 299999}, CellNumbers(QLocale::c()));
    const std::uint64_t second = beside.start({1, 0, 1, 1}, CellNumbers(QLocale::c()));
    const auto got = handed.waitFor(second);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().first, second);
    EXPECT_EQ(got.back().second, (SelectionFigures{2, 2, 30, 10, 20}));
    // The first block's figures could only have come before the second was asked for.
    EXPECT_LE(got.size(), 2u);
    EXPECT_EQ(got.size() == 2u, got.front().first == first);

    const std::uint64_t third = beside.start({0, 0, 0, 299999}, CellNumbers(QLocale::c()));
    const auto all = handed.waitFor(third);
    ASSERT_EQ(all.back().first, third);
    EXPECT_EQ(all.back().second, (SelectionFigures{300000, 300000, 450000, 1, 2}));
}

TEST(FiguresBesideTest, AChangeOfTheTableWaitsForTheWorkToStop)
{
    CellTable table;
    table.setRowCount(400000);
    for (int r = 0; r < 400000; ++r)
        table.setCell(0, r, "3");
    Handed handed;
    FiguresBeside beside(table, handed.done());
    table.setBeforeTextChange([&] { beside.stop(); });
    beside.start({0, 0, 0, 399999}, CellNumbers(QLocale::c()));
    // Under ThreadSanitizer a read of the rows after this would be a race.
    for (int r = 0; r < 400000; r += 1000)
        table.setCell(0, r, "changed text, longer than before");
    table.setBeforeTextChange({});
    const std::uint64_t after = beside.start({0, 0, 0, 1999}, CellNumbers(QLocale::c()));
    const auto got = handed.waitFor(after);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().first, after);
    EXPECT_EQ(got.back().second, (SelectionFigures{2000, 1998, 5994, 3, 3}));
}

} // namespace
