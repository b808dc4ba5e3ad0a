/*
 * Pins down how colours turn into text and back, and the integer reading rule for texts that are
 * not colour names. One table of names is run in both directions, and smaller tables cover
 * numbers, refused texts and the fallback to a default. The two readers differ on bad input:
 * stringToColor throws a TabrixError that quotes the text, while readInteger returns the default
 * its caller passed.
 */
#include "ColorNames.h"
#include "TabrixError.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

struct Named {
    const char* name;
    Color value;
};

// System colours carry 0xFF in the top byte and their index below it, so Sys + 15 is 0xFF00000F,
// the value of clBtnFace.
constexpr Color Sys = 0xFF000000;

// Plain colours hold red in the lowest byte and blue in the third, hence 0x0000FF for clRed. The
// system indexes skip 25, which has no name.
const Named AllNames[] = {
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
    {"clScrollBar", Sys + 0},
    {"clBackground", Sys + 1},
    {"clActiveCaption", Sys + 2},
    {"clInactiveCaption", Sys + 3},
    {"clMenu", Sys + 4},
    {"clWindow", Sys + 5},
    {"clWindowFrame", Sys + 6},
    {"clMenuText", Sys + 7},
    {"clWindowText", Sys + 8},
    {"clCaptionText", Sys + 9},
    {"clActiveBorder", Sys + 10},
    {"clInactiveBorder", Sys + 11},
    {"clAppWorkSpace", Sys + 12},
    {"clHighlight", Sys + 13},
    {"clHighlightText", Sys + 14},
    {"clBtnFace", Sys + 15},
    {"clBtnShadow", Sys + 16},
    {"clGrayText", Sys + 17},
    {"clBtnText", Sys + 18},
    {"clInactiveCaptionText", Sys + 19},
    {"clBtnHighlight", Sys + 20},
    {"cl3DDkShadow", Sys + 21},
    {"cl3DLight", Sys + 22},
    {"clInfoText", Sys + 23},
    {"clInfoBk", Sys + 24},
    {"clHotLight", Sys + 26},
    {"clGradientActiveCaption", Sys + 27},
    {"clGradientInactiveCaption", Sys + 28},
    {"clMenuHighlight", Sys + 29},
    {"clMenuBar", Sys + 30},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
};

TEST(ColorNames, EveryNameRoundTrips)
{
    for (const Named& c : AllNames) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(colorToString(c.value), c.name);
        EXPECT_EQ(stringToColor(c.name), c.value);
        // Names are read in either case, but colorToString must give the exact spelling of the
        // table.
        EXPECT_EQ(stringToColor(QByteArray(c.name).toUpper().toStdString()), c.value);
        EXPECT_EQ(stringToColor(QByteArray(c.name).toLower().toStdString()), c.value);
    }
}

TEST(ColorNames, RgbAndSystemValues)
{
    EXPECT_EQ(rgbColor(255, 0, 0), stringToColor("clRed"));
    // Red 1 stays in the low byte, green 2 moves up 8 bits and blue 3 moves up 16.
    EXPECT_EQ(rgbColor(1, 2, 3), 0x00030201u);
    EXPECT_TRUE(isSystemColor(clBtnFace));
    EXPECT_EQ(systemColorIndex(clBtnFace), 15);
    EXPECT_FALSE(isSystemColor(clWhite));
    // The top byte of clNone is 0x1F, not 0xFF, so it does not count as a system colour.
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

// Negative decimals wrap to 32 bits: -16777201 is 0xFF00000F, the same value as clBtnFace.
TEST(ColorNames, NumbersAreRead)
{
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

// Decimals must fit a signed 32-bit integer, so 4294967295 is refused although $FFFFFFFF is
// accepted. A plus sign is refused, as is a minus before a hex number.
TEST(ColorNames, OtherTextIsNoValidInteger)
{
    for (const char* text : {"", "red", "clRedd", "$", "0x", "$12G", "12a", "1.5", "+5", "-$10",
                             "4294967295", "$100000000", "2147483648"}) {
        SCOPED_TRACE(text);
        try {
            stringToColor(text);
            // Reached only if nothing was thrown; the failure is not fatal, so the remaining texts
            // are still tried.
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

// Eight hex digits fill all 32 bits, which makes $FFFFFFFF -1. The lowest int is written as
// -2147483647 - 1 because 2147483648 alone does not fit an int.
const IntegerCase IntegerCases[] = {
    {"12", 12},          {"-5", -5},        {"007", 7},
    {"$1F", 31},         {"$1f", 31},       {"0x1f", 31},
    {"0X1F", 31},        {"$FFFFFFFF", -1}, {"-2147483648", -2147483647 - 1},
    {"2147483647", 2147483647},
    // Anything else gives the default.
    {"", 7},             {"abc", 7},        {"no", 7},
    {"2147483648", 7},   {"$100000000", 7}, {"1.5", 7},
    {" 5", 7},           {"5 ", 7},         {"+5", 7},
    {"$", 7},            {"0x", 7},         {"-$10", 7},
    {"$-10", 7},         {"x10", 7},        {"-", 7},
};

TEST(ColorNames, IntegerRule)
{
    for (const IntegerCase& c : IntegerCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readInteger(c.text, 7), c.expected);
    }
}

} // namespace
