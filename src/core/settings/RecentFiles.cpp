/*
 * Keeps a newest-first list of distinct paths and carries it to and from numbered INI keys. Adding
 * and reading both pass through the same test, so the list holds only paths that survive being
 * stored, and at most MaxFiles of them.
 */
#include "settings/RecentFiles.h"

#include "settings/IniFile.h"

#include <algorithm>

namespace {
constexpr const char* Section = "Recent Files";

std::string keyOf(std::size_t index) { return "File" + std::to_string(index + 1); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }
} // namespace

bool RecentFiles::canKeep(std::string_view path)
{
    // The empty test comes first because front() and back() need at least one character.
    return !path.empty() && path.size() <= IniFile::MaxValueLength &&
           path.find_first_of("\r\n") == std::string_view::npos && !isBlank(path.front()) &&
           !isBlank(path.back());
}

void RecentFiles::add(std::string_view path)
{
    if (!canKeep(path))
        return;
    // Removing the old mention first makes a reopened file move to the front without taking a
    // second place.
    remove(path);
    paths_.insert(paths_.begin(), std::string(path));
    if (paths_.size() > MaxFiles)
        paths_.resize(MaxFiles);
}

void RecentFiles::remove(std::string_view path)
{
    std::erase_if(paths_, [&](const std::string& p) { return p == path; });
}

void RecentFiles::removeIf(const std::function<bool(const std::string&)>& drop) { std::erase_if(paths_, drop); }

void RecentFiles::readFrom(const IniFile& file)
{
    paths_.clear();
    for (std::size_t i = 0; i < MaxFiles; ++i) {
        const std::string path = file.readString(Section, keyOf(i), "");
        // Skipped keys leave no gap: with File1 empty and File2 usable, File2's path becomes the
        // first entry.
        if (canKeep(path) && std::find(paths_.begin(), paths_.end(), path) == paths_.end())
            paths_.push_back(path);
    }
}

void RecentFiles::writeTo(IniFile& file) const
{
    // All ten keys are written so that a shortened list leaves no old paths behind: with three
    // paths, File4 to File10 become empty.
    for (std::size_t i = 0; i < MaxFiles; ++i)
        file.setString(Section, keyOf(i), i < paths_.size() ? paths_[i] : std::string());
}
