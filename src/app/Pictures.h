#pragma once

#include <QIcon>

// The window's picture list: 25 pictures of 16 by 16 pixels, drawn here.
// A tool button and a menu item with the same picture show the same drawing.
// Outlines and letters are dark on a light palette and light on a dark one,
// following the application palette whenever the picture is drawn. The
// numbers are the places in the form's picture list, kept.
enum class Picture {
    New = 0,
    Open = 1,
    Save = 2,
    Print = 3,
    Export = 4,
    Copy = 5,
    Paste = 6,
    Find = 7,
    SearchOnline = 8,
    Screenshot = 9,
    DeleteSelected = 10,
    About = 11,
    Homepage = 12,
    Email = 13,
    CheckVersion = 14,
    Sort = 15,
    SaveAs = 16,
    Add = 17,
    Remove = 18,
    Donate = 19,
    Translators = 20,
    PayPal = 21,
    Flattr = 22,
    Undo = 23,
    Redo = 24,
};
inline constexpr int PictureCount = 25;
QIcon picture(Picture which);
