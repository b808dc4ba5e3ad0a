#include "ProgramFolder.h"

#include <QCoreApplication>

namespace {
QString& testFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString programFolder()
{
    QString folder = testFolder().isEmpty() ? QCoreApplication::applicationDirPath() : testFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void setProgramFolderForTesting(const QString& folder) { testFolder() = folder; }
