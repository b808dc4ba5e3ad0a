/*
 * Checks the list of recently used paths in memory and on its way through an ini file. The adding
 * rules form a table of cases run by one parameterised test, and the file tests each get a fresh
 * temporary folder. Where a list is written, writeTo only fills the IniFile, save puts it on disk,
 * and a second IniFile on the same path reads it back.
 */
#include "settings/IniFile.h"
#include "settings/RecentFiles.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using testfiles::readBytes;
using testfiles::writeBytes;

namespace {

using Paths = std::vector<std::string>;

struct AddCase {
    const char* name;
    Paths added; // in the order they were opened or saved
    Paths expected;
};

void PrintTo(const AddCase& c, std::ostream* out) { *out << c.name; }

// Both ends are included, so numbered(1, 11) gives eleven paths, one more than the list holds.
Paths numbered(int from, int to)
{
    Paths paths;
    for (int i = from; i <= to; ++i)
        paths.push_back("/d/" + std::to_string(i) + ".csv");
    return paths;
}

// The length cases sit on both sides of the limit: a slash and 2046 letters make 2047 bytes and
// stay, one letter more makes 2048 and is refused. A refused path leaves the entries already there
// alone.
const AddCase AddCases[] = {
    {"LatestFirst", {"/a.csv", "/b.csv"}, {"/b.csv", "/a.csv"}},
    {"ReopenedMovesToFront", {"/a.csv", "/b.csv", "/c.csv", "/a.csv"}, {"/a.csv", "/c.csv", "/b.csv"}},
    {"EleventhDropsTheOldest", numbered(1, 11), {"/d/11.csv", "/d/10.csv", "/d/9.csv", "/d/8.csv", "/d/7.csv",
                                                  "/d/6.csv", "/d/5.csv", "/d/4.csv", "/d/3.csv", "/d/2.csv"}},
    {"NamesDifferingInCaseAreTwoFiles", {"/a.csv", "/A.csv"}, {"/A.csv", "/a.csv"}},
    {"LineBreakInNameNotKept", {"/a.csv", "/b\n.csv", "/c\r.csv"}, {"/a.csv"}},
    {"TrailingBlankNotKept", {"/a.csv ", "/b.csv\t"}, {}},
    {"TooLongNotKept", {"/" + std::string(2047, 'x')}, {}},
    {"LongestKept", {"/" + std::string(2046, 'x')}, {"/" + std::string(2046, 'x')}},
};

class RecentFilesAdd : public testing::TestWithParam<AddCase> {};

TEST_P(RecentFilesAdd, KeepsTheLatestTenOnce)
{
    RecentFiles recent;
    for (const std::string& path : GetParam().added)
        recent.add(path);
    EXPECT_EQ(recent.paths(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecentFilesAdd, testing::ValuesIn(AddCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RecentFilesInFile : public testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so dir has to stay declared before it.
    std::string path = dir.filePath("settings.cfg").toStdString();
};

TEST_F(RecentFilesInFile, WrittenListReadsBackAndOtherLinesStay)
{
    const std::string before = "; mine\r\n[Main]\r\nTop=5\r\n\r\n[Recent Files]\r\nOdd=1\r\n";
    writeBytes(path, before);
    RecentFiles recent;
    // The literal is broken before the d because a hex escape takes in every hex digit that
    // follows it.
    for (const char* p : {"/x/one two.csv", "/x/dwa \xC5\x82\xC3\xB3" "d\xC5\xBA.csv", "/x/a=b;c.tsv"})
        recent.add(p);
    IniFile file(path);
    recent.writeTo(file);
    file.save();

    RecentFiles read;
    read.readFrom(IniFile(path));
    EXPECT_EQ(read.paths(), recent.paths());
    const std::string after = readBytes(path);
    // A backward search from position 0 can match only at the start, which makes this a prefix
    // test. The path added last comes out as File1.
    EXPECT_EQ(after.rfind("; mine\r\n[Main]\r\nTop=5\r\n\r\n[Recent Files]\r\nOdd=1\r\nFile1=/x/a=b;c.tsv\r\n", 0), 0u)
        << after;
    // Three paths fill File1 to File3; the keys after them up to File10 are still written, with
    // empty values.
    EXPECT_NE(after.find("File10=\r\n"), std::string::npos) << after;
}

TEST_F(RecentFilesInFile, ShorterListEmptiesTheKeysItNoLongerUses)
{
    RecentFiles recent;
    for (const std::string& p : numbered(1, 10))
        recent.add(p);
    {
        IniFile file(path);
        recent.writeTo(file);
        file.save();
    }
    // The file now holds ten paths. Unless File2 to File10 are emptied by the second write, the
    // old paths would be read back behind the new one.
    recent.clear();
    recent.add("/only.csv");
    IniFile file(path);
    recent.writeTo(file);
    file.save();

    RecentFiles read;
    read.readFrom(IniFile(path));
    EXPECT_EQ(read.paths(), Paths{"/only.csv"});
}

TEST_F(RecentFilesInFile, HandWrittenSectionReadsWithoutGapsOrRepeats)
{
    // File1 is missing, File3 is empty, File4 repeats file2, and File11 lies past the tenth key.
    // Names match in any case and the blanks around a value are dropped.
    writeBytes(path, "[recent files]\nfile2 = /b.csv \nFile3=\nFile4=/b.csv\nFile5=/c.csv\nFile11=/z.csv\n");
    RecentFiles read;
    read.readFrom(IniFile(path));
    EXPECT_EQ(read.paths(), (Paths{"/b.csv", "/c.csv"}));
}

TEST(RecentFiles, RemoveAndRemoveIfKeepTheOrderOfTheRest)
{
    RecentFiles recent;
    for (const char* p : {"/a.csv", "/gone1.csv", "/b.csv", "/gone2.csv", "/c.csv"})
        recent.add(p);
    // The list runs latest first, so the paths left appear in the reverse of the order they were
    // added.
    recent.removeIf([](const std::string& p) { return p.find("gone") != std::string::npos; });
    EXPECT_EQ(recent.paths(), (Paths{"/c.csv", "/b.csv", "/a.csv"}));
    recent.remove("/b.csv");
    EXPECT_EQ(recent.paths(), (Paths{"/c.csv", "/a.csv"}));
}

} // namespace
