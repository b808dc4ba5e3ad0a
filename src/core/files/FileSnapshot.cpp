#include "files/FileSnapshot.h"

#include "base/TabrixError.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {
std::atomic<FileSnapshot::CopiedHook> copiedHook{nullptr};

// Tries before a file that never holds still fails to open.
constexpr int CopyTries = 3;

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool sameTimes(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whatever a write, a truncation or a rename over the file changes.
bool sameState(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           sameTimes(a.st_mtim, b.st_mtim) && sameTimes(a.st_ctim, b.st_ctim);
}

// The same file, no shorter: as far as its status tells, only appended to.
bool onlyGrew(const struct stat& before, const struct stat& after)
{
    return before.st_dev == after.st_dev && before.st_ino == after.st_ino && after.st_size >= before.st_size;
}

// The copy's bytes are still the file's, at places spread over the copy:
// its first and last bytes and a few between.
bool samplesHold(int from, std::string_view copy)
{
    constexpr std::size_t Places = 16;
    constexpr std::size_t Sample = std::size_t{64} << 10;
    std::vector<char> bytes(Sample);
    const std::size_t last = copy.size() > Sample ? copy.size() - Sample : 0;
    for (std::size_t i = 0; i <= Places; ++i) {
        const std::size_t at = last / Places * i + (i == Places ? last % Places : 0);
        const std::size_t n = std::min(Sample, copy.size() - at);
        if (::pread(from, bytes.data(), n, static_cast<off_t>(at)) != static_cast<ssize_t>(n) ||
            std::memcmp(bytes.data(), copy.data() + at, n) != 0)
            return false;
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// -1 when no folder takes one.
int unnamedFileFor(const std::string& path)
{
    std::vector<std::string> folders{folderOf(path)};
    if (const char* tmp = ::getenv("TMPDIR"); tmp && *tmp)
        folders.emplace_back(tmp);
    folders.emplace_back("/tmp");
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
    }
    return -1;
}

// The copy cannot be held: the disk, the quota or the file system has no
// room for it.
struct NoRoom {};
// The file gave fewer bytes than it had: it changed while it was copied.
struct Shrunk {};

bool noRoom(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG || err == EROFS; }

// Pieces are written in whole, aligned large pages where they can be: the
// page cache then holds the copy in large folios, which are filled and
// mapped at a fraction of the cost of small pages.
constexpr std::size_t LandPiece = std::size_t{2} << 20;

// A copy that would leave less than this free on its file system is not
// made: the rows are held in memory instead. Other programs the user runs
// need that room more than the open file needs a copy, and one that found
// the disk full for as long as the file stays open could lose its data.
std::uint64_t roomToLeave(const struct statvfs& fs)
{
    constexpr std::uint64_t Most = std::uint64_t{2} << 30;
    return std::min<std::uint64_t>(Most, std::uint64_t{fs.f_blocks} * fs.f_frsize / 10);
}

// The empty copy made as long as the file: its blocks set aside at once
// where the file system can, so that a full disk is told before any byte is
// copied.
void sizeCopy(int to, std::size_t size)
{
    struct statvfs fs {};
    if (::fstatvfs(to, &fs) == 0 &&
        std::uint64_t{fs.f_bavail} * fs.f_frsize < std::uint64_t{size} + roomToLeave(fs))
        throw NoRoom{};
    if (::fallocate(to, 0, 0, static_cast<off_t>(size)) == 0)
        return;
    if (noRoom(errno))
        throw NoRoom{};
    if (::ftruncate(to, static_cast<off_t>(size)) == 0)
        return;
    if (noRoom(errno))
        throw NoRoom{};
    throw TabrixError::streamRead();
}
} // namespace

void FileSnapshot::afterCopy(CopiedHook hook) { copiedHook.store(hook); }

void FileSnapshot::land(std::size_t from, std::size_t to)
{
    if (cloned_ || from >= to)
        return;
    // One buffer for each thread that lands, kept for its next pieces.
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer)
        buffer.reset(new char[LandPiece]);
    for (std::size_t at = from; at < to;) {
        const std::size_t pieceEnd = std::min(to, (at / LandPiece + 1) * LandPiece);
        const ssize_t n = ::pread(from_, buffer.get(), pieceEnd - at, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw TabrixError::streamRead();
        if (n == 0)
            throw Shrunk{};
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::pwrite(to_, buffer.get() + written, static_cast<std::size_t>(n - written),
                                       static_cast<off_t>(at) + written);
            if (w < 0 && noRoom(errno))
                throw NoRoom{};
            if (w < 0 && errno != EINTR)
                throw TabrixError::streamRead();
            written += std::max<ssize_t>(w, 0);
        }
        at += static_cast<std::size_t>(n);
    }
    landed_.fetch_add(to - from, std::memory_order_relaxed);
}

std::shared_ptr<const FileSnapshot> FileSnapshot::take(const FileInputStream& file, const std::string& path,
                                                       WorkProgress& progress)
{
    return take(file, path, progress, [](FileSnapshot& copy) { copy.land(0, copy.size_); });
}

std::shared_ptr<const FileSnapshot> FileSnapshot::take(const FileInputStream& file, const std::string& path,
                                                       WorkProgress& progress, const Reader& read)
{
    const int from = file.descriptor();
    for (int attempt = 0; attempt < CopyTries; ++attempt) {
        struct stat before {};
        if (::fstat(from, &before) != 0)
            throw TabrixError::streamRead();
        const auto size = static_cast<std::size_t>(before.st_size);
        Descriptor copy{unnamedFileFor(path)};
        if (copy.fd < 0)
            return nullptr;
        std::shared_ptr<FileSnapshot> snapshot(new FileSnapshot);
        snapshot->size_ = size;
        snapshot->from_ = from;
        snapshot->to_ = copy.fd;
        snapshot->cloned_ = ::ioctl(copy.fd, FICLONE, from) == 0;
        try {
            if (!snapshot->cloned_)
                sizeCopy(copy.fd, size);
            if (size > 0) {
                // Not populated: the pages are mapped as the reader reaches them.
                void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, copy.fd, 0);
                if (map == MAP_FAILED)
                    throw TabrixError::streamRead();
                snapshot->map_ = map;
            }
            progress.advance(0);
            read(*snapshot);
        } catch (const NoRoom&) {
            return nullptr;
        } catch (const Shrunk&) {
            continue;
        }
        if (CopiedHook hook = copiedHook.load())
            hook(path);
        struct stat after {};
        if (::fstat(from, &after) != 0)
            throw TabrixError::streamRead();
        // A file that another program keeps appending to (a log being
        // written) changes during every copy. On the last try, a file that
        // only grew, and whose bytes at places spread over the copy are the
        // copy's still, is taken as its first bytes, as many as it had when
        // the copy began; the document then sees the change, as it would
        // have a moment later.
        const bool lastTry = attempt + 1 == CopyTries;
        if (!sameState(before, after) &&
            !(lastTry && onlyGrew(before, after) && samplesHold(from, snapshot->bytes())))
            continue;
        // Every byte is there: a reader that left some out has a fault of its own.
        if (!snapshot->cloned_ && snapshot->landed_.load() != size)
            throw TabrixError::streamRead();
        snapshot->from_ = snapshot->to_ = -1;
        return snapshot;
    }
    throw TabrixError::streamRead();
}

FileSnapshot::~FileSnapshot()
{
    if (map_)
        ::munmap(map_, size_);
}
