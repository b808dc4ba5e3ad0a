#include "settings/ColorNames.h"

#include "base/TabrixError.h"

#include <array>
#include <charconv>
#include <strings.h>

namespace {
struct NamedColor {
    std::string_view name;
    Color value;
};

constexpr Color SystemColor = 0xFF000000;

constexpr std::array<NamedColor, 52> NamedColors{{
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", SystemColor + 0},
    {"clBackground", SystemColor + 1},
    {"clActiveCaption", SystemColor + 2},
    {"clInactiveCaption", SystemColor + 3},
    {"clMenu", SystemColor + 4},
    {"clWindow", SystemColor + 5},
    {"clWindowFrame", SystemColor + 6},
    {"clMenuText", SystemColor + 7},
    {"clWindowText", SystemColor + 8},
    {"clCaptionText", SystemColor + 9},
    {"clActiveBorder", SystemColor + 10},
    {"clInactiveBorder", SystemColor + 11},
    {"clAppWorkSpace", SystemColor + 12},
    {"clHighlight", SystemColor + 13},
    {"clHighlightText", SystemColor + 14},
    {"clBtnFace", SystemColor + 15},
    {"clBtnShadow", SystemColor + 16},
    {"clGrayText", SystemColor + 17},
    {"clBtnText", SystemColor + 18},
    {"clInactiveCaptionText", SystemColor + 19},
    {"clBtnHighlight", SystemColor + 20},
    {"cl3DDkShadow", SystemColor + 21},
    {"cl3DLight", SystemColor + 22},
    {"clInfoText", SystemColor + 23},
    {"clInfoBk", SystemColor + 24},
    {"clHotLight", SystemColor + 26},
    {"clGradientActiveCaption", SystemColor + 27},
    {"clGradientInactiveCaption", SystemColor + 28},
    {"clMenuHighlight", SystemColor + 29},
    {"clMenuBar", SystemColor + 30},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
}};

template <typename T>
std::optional<T> parseDigits(std::string_view digits, int base)
{
    T value{};
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value, base);
    if (digits.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<std::string_view> colorName(Color color)
{
    for (const NamedColor& named : NamedColors)
        if (named.value == color)
            return named.name;
    return std::nullopt;
}

std::string colorToString(Color color)
{
    if (auto name = colorName(color))
        return std::string(*name);
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text = "$00000000";
    for (int i = 8; i >= 1; --i, color >>= 4)
        text[static_cast<std::size_t>(i)] = Hex[color & 0xF];
    return text;
}

Color stringToColor(std::string_view text)
{
    for (const NamedColor& named : NamedColors)
        if (named.name.size() == text.size() &&
            ::strncasecmp(named.name.data(), text.data(), text.size()) == 0)
            return named.value;
    if (auto number = parseInteger(text))
        return static_cast<Color>(*number);
    throw TabrixError::notValidInteger(std::string(text));
}

std::optional<std::int32_t> parseInteger(std::string_view text)
{
    // from_chars takes "-" for a signed type only, and no "+" or blanks: the
    // decimal form may be negative, the hexadecimal one may not.
    std::string_view hexDigits;
    if (text.starts_with('$'))
        hexDigits = text.substr(1);
    else if (text.starts_with("0x") || text.starts_with("0X"))
        hexDigits = text.substr(2);
    else
        return parseDigits<std::int32_t>(text, 10);
    if (auto value = parseDigits<std::uint32_t>(hexDigits, 16))
        return static_cast<std::int32_t>(*value);
    return std::nullopt;
}

int readInteger(std::string_view text, int def) { return parseInteger(text).value_or(def); }
