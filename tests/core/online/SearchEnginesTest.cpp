/*
 * Checks how a list of search engines is read from a text file, written back, turned into menu
 * entries, and used to build the address of a search. The file tests put exact bytes into a
 * temporary folder and compare the lines that come back, including what is dropped once a file
 * passes the limits on line count and line length. The remaining tests work on lists in memory: a
 * line is split at its first bar into name and address, the address gets a scheme if it lacks one,
 * and the searched text is appended percent-encoded. Most tests run a table of cases, so a new
 * rule is usually covered by adding a row.
 */
#include "base/TabrixError.h"
#include "online/SearchEngines.h"
#include "TestFiles.h"
#include "text/TextLines.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using testfiles::readBytes;
using testfiles::writeBytes;

// Failures show addresses as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// The empty second line stands for a menu separator, and the Yahoo address has no scheme on
// purpose, so that the lookup has to add one. The menu and address tests both rely on these
// positions and texts.
QStringList defaultList()
{
    return {q("Google|http://www.google.com/search?q="), q(""), q("Bing|http://www.bing.com/search?q="),
            q("Yahoo|search.yahoo.com/search?p=")};
}

// Each test gets a fresh folder of its own, which QTemporaryDir removes with the fixture, so every
// test can use the same file name. Both helpers give the same path: one as a QString for the
// functions under test, the other as a std::string for the byte helpers and expected messages.
class EngineFileTest : public testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    std::string local(const char* name) const { return path(name).toStdString(); }

    QTemporaryDir dir;
};
} // namespace

namespace {
struct LinesCase {
    const char* text;
    QStringList lines;
};

// A CR directly followed by LF is one break, while any other CR or LF is a break by itself. So
// "a\n\rb" holds two breaks with an empty line between them, and in "a\r\r\n" the first CR ends
// "a" and the CRLF ends an empty line.
const LinesCase TextLinesCases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"\r\n", {""}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\rc\r\nd\n", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\n", {"a", ""}},
        {"a|b|c\r\n", {"a|b|c"}},
};
} // namespace

TEST(TextLinesTest, EveryBreakEndsALineAndAFinalBreakStartsNone)
{
    for (const auto& c : TextLinesCases)
        EXPECT_EQ(splitTextLines(q(c.text)), c.lines) << c.text;
}

TEST_F(EngineFileTest, ReadsUtf8ElseWindows1252WithAnyLineBreak)
{
    // In the second case the lone byte E9 is followed by a bar, which cannot continue a UTF-8
    // character, so the whole file is read as Windows-1252, where E9 is "é".
    const struct {
        const char* bytes;
        QStringList lines;
    } cases[] = {
        {"Caf\xC3\xA9|http://c.example/?q=\r\n\r\nB|b\n", {q("Caf\xC3\xA9|http://c.example/?q="), "", "B|b"}},
        {"Caf\xE9|http://c.example/?q=\rB|b", {q("Caf\xC3\xA9|http://c.example/?q="), "B|b"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        writeBytes(local("search.egs"), c.bytes);
        EXPECT_EQ(readEngineList(path("search.egs")), c.lines) << c.bytes;
    }
}

// The file is read in bounds of its own, by the same rule of lines.
TEST_F(EngineFileTest, AFileWithinTheBoundsReadsAsItsTextLines)
{
    for (const auto& c : TextLinesCases) {
        writeBytes(local("search.egs"), c.text);
        // Starts at the wrong answer, so the check below passes only if the reader sets the flag
        // itself.
        bool cut = true;
        EXPECT_EQ(readEngineList(path("search.egs"), &cut), c.lines) << c.text;
        EXPECT_FALSE(cut) << c.text;
    }
}

namespace {
// The lines are what the reader should keep of the bytes, and the flag tells whether it should
// report that something was left out.
struct BoundCase {
    const char* name;
    std::string bytes;
    QStringList lines;
    bool cut;
};

// Without this, a failure would print the case's contents, which run to megabytes in some rows.
void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.name; }

std::string repeated(const std::string& line, int times)
{
    std::string bytes;
    for (int i = 0; i < times; ++i)
        bytes += line;
    return bytes;
}

QStringList repeatedLines(const QString& line, int times)
{
    QStringList lines;
    for (int i = 0; i < times; ++i)
        lines << line;
    return lines;
}

// Exactly at the limit, so it must come back whole; one more byte makes a line too long.
const std::string FullLine(MaxEngineLineBytes, 'u');
// "é" (two bytes) across the bound: it goes whole, and the file stays UTF-8.
const std::string SplitCharacter = std::string(MaxEngineLineBytes - 1, 'u') + "\xC3\xA9";
// In a Windows-1252 file the last byte before the bound may look like the
// start of a UTF-8 character and go too; the file still reads as Windows-1252.
const std::string LegacyLine = std::string(MaxEngineLineBytes - 1, 'u') + "\xE9\xE9";

// Rows come in pairs around each limit. A final break after the last permitted line adds no line
// and cuts nothing, but one more break, even for an empty line, does. An overlong line loses only
// its own tail: after "tail" is dropped, "B|b" is still read as the next line. In the ten-megabyte
// row "A|" takes two bytes of the limit, which leaves the limit minus two for the x's.
std::vector<BoundCase> boundCases()
{
    const QString a = q("A|http://a.example/?q=");
    return {
        {"LastLineWithin", repeated("A|http://a.example/?q=\r\n", MaxEngineLines), repeatedLines(a, MaxEngineLines),
         false},
        {"LastLineWithinWithoutBreak", repeated("A|http://a.example/?q=\n", MaxEngineLines - 1) + "A|http://a.example/?q=",
         repeatedLines(a, MaxEngineLines), false},
        {"OneLineTooMany", repeated("A|http://a.example/?q=\r\n", MaxEngineLines) + "B|b",
         repeatedLines(a, MaxEngineLines), true},
        {"AnEmptyLineTooMany", repeated("A|http://a.example/?q=\r", MaxEngineLines) + "\r",
         repeatedLines(a, MaxEngineLines), true},
        {"TwoHundredThousandLines", repeated("A|http://a.example/?q=\r\n", 200000),
         repeatedLines(a, MaxEngineLines), true},
        {"LongestLine", FullLine + "\r\nB|b\r\n", {QString::fromStdString(FullLine), "B|b"}, false},
        {"LineTooLong", FullLine + "tail\r\nB|b\r\n", {QString::fromStdString(FullLine), "B|b"}, true},
        {"TenMegabyteLine", "A|" + std::string(10 << 20, 'x') + "\nB|b",
         {"A|" + QString(static_cast<qsizetype>(MaxEngineLineBytes) - 2, QLatin1Char('x')), "B|b"}, true},
        {"CharacterAcrossTheBound", SplitCharacter + "\nCaf\xC3\xA9|c",
         {QString::fromStdString(SplitCharacter.substr(0, MaxEngineLineBytes - 1)), q("Caf\xC3\xA9|c")}, true},
        {"LegacyBytesAcrossTheBound", LegacyLine + "\nCaf\xE9|c",
         {QString(static_cast<qsizetype>(MaxEngineLineBytes) - 1, QLatin1Char('u')), q("Caf\xC3\xA9|c")}, true},
    };
}

class EngineFileBoundTest : public EngineFileTest, public testing::WithParamInterface<BoundCase> {};
} // namespace

TEST_P(EngineFileBoundTest, ReadsNoMoreLinesNorLongerLinesThanTheBoundsAndSaysSo)
{
    const BoundCase& c = GetParam();
    writeBytes(local("search.egs"), c.bytes);
    // Set to the opposite of the expected value, so that a reader that never touches the flag
    // fails in both kinds of row.
    bool cut = !c.cut;
    const QStringList lines = readEngineList(path("search.egs"), &cut);
    EXPECT_EQ(cut, c.cut);
    // A wrong count ends the test here, before the contents of the long lists are compared.
    ASSERT_EQ(lines.size(), c.lines.size());
    EXPECT_EQ(lines, c.lines);
}

// GoogleTest makes the row's name part of the test's name, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Bounds, EngineFileBoundTest, testing::ValuesIn(boundCases()),
                         [](const testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

TEST_F(EngineFileTest, ReadingAMissingFileNamesIt)
{
    try {
        readEngineList(path("search.egs"));
        FAIL() << "no error";
    } catch (const TabrixError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + local("search.egs") + "\". No such file or directory");
    }
}

TEST_F(EngineFileTest, WritesEveryLineWithCrLfAsUtf8AndReadsItBack)
{
    const QStringList lines = {q("Caf\xC3\xA9|http://c.example/?q="), "", "plain line", "|"};
    writeEngineList(path("search.egs"), lines);
    EXPECT_EQ(readBytes(local("search.egs")), "Caf\xC3\xA9|http://c.example/?q=\r\n\r\nplain line\r\n|\r\n");
    EXPECT_EQ(readEngineList(path("search.egs")), lines);

    // Writing an empty list over the file just filled must leave zero bytes, not the earlier lines
    // or a lone break.
    writeEngineList(path("search.egs"), {});
    EXPECT_EQ(readBytes(local("search.egs")), "");
}

TEST_F(EngineFileTest, AFailedWriteNamesTheFileAndLeavesNothingBehind)
{
    // A folder already bearing the target's name makes the write fail, even for a user with full
    // rights.
    ASSERT_TRUE(QDir(dir.path()).mkdir("search.egs"));
    try {
        writeEngineList(path("search.egs"), defaultList());
        FAIL() << "no error";
    } catch (const TabrixError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + local("search.egs") + "\". Is a directory");
    }
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would also be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"search.egs"});
}

// The last value of an entry is the line's position counted from one, with separators and skipped
// lines included: in the default list Bing is 3 because the empty line is 2. A line with a bar but
// nothing before it still makes an item, with an empty name, and is not a separator.
TEST(EngineMenuTest, OneItemPerEngineLineAndASeparatorPerEmptyLine)
{
    using Entries = std::vector<EngineMenuEntry>;
    const struct {
        QStringList lines;
        Entries entries;
    } cases[] = {
        {defaultList(),
         Entries{{false, "Google", 1}, {true, "", 2}, {false, "Bing", 3}, {false, "Yahoo", 4}}},
        // A line without "|" makes no item but keeps its number; the name ends at the first "|".
        {{"no bar here", "A|http://a.example/?q=x|y", "|http://e.example/?q=", ""},
         Entries{{false, "A", 2}, {false, "", 3}, {true, "", 4}}},
        {{}, Entries{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engineMenuEntries(c.lines), c.entries) << c.lines.join('/').toStdString();
}

TEST(EngineUrlTest, TheLastLineContainingTheNameDecides)
{
    const QStringList bing = {"Bing|http://www.bing.com/search?q=",
                              "Bing Images|http://www.bing.com/images/search?q="};
    const struct {
        QStringList lines;
        const char* name;
        std::optional<QString> url;
    } cases[] = {
        {defaultList(), "Google", "http://www.google.com/search?q="},
        {defaultList(), "Yahoo", "http://search.yahoo.com/search?p="},
        // "Bing Images" also contains "Bing".
        {bing, "Bing", "http://www.bing.com/images/search?q="},
        {bing, "Bing Images", "http://www.bing.com/images/search?q="},
        // A line without "|" after the engine's line gives its whole text.
        {{"Wiki|http://a.example/?q=", "wiki.example/Wiki?q="}, "Wiki", "http://wiki.example/Wiki?q="},
        {{"wiki.example/Wiki?q=", "Wiki|http://a.example/?q="}, "Wiki", "http://a.example/?q="},
        // The name may stand anywhere in the line, the address included.
        {{"A|http://a.example/?q=", "B|http://b.example/A?q="}, "A", "http://b.example/A?q="},
        {{"A|http://a.example/?q=x|y"}, "A", "http://a.example/?q=x|y"},
        {defaultList(), "GOOGLE", std::nullopt},
        {defaultList(), "Nothing", std::nullopt},
        {{"|http://e.example/?q="}, "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engineUrl(c.lines, q(c.name)), c.url)
            << c.name << " in " << c.lines.join('/').toStdString();
}

// The scheme is recognised in any letter case and kept as typed. It counts only at the start of
// the address, after surrounding blanks are removed.
TEST(EngineUrlTest, AnAddressWithAWebSchemeIsKeptAnyOtherGetsHttp)
{
    const struct {
        const char* line;
        const char* url;
    } cases[] = {
        {"S|https://s.example/find?q=", "https://s.example/find?q="},
        {"S|http://s.example/find?q=", "http://s.example/find?q="},
        {"S|HTTPS://s.example/find?q=", "HTTPS://s.example/find?q="},
        {"S|s.example/find?q=", "http://s.example/find?q="},
        // A scheme further on is part of the query, not the address's own.
        {"S|go.example/?to=http://x.example/&q=", "http://go.example/?to=http://x.example/&q="},
        // Blanks left around the address by hand editing.
        {"S| https://s.example/?q= ", "https://s.example/?q="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engineUrl({q(c.line)}, "S"), q(c.url)) << c.line;
}

// Characters with a meaning of their own in an address must be escaped, or the query would change:
// a bare "&" would start another parameter, "#" would end the query, and "+" is often read as a
// blank. "é" is two bytes in UTF-8 and so becomes %C3%A9.
TEST(SearchUrlTest, TheSearchedTextIsPercentEncodedAsUtf8)
{
    const struct {
        const char* text;
        const char* url;
    } cases[] = {
        {"tabrix", "http://x.example/?q=tabrix"},
        {"fish & chips", "http://x.example/?q=fish%20%26%20chips"},
        {"a+b#c/d?e=f", "http://x.example/?q=a%2Bb%23c%2Fd%3Fe%3Df"},
        {"caf\xC3\xA9", "http://x.example/?q=caf%C3%A9"},
        {"-._~", "http://x.example/?q=-._~"},
    };
    // The encoded form is compared because QUrl's default text form turns some escapes, such as
    // %20, back into characters.
    for (const auto& c : cases)
        EXPECT_EQ(searchUrl("http://x.example/?q=", q(c.text)).toEncoded().toStdString(), c.url) << c.text;
}
