#pragma once

#include <QString>

#include <array>
#include <string_view>

// Every text of the interface, by its language-file key, in the order in
// which a language file is read: the rows of InterfaceTexts.def.
enum class TextKey {
#define INTERFACE_TEXT(name, key, english) name,
#include "settings/InterfaceTexts.def"
#undef INTERFACE_TEXT
};

inline constexpr int TextKeyCount = 0
#define INTERFACE_TEXT(name, key, english) +1
#include "settings/InterfaceTexts.def"
#undef INTERFACE_TEXT
    ;

// The key as written in a language file, and the built-in English text.
std::string_view textKeyName(TextKey key);
std::string_view englishText(TextKey key);

// One value per key: a language applied over the English defaults.
class InterfaceTexts {
public:
    // The built-in English texts.
    InterfaceTexts();

    const QString& operator[](TextKey key) const { return texts_[static_cast<std::size_t>(key)]; }
    void set(TextKey key, const QString& text) { texts_[static_cast<std::size_t>(key)] = text; }

    // A pattern with one "%s" filled with the argument.
    QString format(TextKey key, const QString& argument) const;
    // The pattern's first "%s" filled, for patterns with several.
    static QString fill(const QString& pattern, const QString& argument);

private:
    std::array<QString, TextKeyCount> texts_;
};
