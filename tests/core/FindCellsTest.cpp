/*
 * Checks the cell search on a small table: where it starts, in which order it visits cells, and
 * which texts it takes as a match. A search begins just right of the selection's left column in
 * its top row, goes on row by row and ends at the last row without wrapping around. It returns the
 * cell and the match's position in characters, or nothing. It takes its start from the table, so a
 * caller moves the current cell to a match before searching on.
 */
#include "FindCells.h"
#include "CellTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Text {
    int col;
    int row;
    std::string bytes;
};

// A 6 x 24 table holding the given texts.
CellTable tableWith(const std::vector<Text>& texts)
{
    // The size is left at the table's default, and the cases below build on it: column 5 and row
    // 23 are the last ones shown, and column 6 is hidden.
    CellTable table;
    for (const Text& t : texts)
        table.setCell(t.col, t.row, t.bytes);
    return table;
}

std::optional<CellMatch> find(const CellTable& table, const char* text, bool matchCase = false)
{
    // The search text is given as UTF-8 whatever encoding the table has, so one needle serves
    // tables of both encodings.
    return findNextCell(table, QString::fromUtf8(text), matchCase);
}

TEST(FindCells, WalksThroughLaterMatchesInReadingOrderAndStops)
{
    CellTable table = tableWith({{2, 0, "abc"}, {0, 5, "xxabc"}, {4, 3, "ab"}});
    table.setCurrent(0, 0);

    auto first = find(table, "abc");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cell, (GridCoord{2, 0}));
    EXPECT_EQ(first->position, 0);

    // Without this step the next search would start from the old place and find the same cell
    // again.
    table.setCurrent(first->cell.col, first->cell.row);
    auto second = find(table, "abc");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->cell, (GridCoord{0, 5}));
    EXPECT_EQ(second->position, 2);

    table.setCurrent(second->cell.col, second->cell.row);
    EXPECT_FALSE(find(table, "abc"));
}

// With the selection at left 1, top 2, the search starts at column 2, row 2: a match in column 1
// is passed over, but one inside the block is found. With left 5 the start lies past the last
// column, so the next cell looked at is column 0 of the row below.
TEST(FindCells, StartsRightOfTheSelectionsLeftColumnInItsTopRow)
{
    struct Case {
        const char* name;
        std::vector<Text> texts;
        GridRect selection;
        std::optional<GridCoord> found;
    } cases[] = {
        {"the current cell itself is skipped", {{0, 0, "abc"}}, {0, 0, 0, 0}, std::nullopt},
        {"a block starts at left + 1 of its top row",
         {{1, 2, "abc"}, {2, 2, "abc"}},
         {1, 2, 4, 6},
         GridCoord{2, 2}},
        {"later rows start at column 0", {{0, 3, "abc"}}, {1, 2, 4, 6}, GridCoord{0, 3}},
        {"no wrap-around to rows above", {{5, 1, "abc"}}, {1, 2, 4, 6}, std::nullopt},
        {"from the last column on to the next row", {{0, 8, "abc"}}, {5, 7, 5, 7}, GridCoord{0, 8}},
        {"the start row left of the start", {{0, 2, "abc"}, {1, 2, "abc"}}, {1, 2, 4, 6}, std::nullopt},
        {"the last row ends the search", {{0, 0, "abc"}, {2, 23, "abc"}}, {2, 23, 2, 23}, std::nullopt},
        // Cells stored beyond the column count are not shown and not searched.
        {"hidden columns are not searched", {{6, 1, "abc"}}, {0, 0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellTable table = tableWith(c.texts);
        table.setCurrent(c.selection.left, c.selection.top);
        table.setSelection(c.selection);
        auto match = find(table, "abc");
        ASSERT_EQ(match.has_value(), c.found.has_value());
        if (match) {
            EXPECT_EQ(match->cell, *c.found);
        }
    }
}

// "café AB" gives position 5 because é counts as one character although it takes two bytes. The
// byte 0xC9 is É in Windows-1252 and matches "é" at 3, but alone it is not valid UTF-8 and matches
// nothing there.
TEST(FindCells, MatchesCaseOnlyWhenAskedAndCountsShownCharacters)
{
    struct Case {
        const char* name;
        std::string cell;
        const char* text;
        bool matchCase;
        int position;             // -1: no match
        bool windows1252 = false; // the document's encoding, else UTF-8
    } cases[] = {
        {"case folded", "xaby", "AB", false, 1},
        {"case kept", "xaby", "AB", true, -1},
        {"case kept and equal", "xABy", "AB", true, 1},
        {"empty text never matches", "xaby", "", false, -1},
        {"UTF-8 letters count once", "café AB", "ab", false, 5},
        {"Windows-1252 bytes count once", "caf\xE9 AB", "ab", false, 5, true},
        {"letters beyond ASCII fold", "xÄBy", "äb", false, 1},
        {"letters beyond ASCII kept", "xÄBy", "äb", true, -1},
        {"a needle beyond ASCII", "caf\xC9", "é", false, 3, true},
        {"bytes of another encoding are no letters", "caf\xC9", "é", false, -1},
        // Lower-casing U+0130 must not lengthen the text before the match.
        {"dotted capital I keeps positions", "İİab", "AB", false, 2},
        {"NUL bytes are characters", std::string("a\0ab", 4), "AB", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text goes into column 1 because the search skips the cell it starts from.
        CellTable table = tableWith({{1, 0, c.cell}});
        if (c.windows1252)
            table.setEncoding(DocumentEncoding::windows1252());
        auto match = find(table, c.text, c.matchCase);
        // Asserted, so that a wrong outcome ends the test before the position is compared.
        ASSERT_EQ(match.has_value(), c.position >= 0);
        if (match) {
            EXPECT_EQ(match->cell, (GridCoord{1, 0}));
            EXPECT_EQ(match->position, c.position);
        }
    }
}

} // namespace
