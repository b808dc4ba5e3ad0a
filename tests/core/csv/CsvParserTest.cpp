#include "base/TabrixError.h"
#include "csv/CsvDocument.h"
#include "CsvParseCases.h"
#include "CsvTestSupport.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <utility>
#include <vector>

using namespace std::string_literals;
using csvtest::errorOf;
using csvtest::parseCases;
using csvtest::Rows;
using csvtest::rowsOf;

namespace {

// Parses with ';' and '"', asking the stream for `readSize` bytes at a time
// (0: the parser's own size, so small inputs arrive in one read).
Rows parse(const std::string& bytes, std::size_t readSize = 0)
{
    TCSVDocument doc;
    if (readSize > 0)
        doc.Parser().setReadSize(readSize);
    MemoryInputStream in(bytes);
    doc.LoadFromStream(in);
    EXPECT_TRUE(doc.Parser().AtEnd());
    EXPECT_EQ(doc.Parser().CurrentChar(), '\0');
    return rowsOf(doc);
}

TEST(CsvParser, EdgeCasesAtEveryReadSize)
{
    for (const auto& c : parseCases) {
        for (std::size_t readSize : {0, 1, 2}) {
            SCOPED_TRACE(testing::PrintToString(c.input) + " read size " + std::to_string(readSize));
            EXPECT_EQ(parse(c.input, readSize), c.rows);
        }
    }
}

// A second thread may start at any line break; the cut holds or is given up,
// and the rows are the same.
TEST(CsvParser, EdgeCasesCutAnywhere)
{
    for (const auto& c : parseCases) {
        for (std::size_t near = 1; near < c.input.size(); ++near) {
            SCOPED_TRACE(testing::PrintToString(c.input) + " cut near " + std::to_string(near));
            EXPECT_EQ(csvtest::parsedInTwo(c.input, ';', static_cast<std::int64_t>(near)), c.rows);
        }
    }
}

// Refills can split any field, quote pair or line end; whatever the read
// size, the rows must be those of a single read.
TEST(CsvParser, ReadSizeNeverChangesTheResult)
{
    std::mt19937 random(20240601);
    const std::string alphabet = "ab;;\"\"\r\n\0 \xFF"s;
    for (int round = 0; round < 190; ++round) {
        std::string input(random() % (round < 160 ? 40 : 3000), ' ');
        for (char& ch : input)
            ch = alphabet[random() % alphabet.size()];
        Rows whole = parse(input);
        for (std::size_t readSize : {1, 2, 3, 64}) {
            SCOPED_TRACE(testing::PrintToString(input) + " read size " + std::to_string(readSize));
            ASSERT_EQ(parse(input, readSize), whole);
        }
        for (std::size_t near = 1; near < input.size(); near += 1 + input.size() / 16) {
            SCOPED_TRACE(testing::PrintToString(input) + " cut near " + std::to_string(near));
            ASSERT_EQ(csvtest::parsedInTwo(input, ';', static_cast<std::int64_t>(near)), whole);
        }
    }
}

// Several megabytes in one quoted field, with doubled quotes and line
// breaks throughout, then a plain field of the same size, then a short row.
struct LongFields {
    std::string input;
    Rows rows;
};

LongFields longFields()
{
    std::string text;
    for (int i = 0; text.size() < (3u << 20); ++i)
        text += i % 7 == 0 ? "\"" : i % 11 == 0 ? "\r\n" : "field;text ";
    std::string quoted = "\"";
    for (char ch : text)
        quoted += ch == '"' ? "\"\"" : std::string(1, ch);
    quoted += "\"";
    std::string plain(3u << 20, 'p');
    return {quoted + ";" + plain + "\r\nend", {{text, plain}, {"end"}}};
}

// Megabytes on either side of the cut: the first part stops at the cut with
// more read into its buffer, and a cut in the long quoted field is given up.
TEST(CsvParser, LongFieldsCutAnywhere)
{
    const LongFields c = longFields();
    const std::size_t plainStart = c.input.size() - 5 - c.rows[0][1].size();
    const struct {
        std::size_t near;
        bool split;
    } cuts[] = {
        {1, false},                    // a line break in the quoted field
        {std::size_t{1} << 20, false}, // the same, a megabyte on
        {plainStart + 10, true},       // megabytes before the line break
        {c.input.size() - 4, true},    // the LF of the last CR LF
        {c.input.size() - 3, false},   // no line break after it
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.near);
        bool split = !cut.split;
        EXPECT_EQ(csvtest::parsedInTwo(c.input, ';', static_cast<std::int64_t>(cut.near), &split), c.rows);
        EXPECT_EQ(split, cut.split);
    }
}

TEST(CsvParser, FieldsLongerThanTheReadBufferArriveWhole)
{
    const LongFields c = longFields();
    EXPECT_EQ(parse(c.input), c.rows);
    EXPECT_EQ(parse(c.input, 4096), c.rows);
}

// A reader that takes parts gets a long field in pieces, all with the
// field's place, which join up to the field; one that does not gets it whole.
TEST(CsvParser, LongFieldsArriveInPartsOnlyWhenAsked)
{
    const LongFields c = longFields();
    for (bool inParts : {false, true}) {
        SCOPED_TRACE(inParts ? "in parts" : "whole");
        TCSVParser parser;
        parser.setReadSize(4096);
        Rows rows;
        std::string pending;
        std::vector<std::pair<int, int>> partPlaces;
        int parts = 0;
        if (inParts) {
            parser.OnCellPart = [&](TCSVParser& sender) {
                partPlaces.emplace_back(sender.RowIndex(), sender.ColIndex());
                pending += sender.CellText();
                ++parts;
            };
        }
        parser.OnCell = [&](TCSVParser& sender) {
            for (const auto& place : partPlaces)
                EXPECT_EQ(place, std::make_pair(sender.RowIndex(), sender.ColIndex()));
            partPlaces.clear();
            if (sender.ColIndex() == 0)
                rows.emplace_back();
            rows.back().push_back(pending + std::string(sender.CellText()));
            pending.clear();
        };
        MemoryInputStream in(c.input);
        parser.Parse(in);
        EXPECT_EQ(rows, c.rows);
        if (inParts)
            EXPECT_GT(parts, 1000);
        else
            EXPECT_EQ(parts, 0);
    }
}

TEST(CsvParser, OnCellSeesEachFieldWithItsPlaceAndTheLookAhead)
{
    TCSVParser parser;
    std::vector<std::tuple<int, int, std::string, char>> seen;
    parser.OnCell = [&](TCSVParser& sender) {
        seen.emplace_back(sender.RowIndex(), sender.ColIndex(), std::string(sender.CellText()),
                          sender.CurrentChar());
    };
    MemoryInputStream in("a;\"b\"\r\n\nc"s);
    parser.Parse(in);
    using Seen = std::tuple<int, int, std::string, char>;
    EXPECT_EQ(seen, (std::vector<Seen>{{0, 0, "a", ';'}, {0, 1, "b", '\r'}, {2, 0, "c", '\0'}}));
    EXPECT_EQ(parser.Stream(), &in);
}

// More rows, or fields in a row, than the indexes count stop the read with
// an error instead of wrapping round to negative indexes; a document read
// from a file names the file.
TEST(CsvParser, MoreRowsOrFieldsThanTheIndexesCountAreAnError)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool fits;
    } cases[] = {
        {"as many rows as counted", "a\nb\nc", true}, {"one row more", "a\nb\nc\nd", false},
        {"as many fields as counted", "a;b;c", true}, {"one field more", "a;b;c;d", false},
        {"empty fields count too", ";;;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCSVParser parser;
        parser.MaxRows = 3;
        parser.MaxFields = 3;
        MemoryInputStream in(c.bytes);
        if (c.fits)
            EXPECT_NO_THROW(parser.Parse(in));
        else
            EXPECT_THROW(parser.Parse(in), TableTooLarge);
    }

    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("wide.csv")).toStdString();
    testfiles::writeBytes(path, "a;b;c;d\r\n");
    TCSVDocument doc;
    doc.Parser().MaxFields = 3;
    EXPECT_EQ(errorOf([&] { doc.LoadFromFile(path); }), "Cannot open file \"" + path + "\". File too large");
}

TEST(CsvDocument, ReadsOutsideTheRowsGiveNothing)
{
    TCSVDocument doc;
    MemoryInputStream in("a;b"s);
    doc.LoadFromStream(in);
    for (int row : {-1, 1})
        EXPECT_EQ(doc.ColCount(row), 0);
    for (auto [col, row] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 1}})
        EXPECT_EQ(doc.Cells(col, row), "");
}

TEST(CsvDocument, WritingACellFillsTheGapsBeforeIt)
{
    TCSVDocument doc;
    doc.SetCells(3, 5, "x");
    EXPECT_EQ(rowsOf(doc), (Rows{{}, {}, {}, {}, {}, {"", "", "", "x"}}));
    doc.SetCells(1, 2, "y");
    EXPECT_EQ(rowsOf(doc), (Rows{{}, {}, {"", "y"}, {}, {}, {"", "", "", "x"}}));
}

TEST(CsvDocument, NegativeIndexesAreRefused)
{
    TCSVDocument doc;
    doc.AddRow("a");
    EXPECT_EQ(errorOf([&] { doc.SetCells(-1, 0, "x"); }), "List index out of bounds (-1)");
    EXPECT_EQ(errorOf([&] { doc.SetCells(0, -2, "x"); }), "List index out of bounds (-2)");
    EXPECT_EQ(errorOf([&] { doc.Rows(0).SetCellText(-1, "x"); }), "List index out of bounds (-1)");
    EXPECT_EQ(rowsOf(doc), (Rows{{"a"}}));
}

TEST(CsvDocument, RowAndCellHandles)
{
    TCSVDocument doc;
    doc.AddRow({});
    doc.AddRow("first");
    TCSVRow empty = doc.Rows(0);
    empty.SetCellText(2, "c");
    empty.Items(0).SetText("a");
    empty.AddCell("d");
    EXPECT_EQ(empty.CellCount(), 4);
    EXPECT_EQ(empty.GetCellText(-1), "");
    EXPECT_EQ(empty.GetCellText(4), "");
    EXPECT_EQ(doc.Rows(1).Items(0).Text(), "first");
    EXPECT_EQ(rowsOf(doc), (Rows{{"a", "", "c", "d"}, {"first"}}));
}

TEST(CsvDocument, EveryLoadStartsAfreshFromTheStreamsBeginning)
{
    TCSVDocument doc;
    MemoryInputStream first("a;b;c\r\nd;e\r\nf"s);
    doc.LoadFromStream(first);
    MemoryInputStream second("x,y;z"s);
    second.seek(4);
    doc.Delimiter = ','; // takes effect at the load
    doc.LoadFromStream(second);
    EXPECT_EQ(rowsOf(doc), (Rows{{"x", "y;z"}}));
}

TEST(CsvDocument, AFailingStreamKeepsTheRowsReadBeforeIt)
{
    for (std::size_t readSize : {0, 1}) {
        TCSVDocument doc;
        if (readSize > 0)
            doc.Parser().setReadSize(readSize);
        csvtest::ShortInputStream in("a;b\r\nc;d"s, 100);
        EXPECT_EQ(errorOf([&] { doc.LoadFromStream(in); }), "Stream read error");
        EXPECT_EQ(rowsOf(doc), (Rows{{"a", "b"}, {"c"}}));
        // Nothing of the field that was cut off comes back with the next cell.
        doc.SetCells(1, 1, "x");
        EXPECT_EQ(rowsOf(doc), (Rows{{"a", "b"}, {"c", "x"}}));
    }
}

TEST(CsvDocument, LoadFromFileReadsTheFile)
{
    QTemporaryDir dir;
    std::string path = dir.filePath("data.csv").toStdString();
    testfiles::writeBytes(path, "h1;h2\r\n\"x\r\ny\";\0z"s);
    TCSVDocument doc;
    doc.LoadFromFile(path);
    EXPECT_EQ(rowsOf(doc), (Rows{{"h1", "h2"}, {"x\r\ny", "\0z"s}}));
}

TEST(CsvDocument, AFileThatCannotBeOpenedLeavesTheDocumentAsItWas)
{
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString();
    std::string missing = folder + "/missing.csv";
    const std::pair<std::string, std::string> cases[] = {
        {missing, "Cannot open file \"" + missing + "\". No such file or directory"},
        {folder, "Cannot open file \"" + folder + "\". Is a directory"},
    };
    for (const auto& [path, message] : cases) {
        TCSVDocument doc;
        doc.SetCells(1, 1, "kept");
        EXPECT_EQ(errorOf([&] { doc.LoadFromFile(path); }), message);
        EXPECT_EQ(rowsOf(doc), (Rows{{}, {"", "kept"}}));
    }
}

} // namespace
