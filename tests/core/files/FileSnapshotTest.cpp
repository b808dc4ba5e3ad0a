#include "base/TabrixError.h"
#include "files/ByteStream.h"
#include "files/FileSnapshot.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <sys/statvfs.h>
#include <unistd.h>

using testfiles::writeBytes;

namespace {

class FileSnapshotTest : public ::testing::Test {
protected:
    std::string file(const std::string& bytes)
    {
        const std::string path = dir_.filePath("data.csv").toStdString();
        writeBytes(path, bytes);
        return path;
    }
    QTemporaryDir dir_;
};

const std::string Original = "first;row\r\nsecond;row\r\n";

// What another program does to the file while its copy is made, before the
// reader has landed a byte of it.
struct Change {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::string after;
};

TEST_F(FileSnapshotTest, AFileChangedWhileItLandsIsCopiedAndReadAgain)
{
    const Change changes[] = {
        {"truncated", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 5), 0); }, "first"},
        {"shortened", [](const std::string& path) { writeBytes(path, "short\r\n"); }, "short\r\n"},
        {"appended to", [](const std::string& path) { writeBytes(path, Original + "third;row\r\n"); },
         Original + "third;row\r\n"},
        {"rewritten", [](const std::string& path) { writeBytes(path, "FIRST;ROW\r\nSECOND;ROW\r\n"); },
         "FIRST;ROW\r\nSECOND;ROW\r\n"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const std::string path = file(Original);
        FileInputStream opened(path);
        int tries = 0;
        std::string seen;
        const auto snapshot =
            FileSnapshot::take(opened, path, WorkProgress::unwatched(), [&](FileSnapshot& copy) {
                if (tries++ == 0)
                    change.make(path);
                copy.land(0, copy.bytes().size());
                seen = std::string(copy.bytes());
            });
        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(tries, 2);
        EXPECT_EQ(snapshot->bytes(), change.after);
        EXPECT_EQ(seen, change.after);
        // Later changes leave the copy as it was.
        writeBytes(path, "");
        EXPECT_EQ(snapshot->bytes(), change.after);
    }
}

TEST_F(FileSnapshotTest, AFileThatNeverHoldsStillIsRefused)
{
    const std::string path = file(Original);
    FileInputStream opened(path);
    int tries = 0;
    try {
        FileSnapshot::take(opened, path, WorkProgress::unwatched(), [&](FileSnapshot& copy) {
            ++tries;
            copy.land(0, copy.bytes().size());
            writeBytes(path, std::string(static_cast<std::size_t>(tries) + Original.size(), char('a' + tries)));
        });
        ADD_FAILURE() << "a file that never held still was copied";
    } catch (const TabrixError& error) {
        EXPECT_STREQ(error.what(), TabrixError::streamRead().what());
    }
    EXPECT_EQ(tries, 3);
}

// A log being written: another program appends to it during every copy.
// The last copy is taken, as many of the file's first bytes as it had when
// that copy began; a file rewritten in place as it grows still never holds
// still.
TEST_F(FileSnapshotTest, AFileOnlyAppendedToOpensAsItWasWhenItsLastCopyBegan)
{
    for (const bool rewritten : {false, true}) {
        SCOPED_TRACE(rewritten ? "rewritten as it grows" : "appended to");
        const std::string path = file(Original);
        FileInputStream opened(path);
        int tries = 0;
        std::string atLastCopy;
        std::shared_ptr<const FileSnapshot> snapshot;
        try {
            snapshot = FileSnapshot::take(opened, path, WorkProgress::unwatched(), [&](FileSnapshot& copy) {
                ++tries;
                copy.land(0, copy.bytes().size());
                atLastCopy = std::string(copy.bytes());
                if (rewritten)
                    writeBytes(path, std::string(atLastCopy.size() + 5, char('a' + tries)));
                else
                    std::ofstream(path, std::ios::app | std::ios::binary) << "more;row\r\n";
            });
        } catch (const TabrixError& error) {
            EXPECT_STREQ(error.what(), TabrixError::streamRead().what());
        }
        EXPECT_EQ(tries, 3);
        ASSERT_EQ(snapshot != nullptr, !rewritten);
        if (snapshot)
            EXPECT_EQ(snapshot->bytes(), atLastCopy);
    }
}

// Pieces landed by their readers in any order make the whole copy; a copy
// with bytes that never landed is no copy of the file.
TEST_F(FileSnapshotTest, EveryByteMustLand)
{
    std::string bytes;
    for (int r = 0; bytes.size() < (std::size_t{5} << 20); ++r)
        bytes += std::to_string(r) + ";row\r\n";
    const std::string path = file(bytes);
    FileInputStream opened(path);
    const std::size_t third = bytes.size() / 3;
    const auto snapshot = FileSnapshot::take(opened, path, WorkProgress::unwatched(), [&](FileSnapshot& copy) {
        copy.land(2 * third, bytes.size());
        copy.land(0, third);
        copy.land(third, 2 * third);
    });
    ASSERT_NE(snapshot, nullptr);
    EXPECT_TRUE(snapshot->bytes() == bytes);

    EXPECT_THROW(FileSnapshot::take(opened, path, WorkProgress::unwatched(),
                                    [&](FileSnapshot& copy) { copy.land(0, third); }),
                 TabrixError);
}

TEST_F(FileSnapshotTest, ACancelStopsTheCopy)
{
    const std::string path = file(Original);
    FileInputStream opened(path);
    WorkProgress progress;
    progress.requestCancel();
    bool read = false;
    EXPECT_THROW(FileSnapshot::take(opened, path, progress, [&](FileSnapshot&) { read = true; }), WorkCancelled);
    EXPECT_FALSE(read);
}

} // namespace

// A copy that would leave its file system nearly full is not made: the
// caller holds the rows in memory, and other programs keep their room. The
// file is sparse, so that it costs nothing itself, and the refusal comes
// before a block of the copy is set aside.
TEST_F(FileSnapshotTest, NoCopyLeavesItsFileSystemWithoutRoomForOtherPrograms)
{
    const std::string path = file("a,b\n");
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(path.c_str(), &fs), 0);
    const std::uint64_t total = std::uint64_t{fs.f_blocks} * fs.f_frsize;
    const std::uint64_t free = std::uint64_t{fs.f_bavail} * fs.f_frsize;
    const std::uint64_t leave = std::min<std::uint64_t>(total / 10, std::uint64_t{2} << 30);
    {
        FileInputStream small(path);
        EXPECT_NE(FileSnapshot::take(small, path), nullptr);
    }
    if (free <= leave / 2)
        GTEST_SKIP() << "the file system is fuller than the room a copy leaves";
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(free - leave / 2)), 0);
    FileInputStream large(path);
    bool read = false;
    EXPECT_EQ(FileSnapshot::take(large, path, WorkProgress::unwatched(), [&](FileSnapshot&) { read = true; }),
              nullptr);
    EXPECT_FALSE(read);
}
