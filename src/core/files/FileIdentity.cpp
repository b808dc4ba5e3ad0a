/*
 * Builds a FileIdentity from a path or an open descriptor and compares two of them. Each status
 * goes through fromStatus, while absent gives the form for a name with no file. hashIdentity opens
 * the file once and takes both status and digest from that descriptor, so a rename meanwhile
 * cannot mix two files.
 */
#include "files/FileIdentity.h"

#include "base/TabrixError.h"

#include <QCryptographicHash>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileIdentity absent(const std::string& path)
{
    FileIdentity id;
    id.path = path;
    return id;
}

FileIdentity fromStatus(const std::string& path, const struct stat& st)
{
    FileIdentity id;
    id.path = path;
    id.exists = true;
    id.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds are joined into one number: 5 s and 20 ns give 5,000,000,020.
    id.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return id;
}

// Owns the descriptor and closes it on every way out, exceptions included. Copying is barred
// because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { if (fd_ >= 0) ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

FileIdentity statIdentity(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return absent(path);
    return fromStatus(path, st);
}

FileIdentity statIdentity(int descriptor)
{
    struct stat st {};
    if (::fstat(descriptor, &st) != 0)
        throw TabrixError::streamRead();
    return fromStatus({}, st);
}

FileIdentity hashIdentity(const std::string& path, WorkProgress& progress)
{
    // Non-blocking, so that a name that became a pipe never holds the work.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        // No such name, or a parent that is no folder, means absence; other errors except the
        // socket's below are raised, so an unreadable file isn't taken for a missing one.
        if (errno == ENOENT || errno == ENOTDIR)
            return absent(path);
        if (errno == ENXIO) // a socket
            return statIdentity(path);
        throw TabrixError::cannotOpen(path, errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw TabrixError::cannotOpen(path, errno);
    FileIdentity id = fromStatus(path, st);
    // Folders, pipes and devices return here with their status and an empty digest.
    if (!S_ISREG(st.st_mode))
        return id;
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    progress.setTotal(id.size);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(std::size_t{1} << 20);
    std::uint64_t done = 0;
    for (;;) {
        progress.reach(done);
        ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            // A signal interrupted the read before any byte arrived; nothing was hashed, so the
            // same position is read again.
            if (errno == EINTR)
                continue;
            throw TabrixError::streamRead();
        }
        // The end is where read gives 0, not where the earlier size says, so bytes appended
        // meanwhile are hashed too while id.size stays as it was.
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.data(), n));
        done += static_cast<std::uint64_t>(n);
    }
    id.digest = hash.result().toHex().toStdString();
    return id;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b)
{
    if (a.exists != b.exists)
        return false;
    // Two absent files count as the same, whatever their paths; the path is never compared.
    if (!a.exists)
        return true;
    if (a.size != b.size || a.modifiedNs != b.modifiedNs || a.device != b.device || a.inode != b.inode)
        return false;
    // A missing digest on either side leaves the decision to the status alone; only two present
    // and different digests tell the files apart here.
    return a.digest.empty() || b.digest.empty() || a.digest == b.digest;
}
