#pragma once

#include "files/SafeFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Byte sources for the CSV reader. The end of input is decided by size()
// alone, so a reader asks for exactly the bytes that remain; a stream that
// delivers fewer than size() promised has failed.
class InputStream {
public:
    virtual ~InputStream() = default;
    virtual std::int64_t size() const = 0;
    virtual void seek(std::int64_t position) = 0;
    // Reads up to `count` bytes at the position and moves it past them.
    // Returns how many were read, 0 only at the end. A failed read raises
    // "Stream read error".
    virtual std::size_t read(char* data, std::size_t count) = 0;
};

// Byte sinks for the CSV writer: bytes are appended at the position; a failed
// write raises "Stream write error".
class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void write(const char* data, std::size_t count) = 0;
};

// A file opened for reading. Opening fails with "Cannot open file" and the
// path, also for a folder, so that nothing is read from what is no file.
class FileInputStream : public InputStream {
public:
    explicit FileInputStream(const std::string& path);
    ~FileInputStream() override;
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    std::int64_t size() const override { return size_; }
    void seek(std::int64_t position) override;
    std::size_t read(char* data, std::size_t count) override;

    // A second reader of the same open file, with a position of its own:
    // two threads read one file at two places, and a file renamed over in
    // between cannot make them read two different files.
    std::unique_ptr<FileInputStream> another() const;
    // The open file, for a copy made of it whole.
    int descriptor() const { return fd_; }

private:
    FileInputStream() = default;

    int fd_ = -1;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
};

// Bytes held elsewhere, which must outlive the stream.
class ViewInputStream : public InputStream {
public:
    explicit ViewInputStream(std::string_view bytes) : bytes_(bytes) {}

    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    void seek(std::int64_t position) override;
    std::size_t read(char* data, std::size_t count) override;

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

class MemoryInputStream : public InputStream {
public:
    explicit MemoryInputStream(std::string bytes) : bytes_(std::move(bytes)) {}
    MemoryInputStream(const MemoryInputStream&) = delete;
    MemoryInputStream& operator=(const MemoryInputStream&) = delete;

    std::int64_t size() const override { return view_.size(); }
    void seek(std::int64_t position) override { view_.seek(position); }
    std::size_t read(char* data, std::size_t count) override { return view_.read(data, count); }

private:
    std::string bytes_;
    ViewInputStream view_{bytes_};
};

class MemoryOutputStream : public OutputStream {
public:
    void write(const char* data, std::size_t count) override { bytes_.append(data, count); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Replaces a file whole or not at all (see SafeFileWriter): what is written
// reaches the target only through commit().
class SafeFileOutputStream : public OutputStream {
public:
    explicit SafeFileOutputStream(std::string path) : writer_(std::move(path)) {}

    void write(const char* data, std::size_t count) override { writer_.write(data, count); }
    void commit() { writer_.commit(); }

private:
    SafeFileWriter writer_;
};
