#include "document/TableDocument.h"

#include "CsvTestSupport.h"
#include "TestFiles.h"
#include "base/TabrixError.h"
#include "document/JournalFormat.h"
#include "document/JournalReplay.h"
#include "files/FileSnapshot.h"
#include "files/LocalPath.h"
#include "table/FindCells.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Rows are read where they lie in a private copy of the file: what the user
// did not change is saved byte for byte, and another program changing the
// file meanwhile changes nothing that is shown or saved.
namespace {
class UntouchedRowsTest : public testing::Test {
protected:
    std::string file(const std::string& bytes, const char* name = "rows.csv") const
    {
        const std::string path = localPath(dir.filePath(QString::fromUtf8(name)));
        testfiles::writeBytes(path, bytes);
        return path;
    }
    static void open(TableDocument& document, const std::string& path)
    {
        ASSERT_TRUE(document.open(QString::fromStdString(path)));
    }
    // Another program, as a user's would: through the shell.
    static void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    QTemporaryDir dir;
};

const std::vector<std::string> untouchedFiles = {
    "a;b\r\nc;d\r\n",
    "a;b\nc;d\n",
    "a;b\rc;d\r",
    "mixed;breaks\r\nlf\nonly cr\rlast without one",
    "\"quoted\";\"with \"\"doubles\"\"\"\r\n\"a\r\nline break\";\"x\"y\r\n",
    "ragged;row;here\r\nshort\r\n\r\n;\r\nend",
    "\xEF\xBB\xBFmarked;utf-8\r\n\xC3\xA4;\xC3\xB6\r\n",
    "\xE4;legacy;\xFF\r\n",
};

TEST_F(UntouchedRowsTest, AnUntouchedFileIsSavedByteForByte)
{
    for (const std::string& bytes : untouchedFiles) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        const std::string path = file(bytes);
        TableDocument document;
        open(document, path);
        document.save();
        EXPECT_EQ(testfiles::readBytes(path), bytes);
        const std::string copy = localPath(dir.filePath("copy.csv"));
        document.write(QString::fromStdString(copy));
        EXPECT_EQ(testfiles::readBytes(copy), bytes);
    }
}

// An explicit line break rewrites every row's and nothing else; an edited
// row is written in full with the file's first line break, and the file's
// last row gets one once it is no longer last.
TEST_F(UntouchedRowsTest, OnlyEditedRowsAndChosenLineBreaksAreRewritten)
{
    const std::string bytes = "\"id\";\"text\"\r\n2;\"b\"\"x\"\n1;a;\r\n3;c";
    const struct {
        LineBreakPolicy policy;
        const char* expected;
    } cases[] = {
        {LineBreakPolicy::Windows, "\"id\";\"text\"\r\n2;\"b\"\"x\"\r\n1;a;\r\n3;c\r\n"},
        {LineBreakPolicy::Unix, "\"id\";\"text\"\n2;\"b\"\"x\"\n1;a;\n3;c\n"},
    };
    for (const auto& c : cases) {
        TableDocument document;
        document.setLineBreakPolicy(c.policy);
        open(document, file(bytes));
        document.save();
        EXPECT_EQ(testfiles::readBytes(document.path().toStdString()), c.expected);
    }

    TableDocument document;
    const std::string path = file(bytes);
    open(document, path);
    document.history().setCell(1, 2, "A;");
    document.table().reorderRows(1, {3, 2, 1});
    document.save();
    EXPECT_EQ(testfiles::readBytes(path), "\"id\";\"text\"\r\n3;c\r\n1;\"A;\";\r\n2;\"b\"\"x\"\n");
}

// In a file of mixed line breaks, a row that keeps its lone CR may come
// before an empty line that a save writes with an LF: the two would read
// back as one CR LF, and the empty line would be gone.
TEST_F(UntouchedRowsTest, AnEmptyLineAfterALoneCrStaysALine)
{
    const struct {
        const char* name;
        const char* file;
        void (*change)(CellTable&);
        csvtest::Rows rows;
    } cases[] = {
        {"an empty row inserted", "a\nb\rc\n", [](CellTable& t) { t.insertRows(2, 1); },
         {{"a"}, {"b"}, {}, {"c"}}},
        {"an empty line sorted after it", "a\n\nb\rc\n", [](CellTable& t) { t.reorderRows(1, {2, 1}); },
         {{"a"}, {"b"}, {}, {"c"}}},
        {"an edited row before an empty line", "a\rb\r\n\nc\r", [](CellTable& t) { t.setCell(0, 1, "B"); },
         {{"a"}, {"B"}, {}, {"c"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.file);
        TableDocument document;
        open(document, path);
        c.change(document.table());
        document.save();
        TableDocument reopened;
        open(reopened, path);
        EXPECT_EQ(csvtest::rowsOf(reopened.table().rows()), c.rows) << testing::PrintToString(testfiles::readBytes(path));
    }
}

// A row of 100,000 cells read a cell at a time (a row's texts, an export,
// an edit that rewrites the row) is parsed once, not once per cell: that
// would be 10^10 bytes looked at, the editor frozen for minutes.
TEST_F(UntouchedRowsTest, AWideRowIsReadAndEditedCellByCell)
{
    constexpr int Cells = 100000;
    std::string wide;
    for (int c = 0; c < Cells; ++c)
        wide += (c ? ";" : "") + (c % 7 ? std::to_string(c) : "\"q\"\"" + std::to_string(c) + "\"");
    const std::string bytes = "a;b\r\n" + wide + "\r\nlast\r\n";
    const std::string path = file(bytes);
    TableDocument document;
    open(document, path);
    ASSERT_EQ(document.table().colCount(), Cells);
    const std::vector<std::string> texts = document.table().rowTexts(1);
    ASSERT_EQ(texts.size(), std::size_t(Cells));
    EXPECT_EQ(texts[7], "q\"7");
    EXPECT_EQ(texts[Cells - 1], std::to_string(Cells - 1));

    document.history().setCell(Cells - 2, 1, "edited");
    EXPECT_EQ(document.table().cell(Cells - 3, 1), std::to_string(Cells - 3));
    document.save();
    std::string expected = wide;
    expected.replace(expected.rfind(std::to_string(Cells - 2)), std::to_string(Cells - 2).size(), "edited");
    EXPECT_TRUE(testfiles::readBytes(path) == "a;b\r\n" + expected + "\r\nlast\r\n");
}

// A file that quotes every field gets its edited rows quoted throughout;
// one that quotes some gets the quotes its text needs.
TEST_F(UntouchedRowsTest, EditedRowsAreWrittenInTheFilesQuoting)
{
    const struct {
        const char* file;
        const char* saved;
    } cases[] = {
        {"\"id\";\"text\"\r\n\"1\";\"a\"\r\n", "\"id\";\"text\"\r\n\"1\";\"b\"\r\n"},
        {"\"id\";text\r\n1;\"a\"\r\n", "\"id\";text\r\n1;b\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = file(c.file);
        TableDocument document;
        open(document, path);
        document.history().setCell(1, 1, "b");
        document.save();
        EXPECT_EQ(testfiles::readBytes(path), c.saved);
    }
}

// Whatever the user did and took back, or typed back as it was, leaves the
// file's bytes to be saved: its quoting, the spaces inside its quotes, its
// doubled quotes and each row's own line break.
TEST_F(UntouchedRowsTest, ChangesTakenBackLeaveTheFileAsItWas)
{
    const std::string bytes =
        "id;\"2.5\";plain\r\n\" spaced \";\"a\"\"b\";\"x\"y\n\"line\r\nbreak\";;\r\n3;\"c\";d\n4;e;f";
    const struct {
        const char* name;
        void (*change)(TableDocument&);
    } cases[] = {
        {"an edit undone", [](TableDocument& d) {
             d.history().setCell(1, 0, "3", TableCommand::Typing);
             d.history().undo();
         }},
        {"the same text typed back", [](TableDocument& d) {
             for (const char* typed : {"2", "2.", "2.5"}) {
                 d.history().typing(1, 0);
                 d.table().setCell(1, 0, typed);
             }
             d.history().finishTyping();
         }},
        {"two edits undone in turn", [](TableDocument& d) {
             d.history().setCell(0, 1, "spaced");
             d.history().setCell(1, 1, "ab");
             d.history().undo();
             d.history().undo();
         }},
        {"a paste undone", [](TableDocument& d) {
             CellBlock block;
             for (int r = 0; r < 3; ++r) {
                 block.appendRow();
                 block.appendCell("p");
                 block.appendCell("q");
             }
             d.history().pasteBlock(1, 1, std::move(block));
             d.history().undo();
         }},
        {"a Replace All undone", [](TableDocument& d) {
             CellTable& table = d.table();
             const CellPattern pattern(QStringLiteral("a"), {}, table.encoding());
             const GridRect all{0, 0, table.colCount() - 1, table.rowCount() - 1};
             d.history().changeCells(TableCommand::ReplaceAll, replaceInArea(table, pattern, QStringLiteral("A"), all),
                                     replacingRule(pattern, QStringLiteral("A")));
             d.history().undo();
         }},
        {"a sort between an edit and its undo", [](TableDocument& d) {
             d.history().setCell(1, 4, "E");
             d.history().reorderRows(0, {4, 3, 2, 1, 0});
             d.history().undo();
             d.history().undo();
         }},
        {"a row put in above an edit, the text typed back, the row taken out", [](TableDocument& d) {
             d.history().setCell(1, 3, "C");
             d.history().insertRows(0, 1);
             d.history().setCell(1, 4, "c");
             d.history().deleteRows(0, 1);
         }},
        {"Delete Selected Line undone", [](TableDocument& d) {
             d.history().deleteRow(1);
             d.history().undo();
         }},
        {"rows deleted and undone, one of them edited", [](TableDocument& d) {
             d.history().setCell(0, 2, "edited");
             d.history().deleteRows(1, 3);
             d.history().undo();
             d.history().undo();
         }},
        {"a column deleted and undone", [](TableDocument& d) {
             d.history().deleteColumns(1, 1);
             d.history().undo();
         }},
        {"a column put in and undone", [](TableDocument& d) {
             d.history().insertColumns(1, 1);
             d.history().setCell(1, 2, "new");
             d.history().undo();
             d.history().undo();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(bytes);
        TableDocument document;
        open(document, path);
        c.change(document);
        document.save();
        EXPECT_EQ(testfiles::readBytes(path), bytes);
    }
}

// A recovered journal replays the edit and its undo: the rows are the
// file's again, and so is what is saved.
TEST_F(UntouchedRowsTest, AnEditUndoneInARecoveredJournalLeavesTheFileAsItWas)
{
    const std::string bytes = "\"id\";text\r\n1;\"a \"\" b\"\n2;\"c\"\r\n";
    const std::string path = file(bytes);
    const std::string state = localPath(dir.filePath("state"));
    std::string left;
    {
        TableDocument document;
        document.setJournalFolder(state);
        open(document, path);
        document.history().setCell(1, 1, "edited");
        document.history().setCell(1, 2, "C");
        document.history().undo();
        document.history().undo();
        document.journal().flush();
        left = testfiles::readBytes(document.journal().fileName());
    }
    const JournalContents contents = readJournal(left);
    ASSERT_TRUE(contents.base);
    TableDocument recovered;
    ASSERT_TRUE(recovered.open(QString::fromStdString(path), journalOpenChoices(*contents.base)));
    EXPECT_TRUE(replayJournal(recovered, contents.entries).skipped.empty());
    for (int r = 0; r < recovered.table().rowCount(); ++r)
        EXPECT_TRUE(recovered.table().rows().isFileRow(r)) << "row " << r;
    recovered.save();
    EXPECT_EQ(testfiles::readBytes(path), bytes);
}

TEST_F(UntouchedRowsTest, AnotherProgramChangingTheOpenFileChangesNothingShownOrSaved)
{
    const std::string bytes = "a;b\r\nc;\"d\"\"e\"\r\nf;g\r\n";
    const struct {
        const char* name;
        const char* command; // %s is the file
    } changes[] = {
        {"appends", "printf 'more;rows\\r\\n' >> '%s'"},
        {"truncates", "truncate -s 0 '%s'"},
        {"truncates within a row", "truncate -s 7 '%s'"},
        {"rewrites in place", "printf 'x;y\\r\\nz;w\\r\\n12345678\\r\\n' | dd of='%s' conv=notrunc status=none"},
        {"replaces", "printf 'other\\r\\n' > '%s.new' && mv '%s.new' '%s'"},
        {"deletes", "rm '%s'"},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        const std::string path = file(bytes);
        TableDocument document;
        open(document, path);
        EXPECT_EQ(document.table().cell(1, 0), "b");
        std::string command = change.command;
        for (std::size_t at; (at = command.find("%s")) != std::string::npos;)
            command.replace(at, 2, path);
        run(command);
        // Between reads, and before a save.
        EXPECT_EQ(document.table().cell(1, 1), "d\"e");
        EXPECT_EQ(document.table().cell(0, 2), "f");
        EXPECT_EQ(document.table().rowCount(), 3);
        const std::string copy = localPath(dir.filePath("copy.csv"));
        document.write(QString::fromStdString(copy));
        EXPECT_EQ(testfiles::readBytes(copy), bytes);
        document.save();
        EXPECT_EQ(testfiles::readBytes(path), bytes);
        EXPECT_EQ(document.table().cell(1, 1), "d\"e");
    }
}

// Save as writes another file from the rows of the one opened, which stay
// where they lie: an edit after it, saved again, rewrites that row alone,
// however the first file changed meanwhile.
TEST_F(UntouchedRowsTest, SaveAsThenEditAndSaveAgainKeepsTheUntouchedRows)
{
    const std::string bytes = "id;\"text\"\r\n1;\"a\"\"b\"\n2;c\r3;d";
    const std::string path = file(bytes);
    TableDocument document;
    open(document, path);
    const std::string other = localPath(dir.filePath("other.csv"));
    ASSERT_TRUE(document.saveAs(QString::fromStdString(other), ';', document.encoding()));
    EXPECT_EQ(testfiles::readBytes(other), bytes);
    run("printf 'gone\\n' > '" + path + "'");
    document.history().setCell(1, 2, "C");
    document.save();
    EXPECT_EQ(testfiles::readBytes(other), "id;\"text\"\r\n1;\"a\"\"b\"\n2;C\r\n3;d");
    document.history().setCell(0, 3, "4");
    document.save();
    // The edited last row ends as the file did, without a line break.
    EXPECT_EQ(testfiles::readBytes(other), "id;\"text\"\r\n1;\"a\"\"b\"\n2;C\r\n4;d");
    EXPECT_EQ(testfiles::readBytes(path), "gone\n");
}

// The copy is checked against the file after it is made: a file that
// changed meanwhile is copied again, and one that never holds still fails.
std::string changedPath;
int changesLeft = 0;
void changeWhileCopied(const std::string& path)
{
    if (changesLeft == 0 || path != changedPath)
        return;
    --changesLeft;
    testfiles::writeBytes(path, "changed;" + std::to_string(changesLeft) + "\r\n");
}

TEST_F(UntouchedRowsTest, AFileChangedWhileItIsCopiedIsCopiedAgainOrRefused)
{
    FileSnapshot::afterCopy(changeWhileCopied);
    changedPath = file("first;version\r\n");
    changesLeft = 1;
    TableDocument document;
    open(document, changedPath);
    EXPECT_EQ(document.table().cell(0, 0), "changed");
    EXPECT_EQ(document.table().cell(1, 0), "0");

    changesLeft = 100;
    TableDocument never;
    try {
        never.open(QString::fromStdString(changedPath));
        ADD_FAILURE() << "a file that never held still was opened";
    } catch (const TabrixError& error) {
        EXPECT_STREQ(error.what(), TabrixError::streamRead().what());
    }
    EXPECT_TRUE(never.path().isEmpty());
    FileSnapshot::afterCopy(nullptr);
}

// The file's head tells its encoding, its mark, its delimiter and its line
// break before the copy is made: a file changed in between is read again,
// never as the rows of one version with the head of the other.
std::string changedTo;
void changeOnceWhileCopied(const std::string& path)
{
    if (path == changedPath && !changedTo.empty())
        testfiles::writeBytes(path, std::exchange(changedTo, std::string()));
}

TEST_F(UntouchedRowsTest, AFileChangedBeforeItIsCopiedIsReadAsOneVersion)
{
    const struct {
        const char* name;
        std::string before;
        std::string after;
        csvtest::Rows rows;
        std::string lineBreak;
        std::string mark;
    } cases[] = {
        {"another delimiter and line break", "first,version\n", "changed;0\r\n", {{"changed", "0"}}, "\r\n", ""},
        {"the mark gone", "\xEF\xBB\xBF" "a;b\r\n", "xyz;w\r\n", {{"xyz", "w"}}, "\r\n", ""},
        {"a mark come", "xyz;w\r\n", "\xEF\xBB\xBF" "a;b\r\n", {{"a", "b"}}, "\r\n", "\xEF\xBB\xBF"},
    };
    FileSnapshot::afterCopy(changeOnceWhileCopied);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changedPath = file(c.before);
        changedTo = c.after;
        TableDocument document;
        open(document, changedPath);
        EXPECT_EQ(csvtest::rowsOf(document.table().rows()), c.rows);
        EXPECT_EQ(document.fileLineBreak(), c.lineBreak);
        EXPECT_EQ(document.encoding().markBytes(), c.mark);
        document.save();
        EXPECT_EQ(testfiles::readBytes(changedPath), c.after);
    }
    FileSnapshot::afterCopy(nullptr);
}

// Without room for the copy, the rows are held in memory, as they were
// read then; the file opens and saves all the same.
TEST_F(UntouchedRowsTest, WithoutRoomForACopyTheRowsAreHeldInMemory)
{
    const std::string bytes = "a;\"b\"\"c\"\r\nd;e\r\n";
    const std::string path = file(bytes);
    TableDocument document;
    {
        csvtest::FileSizeLimit full(4);
        open(document, path);
    }
    EXPECT_FALSE(document.table().rows().isFileRow(0));
    EXPECT_EQ(document.table().cell(1, 0), "b\"c");
    run("truncate -s 0 '" + path + "'");
    EXPECT_EQ(document.table().cell(0, 1), "d");
    document.save();
    EXPECT_EQ(testfiles::readBytes(path), "a;\"b\"\"c\"\r\nd;e\r\n");
}

} // namespace
