#include "RowStore.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Opening moves the parsed rows out of a document that may be used again;
// the store left behind must not write into blocks it gave away.
TEST(RowStore, AMovedFromStoreIsEmptyAndKeepsWorking)
{
    RowStore parsed;
    parsed.appendRow("a");
    parsed.appendCell("b"); // the last row is still open

    RowStore table(std::move(parsed));
    EXPECT_EQ(parsed.rowCount(), 0);
    parsed.appendCell("new");
    parsed.setCell(1, 1, "more");
    table.appendCell("c");

    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.cell(0, 0), "a");
    EXPECT_EQ(table.cell(1, 0), "b");
    EXPECT_EQ(table.cell(2, 0), "c");
    EXPECT_EQ(parsed.rowCount(), 2);
    EXPECT_EQ(parsed.cell(0, 0), "new");
    EXPECT_EQ(parsed.cell(1, 1), "more");

    RowStore other;
    other.appendRow("x");
    other = std::move(table);
    table.appendRow("y");
    EXPECT_EQ(other.cell(2, 0), "c");
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.cell(0, 0), "y");
}

// Cell ends are kept 16 bits wide in rows of less than 64 KiB of text and 32
// bits wide beyond; every way of writing a row must pick the width its final
// length needs, on either side of the limit.
TEST(RowStore, RowsOnBothSidesOfTheNarrowLimitKeepEveryCell)
{
    for (std::size_t total : {std::size_t{65534}, std::size_t{65535}, std::size_t{65536}, std::size_t{200000}}) {
        SCOPED_TRACE(total);
        // Three cells: two short ones around a long one that makes up the total.
        const std::string first = "ab", last = "xyz";
        const std::string middle(total - first.size() - last.size(), 'm');

        RowStore appended; // the parse path: cells appended to an open row
        appended.appendRow(first);
        appended.appendCell(middle);
        appended.appendCell(last);
        appended.appendRow("next");

        RowStore rewritten; // cells set out of order: the row is rewritten
        rewritten.setCell(2, 0, last);
        rewritten.setCell(0, 0, first);
        rewritten.setCell(1, 0, middle);

        for (const RowStore* store : {&appended, &rewritten}) {
            ASSERT_EQ(store->cellCount(0), 3);
            EXPECT_EQ(store->cell(0, 0), first);
            EXPECT_EQ(store->cell(1, 0), middle);
            EXPECT_EQ(store->cell(2, 0), last);
        }
        EXPECT_EQ(appended.cell(0, 1), "next");

        // A long row that shrinks below the limit, and back.
        rewritten.setCell(1, 0, "m");
        EXPECT_EQ(rewritten.cell(2, 0), last);
        rewritten.setCell(1, 0, middle);
        EXPECT_EQ(rewritten.cell(2, 0), last);
        EXPECT_EQ(rewritten.cell(1, 0), middle);
    }
}

// A pass over whole rows sees what reading a cell at a time sees: cells
// beyond a row's own read as empty, in a sealed row as in the open last row.
TEST(RowStore, PassOverARowMatchesReadingItsCells)
{
    RowStore store;
    store.appendRow("a");
    store.appendCell("");
    store.appendCell("ccc");
    store.setCell(4, 2, "far"); // row 1 has no cells, row 2 has five
    store.appendRow("open");
    store.appendCell("row");
    for (int row = -1; row <= store.rowCount(); ++row) {
        for (int count : {0, 2, 6}) {
            std::vector<std::string> seen;
            store.forEachCell(row, count, [&](int col, std::string_view text) {
                EXPECT_EQ(col, static_cast<int>(seen.size()));
                seen.emplace_back(text);
            });
            ASSERT_EQ(static_cast<int>(seen.size()), count);
            for (int col = 0; col < count; ++col)
                EXPECT_EQ(seen[col], store.cell(col, row)) << "row " << row << ", col " << col;
        }
    }
    EXPECT_EQ(store.cell(1, 3), "row");
}

// A cell that arrives in parts grows its row far beyond a block; the rows
// before and after it keep their cells.
TEST(RowStore, CellInPartsJoinsUpBesideOtherRows)
{
    RowStore store;
    store.setCell(0, 0, "before");
    store.setCell(1, 0, "row");
    store.setCell(0, 1, "");
    std::string joined;
    for (int i = 0; joined.size() < (std::size_t{24} << 20); ++i) {
        std::string part(std::size_t{1} << 20, static_cast<char>('a' + i % 26));
        store.appendCellPart(1, 1, part);
        joined += part;
    }
    store.setCell(1, 1, "end");
    joined += "end";
    store.setCell(0, 2, "after");

    ASSERT_EQ(store.rowCount(), 3);
    EXPECT_EQ(store.cell(0, 0), "before");
    EXPECT_EQ(store.cell(1, 0), "row");
    EXPECT_EQ(store.cellCount(1), 2);
    EXPECT_EQ(store.cell(0, 1), "");
    EXPECT_TRUE(store.cell(1, 1) == joined);
    EXPECT_EQ(store.cell(0, 2), "after");
}

} // namespace
