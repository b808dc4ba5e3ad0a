#pragma once

#include "BenchChecks.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

// Memory, measured in a child so that each figure starts clean.

struct Peak {
    double baseline = 0; // resident bytes before the measured work
    double peak = 0;     // highest resident bytes while doing it
    double seconds = 0;  // time of the work, the first of its kind in the process
};

inline double statusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::strlen(key)) * 1024;
    fail(std::string("no ") + key + " in /proc/self/status");
}

// Forks; the child computes the value and hands it back. What it leaves in
// memory stays out of this process and of the next child.
template <class Value>
Value inChild(const std::function<Value()>& compute)
{
    int fds[2];
    check(::pipe(fds) == 0, "pipe");
    pid_t pid = ::fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        ::close(fds[0]);
        const Value value = compute();
        bool sent = ::write(fds[1], &value, sizeof value) == static_cast<ssize_t>(sizeof value);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    Value value{};
    bool got = ::read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    check(got && WIFEXITED(status) && WEXITSTATUS(status) == 0, "the measuring child failed");
    return value;
}

// In a child: does `prepare`, resets its high-water mark, does `work`,
// reports the resident size before and at the peak, and last does `verify`.
inline Peak peakInChild(const std::function<void()>& prepare, const std::function<void()>& work,
                        const std::function<void()>& verify)
{
    return inChild<Peak>([&] {
        prepare();
        std::ofstream("/proc/self/clear_refs") << "5";
        Peak p;
        p.baseline = statusBytes("VmRSS:");
        p.seconds = seconds(work);
        p.peak = statusBytes("VmHWM:");
        verify();
        return p;
    });
}
