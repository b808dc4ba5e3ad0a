/*
 * Checks searching and replacing over table cells, from matching one text up to whole tables. A
 * CellPattern, made from a search text, options and an encoding, is tried on single cells, then
 * run by findInArea and replaceInArea over a rectangle, while findNextCell and findPreviousCell
 * start at the current cell. The replacing functions hand back new texts and leave the table
 * alone; TableHistory applies them as one step. Tables come from small builders, either in memory
 * or over file text, and large row counts bring in the searches that share work between threads.
 * Running out of budget or being cancelled shows as an exception, not as an empty result.
 */
#include "csv/RowIndex.h"
#include "table/CellTable.h"
#include "table/FindCells.h"
#include "table/TableHistory.h"

#include <QRegularExpression>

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
    // The new table keeps its default size, which the cases below rely on: column 5 is the last
    // one shown and row 23 the last row, so a text put in column 6 is stored but hidden.
    CellTable table;
    for (const Text& t : texts)
        table.setCell(t.col, t.row, t.bytes);
    return table;
}

std::optional<CellMatch> find(const CellTable& table, const char* text, bool matchCase = false)
{
    return findNextCell(table, QString::fromUtf8(text), matchCase);
}

TEST(FindCells, WalksThroughLaterMatchesInReadingOrderAndStops)
{
    // Given out of reading order on purpose: by rows the cells come as (2,0), (4,3), (0,5). The
    // one in the middle holds just "ab" and has to be passed over.
    CellTable table = tableWith({{2, 0, "abc"}, {0, 5, "xxabc"}, {4, 3, "ab"}});
    table.setCurrent(0, 0);

    auto first = find(table, "abc");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cell, (GridCoord{2, 0}));
    EXPECT_EQ(first->position, 0);

    // The next search begins one column right of the current cell, so making the match current is
    // what moves the walk on; without it the same cell would be found again.
    table.setCurrent(first->cell.col, first->cell.row);
    auto second = find(table, "abc");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->cell, (GridCoord{0, 5}));
    EXPECT_EQ(second->position, 2);

    // (0,5) holds the last match, and the search does not go round to (2,0).
    table.setCurrent(second->cell.col, second->cell.row);
    EXPECT_FALSE(find(table, "abc"));
}

// Only the left and top of the selection decide where the search starts; its right and bottom do
// not bound it. With the block {1, 2, 4, 6} the search starts at (2,2), and still finds (0,3),
// which lies left of the block.
TEST(FindCells, StartsRightOfTheSelectionsLeftColumnInItsTopRow)
{
    struct Case {
        const char* name;
        std::vector<Text> texts;
        // In the order left, top, right, bottom, with right and bottom inclusive: {5, 7, 5, 7} is
        // the single cell in column 5, row 7.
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
        // Has to stop the test on a mismatch, since c.found is dereferenced below whenever there
        // is a match.
        ASSERT_EQ(match.has_value(), c.found.has_value());
        if (match) {
            EXPECT_EQ(match->cell, *c.found);
        }
    }
}

TEST(FindCells, MatchesCaseOnlyWhenAskedAndCountsShownCharacters)
{
    // Some literals are split after a hex escape, as in "\xAA" "ab". The letters a and b are hex
    // digits, so in one literal the compiler would read them as part of the escape.
    struct Case {
        const char* name;
        // A std::string rather than a const char*, because one case holds a NUL byte: with its
        // length of 4 given, "a\0ab" is kept whole, where a plain literal would end after the
        // first a.
        std::string cell;
        const char* text;
        bool matchCase;
        // Counted in characters and not in bytes. In "café AB" the é takes two bytes in UTF-8, yet
        // the match is at 5, after c, a, f, é and the space.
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
        // Letters beyond ASCII that lower-case to the text's ASCII letters.
        {"KELVIN SIGN folds to k", "x\xE2\x84\xAA" "ab", "KAB", false, 1},
        {"dotted capital I is no i", "éxİb", "IB", false, -1},
        {"a letter beyond ASCII folding to another letter", "x\xE2\x84\xAA" "ab", "iab", false, -1},
        {"a match after text beyond ASCII", "ÉÉ xAbC", "abc", false, 4},
        {"a first letter in both cases", "aaBA ab", "ab", false, 1},
        {"the needle's start at the cell's end", "xa", "ab", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellTable table = tableWith({{1, 0, c.cell}});
        // The encoding decides how the stored bytes are read. "caf\xC9" matches é at 3 as
        // Windows-1252, but not at all as UTF-8, where a lone \xC9 is no complete character.
        if (c.windows1252)
            table.setEncoding(DocumentEncoding::windows1252());
        auto match = find(table, c.text, c.matchCase);
        ASSERT_EQ(match.has_value(), c.position >= 0);
        if (match) {
            EXPECT_EQ(match->cell, (GridCoord{1, 0}));
            EXPECT_EQ(match->position, c.position);
        }
    }
}

} // namespace

// Replace, and the finding in an area that Replace and its dialog use.
namespace replacing {

namespace {

// Hides the struct of the same name outside this namespace, as the tableWith below hides the other
// builder.
struct Text {
    int col;
    int row;
    std::string bytes;
};

// Takes the size explicitly, unlike the builder above, so that a test can place the edges of its
// table, from 2 x 2 cells up to 20,000 rows.
CellTable tableWith(int cols, int rows, const std::vector<Text>& texts)
{
    CellTable table;
    table.setColCount(cols);
    table.setRowCount(rows);
    for (const Text& t : texts)
        table.setCell(t.col, t.row, t.bytes);
    return table;
}

QString q(const char* text) { return QString::fromUtf8(text); }

// A constexpr stand-alone set of flags, so that the cases can name combinations such as WholeCase;
// it turns into SearchOptions by itself where a pattern is made.
struct Options {
    bool matchCase = false;
    bool wholeCell = false;
    bool regularExpression = false;
    // The values are passed by position. All three are bools, so a changed order here or in
    // SearchOptions would still compile and quietly swap the options.
    operator SearchOptions() const { return {matchCase, wholeCell, regularExpression}; }
};
constexpr Options Plain{};
constexpr Options Case{true, false, false};
constexpr Options Whole{false, true, false};
constexpr Options WholeCase{true, true, false};
// Leaves matchCase off, so regular expressions fold case as well: "b" matches the B in "ABC".
// RegexCase turns that off.
constexpr Options Regex{false, false, true};
constexpr Options RegexCase{true, false, true};
constexpr Options RegexWhole{false, true, true};

// Checks one pattern on one cell text, without a table, through both ways of using it: firstIn for
// the place of the first match and replaced for the whole new text.
TEST(ReplaceCells, EachOptionMatchesAndReplacesAsItSays)
{
    struct Case_ {
        const char* name;
        const char* cell;
        const char* find;
        Options options;
        const char* replacement;
        // Nothing is also what replaced must return when there is no match; it does not return the
        // unchanged text.
        std::optional<std::string> result; // nothing: no match
        // Position and length describe the first match only, in characters, while the result has
        // each match replaced. "Abc abc ABC" with case folded gives 0 and 3, but "x x x". In
        // "Straße STRASSE Äpfel" the last word starts at 15, after 6 + 1 + 7 + 1 characters.
        int position = -1;
        int length = -1;
    } cases[] = {
        {"every match, case folded", "Abc abc ABC", "abc", Plain, "x", "x x x", 0, 3},
        {"match case", "Abc abc ABC", "abc", Case, "x", "Abc x ABC", 4, 3},
        {"match case, no match", "ABC", "abc", Case, "x", std::nullopt},
        {"match case, after characters beyond ASCII", "Stra\xC3\x9F\xC3\xA9 ab", "ab", Case, "x",
         "Stra\xC3\x9F\xC3\xA9 x", 7, 2},
        {"match case, whole cell", "abc", "abc", WholeCase, "x", "x", 0, 3},
        {"a letter beyond ASCII that folds to an ASCII one", "\xE2\x84\xAAilo", "kilo", Plain, "x", "x", 0,
         4},
        {"part of a cell", "xaby", "AB", Plain, "--", "x--y", 1, 2},
        {"whole cell, case folded", "Paid", "paid", Whole, "done", "done", 0, 4},
        {"whole cell, only a part", "unpaid", "paid", Whole, "done", std::nullopt},
        {"whole cell, match case", "Paid", "paid", WholeCase, "done", std::nullopt},
        {"beyond ASCII, case folded", "Straße STRASSE Äpfel", "äpfel", Plain, "Birnen",
         "Straße STRASSE Birnen", 15, 5},
        {"beyond ASCII in the cell only", "café au lait", "au", Plain, "ou", "café ou lait", 5, 2},
        {"replacement beyond ASCII", "cafe", "e", Plain, "é", "café", 3, 1},
        {"regular expression", "a1b22c333", "\\d+", Regex, "#", "a#b#c#", 1, 1},
        {"regular expression groups", "Smith, John", "(\\w+), (\\w+)", Regex, "\\2 \\1", "John Smith", 0, 11},
        {"regular expression, case folded", "ABC", "b", Regex, "x", "AxC", 1, 1},
        {"regular expression, match case", "ABC", "b", RegexCase, "x", std::nullopt},
        {"regular expression, whole cell", "abc", "b", RegexWhole, "x", std::nullopt},
        {"regular expression, whole cell matches", "abc", "a.c", RegexWhole, "x", "x", 0, 3},
        {"empty text never matches", "abc", "", Plain, "x", std::nullopt},
        {"an empty cell", "", "a", Plain, "x", std::nullopt},
        {"an empty replacement", "a-b-c", "-", Plain, "", "abc", 1, 1},
    };
    for (const Case_& c : cases) {
        SCOPED_TRACE(c.name);
        // With no encoding given, the cell's bytes are read as UTF-8.
        CellPattern pattern(q(c.find), c.options);
        std::optional<CellMatch> match = pattern.firstIn(c.cell);
        // A mismatch does not end the case, so replaced is still checked below; the position
        // checks are guarded by the match itself.
        EXPECT_EQ(match.has_value(), c.result.has_value());
        if (match && c.position >= 0) {
            EXPECT_EQ(match->position, c.position);
            EXPECT_EQ(match->length, c.length);
        }
        EXPECT_EQ(pattern.replaced(c.cell, q(c.replacement)), c.result);
    }
}

// Cells of a legacy document are read, and their new texts stored, in its
// encoding, so untouched characters keep their bytes.
TEST(ReplaceCells, NewTextsStayInTheDocumentsEncoding)
{
    // In Windows-1252 é is the single byte \xE9 and the euro sign \x80. The search text and the
    // replacement arrive as Unicode, so the replacement \xE2\x82\xAC must end up in the result as
    // the one byte \x80.
    const DocumentEncoding legacy = *DocumentEncoding::byName("windows-1252");
    struct Case_ {
        const char* name;
        std::string cell;
        const char* find;
        SearchOptions options;
        const char* replacement;
        // Nothing has a second meaning here: in the last case "caf" does match, but the
        // replacement has a character the encoding cannot hold, and then the whole replacement is
        // refused.
        std::optional<std::string> result;
    } cases[] = {
        {"untouched character keeps its byte", "caf\xE9", "caf", Plain, "CAF", "CAF\xE9"},
        {"a match beyond ASCII", "caf\xE9", "\xC3\xA9", Plain, "e", "cafe"},
        {"case folded beyond ASCII", "\xC9T\xC9", "\xC3\xA9t\xC3\xA9", Plain, "summer", "summer"},
        {"regular expression", "\xE9t\xE9 2024", "\\d+", Regex, "\xE2\x82\xAC", "\xE9t\xE9 \x80"},
        {"a replacement it cannot hold", "caf\xE9", "caf", Plain, "\xE8\xA1\xA8", std::nullopt},
    };
    for (const Case_& c : cases) {
        SCOPED_TRACE(c.name);
        CellPattern pattern(q(c.find), c.options, legacy);
        EXPECT_EQ(pattern.replaced(c.cell, q(c.replacement)), c.result);
    }
}

TEST(ReplaceCells, ABadRegularExpressionMatchesNothingAndSaysWhy)
{
    // The group is never closed, so the expression does not compile. The pattern can still be
    // used: firstIn reports no match and does not throw.
    CellPattern pattern(q("a(b"), Regex);
    EXPECT_FALSE(pattern.isValid());
    EXPECT_FALSE(pattern.errorString().isEmpty());
    EXPECT_FALSE(pattern.firstIn("a(b"));
    // The same text as a plain search is valid, because its parenthesis is then an ordinary
    // character.
    EXPECT_TRUE(CellPattern(q("a(b"), Plain).firstIn("xa(b"));
}

TEST(ReplaceCells, FindInAreaWrapsRoundOnceInEitherDirection)
{
    // A 4 x 4 table; "x" in three cells.
    const std::vector<Text> texts = {{1, 0, "x"}, {3, 1, "x"}, {0, 3, "x"}};
    struct Case_ {
        const char* name;
        int fixedRows;
        // All four edges are inclusive, so {0, 0, 3, 3} covers the whole 4 x 4 table.
        GridRect area;
        // The search starts beyond this cell and tries it last, after going round. From (0,3),
        // which holds an "x" itself, backward finds (3,1); in the area of column 1 alone, from
        // (1,0) it comes back to (1,0).
        GridCoord from;
        SearchDirection direction;
        std::optional<GridCoord> found;
    } cases[] = {
        {"next in the same row", 0, {0, 0, 3, 3}, {0, 0}, SearchDirection::Forward, GridCoord{1, 0}},
        {"next in a later row", 0, {0, 0, 3, 3}, {1, 0}, SearchDirection::Forward, GridCoord{3, 1}},
        {"next wraps to the top", 0, {0, 0, 3, 3}, {0, 3}, SearchDirection::Forward, GridCoord{1, 0}},
        {"previous in an earlier row", 0, {0, 0, 3, 3}, {0, 3}, SearchDirection::Backward, GridCoord{3, 1}},
        {"previous wraps to the bottom", 0, {0, 0, 3, 3}, {1, 0}, SearchDirection::Backward, GridCoord{0, 3}},
        {"the only match is the start, found last",
         0,
         {1, 0, 1, 3},
         {1, 0},
         SearchDirection::Forward,
         GridCoord{1, 0}},
        {"within the area only", 0, {2, 0, 3, 2}, {2, 0}, SearchDirection::Forward, GridCoord{3, 1}},
        {"nothing in the area", 0, {0, 1, 2, 2}, {0, 1}, SearchDirection::Forward, std::nullopt},
        {"the label row is never searched",
         1,
         {0, 0, 3, 3},
         {3, 1},
         SearchDirection::Forward,
         GridCoord{0, 3}},
    };
    for (const Case_& c : cases) {
        SCOPED_TRACE(c.name);
        CellTable table = tableWith(4, 4, texts);
        table.setFixedRows(c.fixedRows);
        // A capital X against cells holding "x", so each case depends on case folding too.
        CellPattern pattern(q("X"), Plain);
        std::optional<CellMatch> match = findInArea(table, pattern, c.area, c.from, c.direction);
        ASSERT_EQ(match.has_value(), c.found.has_value());
        if (match) {
            EXPECT_EQ(match->cell, *c.found);
        }
    }
}

// Many rows are searched in two halves at once; the match nearest the start
// in the search's direction must still be the one found, wherever the halves
// part.
TEST(ReplaceCells, ASearchInHalvesFindsTheNearestMatch)
{
    // The matches lie in rows 2000 and 15000, so each half of the rows has some. Both rows hold
    // two, so that the order within a row counts as well: forward reaches row 2000 at column 1,
    // backward at column 2.
    const int rows = 20000;
    CellTable table = tableWith(3, rows, {{1, 2000, "x"}, {2, 2000, "x"}, {0, 15000, "x"}, {1, 15000, "x"}});
    const GridRect all{0, 0, 2, rows - 1};
    struct Case_ {
        const char* name;
        GridCoord from;
        SearchDirection direction;
        GridCoord found;
    } cases[] = {
        {"forward, both halves hold one", {0, 0}, SearchDirection::Forward, {1, 2000}},
        {"forward, in the same row", {1, 2000}, SearchDirection::Forward, {2, 2000}},
        {"forward, only the later half", {0, 3000}, SearchDirection::Forward, {0, 15000}},
        {"forward, round to the top", {1, 15000}, SearchDirection::Forward, {1, 2000}},
        {"backward, both halves hold one", {0, rows - 1}, SearchDirection::Backward, {1, 15000}},
        {"backward, only the later half", {0, 14000}, SearchDirection::Backward, {2, 2000}},
        {"backward, round to the bottom", {1, 2000}, SearchDirection::Backward, {1, 15000}},
    };
    for (const Case_& c : cases) {
        SCOPED_TRACE(c.name);
        CellPattern pattern(q("x"), Plain);
        // Both halves may report a match, and the right one depends on the direction: from (0,0)
        // forward row 2000 wins over row 15000, and from the last row backward it is the other way
        // round.
        std::optional<CellMatch> match = findInArea(table, pattern, all, c.from, c.direction);
        ASSERT_TRUE(match);
        EXPECT_EQ(match->cell, c.found);
    }
    // The searches from the current cell have to pick the same nearest match, though they take no
    // area and do not go round.
    table.setCurrent(0, 0);
    EXPECT_EQ(findNextCell(table, q("x"), false)->cell, (GridCoord{1, 2000}));
    table.setCurrent(2, rows - 1);
    EXPECT_EQ(findPreviousCell(table, q("x"), false)->cell, (GridCoord{1, 15000}));
    table.setCurrent(0, 14000);
    EXPECT_EQ(findPreviousCell(table, q("x"), false)->cell, (GridCoord{2, 2000}));
}

// Each row is first looked at whole; that look may pass a row to its cells,
// but must never pass over a cell that matches.
TEST(ReplaceCells, TheLookAtAWholeRowMissesNoCell)
{
    // Looking at a row as one run of bytes can err in two ways. "xa" beside "by" seems to hold
    // "ab", which is harmless as long as the cells are then checked. A KELVIN SIGN shares no byte
    // with k, so a look for the bytes of "kilo" alone would lose a real match.
    struct Case_ {
        const char* name;
        std::vector<Text> texts;
        const char* find;
        Options options;
        // For the expression ^$ this is (1,1), which is given no text: a cell that was not set
        // counts as an empty one and can match.
        std::optional<GridCoord> found;
    } cases[] = {
        {"a match made only where two cells meet", {{0, 0, "xa"}, {1, 0, "by"}}, "ab", Plain, std::nullopt},
        {"the same, then a real one",
         {{0, 0, "xa"}, {1, 0, "by"}, {1, 1, "ab"}},
         "AB",
         Plain,
         GridCoord{1, 1}},
        {"a letter beyond ASCII folding to the text",
         {{1, 1, "\xE2\x84\xAAilo"}},
         "kilo",
         Plain,
         GridCoord{1, 1}},
        {"match case after text beyond ASCII",
         {{0, 1, "\xC3\xA9"}, {1, 1, "Ab"}},
         "Ab",
         Case,
         GridCoord{1, 1}},
        {"whole cell", {{0, 0, "abc"}, {1, 1, "ab"}}, "ab", Whole, GridCoord{1, 1}},
        {"whole cell folding beyond ASCII", {{0, 0, "ak"}, {1, 0, "\xE2\x84\xAA" "a"}}, "KA", Whole,
         GridCoord{1, 0}},
        {"whole cell beyond ASCII", {{0, 0, "\xC3\xA9"}, {1, 1, "E"}}, "e", Whole, GridCoord{1, 1}},
        {"an empty cell by a regular expression",
         {{0, 0, "a"}, {1, 0, "b"}, {0, 1, "c"}},
         "^$",
         Regex,
         GridCoord{1, 1}},
    };
    for (const Case_& c : cases) {
        SCOPED_TRACE(c.name);
        CellTable table = tableWith(2, 2, c.texts);
        CellPattern pattern(q(c.find), c.options);
        std::optional<CellMatch> match =
            findInArea(table, pattern, {0, 0, 1, 1}, {0, 0}, SearchDirection::Forward);
        ASSERT_EQ(match.has_value(), c.found.has_value());
        if (match) {
            EXPECT_EQ(match->cell, *c.found);
        }
        // Replacing visits the whole area and does not stop at the first match, so it checks the
        // look at rows a second time. Each case has at most one matching cell, hence 1 or 0.
        CellTexts changed = replaceInArea(table, pattern, q("#"), {0, 0, 1, 1});
        EXPECT_EQ(changed.size(), c.found ? 1u : 0u);
    }
}

// A file's rows as they lie in it, beside a table holding the same cells in
// memory: how a file writes a cell (quoted, a doubled quote, text after a
// closing quote) must not change what a search finds.
const std::string FileText = "\"alpha\",\"be\"\"ta\",\"gam\"ma\r\n"
                             "plain,mid\"quote,x\r\n"
                             "one\rtwo,\"th\"\"ree\"\n"
                             "\"x\"y\"z\",w\n"
                             "\"ki\"lo,\"\xE2\x84\xAA\"ilo\n"
                             "\"multi\nline\",\"a,b\"\n"
                             "\"x\xE2\"\x84\xAAz\n"
                             "\"open\"\"end";

// Builds a table whose rows are read out of the text of a file. The index and the row store must
// be given the same text and the same delimiter, as the store finds its rows through the index.
CellTable fileTable(const std::string& text)
{
    CellTable table;
    const RowIndex index = RowIndex::build(text, ',', WorkProgress::unwatched(), NoCut);
    table.adoptRows(RowStore::overFile(nullptr, text, index, ','));
    // Has to come after adoptRows, because the count is taken from the rows just adopted.
    table.setRowCount(table.rows().rowCount());
    table.setColCount(index.colCount());
    return table;
}

// Copies the cells one by one as decoded texts, so that the copy has the same contents but no
// trace of how the file wrote them. It serves as the reference for the file table.
CellTable memoryTable(const CellTable& file)
{
    CellTable table;
    table.setRowCount(file.rowCount());
    table.setColCount(file.colCount());
    for (int r = 0; r < file.rowCount(); ++r)
        for (int c = 0; c < file.colCount(); ++c)
            table.setCell(c, r, file.cell(c, r));
    return table;
}

// Replaces over the whole table and pairs each changed cell with its new text, so that two tables
// can be compared in one step, the order of the changes included.
std::vector<std::pair<GridCoord, std::string>> replacedCells(const CellTable& table,
                                                             const CellPattern& pattern)
{
    const CellTexts texts =
        replaceInArea(table, pattern, q("#"), {0, 0, table.colCount() - 1, table.rowCount() - 1});
    std::vector<std::pair<GridCoord, std::string>> cells;
    for (std::size_t i = 0; i < texts.size(); ++i)
        cells.emplace_back(texts.cell(i), texts.text(i));
    return cells;
}

TEST(ReplaceCells, RowsReadWhereTheyLieInTheFileMatchAsTheirCellsDo)
{
    const CellTable file = fileTable(FileText);
    // Eight pieces of text give nine rows: the lone CR after "one" ends a row, whereas the line
    // break inside the quoted "multi\nline" does not.
    ASSERT_EQ(file.rowCount(), 9);
    // If a row were not read from the file, the comparisons below would set memory against memory
    // and prove nothing.
    for (int r = 0; r < file.rowCount(); ++r)
        ASSERT_TRUE(file.rows().isFileRow(r)) << r;
    const CellTable memory = memoryTable(file);
    ASSERT_FALSE(memory.rows().isFileRow(0));
    struct Case_ {
        const char* find;
        Options options;
        // Counts cells, not occurrences. "kilo" with case folded gives 2: the field "ki"lo reads
        // as kilo, because text after a closing quote is joined on, and the field beside it starts
        // with a KELVIN SIGN. Matching case leaves 1.
        std::uint64_t cells; // that hold a match
    } cases[] = {
        // Joined after a closing quote: "gam"ma, "x"y"z", "ki"lo.
        {"mma", Plain, 1},
        {"MMA", Case, 0},
        {"mma", Case, 1},
        {"gamma", Whole, 1},
        {"GAMMA", WholeCase, 0},
        {"xy", Plain, 1},
        {"xy\"z\"", Whole, 1},
        {"y\"z", Case, 1},
        {"kilo", Plain, 2}, // KELVIN SIGN folds to k
        {"kilo", Case, 1},
        {"KILO", Whole, 2},
        // A closing quote parts the bytes of KELVIN SIGN.
        {"xkz", Plain, 1},
        {"XKZ", Whole, 1},
        {"xkz", Case, 0},
        // Doubled quotes, a quote inside an unquoted field.
        {"e\"t", Plain, 1},
        {"be\"ta", WholeCase, 1},
        {"ta", Plain, 1},
        {"d\"q", Case, 1},
        {"h\"r", Plain, 1},
        {"n\"e", Plain, 1},
        {"pen", Plain, 1},
        // In the file's bytes but in no cell.
        {"a\",\"g", Plain, 0},
        {"ta,g", Plain, 0},
        {"\"alpha\"", Plain, 0},
        // A lone CR ends a row; a quoted field holds line breaks and delimiters.
        {"one", Whole, 1},
        {"two", Whole, 1},
        {"i\nl", Plain, 1},
        {"a,b", Whole, 1},
        {"m+a$", Regex, 1},
        {"y\"z", Regex, 1},
        {"gam+a", RegexWhole, 1},
    };
    for (const Case_& c : cases) {
        // PrintToString shows a line break in the search text, as in "i\nl", as an escape, so the
        // trace stays on one line.
        SCOPED_TRACE(testing::PrintToString(std::string(c.find)) + (c.options.matchCase ? " case" : "") +
                     (c.options.wholeCell ? " whole" : "") + (c.options.regularExpression ? " regex" : ""));
        CellPattern pattern(q(c.find), c.options);
        // The memory table is held to the written number first. If this fails too, the expected
        // number or the matching is off, and not the reading of file rows.
        EXPECT_EQ(countMatches(memory, pattern).total(), c.cells);
        EXPECT_EQ(countMatches(file, pattern).total(), c.cells);
        EXPECT_EQ(replacedCells(file, pattern), replacedCells(memory, pattern));
        const GridRect all{0, 0, file.colCount() - 1, file.rowCount() - 1};
        // From (0,0), forward meets the first match after that cell, while backward goes round at
        // once and meets the last one in the table, so both ends are compared.
        for (SearchDirection direction : {SearchDirection::Forward, SearchDirection::Backward}) {
            const std::optional<CellMatch> inFile = findInArea(file, pattern, all, {0, 0}, direction);
            const std::optional<CellMatch> inMemory = findInArea(memory, pattern, all, {0, 0}, direction);
            EXPECT_EQ(inFile.has_value(), inMemory.has_value());
            if (inFile && inMemory) {
                EXPECT_EQ(inFile->cell, inMemory->cell);
                EXPECT_EQ(inFile->position, inMemory->position);
            }
        }
        // findNextCell takes no option beyond matching case, so only such patterns can be
        // compared. It also skips the current cell: a case whose only match were there would fail
        // here.
        if (!c.options.wholeCell && !c.options.regularExpression) {
            const std::optional<CellMatch> next = findNextCell(file, q(c.find), c.options.matchCase);
            EXPECT_EQ(next.has_value(), c.cells > 0);
        }
    }
}

// Every file of up to 6 bytes made of text, delimiters, quotes and line
// breaks, its rows read where they lie: the look at a row passes each row
// where a cell holds a match.
TEST(ReplaceCells, TheLookAtAFileRowMissesNoCell)
{
    const std::string alphabet = "ab;\"\r\n";
    std::vector<CellPattern> patterns;
    for (const auto& [text, options] : std::vector<std::pair<const char*, Options>>{
             {"ab", Plain}, {"AB", Plain}, {"ba", Case}, {"a", Case}, {"aba", Plain}, {"bb", WholeCase}})
        patterns.emplace_back(q(text), options);
    // Counts how often the hard situation came up. The file text "a"b, quotes included, is one:
    // its cell is ab, but the bytes ab do not stand side by side in the row.
    int apart = 0;  // rows whose matching cell is not its bytes in the file
    int passed = 0; // rows the look told apart without a look at their cells
    // There are 6 to the power of length texts of each length, from 1 empty text up to 46,656 of
    // six bytes, 55,987 in all. Adding a character to the alphabet or a byte to the length
    // multiplies the running time.
    for (std::size_t length = 0, files = 1; length <= 6; ++length, files *= alphabet.size()) {
        for (std::size_t code = 0; code < files; ++code) {
            std::string text(length, ' ');
            // Reads code as a number in base 6, lowest digit first, so each code gives a different
            // text. With length 2, code 8 has the digits 2 and 1, which makes ";b".
            for (std::size_t i = 0, rest = code; i < length; ++i, rest /= alphabet.size())
                text[i] = alphabet[rest % alphabet.size()];
            const RowIndex index = RowIndex::build(text, ';', WorkProgress::unwatched(), NoCut);
            const RowStore rows = RowStore::overFile(nullptr, text, index, ';');
            for (CellPattern& pattern : patterns) {
                for (int r = 0; r < rows.rowCount(); ++r) {
                    std::optional<std::string_view> matching;
                    rows.forEachCell(r, rows.cellCount(r), [&](int, std::string_view cell) {
                        // Keeps the first matching cell and spares the others the search; one is
                        // enough to require that the row is let through.
                        if (!matching && pattern.firstIn(cell))
                            matching = cell;
                    });
                    if (!matching) {
                        // The look may let through a row without a match, which costs time but is
                        // no error. Rows it does rule out are only counted.
                        passed += !pattern.mayMatchInRow(rows, r);
                        continue;
                    }
                    ASSERT_TRUE(pattern.mayMatchInRow(rows, r))
                        << testing::PrintToString(text) << " row " << r << " cell "
                        << testing::PrintToString(*matching);
                    apart += rows.fileRowBytes(r).find(*matching) == std::string_view::npos;
                }
            }
        }
    }
    // Both counts must be above zero for the test to mean something. A look that answered "maybe"
    // to each row would pass the assertion above, but leave passed at 0.
    EXPECT_GT(apart, 0);
    EXPECT_GT(passed, 0);
}

TEST(ReplaceCells, FindPreviousGoesBackWithoutWrapping)
{
    CellTable table = tableWith(6, 24, {{2, 0, "abc"}, {0, 5, "xxabc"}});
    // Same row as the match in (0,5) but right of it, so the first step back stays within the row.
    table.setCurrent(3, 5);
    auto first = findPreviousCell(table, q("ABC"), false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cell, (GridCoord{0, 5}));
    EXPECT_EQ(first->position, 2);
    table.setCurrent(0, 5);
    auto second = findPreviousCell(table, q("abc"), false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->cell, (GridCoord{2, 0}));
    // This cell holds "abc" itself and is skipped, and the search does not go round to (0,5).
    table.setCurrent(2, 0);
    EXPECT_FALSE(findPreviousCell(table, q("abc"), false));
    // The label row is never searched.
    table.setFixedRows(1);
    // The same start found (2,0) a moment ago; with row 0 now a label row nothing is left above.
    table.setCurrent(0, 5);
    EXPECT_FALSE(findPreviousCell(table, q("abc"), false));
}

TEST(ReplaceCells, ReplaceAllChangesTheAreaAsOneStepThatUndoes)
{
    // Enough rows for the work to be shared between two threads.
    constexpr int Rows = 10000;
    CellTable table;
    table.setColCount(3);
    table.setRowCount(Rows);
    for (int r = 0; r < Rows; ++r)
        table.setRowTexts(r, {"order " + std::to_string(r), r % 3 == 0 ? "ORDER" : "paid", "x"});
    // The table shows three columns, so this text is stored but hidden. It would match if hidden
    // columns were searched.
    table.setCell(5, 7, "order beyond the columns");
    table.setFixedRows(1);

    const CellPattern pattern(q("order"), Plain);
    // Computes the new texts only; the table changes when the history applies them below.
    CellTexts changes = replaceInArea(table, pattern, q("done"), {0, 0, 2, Rows - 1});
    // The label row and the hidden cell stay out.
    const std::size_t expected = (Rows - 1) + (Rows - 1) / 3;
    ASSERT_EQ(changes.size(), expected);
    // The parts done by the two threads must be joined in reading order. The strict comparison
    // also rules out a cell listed twice.
    for (std::size_t i = 1; i < changes.size(); ++i) {
        const GridCoord a = changes.cell(i - 1), b = changes.cell(i);
        EXPECT_TRUE(a.row < b.row || (a.row == b.row && a.col < b.col)) << "not in reading order at " << i;
    }

    TableHistory history(table);
    // The function works out a new text from the old one. It dereferences the result unchecked, so
    // it may be called only for texts that match, as all cells in changes do.
    history.changeCells(TableCommand::ReplaceAll, changes,
                        [&](std::string_view old) { return *CellPattern(pattern).replaced(old, q("done")); });
    EXPECT_EQ(history.stepCount(), 1);
    EXPECT_EQ(table.cell(0, 0), "order 0");
    EXPECT_EQ(table.cell(0, 4), "done 4");
    EXPECT_EQ(table.cell(1, 3), "done");
    EXPECT_EQ(table.cell(1, 4), "paid");
    EXPECT_EQ(table.cell(5, 7), "order beyond the columns");

    EXPECT_EQ(history.undo(), TableCommand::ReplaceAll);
    EXPECT_EQ(table.cell(0, 4), "order 4");
    EXPECT_EQ(table.cell(1, 3), "ORDER");
    // Undoing the only step leads back to the state the history started from, which counts as
    // unmodified.
    EXPECT_FALSE(history.isModified());
    EXPECT_EQ(history.redo(), TableCommand::ReplaceAll);
    EXPECT_EQ(table.cell(0, Rows - 1), "done " + std::to_string(Rows - 1));
    EXPECT_EQ(table.cell(1, 3), "done");

    // Within a block.
    CellTexts block = replaceInArea(table, CellPattern(q("paid"), Whole), q("P"), {1, 1, 2, 2});
    // The block covers columns 1 and 2 of rows 1 and 2. Both rows hold "paid" in column 1 and "x"
    // in column 2, so two cells change.
    ASSERT_EQ(block.size(), 2u);
    EXPECT_EQ(block.cell(0), (GridCoord{1, 1}));
    EXPECT_EQ(block.cell(1), (GridCoord{1, 2}));
}

TEST(ReplaceCells, ReplaceAllStopsWhenAskedAndChangesNothing)
{
    CellTable table;
    table.setColCount(2);
    table.setRowCount(20000);
    for (int r = 0; r < 20000; ++r)
        table.setRowTexts(r, {"abc", "abc"});
    WorkProgress progress;
    // Asked for before the work starts, so the outcome does not depend on timing. The replacement
    // must throw, and not return the changes found so far.
    progress.requestCancel();
    EXPECT_THROW(replaceInArea(table, CellPattern(q("b"), Plain), q("x"), {0, 0, 1, 19999}, progress),
                 WorkCancelled);
    EXPECT_EQ(table.cell(1, 19999), "abc");
}

} // namespace

namespace {

// Regular expressions keep the meaning QRegularExpression gives them: the
// same first match, and the same text after replacing every match, for
// groups, case folding, whole cells, empty matches and characters beyond
// the Basic Multilingual Plane.
TEST(ReplaceCells, RegularExpressionsMatchAndReplaceAsQRegularExpressionDoes)
{
    // No expected results are written here: Qt works them out below. That also settles cases such
    // as \11 and \12 in a replacement for an expression with eleven groups.
    struct Case_ {
        const char* cell;
        const char* find;
        Options options;
        const char* replacement;
    } cases[] = {
        {"Smith, John", "(\\w+), (\\w+)", Regex, "\\2 \\1"},
        {"abcdefghijkl", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", Regex, "\\11\\1\\12\\0\\\\1"},
        {"baaac", "a*", Regex, "X"},
        {"abc", "", Regex, "-"},
        {"a\xF0\x9F\x98\x80"
         "b",
         "x*", Regex, "|"},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x81 smile", "\xF0\x9F\x98\x81", Regex, "!"},
        {"Stra\xC3\x9F"
         "e \xC3\x84pfel \xC3\xA4PFEL",
         "\xC3\xA4pfel", Regex, "Birnen"},
        {"\xC3\x84pfel", "\xC3\xA4pfel", RegexCase, "x"},
        {"abc", "a.c", RegexWhole, "x"},
        {"abcabc", "abc", RegexWhole, "x"},
        {"a1b22c333", "(\\d)\\d*", Regex, "<\\1>"},
        {"line one\nline two", "^line", Regex, "L"},
        {"x(y)", "\\((\\w)\\)", Regex, "[\\1\\2]"},
    };
    for (const Case_& c : cases) {
        SCOPED_TRACE(std::string(c.find) + " in " + c.cell);
        const SearchOptions options = c.options;
        QRegularExpression::PatternOptions flags = QRegularExpression::NoPatternOption;
        if (!options.matchCase)
            flags |= QRegularExpression::CaseInsensitiveOption;
        // anchoredPattern makes the expression match the whole subject, as the whole-cell option
        // does: "abc" then does not match "abcabc".
        const QRegularExpression qt(
            options.wholeCell ? QRegularExpression::anchoredPattern(q(c.find)) : q(c.find), flags);
        ASSERT_TRUE(qt.isValid());
        const QString cell = q(c.cell);
        const QRegularExpressionMatch expected = qt.match(cell);

        CellPattern pattern(q(c.find), options);
        // Qt itself would match an empty expression at position 0, so here the two differ on
        // purpose and the comparison is skipped.
        if (QString(c.find).isEmpty()) {
            // The dialog never searches for nothing.
            EXPECT_FALSE(pattern.firstIn(c.cell));
            continue;
        }
        std::optional<CellMatch> match = pattern.firstIn(c.cell);
        ASSERT_EQ(match.has_value(), expected.hasMatch());
        if (!match)
            continue;
        // Qt counts UTF-16 units, and CellPattern must agree. The second of two emoji is thus at
        // position 2 with length 2, since each takes a surrogate pair.
        EXPECT_EQ(match->position, expected.capturedStart());
        EXPECT_EQ(match->length, expected.capturedLength());
        // QString::replace changes the string it is called on, so it gets a copy of cell.
        EXPECT_EQ(pattern.replaced(c.cell, q(c.replacement)),
                  QString(cell).replace(qt, q(c.replacement)).toStdString());
    }

    // Deep but not endless: a group repeated for each of 20,000 characters
    // outgrows the machine code's first stack, and still matches.
    const std::string deep = std::string(20000, 'a') + "c";
    std::optional<CellMatch> match = CellPattern(q("(?:a|b)*c"), Regex).firstIn(deep);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->length, 20001);
}

// (a+)+$ on thirty a's and a b tries every way of splitting the a's, about
// a billion of them, before it fails.
const std::string Backtracking = std::string(30, 'a') + "b";

// Rows of "xyz" with the text above in column 1 from row `from` on.
CellTable backtrackingTable(int rows, int from)
{
    CellTable table;
    table.setColCount(2);
    table.setRowCount(rows);
    // "xyz" has no a, so the expression fails on it at once; only column 1 from row `from` on uses
    // up the budget.
    for (int r = 0; r < rows; ++r)
        table.setRowTexts(r, {"xyz", r >= from ? Backtracking : "xyz"});
    return table;
}

// The first cell where the expression runs out of budget ends Find and
// Replace All, however many such cells follow; Replace All then changes
// nothing, and the cell is the first in reading order, wherever the search
// split the rows between two cores.
TEST(ReplaceCells, AnExpressionOverBudgetStopsTheSearchAtTheFirstSuchCell)
{
    struct Case_ {
        int rows;
        int from; // the first row of the backtracking texts
    } cases[] = {{100000, 0}, {20000, 7000}, {20000, 15000}, {30, 12}};
    for (const Case_& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows from " + std::to_string(c.from));
        const CellTable table = backtrackingTable(c.rows, c.from);
        const GridRect all{0, 0, 1, c.rows - 1};
        CellPattern pattern(q("(a+)+$"), Regex);
        try {
            // Starts from the last cell, so the search goes round at once and runs down from
            // (0,0). The start cell is over budget as well, but comes last and must not be the one
            // reported.
            findInArea(table, pattern, all, {1, c.rows - 1}, SearchDirection::Forward);
            ADD_FAILURE() << "Find went past the cell";
        } catch (const ExpressionTooComplex& tooComplex) {
            EXPECT_EQ(tooComplex.cell, (GridCoord{1, c.from}));
        }
        try {
            replaceInArea(table, pattern, q("x"), all);
            ADD_FAILURE() << "Replace All went past the cell";
        } catch (const ExpressionTooComplex& tooComplex) {
            EXPECT_EQ(tooComplex.cell, (GridCoord{1, c.from}));
        }
    }
}

// A cell that does hold a match, found only past the point where the budget
// ran out, is never taken for a cell without one: the search stops on it
// rather than go on to the next match.
TEST(ReplaceCells, ACellOverBudgetIsNeverCountedAsHoldingNoMatch)
{
    CellTable table;
    table.setColCount(1);
    table.setRowCount(3);
    // The x at the end is a real match for the second alternative, but the attempts at the a's
    // before it use up the budget first.
    table.setCell(0, 0, Backtracking + " x");
    table.setCell(0, 2, "x");
    CellPattern pattern(q("(a+)+$|x"), Regex);
    EXPECT_THROW(pattern.firstIn(table.cell(0, 0)), ExpressionTooComplex);
    EXPECT_THROW(pattern.replaced(table.cell(0, 0), q("y")), ExpressionTooComplex);
    // From the cell after it, the cell is the first either way round.
    for (SearchDirection direction : {SearchDirection::Forward, SearchDirection::Backward}) {
        // Forward from row 2 goes round to row 0, and backward from row 1 steps up to it. If row 0
        // were taken for a cell without a match, both searches would go on and return the x in row
        // 2.
        const GridCoord from = direction == SearchDirection::Forward ? GridCoord{0, 2} : GridCoord{0, 1};
        try {
            std::optional<CellMatch> match = findInArea(table, pattern, {0, 0, 0, 2}, from, direction);
            ADD_FAILURE() << "found " << (match ? match->cell.row : -1);
        } catch (const ExpressionTooComplex& tooComplex) {
            EXPECT_EQ(tooComplex.cell, (GridCoord{0, 0}));
        }
    }
    EXPECT_THROW(replaceInArea(table, pattern, q("y"), {0, 0, 0, 2}), ExpressionTooComplex);

    // The budget is the cell's, not each starting place's: fifty runs of
    // seventeen a's, each far within a budget of its own, spend it together.
    std::string runs;
    // Seventeen a's can be split in 2^16 = 65,536 ways, against 2^29 for thirty. Each run ends in
    // a b, so $ fails there and the search moves on to the next run with what is left of the
    // budget.
    for (int i = 0; i < 50; ++i)
        runs += std::string(17, 'a') + "b";
    EXPECT_THROW(CellPattern(q("(a+)+$"), Regex).firstIn(runs), ExpressionTooComplex);
}

// Cancel acts before the next cell, not after many rows of them.
TEST(ReplaceCells, AStopRequestEndsARegularExpressionSearchBeforeItsNextCell)
{
    const CellTable table = backtrackingTable(10, 0);
    WorkProgress progress;
    progress.requestCancel();
    CellPattern pattern(q("(a+)+$"), Regex);
    // The cells in column 1 are all over budget, so the kind of exception tells what came first:
    // ExpressionTooComplex would mean that a cell was tried before the request was looked at.
    // Starting in row 5 also rules out a check made only at row 0.
    const GridRect lowerRows{0, 5, 1, 9};
    EXPECT_THROW(findInArea(table, pattern, lowerRows, {0, 5}, SearchDirection::Forward, progress),
                 WorkCancelled);
    EXPECT_THROW(replaceInArea(table, pattern, q("x"), lowerRows, progress), WorkCancelled);
}

} // namespace

} // namespace replacing

// Under a filter the searches visit the rows shown only, on one core and on
// both.
TEST(FindCells, UnderAFilterOnlyTheRowsShownAreVisited)
{
    // Twelve rows are few enough for one core, 20,000 enough for two.
    for (int rows : {12, 20000}) {
        SCOPED_TRACE(rows);
        CellTable table;
        table.setColCount(2);
        table.setRowCount(rows);
        // Hits lie in the rows divisible by 3 and the filter shows the odd ones, so the hits shown
        // are the rows that leave 3 when divided by 6: 3, 9, 15 and so on.
        for (int r = 0; r < rows; ++r)
            table.setCell(1, r, r % 3 == 0 ? "hit" : "miss");
        std::vector<int> shown;
        for (int r = 0; r < rows; ++r)
            if (r % 2 == 1)
                shown.push_back(r);
        // Row 0 has a hit right beside this cell, but is not shown, so the search must go on to
        // row 3. The match gives the row's number in the table and not its place in the list of
        // rows shown.
        table.setCurrent(0, 0);
        const std::optional<CellMatch> next = findNextCell(table, QStringLiteral("hit"), false,
                                                           WorkProgress::unwatched(), &shown);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->cell, (GridCoord{1, 3}));
        table.setCurrent(0, rows - 1);
        const std::optional<CellMatch> previous = findPreviousCell(table, QStringLiteral("hit"), false,
                                                                   WorkProgress::unwatched(), &shown);
        ASSERT_TRUE(previous);
        // With 20,000 rows, row 19998 holds a hit but is hidden, so the answer is 19995.
        EXPECT_EQ(previous->cell.row % 6, 3);

        const CellPattern pattern(QStringLiteral("hit"), {}, table.encoding());
        const CellTexts changes =
            replaceInArea(table, pattern, QStringLiteral("x"), {0, 0, 1, rows - 1}, WorkProgress::unwatched(), &shown);
        // For 12 rows this is 14 / 6 = 2, rows 3 and 9; for 20,000 it is 3333. The area spans
        // hidden rows as well, and these must be left out.
        ASSERT_EQ(changes.size(), static_cast<std::size_t>((rows + 2) / 6));
        for (std::size_t i = 0; i < changes.size(); ++i)
            EXPECT_EQ(changes.cell(i).row % 6, 3);
    }
}
