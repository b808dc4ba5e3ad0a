#include "SafeFileWriter.h"

#include "TabrixError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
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

bool writeAllAt(int fd, const char* data, std::size_t size, off_t at)
{
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

// Copies the bytes [from, to) of one file to the same place in another.
bool copyRange(int source, int target, off_t from, off_t to)
{
    std::unique_ptr<char[]> buffer(new char[BufferSize]);
    while (from < to) {
        auto want = static_cast<std::size_t>(std::min<off_t>(to - from, static_cast<off_t>(BufferSize)));
        ssize_t n = ::pread(source, buffer.get(), want, from);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !writeAllAt(target, buffer.get(), static_cast<std::size_t>(n), from))
            return false;
        from += n;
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
    if (S_ISDIR(st.st_mode))
        throw TabrixError::cannotCreate(path_, EISDIR);
    if (!S_ISREG(st.st_mode)) {
        way_ = Way::Direct;
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0)
            throw TabrixError::cannotCreate(path_, errno);
        return;
    }
    // Opening the target for writing asks the system itself whether the user
    // may change it (mode, ACLs, a read-only mount, a running program), so a
    // file the user locked is never replaced behind its lock.
    targetExisted_ = true;
    targetFd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (targetFd_ < 0 || ::fstat(targetFd_, &st) != 0) {
        int err = errno;
        discard();
        throw TabrixError::cannotCreate(path_, err);
    }
    replacedSize_ = st.st_size;
    if (st.st_nlink == 1 && openTemporary(st.st_mode & 07777, &st)) {
        ::close(targetFd_);
        targetFd_ = -1;
        return;
    }
    way_ = Way::InPlace;
    try {
        openStaging();
    } catch (...) {
        discard();
        throw;
    }
}

SafeFileWriter::~SafeFileWriter() { discard(); }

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

void SafeFileWriter::discard()
{
    behind_.reset();
    dropTemporary();
    if (targetFd_ >= 0)
        ::close(targetFd_);
    targetFd_ = -1;
}

void SafeFileWriter::writeAll(const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw TabrixError::streamWrite();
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
        fd_ = -1;
        if (rc != 0 && way_ == Way::Direct)
            throw TabrixError::streamWrite();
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
        throw TabrixError::streamWrite();
    const std::string folder = folderOf(target_);
    if (tempPath_.empty()) {
        // A new file takes its name in one step, which fails should another
        // program have made the file meanwhile; the rename below then
        // replaces that one as it would have replaced an old file.
        int err = targetExisted_ ? EEXIST : linkTemporary(target_);
        if (err == 0)
            return;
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
        throw TabrixError::streamWrite();
    const off_t oldSize = st.st_size;
    const auto newSize = static_cast<off_t>(written_);
    // Room first: the system reserves the blocks the new content needs
    // (holes of a sparse file included) without changing a byte. Where it
    // cannot, the part beyond the old end goes first, and a failure there
    // cuts the file back to its old length.
    if (newSize > 0 && ::fallocate(targetFd_, FALLOC_FL_KEEP_SIZE, 0, newSize) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        throw TabrixError::streamWrite();
    if (newSize > oldSize && !copyRange(fd_, targetFd_, oldSize, newSize)) {
        ::ftruncate(targetFd_, oldSize);
        throw TabrixError::streamWrite();
    }
    if (!copyRange(fd_, targetFd_, 0, std::min(oldSize, newSize)) || ::ftruncate(targetFd_, newSize) != 0 ||
        ::fsync(targetFd_) != 0)
        throw TabrixError::streamWrite();
}
