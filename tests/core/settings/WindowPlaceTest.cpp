/*
 * Checks where the window opens, both for a place stored earlier and for the very first start.
 * fitOnScreens takes the stored place, the usable areas of the screens and a fallback corner;
 * fitFirstPlace takes the designed place and one usable area. Both are called with plain values,
 * so no real screen is needed.
 */
#include "settings/WindowPlace.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

void PrintTo(const WindowPlace& p, std::ostream* out)
{
    *out << "{" << p.left << ", " << p.top << ", " << p.width << " x " << p.height << "}";
}

namespace {
const QPoint Default(414, 238);
// A 1920 x 1080 screen with a panel at the bottom, and a second one to its right.
const QList<QRect> TwoScreens = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
} // namespace

TEST(WindowPlaceTest, SizesAreCutToTheirScreenAndPlacesOffEveryScreenGoHome)
{
    // The size is cut first and the cut window is then looked for on the screens: from left -5000
    // a width cut to 1920 ends before column 0, so the window goes home. One visible pixel is
    // enough to stay: 650 wide at -649 still covers column 0, at -650 it does not. The INT_MAX
    // cases would overflow if left and width were added as int.
    const struct {
        const char* what;
        WindowPlace stored;
        WindowPlace opened;
    } cases[] = {
        {"fits as it is", {200, 150, 700, 400}, {200, 150, 700, 400}},
        {"partly off the right edge stays", {1800, 900, 700, 400}, {1800, 900, 700, 400}},
        {"partly above the top stays", {100, -300, 700, 400}, {100, -300, 700, 400}},
        {"on the second screen", {2000, 100, 700, 400}, {2000, 100, 700, 400}},
        {"cut to the first screen", {10, 10, INT_MAX, INT_MAX}, {10, 10, 1920, 1040}},
        {"cut to the second screen", {2000, 10, INT_MAX, 5000}, {2000, 10, 1280, 1024}},
        {"far above", {414, -100000, 650, 496}, {414, 238, 650, 496}},
        {"far left", {-100000, 238, 650, 496}, {414, 238, 650, 496}},
        {"beyond both screens", {3200, 0, 650, 496}, {414, 238, 650, 496}},
        {"below the panel", {100, 1040, 650, 496}, {414, 238, 650, 496}},
        {"at the far corner", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {414, 238, 1920, 1040}},
        {"wide from far left, cut, off", {-5000, 10, INT_MAX, 400}, {414, 238, 1920, 400}},
        {"touching the edge from outside", {-650, 0, 650, 496}, {414, 238, 650, 496}},
        {"one pixel inside", {-649, 0, 650, 496}, {-649, 0, 650, 496}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitOnScreens(c.stored, TwoScreens, Default), c.opened) << c.what;
}

TEST(WindowPlaceTest, WithoutScreensThePlaceStaysAsStored)
{
    // The place is far off to the left, yet with no screen to compare against it is not moved to
    // Default.
    const WindowPlace stored{-100000, 5, 650, 496};
    EXPECT_EQ(fitOnScreens(stored, {}, Default), stored);
}

TEST(WindowPlaceTest, TheFirstPlaceIsCentredAndCutOnlyWhereTheDesignDoesNotFit)
{
    // At 1280 x 690 the design would end at row 734, so it is centred both ways: (1280 - 650) / 2
    // is 315 and (690 - 496) / 2 is 97. With the left panel the area's own start counts too: 60 +
    // (1220 - 650) / 2 is 345. An area that holds the design leaves it uncentred.
    const WindowPlace design{414, 238, 650, 496};
    const struct {
        const char* what;
        QRect available;
        WindowPlace opened;
    } cases[] = {
        {"1920 x 1080 at 100 %", QRect(0, 0, 1920, 1040), design},
        // 1920 x 1080 at 150 % is 1280 x 720 to the window, less a 30-pixel panel.
        {"1920 x 1080 at 150 %", QRect(0, 0, 1280, 690), {315, 97, 650, 496}},
        {"panel on the left", QRect(60, 0, 1220, 690), {345, 97, 650, 496}},
        {"narrower and lower than the design", QRect(0, 20, 600, 400), {0, 20, 600, 400}},
        {"exactly the design", QRect(414, 238, 650, 496), design},
        {"no area known", QRect(), design},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitFirstPlace(design, c.available), c.opened) << c.what;
}
