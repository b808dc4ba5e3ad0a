#include "ProgramFolder.h"

#include "settings/LanguageFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {
QString& testFolder()
{
    static QString folder;
    return folder;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// A folder of the user's, created when missing, so that the first write
// into it succeeds.
QString userFolder(QStandardPaths::StandardLocation location, const QString& below)
{
    // With an empty `below` the path already ends in a slash, and the second withSlash() adds no
    // other.
    QString folder = withSlash(QStandardPaths::writableLocation(location)) + below;
    QDir().mkpath(folder);
    return withSlash(folder);
}
} // namespace

QString programFolder()
{
    return withSlash(testFolder().isEmpty() ? QCoreApplication::applicationDirPath() : testFolder());
}

bool portableLayout()
{
    // A test folder counts as portable even without "lang" in it.
    return !testFolder().isEmpty() || QFileInfo(programFolder() + QLatin1String("lang")).isDir();
}

QString settingsFolder()
{
    if (portableLayout())
        return programFolder();
    return userFolder(QStandardPaths::GenericConfigLocation, QStringLiteral("tabrix"));
}

QString stateFolder()
{
    // A folder of their own beside the executable, so that the program
    // folder holds the user's files and settings only.
    if (portableLayout())
        return programFolder() + QStringLiteral("journal/");
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tabrix/");
}

QString downloadFolder()
{
    if (portableLayout())
        return programFolder();
    return userFolder(QStandardPaths::DownloadLocation, {});
}

QStringList languageFolders()
{
    if (portableLayout())
        return {programFolder() + QLatin1String("lang/")};
    // Relative to the executable, so that a staged or relocated tree finds its own.
    const QString shipped = QDir::cleanPath(programFolder() + QLatin1String("../share/tabrix/lang"));
    const QString own =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/tabrix/lang");
    // cleanPath() turns /usr/bin/../share into /usr/share and leaves no trailing slash, so one is
    // added here.
    return {withSlash(shipped), withSlash(own)};
}

QString languageFile(const QString& name, const QStringList& folders)
{
    if (!isPlainLanguageName(name))
        return QString();
    const QString fileName = languageFileName(name);
    // Searched from the end: for folders A and B, a file in both is taken from B.
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder)
        if (QFileInfo::exists(*folder + fileName))
            return *folder + fileName;
    // An empty list gives the bare file name, with no folder.
    return folders.isEmpty() ? fileName : folders.constLast() + fileName;
}

QStringList languageNames(const QStringList& folders)
{
    // One folder lists exactly as its files are: the remembered menu
    // position of a portable copy depends on that order.
    if (folders.size() == 1)
        return listLanguages(folders.constFirst());
    QStringList names;
    for (const QString& folder : folders)
        for (const QString& name : listLanguages(folder))
            if (!names.contains(name))
                names.append(name);
    // Merging puts the second folder's new names after all of the first's; sorting mixes them.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return languageFileName(a) < languageFileName(b); });
    return names;
}

void setProgramFolderForTesting(const QString& folder) { testFolder() = folder; }
