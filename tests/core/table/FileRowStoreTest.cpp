#include "table/RowStore.h"

#include "csv/CsvDocument.h"
#include "csv/RowIndex.h"
#include "CsvParseCases.h"
#include "CsvTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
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
