#pragma once

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// What every benchmark needs: a wrong result ends the run with a failure,
// since a fast but wrong change must not pass as an improvement.
[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "%s: WRONG RESULT: %s\n", program_invocation_short_name, what.c_str());
    std::exit(1);
}

inline void check(bool ok, const std::string& what)
{
    if (!ok)
        fail(what);
}

inline double seconds(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One line per figure: its name, value and unit, then the goal and whether
// the value meets it (nothing when there is no goal).
inline void figure(const std::string& name, double value, const char* unit, const std::string& goal, bool met)
{
    std::printf("%-58s %10.3f %-5s %s%s\n", name.c_str(), value, unit, goal.c_str(),
                goal.empty() ? "" : met ? "  [ok]" : "  [BELOW GOAL]");
    std::fflush(stdout);
}
