/*
 * Checks the bytes that CSV writing produces, from a TCSVDocument and from a CellTable, and what
 * is left behind when writing fails. The helpers turn rows into bytes by either route and bytes
 * back into rows, so expected text, the two writers and the reader can be checked against one
 * another. Fixed cases pin down the quoting, and seeded random rows test the round trip. The
 * remaining tests save to real paths or to streams that run out of room, and compare both the
 * error text and the surviving contents.
 */
#include "base/TabrixError.h"
#include "csv/CsvDocument.h"
#include "csv/CsvSaving.h"
#include "CsvTestSupport.h"
#include "table/CellTable.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace std::string_literals;
using csvtest::errorOf;
using csvtest::Rows;
using csvtest::rowsOf;

namespace {

std::string saved(const Rows& rows, char delimiter)
{
    TCSVDocument doc;
    doc.Delimiter = delimiter;
    csvtest::fill(doc, rows);
    MemoryOutputStream out;
    doc.SaveToStream(out);
    return out.bytes();
}

// Rows that a table can hold: at least one, all of one width.
bool rectangular(const Rows& rows)
{
    // The emptiness tests come first because the width is taken from rows[0].
    return !rows.empty() && !rows[0].empty() && std::all_of(rows.begin(), rows.end(), [&](const auto& row) {
        return row.size() == rows[0].size();
    });
}

// The rows saved as Save saves the editor's table.
std::string savedFromTable(const Rows& rows, char delimiter)
{
    // Takes its width from the first row, so callers pass only rows for which rectangular is true.
    // The table gets its size before any cell is set.
    CellTable table;
    table.setColCount(static_cast<int>(rows[0].size()));
    table.setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            table.setCell(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
    MemoryOutputStream out;
    saveCsvTable(table, delimiter, out);
    return out.bytes();
}

// The inverse of saved, provided the delimiter is the same.
Rows loaded(const std::string& bytes, char delimiter)
{
    TCSVDocument doc;
    doc.Delimiter = delimiter;
    MemoryInputStream in(bytes);
    doc.LoadFromStream(in);
    return rowsOf(doc);
}

struct WriteCase {
    char delimiter;
    Rows rows;
    std::string output;
};

// A field is quoted only if it holds the delimiter, a quote, a CR or an LF; spaces and other
// separators stay bare. So "a;b" is quoted under ';' but not under a tab. A row without cells and
// a row with one empty cell both give a bare CR LF, while no rows give no bytes. The s suffix
// keeps the NUL in the literals that have one.
const WriteCase writeCases[] = {
    {';', {{"a", "b"}}, "a;b\r\n"},
    {';', {{"a b", " c "}}, "a b; c \r\n"},
    {';', {{"a;b", "c"}}, "\"a;b\";c\r\n"},
    {';', {{"a\"b"}}, "\"a\"\"b\"\r\n"},
    {';', {{"\""}}, "\"\"\"\"\r\n"},
    {';', {{"a\r\nb"}}, "\"a\r\nb\"\r\n"},
    {';', {{"a\rb", "c\nd"}}, "\"a\rb\";\"c\nd\"\r\n"},
    {';', {{"", "", ""}}, ";;\r\n"},
    {';', {{"", "x"}}, ";x\r\n"},
    {';', {{"x"}, {}, {"y", "z"}}, "x\r\n\r\ny;z\r\n"},
    {';', {{}}, "\r\n"},
    {';', {{""}}, "\r\n"},
    {';', {}, ""},
    {';', {{"a\tb"}}, "a\tb\r\n"},
    {';', {{"\0;"s, "\xFF\x80"}}, "\"\0;\";\xFF\x80\r\n"s},
    {'\t', {{"a;b", "c"}}, "a;b\tc\r\n"},
    {'\t', {{"a\tb", "c"}}, "\"a\tb\"\tc\r\n"},
    {',', {{"plain", "row"}, {"", "a,b"}, {"q\"", ""}}, "plain,row\r\n,\"a,b\"\r\n\"q\"\"\",\r\n"},
};

TEST(CsvWriter, WritesEachRowAsOneQuotedLine)
{
    for (const auto& c : writeCases) {
        SCOPED_TRACE(testing::PrintToString(c.output));
        EXPECT_EQ(saved(c.rows, c.delimiter), c.output);
        // Rows of uneven width, or without cells, cannot be put in a table and are checked through
        // the document only.
        if (rectangular(c.rows)) {
            EXPECT_EQ(savedFromTable(c.rows, c.delimiter), c.output);
        }
        // A lone cell stands in the output exactly as QuoteField gives it.
        if (c.rows.size() == 1 && c.rows[0].size() == 1) {
            EXPECT_EQ(QuoteField(c.rows[0][0], '"', c.delimiter) + "\r\n", c.output);
        }
    }
}

TEST(CsvWriter, CellsBiggerThanTheWriteBufferKeepTheirPlace)
{
    std::string big(300000, 'x');
    big[1000] = '"';
    std::string plain(300000, 'y');
    // The first 1001 characters end with the quote at index 1000; one more quote doubles it, and
    // the rest follows.
    std::string quoted = "\"" + big.substr(0, 1001) + "\"" + big.substr(1001) + "\"";
    // Comparing into a bool keeps a failure from printing strings of several hundred thousand
    // characters.
    bool same = saved({{"a", big, "b"}, {plain}}, ';') == "a;" + quoted + ";b\r\n" + plain + "\r\n";
    EXPECT_TRUE(same);
    // The table needs three cells in its second row, so the two empty ones add ";;" after the long
    // text.
    same = savedFromTable({{"a", big, "b"}, {plain, "", ""}}, ';') ==
           "a;" + quoted + ";b\r\n" + plain + ";;\r\n";
    EXPECT_TRUE(same);
}

TEST(CsvWriter, WriteTextWritesNothingForEmptyText)
{
    // With no room for even one byte, the absence of an exception shows that empty text causes no
    // write.
    csvtest::FailingOutputStream nothingFits(0);
    EXPECT_NO_THROW(WriteText("", &nothingFits));
    EXPECT_NO_THROW(WriteText("abc", nullptr));
    MemoryOutputStream out;
    WriteText("a\0b"s, &out);
    EXPECT_EQ(out.bytes(), "a\0b"s);
}

// What reading gives back for written rows: a row without cells or with one
// empty cell comes back without cells, and such rows at the end not at all.
Rows readBackForm(Rows rows)
{
    // Clearing has to come before trimming: {{"a"}, {""}} first becomes {{"a"}, {}} and then
    // {{"a"}}. A row of two empty cells is kept, since its delimiter is written.
    for (auto& row : rows)
        if (row.size() == 1 && row[0].empty())
            row.clear();
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

TEST(CsvWriter, ReadingWhatWasWrittenGivesTheSameCells)
{
    // The fixed seed gives the same rows on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const std::string alphabet = "ab ;,\t\"\r\n\0\x80\xFF"s;
    for (int round = 0; round < 300; ++round) {
        // Delimiters turn over every three rounds and shapes every two, so six rounds cover each
        // delimiter with both shapes.
        char delimiter = ";,\t"[round % 3];
        // Every other round a table's shape, which also goes the way Save goes.
        const bool table = round % 2 == 0;
        const std::size_t width = 1 + random() % 4;
        Rows rows(table ? 1 + random() % 6 : random() % 7);
        for (auto& row : rows) {
            row.resize(table ? width : random() % 5);
            for (auto& text : row) {
                text.resize(random() % 9);
                for (char& ch : text) {
                    bool anyByte = random() % 4 == 0;
                    // About a quarter of the characters may be any byte; the others come from an
                    // alphabet rich in delimiters, quotes and line breaks, which makes quoting
                    // frequent.
                    ch = anyByte ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
                }
            }
        }
        std::string bytes = saved(rows, delimiter);
        SCOPED_TRACE(testing::PrintToString(bytes));
        ASSERT_EQ(loaded(bytes, delimiter), readBackForm(rows));
        // Tries a cut near each position after the first byte, including inside quoted fields and
        // between CR and LF; the rows must not depend on it.
        for (std::size_t near = 1; near < bytes.size(); ++near)
            ASSERT_EQ(csvtest::parsedInTwo(bytes, delimiter, static_cast<std::int64_t>(near)),
                      readBackForm(rows))
                << "cut near " << near;
        if (table) {
            ASSERT_EQ(savedFromTable(rows, delimiter), bytes);
        }
    }
}

TEST(CsvWriter, SaveToFileReplacesTheWholeFile)
{
    QTemporaryDir dir;
    std::string path = dir.filePath("out.csv").toStdString();
    // The old content is far longer than the 9 bytes saved over it, so any tail left in place
    // would show.
    testfiles::writeBytes(path, std::string(1000, 'o'));
    TCSVDocument doc;
    csvtest::fill(doc, {{"a", "b;c"}});
    doc.SaveToFile(path);
    EXPECT_EQ(testfiles::readBytes(path), "a;\"b;c\"\r\n");
}

TEST(CsvWriter, AFileThatCannotBeCreatedIsNamedAndNothingChanges)
{
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString();
    std::string plain = folder + "/plain.csv";
    testfiles::writeBytes(plain, "old");
    // In the first case the parent directory is missing; in the second the parent is an ordinary
    // file.
    const std::pair<std::string, std::string> cases[] = {
        {folder + "/missing/out.csv", "No such file or directory"},
        {plain + "/out.csv", "Not a directory"},
    };
    for (const auto& [path, reason] : cases) {
        TCSVDocument doc;
        csvtest::fill(doc, {{"a"}});
        EXPECT_EQ(errorOf([&] { doc.SaveToFile(path); }), "Cannot create file \"" + path + "\". " + reason);
    }
    EXPECT_EQ(testfiles::readBytes(plain), "old");
    // Hidden entries are listed too, so a leftover temporary file would make this fail.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"plain.csv"});
}

// Enough text that the writer hands it over in several pieces.
Rows manyRows()
{
    // Each row needs quoting and doubled quotes, and together they come to about 1.4 MB of output.
    Rows rows;
    for (int i = 0; i < 40000; ++i)
        rows.push_back({"row " + std::to_string(i), "text;with \"quotes\"", ""});
    return rows;
}

TEST(CsvWriter, AStreamThatFailsMidWayKeepsWhatWasWrittenBefore)
{
    std::string whole = saved(manyRows(), ';');
    TCSVDocument doc;
    csvtest::fill(doc, manyRows());
    csvtest::FailingOutputStream out(whole.size() / 2);
    EXPECT_EQ(errorOf([&] { doc.SaveToStream(out); }), "Stream write error");
    // Without this check, a stream that received nothing would pass the next line, as an empty
    // string is a prefix of anything.
    EXPECT_FALSE(out.written().empty());
    EXPECT_EQ(out.written(), whole.substr(0, out.written().size()));
}

TEST(CsvWriter, AFullDiskLeavesTheOldFileByteForByte)
{
    QTemporaryDir dir;
    std::string path = dir.filePath("data.csv").toStdString();
    testfiles::writeBytes(path, "old;content\r\n");
    TCSVDocument doc;
    csvtest::fill(doc, manyRows());
    {
        // The limit is far below the size of the output, so the save fails partway. The block ends
        // the limit's lifetime before the checks that follow.
        csvtest::FileSizeLimit limit(100000);
        EXPECT_EQ(errorOf([&] { doc.SaveToFile(path); }), "Stream write error. File too large");
    }
    // The old bytes must survive, and the directory must hold no partly written file beside them.
    EXPECT_EQ(testfiles::readBytes(path), "old;content\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"data.csv"});
}

TEST(CsvWriter, AFullDeviceReportsTheFailedWrite)
{
    TCSVDocument doc;
    csvtest::fill(doc, {{"a", "b"}});
    // On Linux this device opens normally but refuses writes for lack of space, so the error comes
    // from writing, not from creating the file. The text is only a few bytes, so the failure must
    // be reported even when all of it could wait in a buffer until the end.
    EXPECT_EQ(errorOf([&] { doc.SaveToFile("/dev/full"); }), "Stream write error. No space left on device");
}

} // namespace
