#include "base/TabrixError.h"
#include "csv/CsvLoading.h"
#include "CsvTestSupport.h"
#include "files/SafeFileWriter.h"
#include "table/CellTable.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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
    // Sets the files up in the folder, the file to write holding `old`, and
    // gives the path to write.
    std::function<std::string(const std::string& folder, const std::string& old)> prepare;
    // The names (relative to the folder) that show the new bytes after a save.
    std::vector<std::string> rewritten;
    // Written by a user without the administrator's rights.
    bool unprivileged = true;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

const SaveCase SaveCases[] = {
    {"NewFile", [](const std::string& f, const std::string& old) { return f + "/new.csv"; }, {"new.csv"}},
    {"PlainFileKeepsItsMode",
     [](const std::string& f, const std::string& old) {
         ownedFile(f + "/a.csv", old, 0640);
         return f + "/a.csv";
     },
     {"a.csv"}},
    // The administrator saving a user's file leaves it the user's.
    {"OwnerAndGroupKeptForTheAdministrator",
     [](const std::string& f, const std::string& old) {
         ownedFile(f + "/a.csv", old, 0604);
         return f + "/a.csv";
     },
     {"a.csv"},
     false},
    // Writable through its group; a rename would hand the file to the saver.
    {"SharedFileOfAnotherOwnerKeepsItsOwner",
     [](const std::string& f, const std::string& old) {
         writeBytes(f + "/a.csv", old);
         if (::geteuid() == 0) {
             EXPECT_EQ(::chown((f + "/a.csv").c_str(), 0, ::getegid()), 0);
         }
         EXPECT_EQ(::chmod((f + "/a.csv").c_str(), 0664), 0);
         return f + "/a.csv";
     },
     {"a.csv"}},
    {"SymbolicLinkStaysALink",
     [](const std::string& f, const std::string& old) {
         makeFolder(f + "/data", 0777);
         ownedFile(f + "/data/real.csv", old, 0644);
         EXPECT_EQ(::symlink("data/real.csv", (f + "/link.csv").c_str()), 0);
         return f + "/link.csv";
     },
     {"data/real.csv"}},
    {"ChainOfLinksToALinkInAnotherFolder",
     [](const std::string& f, const std::string& old) {
         makeFolder(f + "/data", 0777);
         ownedFile(f + "/data/real.csv", old, 0644);
         EXPECT_EQ(::symlink("real.csv", (f + "/data/inner.csv").c_str()), 0);
         EXPECT_EQ(::symlink((f + "/data/inner.csv").c_str(), (f + "/outer.csv").c_str()), 0);
         return f + "/outer.csv";
     },
     {"data/real.csv"}},
    {"LinkToNothingCreatesItsFile",
     [](const std::string& f, const std::string& old) {
         EXPECT_EQ(::symlink("made.csv", (f + "/link.csv").c_str()), 0);
         return f + "/link.csv";
     },
     {"made.csv"}},
    {"HardLinksAllShowTheNewContent",
     [](const std::string& f, const std::string& old) {
         makeFolder(f + "/other", 0777);
         ownedFile(f + "/a.csv", old, 0644);
         EXPECT_EQ(::link((f + "/a.csv").c_str(), (f + "/b.csv").c_str()), 0);
         EXPECT_EQ(::link((f + "/a.csv").c_str(), (f + "/other/c.csv").c_str()), 0);
         return f + "/b.csv";
     },
     {"a.csv", "b.csv", "other/c.csv"}},
    {"FolderWithoutWriteAccessWritesTheFileInPlace",
     [](const std::string& f, const std::string& old) {
         makeFolder(f + "/locked", 0777);
         ownedFile(f + "/locked/a.csv", old, 0600);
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

// The kept copies are shared by every process on the machine: a test that
// counts the copies its kills leave holds this lock, so that tests run side
// by side do not take each other's copies.
class KeptCopiesLock {
public:
    KeptCopiesLock() : fd_(::open("/var/tmp/tabrix-tests-kept-copies.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~KeptCopiesLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    KeptCopiesLock(const KeptCopiesLock&) = delete;
    KeptCopiesLock& operator=(const KeptCopiesLock&) = delete;

private:
    int fd_;
};

class SafeFileWriterCases : public SafeFileWriterTest, public testing::WithParamInterface<SaveCase> {
protected:
    // A save in place keeps the old content for a moment in the machine's
    // shared folder of kept copies: the test that counts those copies must
    // not find it there, so every other save in place holds its lock too.
    void SetUp() override
    {
        SafeFileWriterTest::SetUp();
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        if (std::string_view(GetParam().name) == "FolderWithoutWriteAccessWritesTheFileInPlace" &&
            test.rfind("KillAtEveryStep", 0) != 0)
            keptCopies_.emplace();
    }

private:
    std::optional<KeptCopiesLock> keptCopies_;
};

TEST_P(SafeFileWriterCases, SaveChangesOnlyTheBytesOfEveryNameOfTheFile)
{
    const std::string path = GetParam().prepare(folder, OldBytes);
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
    const std::string path = GetParam().prepare(folder, OldBytes);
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
    const std::string path = GetParam().prepare(folder, OldBytes);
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
    const std::string path = GetParam().prepare(folder, OldBytes);
    fill();
    const auto before = snapshot(folder);
    EXPECT_EQ(save(path, newBytes(), GetParam().unprivileged), "Stream write error. No space left on device");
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

// Old content of more than one part of an in-place overwrite, each line
// distinct, so that a mix of old and new bytes passes for neither.
std::string largeOldBytes()
{
    std::string bytes;
    for (int i = 0; bytes.size() < (std::size_t{3} << 20); ++i)
        bytes += "old " + std::to_string(i) + "\n";
    return bytes;
}

constexpr char KeptCopies[] = "/var/tmp";

// The recovery copies in the folder where an in-place write keeps them when
// the file's own folder takes no new name.
std::set<std::string> keptCopies()
{
    std::set<std::string> names;
    for (const std::string& name : testfiles::folderEntries(KeptCopies))
        if (name.rfind("tabrix-old-", 0) == 0)
            names.insert(name);
    return names;
}

// In the forked child: the number of steps it lives through.
int stepsToLive = 0;

void dieAtStep(SafeFileWriter::Step)
{
    if (--stepsToLive == 0)
        ::raise(SIGKILL);
}

// A kill between any two steps of a commit, an in-place overwrite cut after
// any of its parts included, leaves every name of the file with the old
// content or the new one; where the file itself is torn, the old content is
// whole in a recovery copy. Links, owner and mode stay.
TEST_P(SafeFileWriterCases, KillAtEveryStepOfTheCommitLeavesTheOldOrTheNewContent)
{
#ifdef __SANITIZE_THREAD__
    // ThreadSanitizer loses track of thread ids across dozens of forks in one
    // test ("dup thread with used id") and ends the child itself. The kills
    // are checked in the plain and the AddressSanitizer runs; the writer's
    // own thread is checked by the other tests here.
    GTEST_SKIP() << "ThreadSanitizer cannot follow the writer thread through repeated forks";
#endif
    const KeptCopiesLock onlyTestCountingCopies;
    const std::string old = largeOldBytes();
    const std::string bytes = newBytes();
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 100) << "the commit never ends";
        SCOPED_TRACE("killed at step " + std::to_string(step));
        const std::string at = folder + "/" + std::to_string(step);
        makeFolder(at, 0777);
        const std::string path = GetParam().prepare(at, old);
        const auto before = snapshot(at);
        const auto copiesBefore = keptCopies();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::optional<Unprivileged> as;
            if (GetParam().unprivileged)
                as.emplace();
            stepsToLive = step;
            SafeFileWriter::observeSteps(dieAtStep);
            SafeFileWriter out(path);
            out.write(bytes);
            out.commit();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool finished = WIFEXITED(status);
        ASSERT_TRUE(finished ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == SIGKILL);

        auto after = snapshot(at);
        std::vector<std::string> recovered;
        for (auto e = after.begin(); e != after.end();) {
            if (e->first.find(".tabrix-old-") != std::string::npos && !before.count(e->first)) {
                recovered.push_back(e->second.bytes);
                e = after.erase(e);
            } else {
                ++e;
            }
        }
        for (const std::string& name : keptCopies()) {
            if (copiesBefore.count(name))
                continue;
            const std::string copy = std::string(KeptCopies) + "/" + name;
            recovered.push_back(readBytes(copy));
            ::unlink(copy.c_str());
        }

        const std::vector<std::string>& names = GetParam().rewritten;
        const bool made = after.count(names.front()) > 0;
        const std::string shown = made ? after[names.front()].bytes : "";
        for (const std::string& name : names) {
            ASSERT_EQ(after.count(name) > 0, made) << name;
            if (made) {
                EXPECT_EQ(after[name].bytes, shown) << name << ": every link shows the same content";
            }
        }
        const bool whole = shown == bytes || (before.count(names.front()) ? shown == old : !made);
        const bool oldRecovered = std::find(recovered.begin(), recovered.end(), old) != recovered.end();
        EXPECT_TRUE(whole || oldRecovered) << "neither the old nor the new content is found";
        for (const std::string& copy : recovered) {
            EXPECT_EQ(copy, old) << "a recovery copy holds the old content whole";
        }
        for (const auto& [name, entry] : before) {
            ASSERT_TRUE(after.count(name)) << name;
            Entry expected = entry;
            if (std::find(names.begin(), names.end(), name) != names.end())
                expected.bytes = shown;
            EXPECT_EQ(after[name].seen(), expected.seen()) << name;
        }
        EXPECT_EQ(after.size(), before.size() + (made && !before.count(names.front()) ? 1 : 0))
            << "an entry came or went";
        if (finished) {
            EXPECT_EQ(shown, bytes);
            EXPECT_TRUE(recovered.empty()) << "a finished save leaves no recovery copy";
            break;
        }
    }
}

std::vector<SafeFileWriter::Step> stepsSeen;

void recordStep(SafeFileWriter::Step step) { stepsSeen.push_back(step); }

// A power cut after a save was reported must not take the save back: what
// the commit renamed has its folder synced after the rename, and what it
// overwrote is synced before its recovery copy goes.
TEST_P(SafeFileWriterCases, SavedContentAndItsNameAreOnTheDiskWhenCommitReturns)
{
    using S = SafeFileWriter::Step;
    const std::string path = GetParam().prepare(folder, OldBytes);
    stepsSeen.clear();
    SafeFileWriter::observeSteps(recordStep);
    const std::string error = save(path, newBytes(), GetParam().unprivileged);
    SafeFileWriter::observeSteps(nullptr);
    ASSERT_EQ(error, "");
    const std::vector<S> replaced{S::ContentSynced, S::Renamed, S::FolderSynced};
    if (stepsSeen == replaced)
        return;
    // In place: the recovery copy and its name on the disk before the first
    // part is written, the target synced before the copy goes.
    ASSERT_GE(stepsSeen.size(), 6u);
    EXPECT_EQ(std::vector<S>(stepsSeen.begin(), stepsSeen.begin() + 3),
              (std::vector<S>{S::ContentSynced, S::FolderSynced, S::RecoveryCopySynced}));
    for (auto s = stepsSeen.begin() + 3; s != stepsSeen.end() - 2; ++s)
        EXPECT_EQ(*s, S::PartWritten);
    EXPECT_EQ(std::vector<S>(stepsSeen.end() - 2, stepsSeen.end()),
              (std::vector<S>{S::TargetSynced, S::RecoveryCopyRemoved}));
}

// The ACL as the system stores it in system.posix_acl_access: a version,
// then entries of tag, permission and id, sorted by tag. The owner may read
// and write, `reader` may read, nobody else may.
std::string aclLetting(uid_t reader)
{
    struct AclEntry {
        std::uint16_t tag, permission;
        std::uint32_t id;
    };
    constexpr std::uint32_t Version = 2, NoId = ~0u;
    std::string acl(reinterpret_cast<const char*>(&Version), sizeof Version);
    for (AclEntry e : {AclEntry{0x01, 6, NoId}, AclEntry{0x02, 4, reader}, AclEntry{0x04, 0, NoId},
                       AclEntry{0x10, 4, NoId}, AclEntry{0x20, 0, NoId}})
        acl.append(reinterpret_cast<const char*>(&e), sizeof e);
    return acl;
}

std::string attribute(const std::string& path, const char* name)
{
    std::string value(4096, '\0');
    ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    value.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return value;
}

// A file shared with another user through its ACL stays shared after a
// save, and keeps the attributes that other programs gave it.
TEST_F(SafeFileWriterTest, AclAndExtendedAttributesAreKept)
{
    constexpr uid_t Reader = 12345;
    const std::string acl = aclLetting(Reader);
    for (bool unprivileged : {true, false}) {
        SCOPED_TRACE(unprivileged ? "saved by its owner" : "saved by the administrator");
        const std::string path = folder + "/shared.csv";
        ownedFile(path, OldBytes, 0640);
        if (::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
            ::setxattr(path.c_str(), "user.origin", "survey", 6, 0) != 0)
            GTEST_SKIP() << "this file system keeps no ACL or user attributes";

        ASSERT_EQ(save(path, "new,content\r\n", unprivileged), "");

        EXPECT_EQ(readBytes(path), "new,content\r\n");
        EXPECT_EQ(attribute(path, "system.posix_acl_access"), acl);
        EXPECT_EQ(attribute(path, "user.origin"), "survey");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        if (::geteuid() == 0) {
            ASSERT_EQ(::seteuid(Reader), 0);
            int fd = ::open(path.c_str(), O_RDONLY);
            EXPECT_GE(fd, 0) << "the user the ACL lets read cannot";
            if (fd >= 0)
                ::close(fd);
            ASSERT_EQ(::seteuid(0), 0);
        }
        ::unlink(path.c_str());
    }
}

struct SpecialCase {
    const char* name;
    // Makes the file at the path; gives a descriptor to close after, or -1.
    std::function<int(const std::string& path)> make;
    const char* reason;
};

void PrintTo(const SpecialCase& c, std::ostream* out) { *out << c.name; }

const SpecialCase SpecialCases[] = {
    // Opening it to write would wait for a reader that never comes.
    {"PipeWithoutAReader",
     [](const std::string& path) {
         EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
         return -1;
     },
     "Operation not supported"},
    {"PipeWithAReader",
     [](const std::string& path) {
         EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
         return ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
     },
     "Operation not supported"},
    {"Socket",
     [](const std::string& path) {
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         return fd;
     },
     "Operation not supported"},
    {"Folder",
     [](const std::string& path) {
         EXPECT_EQ(::mkdir(path.c_str(), 0777), 0);
         return -1;
     },
     "Is a directory"},
};

class SafeFileWriterSpecialFiles : public SafeFileWriterTest,
                                   public testing::WithParamInterface<SpecialCase> {
protected:
    void TearDown() override
    {
        if (fd_ >= 0)
            ::close(fd_);
        SafeFileWriterTest::TearDown();
    }
    int fd_ = -1;
};

// A name that is no regular file is refused at once, to write and to read,
// directly and through a link; nothing waits and nothing changes.
TEST_P(SafeFileWriterSpecialFiles, AreRefusedWithoutWaiting)
{
    const std::string path = folder + "/special";
    fd_ = GetParam().make(path);
    ASSERT_EQ(::symlink("special", (folder + "/link.csv").c_str()), 0);
    const auto before = snapshot(folder);
    for (const std::string& name : {path, folder + "/link.csv"}) {
        EXPECT_EQ(save(name, "a,b\r\n"), "Cannot create file \"" + name + "\". " + GetParam().reason);
        CellTable table;
        EXPECT_EQ(csvtest::errorOf([&] { loadCsvTable(table, name, ','); }),
                  "Cannot open file \"" + name + "\". " + GetParam().reason);
    }
    EXPECT_EQ(snapshot(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Files, SafeFileWriterSpecialFiles, testing::ValuesIn(SpecialCases),
                         [](const testing::TestParamInfo<SpecialCase>& info) { return info.param.name; });

// A character device is written as before: the null device takes
// everything, the full one names the cause of the failed write.
TEST_F(SafeFileWriterTest, CharacterDevicesAreWrittenStraight)
{
    EXPECT_EQ(save("/dev/null", newBytes(), false), "");
    EXPECT_EQ(save("/dev/full", newBytes(), false), "Stream write error. No space left on device");
}

} // namespace
