/*
 * Checks how a block of table cells becomes tab-separated text or HTML, how such text is read back
 * into a block, and how block changes are undone. Small helpers turn tables and blocks into nested
 * string vectors, so expected results can be written as literals. The tests of the combined writer
 * compare it with the two single writers and cancel it from another thread. The history tests make
 * each change through TableHistory and look at the table it works on.
 */
#include "table/BlockText.h"
#include "table/CellTable.h"
#include "table/TableHistory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {
using Rows = std::vector<std::vector<std::string>>;

Rows rowsOf(const CellBlock& block)
{
    Rows rows;
    for (int r = 0; r < block.rowCount(); ++r) {
        // Rows may differ in length, so each is read up to its own cell count and a ragged block
        // stays ragged.
        rows.emplace_back();
        for (int c = 0; c < block.cellCount(r); ++c)
            rows.back().emplace_back(block.cell(c, r));
    }
    return rows;
}

CellTable tableOf(const Rows& rows)
{
    CellTable table;
    table.setRowCount(static_cast<int>(rows.size()));
    // The width comes from the first row, so rows must not be empty and its first row should be
    // the longest.
    table.setColCount(static_cast<int>(rows[0].size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        table.setRowTexts(r, rows[r]);
    return table;
}

// Reads no further than the current counts; texts stored beyond them do not appear.
Rows shownTexts(const CellTable& table)
{
    Rows rows;
    for (int r = 0; r < table.rowCount(); ++r)
        rows.push_back(table.rowTexts(r));
    return rows;
}
} // namespace

TEST(ColumnNameTest, LettersAsSpreadsheetsName)
{
    // There is no digit for zero, so the names do not count like plain base 26: 26 one-letter
    // names take 0 to 25, the 676 two-letter names take 26 to 701, and 702 starts AAA.
    const std::pair<int, const char*> cases[] = {
        {0, "A"},   {1, "B"},   {25, "Z"},   {26, "AA"},   {27, "AB"},
        {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"},
    };
    for (auto [col, name] : cases)
        EXPECT_EQ(columnName(col), name) << col;
}

TEST(TabTextTest, ReadsSpreadsheetText)
{
    // A line break ends a row and does not open another, so the text gives the same rows with or
    // without the last one. An empty line is a row with one empty cell. Quotes enclose a cell only
    // when they open it; later in the cell they are plain text.
    struct Case {
        const char* name;
        std::string text;
        Rows rows;
    } cases[] = {
        {"cells and rows", "a\tb\nc\td\n", {{"a", "b"}, {"c", "d"}}},
        {"no line break after the last row", "a\tb\nc\td", {{"a", "b"}, {"c", "d"}}},
        {"CR LF and CR end rows", "a\r\nb\rc", {{"a"}, {"b"}, {"c"}}},
        {"empty cells", "\t\n\tx\n", {{"", ""}, {"", "x"}}},
        {"an empty row", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"quoted tab, line break and quote", "\"a\tb\"\t\"c\nd\"\t\"e\"\"f\"\n", {{"a\tb", "c\nd", "e\"f"}}},
        {"CR LF kept inside quotes", "\"a\r\nb\"\n", {{"a\r\nb"}}},
        {"a quote inside a cell is text", "a\"b\tc\n", {{"a\"b", "c"}}},
        {"text after the closing quote stays", "\"a\"b\tc\n", {{"ab", "c"}}},
        {"an unclosed quote takes the rest", "\"a\tb\nc", {{"a\tb\nc"}}},
        {"UTF-8 as it is", "\xC3\xA9\t\xE6\x97\xA5\n", {{"\xC3\xA9", "\xE6\x97\xA5"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowsOf(tabTextToBlock(c.text)), c.rows) << c.name;
}

TEST(TabTextTest, WritesWhatItReadsBack)
{
    const Rows rows = {
        {"plain", "with\ttab", "with \"quote\""}, {"line\nbreak", "", "cr\r\nlf"}, {"", "", ""}};
    CellTable table = tableOf(rows);
    const GridRect all{0, 0, 2, 2};
    const QByteArray text = blockToTabText(table, all);
    // Cells holding a tab, a quote or a line break are quoted, with inner quotes doubled. Rows end
    // in a bare LF, while a CR LF inside a cell is kept, and empty cells are written without
    // quotes.
    EXPECT_EQ(text, "plain\t\"with\ttab\"\t\"with \"\"quote\"\"\"\n\"line\nbreak\"\t\t\"cr\r\nlf\"\n\t\t\n");
    EXPECT_EQ(rowsOf(tabTextToBlock(text.toStdString())), rows);
}

TEST(TabTextTest, CellsOfALegacyDocumentAreWrittenAsTheGridShowsThem)
{
    CellTable table = tableOf({{"caf\xE9", "\x80"}});
    table.setEncoding(DocumentEncoding::windows1252());
    EXPECT_EQ(blockToTabText(table, {0, 0, 1, 0}), "caf\xC3\xA9\t\xE2\x82\xAC\n");
    // The stored bytes stay the same and are only read differently: E9 was an accented e and is
    // now a Cyrillic letter. The text written is UTF-8 in both cases.
    table.setEncoding(*DocumentEncoding::byName("windows-1251"));
    EXPECT_EQ(blockToTabText(table, {0, 0, 1, 0}), "caf\xD0\xB9\t\xD0\x82\n");
}

TEST(HtmlBlockTest, OneTableRowPerRowWithMarkupEscaped)
{
    CellTable table = tableOf({{"a<b", "x&y"}, {"\"q\"", "l1\r\nl2\nl3"}});
    // CR LF counts as one line break, so l1 and l2 are parted by a single br, just as l2 and l3
    // are by their LF.
    EXPECT_EQ(blockToHtml(table, {0, 0, 1, 1}), "<html><head><meta charset=\"utf-8\"></head><body><table>\n"
                                                "<tr><td>a&lt;b</td><td>x&amp;y</td></tr>\n"
                                                "<tr><td>&quot;q&quot;</td><td>l1<br>l2<br>l3</td></tr>\n"
                                                "</table></body></html>\n");
}

// Rows of every kind of cell the two forms treat apart: plain ASCII, quotes,
// tabs, line breaks, markup, and a byte beyond ASCII that the document's
// encoding reads.
CellTable mixedTable(int rows, const DocumentEncoding& encoding)
{
    CellTable table;
    table.setEncoding(encoding);
    table.setColCount(4);
    table.setRowCount(rows);
    // The same accented letter takes two bytes in UTF-8 and one in the legacy encoding.
    const std::string beyond = encoding.isUtf8() ? "caf\xC3\xA9" : "caf\xE9";
    for (int r = 0; r < rows; ++r) {
        const std::string n = std::to_string(r);
        // The kinds alternate row by row, so they occur throughout the block and each part of a
        // divided job meets them.
        switch (r % 4) {
        case 0:
            table.setRowTexts(r, {n, "plain", "text", ""});
            break;
        case 1:
            table.setRowTexts(r, {n, "a\t\"b\"", "l1\r\nl2", "<&>"});
            break;
        case 2:
            table.setRowTexts(r, {n, beyond, "x", "y"});
            break;
        default:
            // One text for four columns: the remaining cells are left empty.
            table.setRowTexts(r, {n});
        }
    }
    return table;
}

// Copy's two forms, made together, are byte for byte the forms each writer
// makes alone: on a block that is written on two cores, in UTF-8 and in a
// legacy encoding, and on one too small for that.
TEST(BlockFormsTest, BothFormsAreThoseOfTheWritersAlone)
{
    const int manyRows = 30000;
    // The first rectangle is the smaller of the two large ones: columns 1 to 3 and rows 3 to
    // 29998, which is 3 times 29996 cells. If the threshold grows past that, the build stops here
    // instead of the test quietly losing its split case.
    static_assert(3 * (30000 - 4) >= BlockFormsSplitCells);
    struct Case {
        const char* name;
        CellTable table;
        GridRect rect;
    } cases[] = {
        {"split, UTF-8", mixedTable(manyRows, DocumentEncoding()), {1, 3, 3, manyRows - 2}},
        {"split, windows-1252",
         mixedTable(manyRows, DocumentEncoding::windows1252()),
         {0, 0, 3, manyRows - 1}},
        {"small", mixedTable(6, DocumentEncoding()), {1, 1, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because the counts checked below must belong to one call.
        WorkProgress progress;
        const BlockForms forms = blockToTabTextAndHtml(c.table, c.rect, progress);
        EXPECT_EQ(forms.tabText, blockToTabText(c.table, c.rect));
        EXPECT_EQ(forms.html, blockToHtml(c.table, c.rect));
        // Each form counts its rows towards one total.
        const auto rows = static_cast<std::uint64_t>(c.rect.bottom - c.rect.top + 1);
        EXPECT_EQ(progress.total(), 2 * rows);
        if (rows > 4096) {
            // One form can account for at most rows, so a higher count shows that both reported
            // their work.
            EXPECT_GT(progress.done(), rows);
        }
    }
}

// A cancel, asked before the work or while it runs, ends the call with
// WorkCancelled once both forms stopped: it gives no form, whole or in part.
// A work that ended before the request saw it gives both whole.
TEST(BlockFormsTest, ACancelGivesNeitherForm)
{
    const CellTable table = mixedTable(200000, DocumentEncoding());
    const GridRect all{0, 0, 3, 199999};
    WorkProgress beforehand;
    // The request is in place before the call, so this half does not depend on timing.
    beforehand.requestCancel();
    EXPECT_THROW(blockToTabTextAndHtml(table, all, beforehand), WorkCancelled);

    WorkProgress progress;
    // Lets the canceller leave its loop once the call is over. If the work ended with its count
    // still at 0, the join below would otherwise wait for ever.
    std::atomic<bool> over{false};
    std::thread canceller([&] {
        // Waits for the first counted progress, so that the request falls into running work.
        while (progress.done() == 0 && !over)
            std::this_thread::yield();
        progress.requestCancel();
    });
    BlockForms forms;
    bool cancelled = false;
    try {
        forms = blockToTabTextAndHtml(table, all, progress);
    } catch (const WorkCancelled&) {
        cancelled = true;
    }
    over = true;
    canceller.join();
    // Either outcome is allowed, since the work may finish before the request is seen. After a
    // cancel there is nothing to compare: the exception left forms unassigned.
    if (!cancelled) {
        EXPECT_EQ(forms.tabText, blockToTabText(table, all));
        EXPECT_EQ(forms.html, blockToHtml(table, all));
    }
}

// Each change is undone and made again through the history, back to exactly
// the table it started from and the one it made.
TEST(BlockHistoryTest, EachChangeIsOneStepThatUndoesExactly)
{
    const Rows start = {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}};
    struct Case {
        const char* name;
        // A plain function pointer takes these lambdas because they capture nothing; they reach
        // the table through the history alone.
        void (*change)(TableHistory&);
        Rows after;
    } cases[] = {
        {"clear a block",
         [](TableHistory& h) {
             // The rectangle is left, top, right, bottom: columns 1 to 2 of rows 0 to 1.
             h.clearBlock({1, 0, 2, 1});
         },
         {{"a", "", ""}, {"d", "", ""}, {"g", "h", "i"}}},
        {"paste inside",
         [](TableHistory& h) { h.pasteBlock(1, 1, tabTextToBlock("x\ty\n")); },
         {{"a", "b", "c"}, {"d", "x", "y"}, {"g", "h", "i"}}},
        {"paste grows the table",
         [](TableHistory& h) { h.pasteBlock(2, 2, tabTextToBlock("x\ty\nz\n")); },
         {{"a", "b", "c", ""}, {"d", "e", "f", ""}, {"g", "h", "x", "y"}, {"", "", "z", ""}}},
        {"insert rows",
         [](TableHistory& h) { h.insertRows(1, 2); },
         {{"a", "b", "c"}, {"", "", ""}, {"", "", ""}, {"d", "e", "f"}, {"g", "h", "i"}}},
        {"insert rows at the end",
         [](TableHistory& h) { h.insertRows(3, 1); },
         {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}, {"", "", ""}}},
        {"delete rows", [](TableHistory& h) { h.deleteRows(0, 2); }, {{"g", "h", "i"}}},
        {"delete every row keeps one, emptied", [](TableHistory& h) { h.deleteRows(0, 3); }, {{"", "", ""}}},
        {"insert a column",
         [](TableHistory& h) { h.insertColumns(1, 1); },
         {{"a", "", "b", "c"}, {"d", "", "e", "f"}, {"g", "", "h", "i"}}},
        {"delete columns", [](TableHistory& h) { h.deleteColumns(1, 2); }, {{"a"}, {"d"}, {"g"}}},
        {"delete every column keeps one, emptied",
         [](TableHistory& h) { h.deleteColumns(0, 3); },
         {{""}, {""}, {""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellTable table = tableOf(start);
        // Set before the history exists, so it is not a step. Deleting or inserting columns shifts
        // the widths as well, and undo has to bring 55 back to column 1.
        table.setColWidth(1, 55);
        TableHistory history(table);
        c.change(history);
        EXPECT_EQ(shownTexts(table), c.after);
        // A paste that also adds rows and columns still counts as one step, so a single undo takes
        // back both the texts and the growth.
        EXPECT_EQ(history.stepCount(), 1);
        history.undo();
        EXPECT_EQ(shownTexts(table), start);
        EXPECT_EQ(table.colWidth(1), 55);
        history.redo();
        EXPECT_EQ(shownTexts(table), c.after);
        // The second undo shows that redo left the step fit to be undone again.
        history.undo();
        EXPECT_EQ(shownTexts(table), start);
    }
}

TEST(BlockHistoryTest, DeletingRowsBelowTheLabelRowKeepsItAndOneRow)
{
    CellTable table = tableOf({{"id", "name"}, {"1", "x"}, {"2", "y"}});
    table.setFixedRows(1);
    TableHistory history(table);
    // Both data rows go, but the label row does not count as the one that must remain, so an
    // emptied row is left beneath it.
    history.deleteRows(1, 2);
    EXPECT_EQ(shownTexts(table), (Rows{{"id", "name"}, {"", ""}}));
    EXPECT_EQ(table.fixedRows(), 1);
    history.undo();
    EXPECT_EQ(shownTexts(table), (Rows{{"id", "name"}, {"1", "x"}, {"2", "y"}}));
}

TEST(BlockHistoryTest, ClearingEmptyCellsIsNoStep)
{
    CellTable table = tableOf({{"a", ""}, {"", ""}});
    TableHistory history(table);
    // The block is column 1, where both cells are already empty; the filled cell lies outside it.
    history.clearBlock({1, 0, 1, 1});
    EXPECT_EQ(history.stepCount(), 0);
}

TEST(BlockHistoryTest, TextsHiddenBeyondTheCountsComeBackOnUndo)
{
    // A paste that grows the table writes over texts stored out of sight.
    CellTable table = tableOf({{"a", "b"}, {"c", "hidden"}});
    // Lowering the count hides the second row without erasing its texts.
    table.setRowCount(1);
    TableHistory history(table);
    history.pasteBlock(0, 0, tabTextToBlock("x\ty\nz\tw\n"));
    EXPECT_EQ(shownTexts(table), (Rows{{"x", "y"}, {"z", "w"}}));
    history.undo();
    EXPECT_EQ(table.rowCount(), 1);
    // The paste put w into this cell. Undo restores the old text even though the row is out of
    // sight again, and cell can still read it there.
    EXPECT_EQ(table.cell(1, 1), "hidden");
}
