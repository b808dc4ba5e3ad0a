#include "export/PrintLayout.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PrintLayoutTest, ColumnExtentsLeaveOneGridLineBetweenColumns)
{
    EXPECT_EQ(
        columnExtents(std::vector<int>(6, 100)),
        (std::vector<ColumnExtent>{{0, 100}, {101, 201}, {202, 302}, {303, 403}, {404, 504}, {505, 605}}));
    EXPECT_EQ(columnExtents({50, 80, 1}), (std::vector<ColumnExtent>{{0, 50}, {51, 131}, {132, 133}}));
    EXPECT_TRUE(columnExtents({}).empty());
}

TEST(PrintLayoutTest, ScaleIsTheWholePartOfPrinterOverScreenResolution)
{
    struct Case {
        int printerDpi;
        int screenPpi;
        int scale;
    } cases[] = {
        {300, 96, 3},
        {360, 96, 3},
        {600, 96, 6},
        {720, 96, 7},
        {1200, 120, 10},
        // A printer coarser than the screen prints at screen size, never at 0.
        {96, 96, 1},
        {72, 96, 1},
        {1, 96, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.printerDpi << " dpi / " << c.screenPpi << " ppi");
        EXPECT_EQ(printScale(c.printerDpi, c.screenPpi), c.scale);
    }
}

TEST(PrintLayoutTest, CellFramesAreOffsetAndScaled)
{
    const std::vector<ColumnExtent> extents = columnExtents(std::vector<int>(6, 100));
    // A 600-dpi printer and a 96-ppi screen: the first cell.
    EXPECT_EQ(cellRect(extents[0], headingSpan(), 6, 6), (DeviceRect{0, 120, 582, 210}));
    // Unequal factors, the third column, the row below the heading.
    EXPECT_EQ(cellRect(extents[2], RowSpan{16, 31}, 3, 2), (DeviceRect{606, 72, 897, 102}));
}

TEST(PrintLayoutTest, ColumnsStartingBeyondThePageAreCutOff)
{
    const std::vector<ColumnExtent> extents = columnExtents(std::vector<int>(6, 100));
    EXPECT_EQ(columnsOnPage(extents, 6, 100000), 6);
    // Column 3 starts at 303 * 6 = 1818: inside a page 1819 wide, not one 1818 wide.
    EXPECT_EQ(columnsOnPage(extents, 6, 1819), 4);
    EXPECT_EQ(columnsOnPage(extents, 6, 1818), 3);
    // The first column always starts on the page.
    EXPECT_EQ(columnsOnPage(extents, 6, 1), 1);
}

namespace {
// The first `rows` placements after the heading, as the page each lands on
// (from 0) and its span.
struct Placed {
    int page;
    RowSpan span;
    bool operator==(const Placed&) const = default;
};

std::vector<Placed> place(int pageHeight, int sy, int rows)
{
    PageBreaker breaker(pageHeight, sy);
    std::vector<Placed> placed;
    int page = 0;
    for (int i = 0; i < rows; ++i) {
        PageBreaker::Placement p = breaker.next();
        page += p.newPage ? 1 : 0;
        placed.push_back({page, p.span});
    }
    return placed;
}
} // namespace

TEST(PrintLayoutTest, RowsFollowSixteenPixelsApartUntilThePageIsFull)
{
    // At sy = 6 the rows below the heading end at (31 + 20) * 6 = 306,
    // (47 + 20) * 6 = 402 and (63 + 20) * 6 = 498 device pixels.
    EXPECT_EQ(place(403, 6, 5), (std::vector<Placed>{
                                    {0, {16, 31}},
                                    {0, {32, 47}}, // 402 lies on a page 403 high
                                    {1, {16, 31}},
                                    {1, {32, 47}}, // below the repeated heading
                                    {2, {16, 31}},
                                }));
    // A bottom edge on the page's last pixel line does not fit.
    EXPECT_EQ(place(402, 6, 3), (std::vector<Placed>{{0, {16, 31}}, {1, {16, 31}}, {2, {16, 31}}}));
}

TEST(PrintLayoutTest, PageTooSmallForHeadingAndOneRowGivesOnePagePerRow)
{
    // Not even the first row fits: each row still gets exactly one page.
    EXPECT_EQ(place(100, 6, 3), (std::vector<Placed>{{0, {16, 31}}, {1, {16, 31}}, {2, {16, 31}}}));
    EXPECT_EQ(place(0, 1, 2), (std::vector<Placed>{{0, {16, 31}}, {1, {16, 31}}}));
}

TEST(PrintLayoutTest, TallPageHoldsManyRows)
{
    // Letter paper at 600 dpi with half-inch margins: 6000 device pixels,
    // 1000 screen pixels. Row k (from 1) ends at 15 + 16k, so row 60 ends
    // at 975 + 20 = 995 and row 61 at 991 + 20 = 1011 > 1000.
    std::vector<Placed> placed = place(6000, 6, 121);
    EXPECT_EQ(placed[59], (Placed{0, {960, 975}}));
    EXPECT_EQ(placed[60], (Placed{1, {16, 31}}));
    EXPECT_EQ(placed[120], (Placed{2, {16, 31}}));
}
