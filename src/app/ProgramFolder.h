#pragma once

#include <QString>

// The folder of the running executable, ending in "/": settings.cfg,
// search.egs, lang/ and downloads live there.
QString programFolder();
// Tests give the window a folder of their own; an empty path restores the
// executable's folder.
void setProgramFolderForTesting(const QString& folder);
