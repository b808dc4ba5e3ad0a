/*
 * Checks that opening a file through CsvReadAhead gives the same result as reading it directly,
 * and that it steps aside when it should. A test writes bytes into the fixture's temporary
 * directory, builds a CsvReadAhead on that path and calls take with a path, choices and a progress
 * object. The outcome is rows, an empty optional or an exception. A take also uses the object up,
 * so the tests call it again to see that nothing more comes out.
 */
#include "csv/CsvReadAhead.h"
#include "base/TabrixError.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {
class CsvReadAheadTest : public testing::Test {
protected:
    std::string path(const std::string& name) const
    {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    // Returns the full path, so the result can go straight to CsvReadAhead or readCsvFile.
    std::string file(const std::string& name, const std::string& bytes) const
    {
        testfiles::writeBytes(path(name), bytes);
        return path(name);
    }

    QTemporaryDir dir;
};

// Puts the byte order mark first, then each character followed by a zero high byte: "a|" becomes
// FF FE 61 00 7C 00. This holds for ASCII input only.
std::string utf16le(const std::string& ascii)
{
    std::string bytes = "\xff\xfe";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Every field, by its place, of the rows read.
void expectSameRows(const CsvFileRows& got, const CsvFileRows& want)
{
    // The counts are asserted, not just expected, because the loops below use them to index both
    // results.
    ASSERT_EQ(got.rowCount, want.rowCount);
    ASSERT_EQ(got.colCount, want.colCount);
    EXPECT_TRUE(got.encoding == want.encoding) << got.encoding.label().toStdString();
    EXPECT_EQ(got.replaced, want.replaced);
    for (int r = 0; r < want.rowCount; ++r)
        for (int c = 0; c < want.colCount; ++c)
            EXPECT_EQ(got.rows.cell(c, r), want.rows.cell(c, r)) << "row " << r << " col " << c;
}
} // namespace

// What the read ahead gives is what opening the file itself reads, with the
// progress figures a read of its own would leave.
TEST_F(CsvReadAheadTest, GivesTheRowsThatReadingTheFileGives)
{
    // About 300 KB in which each record has a line break inside quotes, so a line break alone does
    // not mark the end of a row.
    std::string many;
    for (int r = 0; r < 20000; ++r)
        many += std::to_string(r) + ";\"x\r\ny\";z\r\n";
    // The delimiter is what take has to find by itself. The first line of semi.csv also holds a
    // comma, and wide.csv has a second row longer than its first.
    const struct {
        const char* name;
        std::string bytes;
        char delimiter;
    } cases[] = {
        {"semi.csv", "a;b;c,d\r\n1;2;3\r\n", ';'}, {"tabs.tsv", "a\tb\r\n\"c\"\"\"\td\n", '\t'},
        {"wide.csv", "a,b\n1,2,3,4\n", ','},       {"utf16.csv", utf16le("a|b\r\nc|d\r\n"), '|'},
        {"latin.csv", "caf\xe9;b\n", ';'},         {"many.csv", many, ';'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = file(c.name, c.bytes);
        CsvReadAhead ahead(name);
        WorkProgress progress;
        std::optional<OpenedCsvFile> got = ahead.take(name, {}, progress);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->delimiter, c.delimiter);
        // A fresh progress object for the direct read, so its figures can be compared with those
        // take left in the other one.
        WorkProgress own;
        expectSameRows(got->file, readCsvFile(name, c.delimiter, own));
        EXPECT_EQ(progress.total(), own.total());
        EXPECT_EQ(progress.done(), own.done());
        // Once only: the rows have gone to the table.
        EXPECT_FALSE(ahead.take(name, {}, progress).has_value());
    }
}

// Another open than the one ahead, or an empty file, is left to the
// caller; a file that cannot be opened gives the error opening gives.
TEST_F(CsvReadAheadTest, GivesNothingForAnotherOpenOrAnEmptyFile)
{
    const std::string semi = file("semi.csv", "a;b\r\n");
    const std::string other = file("other.csv", "a;b\r\n");
    const std::string empty = file("empty.csv", "");
    // The length is given because a string built from the bare literal would end at the leading
    // NUL and repeat the empty file case.
    const std::string nul = file("nul.csv", std::string("\0a;b\r\n", 6));
    // Any choice counts as another open, even ';', which is what semi.csv would give without one.
    const struct {
        const char* what;
        std::string ahead;
        std::string taken;
        OpenChoices choices;
    } cases[] = {
        {"a chosen delimiter", semi, semi, {',', std::nullopt}},
        {"the first line's delimiter chosen", semi, semi, {';', std::nullopt}},
        {"a chosen encoding", semi, semi, {std::nullopt, DocumentEncoding::windows1252()}},
        {"another file", semi, other, {}},
        {"an empty file", empty, empty, {}},
        {"a NUL first", nul, nul, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CsvReadAhead ahead(c.ahead);
        WorkProgress progress;
        EXPECT_FALSE(ahead.take(c.taken, c.choices, progress).has_value());
        // Nor later for the open it was made for.
        EXPECT_FALSE(ahead.take(c.ahead, {}, progress).has_value());
    }
    // One path does not exist and the other is a directory; both must throw from take, not from
    // the constructor.
    for (const std::string& refused : {path("missing.csv"), dir.path().toStdString()}) {
        SCOPED_TRACE(refused);
        CsvReadAhead ahead(refused);
        WorkProgress progress;
        EXPECT_THROW(ahead.take(refused, {}, progress), TabrixError);
    }
}

TEST_F(CsvReadAheadTest, AStopAskedWhileWaitingEndsTheRead)
{
    std::string bytes;
    for (int r = 0; r < 200000; ++r)
        bytes += "alpha,bravo,charlie,delta\n";
    const std::string name = file("big.csv", bytes);
    CsvReadAhead ahead(name);
    WorkProgress progress;
    // The stop is set before take is called, so the result does not depend on how far the read of
    // these 5.2 MB has got.
    progress.requestCancel();
    EXPECT_THROW(ahead.take(name, {}, progress), WorkCancelled);
    // The stop is still set here, yet the used-up object returns empty instead of throwing again.
    EXPECT_FALSE(ahead.take(name, {}, progress).has_value());
}
