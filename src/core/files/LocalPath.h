#pragma once

#include <QFile>
#include <QString>

#include <string>

// The path as the file system takes it: the bytes the user's locale gives
// the name, so that a name that is no valid text still names its file.
inline std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
