#include "settings/IniFile.h"

#include "base/TabrixError.h"
#include "files/SafeFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::string_view Blanks = " \t\r\n\v\f";

std::string_view trimmed(std::string_view text)
{
    auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

bool sameName(std::string_view a, std::string_view b)
{
    // An empty name ("[]", "=x") may have no data pointer, which strncasecmp
    // must not be given even for a length of 0.
    return a.size() == b.size() && (a.empty() || ::strncasecmp(a.data(), b.data(), a.size()) == 0);
}

// "[name]", blanks allowed around the brackets and the name; whatever
// follows the first "]" does not count.
std::optional<std::string_view> sectionName(std::string_view line)
{
    line = trimmed(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    auto close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimmed(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// Any other line with "=" holds a key; the first "=" ends the key, so the
// value may hold "=" itself. A comment line never matches a real key name.
std::optional<KeyLine> keyLine(std::string_view line)
{
    if (sectionName(line))
        return std::nullopt;
    auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyLine{trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))};
}

template <typename Lines>
std::optional<std::size_t> findSection(const Lines& lines, std::string_view section)
{
    // The first of several sections of one name is the one that counts.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = sectionName(lines[i].text);
        if (name && sameName(*name, section))
            return i;
    }
    return std::nullopt;
}

template <typename Lines>
std::size_t sectionEnd(const Lines& lines, std::size_t header)
{
    std::size_t i = header + 1;
    while (i < lines.size() && !sectionName(lines[i].text))
        ++i;
    return i;
}

template <typename Lines>
std::optional<std::size_t> findKey(const Lines& lines, std::size_t header, std::string_view key)
{
    std::size_t end = sectionEnd(lines, header);
    for (std::size_t i = header + 1; i < end; ++i) {
        auto line = keyLine(lines[i].text);
        if (line && sameName(line->key, key))
            return i;
    }
    return std::nullopt;
}

struct ReadResult {
    std::string bytes;
    bool unreadable = false;
};

// A missing file and anything but a regular file (a device, a pipe) read as
// empty; the latter so that reading can never block or run without end. The
// open itself does not wait (a pipe put there after a look would make it
// wait for a writer), and the type is that of the file opened.
ReadResult readWholeFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {{}, errno != ENOENT && errno != ENOTDIR && errno != ENXIO};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    ReadResult result;
    char buffer[1 << 14];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = {{}, true};
            break;
        }
        if (n == 0)
            break;
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return result;
}
} // namespace

IniFile::IniFile(std::string path) : path_(std::move(path))
{
    ReadResult file = readWholeFile(path_);
    unreadable_ = file.unreadable;
    std::string_view bytes = file.bytes;
    bool endingSeen = false;
    while (!bytes.empty()) {
        auto newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            lines_.push_back({std::string(bytes), {}});
            break;
        }
        std::size_t textLength = newline;
        if (textLength > 0 && bytes[textLength - 1] == '\r')
            --textLength;
        Line line{std::string(bytes.substr(0, textLength)),
                  std::string(bytes.substr(textLength, newline + 1 - textLength))};
        if (!endingSeen) {
            lineEnding_ = line.ending;
            endingSeen = true;
        }
        lines_.push_back(std::move(line));
        bytes.remove_prefix(newline + 1);
    }
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const
{
    auto header = findSection(lines_, section);
    if (!header)
        return std::string(def);
    auto index = findKey(lines_, *header, key);
    if (!index)
        return std::string(def);
    return std::string(keyLine(lines_[*index].text)->value.substr(0, MaxValueLength));
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    std::vector<Line> before = lines_;
    setString(section, key, value);
    try {
        save();
    } catch (...) {
        lines_ = std::move(before);
        throw;
    }
}

void IniFile::setString(std::string_view section, std::string_view key, std::string_view value)
{
    // A value is written up to its first line break, the most that can be read back.
    value = value.substr(0, value.find_first_of("\r\n"));
    std::vector<Line>& lines = lines_;
    if (auto header = findSection(lines, section)) {
        if (auto index = findKey(lines, *header, key)) {
            Line& line = lines[*index];
            line.text = std::string(keyLine(line.text)->key) + '=' + std::string(value);
        } else {
            // After the section's last non-blank line, so that the blank line
            // that parts it from the next section stays where it is.
            std::size_t at = sectionEnd(lines, *header);
            while (trimmed(lines[at - 1].text).empty())
                --at;
            if (lines[at - 1].ending.empty())
                lines[at - 1].ending = lineEnding_;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                         Line{std::string(key) + '=' + std::string(value), lineEnding_});
        }
    } else {
        if (!lines.empty()) {
            if (lines.back().ending.empty())
                lines.back().ending = lineEnding_;
            if (!trimmed(lines.back().text).empty())
                lines.push_back({{}, lineEnding_});
        }
        lines.push_back({'[' + std::string(section) + ']', lineEnding_});
        lines.push_back({std::string(key) + '=' + std::string(value), lineEnding_});
    }
}

void IniFile::save() const
{
    // Lines never read would be lost by a write.
    if (unreadable_)
        throw TabrixError::unableToWrite(path_);
    try {
        SafeFileWriter out(path_);
        for (const Line& line : lines_) {
            out.write(line.text);
            out.write(line.ending);
        }
        out.commit();
    } catch (const TabrixError&) {
        throw TabrixError::unableToWrite(path_);
    }
}
