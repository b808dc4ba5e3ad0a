#pragma once

#include <QUrl>

#include <functional>

// Hands a web address, a mail link or a folder to the desktop, which opens it
// in the user's browser, mail program or file manager. Whether anything
// could open it is not examined: the program shows no message either way.
void shellOpen(const QUrl& url);

// Tests see what would be opened instead; an empty function restores the
// desktop.
void setShellOpenForTesting(std::function<void(const QUrl&)> open);
