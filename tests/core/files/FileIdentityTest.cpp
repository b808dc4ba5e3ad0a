/*
 * Checks how a file's identity is taken and compared. statIdentity gives what the file system
 * says, hashIdentity adds a SHA-256 of the contents, and sameFile decides whether two identities
 * mean an unchanged file. Most tests work on real files in a temporary folder made anew for each
 * test; the central one changes a file between two identities to see whether the difference is
 * noticed.
 */
#include "base/TabrixError.h"
#include "base/WorkProgress.h"
#include "files/FileIdentity.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using testfiles::writeBytes;

namespace {

class FileIdentityTest : public ::testing::Test {
protected:
    std::string pathOf(const char* name) const { return dir_.filePath(name).toStdString(); }
    QTemporaryDir dir_;
};

// The identity expected when nothing is at the path: the path alone, with the other fields at
// their defaults.
FileIdentity absent(const std::string& path)
{
    FileIdentity id;
    id.path = path;
    return id;
}

// The identity's time put back on the file, as a program that keeps a
// file's time (cp -p, rsync, an unpacker) would.
void setModified(const std::string& path, const FileIdentity& id)
{
    // UTIME_OMIT leaves the access time as it is. The nanoseconds are split into seconds and a
    // rest: 1'500'000'000 becomes 1 and 500'000'000.
    struct timespec times[2] = {{0, UTIME_OMIT},
                                {id.modifiedNs / 1'000'000'000, id.modifiedNs % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(FileIdentityTest, StatusOfAFileAndOfNone)
{
    std::string path = pathOf("a.csv");
    EXPECT_EQ(statIdentity(path), absent(path));

    writeBytes(path, "a,b\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    FileIdentity id = statIdentity(path);
    EXPECT_TRUE(id.exists);
    EXPECT_EQ(id.path, path);
    EXPECT_EQ(id.size, 5u);
    EXPECT_EQ(id.modifiedNs, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec);
    EXPECT_EQ(id.device, st.st_dev);
    EXPECT_EQ(id.inode, st.st_ino);
    EXPECT_TRUE(id.digest.empty());
}

TEST_F(FileIdentityTest, DigestIsTheSha256OfEveryByte)
{
    struct Case { std::string bytes; const char* digest; };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Past the read buffer, so that the digest spans several reads.
        {std::string(3 << 20, 'a'), "6f850bc94ae6f7de14297c01616c36d712d22864497b28a63b81d776b035e656"},
    };
    std::string path = pathOf("a.csv");
    for (const Case& c : cases) {
        writeBytes(path, c.bytes);
        FileIdentity id = hashIdentity(path, WorkProgress::unwatched());
        EXPECT_EQ(id.digest, c.digest) << c.bytes.size() << " bytes";
        // Once the digest is copied over, the two ways of taking an identity must agree, so
        // hashing may not alter what the status reports.
        FileIdentity status = statIdentity(path);
        status.digest = id.digest;
        EXPECT_EQ(id, status);
    }
}

TEST_F(FileIdentityTest, NoFileHasNoDigest)
{
    std::string path = pathOf("gone.csv");
    EXPECT_EQ(hashIdentity(path, WorkProgress::unwatched()), absent(path));
    // Here the parent folder is missing too, which must count as no file and not as an error.
    EXPECT_EQ(hashIdentity(pathOf("gone.csv/x"), WorkProgress::unwatched()).exists, false);
}

TEST_F(FileIdentityTest, AFolderIsNotRead)
{
    std::string path = dir_.path().toStdString();
    FileIdentity id = hashIdentity(path, WorkProgress::unwatched());
    EXPECT_TRUE(id.exists);
    EXPECT_TRUE(id.digest.empty());
}

TEST_F(FileIdentityTest, AnUnreadableFileIsAnError)
{
    std::string path = pathOf("a.csv");
    testfiles::ownedFile(path, "a", 0);
    // The folder open to all, so that the file's own mode refuses.
    ASSERT_EQ(::chmod(dir_.path().toLocal8Bit().constData(), 0755), 0);
    // Comes after the file and folder are set up, because the refusal only shows for a user bound
    // by the mode bits; root could read the file anyway.
    testfiles::Unprivileged nobody;
    EXPECT_THROW(hashIdentity(path, WorkProgress::unwatched()), TabrixError);
}

TEST_F(FileIdentityTest, CancelStopsTheDigest)
{
    std::string path = pathOf("a.csv");
    writeBytes(path, std::string(3 << 20, 'x'));
    WorkProgress progress;
    // Cancelled before the start, so the call must throw and not return a digest of part of the
    // file.
    progress.requestCancel();
    EXPECT_THROW(hashIdentity(path, progress), WorkCancelled);
}

// Each way another program changes a file, and whether the identity taken
// before tells it.
TEST_F(FileIdentityTest, SameFileTellsEveryChange)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path, const FileIdentity& before)> change;
        bool same;
    };
    const std::string old = "a,b\r\nc,d\r\n";
    const Case cases[] = {
        {"untouched", [](const std::string&, const FileIdentity&) {}, true},
        {"appended", [](const std::string& p, const FileIdentity&) { writeBytes(p, "a,b\r\nc,d\r\ne,f\r\n"); }, false},
        {"truncated", [](const std::string& p, const FileIdentity&) { writeBytes(p, "a,b\r\n"); }, false},
        {"deleted", [](const std::string& p, const FileIdentity&) { std::remove(p.c_str()); }, false},
        {"same size, time kept",
         [](const std::string& p, const FileIdentity& before) {
             // Ten bytes, as before, and the old time is put back, so the digest has to give the
             // change away.
             writeBytes(p, "x,y\r\nc,d\r\n");
             setModified(p, before);
         },
         false},
        {"renamed over with the same bytes and time",
         [](const std::string& p, const FileIdentity& before) {
             // Both files exist at once, so their inodes differ. After the rename the size, time
             // and digest match the old ones, and the inode is what tells the files apart.
             std::string other = p + ".new";
             writeBytes(other, "a,b\r\nc,d\r\n");
             setModified(other, before);
             ASSERT_EQ(std::rename(other.c_str(), p.c_str()), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = pathOf("a.csv");
        writeBytes(path, old);
        FileIdentity before = hashIdentity(path, WorkProgress::unwatched());
        c.change(path, before);
        EXPECT_EQ(sameFile(before, hashIdentity(path, WorkProgress::unwatched())), c.same);
        // The next case starts from a new file. After the deleted case there is nothing to remove,
        // and the failure is ignored.
        std::remove(path.c_str());
    }
}

// A digest missing on one side is left out of the comparison, whichever argument lacks it, so a
// plain status can be compared with a hashed identity. Two absent files count as the same even
// under different paths, but an absent one is not the same as one that exists.
TEST_F(FileIdentityTest, DigestsCountOnlyWhenBothHaveOne)
{
    FileIdentity a{"a.csv", true, 3, 1, 2, 3, "00"};
    FileIdentity b = a;
    b.digest = "11";
    EXPECT_FALSE(sameFile(a, b));
    b.digest.clear();
    EXPECT_TRUE(sameFile(a, b));
    EXPECT_TRUE(sameFile(b, a));
    EXPECT_TRUE(sameFile(absent("a.csv"), absent("b.csv")));
    EXPECT_FALSE(sameFile(absent("a.csv"), a));
}

} // namespace
