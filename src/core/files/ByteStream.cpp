#include "files/ByteStream.h"

#include "base/TabrixError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The open never waits (a pipe without a writer, a device), and what was
// opened is checked on its descriptor: only a regular file holds a table.
FileInputStream::FileInputStream(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        // A socket cannot be opened at all; it is refused as every other
        // file that is not a regular one.
        int err = errno;
        struct stat st {};
        if (err == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            err = ENOTSUP;
        throw TabrixError::cannotOpen(path, err);
    }
    struct stat st {};
    int err = ::fstat(fd_, &st) != 0 ? errno
              : S_ISDIR(st.st_mode)  ? EISDIR
              : S_ISREG(st.st_mode)  ? 0
                                     : ENOTSUP;
    if (err != 0) {
        ::close(fd_);
        throw TabrixError::cannotOpen(path, err);
    }
    size_ = static_cast<std::int64_t>(st.st_size);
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
    position_ = static_cast<std::size_t>(std::clamp<std::int64_t>(position, 0, size()));
}

std::size_t ViewInputStream::read(char* data, std::size_t count)
{
    std::size_t n = std::min(count, bytes_.size() - position_);
    std::memcpy(data, bytes_.data() + position_, n);
    position_ += n;
    return n;
}
