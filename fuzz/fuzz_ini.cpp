// Arbitrary bytes as an INI file: reading them, then writing one key, which
// must read back as written while every other key keeps its value.
#include "settings/IniFile.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view Blanks = " \t\r\n\v\f";
constexpr std::string_view Missing = "\x01missing";
constexpr std::string_view WrittenSection = "Fuzz";
constexpr std::string_view WrittenKey = "Written";
constexpr std::string_view WrittenValue = "the written value";

std::string_view trimmed(std::string_view text)
{
    auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// The model's own letter-case rule, written apart from the reader's, so that
// the two can disagree.
bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Every (section, key) that the bytes seem to name, found loosely: the
// reader's own answers before and after the write are what is compared.
std::vector<std::pair<std::string, std::string>> namedKeys(std::string_view bytes)
{
    std::vector<std::pair<std::string, std::string>> keys;
    std::string section;
    while (!bytes.empty()) {
        auto newline = bytes.find('\n');
        std::string_view line = trimmed(bytes.substr(0, newline));
        bytes = newline == std::string_view::npos ? std::string_view{} : bytes.substr(newline + 1);
        if (!line.empty() && line.front() == '[') {
            auto close = line.find(']');
            if (close != std::string_view::npos)
                section = std::string(trimmed(line.substr(1, close - 1)));
        } else if (auto equals = line.find('='); equals != std::string_view::npos) {
            keys.emplace_back(section, std::string(trimmed(line.substr(0, equals))));
        }
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/tabrix-fuzz-ini-" + std::to_string(::getpid()) + ".ini";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    IniFile before(path);
    const auto keys = namedKeys(bytes);
    std::vector<std::string> values;
    for (const auto& [section, key] : keys)
        values.push_back(before.readString(section, key, Missing));

    IniFile writer(path);
    writer.writeString(WrittenSection, WrittenKey, WrittenValue);

    IniFile after(path);
    if (after.readString(WrittenSection, WrittenKey, Missing) != WrittenValue)
        std::abort();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& [section, key] = keys[i];
        if (sameName(section, WrittenSection) && sameName(key, WrittenKey))
            continue;
        if (after.readString(section, key, Missing) != values[i])
            std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
