/*
 * Creates, finds and sets aside journal files, with a flock on the open file as the mark of who
 * holds it. A new file is locked under a hidden name and renamed afterwards, so a scan meets the
 * final name with the lock already taken. leftJournals works from the other side: it takes the
 * lock, checks that the path still names the locked file, reads the records and wraps what can be
 * recovered in a LeftJournal. That object owns the descriptor, and the lock with it, until it is
 * destroyed, moved from or released.
 */
#include "document/JournalFolder.h"

#include "base/TabrixError.h"


#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::string_view Prefix = "journal-";
constexpr std::string_view Suffix = ".tabrix";
// Begins with Prefix but does not end in Suffix, so the scan in leftJournals passes over this
// folder.
constexpr const char* Aside = "journal-aside";

std::string slashed(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// For "/a/b/" this tries "/a", "/a/b" and "/a/b/". The results are not looked at: a part that
// exists just fails with EEXIST, and a folder that could not be made shows when a file in it is
// opened.
void makeFolder(const std::string& folder)
{
    // Each missing part, owner only: the journals hold the user's texts.
    for (std::size_t at = 1; at <= folder.size(); ++at)
        if (at == folder.size() || folder[at] == '/')
            ::mkdir(folder.substr(0, at).c_str(), 0700);
}

// A rename is lasting after a crash only once the folder itself is synced. This is done as far as
// it goes: a folder that cannot be opened is no error.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Reads by pread, which leaves the file offset of `fd` where it was. A file that ends before the
// size fstat gave yields the bytes there were, and still true.
bool readAll(int fd, std::string& bytes)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return true;
}

// The file at `path` is still the one open as `fd`: not removed or replaced
// by its writer between our open and our lock.
bool stillThere(int fd, const std::string& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && open.st_nlink > 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_ino == named.st_ino && open.st_dev == named.st_dev;
}
} // namespace

CreatedJournal createJournalFile(const std::string& folderName)
{
    const std::string folder = slashed(folderName);
    makeFolder(folder);
    static std::atomic<unsigned> counter{0};
    for (int tries = 0;;) {
        // Process 4711 gets "journal-4711-0.tabrix", then "journal-4711-1.tabrix". The counter is
        // atomic, so threads that create journals at once get different numbers.
        const std::string name = std::string(Prefix) + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)) + std::string(Suffix);
        const std::string hidden = folder + "." + name;
        const int fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            throw TabrixError::cannotCreate(hidden, errno);
        const std::string path = folder + name;
        // A name left by an earlier process of the same number is not taken
        // over; another process may have found the hidden file and removed
        // it before it was locked: another name is tried then.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::access(path.c_str(), F_OK) == 0 ||
            ::rename(hidden.c_str(), path.c_str()) != 0) {
            // Kept before unlink and close, which may set errno themselves.
            const int error = errno;
            ::unlink(hidden.c_str());
            ::close(fd);
            // Only a name lost after its hidden file was made counts as a try; a hidden name
            // already in use just moves on to the next number.
            if (++tries < 100)
                continue;
            throw TabrixError::cannotCreate(path, error);
        }
        syncFolder(folder);
        return {fd, path};
    }
}

LeftJournal::LeftJournal(int fd, std::string path, JournalContents contents, std::uint64_t wholeBytes)
    : fd_(fd), path_(std::move(path)), contents_(std::move(contents)), wholeBytes_(wholeBytes)
{
}

// The source is left with -1, so that its destructor does not close the descriptor, and drop the
// lock, under the new owner.
LeftJournal::LeftJournal(LeftJournal&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), contents_(std::move(other.contents_)),
      wholeBytes_(other.wholeBytes_)
{
}

LeftJournal& LeftJournal::operator=(LeftJournal&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        contents_ = std::move(other.contents_);
        wholeBytes_ = other.wholeBytes_;
    }
    return *this;
}

LeftJournal::~LeftJournal()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool LeftJournal::keepAside()
{
    // For a path without a slash rfind gives npos, and npos + 1 is 0: the aside folder is then
    // relative and the whole path is the file name.
    const std::size_t slash = path_.rfind('/');
    const std::string folder = path_.substr(0, slash + 1) + Aside + "/";
    makeFolder(folder);
    const std::string target = folder + path_.substr(slash + 1);
    // rename would replace an existing target, so a journal already aside under this name makes
    // the move fail instead. The lock belongs to the open file and outlasts the move.
    if (::access(target.c_str(), F_OK) == 0 || ::rename(path_.c_str(), target.c_str()) != 0)
        return false;
    syncFolder(folder);
    path_ = target;
    return true;
}

// From here on the caller must close the descriptor; the destructor finds -1 and leaves it alone.
int LeftJournal::release() { return std::exchange(fd_, -1); }

std::vector<LeftJournal> leftJournals(const std::string& folderName)
{
    const std::string folder = slashed(folderName);
    std::vector<std::pair<std::int64_t, LeftJournal>> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.starts_with(".") && name.substr(1).starts_with(Prefix) && name.ends_with(Suffix)) {
            // A journal that a crash left before it had its name holds no step.
            const std::string hidden = folder + std::string(name);
            const int fd = ::open(hidden.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillThere(fd, hidden))
                ::unlink(hidden.c_str());
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        if (!name.starts_with(Prefix) || !name.ends_with(Suffix))
            continue;
        const std::string path = folder + std::string(name);
        // Opened for writing too, since release() may hand this same descriptor to a writer.
        // O_NOFOLLOW refuses a symbolic link under a journal's name.
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        std::string bytes;
        struct stat st {};
        // A journal some live document writes stays locked by it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillThere(fd, path) || ::fstat(fd, &st) != 0 ||
            !S_ISREG(st.st_mode) || !readAll(fd, bytes)) {
            ::close(fd);
            continue;
        }
        JournalContents contents = readJournal(bytes);
        if (!contents.base) {
            ::close(fd);
            continue;
        }
        // Removed while the lock is still held, so no other process can take the journal up in
        // between.
        if (contents.entries.empty()) {
            ::unlink(path.c_str());
            ::close(fd);
            continue;
        }
        // Worked out before `contents` is moved away: a file of 500 bytes with 30 cut has 470
        // whole ones.
        const std::uint64_t whole = bytes.size() - contents.cutBytes;
        const std::int64_t when = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        found.emplace_back(when, LeftJournal(fd, path, std::move(contents), whole));
    }
    ::closedir(dir);
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LeftJournal> journals;
    for (auto& [when, journal] : found)
        journals.push_back(std::move(journal));
    return journals;
}
