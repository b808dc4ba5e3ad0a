#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
        if (used_ == sizeof buffer_)
            flush();
        buffer_[used_++] = c;
    }
    // Flushes, syncs and renames over the target.
    void commit();

    const std::string& path() const { return path_; }

private:
    void flush();
    void writeAll(const char* data, std::size_t size);
    void startWriteback();
    void discard();

    std::string path_;
    std::string tempPath_; // empty when writing in place
    int fd_ = -1;
    long long written_ = 0;        // bytes handed to the system
    long long writebackFrom_ = 0;  // where the disk has not been asked to write yet
    std::size_t used_ = 0;
    char buffer_[1 << 16];
};
