#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// Whole files as bytes, for tests that set up a file and compare it after.
namespace testfiles {

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

// The names in a folder, so that a test sees stray temporary files too.
inline std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Root passes every permission check, so the permission cases drop to an
// ordinary user for the attempt.
constexpr uid_t Nobody = 65534;

class Unprivileged {
public:
    Unprivileged()
    {
        if (root_ && ::seteuid(Nobody) != 0)
            throw std::runtime_error("cannot drop privileges");
    }
    ~Unprivileged()
    {
        if (root_ && ::seteuid(0) != 0)
            std::abort();
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

private:
    bool root_ = ::geteuid() == 0;
};

// A file the unprivileged user owns, with the given permissions.
inline void ownedFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    writeBytes(path, bytes);
    if (::geteuid() == 0 && ::chown(path.c_str(), Nobody, Nobody) != 0)
        throw std::runtime_error("cannot chown " + path);
    if (::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot chmod " + path);
}

} // namespace testfiles
