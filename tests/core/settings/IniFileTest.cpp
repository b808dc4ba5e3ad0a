/*
 * Pins down how IniFile reads and changes a settings file, down to the single byte. Most cases are
 * table rows with the file's bytes, one read or write, and the value or bytes expected afterwards;
 * one parameterised test runs them all. Separate tests cover a pipe in the file's place, several
 * writes through one object, and writes that must fail. A failed write has to raise TabrixError
 * and leave both the folder and the values read through the object as they were.
 */
#include "base/TabrixError.h"
#include "settings/IniFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using testfiles::ownedFile;
using testfiles::readBytes;
using testfiles::Unprivileged;
using testfiles::writeBytes;

namespace {

enum class Op { Read, Write };

struct IniCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::optional<std::string> before; // the file's bytes; none: no file
    Op op;
    const char* section;
    const char* key;
    std::string text;     // the default of a read, the value of a write
    std::string expected; // what the read gives, or the file's bytes after the write
};

void PrintTo(const IniCase& c, std::ostream* out) { *out << c.name; }

// Longer than the 2047 characters a read may give, so that the cut shows. It must be defined
// before the table, which uses it while the program's globals are set up in order.
const std::string LongValue(3000, 'x');

// Writes follow the line breaks the file already has; a new or empty file gets CR LF. A replaced
// line is rebuilt without blanks but keeps the key as the file spells it: settingssave=1 becomes
// settingssave=0 although SettingsSave was asked for. A new key goes after the last filled line of
// its section, before the empty line that parts it from the next. A value ends at its first line
// break, since the rest would otherwise become lines of the file.
const IniCase IniCases[] = {
    // Reading
    {"NamesMatchWithoutCase", "[MAIN]\nTOP=5\n", Op::Read, "Main", "top", "d", "5"},
    {"BlanksAroundKeyAndValueDropped", "[A]\n  k \t=  \t v  w \t\n", Op::Read, "A", "k", "d", "v  w"},
    {"ValueRunsToEndOfLine", "[A]\nk=a=b ; c\n", Op::Read, "A", "k", "d", "a=b ; c"},
    {"CrLfLines", "[A]\r\nk=1\r\nm=2\r\n", Op::Read, "A", "k", "d", "1"},
    {"LastLineWithoutBreak", "[A]\nk=1", Op::Read, "A", "k", "d", "1"},
    {"EmptyValueIsEmptyNotDefault", "[A]\nk=\n", Op::Read, "A", "k", "d", ""},
    {"MissingKeyGivesDefault", "[A]\nkey2=1\n", Op::Read, "A", "key", "d", "d"},
    {"MissingSectionGivesDefault", "[B]\nk=1\n", Op::Read, "A", "k", "d", "d"},
    {"MissingFileGivesDefault", std::nullopt, Op::Read, "A", "k", "d", "d"},
    {"KeyOfAnotherSectionNotSeen", "[A]\nk=1\n[B]\nk=2\n", Op::Read, "B", "k", "d", "2"},
    {"LinesBeforeAnySectionBelongToNone", "k=0\n[A]\nm=1\n", Op::Read, "A", "k", "d", "d"},
    {"CommentIsNoKey", "[A]\n;k=1\n", Op::Read, "A", "k", "d", "d"},
    {"FirstOfDuplicateSectionsWins", "[A]\nk=1\n[a]\nk=2\nm=3\n", Op::Read, "A", "m", "d", "d"},
    {"FirstOfDuplicateKeysWins", "[A]\nk=1\nK=2\n", Op::Read, "A", "k", "d", "1"},
    {"AtMost2047Characters", "[A]\nk=" + LongValue + "\n", Op::Read, "A", "k", "d", std::string(2047, 'x')},

    // Writing
    {"ReplacesInPlace", "[Main]\nTop=1\nLeft=2\n", Op::Write, "Main", "Top", "5", "[Main]\nTop=5\nLeft=2\n"},
    {"ReplacesBlankedKeyLine", "[A]\n  k = 1 \n", Op::Write, "A", "k", "2", "[A]\nk=2\n"},
    {"ReplacesWithoutCase", "[main]\nsettingssave=1\n", Op::Write, "Main", "SettingsSave", "0",
     "[main]\nsettingssave=0\n"},
    {"KeepsEverythingElse",
     "; settings\r\nstray line\r\n[Other]\r\n  odd = spaced  \r\n\r\n; note\r\n"
     "[Main]\r\nTop=1\r\n\r\n[Z]\r\nq",
     Op::Write, "Main", "Top", "2",
     "; settings\r\nstray line\r\n[Other]\r\n  odd = spaced  \r\n\r\n; note\r\n"
     "[Main]\r\nTop=2\r\n\r\n[Z]\r\nq"},
    {"AppendsToItsSection", "[A]\nx=1\n\n[B]\ny=2\n", Op::Write, "A", "z", "3",
     "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
    {"AppendsAfterLastLineWithoutBreak", "[A]\nx=1", Op::Write, "A", "y", "2", "[A]\nx=1\ny=2\n"},
    {"ReplacesLastLineWithoutBreak", "[A]\nx=1", Op::Write, "A", "x", "5", "[A]\nx=5"},
    {"NewSectionAtEnd", "[A]\r\nx=1\r\n", Op::Write, "B", "y", "2", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
    {"NewSectionAfterLastLineWithoutBreak", "[A]\nx=1", Op::Write, "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},
    {"WritesFirstOfDuplicateSections", "[A]\nx=1\n[A]\nx=2\n", Op::Write, "a", "x", "3",
     "[A]\nx=3\n[A]\nx=2\n"},
    {"NewFile", std::nullopt, Op::Write, "A", "x", "1", "[A]\r\nx=1\r\n"},
    {"EmptyFile", "", Op::Write, "A", "x", "", "[A]\r\nx=\r\n"},
    {"ValueCutAtLineBreak", "[A]\n", Op::Write, "A", "x", "a\r\n[A]\nx=evil", "[A]\nx=a\n"},
};

class IniFileCases : public testing::TestWithParam<IniCase> {
protected:
    // Must be declared before path, whose initialiser calls it; members are set up in the order of
    // their declaration.
    QTemporaryDir dir;
    std::string path = dir.filePath("settings.cfg").toStdString();
};

TEST_P(IniFileCases, Behaves)
{
    const IniCase& c = GetParam();
    // The file is there before the IniFile is built, so the test holds whether the constructor or
    // a later call reads it. Without bytes no file is made, which is a different case from an
    // empty one.
    if (c.before)
        writeBytes(path, *c.before);
    IniFile ini(path);
    if (c.op == Op::Read) {
        EXPECT_EQ(ini.readString(c.section, c.key, c.text), c.expected);
    } else {
        ini.writeString(c.section, c.key, c.text);
        // Read from the disk and not through ini, so that lines the write shouldn't touch are
        // compared too.
        EXPECT_EQ(readBytes(path), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Profile, IniFileCases, testing::ValuesIn(IniCases),
                         [](const testing::TestParamInfo<IniCase>& info) { return info.param.name; });

// A pipe where settings.cfg should be would hold the start for good if the
// open waited for a writer: it reads as an empty file.
TEST(IniFile, APipeReadsAsEmptyWithoutWaiting)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("settings.cfg").toStdString();
    // Nobody opens the other end, so an open that waits would hang the test here and not report a
    // failure.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    IniFile ini(path);
    EXPECT_EQ(ini.readString("Main", "Top", "d"), "d");
}

TEST(IniFile, LaterWritesSeeEarlierOnes)
{
    QTemporaryDir dir;
    std::string path = dir.filePath("settings.cfg").toStdString();
    IniFile ini(path);
    // The third write has to put z into [A], ahead of the empty line and [B] that the second one
    // added. The fourth replaces x where it stands, so the order of the keys stays x, z.
    ini.writeString("A", "x", "1");
    ini.writeString("B", "y", "2");
    ini.writeString("A", "z", "3");
    ini.writeString("A", "x", "4");
    EXPECT_EQ(readBytes(path), "[A]\r\nx=4\r\nz=3\r\n\r\n[B]\r\ny=2\r\n");
    EXPECT_EQ(ini.readString("A", "x", "d"), "4");
}

// The path comes from a function because the temporary folder has no name yet when the table is
// built.
struct FailCase {
    const char* name;
    // Sets up the folder; gives the path to write.
    std::function<std::string(const std::string& folder)> prepare;
};

void PrintTo(const FailCase& c, std::ostream* out) { *out << c.name; }

// The rows fail for different reasons: no parent folder, a parent that is a regular file, no
// space, no right to write, no right to read. /dev/full is a Linux device on which every write
// reports a full disk.
const FailCase FailCases[] = {
    {"FolderMissing", [](const std::string& folder) { return folder + "/missing/settings.cfg"; }},
    {"PathThroughRegularFile",
     [](const std::string& folder) {
         writeBytes(folder + "/blocker", "keep\n");
         return folder + "/blocker/settings.cfg";
     }},
    {"DiskFull", [](const std::string&) { return std::string("/dev/full"); }},
    {"ReadOnlyFile",
     [](const std::string& folder) {
         ownedFile(folder + "/settings.cfg", "[A]\nx=1\n", 0444);
         return folder + "/settings.cfg";
     }},
    // Writable but not readable: writing would drop the lines never read.
    {"UnreadableFile",
     [](const std::string& folder) {
         ownedFile(folder + "/settings.cfg", "[A]\nx=1\n", 0200);
         return folder + "/settings.cfg";
     }},
};

// Every entry of the folder by name with what a write would change: the
// node (a rename makes a new one), the size and the modification time.
using FolderState = std::map<std::string, std::tuple<ino_t, off_t, long, long>>;

FolderState stateOf(const QString& folder)
{
    FolderState state;
    const QDir dir(folder);
    // Hidden entries are listed as well, so a leftover temporary file whose name starts with a dot
    // counts as a change.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        struct stat st {};
        // lstat describes a link itself and not its target, so a link replaced by a file would be
        // noticed.
        EXPECT_EQ(::lstat(dir.filePath(name).toLocal8Bit().constData(), &st), 0);
        // The nanoseconds matter: the test is quick, and a rewrite with bytes of the same length
        // could fall into the same second.
        state[name.toStdString()] = {st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    }
    return state;
}

class IniFileWriteFailure : public testing::TestWithParam<FailCase> {};

TEST_P(IniFileWriteFailure, LeavesEverythingAsItWas)
{
    QTemporaryDir dir;
    // QTemporaryDir makes a folder that only its owner may enter. Opened to everyone, it can't be
    // the cause of the failure, which must come from the row.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
    std::string path = GetParam().prepare(dir.path().toStdString());
    // Taken after prepare, so the files a row sets up belong to the state that must not change.
    FolderState before = stateOf(dir.path());
    {
        // The inner braces end this object's life before the last snapshot is taken.
        Unprivileged as;
        IniFile ini(path);
        std::string valueBefore = ini.readString("A", "x", "none");
        try {
            ini.writeString("A", "x", "2");
            ADD_FAILURE() << "no error writing " << path;
        } catch (const TabrixError& error) {
            EXPECT_STREQ(error.what(), ("Unable to write to " + path).c_str());
        }
        // The object must not keep the 2 it failed to save. For the read-only file, whose x is 1,
        // the read still has to give 1.
        EXPECT_EQ(ini.readString("A", "x", "none"), valueBefore);
    }
    EXPECT_EQ(stateOf(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Profile, IniFileWriteFailure, testing::ValuesIn(FailCases),
                         [](const testing::TestParamInfo<FailCase>& info) { return info.param.name; });

} // namespace
