#include "SafeFileWriter.h"

#include "TabrixError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Large enough that the requests cost nothing, small enough that the disk
// starts early.
constexpr long long WritebackChunk = 8ll << 20;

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
} // namespace

SafeFileWriter::SafeFileWriter(std::string path) : path_(std::move(path))
{
    struct stat st {};
    bool exists = ::stat(path_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            throw TabrixError::cannotCreate(path_, EISDIR);
        fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0)
            throw TabrixError::cannotCreate(path_, errno);
        return;
    }
    // A new file gets the usual permissions; a replaced one keeps its own.
    mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    std::string pattern = folderOf(path_) + "/.tabrix-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw TabrixError::cannotCreate(path_, errno);
    tempPath_ = pattern;
    if (::fchmod(fd_, mode) != 0) {
        int err = errno;
        discard();
        throw TabrixError::cannotCreate(path_, err);
    }
}

SafeFileWriter::~SafeFileWriter() { discard(); }

void SafeFileWriter::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty())
        ::unlink(tempPath_.c_str());
    tempPath_.clear();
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
    if (tempPath_.empty() || written_ - writebackFrom_ < WritebackChunk)
        return;
    ::sync_file_range(fd_, writebackFrom_, written_ - writebackFrom_, SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = written_;
}

void SafeFileWriter::flush()
{
    writeAll(buffer_, used_);
    used_ = 0;
}

void SafeFileWriter::write(const char* data, std::size_t size)
{
    // An empty text may come without any storage behind it.
    if (size == 0)
        return;
    if (used_ + size <= sizeof buffer_) {
        std::memcpy(buffer_ + used_, data, size);
        used_ += size;
        return;
    }
    flush();
    if (size >= sizeof buffer_)
        writeAll(data, size);
    else {
        std::memcpy(buffer_, data, size);
        used_ = size;
    }
}

void SafeFileWriter::commit()
{
    flush();
    if (tempPath_.empty()) {
        int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0)
            throw TabrixError::streamWrite();
        return;
    }
    // A full disk can surface only at sync or close; either way the target
    // must stay as it was.
    bool synced = ::fsync(fd_) == 0;
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed) {
        discard();
        throw TabrixError::streamWrite();
    }
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        int err = errno;
        discard();
        throw TabrixError::cannotCreate(path_, err);
    }
    tempPath_.clear();
}
