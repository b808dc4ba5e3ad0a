/*
 * Two byte sources with seek and read: one over an open file, one over bytes in memory. Both keep
 * their own position, and read returns how many bytes it delivered, zero at the end.
 */
#include "ByteStream.h"

#include "TabrixError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileInputStream::FileInputStream(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw TabrixError::cannotOpen(path, errno);
    struct stat st {};
    // Opening a directory for reading succeeds, so it is turned away here. The error is kept in
    // err because close may change errno.
    int err = ::fstat(fd_, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    // The destructor does not run when a constructor throws, so the descriptor is closed by hand.
    if (err != 0) {
        ::close(fd_);
        throw TabrixError::cannotOpen(path, err);
    }
    // Only a regular file has a size; a device or a pipe reads as empty.
    size_ = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileInputStream::~FileInputStream() { ::close(fd_); }

void FileInputStream::seek(std::int64_t position)
{
    if (position < 0)
        throw TabrixError::streamRead();
    position_ = position;
}

std::size_t FileInputStream::read(char* data, std::size_t count)
{
    for (;;) {
        // pread leaves the descriptor's own offset alone, which duplicates made by another()
        // share.
        ssize_t n = ::pread(fd_, data, count, static_cast<off_t>(position_));
        if (n >= 0) {
            position_ += n;
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR)
            throw TabrixError::streamRead();
    }
}

std::unique_ptr<FileInputStream> FileInputStream::another() const
{
    std::unique_ptr<FileInputStream> copy(new FileInputStream);
    copy->fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (copy->fd_ < 0)
        throw TabrixError::streamRead();
    copy->size_ = size_;
    return copy;
}

void ViewInputStream::seek(std::int64_t position)
{
    // Clamped to the size, so the subtraction in read cannot wrap.
    position_ = static_cast<std::size_t>(std::clamp<std::int64_t>(position, 0, size()));
}

std::size_t ViewInputStream::read(char* data, std::size_t count)
{
    std::size_t n = std::min(count, bytes_.size() - position_);
    std::memcpy(data, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

