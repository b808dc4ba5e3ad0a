#pragma once

#include <QIcon>

// The window's picture list: 25 pictures of 16 by 16 pixels, drawn here.
// A tool button and a menu item with the same number show the same picture.
// Outlines and letters are dark on a light palette and light on a dark one,
// following the application palette whenever the picture is drawn.
inline constexpr int PictureCount = 25;
QIcon picture(int number);
