/*
 * Checks the conversion of Color values to text and back, and the integer reader that falls back
 * to a default. A value with a name is written as that name, any other as a dollar sign and eight
 * hex digits, and stringToColor must read both forms back. Fixed spot values pin the names to
 * known numbers, while a sweep and a run of random values check the round trip. Text that is
 * neither a name nor a number must raise TabrixError in stringToColor, but gives the default in
 * readInteger.
 */
#include "base/TabrixError.h"
#include "settings/ColorNames.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// Adding a system colour's index to this base gives its value: Sys + 15 is clBtnFace, and
// systemColorIndex gets the 15 back.
constexpr Color Sys = 0xFF000000;

// A few names, each checked against the platform's value.
const std::pair<const char*, Color> SpotValues[] = {
    {"clBlack", 0x000000},    {"clMaroon", 0x000080},     {"clRed", 0x0000FF},       {"clBlue", 0xFF0000},
    {"clSilver", 0xC0C0C0},   {"clMoneyGreen", 0xC0DCC0}, {"clMedGray", 0xA4A0A0},   {"clWhite", 0xFFFFFF},
    {"clScrollBar", Sys + 0}, {"clBtnFace", Sys + 15},    {"clInfoBk", Sys + 24},    {"clHotLight", Sys + 26},
    {"clMenuBar", Sys + 30},  {"clNone", 0x1FFFFFFF},     {"clDefault", 0x20000000},
};

TEST(ColorNames, SpotValuesAreThePlatformsOwn)
{
    for (const auto& [name, value] : SpotValues) {
        SCOPED_TRACE(name);
        EXPECT_EQ(colorToString(value), name);
        EXPECT_EQ(stringToColor(name), value);
    }
}

// Values around every place the names live: the system colours, the
// channel steps of the named RGB colours, the two special values.
std::vector<Color> candidates()
{
    std::vector<Color> values;
    // All 256 indexes are tried, not just those with a name, so that a name at a wrong index
    // raises the total checked at the end of the sweep.
    for (Color i = 0; i < 256; ++i)
        values.push_back(Sys + i);
    // These are channel values that the named colours use. clMedGray, 0xA4A0A0, comes up as red
    // A0, green A0 and blue A4. A named colour with a channel value outside this list would be
    // missed by the sweep.
    const int steps[] = {0x00, 0x80, 0xA0, 0xA4, 0xA6, 0xC0, 0xCA, 0xDC, 0xF0, 0xFB, 0xFF};
    for (int r : steps)
        for (int g : steps)
            for (int b : steps)
                values.push_back(rgbColor(r, g, b));
    values.push_back(0x1FFFFFFF);
    values.push_back(0x20000000);
    return values;
}

TEST(ColorNames, EveryNameReadsBackAsItsValueInAnyLetterCase)
{
    std::set<std::string> names;
    for (Color value : candidates()) {
        std::optional<std::string_view> name = colorName(value);
        if (!name)
            continue;
        SCOPED_TRACE(std::string(*name));
        // No candidate occurs twice, so a failed insert means that two values share a name.
        EXPECT_TRUE(names.insert(std::string(*name)).second) << "one name, two values";
        EXPECT_EQ(name->substr(0, 2), "cl");
        EXPECT_EQ(colorToString(value), *name);
        EXPECT_EQ(stringToColor(*name), value);
        // The length is given because a string_view need not end in a NUL.
        EXPECT_EQ(stringToColor(QByteArray(name->data(), name->size()).toUpper().toStdString()), value);
        EXPECT_EQ(stringToColor(QByteArray(name->data(), name->size()).toLower().toStdString()), value);
    }
    // The 16 basic colours, 4 more RGB ones, 30 system colours, clNone and clDefault.
    EXPECT_EQ(names.size(), 52u);
}

TEST(ColorNames, AValueWithoutANameIsWrittenAsANumberThatReadsBack)
{
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int i = 0; i < 2000; ++i) {
        Color value = random();
        if (colorName(value))
            continue;
        std::string text = colorToString(value);
        ASSERT_EQ(text.size(), 9u) << text;
        EXPECT_EQ(text[0], '$');
        EXPECT_EQ(stringToColor(text), value) << text;
    }
}

TEST(ColorNames, RgbAndSystemValues)
{
    EXPECT_EQ(rgbColor(255, 0, 0), stringToColor("clRed"));
    // Red is the lowest byte: 1 + 2 * 0x100 + 3 * 0x10000 is 0x00030201.
    EXPECT_EQ(rgbColor(1, 2, 3), 0x00030201u);
    EXPECT_TRUE(isSystemColor(clBtnFace));
    EXPECT_EQ(systemColorIndex(clBtnFace), 15);
    EXPECT_FALSE(isSystemColor(clWhite));
    EXPECT_FALSE(isSystemColor(stringToColor("clNone")));
}

struct ColorText {
    const char* text;
    Color value;
};

// Texts that are no name but a number, and how each unnamed value is written.
const ColorText Numbers[] = {
    {"$00030201", 0x00030201}, {"$00eeeeee", 0x00EEEEEE}, {"255", 0x000000FF},
    {"-16777201", 0xFF00000F}, {"$FFFFFFFF", 0xFFFFFFFF}, {"0x0000FF00", 0x0000FF00},
};

TEST(ColorNames, NumbersAreRead)
{
    // A negative number stands for its 32-bit pattern: -16777201 is 4294967296 - 16777201 =
    // 4278190095, or 0xFF00000F. Hex digits are read in either case.
    for (const ColorText& c : Numbers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stringToColor(c.text), c.value);
    }
}

TEST(ColorNames, UnnamedValuesWrittenAsEightHexDigits)
{
    EXPECT_EQ(colorToString(rgbColor(1, 2, 3)), "$00030201");
    EXPECT_EQ(colorToString(rgbColor(238, 238, 238)), "$00EEEEEE");
    EXPECT_EQ(colorToString(0xFF000019), "$FF000019"); // system colour 25 has no name
    EXPECT_EQ(colorToString(0xABCDEF12), "$ABCDEF12");
}

TEST(ColorNames, OtherTextIsNoValidInteger)
{
    // Decimal text must fit a signed 32-bit integer, so 4294967295 is refused here although the
    // same value is accepted as $FFFFFFFF. A sign can't go with a hex number.
    for (const char* text : {"", "red", "clRedd", "$", "0x", "$12G", "12a", "1.5", "+5", "-$10", "4294967295",
                             "$100000000", "2147483648"}) {
        SCOPED_TRACE(text);
        try {
            // If the call returns, the next line records the failure. An exception of another type
            // isn't caught here and fails the test as well.
            stringToColor(text);
            ADD_FAILURE() << "read as a colour";
        } catch (const TabrixError& error) {
            EXPECT_EQ(error.what(), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

struct IntegerCase {
    const char* text;
    int expected; // with the default 7
};

// Eight hex digits fill all 32 bits, so $FFFFFFFF comes out as -1. The smallest integer is written
// as a difference because 2147483648 alone doesn't fit an int. Blanks are not skipped: " 5" and "5
// " both give the default.
const IntegerCase IntegerCases[] = {
    {"12", 12},
    {"-5", -5},
    {"007", 7},
    {"$1F", 31},
    {"$1f", 31},
    {"0x1f", 31},
    {"0X1F", 31},
    {"$FFFFFFFF", -1},
    {"-2147483648", -2147483647 - 1},
    {"2147483647", 2147483647},
    // Anything else gives the default.
    {"", 7},
    {"abc", 7},
    {"no", 7},
    {"2147483648", 7},
    {"$100000000", 7},
    {"1.5", 7},
    {" 5", 7},
    {"5 ", 7},
    {"+5", 7},
    {"$", 7},
    {"0x", 7},
    {"-$10", 7},
    {"$-10", 7},
    {"x10", 7},
    {"-", 7},
};

TEST(ColorNames, IntegerRule)
{
    for (const IntegerCase& c : IntegerCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readInteger(c.text, 7), c.expected);
    }
}

} // namespace
