#pragma once

#include "BenchChecks.h"
#include "ProgramFolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A program folder of its own for the window under measurement, so no
// settings of the machine apply and the start-up version check stays off.
inline std::unique_ptr<QTemporaryDir> useQuietProgramFolder()
{
    auto folder = std::make_unique<QTemporaryDir>();
    check(folder->isValid(), "no temporary folder");
    QFile settings(folder->filePath(QStringLiteral("settings.cfg")));
    check(settings.open(QIODevice::WriteOnly) && settings.write("[Settings]\r\nUpdateCheck=0\r\n") > 0,
          "cannot write settings.cfg");
    settings.close();
    setProgramFolderForTesting(folder->path());
    return folder;
}
