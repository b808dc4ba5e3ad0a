#include "files/FileSnapshot.h"

#include "base/TabrixError.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

namespace {
std::atomic<FileSnapshot::CopiedHook> copiedHook{nullptr};

// Tries before a file that never holds still fails to open.
constexpr int CopyTries = 3;
// Progress is told, and a cancel seen, after this many bytes copied.
constexpr std::size_t CopyStep = std::size_t{64} << 20;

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

bool noRoom(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG || err == EROFS; }

// Copies `size` bytes of `from` into the empty `to`; false when the file
// gave fewer bytes than that.
bool copyWhole(int from, int to, std::size_t size, WorkProgress& progress)
{
    if (::ioctl(to, FICLONE, from) == 0)
        return true;
    loff_t in = 0, out = 0;
    bool kernelCopies = true;
    std::unique_ptr<char[]> buffer;
    while (static_cast<std::size_t>(in) < size) {
        const std::size_t want = std::min(CopyStep, size - static_cast<std::size_t>(in));
        ssize_t n;
        if (kernelCopies) {
            n = ::copy_file_range(from, &in, to, &out, want, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopies = false;
                continue;
            }
        } else {
            if (!buffer)
                buffer.reset(new char[CopyStep]);
            n = ::pread(from, buffer.get(), want, in);
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w = ::pwrite(to, buffer.get() + written, static_cast<std::size_t>(n - written),
                                           out + written);
                if (w < 0 && noRoom(errno))
                    throw NoRoom{};
                if (w < 0 && errno != EINTR)
                    throw TabrixError::streamRead();
                written += std::max<ssize_t>(w, 0);
            }
            if (n > 0) {
                in += n;
                out += n;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (noRoom(errno))
                throw NoRoom{};
            throw TabrixError::streamRead();
        }
        if (n == 0)
            return false; // the file is shorter than it was
        progress.advance(0); // the kernel's copy is told as no progress of its own: it is the quick part
    }
    return true;
}
} // namespace

void FileSnapshot::afterCopy(CopiedHook hook) { copiedHook.store(hook); }

std::shared_ptr<const FileSnapshot> FileSnapshot::take(const FileInputStream& file, const std::string& path,
                                                       WorkProgress& progress)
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
        bool whole = false;
        try {
            whole = copyWhole(from, copy.fd, size, progress);
        } catch (const NoRoom&) {
            return nullptr;
        }
        if (CopiedHook hook = copiedHook.load())
            hook(path);
        struct stat after {};
        if (::fstat(from, &after) != 0)
            throw TabrixError::streamRead();
        if (!whole || !sameState(before, after))
            continue;
        std::shared_ptr<FileSnapshot> snapshot(new FileSnapshot);
        snapshot->size_ = size;
        if (size > 0) {
            // Mapped at once: every page is read by the index right after.
            void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, copy.fd, 0);
            if (map == MAP_FAILED)
                throw TabrixError::streamRead();
            snapshot->map_ = map;
        }
        return snapshot;
    }
    throw TabrixError::streamRead();
}

FileSnapshot::~FileSnapshot()
{
    if (map_)
        ::munmap(map_, size_);
}
