#include "csv/CsvLoading.h"
#include "csv/CsvSaving.h"
#include "csv/SplitParse.h"
#include "CsvTestSupport.h"
#include "table/CellTable.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;
using csvtest::errorOf;
using csvtest::parsedInTwo;
using csvtest::Rows;

namespace {

TEST(SplitParse, TheCutIsTheRowStartAfterTheFirstLineBreak)
{
    const struct {
        std::string text;
        std::int64_t near;
        std::int64_t cut;
    } cases[] = {
        {"ab\r\ncd", 1, 4},  // CR LF taken whole
        {"ab\r\ncd", 2, 4},  // from the CR
        {"ab\r\ncd", 3, 4},  // from the LF of the pair
        {"ab\rcd", 1, 3},    // a CR alone
        {"ab\n\rcd", 1, 3},  // LF CR is two line breaks
        {"ab\r\n", 1, 0},    // nothing after it
        {"ab\r", 1, 0},      // nor after a CR at the end
        {"abcd", 1, 0},      // no line break
        {"ab\ncd", 0, 0},    // no cut asked for
        {"ab\ncd", 5, 0},    // past the end
        {"ab\ncd", 3, 0},    // no line break from there on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " near " + std::to_string(c.near));
        MemoryInputStream text(c.text);
        EXPECT_EQ(rowStartNear(text, c.near), c.cut);
    }

    // A CR at the end of one read and its LF at the start of the next.
    std::string text(65535, 'x');
    text += "\r\nrow";
    MemoryInputStream in(text);
    EXPECT_EQ(rowStartNear(in, 1), 65537);
    // Megabytes without a line break: one thread reads it all.
    MemoryInputStream huge(std::string(5 << 20, 'x') + "\nrow");
    EXPECT_EQ(rowStartNear(huge, 1), 0);
}

TEST(SplitParse, ACutInAQuotedFieldIsGivenUpAndTheRowsStayTheSame)
{
    const struct {
        std::string text;
        std::int64_t near;
        bool split;
        Rows rows;
    } cases[] = {
        {"a;b\r\nc;d\r\n", 3, true, {{"a", "b"}, {"c", "d"}}},
        {"\"x\r\ny;z\";w\r\nc\r\n", 2, false, {{"x\r\ny;z", "w"}, {"c"}}},
        {"\"x\"\"\r\n\"\"y\"\r\nc", 2, false, {{"x\"\r\n\"y"}, {"c"}}},
        // The quoted field runs to the end: no row starts after the cut.
        {"a\r\n\"b\r\nc", 4, false, {{"a"}, {"b\r\nc"}}},
        // Rows without cells on either side of the cut stay rows.
        {"a\r\n\r\n\r\nb\r\n\r\n", 3, true, {{"a"}, {}, {}, {"b"}}},
        {"a\r\n\r\n\r\nb", 5, true, {{"a"}, {}, {}, {"b"}}},
        // Only rows without cells after it: they are no rows at the end.
        {"a;b\r\n\r\n\r\n", 3, true, {{"a", "b"}}},
        // The second part has the widest row.
        {"a\r\nb;c;d;e", 1, true, {{"a"}, {"b", "c", "d", "e"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " near " + std::to_string(c.near));
        bool split = !c.split;
        EXPECT_EQ(parsedInTwo(c.text, ';', c.near, &split), c.rows);
        EXPECT_EQ(split, c.split);
    }
}

TEST(SplitParse, AnErrorOfEitherPartIsRaisedAfterBothStopped)
{
    const std::string text = "a;b\r\nc;d\r\ne;f\r\n";
    const std::int64_t cut = 5;
    const std::string tail = text.substr(cut);
    {
        // The second part ends early: its file shrank under it.
        MemoryInputStream whole(text);
        csvtest::ShortInputStream rest(tail, static_cast<std::int64_t>(tail.size()) + 10);
        EXPECT_EQ(errorOf([&] { parseCsvRows(whole, ';', &rest, cut); }), "Stream read error");
    }
    {
        // The first part does, before it reaches the cut.
        csvtest::ShortInputStream whole(text.substr(0, 3), static_cast<std::int64_t>(text.size()));
        MemoryInputStream rest(tail);
        EXPECT_EQ(errorOf([&] { parseCsvRows(whole, ';', &rest, cut); }), "Stream read error");
    }
    {
        // A cut that does not hold drops the second part and its error.
        const std::string quoted = "\"a\r\nb\";c\r\nd\r\n";
        MemoryInputStream whole(quoted);
        csvtest::ShortInputStream rest(quoted.substr(4), 100);
        ParsedCsv parsed = parseCsvRows(whole, ';', &rest, 4);
        EXPECT_FALSE(parsed.split);
        EXPECT_EQ(csvtest::rowsOf(parsed.rows), (Rows{{"a\r\nb", "c"}, {"d"}}));
    }
}

class SplitOpen : public testing::Test {
protected:
    std::string file(const std::string& name, const std::string& bytes)
    {
        std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
        testfiles::writeBytes(path, bytes);
        return path;
    }
    static Rows rowsOf(const CsvFileRows& file) { return csvtest::rowsOf(file.rows); }

    QTemporaryDir dir_;
};

// Every cut gives the file's rows, its widest row and the encoding that the
// whole of it shows, in each way the bytes are stored.
TEST_F(SplitOpen, EveryCutGivesTheRowsAndTheEncodingOfOneThread)
{
    const std::string utf8 = "na\xC3\xAFve;\"a\r\n\xE2\x82\xAC;\"\"\";x\r\n\xF0\x9F\x98\x80;b;c\r\n\r\nlast";
    const std::string windows = "caf\xE9;x\r\ny;\"\xE9\r\n\"\r\nz";
    const struct {
        const char* name;
        std::string bytes;
        std::optional<DocumentEncoding> chosen;
        const char* encoding;
    } files[] = {
        {"utf8", utf8, {}, "UTF-8"},
        {"utf8 mark", "\xEF\xBB\xBF" + utf8, {}, "UTF-8"},
        {"legacy", windows, {}, "windows-1252"},
        {"chosen", windows, DocumentEncoding::byName("ISO-8859-1", false), "ISO-8859-1"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = file("in.csv", f.bytes);
        const CsvFileRows whole = readCsvFile(path, ';', WorkProgress::unwatched(), f.chosen, NoCut);
        EXPECT_EQ(whole.encoding.name(), f.encoding);
        for (std::int64_t near = 1; near < static_cast<std::int64_t>(f.bytes.size()); ++near) {
            SCOPED_TRACE(near);
            WorkProgress progress;
            const CsvFileRows cut = readCsvFile(path, ';', progress, f.chosen, near);
            EXPECT_EQ(rowsOf(cut), rowsOf(whole));
            EXPECT_EQ(cut.rowCount, whole.rowCount);
            EXPECT_EQ(cut.colCount, whole.colCount);
            EXPECT_EQ(cut.encoding.name(), whole.encoding.name());
            EXPECT_GE(progress.done(), progress.total());
        }
    }
}

// Past the bytes that the encoding is told from, the parts check UTF-8
// apart: the first part reads on past the cut and may stop within a
// character there, which the second part checks whole.
TEST_F(SplitOpen, EachPartChecksTheUtf8ThatItReads)
{
    const std::size_t readSize = std::size_t{1} << 20; // the parser's reads
    const std::string row = "\xC3\xA9,x\r\n";
    // The first read ends between the two bytes of an \xC3\xA9.
    std::string bytes((readSize - 1) % row.size(), 'a');
    while (bytes.size() < readSize + readSize / 2)
        bytes += row;
    ASSERT_EQ(bytes.substr(readSize - 1, 2), "\xC3\xA9");
    std::string late = bytes;
    late.replace(late.size() - 100, 1, "\xE9");
    for (const auto& [text, encoding] : {std::pair{bytes, "UTF-8"}, std::pair{late, "windows-1252"}}) {
        SCOPED_TRACE(encoding);
        const std::string path = file("in.csv", text);
        const CsvFileRows whole = readCsvFile(path, ',', WorkProgress::unwatched(), {}, NoCut);
        EXPECT_EQ(whole.encoding.name(), encoding);
        for (std::int64_t near : {std::int64_t{70000}, std::int64_t{500000}, std::int64_t(readSize - 3),
                                  std::int64_t(text.size() - 300)}) {
            SCOPED_TRACE(near);
            const CsvFileRows cut = readCsvFile(path, ',', WorkProgress::unwatched(), {}, near);
            EXPECT_EQ(cut.encoding.name(), encoding);
            EXPECT_EQ(cut.rowCount, whole.rowCount);
            EXPECT_TRUE(rowsOf(cut) == rowsOf(whole));
        }
    }
}

// UTF-16 is decoded whole before it is parsed, so a cut falls in the UTF-8
// that it became, never within a unit or a surrogate pair of the file.
TEST_F(SplitOpen, ATranscodedFileIsCutInItsDecodedText)
{
    const DocumentEncoding utf16 = DocumentEncoding::byName("UTF-16LE", true).value();
    CellTable table;
    const char* texts[3][2] = {{"\xF0\x9F\x98\x80", "a\r\nb"}, {"\xC3\xA9;", "x"}, {"", "\xE2\x82\xAC"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            table.setCell(c, r, texts[r][c]);
    table.setRowCount(3);
    table.setColCount(2);
    table.setEncoding(utf16);
    const std::string path = dir_.filePath("utf16.csv").toStdString();
    saveCsvTable(table, ';', path);

    const CsvFileRows whole = readCsvFile(path, ';', WorkProgress::unwatched(), {}, NoCut);
    ASSERT_EQ(whole.encoding.name(), "UTF-16LE");
    ASSERT_EQ(whole.rowCount, 3);
    for (std::int64_t near = 1; near < 40; ++near) {
        SCOPED_TRACE(near);
        const CsvFileRows cut = readCsvFile(path, ';', WorkProgress::unwatched(), {}, near);
        EXPECT_EQ(rowsOf(cut), rowsOf(whole));
        EXPECT_EQ(cut.encoding.name(), "UTF-16LE");
        EXPECT_TRUE(cut.encoding.byteOrderMark());
    }
}

// Megabytes, cut at many places by the program's own choice and others:
// the parts meet at buffer refills, quoted line breaks and long rows.
TEST_F(SplitOpen, AFileOfMegabytesReadsTheSameWhereverItIsCut)
{
    const std::string rows[] = {"plain,text,1\r\n", "\"quoted, comma\",\"q\"\"\",\"a\r\nb\"\r\n", "\xFF\xFE,,\n",
                                std::string(3000, 'x') + ",y,z\r"};
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < (std::size_t{9} << 20); ++i)
        bytes += rows[i % 4];
    const std::string path = file("big.csv", bytes);
    const CsvFileRows whole = readCsvFile(path, ',', WorkProgress::unwatched(), {}, NoCut);
    const Rows expected = rowsOf(whole);
    for (std::int64_t near :
         {CutBySize, std::int64_t{1}, std::int64_t{1} << 20, (std::int64_t{1} << 20) + 17,
          static_cast<std::int64_t>(bytes.size()) - 3000}) {
        SCOPED_TRACE(near);
        const CsvFileRows cut = readCsvFile(path, ',', WorkProgress::unwatched(), {}, near);
        EXPECT_EQ(cut.rowCount, whole.rowCount);
        EXPECT_TRUE(rowsOf(cut) == expected);
    }
}

// The text, until the user asks to stop after `bytes` of it.
class StoppedAfter : public InputStream {
public:
    StoppedAfter(std::string text, std::size_t bytes) : in_(std::move(text)), left_(bytes) {}
    std::int64_t size() const override { return in_.size(); }
    void seek(std::int64_t position) override { in_.seek(position); }
    std::size_t read(char* data, std::size_t count) override
    {
        if (left_ == 0)
            throw WorkCancelled{};
        std::size_t got = in_.read(data, std::min(count, left_));
        left_ -= got;
        return got;
    }

private:
    MemoryInputStream in_;
    std::size_t left_;
};

TEST(SplitParse, CancellingEitherPartStopsTheRead)
{
    std::string text;
    while (text.size() < (std::size_t{6} << 20))
        text += "some,row,of,text\r\n";
    MemoryInputStream probe(text);
    const std::int64_t cut = rowStartNear(probe, static_cast<std::int64_t>(text.size() / 2));
    const std::string tail = text.substr(static_cast<std::size_t>(cut));
    {
        StoppedAfter whole(text, std::size_t{1} << 20);
        MemoryInputStream rest(tail);
        EXPECT_THROW(parseCsvRows(whole, ',', &rest, cut), WorkCancelled);
    }
    {
        MemoryInputStream whole(text);
        StoppedAfter rest(tail, std::size_t{1} << 20);
        EXPECT_THROW(parseCsvRows(whole, ',', &rest, cut), WorkCancelled);
    }
}

TEST_F(SplitOpen, ACancelledOpenOfALargeFileStops)
{
    std::string bytes;
    while (bytes.size() < (std::size_t{9} << 20))
        bytes += "some,row,of,text\r\n";
    const std::string path = file("big.csv", bytes);
    WorkProgress cancelled;
    cancelled.requestCancel();
    EXPECT_THROW(readCsvFile(path, ',', cancelled), WorkCancelled);
    WorkProgress progress;
    EXPECT_EQ(readCsvFile(path, ',', progress).rowCount, static_cast<int>(bytes.size() / 18));
    EXPECT_GE(progress.done(), progress.total());
}

} // namespace
