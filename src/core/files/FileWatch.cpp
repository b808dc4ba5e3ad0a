#include "files/FileWatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

FileWatch::FileWatch(std::function<void()> changed)
    : watcher_(std::make_unique<QFileSystemWatcher>()), changed_(std::move(changed))
{
    const auto news = [this] {
        rewatchFile();
        changed_();
    };
    QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, watcher_.get(), news);
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, watcher_.get(), news);
}

FileWatch::~FileWatch() = default;

void FileWatch::watch(const QString& path)
{
    if (path == path_)
        return rewatchFile();
    for (const QStringList& watched : {watcher_->files(), watcher_->directories()})
        if (!watched.isEmpty())
            watcher_->removePaths(watched);
    path_ = path;
    if (path_.isEmpty())
        return;
    watcher_->addPath(QFileInfo(path_).absolutePath());
    rewatchFile();
}

void FileWatch::rewatchFile()
{
    if (path_.isEmpty())
        return;
    // A name that was renamed over still lists its old node; it is watched
    // anew so that the watch follows the name.
    watcher_->removePath(path_);
    if (QFileInfo::exists(path_))
        watcher_->addPath(path_);
}
