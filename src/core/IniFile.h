#pragma once

#include <string>
#include <string_view>
#include <vector>

// An INI-form file with the semantics of the classic profile functions:
// section and key names match without regard to letter case; a value runs to
// the end of its line with blanks at both ends dropped, and at most 2047
// characters of it are read; a missing section or key gives the caller's
// default, an empty value gives empty text. Writing one key replaces that
// key's line in place or appends it to its section; a new section goes at
// the end. Every line the writer does not own (other sections, other keys,
// comments, blank lines) stays byte for byte. Each write reaches the file at
// once, whole (through a temporary file and a rename).
class IniFile {
public:
    // Reads the file now; a missing or unreadable file reads as empty.
    explicit IniFile(std::string path);

    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // Throws TabrixError "Unable to write to %s" (the path) when the file
    // cannot be written; the file is then as it was.
    void writeString(std::string_view section, std::string_view key, std::string_view value);

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::vector<std::string> lines_;
    std::string lineEnding_ = "\r\n";
};
