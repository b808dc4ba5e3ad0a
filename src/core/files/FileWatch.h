#pragma once

#include <QString>

#include <functional>
#include <memory>

class QFileSystemWatcher;

// Tells when a file may have been changed, removed or put back by any
// program. Editors and tools mostly replace a file by renaming another over
// it, which ends a watch of the file itself; the folder is watched too, so
// that the file's new node is watched again as soon as its name is back.
// The news is only a hint (a folder also changes for its other files):
// whoever listens compares the file's identity to find what changed. Lives
// on the thread that made it, whose event loop delivers the news.
class FileWatch {
public:
    explicit FileWatch(std::function<void()> changed);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches `path` instead of the file before; an empty path watches none.
    void watch(const QString& path);

private:
    // The file's name may name a new node, or a file again after none.
    void rewatchFile();

    std::unique_ptr<QFileSystemWatcher> watcher_;
    QString path_;
    std::function<void()> changed_;
};
