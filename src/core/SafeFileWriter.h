#pragma once

#include "WriteBehind.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Writes a file so that the old content survives every failure, and keeps
// what the user had: the links to it, its owner, group and mode.
//
// A symbolic link is followed to the file it names, which is the file
// written; the link stays a link. A file that the user may not write is
// refused at once with "Cannot create file" and EACCES, never replaced.
//
// Then one of three ways, chosen when the writer is made:
// - Replace (a new file, or one with a single link): the bytes go to an
//   unnamed temporary file in the target's folder (O_TMPFILE), which gets the
//   old file's mode, owner and group, is synced, and is linked over the
//   target only by commit(). A crash before that leaves nothing behind.
// - In place (a file with several hard links, a folder that refuses a
//   temporary file, or an owner or group that the user may not give the
//   temporary file): a rename would cut the other links or change the
//   owner, so the target itself is written. The bytes are first made in
//   full in a staging file elsewhere; commit() reserves the room the new
//   content needs in the target before it overwrites a byte, so that a full
//   disk leaves the old content whole. What it cannot guard against is a
//   device error in the middle of the overwrite: that is the price of
//   keeping the links, and it is paid only where a rename would lose them.
// - Direct: a target that exists but is no regular file (a device such as
//   /dev/full, a pipe) is written straight, since renaming over it would
//   replace the node.
//
// Errors carry the platform's wording: "Cannot create file" with the path as
// given when the file cannot be made, "Stream write error" when a write
// fails. A write may fail only at a later call, at commit() at the latest,
// since a large file is written behind on another thread.
class SafeFileWriter {
public:
    explicit SafeFileWriter(std::string path);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    void write(const char* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    void put(char c)
    {
        if (buffer_.size() == buffer_.capacity())
            flush();
        buffer_.push_back(c);
    }
    // Flushes and syncs, then puts the new content in the target's place.
    void commit();

    const std::string& path() const { return path_; }

private:
    enum class Way { Replace, InPlace, Direct };

    bool openTemporary(mode_t mode, const struct stat* keep);
    void openStaging();
    void flush();
    void writeAll(const char* data, std::size_t size);
    void startWriteback();
    void replaceTarget();
    int linkTemporary(const std::string& name);
    void overwriteTarget();
    // Closes what the bytes went to first, and removes it if it has a name.
    void dropTemporary();
    void discard();

    std::string path_;   // as given; errors name it
    std::string target_; // the file written, symbolic links followed
    Way way_ = Way::Replace;
    bool targetExisted_ = false;
    int fd_ = -1;                 // where the bytes go first
    int targetFd_ = -1;           // in place: the target, open for writing
    std::string tempPath_;        // a named temporary, where O_TMPFILE is not supported
    long long replacedSize_ = 0;  // of the target the rename replaces
    long long written_ = 0;       // bytes handed to the system
    long long writebackFrom_ = 0; // where the disk has not been asked to write yet
    std::vector<char> buffer_;
    std::unique_ptr<WriteBehind> behind_; // from the first full buffer on
};
