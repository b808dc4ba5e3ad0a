#pragma once

#include <cstddef>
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
// once, whole (through a temporary file and a rename); setString and save
// gather several writes into one.
class IniFile {
public:
    // Reads the file now; a missing or unreadable file reads as empty.
    explicit IniFile(std::string path);

    // The most characters of a value that a read returns.
    static constexpr std::size_t MaxValueLength = 2047;

    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // Throws TabrixError "Unable to write to %s" (the path) when the file
    // cannot be written; the file is then as it was. A file that exists but
    // could not be read, or that is read-only, is not written: replacing it
    // would drop lines this writer never saw or override the user's lock.
    // A value is written up to its first line break, the most that can be
    // read back; the rest would otherwise land in the file as lines of its own.
    void writeString(std::string_view section, std::string_view key, std::string_view value);

    // Many keys in one replacement of the file: setString() changes the
    // text only here, save() then writes it as writeString() does, with the
    // same refusals and error. A failed save leaves the file as it was.
    void setString(std::string_view section, std::string_view key, std::string_view value);
    void save() const;

    const std::string& path() const { return path_; }

private:
    struct Line {
        std::string text;   // without its line break
        std::string ending; // "\r\n" or "\n"; empty only for a last line without one
    };

    std::string path_;
    std::vector<Line> lines_;
    // The break of the lines this writer adds: the file's own (that of its
    // first line), CR LF for a new file.
    std::string lineEnding_ = "\r\n";
    bool unreadable_ = false;
};
