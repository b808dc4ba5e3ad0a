#pragma once

#include <QColor>

#include <cstdint>

// Turns a 32-bit colour value (00BBGGRR for RGB, FF000000 + index for a
// system colour, the two special values) into a colour to paint with. System
// colours resolve through the application palette.
QColor toQColor(std::uint32_t value);
// An RGB colour value of a chosen colour.
std::uint32_t fromQColor(const QColor& color);
// Black or white, whichever reads better on `background` (the higher
// contrast of relative luminances): for text whose colour the user did not
// choose, on a background that follows the desktop's palette.
QColor inkOn(const QColor& background);
