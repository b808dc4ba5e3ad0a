/*
 * Checks which texts CellNumbers takes for a number under a given locale and which it leaves as
 * text, which the expected value std::nullopt stands for.
 */
#include "text/CellNumbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(CellNumbersTest, ReadsThePlainFormAndTheLocalesOwn)
{
    // In en_US the comma in "1,234" reads as grouping and gives 1234, while in "1,5" it does not
    // fit a group of three and gives the decimal 1.5. Blanks, a second point, a lone sign and a
    // value beyond the range of double, such as 1e400, all make the text no number.
    struct Case {
        const char* locale;
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"C", "1.5", 1.5},
        {"C", "1,5", 1.5},
        {"C", "-3", -3},
        {"C", "+2", 2},
        {"C", "1e3", 1000},
        {"C", "2.5E-1", 0.25},
        {"C", ".5", 0.5},
        {"C", "007", 7},
        {"en_US", "1,234.5", 1234.5},
        {"en_US", "1,234", 1234}, // the locale's grouping first
        {"en_US", "1,5", 1.5},
        {"de_DE", "1.234,5", 1234.5},
        {"de_DE", "1,5", 1.5},
        {"de_DE", "1.5", 1.5},
        {"de_DE", "-0,25", -0.25},
        {"C",
         "\xE2\x88\x92"
         "3",
         -3}, // a minus sign
        // Text.
        {"C", "", std::nullopt},
        {"C", "abc", std::nullopt},
        {"C", "12abc", std::nullopt},
        {"C", " 12", std::nullopt},
        {"C", "12 ", std::nullopt},
        {"C", "inf", std::nullopt},
        {"C", "nan", std::nullopt},
        {"C", "1e400", std::nullopt},
        {"C", "1e", std::nullopt},
        {"C", "-", std::nullopt},
        {"C", ".", std::nullopt},
        {"C", "1.2.3", std::nullopt},
        {"C", "0x10", std::nullopt},
        {"C", "2024-01-31", std::nullopt},
        {"C", "caf\xC3\xA9", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": \"" + c.text + "\"");
        const CellNumbers numbers{QLocale(QString::fromLatin1(c.locale))};
        EXPECT_EQ(numbers.value(c.text), c.value);
    }
}

} // namespace
