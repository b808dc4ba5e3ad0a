#include "export/XlsxExport.h"
#include "TestFiles.h"
#include "XlsxReader.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

using namespace std::string_literals;
using testing::HasSubstr;

namespace {
class XlsxExportTest : public testing::Test {
protected:
    std::string file(const char* name) const { return dir.filePath(name).toStdString(); }
    std::vector<std::string> folderEntries() const
    {
        return testfiles::folderEntries(dir.path().toStdString());
    }

    QTemporaryDir dir;
};

using Texts = std::map<std::pair<int, int>, std::string>;

// The workbook's cells by (row, column), each of which must be a text cell.
Texts readTexts(const std::string& path)
{
    Texts texts;
    for (const auto& [at, cell] : xlsxreader::readSheet(path)) {
        EXPECT_EQ(cell.type, "inlineStr") << "row " << at.first << ", column " << at.second;
        texts[at] = cell.text;
    }
    return texts;
}

CellTable tableOf(const std::vector<std::vector<std::string>>& rows)
{
    CellTable table;
    table.setRowCount(static_cast<int>(rows.size()));
    table.setColCount(static_cast<int>(rows[0].size()));
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.colCount(); ++c)
            table.setCell(c, r, rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    return table;
}

TEST_F(XlsxExportTest, EveryTextReadsBackUnchangedAsTextAndEmptyCellsAreLeftOut)
{
    const std::vector<std::vector<std::string>> rows = {
        {"Miasto", "Uwagi", "Kod"},
        {"Łódź", "Zażółć gęślą jaźń", "00123"},
        {"東京", "漢字とかな、한국어", "=1+1"},
        {"say \"hi\", 'too'", "one\rtwo\nthree\r\nfour", ""},
        {" lead and trail ", "tab\there", "1e5"},
        {"_x0041_ stays", "_X0041_, _x004_ and _x00411_", "\xF0\x9F\x98\x80 beyond the plane"},
        {"NUL\0in"s, "\x01\x08\x0B\x1F controls", "\xEF\xBF\xBE\xEF\xBF\xBF non-characters"},
        {"<b>&amp;</b>", "\x7F\xC2\x85", "ends in a break\n"},
    };
    CellTable table = tableOf(rows);
    table.setCell(3, 0, "hidden column");
    table.setCell(0, 8, "hidden row");
    table.setFixedRows(1);

    WorkProgress progress;
    ExportXlsx(table, file("book.xlsx"), progress);

    Texts expected;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < 3; ++c)
            if (!rows[r][c].empty())
                expected[{r, c}] = rows[r][c];
    EXPECT_EQ(readTexts(file("book.xlsx")), expected);
    EXPECT_EQ(progress.done() + 1, progress.total());
}

struct EncodingCase {
    const char* name;
    const char* encoding;
    std::string stored;
    std::string utf8;
};

class XlsxEncodingTest : public XlsxExportTest, public testing::WithParamInterface<EncodingCase> {};

TEST_P(XlsxEncodingTest, CellsAreDecodedWithTheDocumentsEncoding)
{
    const EncodingCase& c = GetParam();
    CellTable table = tableOf({{c.stored, "plain"}});
    table.setEncoding(*DocumentEncoding::byName(c.encoding));
    ExportXlsx(table, file("book.xlsx"));
    EXPECT_EQ(readTexts(file("book.xlsx")), (Texts{{{0, 0}, c.utf8}, {{0, 1}, "plain"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XlsxEncodingTest,
    testing::Values(EncodingCase{"Windows1250", "windows-1250",
                                 "\xA3\xF3"
                                 "d\x9F",
                                 "Łódź"},
                    EncodingCase{"Windows1251", "windows-1251", "\xCC\xEE\xF1\xEA\xE2\xE0", "Москва"},
                    EncodingCase{"Windows1252", "windows-1252", "M\xFCller \x80", "Müller €"},
                    // Stored as UTF-8 once opened, so taken as it is.
                    EncodingCase{"ShiftJis", "Shift_JIS", "東京", "東京"},
                    EncodingCase{"Utf8", "UTF-8", "Łódź 東京", "Łódź 東京"}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

// ---- what a worksheet holds ----

struct LimitCase {
    const char* name;
    int rows;
    int cols;
    std::string text; // in the last cell
    bool fits;
    const char* refusal;
};

class XlsxLimitTest : public XlsxExportTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(XlsxLimitTest, RefusesWhatAWorksheetCannotHoldBeforeWritingAnything)
{
    const LimitCase& c = GetParam();
    CellTable table;
    table.setRowCount(c.rows);
    table.setColCount(c.cols);
    table.setCell(c.cols - 1, c.rows - 1, c.text);
    const std::string path = file("book.xlsx");
    if (c.fits) {
        ExportXlsx(table, path);
        EXPECT_EQ(readTexts(path), (Texts{{{c.rows - 1, c.cols - 1}, c.text}}));
        return;
    }
    try {
        ExportXlsx(table, path);
        FAIL() << "no error";
    } catch (const TabrixError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Cannot export \"" + path + "\" as an Excel workbook: " + c.refusal));
    }
    EXPECT_THAT(folderEntries(), testing::IsEmpty());
}

const std::string Emoji = "\xF0\x9F\x98\x80"; // two UTF-16 code units

std::string repeated(const std::string& part, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XlsxLimitTest,
    testing::Values(
        LimitCase{"MostRows", 1048576, 1, "last", true, ""},
        LimitCase{"TooManyRows", 1048577, 1, "last", false,
                  "the table has 1048577 rows and 1 columns, and a worksheet holds at most 1048576 rows and "
                  "16384 columns"},
        LimitCase{"MostColumns", 1, 16384, "last", true, ""},
        LimitCase{"TooManyColumns", 2, 16385, "last", false, "the table has 2 rows and 16385 columns"},
        LimitCase{"LongestCell", 2, 3, std::string(32767, 'x'), true, ""},
        LimitCase{"TooLongCell", 2, 3, std::string(32768, 'x'), false,
                  "the cell in column 3, row 2 holds 32768 characters, and a worksheet cell holds at most "
                  "32767"},
        LimitCase{"LongestBeyondThePlane", 1, 1, repeated(Emoji, 16383) + "x", true, ""},
        // As Excel counts: 16384 characters, 32768 code units.
        LimitCase{"TooLongBeyondThePlane", 1, 1, repeated(Emoji, 16384), false,
                  "the cell in column 1, row 1 holds 32768 characters"},
        // A NUL is written as the seven characters of its escape.
        LimitCase{"LongestEscaped", 1, 1, std::string(4681, '\0'), true, ""},
        LimitCase{"TooLongEscaped", 1, 1, std::string(4682, '\0'), false,
                  "the cell in column 1, row 1 holds 32774 characters"}),
    [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST_F(XlsxExportTest, RefusalNamesTheCellForTheWindow)
{
    CellTable table = tableOf({{"a", "b"}, {"c", std::string(40000, 'y')}});
    try {
        ExportXlsx(table, file("book.xlsx"));
        FAIL() << "no error";
    } catch (const XlsxCellTooLong& e) {
        EXPECT_EQ(e.cell.col, 1);
        EXPECT_EQ(e.cell.row, 1);
        EXPECT_EQ(e.length, 40000u);
    }
    table.setRowCount(1048577);
    try {
        ExportXlsx(table, file("book.xlsx"));
        FAIL() << "no error";
    } catch (const XlsxTableTooLarge& e) {
        EXPECT_EQ(e.rows, 1048577);
        EXPECT_EQ(e.cols, 2);
    }
}

// ---- replacing the file ----

// Enough rows that packing the workbook takes a while.
CellTable largeTable()
{
    CellTable table;
    table.setColCount(4);
    table.setRowCount(40000);
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.colCount(); ++c)
            table.setCell(c, r, "row " + std::to_string(r) + " Łódź 東京 " + std::to_string(c));
    return table;
}

TEST_F(XlsxExportTest, CancelWhilePackingLeavesTheOldFileAndNoProcess)
{
    const CellTable table = largeTable();
    const std::uint64_t cells = 4 * 40000;
    testfiles::writeBytes(file("old.xlsx"), "old bytes");

    WorkProgress progress;
    std::atomic<bool> ended{false};
    std::atomic<bool> packing{false};
    std::thread canceller([&] {
        while (!ended && progress.done() <= cells)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        packing = progress.done() > cells;
        progress.requestCancel();
    });
    struct Join {
        std::atomic<bool>& ended;
        std::thread& thread;
        ~Join()
        {
            ended = true;
            thread.join();
        }
    } join{ended, canceller};
    EXPECT_THROW(ExportXlsx(table, file("old.xlsx"), progress), WorkCancelled);
    EXPECT_TRUE(packing);
    EXPECT_EQ(testfiles::readBytes(file("old.xlsx")), "old bytes");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"old.xlsx"});
    // The packing process was ended and waited for: no child is left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    WorkProgress unstopped;
    ExportXlsx(table, file("old.xlsx"), unstopped);
    const Texts texts = readTexts(file("old.xlsx"));
    EXPECT_EQ(texts.size(), cells);
    EXPECT_EQ(texts.at({39999, 3}), "row 39999 Łódź 東京 3");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"old.xlsx"});
}
} // namespace
