/*
 * Passes a URL to the function held in one static variable if that is set, and to QDesktopServices
 * otherwise.
 */
#include "ShellOpen.h"

#include <QDesktopServices>

namespace {
std::function<void(const QUrl&)>& replacement()
{
    static std::function<void(const QUrl&)> open;
    return open;
}
} // namespace

void shellOpen(const QUrl& url)
{
    if (replacement())
        replacement()(url);
    else
        QDesktopServices::openUrl(url);
}

void setShellOpenForTesting(std::function<void(const QUrl&)> open) { replacement() = std::move(open); }
