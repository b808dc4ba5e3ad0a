#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A colour as the platform keeps it: hex 00BBGGRR for an RGB colour (red in
// the lowest byte), hex FF000000 plus the index for a named system colour,
// and two special values, clNone (1FFFFFFF) and clDefault (20000000).
using Color = std::uint32_t;

constexpr Color rgbColor(int red, int green, int blue)
{
    return static_cast<Color>(red & 0xFF) | static_cast<Color>(green & 0xFF) << 8 |
           static_cast<Color>(blue & 0xFF) << 16;
}

inline constexpr Color clBlack = 0x000000;
inline constexpr Color clWhite = 0xFFFFFF;
// The main window's background and the label row's colour.
inline constexpr Color clBtnFace = 0xFF00000F;

constexpr bool isSystemColor(Color color) { return (color & 0xFF000000) == 0xFF000000; }
constexpr int systemColorIndex(Color color) { return static_cast<int>(color & 0xFF); }

// The colour's name ("clRed", "clBtnFace", "clNone"), if it has one.
std::optional<std::string_view> colorName(Color color);

// The name when the colour has one, otherwise "$" and eight upper-case
// hexadecimal digits.
std::string colorToString(Color color);

// A colour name (letter case ignored), otherwise a number by the integer
// rule below. Anything else, empty text included, throws TabrixError
// "'%s' is not a valid integer value" with the text.
Color stringToColor(std::string_view text);

// The integer rule of the settings file: a decimal number with an optional
// "-", or hexadecimal digits after "$", "0x" or "0X"; the value must fit 32
// bits (hexadecimal up to FFFFFFFF, which wraps to negative values).
std::optional<std::int32_t> parseInteger(std::string_view text);
// The same with a default for any other text, empty text included.
int readInteger(std::string_view text, int def);
