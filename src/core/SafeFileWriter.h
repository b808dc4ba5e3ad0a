#pragma once

#include "WriteBehind.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Writes a file so that it is replaced whole or not at all: the bytes go to a
// temporary file in the target's folder, which is renamed over the target
// only by commit(). If anything fails, or commit() is never reached, the
// temporary file is removed and an existing target keeps every byte.
//
// A target that exists but is no regular file (a device such as /dev/full, a
// pipe) is written in place, since renaming over it would replace the node.
//
// Errors carry the platform's wording: "Cannot create file" with the target
// path when the file cannot be made, "Stream write error" when a write fails.
// A write may fail only at a later call, at commit() at the latest, since a
// large file is written behind on another thread.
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
    // Flushes, syncs and renames over the target.
    void commit();

    const std::string& path() const { return path_; }

private:
    void flush();
    void writeAll(const char* data, std::size_t size);
    void startWriteback();
    void renameOverTarget();
    void discard();

    std::string path_;
    std::string tempPath_; // empty when writing in place
    int fd_ = -1;
    long long replacedSize_ = 0;   // of the target the rename replaces
    long long written_ = 0;        // bytes handed to the system
    long long writebackFrom_ = 0;  // where the disk has not been asked to write yet
    std::vector<char> buffer_;
    std::unique_ptr<WriteBehind> behind_; // from the first full buffer on
};
