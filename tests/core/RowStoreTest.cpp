#include "RowStore.h"

#include <gtest/gtest.h>

#include <utility>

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

} // namespace
