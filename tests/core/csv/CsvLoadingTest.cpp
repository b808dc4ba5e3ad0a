#include "base/TabrixError.h"
#include "csv/CsvLoading.h"
#include "csv/CsvSaving.h"
#include "CsvTestSupport.h"
#include "table/CellTable.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

using namespace std::string_literals;
using csvtest::errorOf;

namespace {

TEST(CsvLoading, DetectdelimPicksTheMostFrequentCandidate)
{
    const std::pair<std::string, char> cases[] = {
        {"a;b;c,d", ';'},
        {"a,b;c", ','},
        {"a|b*c", '*'},
        {"1,5;2,5;3,5", ','},
        {"\"x,y\";z", ','},
        {"a\tb:c\td", '\t'},
        {"", ','},
        {"abc", ','},
        {"a$b$c:d|e", '$'},
        {"\xEF\xBB\xBF"
         "a;b",
         ';'},
        {"a|b|c*d:e", '|'},
        // Long lines, counted a word at a time: past 255 in a lane, a tie,
        // and a count that differs by one.
        {std::string(3000, ';') + std::string(2999, '|') + "\t", ';'},
        {std::string(2041, '$') + "x" + std::string(2041, '*'), '*'},
        {"ab" + std::string(4000, ':') + std::string(4001, '\t') + "cd", '\t'},
    };
    for (const auto& [line, delimiter] : cases)
        EXPECT_EQ(detectdelim(line), delimiter) << testing::PrintToString(line);
}

// The delimiter shows where the first line ended: later lines hold others.
TEST(CsvLoading, ReadsOnlyWhatEmptinessAndTheFirstLineNeed)
{
    struct Case {
        std::string bytes;
        bool empty;
        char delimiter;
    };
    const Case cases[] = {
        {""s, true, ','},
        {"\0a;b\r\n"s, true, ','},
        {"\r\n;;"s, false, ','},
        {"\n\n;;"s, false, ','},
        {"a;b"s, false, ';'},
        {"a;b\r\nc,d,e"s, false, ';'},
        {"a;b\rc,d,e"s, false, ';'},
        {"a;b\nc,d,e"s, false, ';'},
        {"a;b\0c,d,e\r\n"s, false, ';'},
        {"\"q;\r\n,,\",x"s, false, ';'},
        // Lines longer than one read, counted across the reads.
        {std::string(100000, 'x') + "||\r\n,,,", false, '|'},
        {std::string(70000, ';') + "\0"s + std::string(80000, ','), false, ';'},
        {std::string(65536, ';') + std::string(65537, ',') + "\n;;", false, ','},
    };
    QTemporaryDir dir;
    std::string path = dir.filePath("lines.csv").toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 20)));
        testfiles::writeBytes(path, c.bytes);
        LinesHead head = readLinesHead(path);
        EXPECT_EQ(head.empty, c.empty);
        EXPECT_EQ(head.delimiter, c.delimiter);
    }
}

TEST(CsvLoading, ReadingLinesOfNoFileFails)
{
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString();
    EXPECT_EQ(errorOf([&] { readLinesHead(folder + "/none.csv"); }),
              "Cannot open file \"" + folder + "/none.csv\". No such file or directory");
    EXPECT_EQ(errorOf([&] { readLinesHead(folder); }), "Cannot open file \"" + folder + "\". Is a directory");
}

// The head that a look at the file's shape gets: the text as its cells
// would be stored, and whether that is all of it.
TEST(CsvLoading, ReadsTheHeadOfTheTextAsItsCellsAreStored)
{
    auto utf16le = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii)
            out += std::string{c, '\0'};
        return out;
    };
    const std::string big(HeadTextBytes + 10, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<DocumentEncoding> chosen;
        std::string text;
        bool whole;
        std::string encoding;
    };
    const Case cases[] = {
        {"empty", "", std::nullopt, "", true, "UTF-8"},
        {"stored", "a;b\r\n\xC3\xA4;c", std::nullopt, "a;b\r\n\xC3\xA4;c", true, "UTF-8"},
        {"mark set aside",
         "\xEF\xBB\xBF"
         "a;b",
         std::nullopt, "a;b", true, "UTF-8"},
        {"legacy bytes", "\xE4;b", std::nullopt, "\xE4;b", true, "windows-1252"},
        {"UTF-16 decoded", "\xFF\xFE" + utf16le("a;b\n"), std::nullopt, "a;b\n", true, "UTF-16LE"},
        {"UTF-16 without a mark", utf16le("a;b\n"), std::nullopt, "a;b\n", true, "UTF-16LE"},
        {"chosen encoding", "\xE4;b", DocumentEncoding::byName("ISO-8859-15"), "\xE4;b", true, "ISO-8859-15"},
        {"exactly the head", big.substr(0, HeadTextBytes), std::nullopt, big.substr(0, HeadTextBytes), true,
         "UTF-8"},
        {"more than the head", big, std::nullopt, big.substr(0, HeadTextBytes), false, "UTF-8"},
        // Two bytes a character: the head of the text takes twice the bytes.
        {"UTF-16 more than the head", "\xFF\xFE" + utf16le(big), std::nullopt, big.substr(0, HeadTextBytes),
         false, "UTF-16LE"},
        {"UTF-16 within twice the head", "\xFF\xFE" + utf16le(big.substr(0, HeadTextBytes - 1)), std::nullopt,
         big.substr(0, HeadTextBytes - 1), true, "UTF-16LE"},
    };
    QTemporaryDir dir;
    const std::string path = dir.filePath("head.csv").toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::writeBytes(path, c.bytes);
        const TextHead head = readTextHead(path, c.chosen);
        EXPECT_TRUE(head.text == c.text) << head.text.size() << " bytes";
        EXPECT_EQ(head.whole, c.whole);
        EXPECT_EQ(head.encoding.name(), c.encoding);
    }
    EXPECT_EQ(errorOf([&] { readTextHead(dir.path().toStdString()); }),
              "Cannot open file \"" + dir.path().toStdString() + "\". Is a directory");
}

class CsvTableFiles : public testing::Test {
protected:
    std::string path(const std::string& name)
    {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string file(const std::string& name, const std::string& bytes)
    {
        testfiles::writeBytes(path(name), bytes);
        return path(name);
    }

    QTemporaryDir dir_;
    CellTable table_;
};

TEST_F(CsvTableFiles, ShowsEveryFieldOfTheWidestRowAndKeepsLineBreaks)
{
    table_.setRowCount(5);
    table_.setFixedRows(1);
    loadCsvTable(table_, file("a.csv", "a;b\r\n1;2;3;4\r\n\"x\r\ny\";z\n"), ';');
    EXPECT_EQ(table_.rowCount(), 3);
    EXPECT_EQ(table_.colCount(), 4);
    EXPECT_EQ(table_.fixedRows(), 0);
    EXPECT_EQ(table_.cell(1, 0), "b");
    EXPECT_EQ(table_.cell(3, 1), "4");
    EXPECT_EQ(table_.cell(0, 2), "x\r\ny");
    EXPECT_EQ(table_.cell(2, 0), "");
}

TEST_F(CsvTableFiles, CountsFollowTheFile)
{
    struct Case {
        std::string bytes;
        char delimiter;
        int rows;
        int cols;
    };
    const Case cases[] = {
        {"\r\n\r\n", ',', 1, 1},                             // line breaks only: one empty cell
        {"\r\na,b,c", ',', 2, 3},                            // an empty first line hides nothing
        {"a;b;c", ';', 1, 3},          {"a;b;c", ',', 1, 1}, // another delimiter: one field per line
        {"x\r\ny\r\n\r\n", ';', 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        loadCsvTable(table_, file("c.csv", c.bytes), c.delimiter);
        EXPECT_EQ(table_.rowCount(), c.rows);
        EXPECT_EQ(table_.colCount(), c.cols);
    }
}

TEST_F(CsvTableFiles, ASmallerFileLeavesNoCellOfTheOneBefore)
{
    loadCsvTable(table_, file("big.csv", "a;b;c;d\r\ne;f;g;h\r\ni;j;k;l\r\n"), ';');
    table_.setCell(8, 8, "stored beyond the counts");
    loadCsvTable(table_, file("small.csv", "x;y\r\n"), ';');
    EXPECT_EQ(table_.rowCount(), 1);
    EXPECT_EQ(table_.colCount(), 2);
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            if (r > 0 || c > 1) {
                EXPECT_EQ(table_.cell(c, r), "") << c << "," << r;
            }
        }
    }
}

TEST_F(CsvTableFiles, AFileThatCannotBeOpenedLeavesTheTableUntouched)
{
    table_.setRowCount(3);
    table_.setColCount(2);
    table_.setFixedRows(1);
    table_.setCell(1, 2, "kept");
    std::string missing = path("missing.csv");
    EXPECT_EQ(errorOf([&] { loadCsvTable(table_, missing, ','); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_EQ(table_.rowCount(), 3);
    EXPECT_EQ(table_.colCount(), 2);
    EXPECT_EQ(table_.fixedRows(), 1);
    EXPECT_EQ(table_.cell(1, 2), "kept");
}

TEST_F(CsvTableFiles, SavingWritesEveryShownCellAndNothingElse)
{
    table_.setColCount(3);
    table_.setRowCount(3);
    const char* texts[3][3] = {{"a", "b;c", "d"}, {"", "", ""}, {"e\"", "", "f"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            table_.setCell(c, r, texts[r][c]);
    table_.setCell(3, 0, "beyond the columns");
    table_.setCell(0, 3, "beyond the rows");
    std::string out = path("out.csv");
    saveCsvTable(table_, ';', out);
    EXPECT_EQ(testfiles::readBytes(out), "a;\"b;c\";d\r\n;;\r\n\"e\"\"\";;f\r\n");
    saveCsvTable(table_, '\t', out);
    EXPECT_EQ(testfiles::readBytes(out), "a\tb;c\td\r\n\t\t\r\n\"e\"\"\"\t\tf\r\n");
}

TEST_F(CsvTableFiles, OpeningAndSavingAnUntouchedFileKeepsEveryByte)
{
    std::string bytes = "h1,h2,h3\r\n\"a\r\nb\",\"c,d\",\"q\"\"\"\r\n\0,\xFF\xFE,\"lone\rcr\"\r\n,,\r\n"s;
    loadCsvTable(table_, file("in.csv", bytes), ',');
    std::string out = path("out.csv");
    saveCsvTable(table_, ',', out);
    EXPECT_EQ(testfiles::readBytes(out), bytes);
}

TEST_F(CsvTableFiles, AFirstCellThatBeginsLikeAByteOrderMarkComesBackWhole)
{
    struct Case {
        const char* encoding;
        bool mark;
        std::string firstCell;
    };
    const Case cases[] = {
        {"UTF-8", false, "\xEF\xBB\xBFx"},       // a U+FEFF typed or pasted at the start
        {"Windows-1252", false, "\xFF\xFEx"},     // "ÿþx"
        {"Windows-1252", false, "\xEF\xBB\xBF"}, // "ï»¿"
        {"UTF-16LE", true, "\0x"s},              // after the mark, FF FE 00 00: UTF-32LE's
        {"UTF-16BE", true, "\0x"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding + testing::PrintToString(c.firstCell));
        CellTable table;
        table.setEncoding(*DocumentEncoding::byName(c.encoding, c.mark));
        table.setColCount(2);
        table.setCell(0, 0, c.firstCell);
        table.setCell(1, 0, "y");
        const std::string out = path("mark.csv");
        saveCsvTable(table, ',', out);
        CellTable reopened;
        showCsvRows(reopened, readCsvFile(out, readLinesHead(out).delimiter));
        // A mark must read back as the one written ("ï»¿" alone is valid UTF-8).
        if (c.mark)
            EXPECT_EQ(reopened.encoding().name(), c.encoding);
        EXPECT_EQ(reopened.cell(0, 0), c.firstCell);
        EXPECT_EQ(reopened.cell(1, 0), "y");
    }
}

// Its head looks like UTF-16 without a mark, but an unpaired surrogate far
// past the head shows it is not: read as UTF-16 that unit would become
// U+FFFD, so the file is read byte for byte and saved as it was.
TEST_F(CsvTableFiles, AFileThatOnlyItsHeadMakesLookLikeUtf16KeepsEveryByte)
{
    std::string bytes;
    while (bytes.size() < (std::size_t{100} << 10)) {
        if (bytes.size() == (std::size_t{80} << 10))
            bytes += "\x00\xDE"s;
        bytes += "a\0,\0b\0\n\0"s;
    }
    bytes += ",\0x\n"s;
    loadCsvTable(table_, file("in.csv", bytes), ',');
    EXPECT_EQ(table_.encoding().name(), "windows-1252");
    std::string out = path("out.csv");
    saveCsvTable(table_, ',', out, WorkProgress::unwatched(), "\n");
    EXPECT_TRUE(testfiles::readBytes(out) == bytes);
}

TEST_F(CsvTableFiles, AFileOfMegabytesIsWrittenBackByteForByte)
{
    // Rows of every kind in turn, past several write buffers.
    const std::string rows[] = {"plain,text,1\r\n", "\"quoted, comma\",\"q\"\"\",\"a\r\nb\"\r\n",
                                "\xFF\xFE,,\r\n", std::string(3000, 'x') + ",y,z\r\n"};
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < (std::size_t{5} << 20); ++i)
        bytes += rows[i % 4];
    loadCsvTable(table_, file("in.csv", bytes), ',');
    std::string out = path("out.csv");
    saveCsvTable(table_, ',', out);
    EXPECT_TRUE(testfiles::readBytes(out) == bytes);
}

TEST_F(CsvTableFiles, AFailedSaveNamesTheFileOrKeepsTheOldOne)
{
    std::string missing = path("no/such/folder.csv");
    EXPECT_EQ(errorOf([&] { saveCsvTable(table_, ',', missing); }),
              "Cannot create file \"" + missing + "\". No such file or directory");

    // Megabytes, so that the failing writes happen behind, on their own thread.
    std::string old = file("old.csv", "old\r\n");
    table_.setColCount(10);
    table_.setRowCount(60000);
    for (int r = 0; r < 60000; ++r)
        table_.setCell(0, r, "some text in the first column");
    {
        csvtest::FileSizeLimit limit(100000);
        EXPECT_EQ(errorOf([&] { saveCsvTable(table_, ',', old); }), "Stream write error. File too large");
    }
    EXPECT_EQ(testfiles::readBytes(old), "old\r\n");
    EXPECT_EQ(errorOf([&] { saveCsvTable(table_, ',', "/dev/full"); }),
              "Stream write error. No space left on device");
}

} // namespace

// A transcoded file is read from the file itself, not from a copy: one
// that another program rewrites in place while it is read is read again,
// so that its rows are all of one version, never part old and part new.
TEST_F(CsvTableFiles, ATranscodedFileRewrittenWhileItIsReadIsOfOneVersion)
{
    constexpr int Rows = 4 << 20;
    std::string bytes = "\xff\xfe";
    for (int r = 0; r < Rows; ++r)
        bytes += std::string{'a', '\0', '\n', '\0'};
    const std::string name = file("utf16.csv", bytes);
    // Written a while ago, as a file one opens is: a file system's clock
    // moves in ticks, and a write within the tick of the one before would
    // leave the time as it was.
    std::filesystem::last_write_time(name, std::filesystem::last_write_time(name) - std::chrono::hours(1));
    WorkProgress progress;
    std::thread other([&] {
        // Once the first row is read: the last row, then the first.
        while (progress.done() == 0)
            std::this_thread::yield();
        std::fstream out(name, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(bytes.size() - 4));
        out.put('b').flush();
        out.seekp(2);
        out.put('b').flush();
    });
    const CsvFileRows read = readCsvFile(name, ',', progress);
    other.join();
    ASSERT_EQ(read.rowCount, Rows);
    EXPECT_EQ(read.rows.cell(0, 0), read.rows.cell(0, Rows - 1));
}
