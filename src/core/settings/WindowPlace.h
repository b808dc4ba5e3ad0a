#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// The main window's outer corner and size as settings.cfg stores them.
struct WindowPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowPlace&) const = default;
};

// Makes a stored place usable on the screens there are now (`available`, their
// areas free of panels, the primary one first): the size is cut to the area of
// the screen that holds the stored corner (the primary one when none does),
// and a window that would then lie wholly outside every area opens at
// `defaultPlace`. Any int is a stored value, so nothing here may overflow.
WindowPlace fitOnScreens(WindowPlace stored, const QList<QRect>& available, QPoint defaultPlace);

// The window's first place, before any is stored: `design` as it is when it
// lies wholly inside `available` (the primary screen's area free of panels),
// else cut to that area's size and centred on it, so that a small screen or a
// high scaling factor never puts the bottom edge, and with it the status bar,
// out of reach.
WindowPlace fitFirstPlace(WindowPlace design, const QRect& available);
