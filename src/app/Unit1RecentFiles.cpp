/*
 * Keeps a list of recently used files and shows it as numbered items at the head of a menu.
 * readRecentFiles loads the list and builds the items once; after that, each opening of the menu
 * rebuilds them from recentFiles_. The other methods change only the list and set
 * recentFilesChanged_, and the menu catches up when it next opens.
 */
#include "Unit1.h"

#include "base/TabrixError.h"
#include "files/DesktopRecent.h"
#include "files/LocalPath.h"
#include "MessageBoxes.h"
#include "ProgramFolder.h"
#include "settings/IniFile.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeDatabase>
#include <QStandardPaths>

void TForm1::readRecentFiles()
{
    recentFiles_.readFrom(IniFile(settingsPath()));
    // Built when the menu opens, so that a file gone since is seen greyed.
    connect(RecentFiles1, &QMenu::aboutToShow, this, &TForm1::showRecentFiles);
    showRecentFiles();
}

void TForm1::showRecentFiles()
{
    for (QAction* item : recentFileItems_)
        delete item;
    recentFileItems_.clear();
    // Deleting the old items took them out of the menu, so the first action left is the fixed one
    // that the new items go in front of. Looked up any earlier, it could be an item about to be
    // deleted.
    QAction* tidying = RecentFiles1->actions().constFirst();
    int number = 0;
    for (const std::string& stored : recentFiles_.paths()) {
        const QString path = QFile::decodeName(QByteArray::fromStdString(stored));
        ++number;
        // "&1" to "1&0", and an ampersand of the name shown as one.
        QString digits = QString::number(number);
        digits.insert(digits.size() - 1, QLatin1Char('&'));
        QString caption = path;
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        auto* item = new QAction(digits + QLatin1Char(' ') + caption, RecentFiles1);
        item->setObjectName(QStringLiteral("RecentFile%1").arg(number));
        item->setEnabled(QFileInfo(path).isFile());
        // The path is captured by value, so the item does not depend on the list staying as it is.
        connect(item, &QAction::triggered, this, [this, path] {
            if (offerToSave())
                openFile(path);
        });
        RecentFiles1->insertAction(tidying, item);
        recentFileItems_.push_back(item);
    }
    RemoveMissingFiles1->setEnabled(!recentFiles_.paths().empty());
    ClearRecentFiles1->setEnabled(!recentFiles_.paths().empty());
}

void TForm1::rememberFile(const QString& path)
{
    // Made absolute so that the entry still finds the file from another working directory.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recentFiles_.add(localPath(absolute));
    recentFilesChanged_ = true;
    // An installed copy tells the desktop too; a portable one keeps to its
    // folder.
    if (portableLayout())
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    try {
        // mkpath also succeeds when the folder is already there; if it cannot be made, the desktop
        // is not told and no message appears.
        if (!QDir().mkpath(folder))
            return;
        offerToDesktopRecent(folder + QStringLiteral("/recently-used.xbel"),
                             {absolute, QMimeDatabase().mimeTypeForFile(absolute).name(), QStringLiteral("Tabrix"),
                              QStringLiteral("'tabrix %u'"), QDateTime::currentDateTimeUtc()});
    } catch (const TabrixError& error) {
        // The file is open or saved all the same.
        errorBox(this, QString::fromUtf8(error.what()));
    }
}

void TForm1::RemoveMissingFiles1Click()
{
    // Drops the entries that showRecentFiles would grey, by the same isFile test.
    recentFiles_.removeIf(
        [](const std::string& path) { return !QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).isFile(); });
    recentFilesChanged_ = true;
}

void TForm1::ClearRecentFiles1Click()
{
    recentFiles_.clear();
    recentFilesChanged_ = true;
}
