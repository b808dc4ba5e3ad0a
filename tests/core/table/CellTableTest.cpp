#include "table/CellTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace std::string_literals;

// Failure messages show texts as text.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

TEST(Smoke, Builds)
{
    CellTable t;
    EXPECT_EQ(t.colCount(), 6);
}

namespace {

DocumentEncoding encoding(const char* name, bool mark = false)
{
    const std::optional<DocumentEncoding> found = DocumentEncoding::byName(name, mark);
    EXPECT_TRUE(found) << name;
    return found ? *found : DocumentEncoding();
}

// The stored texts of the first rows and columns, shown or not.
std::vector<std::string> storedCells(const CellTable& table, int cols = 8, int rows = 10)
{
    std::vector<std::string> texts;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            texts.emplace_back(table.cell(c, r));
    return texts;
}

// Counts what a view is told.
class CountingListener : public CellTableListener {
public:
    void countsAboutToChange(int, int) override {}
    void countsChanged() override {}
    void cellsChanged(int, int, int, int) override {}
    void aboutToReset() override { ++aboutToResets; }
    void reset() override { ++resets; }
    void fixedRowsChanged() override {}
    void currentChanged() override {}
    void columnWidthsChanged() override {}
    int aboutToResets = 0;
    int resets = 0;
};

} // namespace

// A new table is the designed grid of empty UTF-8 cells; counts never fall
// below 1, and every column has a width, a new one the default.
TEST(CellTable, CountsStayAtLeastOneAndColumnsKeepTheirWidths)
{
    CellTable table;
    EXPECT_EQ(table.rowCount(), CellTable::DesignRowCount);
    EXPECT_EQ(table.fixedRows(), 0);
    EXPECT_EQ(table.encoding(), DocumentEncoding());
    EXPECT_EQ(table.colWidths(), std::vector<int>(6, CellTable::DefaultColWidth));

    table.setColWidth(2, 40);
    table.setColCount(10);
    EXPECT_EQ(table.colCount(), 10);
    EXPECT_EQ(table.colWidths().size(), 10u);
    EXPECT_EQ(table.colWidth(2), 40);
    EXPECT_EQ(table.colWidth(9), CellTable::DefaultColWidth);

    for (int count : {0, -1, -1000}) {
        table.setColCount(count);
        table.setRowCount(count);
        EXPECT_EQ(table.colCount(), 1) << count;
        EXPECT_EQ(table.rowCount(), 1) << count;
        EXPECT_EQ(table.colWidths().size(), 1u);
    }
    table.setRowCount(100000);
    EXPECT_EQ(table.rowCount(), 100000);
}

// Lowering a count hides cells without erasing them; raising it shows them
// again. Only the shown columns belong to a row's texts.
TEST(CellTable, CellsBeyondTheCountsAreKept)
{
    CellTable table;
    table.setColCount(3);
    table.setRowCount(3);
    table.setCell(0, 0, "a");
    table.setCell(2, 2, "c");
    table.setCell(7, 9, "beyond both");
    table.setCell(1, 5, "below");
    EXPECT_EQ(table.rowTexts(2), (std::vector<std::string>{"", "", "c"}));
    EXPECT_EQ(table.cell(7, 9), "beyond both");

    table.setColCount(1);
    table.setRowCount(1);
    EXPECT_EQ(table.rowTexts(0), std::vector<std::string>{"a"});
    EXPECT_EQ(table.cell(2, 2), "c");

    table.setColCount(8);
    table.setRowCount(10);
    EXPECT_EQ(table.rowTexts(9), (std::vector<std::string>{"", "", "", "", "", "", "", "beyond both"}));
    EXPECT_EQ(table.cell(1, 5), "below");
    // Never written, or outside every row: empty.
    EXPECT_EQ(table.cell(3, 3), "");
    EXPECT_EQ(table.cell(100, 100), "");
    EXPECT_EQ(table.cell(-1, 0), "");

    // A row's texts set for the shown columns leave the cells beyond them.
    table.setColCount(2);
    table.setRowTexts(9, {"x", "y"});
    EXPECT_EQ(table.cell(0, 9), "x");
    EXPECT_EQ(table.cell(7, 9), "beyond both");

    table.clearCells();
    EXPECT_EQ(storedCells(table), std::vector<std::string>(80));
}

// A cell holds any bytes: NULs, bytes that are no UTF-8, line breaks, a text
// longer than a narrow row, and texts written over many times, while the
// cells around it keep theirs.
TEST(CellTable, EveryByteOfACellComesBack)
{
    std::string everyByte;
    for (int b = 255; b >= 0; --b)
        everyByte += static_cast<char>(b);
    const std::string texts[] = {
        "\0"s,
        "a\0b\0"s,
        everyByte,
        "\xFF\xFE\xEF\xBB\xBF"s,
        "line\r\nbreak\rand\n"s,
        "\"quoted\""s,
        std::string(70000, 'w') + "\0"s,
        " spaces "s,
        ""s,
    };
    CellTable table;
    for (int i = 0; i < static_cast<int>(std::size(texts)); ++i)
        table.setCell(i % 3, i, texts[i]);
    // The same cell rewritten over and over, up to well past what its row
    // held, and back to short.
    for (int round = 0; round < 3000; ++round)
        table.setCell(2, 1, std::string(static_cast<std::size_t>(round % 700), static_cast<char>(round)));
    table.setCell(2, 1, "last");

    for (int i = 0; i < static_cast<int>(std::size(texts)); ++i)
        EXPECT_TRUE(table.cell(i % 3, i) == texts[i]) << i;
    EXPECT_EQ(table.cell(2, 1), "last");
    EXPECT_EQ(table.cell(0, 1), "");
}

// The fixed row is 0 or 1 and below the row count; the current cell never
// lies in it nor outside the counts.
TEST(CellTable, TheFixedRowStaysAboveAShownRowAndHoldsNoCurrentCell)
{
    CellTable table;
    for (const auto& [asked, got] : std::vector<std::pair<int, int>>{{1, 1}, {5, 1}, {-1, 0}, {0, 0}}) {
        table.setFixedRows(asked);
        EXPECT_EQ(table.fixedRows(), got) << asked;
    }

    table.setFixedRows(1);
    table.setCurrent(0, 0);
    EXPECT_EQ(table.current(), (GridCoord{0, 1}));
    EXPECT_EQ(table.selection(), (GridRect{0, 1, 0, 1}));
    table.setCurrent(99, 99);
    EXPECT_EQ(table.current(), (GridCoord{5, 23}));

    // Shrinking to one row drops the fixed row, then the current cell follows.
    table.setRowCount(1);
    EXPECT_EQ(table.fixedRows(), 0);
    EXPECT_EQ(table.current(), (GridCoord{5, 0}));
    table.setFixedRows(1);
    EXPECT_EQ(table.fixedRows(), 0);

    table.setRowCount(3);
    table.setFixedRows(1);
    table.setCurrent(2, 2);
    table.setSelection({0, 0, 2, 2});
    EXPECT_EQ(table.selection(), (GridRect{0, 1, 2, 2}));
    table.setColCount(2);
    EXPECT_EQ(table.current(), (GridCoord{1, 2}));
    EXPECT_EQ(table.selection(), (GridRect{0, 1, 1, 2}));
}

// Every byte that Windows-1252 reads as a character goes to UTF-8 and
// back unchanged, in cells shown and stored beyond the counts alike; a view
// is told to show it all anew.
TEST(CellTable, ConvertingToUtf8AndBackKeepsEveryCell)
{
    const DocumentEncoding cp1252 = encoding("windows-1252");
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        if (cp1252.decode(std::string(1, static_cast<char>(b))) != QString(QChar(0xFFFD)))
            bytes += static_cast<char>(b);
    // Every byte but the few it leaves undefined.
    EXPECT_GE(bytes.size(), 250u);

    CellTable table;
    CountingListener listener;
    table.setListener(&listener);
    table.setEncoding(cp1252);
    table.setColCount(2);
    table.setRowCount(2);
    table.setCell(0, 0, bytes);
    table.setCell(1, 1, "M\xFCller \x80");
    table.setCell(6, 8, "beyond \xE9");
    const std::vector<std::string> before = storedCells(table);
    const QString shown = cp1252.decode(bytes);

    for (const char* name : {"UTF-8", "UTF-16LE", "UTF-32BE", "GB18030"}) {
        SCOPED_TRACE(name);
        const DocumentEncoding target = encoding(name, true);
        ASSERT_TRUE(table.convertTo(target));
        EXPECT_EQ(table.encoding(), target);
        EXPECT_EQ(table.cell(0, 0), shown.toStdString());
        EXPECT_EQ(table.cell(1, 1), "M\xC3\xBCller \xE2\x82\xAC");
        EXPECT_EQ(table.cell(6, 8), "beyond \xC3\xA9");
        ASSERT_TRUE(table.convertTo(cp1252));
        EXPECT_EQ(table.encoding(), cp1252);
        EXPECT_EQ(storedCells(table), before);
    }
    EXPECT_EQ(listener.aboutToResets, 8);
    EXPECT_EQ(listener.resets, 8);
    EXPECT_EQ(table.colCount(), 2);
    EXPECT_EQ(table.rowCount(), 2);
}

// The mark is the file's, not the text's: changing it alone keeps every byte.
TEST(CellTable, ChangingOnlyTheMarkKeepsTheCells)
{
    for (const char* name : {"UTF-8", "UTF-16BE", "windows-1252"}) {
        SCOPED_TRACE(name);
        CellTable table;
        table.setEncoding(encoding(name));
        table.setCell(0, 0, "caf\xC3\xA9");
        table.setCell(3, 30, "\xFF");
        const std::vector<std::string> before = storedCells(table, 4, 31);
        const DocumentEncoding marked = encoding(name, true);
        ASSERT_TRUE(table.convertTo(marked));
        EXPECT_EQ(table.encoding(), marked);
        EXPECT_EQ(table.encoding().byteOrderMark(), marked.hasMarkForm());
        EXPECT_EQ(storedCells(table, 4, 31), before);
    }
}

// An encoding that cannot hold a character of some cell, shown or stored
// beyond the counts, is refused, and the document stays as it was; one that
// holds them all takes every cell.
TEST(CellTable, ConvertingRefusesAnEncodingThatCannotHoldACell)
{
    const struct {
        const char* name;
        DocumentEncoding from;
        std::string stored; // the cell's bytes in `from`
        bool shown;         // in the counts, or stored beyond them
        const char* to;
        bool held;
    } cases[] = {
        {"Japanese", encoding("UTF-8"), "\xE8\xA1\xA8", true, "windows-1252", false},
        {"Japanese beyond the counts", encoding("UTF-8"), "\xE8\xA1\xA8", false, "windows-1252", false},
        {"Japanese", encoding("UTF-16LE", true), "\xE8\xA1\xA8", true, "ISO-8859-1", false},
        {"Japanese", encoding("UTF-8"), "\xE8\xA1\xA8", false, "Shift_JIS", true},
        {"Japanese", encoding("UTF-8", true), "\xE8\xA1\xA8", true, "UTF-32BE", true},
        {"an emoji", encoding("UTF-8"), "\xF0\x9F\x98\x80", true, "Shift_JIS", false},
        {"an emoji", encoding("UTF-8"), "\xF0\x9F\x98\x80", false, "GB18030", true},
        {"the euro sign", encoding("UTF-8"), "\xE2\x82\xAC", true, "ISO-8859-1", false},
        {"the euro sign", encoding("UTF-8"), "\xE2\x82\xAC", true, "ISO-8859-15", true},
        {"the euro sign", encoding("windows-1252"), "\x80", false, "ISO-8859-1", false},
        {"the euro sign", encoding("windows-1252"), "\x80", true, "KOI8-R", false},
        {"the euro sign", encoding("windows-1252"), "\x80", true, "ISO-8859-15", true},
        {"the euro sign", encoding("windows-1252"), "\x80", false, "UTF-16BE", true},
        {"Cyrillic", encoding("windows-1251"), "\xC6", true, "KOI8-R", true},
        {"Cyrillic", encoding("windows-1251"), "\xC6", true, "windows-1252", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.shown ? "" : " (not shown)") << " from "
                                        << c.from.label().toStdString() << " to " << c.to);
        CellTable table;
        table.setEncoding(c.from);
        table.setColCount(2);
        table.setRowCount(2);
        table.setCell(0, 0, "plain");
        table.setCell(1, 1, "x y");
        table.setCell(c.shown ? 1 : 5, c.shown ? 0 : 7, c.stored);
        const QString text = c.from.decode(c.stored);
        std::vector<std::string> before;
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 6; ++col)
                before.emplace_back(table.cell(col, r));

        const DocumentEncoding target = encoding(c.to);
        EXPECT_EQ(table.convertTo(target), c.held);
        if (!c.held) {
            EXPECT_EQ(table.encoding(), c.from);
            std::vector<std::string> after;
            for (int r = 0; r < 8; ++r)
                for (int col = 0; col < 6; ++col)
                    after.emplace_back(table.cell(col, r));
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(table.encoding(), target);
        EXPECT_EQ(target.decode(table.cell(c.shown ? 1 : 5, c.shown ? 0 : 7)), text);
        EXPECT_EQ(table.cell(1, 1), "x y");
        EXPECT_EQ(table.cell(0, 0), "plain");
        EXPECT_EQ(table.rowCount(), 2);
        EXPECT_EQ(table.colCount(), 2);
    }
}
