#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class IniFile;

// The files last opened or saved, the latest first, each once; kept in
// settings.cfg in a section of their own ("Recent Files", keys "File1" to
// "File10"). A path that the file could not give back as it is (a line
// break in it, blanks at its end, longer than a value is read) is not
// remembered, as it would come back naming another file.
class RecentFiles {
public:
    static constexpr std::size_t MaxFiles = 10;

    const std::vector<std::string>& paths() const { return paths_; }

    // Puts `path` first; an older mention of it goes, and so does the
    // eleventh file.
    void add(std::string_view path);
    void remove(std::string_view path);
    void removeIf(const std::function<bool(const std::string&)>& drop);
    void clear() { paths_.clear(); }

    // Missing and empty keys are no files; a path read twice counts once.
    void readFrom(const IniFile& file);
    // Every key of the section, an unused one empty, for the caller's
    // IniFile::save().
    void writeTo(IniFile& file) const;

    static bool canKeep(std::string_view path);

private:
    std::vector<std::string> paths_;
};
