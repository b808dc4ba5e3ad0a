#include "files/SafeFileWriter.h"

#include "base/TabrixError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// Large enough that the requests cost nothing, small enough that the disk
// starts early.
constexpr long long WritebackChunk = 8ll << 20;
constexpr std::size_t BufferSize = std::size_t{1} << 20;
// From this size on, freeing the replaced file's blocks takes a noticeable
// part of a save.
constexpr long long LargeReplacedFile = 16ll << 20;
// As many links in a row as the system itself follows.
constexpr int MaxLinks = 40;

std::string folderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t currentUmask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The file that writing to `path` reaches: a symbolic link is followed, and
// so is the link it may name in turn. A link to nothing names the file
// that writing creates. Returns the errno of a failure, 0 on success.
int followLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0; // what is missing or cannot be seen shows when it is opened
        if (links == MaxLinks)
            return ELOOP;
        std::string next(PATH_MAX, '\0');
        ssize_t n = ::readlink(target.c_str(), next.data(), next.size());
        if (n < 0)
            return errno;
        next.resize(static_cast<std::size_t>(n));
        target = next.front() == '/' ? next : folderOf(target) + '/' + next;
    }
}

SafeFileWriter::StepObserver stepObserver = nullptr;

void reached(SafeFileWriter::Step step)
{
    if (stepObserver)
        stepObserver(step);
}

// Puts the folder's entries on the disk: without it, a rename or a new name
// can be lost to a power cut after the save was reported. A folder that
// cannot be opened for it (no read access) or a file system that has no
// such sync is left to the system; a failing sync is a failed write.
void syncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (err != 0 && err != EINVAL && err != ENOTSUP)
        throw TabrixError::streamWrite(err);
    reached(SafeFileWriter::Step::FolderSynced);
}

// A file name's last part.
std::string nameOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One extended attribute's value; false when the file has none of that name
// or it cannot be read, with errno set.
bool readAttribute(int fd, const char* name, std::string& value)
{
    for (;;) {
        ssize_t n = ::fgetxattr(fd, name, nullptr, 0);
        if (n < 0)
            return false;
        value.resize(static_cast<std::size_t>(n));
        n = ::fgetxattr(fd, name, value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (errno != ERANGE) // ERANGE: it grew meanwhile
            return false;
    }
}

// Gives the extended attributes of one file (its ACL, user.* and security.*
// ones) to another; false when one cannot be given, with errno set. One the
// other already has with the same value (a security label that the folder
// gave it) is left alone, since setting it may need rights the user lacks.
bool copyAttributes(int from, int to)
{
    std::string names;
    for (;;) {
        ssize_t size = ::flistxattr(from, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP; // a file system without attributes gave the file none
        names.resize(static_cast<std::size_t>(size));
        size = ::flistxattr(from, names.data(), names.size());
        if (size >= 0) {
            names.resize(static_cast<std::size_t>(size));
            break;
        }
        if (errno != ERANGE)
            return false;
    }
    std::string value, present;
    for (std::size_t at = 0, end; (end = names.find('\0', at)) != std::string::npos; at = end + 1) {
        const char* name = names.c_str() + at;
        if (!readAttribute(from, name, value))
            return false;
        if (readAttribute(to, name, present) && present == value)
            continue;
        if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

bool writeAllAt(int fd, const char* data, std::size_t size, off_t at)
{
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC; // what a write that takes nothing means on a file
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

// Copies the bytes [from, to) of one file to the same place in another;
// `observed` tells each part written. Leaves errno set when it fails.
bool copyRange(int source, int target, off_t from, off_t to, bool observed = false)
{
    std::unique_ptr<char[]> buffer(new char[BufferSize]);
    while (from < to) {
        auto want = static_cast<std::size_t>(std::min<off_t>(to - from, static_cast<off_t>(BufferSize)));
        ssize_t n = ::pread(source, buffer.get(), want, from);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO; // the source is shorter than it was
        if (n <= 0 || !writeAllAt(target, buffer.get(), static_cast<std::size_t>(n), from))
            return false;
        from += n;
        if (observed)
            reached(SafeFileWriter::Step::PartWritten);
    }
    return true;
}

// A name in the folder that nothing has, for the moment between linking the
// new content in and renaming it over the target.
std::string unusedName(const std::string& folder)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        std::memset(random, 0, sizeof random);
    std::string name = folder + "/.tabrix-";
    for (unsigned char r : random)
        name += Letters[r % (sizeof Letters - 1)];
    return name;
}

// Closes the descriptors of replaced files on one thread of its own, so that
// freeing a large file's blocks does not hold up the save. The thread is
// joined when the program's statics go, after it has closed every descriptor
// handed to it: none outlives the process's orderly end.
class ReplacedFileCloser {
public:
    static void close(int fd)
    {
        static ReplacedFileCloser closer;
        closer.push(fd);
    }

    ~ReplacedFileCloser()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void push(int fd)
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        pending_.push_back(fd);
        ready_.notify_one();
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (pending_.empty())
                return;
            int fd = pending_.front();
            pending_.pop_front();
            lock.unlock();
            ::close(fd);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<int> pending_;
    bool stopping_ = false;
    std::thread thread_;
};
} // namespace

void SafeFileWriter::observeSteps(StepObserver observer) { stepObserver = observer; }

bool syncFolderOf(const std::string& path)
{
    try {
        syncFolder(folderOf(path));
        return true;
    } catch (const TabrixError&) {
        return false;
    }
}

SafeFileWriter::SafeFileWriter(std::string path) : path_(std::move(path))
{
    buffer_.reserve(BufferSize);
    if (int err = followLinks(path_, target_))
        throw TabrixError::cannotCreate(path_, err);
    struct stat st {};
    if (::stat(target_.c_str(), &st) != 0) {
        if (errno != ENOENT)
            throw TabrixError::cannotCreate(path_, errno);
        if (!openTemporary(0666 & ~currentUmask(), nullptr))
            throw TabrixError::cannotCreate(path_, errno);
        return;
    }
    try {
        openExisting(st);
    } catch (...) {
        discard();
        throw;
    }
}

SafeFileWriter::~SafeFileWriter() { discard(); }

// What the name holds is checked again on the opened descriptor: the open
// itself never waits (a pipe without a reader, a device), and a file that
// changed its kind after the first look is refused all the same.
void SafeFileWriter::openExisting(const struct stat& seen)
{
    const auto refusal = [](const struct stat& st) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        return S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) ? 0 : ENOTSUP;
    };
    if (int err = refusal(seen))
        throw TabrixError::cannotCreate(path_, err);
    constexpr int Flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (S_ISCHR(seen.st_mode)) {
        way_ = Way::Direct;
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | Flags);
    } else {
        // Opening the target for writing asks the system itself whether the
        // user may change it (mode, ACLs, a read-only mount, a running
        // program), so a file the user locked is never replaced behind its
        // lock. Reading it too lets an in-place write keep a recovery copy.
        targetExisted_ = true;
        targetFd_ = ::open(target_.c_str(), O_RDWR | Flags);
        targetReadable_ = targetFd_ >= 0;
        if (targetFd_ < 0 && errno == EACCES)
            targetFd_ = ::open(target_.c_str(), O_WRONLY | Flags);
    }
    const int fd = way_ == Way::Direct ? fd_ : targetFd_;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        throw TabrixError::cannotCreate(path_, errno);
    if (refusal(st) != 0 || S_ISCHR(st.st_mode) != S_ISCHR(seen.st_mode))
        throw TabrixError::cannotCreate(path_, refusal(st) ? refusal(st) : ENOTSUP);
    // Writes wait as they normally do: a device that is slow to take its
    // bytes is still written whole.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (way_ == Way::Direct)
        return;
    replacedSize_ = st.st_size;
    if (st.st_nlink == 1 && openTemporary(st.st_mode & 07777, &st)) {
        if (copyAttributes(targetFd_, fd_)) {
            ::close(targetFd_);
            targetFd_ = -1;
            return;
        }
        dropTemporary();
    }
    way_ = Way::InPlace;
    openStaging();
}

// An unnamed file in the target's folder, or a named one where the file
// system has no unnamed files. With `keep`, it takes that file's owner and
// group, or is given up when the user may not set them. Leaves errno set
// when it gives false.
bool SafeFileWriter::openTemporary(mode_t mode, const struct stat* keep)
{
    const std::string folder = folderOf(target_);
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        std::string pattern = folder + "/.tabrix-XXXXXX";
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ >= 0)
            tempPath_ = pattern;
    }
    if (fd_ < 0)
        return false;
    struct stat made {};
    bool kept = ::fstat(fd_, &made) == 0;
    // Ownership first: a change of owner clears the set-user-ID bits that
    // the mode then restores.
    if (kept && keep && (made.st_uid != keep->st_uid || made.st_gid != keep->st_gid))
        kept = ::fchown(fd_, keep->st_uid, keep->st_gid) == 0;
    if (kept)
        kept = ::fchmod(fd_, mode) == 0;
    if (!kept) {
        int err = errno;
        dropTemporary();
        errno = err;
        return false;
    }
    return true;
}

// Somewhere other than the target's folder to make the whole content in,
// before the target is touched: the temporary folder, else memory.
void SafeFileWriter::openStaging()
{
    std::error_code ignored;
    std::string folder = std::filesystem::temp_directory_path(ignored).string();
    fd_ = ::open(folder.empty() ? "/tmp" : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0)
        fd_ = ::memfd_create("tabrix-save", MFD_CLOEXEC);
    if (fd_ < 0)
        throw TabrixError::cannotCreate(path_, errno);
}

void SafeFileWriter::dropTemporary()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty())
        ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

// A recovery copy that is still open was never used: nothing of the target
// was overwritten yet. One that commit() let go of stays.
void SafeFileWriter::discard()
{
    behind_.reset();
    dropTemporary();
    if (targetFd_ >= 0)
        ::close(targetFd_);
    targetFd_ = -1;
    removeRecoveryCopy();
}

void SafeFileWriter::writeAll(const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw TabrixError::streamWrite(n < 0 ? errno : ENOSPC);
        data += n;
        size -= static_cast<std::size_t>(n);
        written_ += n;
    }
    startWriteback();
}

// Sets the disk writing what is written so far while the rest is being
// made, so that the sync at commit finds little left to do. Only a request:
// its failure shows at the sync.
void SafeFileWriter::startWriteback()
{
    if (way_ != Way::Replace || written_ - writebackFrom_ < WritebackChunk)
        return;
    ::sync_file_range(fd_, writebackFrom_, written_ - writebackFrom_, SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = written_;
}

void SafeFileWriter::flush()
{
    if (!behind_ && buffer_.size() == buffer_.capacity()) {
        // A full buffer and more to come: the file is large enough to be
        // worth writing behind.
        behind_ = std::make_unique<WriteBehind>(
            [this](const char* data, std::size_t size) { writeAll(data, size); });
    }
    if (behind_) {
        behind_->hand(buffer_);
        return;
    }
    writeAll(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void SafeFileWriter::write(const char* data, std::size_t size)
{
    while (size > 0) {
        if (buffer_.size() == buffer_.capacity())
            flush();
        std::size_t part = std::min(size, buffer_.capacity() - buffer_.size());
        buffer_.insert(buffer_.end(), data, data + part);
        data += part;
        size -= part;
    }
}

void SafeFileWriter::commit()
{
    try {
        flush();
        if (behind_) {
            behind_->finish();
            behind_.reset();
        }
        switch (way_) {
        case Way::Direct:
            break;
        case Way::Replace:
            replaceTarget();
            break;
        case Way::InPlace:
            overwriteTarget();
            break;
        }
        int rc = ::close(fd_);
        int err = errno;
        fd_ = -1;
        if (rc != 0 && way_ == Way::Direct)
            throw TabrixError::streamWrite(err);
    } catch (...) {
        discard();
        throw;
    }
    discard();
}

void SafeFileWriter::replaceTarget()
{
    // A full disk can surface only at the sync; either way the target must
    // stay as it was.
    if (::fsync(fd_) != 0)
        throw TabrixError::streamWrite(errno);
    reached(Step::ContentSynced);
    const std::string folder = folderOf(target_);
    if (tempPath_.empty()) {
        // A new file takes its name in one step, which fails should another
        // program have made the file meanwhile; the rename below then
        // replaces that one as it would have replaced an old file.
        int err = targetExisted_ ? EEXIST : linkTemporary(target_);
        if (err == 0) {
            reached(Step::Renamed);
            syncFolder(folder);
            return;
        }
        for (int tries = 0; err == EEXIST && tries < 100; ++tries) {
            std::string name = unusedName(folder);
            err = linkTemporary(name);
            if (err == 0)
                tempPath_ = name;
        }
        if (err != 0)
            throw TabrixError::cannotCreate(path_, err);
    }
    // The replaced file's blocks are freed when its last reference goes, in
    // the rename itself unless something still holds it. A reference held
    // across the rename hands that work to the closer's thread.
    int replaced = replacedSize_ >= LargeReplacedFile ? ::open(target_.c_str(), O_PATH | O_CLOEXEC) : -1;
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        int err = errno;
        if (replaced >= 0)
            ::close(replaced);
        throw TabrixError::cannotCreate(path_, err);
    }
    tempPath_.clear();
    if (replaced >= 0)
        ReplacedFileCloser::close(replaced);
    reached(Step::Renamed);
    syncFolder(folder);
}

// Gives the unnamed temporary file a name; the errno of a failure, or 0.
int SafeFileWriter::linkTemporary(const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    // Without /proc, only a privileged user can link the file itself.
    if (errno == ENOENT && ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    return errno;
}

void SafeFileWriter::overwriteTarget()
{
    struct stat st {};
    if (::fstat(targetFd_, &st) != 0)
        throw TabrixError::streamWrite(errno);
    const off_t oldSize = st.st_size;
    const auto newSize = static_cast<off_t>(written_);
    if (::fsync(fd_) != 0)
        throw TabrixError::streamWrite(errno);
    reached(Step::ContentSynced);
    // The recovery copy holds the old bytes from before the first change to
    // the target until the new ones are on the disk; it stays where that
    // fails part-way.
    if (oldSize > 0 && newSize > 0)
        makeRecoveryCopy(oldSize);
    const auto keepRecoveryCopy = [this] {
        if (recoveryFd_ >= 0)
            ::close(recoveryFd_);
        recoveryFd_ = -1;
        recoveryPath_.clear();
    };
    // Room first: the system reserves the blocks the new content needs
    // (holes of a sparse file included) without changing a byte. Where it
    // cannot, the part beyond the old end goes first, and a failure there
    // cuts the file back to its old length.
    if (newSize > 0 && ::fallocate(targetFd_, FALLOC_FL_KEEP_SIZE, 0, newSize) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        throw TabrixError::streamWrite(errno);
    if (newSize > oldSize && !copyRange(fd_, targetFd_, oldSize, newSize, true)) {
        int err = errno;
        if (::ftruncate(targetFd_, oldSize) != 0)
            keepRecoveryCopy();
        throw TabrixError::streamWrite(err);
    }
    if (!copyRange(fd_, targetFd_, 0, std::min(oldSize, newSize), true) ||
        ::ftruncate(targetFd_, newSize) != 0 || ::fsync(targetFd_) != 0) {
        int err = errno;
        keepRecoveryCopy();
        throw TabrixError::streamWrite(err);
    }
    reached(Step::TargetSynced);
    removeRecoveryCopy();
}

// The old content whole, on the disk under a name, before the first of its
// bytes is overwritten. Beside the target, where a user who finds the file
// torn finds it too; under /var/tmp (kept across restarts, unlike /tmp)
// where the folder takes no new name. A target the user may only write is
// overwritten without one.
void SafeFileWriter::makeRecoveryCopy(off_t size)
{
    if (!targetReadable_)
        return;
    const std::string name = nameOf(target_);
    for (const std::string& pattern : {folderOf(target_) + "/." + name + ".tabrix-old-XXXXXX",
                                       "/var/tmp/tabrix-old-" + name + "-XXXXXX"}) {
        std::string path = pattern;
        recoveryFd_ = ::mkostemp(path.data(), O_CLOEXEC);
        if (recoveryFd_ >= 0) {
            recoveryPath_ = path;
            break;
        }
    }
    if (recoveryFd_ < 0)
        throw TabrixError::cannotCreate(path_, errno);
    if (!copyRange(targetFd_, recoveryFd_, 0, size) || ::fsync(recoveryFd_) != 0)
        throw TabrixError::streamWrite(errno);
    syncFolder(folderOf(recoveryPath_));
    reached(Step::RecoveryCopySynced);
}

void SafeFileWriter::removeRecoveryCopy()
{
    if (recoveryFd_ < 0)
        return;
    ::close(recoveryFd_);
    recoveryFd_ = -1;
    ::unlink(recoveryPath_.c_str());
    recoveryPath_.clear();
    reached(Step::RecoveryCopyRemoved);
}
