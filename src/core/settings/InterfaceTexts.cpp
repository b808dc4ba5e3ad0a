#include "settings/InterfaceTexts.h"

#include <algorithm>

namespace {
struct TextEntry {
    std::string_view key;
    std::string_view english;
};

constexpr TextEntry Entries[] = {
#define INTERFACE_TEXT(name, key, english) {key, english},
#include "settings/InterfaceTexts.def"
#undef INTERFACE_TEXT
};

// A language file's keys are matched with ASCII case ignored, so two keys
// differing only in case would read the same line.
constexpr bool sameKey(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

constexpr bool keysAreDistinct()
{
    for (std::size_t i = 0; i < std::size(Entries); ++i)
        for (std::size_t j = i + 1; j < std::size(Entries); ++j)
            if (sameKey(Entries[i].key, Entries[j].key))
                return false;
    return true;
}
static_assert(keysAreDistinct(), "two rows of InterfaceTexts.def share a language-file key");
} // namespace

std::string_view textKeyName(TextKey key) { return Entries[static_cast<std::size_t>(key)].key; }

std::string_view englishText(TextKey key) { return Entries[static_cast<std::size_t>(key)].english; }

InterfaceTexts::InterfaceTexts()
{
    for (int i = 0; i < TextKeyCount; ++i) {
        std::string_view english = Entries[i].english;
        texts_[static_cast<std::size_t>(i)] =
            QString::fromUtf8(english.data(), static_cast<qsizetype>(english.size()));
    }
}

QString InterfaceTexts::format(TextKey key, const QString& argument) const
{
    return fill((*this)[key], argument);
}

QString InterfaceTexts::fill(const QString& pattern, const QString& argument)
{
    qsizetype at = pattern.indexOf(QLatin1String("%s"));
    if (at < 0)
        return pattern;
    return pattern.left(at) + argument + pattern.mid(at + 2);
}
