#include "SafeFileWriter.h"

#include "TabrixError.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <thread>
#include <fcntl.h>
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
    buffer_.reserve(BufferSize);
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
    replacedSize_ = exists ? st.st_size : 0;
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
    behind_.reset();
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
    if (!behind_ && buffer_.size() == buffer_.capacity()) {
        // A full buffer and more to come: the file is large enough to be
        // worth writing behind.
        behind_ = std::make_unique<WriteBehind>([this](const char* data, std::size_t size) {
            writeAll(data, size);
        });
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
    flush();
    if (behind_) {
        behind_->finish();
        behind_.reset();
    }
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
    renameOverTarget();
    tempPath_.clear();
}

void SafeFileWriter::renameOverTarget()
{
    // The replaced file's blocks are freed when its last reference goes, in
    // the rename itself unless something still holds it. A reference held
    // across the rename hands that work to a thread of its own, and the
    // system frees the blocks even if the program ends first.
    int replaced = replacedSize_ >= LargeReplacedFile ? ::open(path_.c_str(), O_PATH | O_CLOEXEC) : -1;
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        int err = errno;
        if (replaced >= 0)
            ::close(replaced);
        discard();
        throw TabrixError::cannotCreate(path_, err);
    }
    if (replaced >= 0)
        std::thread([replaced] { ::close(replaced); }).detach();
}
