#pragma once

// What the fuzz targets that go through files share.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace fuzzfiles {

// A finding: the input broke what the target checks, which is named, since
// the checks are inlined into the target's one function.
// (clang 14 has no std::source_location with this library; its builtins
// are what that uses.)
inline void require(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (!ok) {
        std::fprintf(stderr, "check failed at %s:%d\n", file, line);
        std::abort();
    }
}

// A folder of the run's own in memory, so that the files cost no disk;
// removed when the run ends.
inline const std::string& scratchFolder()
{
    static const std::string path = [] {
        std::string pattern =
            (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz-files-XXXXXX");
        require(::mkdtemp(pattern.data()) != nullptr);
        return pattern;
    }();
    static const bool cleanup = [] {
        std::atexit([] { std::filesystem::remove_all(scratchFolder()); });
        return true;
    }();
    (void)cleanup;
    return path;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    require(static_cast<bool>(in));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace fuzzfiles
