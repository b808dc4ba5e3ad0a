#include "SafeFileWriter.h"
#include "TabrixError.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testfiles::Nobody;
using testfiles::ownedFile;
using testfiles::readBytes;
using testfiles::Unprivileged;
using testfiles::writeBytes;

namespace {

const std::string OldBytes = "old,content\r\n";

// More than the writer buffers, so that the bytes go through the thread
// that writes behind.
std::string newBytes()
{
    std::string bytes;
    for (int i = 0; bytes.size() < (std::size_t{5} << 19); ++i)
        bytes += "row " + std::to_string(i) + ",\"a, b\",x\r\n";
    return bytes;
}

// What a user can see of one entry of a folder: its kind, its bytes (a
// link's text for a symbolic link), mode, owner, group, link count and node.
struct Entry {
    char kind;
    std::string bytes;
    mode_t mode;
    uid_t uid;
    gid_t gid;
    nlink_t links;
    ino_t node;

    auto seen() const { return std::tie(kind, bytes, mode, uid, gid, links); }
    bool operator==(const Entry& o) const { return seen() == o.seen() && node == o.node; }
};

void PrintTo(const Entry& e, std::ostream* out)
{
    *out << e.kind << " mode " << std::oct << e.mode << std::dec << " owner " << e.uid << ':' << e.gid
         << " links " << e.links << " node " << e.node << " bytes " << e.bytes.size() << " \""
         << e.bytes.substr(0, 20) << '"';
}

// Calls f(name, path, lstat) for every entry under the folder, by its name
// relative to the folder; symbolic links are not followed.
void forEachEntry(const std::string& folder,
                  const std::function<void(const std::string&, const std::string&, const struct stat&)>& f,
                  const std::string& under = {})
{
    for (const auto& item : std::filesystem::directory_iterator(folder + "/" + under)) {
        const std::string name = under + item.path().filename().string();
        const std::string path = folder + "/" + name;
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        f(name, path, st);
        if (S_ISDIR(st.st_mode))
            forEachEntry(folder, f, name + "/");
    }
}

// Every entry under the folder, by its name relative to the folder.
std::map<std::string, Entry> snapshot(const std::string& folder)
{
    std::map<std::string, Entry> entries;
    forEachEntry(folder, [&](const std::string& name, const std::string& path, const struct stat& st) {
        Entry e{'?', {}, st.st_mode & 07777, st.st_uid, st.st_gid, st.st_nlink, st.st_ino};
        if (S_ISLNK(st.st_mode)) {
            e.kind = 'l';
            e.bytes = std::filesystem::read_symlink(path).string();
        } else if (S_ISDIR(st.st_mode)) {
            e.kind = 'd';
        } else if (S_ISREG(st.st_mode)) {
            e.kind = 'f';
            e.bytes = readBytes(path);
        }
        entries[name] = e;
    });
    return entries;
}

void makeFolder(const std::string& path, mode_t mode)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

struct SaveCase {
    const char* name;
    // Sets the files up in the folder and gives the path to write.
    std::function<std::string(const std::string& folder)> prepare;
    // The names (relative to the folder) that show the new bytes after a save.
    std::vector<std::string> rewritten;
    // Written by a user without the administrator's rights.
    bool unprivileged = true;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

const SaveCase SaveCases[] = {
    {"NewFile", [](const std::string& f) { return f + "/new.csv"; }, {"new.csv"}},
    {"PlainFileKeepsItsMode",
     [](const std::string& f) {
         ownedFile(f + "/a.csv", OldBytes, 0640);
         return f + "/a.csv";
     },
     {"a.csv"}},
    // The administrator saving a user's file leaves it the user's.
    {"OwnerAndGroupKeptForTheAdministrator",
     [](const std::string& f) {
         ownedFile(f + "/a.csv", OldBytes, 0604);
         return f + "/a.csv";
     },
     {"a.csv"},
     false},
    // Writable through its group; a rename would hand the file to the saver.
    {"SharedFileOfAnotherOwnerKeepsItsOwner",
     [](const std::string& f) {
         writeBytes(f + "/a.csv", OldBytes);
         if (::geteuid() == 0) {
             EXPECT_EQ(::chown((f + "/a.csv").c_str(), 0, ::getegid()), 0);
         }
         EXPECT_EQ(::chmod((f + "/a.csv").c_str(), 0664), 0);
         return f + "/a.csv";
     },
     {"a.csv"}},
    {"SymbolicLinkStaysALink",
     [](const std::string& f) {
         makeFolder(f + "/data", 0777);
         ownedFile(f + "/data/real.csv", OldBytes, 0644);
         EXPECT_EQ(::symlink("data/real.csv", (f + "/link.csv").c_str()), 0);
         return f + "/link.csv";
     },
     {"data/real.csv"}},
    {"ChainOfLinksToALinkInAnotherFolder",
     [](const std::string& f) {
         makeFolder(f + "/data", 0777);
         ownedFile(f + "/data/real.csv", OldBytes, 0644);
         EXPECT_EQ(::symlink("real.csv", (f + "/data/inner.csv").c_str()), 0);
         EXPECT_EQ(::symlink((f + "/data/inner.csv").c_str(), (f + "/outer.csv").c_str()), 0);
         return f + "/outer.csv";
     },
     {"data/real.csv"}},
    {"LinkToNothingCreatesItsFile",
     [](const std::string& f) {
         EXPECT_EQ(::symlink("made.csv", (f + "/link.csv").c_str()), 0);
         return f + "/link.csv";
     },
     {"made.csv"}},
    {"HardLinksAllShowTheNewContent",
     [](const std::string& f) {
         makeFolder(f + "/other", 0777);
         ownedFile(f + "/a.csv", OldBytes, 0644);
         EXPECT_EQ(::link((f + "/a.csv").c_str(), (f + "/b.csv").c_str()), 0);
         EXPECT_EQ(::link((f + "/a.csv").c_str(), (f + "/other/c.csv").c_str()), 0);
         return f + "/b.csv";
     },
     {"a.csv", "b.csv", "other/c.csv"}},
    {"FolderWithoutWriteAccessWritesTheFileInPlace",
     [](const std::string& f) {
         makeFolder(f + "/locked", 0777);
         ownedFile(f + "/locked/a.csv", OldBytes, 0600);
         EXPECT_EQ(::chmod((f + "/locked").c_str(), 0555), 0);
         return f + "/locked/a.csv";
     },
     {"locked/a.csv"}},
};

class SafeFileWriterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString();
        // Others may work in the folder as they may in a shared one.
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    }

    void TearDown() override
    {
        if (mounted)
            ::umount2(folder.c_str(), MNT_DETACH);
        // Root may remove what it locked, but only from a folder it may write.
        forEachEntry(folder, [](const std::string&, const std::string& path, const struct stat& st) {
            if (S_ISDIR(st.st_mode))
                ::chmod(path.c_str(), 0777);
        });
    }

    // A small file system of its own for the folder, so that it can be
    // filled; false where the machine does not let a test mount one.
    bool mountSmallDisk()
    {
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=262144,mode=0777") != 0)
            return false;
        mounted = true;
        return true;
    }

    // Fills the folder's disk to the last byte.
    void fill()
    {
        int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }

    // Writes the bytes and commits, as the case's user; the error's text, or
    // empty when it succeeded.
    std::string save(const std::string& path, const std::string& bytes, bool unprivileged = true)
    {
        std::optional<Unprivileged> as;
        if (unprivileged)
            as.emplace();
        try {
            SafeFileWriter out(path);
            out.write(bytes);
            out.commit();
            return {};
        } catch (const TabrixError& error) {
            return error.what();
        }
    }

    QTemporaryDir dir;
    std::string folder;
    bool mounted = false;
};

class SafeFileWriterCases : public SafeFileWriterTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SafeFileWriterCases, SaveChangesOnlyTheBytesOfEveryNameOfTheFile)
{
    const std::string path = GetParam().prepare(folder);
    auto expected = snapshot(folder);
    const std::string bytes = newBytes();

    ASSERT_EQ(save(path, bytes, GetParam().unprivileged), "");

    auto after = snapshot(folder);
    mode_t mask = ::umask(0);
    ::umask(mask);
    for (const std::string& name : GetParam().rewritten) {
        auto made = after.find(name);
        ASSERT_NE(made, after.end()) << name;
        if (auto old = expected.find(name); old != expected.end()) {
            old->second.bytes = bytes;
        } else {
            // A new file: the usual mode, the saver's own.
            EXPECT_EQ(made->second.mode, 0666 & ~mask);
            EXPECT_EQ(made->second.uid, GetParam().unprivileged && ::geteuid() == 0 ? Nobody : ::geteuid());
            expected[name] = made->second;
            expected[name].bytes = bytes;
        }
    }
    ASSERT_EQ(after.size(), expected.size()) << "an entry came or went";
    for (const auto& [name, entry] : expected) {
        ASSERT_TRUE(after.count(name)) << name;
        EXPECT_EQ(after[name].seen(), entry.seen()) << name;
    }
}

TEST_P(SafeFileWriterCases, AbandonedSaveLeavesEverythingAsItWas)
{
    const std::string path = GetParam().prepare(folder);
    const auto before = snapshot(folder);
    {
        Unprivileged as;
        SafeFileWriter out(path);
        out.write(newBytes());
    }
    EXPECT_EQ(snapshot(folder), before);
}

// A kill in the middle of a save leaves the old file and no temporary one.
TEST_P(SafeFileWriterCases, KilledSaveLeavesEverythingAsItWas)
{
    const std::string path = GetParam().prepare(folder);
    const auto before = snapshot(folder);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Unprivileged as;
        SafeFileWriter out(path);
        out.write(newBytes());
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(snapshot(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Files, SafeFileWriterCases, testing::ValuesIn(SaveCases),
                         [](const testing::TestParamInfo<SaveCase>& info) { return info.param.name; });

// Every way of saving meets a full disk before it changes a byte.
TEST_P(SafeFileWriterCases, FullDiskLeavesEverythingAsItWas)
{
    if (!mountSmallDisk())
        GTEST_SKIP() << "this machine lets no test mount a file system";
    const std::string path = GetParam().prepare(folder);
    fill();
    const auto before = snapshot(folder);
    EXPECT_EQ(save(path, newBytes(), GetParam().unprivileged), "Stream write error");
    EXPECT_EQ(snapshot(folder), before);
}

struct RefusedCase {
    const char* name;
    std::function<std::string(const std::string& folder)> prepare;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

const RefusedCase RefusedCases[] = {
    {"ReadOnlyFile",
     [](const std::string& f) {
         ownedFile(f + "/a.csv", OldBytes, 0444);
         return f + "/a.csv";
     }},
    {"ReadOnlyFileThroughALink",
     [](const std::string& f) {
         ownedFile(f + "/a.csv", OldBytes, 0444);
         EXPECT_EQ(::symlink("a.csv", (f + "/link.csv").c_str()), 0);
         return f + "/link.csv";
     }},
    {"ReadOnlyFileWithHardLinks",
     [](const std::string& f) {
         ownedFile(f + "/a.csv", OldBytes, 0444);
         EXPECT_EQ(::link((f + "/a.csv").c_str(), (f + "/b.csv").c_str()), 0);
         return f + "/a.csv";
     }},
    {"ReadOnlyFileInAFolderWithoutWriteAccess",
     [](const std::string& f) {
         makeFolder(f + "/locked", 0777);
         ownedFile(f + "/locked/a.csv", OldBytes, 0444);
         EXPECT_EQ(::chmod((f + "/locked").c_str(), 0555), 0);
         return f + "/locked/a.csv";
     }},
    {"FileOfAnotherUser",
     [](const std::string& f) {
         writeBytes(f + "/a.csv", OldBytes);
         EXPECT_EQ(::chmod((f + "/a.csv").c_str(), 0644), 0);
         return f + "/a.csv";
     }},
};

class SafeFileWriterRefusal : public SafeFileWriterTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(SafeFileWriterRefusal, FileTheUserMayNotWriteIsLeftAsItWas)
{
    if (::geteuid() != 0 && std::string(GetParam().name) == "FileOfAnotherUser")
        GTEST_SKIP() << "needs a file of another user";
    const std::string path = GetParam().prepare(folder);
    const auto before = snapshot(folder);
    EXPECT_EQ(save(path, newBytes()), "Cannot create file \"" + path + "\". Permission denied");
    EXPECT_EQ(snapshot(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Files, SafeFileWriterRefusal, testing::ValuesIn(RefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(SafeFileWriterTest, LinksInACircleAreRefused)
{
    ASSERT_EQ(::symlink("b", (folder + "/a").c_str()), 0);
    ASSERT_EQ(::symlink("a", (folder + "/b").c_str()), 0);
    const auto before = snapshot(folder);
    EXPECT_EQ(save(folder + "/a", "x"),
              "Cannot create file \"" + folder + "/a\". Too many levels of symbolic links");
    EXPECT_EQ(snapshot(folder), before);
}

} // namespace
