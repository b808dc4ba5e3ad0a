#include "document/TableDocument.h"

#include "EncodingSupport.h"
#include "TestFiles.h"
#include "base/TabrixError.h"
#include "csv/CsvReadAhead.h"
#include "files/LocalPath.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
class TableDocumentTest : public testing::Test {
protected:
    QString file(const char* name, const std::string& bytes) const
    {
        const QString path = dir.filePath(QString::fromUtf8(name));
        testfiles::writeBytes(localPath(path), bytes);
        return path;
    }
    static std::string bytesOf(const QString& path) { return testfiles::readBytes(localPath(path)); }

    QTemporaryDir dir;
};
} // namespace

// The whole life of a file without a window: open, edit, reopen in another
// encoding, save as another encoding, and open what was saved.
TEST_F(TableDocumentTest, OpensEditsReopensAndSavesWithoutAWindow)
{
    const QString path = file("k\xc3\xb6ln.csv", "Stra\xc3\x9f"
                                                 "e;K\xc3\xb6ln\n1;2\n");
    TableDocument document;
    ASSERT_TRUE(document.open(path));
    EXPECT_EQ(document.path(), path);
    EXPECT_EQ(document.delimiter(), ';');
    EXPECT_EQ(document.encoding().label(), "UTF-8");
    EXPECT_EQ(document.fileLineBreak(), "\n");
    EXPECT_EQ(document.table().cell(1, 0), "K\xc3\xb6ln");
    EXPECT_FALSE(document.isModified());

    document.history().setCell(0, 1, "eins");
    EXPECT_TRUE(document.isModified());

    // Read again as Windows-1252: the same bytes, now two characters each,
    // and the edit is gone with the table it was made in.
    ASSERT_TRUE(document.reopen(DocumentEncoding::windows1252()));
    EXPECT_EQ(document.encoding().label(), "windows-1252");
    EXPECT_EQ(document.table().cell(0, 1), "1");
    EXPECT_EQ(document.encoding().decode(document.table().cell(1, 0)),
              QString::fromUtf8("K\xc3\x83\xc2\xb6ln"));
    EXPECT_FALSE(document.isModified());
    EXPECT_EQ(document.delimiter(), ';');

    ASSERT_TRUE(document.reopen(DocumentEncoding()));
    document.history().setCell(0, 1, "eins");
    const QString copy = dir.filePath(QStringLiteral("copy.tsv"));
    ASSERT_TRUE(document.saveAs(copy, '\t', enctest::encoding("UTF-16LE", true)));
    EXPECT_EQ(document.path(), copy);
    EXPECT_FALSE(document.isModified());
    const std::string expected = "Stra\xc3\x9f"
                                 "e\tK\xc3\xb6ln\neins\t2\n";
    std::string utf16 = "\xff\xfe";
    for (QChar c : QString::fromUtf8(expected)) {
        utf16 += static_cast<char>(c.unicode() & 0xff);
        utf16 += static_cast<char>(c.unicode() >> 8);
    }
    EXPECT_EQ(bytesOf(copy), utf16) << "the file's own line break, the new delimiter, encoding and mark";

    TableDocument again;
    ASSERT_TRUE(again.open(copy));
    EXPECT_EQ(again.encoding().label(), "UTF-16LE BOM");
    EXPECT_EQ(again.delimiter(), '\t');
    EXPECT_EQ(again.table().cell(0, 1), "eins");
    EXPECT_EQ(again.table().cell(1, 0), "K\xc3\xb6ln");
}

// An empty file, a Save as into an encoding that cannot hold a cell, and a
// failed read change nothing of the open document.
TEST_F(TableDocumentTest, WhatCannotBeOpenedOrSavedLeavesTheDocumentAsItWas)
{
    const QString path = file("east.csv", "\xe6\x9d\xb1\xe4\xba\xac,b\r\n");
    TableDocument document;
    ASSERT_TRUE(document.open(path));
    document.history().setCell(1, 0, "c");

    EXPECT_FALSE(document.open(file("empty.csv", "")));
    EXPECT_FALSE(document.open(file("nul.csv", std::string("\0a", 2))));
    EXPECT_THROW(document.open(dir.filePath(QStringLiteral("missing.csv"))), TabrixError);
    WorkProgress stopped;
    stopped.requestCancel();
    EXPECT_THROW(document.open(file("other.csv", "x;y\r\n"), {}, stopped), WorkCancelled);

    const QString refused = dir.filePath(QStringLiteral("refused.csv"));
    EXPECT_FALSE(document.saveAs(refused, ';', DocumentEncoding::windows1252()));
    EXPECT_FALSE(QFileInfo::exists(refused));

    EXPECT_EQ(document.path(), path);
    EXPECT_EQ(document.encoding().label(), "UTF-8");
    EXPECT_EQ(document.table().cell(0, 0), "\xe6\x9d\xb1\xe4\xba\xac");
    EXPECT_EQ(document.table().cell(1, 0), "c");
    EXPECT_TRUE(document.isModified());
    EXPECT_TRUE(document.history().canUndo());
    // The file type of Save as was chosen all the same.
    EXPECT_EQ(document.delimiter(), ';');
}

// A file larger than both the room for its private copy and the memory
// available is refused as out of memory before a byte of it is held, not
// left to the kernel to end the editor. The file is sparse: it costs nothing.
TEST_F(TableDocumentTest, AFileLargerThanDiskRoomAndMemoryIsRefusedAsOutOfMemory)
{
    const QString small = file("small.csv", "a,b\r\n");
    TableDocument document;
    ASSERT_TRUE(document.open(small));
    for (const std::string& head : {std::string("a,b\n"), std::string("\xff\xfe" "a\0,\0b\0\n\0", 10)}) {
        SCOPED_TRACE(head.size());
        const QString huge = file("huge.csv", head);
        ASSERT_EQ(::truncate(localPath(huge).c_str(), off_t{8} << 40), 0);
        try {
            document.open(huge);
            ADD_FAILURE() << "the open was not refused";
        } catch (const TabrixError& error) {
            EXPECT_NE(std::string(error.what()).find(std::strerror(ENOMEM)), std::string::npos) << error.what();
        }
        EXPECT_EQ(document.path(), small);
        EXPECT_EQ(document.table().cell(1, 0), "b");
    }
}

TEST_F(TableDocumentTest, ASaveEndsLinesAsThePolicySays)
{
    const struct {
        const char* file;
        LineBreakPolicy policy;
        std::string lineBreak;
    } cases[] = {
        {"a,b\rc,d\r", LineBreakPolicy::AsFile, "\r"},   {"a,b\nc,d\n", LineBreakPolicy::AsFile, "\n"},
        // A file whose last line has no line break keeps it so.
        {"a,b", LineBreakPolicy::AsFile, ""},            {"a,b\nc,d\n", LineBreakPolicy::Windows, "\r\n"},
        {"a,b\r\nc,d\r\n", LineBreakPolicy::Unix, "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TableDocument document;
        document.setLineBreakPolicy(c.policy);
        const QString path = file("breaks.csv", c.file);
        ASSERT_TRUE(document.open(path));
        document.save();
        const std::string rows = std::string(c.file).find_first_of("\r\n") == std::string::npos
                                     ? "a,b" + c.lineBreak
                                     : "a,b" + c.lineBreak + "c,d" + c.lineBreak;
        EXPECT_EQ(bytesOf(path), rows);
    }
}

// Bytes that did not decode are lost only by writing over their file, and
// once that was done there is nothing more to lose.
TEST_F(TableDocumentTest, UndecodedBytesAreAskedForOnlyForTheirOwnFile)
{
    // UTF-16 with an unpaired surrogate.
    const QString path = file("odd.csv", std::string("\xff\xfe"
                                                     "a\0,\0\x00\xd8"
                                                     "b\0\r\0\n\0",
                                                     14));
    TableDocument document;
    ASSERT_TRUE(document.open(path));
    EXPECT_EQ(document.undecodedEncoding(), "UTF-16LE BOM");
    EXPECT_TRUE(document.writingLosesBytes(path));
    const QString other = dir.filePath(QStringLiteral("other.csv"));
    EXPECT_FALSE(document.writingLosesBytes(other));

    document.write(other);
    document.written(other);
    EXPECT_FALSE(document.writingLosesBytes(other));
    EXPECT_TRUE(document.writingLosesBytes(path));
    document.write(path);
    document.written(path);
    EXPECT_FALSE(document.writingLosesBytes(path));
}

TEST_F(TableDocumentTest, NewIsAnEmptyUntitledTableOfTheDesignSize)
{
    TableDocument document;
    ASSERT_TRUE(document.open(file("wide.csv", std::string("\xff\xfe"
                                                           "a\0;\0b\0\n\0",
                                                           10))));
    document.history().setCell(0, 0, "z");
    document.clear();
    EXPECT_TRUE(document.path().isEmpty());
    EXPECT_EQ(document.encoding().label(), "UTF-8");
    EXPECT_TRUE(document.fileLineBreak().empty());
    EXPECT_EQ(document.table().rowCount(), CellTable::DesignRowCount);
    EXPECT_EQ(document.table().colCount(), CellTable::DesignColCount);
    EXPECT_EQ(document.table().cell(0, 0), "");
    EXPECT_FALSE(document.isModified());
    EXPECT_FALSE(document.history().canUndo());
}

// The open started ahead is the open itself: the same rows, once; a second
// open of the file reads it again.
TEST_F(TableDocumentTest, AnOpenStartedAheadIsTakenOnce)
{
    const QString path = file("ahead.csv", "a|b\r\nc|d\r\n");
    TableDocument document;
    document.readAhead(std::make_unique<CsvReadAhead>(localPath(path)));
    ASSERT_TRUE(document.open(path));
    EXPECT_EQ(document.delimiter(), '|');
    EXPECT_EQ(document.table().cell(1, 1), "d");
    testfiles::writeBytes(localPath(path), "x;y\r\n");
    ASSERT_TRUE(document.open(path));
    EXPECT_EQ(document.delimiter(), ';');
    EXPECT_EQ(document.table().cell(1, 0), "y");
}

namespace {
// The file's time moved on by a second, as any later write by another
// program leaves it; a write within the clock's tick of the open could not
// be told by the file's status.
void laterTime(const QString& path)
{
    struct stat st {};
    ASSERT_EQ(::stat(localPath(path).c_str(), &st), 0);
    struct timespec times[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, localPath(path).c_str(), times, 0), 0);
}
} // namespace

// Each way another program changes the open file, with and without an edit
// in the table: the document sees it, keeps its table, and sees no change of
// its own save.
TEST_F(TableDocumentTest, SeesWhatAnotherProgramDidToItsFile)
{
    using Change = TableDocument::DiskChange;
    struct Case {
        const char* name;
        std::function<void(const QString&)> change;
        Change seen;
    };
    const std::string old = "a,b\r\nc,d\r\n";
    const Case cases[] = {
        {"untouched", [](const QString&) {}, Change::None},
        {"rewritten, same size",
         [](const QString& p) {
             testfiles::writeBytes(localPath(p), "x,y\r\nc,d\r\n");
             laterTime(p);
         },
         Change::Changed},
        {"appended", [&](const QString& p) { testfiles::writeBytes(localPath(p), old + "e,f\r\n"); }, Change::Changed},
        {"truncated", [](const QString& p) { testfiles::writeBytes(localPath(p), "a,b\r\n"); }, Change::Changed},
        {"emptied", [](const QString& p) { testfiles::writeBytes(localPath(p), ""); }, Change::Changed},
        {"deleted", [](const QString& p) { QFile::remove(p); }, Change::Removed},
        {"deleted and put back, same bytes",
         [&](const QString& p) {
             QFile::remove(p);
             testfiles::writeBytes(localPath(p), old);
         },
         Change::Changed},
    };
    for (const bool edited : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (edited ? ", edited" : ""));
            const QString path = file("open.csv", old);
            TableDocument document;
            ASSERT_TRUE(document.open(path));
            EXPECT_TRUE(document.fileIdentity().exists);
            if (edited)
                document.history().setCell(0, 0, "mine");
            c.change(path);
            EXPECT_EQ(document.diskChange(), c.seen);
            EXPECT_EQ(document.diskChangeBefore(path), c.seen);
            EXPECT_EQ(document.diskChangeBefore(dir.filePath("other.csv")), Change::None);
            EXPECT_EQ(document.table().cell(0, 0), edited ? "mine" : "a");
            EXPECT_EQ(document.isModified(), edited);

            // What the document writes itself is no change.
            document.save();
            EXPECT_EQ(document.diskChange(), Change::None);
            EXPECT_EQ(bytesOf(path), std::string(edited ? "mine" : "a") + ",b\r\nc,d\r\n");
            QFile::remove(path);
        }
}

TEST_F(TableDocumentTest, AChangeKeptOverIsNoChangeAnyMore)
{
    const QString path = file("open.csv", "a,b\r\n");
    TableDocument document;
    ASSERT_TRUE(document.open(path));
    testfiles::writeBytes(localPath(path), "a,b\r\nc,d\r\n");
    ASSERT_EQ(document.diskChange(), TableDocument::DiskChange::Changed);
    document.keepOverDiskChange();
    EXPECT_EQ(document.diskChange(), TableDocument::DiskChange::None);
    // Until the next change.
    testfiles::writeBytes(localPath(path), "a\r\n");
    EXPECT_EQ(document.diskChange(), TableDocument::DiskChange::Changed);
}

// Two documents on one file: each sees the other's save as a change, and a
// reopen makes the other's save the file it knows.
TEST_F(TableDocumentTest, TwoDocumentsOnOneFileSeeEachOthersSaves)
{
    const QString path = file("shared.csv", "a,b\r\n");
    TableDocument first, second;
    ASSERT_TRUE(first.open(path));
    ASSERT_TRUE(second.open(path));
    second.history().setCell(0, 0, "second");
    second.save();
    EXPECT_EQ(second.diskChange(), TableDocument::DiskChange::None);
    EXPECT_EQ(first.diskChange(), TableDocument::DiskChange::Changed);
    ASSERT_TRUE(first.reopen(first.encoding()));
    EXPECT_EQ(first.table().cell(0, 0), "second");
    EXPECT_EQ(first.diskChange(), TableDocument::DiskChange::None);
    first.save();
    EXPECT_EQ(second.diskChange(), TableDocument::DiskChange::Changed);
}

// A table without a file has nothing on disk to change; Save as gives it one.
TEST_F(TableDocumentTest, AnUntitledTableKnowsItsFileOnceSaved)
{
    TableDocument document;
    EXPECT_FALSE(document.fileIdentity().exists);
    EXPECT_EQ(document.diskChange(), TableDocument::DiskChange::None);
    const QString path = dir.filePath("new.csv");
    ASSERT_TRUE(document.saveAs(path, ',', DocumentEncoding()));
    EXPECT_EQ(document.fileIdentity(), statIdentity(localPath(path)));
    QFile::remove(path);
    EXPECT_EQ(document.diskChange(), TableDocument::DiskChange::Removed);
    document.clear();
    EXPECT_EQ(document.diskChange(), TableDocument::DiskChange::None);
}
