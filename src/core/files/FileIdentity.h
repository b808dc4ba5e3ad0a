#pragma once

#include "base/WorkProgress.h"

#include <cstdint>
#include <string>

// What tells one state of a file from another: the node it is, its size and
// modification time, and, where it was worth reading the whole file, a digest
// of its bytes. A document keeps the identity of the file it read or last
// wrote, so that a change by another program is seen before it is lost.
struct FileIdentity {
    std::string path;              // as opened
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;   // st_mtim in nanoseconds
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string digest;            // hex SHA-256 of the bytes, empty when not computed
    bool operator==(const FileIdentity&) const = default;
};

// The file's status alone (a symbolic link followed); cheap, any thread. A
// file that is not there, or cannot be looked at, does not exist.
FileIdentity statIdentity(const std::string& path);
// The status of a file open as `descriptor` (no path), for a look before and
// after reading it whole: another program's change in between tells.
FileIdentity statIdentity(int descriptor);

// The status plus the digest of every byte; reads the whole file, so it runs
// beside the window, and stops with WorkCancelled when the progress is asked
// to. The status is taken from the open file before its first byte is read:
// a file changed while it is read then differs from its identity, never
// matches it by chance. Only a regular file is read; another kind gets no
// digest. A file that exists but cannot be read raises "Cannot open file".
FileIdentity hashIdentity(const std::string& path, WorkProgress& progress);

// The same state of the same file: existence, size, time, device and node
// alike, and the digests too when both have one.
bool sameFile(const FileIdentity& a, const FileIdentity& b);
