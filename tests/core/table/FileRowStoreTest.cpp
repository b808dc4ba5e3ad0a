#include "table/RowStore.h"

#include "csv/CsvDocument.h"
#include "csv/RowIndex.h"
#include "table/MadeRows.h"
#include "CsvParseCases.h"
#include "CsvTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;
using csvtest::parseCases;
using csvtest::Rows;

namespace {

// The rows of `text` read where they lie, the index cut at `cut`. The text
// must outlive the store.
RowStore storeOver(const std::string& text, std::int64_t cut = NoCut, char delimiter = ';')
{
    const RowIndex index = RowIndex::build(text, delimiter, WorkProgress::unwatched(), cut);
    return RowStore::overFile(nullptr, text, index, delimiter);
}

Rows parsed(const std::string& bytes)
{
    TCSVDocument doc;
    doc.Delimiter = ';';
    MemoryInputStream in(bytes);
    doc.LoadFromStream(in);
    return csvtest::rowsOf(doc);
}

// Every way of reading a row gives the parser's cells: one at a time, all
// in one pass, and the row's bytes hold each of them.
void expectParsedRows(const RowStore& store, const Rows& rows)
{
    ASSERT_EQ(csvtest::rowsOf(store), rows);
    for (int r = 0; r < store.rowCount(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_TRUE(store.isFileRow(r));
        const int wider = store.cellCount(r) + 2;
        std::vector<std::string> passed;
        store.forEachCell(r, wider, [&](int c, std::string_view text) {
            EXPECT_EQ(c, static_cast<int>(passed.size()));
            passed.emplace_back(text);
        });
        std::vector<std::string> expected = rows[static_cast<std::size_t>(r)];
        expected.resize(static_cast<std::size_t>(wider));
        EXPECT_EQ(passed, expected);
        for (const std::string& cell : rows[static_cast<std::size_t>(r)])
            EXPECT_NE(store.rowBytes(r).find(cell), std::string_view::npos) << testing::PrintToString(cell);
    }
}

TEST(FileRowStore, EdgeCasesReadAsTheParserReadsThem)
{
    for (const auto& c : parseCases) {
        for (std::size_t cut = 0; cut < std::max<std::size_t>(c.input.size(), 1); ++cut) {
            SCOPED_TRACE(testing::PrintToString(c.input) + " cut at " + std::to_string(cut));
            expectParsedRows(storeOver(c.input, static_cast<std::int64_t>(cut)), c.rows);
        }
    }
}

TEST(FileRowStore, RandomTextsReadAsTheParserReadsThem)
{
    std::mt19937 random(20270104);
    const std::string alphabet = "ab;;\"\"\r\n\0 \xFF"s;
    for (int round = 0; round < 2000; ++round) {
        std::string input(random() % 50, ' ');
        for (char& ch : input)
            ch = alphabet[random() % alphabet.size()];
        SCOPED_TRACE(testing::PrintToString(input));
        expectParsedRows(storeOver(input), parsed(input));
        if (testing::Test::HasFailure())
            return;
    }
}

// Long rows are read a cell at a time through marks of where their fields
// begin; the cells are the parser's all the same, in any order of reading.
TEST(FileRowStore, LongRowsReadAsTheParserReadsThem)
{
    std::mt19937 random(20270103);
    const std::vector<std::string> pieces = {"a", "bc", ";", ";", ";;", "\"", "\"\"", "\"x;y\"", " ", "\r\n", "\n"};
    for (int round = 0; round < 200; ++round) {
        std::string input;
        const std::size_t length = 1000 + random() % 3000;
        while (input.size() < length)
            input += pieces[random() % (random() % 200 ? pieces.size() - 2 : pieces.size())];
        SCOPED_TRACE(testing::PrintToString(input));
        const RowStore store = storeOver(input);
        const Rows rows = parsed(input);
        expectParsedRows(store, rows);
        // Backwards, and each row's count after its cells.
        for (int r = store.rowCount() - 1; r >= 0; --r) {
            const auto& row = rows[static_cast<std::size_t>(r)];
            for (int c = static_cast<int>(row.size()); c >= 0; --c)
                ASSERT_EQ(store.cell(c, r), c < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c)] : "");
            ASSERT_EQ(store.cellCount(r), static_cast<int>(row.size()));
        }
    }
}

// A change rewrites only the row it changes; moving rows keeps the others
// the file's, and the texts made for a row stay valid beside the change.
TEST(FileRowStore, EditsRewriteTheirRowAndLeaveTheOthersInTheFile)
{
    const std::string text = "a;\"b\"\"c\"\r\n\"d\"e;f\r\ng;h\r\nlast"s;
    RowStore store = storeOver(text);
    ASSERT_EQ(store.rowCount(), 4);
    const std::string_view made = store.cell(1, 0);
    EXPECT_EQ(made, "b\"c");
    EXPECT_EQ(store.fileRowBytes(1), "\"d\"e;f\r\n");

    store.setCell(1, 1, "F");
    EXPECT_FALSE(store.isFileRow(1));
    EXPECT_TRUE(store.fileRowBytes(1).empty());
    EXPECT_EQ(store.rowTexts(1), (std::vector<std::string>{"de", "F"}));
    EXPECT_EQ(made, "b\"c");

    store.insertRow(0);
    store.swapRows(1, 4);
    store.reorderRows(1, {3, 2, 1, 4});
    EXPECT_EQ(csvtest::rowsOf(store), (Rows{{}, {"g", "h"}, {"de", "F"}, {"last"}, {"a", "b\"c"}}));
    EXPECT_TRUE(store.isFileRow(1));
    EXPECT_EQ(store.fileRowBytes(3), "last");

    store.appendCell("more");
    store.spliceRow(1, 0, 1, {"G0", "G1"});
    store.eraseRow(0);
    EXPECT_EQ(csvtest::rowsOf(store), (Rows{{"G0", "G1", "h"}, {"de", "F"}, {"last"}, {"a", "b\"c", "more"}}));
    EXPECT_TRUE(store.isFileRow(2));
    EXPECT_FALSE(store.isFileRow(3));
}

// Rows quoted here and there, with a doubled quote, text after a closing
// quote, a line break inside a field, trailing empty fields, an empty row,
// three kinds of line break and a last row without one.
const std::string mixedRows = "id;\"2.5\";plain\r\n\" spaced \" ;\"a\"\"b\";\"x\"y\n\"line\r\nbreak\";;\r\n\r\nlast;\"q\""s;

// Changes that leave every row's texts as the file has them: each row is
// then the file's row again, read and saved from its bytes in the file.
TEST(FileRowStore, ARowGivenBackTheFilesTextsIsTheFileRowAgain)
{
    const struct {
        const char* name;
        void (*change)(RowStore&);
    } cases[] = {
        {"an edit undone", [](RowStore& s) { s.setCell(1, 0, "3"); s.setCell(1, 0, "2.5"); }},
        {"a made text typed back", [](RowStore& s) {
             const std::string text(s.cell(0, 1));
             s.setCell(0, 1, text);
         }},
        {"two edits undone in turn", [](RowStore& s) {
             s.setCell(1, 1, "x");
             s.setCell(2, 1, "y");
             s.setCell(2, 1, "xy");
             s.setCell(1, 1, "a\"b");
         }},
        {"a row's cells set at once, each changed and changed back",
         [](RowStore& s) { s.setCells(0, {{1, "3"}, {2, "x"}, {1, "2.5"}, {2, "plain"}}); }},
        {"a row's cells set at once after an edit, giving its texts back", [](RowStore& s) {
             s.setCell(1, 1, "edited");
             s.setCells(1, {{2, "xy"}, {1, "a\"b"}});
         }},
        {"a whole row set to its texts", [](RowStore& s) { s.setRowTexts(2, {"line\r\nbreak", "", ""}); }},
        {"a cell beyond the row filled and emptied", [](RowStore& s) {
             s.setCell(5, 0, "x");
             s.setCell(5, 0, "");
         }},
        {"the file's trailing empty fields taken out", [](RowStore& s) { s.spliceRow(2, 1, 2, {}); }},
        {"a column put in and taken out", [](RowStore& s) {
             for (int r = 0; r < s.rowCount(); ++r)
                 s.spliceRow(r, 1, 0, {"new"});
             for (int r = 0; r < s.rowCount(); ++r)
                 s.spliceRow(r, 1, 1, {});
         }},
        {"the empty row given a cell and emptied", [](RowStore& s) {
             s.setCell(0, 3, "x");
             s.setCell(0, 3, "");
         }},
        {"rows moved between the edit and its undo", [](RowStore& s) {
             s.setCell(0, 4, "LAST");
             s.insertRow(0);
             s.reorderRows(1, {5, 4, 3, 2, 1});
             s.swapRows(1, 2);
             s.swapRows(1, 2);
             s.setCell(0, 1, "last");
             s.reorderRows(1, {5, 4, 3, 2, 1});
             s.eraseRow(0);
         }},
        {"the rows moved into fresh blocks between the edit and its undo", [](RowStore& s) {
             // Long texts, so that the row keeps 32-bit cell ends.
             const std::string longText(std::size_t{1} << 20, 'z');
             s.setCell(1, 2, "edited");
             std::size_t garbage = 0;
             bool reclaimed = false;
             for (int i = 0; i < 40 && !reclaimed; ++i) {
                 s.setCell(2, 0, longText + std::to_string(i));
                 reclaimed = s.garbageBytes() < garbage;
                 garbage = s.garbageBytes();
             }
             ASSERT_TRUE(reclaimed);
             s.setCell(2, 0, "plain");
             s.setCell(1, 2, "");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowStore store = storeOver(mixedRows);
        std::vector<std::string> bytes;
        for (int r = 0; r < store.rowCount(); ++r)
            bytes.emplace_back(store.fileRowBytes(r));
        const Rows texts = csvtest::rowsOf(store);
        c.change(store);
        ASSERT_EQ(store.rowCount(), static_cast<int>(bytes.size()));
        EXPECT_EQ(csvtest::rowsOf(store), texts);
        for (int r = 0; r < store.rowCount(); ++r) {
            EXPECT_TRUE(store.isFileRow(r)) << "row " << r;
            EXPECT_EQ(store.fileRowBytes(r), bytes[static_cast<std::size_t>(r)]) << "row " << r;
        }
    }
}

// Texts that only look alike stay rewritten: the row reads back as the file
// row's bytes would not.
TEST(FileRowStore, ARowWhoseTextsDifferFromTheFilesStaysRewritten)
{
    const struct {
        int col;
        int row;
        const char* text;
        std::vector<std::string> cells;
    } cases[] = {
        {1, 0, "2.50", {"id", "2.50", "plain"}},
        {0, 2, "line\nbreak", {"line\nbreak", "", ""}},
        {1, 1, "a\"\"b", {" spaced  ", "a\"\"b", "xy"}},
        {2, 1, "\"x\"y", {" spaced  ", "a\"b", "\"x\"y"}},
        {3, 4, " ", {"last", "q", "", " "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RowStore store = storeOver(mixedRows);
        store.setCell(c.col, c.row, c.text);
        EXPECT_FALSE(store.isFileRow(c.row));
        EXPECT_EQ(store.rowTexts(c.row), c.cells);
        for (int r = 0; r < store.rowCount(); ++r)
            EXPECT_EQ(store.isFileRow(r), r != c.row) << "row " << r;
    }
}

// A row taken out and given back with its origin is the file's row again;
// an origin that lies in no file of the store is none.
TEST(FileRowStore, ARowGivenBackWithItsOriginIsTheFileRowAgain)
{
    RowStore store = storeOver(mixedRows);
    const std::string other = mixedRows;
    RowStore elsewhere = storeOver(other);
    const std::string bytes(store.fileRowBytes(1));
    const RowStore::FileOrigin origin = store.fileOrigin(1);
    const RowStore::FileOrigin foreign = elsewhere.fileOrigin(1);
    EXPECT_TRUE(store.fileOrigin(1).data);
    const std::vector<std::string> texts = store.rowTexts(1);
    const std::vector<std::string_view> cells(texts.begin(), texts.end());
    store.eraseRow(1);
    store.insertRow(1);
    store.setRowFrom(1, cells, origin);
    EXPECT_TRUE(store.isFileRow(1));
    EXPECT_EQ(store.fileRowBytes(1), bytes);

    store.setCell(0, 1, "edited");
    EXPECT_EQ(store.fileOrigin(1).data, origin.data);
    store.setRowFrom(1, {"edited", "a\"b", "xy"}, foreign);
    EXPECT_FALSE(store.isFileRow(1));
    store.setRowFrom(1, cells, foreign);
    EXPECT_TRUE(store.isFileRow(1)) << "the row's own origin stays";

    store.insertRow(0);
    store.setRowFrom(0, cells, foreign);
    EXPECT_FALSE(store.isFileRow(0));
    EXPECT_FALSE(store.fileOrigin(0).data);
    EXPECT_EQ(store.rowTexts(0), texts);
}

// Two threads read the same rows whose texts must be made, as a sort's or
// a find's halves do.
TEST(FileRowStore, TwoThreadsReadMadeTextsAlike)
{
    std::string text;
    for (int r = 0; r < 20000; ++r)
        text += "\"row " + std::to_string(r) + " \"\"q\"\"\";\"x\"y\r\n";
    const RowStore store = storeOver(text);
    std::vector<std::string> first, second;
    std::thread other([&] {
        for (int r = 0; r < store.rowCount(); ++r)
            second.emplace_back(store.cell(0, r));
    });
    for (int r = 0; r < store.rowCount(); ++r)
        first.emplace_back(store.cell(0, r));
    other.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[123], "row 123 \"q\"");
    EXPECT_EQ(store.cell(1, 19999), "xy");
}

// Rows whose every cell is made aside: a doubled quote in one, text after
// the closing quote in the other.
std::string madeRowsText(int rows, std::size_t padding = 0)
{
    const std::string pad(padding, 'p');
    std::string text;
    for (int r = 0; r < rows; ++r)
        text += "\"row " + std::to_string(r) + pad + " \"\"q\"\"\";\"x\"" + std::to_string(r) + "\r\n";
    return text;
}

std::string madeCell0(int r, std::size_t padding = 0)
{
    return "row " + std::to_string(r) + std::string(padding, 'p') + " \"q\"";
}

// However many passes read every row of a file whose rows are all made
// aside, and whichever way they read, the thread holds no more made rows
// than its ring: a pass over a large file must not leave one behind for
// each of its rows, for as long as the store lives.
TEST(FileRowStore, PassesOverMadeRowsHoldNoMoreThanTheRing)
{
    struct Case {
        const char* name;
        int rows;
        std::size_t padding;
    };
    const Case cases[] = {
        {"short rows", 20000, 0},
        {"long rows", 24, std::size_t{1} << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = madeRowsText(c.rows, c.padding);
        const RowStore store = storeOver(text);
        ASSERT_EQ(store.rowCount(), c.rows);
        const MadeRows& kept = MadeRows::here();
        for (int pass = 0; pass < 3; ++pass) {
            for (int r = 0; r < store.rowCount(); ++r) {
                ASSERT_EQ(store.cell(0, r), madeCell0(r, c.padding));
                ASSERT_EQ(store.cell(1, r), "x" + std::to_string(r));
                store.forEachCell(r, 2, [&](int col, std::string_view cell) {
                    ASSERT_EQ(cell, col == 0 ? madeCell0(r, c.padding) : "x" + std::to_string(r));
                });
                ASSERT_EQ(store.rowBytes(r), madeCell0(r, c.padding) + "x" + std::to_string(r));
            }
            EXPECT_LE(kept.rows(), MadeRows::Kept);
            EXPECT_GE(kept.rows(), MadeRows::SurelyKept);
            EXPECT_LE(kept.bytes(), MadeRows::BytesKept);
        }
    }
}

// A view of a made cell stays right while its thread makes fewer than the
// ring's rows, whatever other threads make; rows of two stores over the same
// bytes read with other delimiters are not taken for each other.
TEST(FileRowStore, MadeCellsStayValidForTheRowsTheRingKeeps)
{
    const std::string text = madeRowsText(3 * static_cast<int>(MadeRows::Kept));
    const RowStore store = storeOver(text);
    std::vector<std::string_view> views;
    for (int r = 0; r < static_cast<int>(MadeRows::Kept); ++r)
        views.push_back(store.cell(0, r));
    std::thread other([&] {
        for (int r = 0; r < store.rowCount(); ++r)
            ASSERT_EQ(store.cell(0, r), madeCell0(r));
    });
    other.join();
    for (std::size_t r = 0; r < views.size(); ++r)
        ASSERT_EQ(views[r], madeCell0(static_cast<int>(r))) << r;

    const std::string shared = "\"a\"\"b\";c,\"d\"\"e\"\r\n";
    const RowStore bySemicolon = storeOver(shared, NoCut, ';');
    const RowStore byComma = storeOver(shared, NoCut, ',');
    EXPECT_EQ(bySemicolon.rowTexts(0), (std::vector<std::string>{"a\"b", "c,\"d\"\"e\""}));
    EXPECT_EQ(byComma.rowTexts(0), (std::vector<std::string>{"a\"b;c", "d\"e"}));
}

// Each thread keeps the marks of the long row it read last: two threads
// reading long rows in turn, cell by cell, read each other's rows alike.
TEST(FileRowStore, TwoThreadsReadLongRowsAlike)
{
    std::string text;
    for (int r = 0; r < 200; ++r) {
        for (int c = 0; c < 300; ++c)
            text += (c ? ";" : "") + (c % 9 ? std::to_string(r * c) : "\"" + std::to_string(r) + "\"\"\"");
        text += "\r\n";
    }
    const RowStore store = storeOver(text);
    const auto readAll = [&](bool backwards, std::vector<std::string>& cells) {
        for (int i = 0; i < store.rowCount(); ++i) {
            const int r = backwards ? store.rowCount() - 1 - i : i;
            for (int c = 0; c < store.cellCount(r); ++c)
                cells.emplace_back(store.cell(c, r));
        }
    };
    std::vector<std::string> first, second;
    std::thread other([&] { readAll(true, second); });
    readAll(false, first);
    other.join();
    ASSERT_EQ(first.size(), std::size_t(200 * 300));
    EXPECT_EQ(first[300 * 7 + 18], "7\"");
    EXPECT_EQ(first[300 * 7 + 19], std::to_string(7 * 19));
    EXPECT_EQ(second[300 * (199 - 7) + 19], std::to_string(7 * 19));
}

} // namespace
