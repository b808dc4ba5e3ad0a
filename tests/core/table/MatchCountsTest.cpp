/*
 * Checks countMatches and the before() of its result against a walk that finds the matching cells
 * one at a time with findNextCell. The walk's list serves as the truth: its length is the expected
 * total, and a cell's index in it is the number of matches expected before that cell. A small
 * hand-made table and a large random one go through this comparison, and further checks cover
 * empty text and cancelling.
 */
#include "table/CellTable.h"
#include "table/FindCells.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Every match in the order Find Next walks them: from the first cell on.
std::vector<GridCoord> walkedMatches(CellTable& table, const QString& text, bool matchCase)
{
    std::vector<GridCoord> cells;
    // Find Next starts right of the selection's left column: from column -1
    // in effect when the walk begins before the first cell.
    table.setCurrent(0, table.fixedRows());
    const CellPattern pattern(text, {matchCase, false, false}, table.encoding());
    CellPattern own = pattern;
    // Without this a match in the first cell would be missing from the list, as findNextCell looks
    // past the current cell.
    if (own.firstIn(table.cell(0, table.fixedRows())))
        cells.push_back({0, table.fixedRows()});
    while (std::optional<CellMatch> match = findNextCell(table, text, matchCase)) {
        cells.push_back(match->cell);
        // Moving to the match lets the next search pass it; staying put would find the same cell
        // again without end.
        table.setCurrent(match->cell.col, match->cell.row);
    }
    return cells;
}

void expectCountsAsTheWalk(CellTable& table, const QString& text, bool matchCase)
{
    const std::vector<GridCoord> walked = walkedMatches(table, text, matchCase);
    CellPattern pattern(text, {matchCase, false, false}, table.encoding());
    const MatchCounts counts = countMatches(table, pattern);
    EXPECT_EQ(counts.total(), walked.size());
    // Up to 49 matches are all checked; beyond that the step grows, so 60000 matches give a step
    // of 1201 and 50 checks.
    for (std::size_t i = 0; i < walked.size(); i += 1 + walked.size() / 50)
        EXPECT_EQ(counts.before(table, pattern, walked[i]), i) << walked[i].col << "," << walked[i].row;
}

TEST(MatchCountsTest, CountsTheCellsFindWalksAndThePlaceOfEach)
{
    CellTable table;
    table.setColCount(3);
    table.setRowCount(6);
    const char* texts[6][3] = {{"label ab", "", ""},     {"xaby", "AB", "no"},  {"", "", "abab"},
                               {"a b", "b\xC3\xA4" "ab", ""}, {"", "", ""},         {"ab", "", "\xE2\x84\xAA" "ab"}};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c)
            table.setCell(c, r, texts[r][c]);
    // Cells beyond the column count are not searched.
    table.setCell(3, 1, "ab");
    for (bool label : {false, true}) {
        SCOPED_TRACE(label);
        table.setFixedRows(label ? 1 : 0);
        expectCountsAsTheWalk(table, QStringLiteral("ab"), false);
        expectCountsAsTheWalk(table, QStringLiteral("AB"), true);
        expectCountsAsTheWalk(table, QStringLiteral("k"), false); // KELVIN SIGN folds to k
    }
    CellPattern pattern(QStringLiteral("ab"), {}, table.encoding());
    table.setFixedRows(0);
    // Cells are counted, not occurrences: "abab" adds one, and "label ab" counts because no row is
    // fixed now.
    EXPECT_EQ(countMatches(table, pattern).total(), 7u);
}

TEST(MatchCountsTest, ManyRowsOnBothCoresAndAcrossStretches)
{
    CellTable table;
    table.setColCount(4);
    table.setRowCount(30000);
    std::mt19937 random(3);
    const char* words[] = {"alpha", "Beta", "gamma alpha", "", "ALPHAbet", "caf\xC3\xA9"};
    for (int r = 0; r < 30000; ++r)
        for (int c = 0; c < 4; ++c)
            table.setCell(c, r, words[random() % 6]);
    expectCountsAsTheWalk(table, QStringLiteral("alpha"), false);
    expectCountsAsTheWalk(table, QStringLiteral("alpha"), true);
}

TEST(MatchCountsTest, EmptyTextMatchesNowhereAndCancelStops)
{
    CellTable table;
    table.setRowCount(20000);
    table.setCell(0, 5, "x");
    // The many empty cells must not count as matches of an empty text.
    EXPECT_EQ(countMatches(table, CellPattern(QString(), {})).total(), 0u);
    WorkProgress progress;
    progress.requestCancel();
    EXPECT_THROW(countMatches(table, CellPattern(QStringLiteral("x"), {}), progress), WorkCancelled);
}

} // namespace
