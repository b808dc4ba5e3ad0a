/*
 * Fits a window's place to the screen areas it is given, either a stored place over several
 * screens or a first place on one. Edge sums on stored values are widened to 64 bits, since a
 * corner near the int limit plus a size would overflow.
 */
#include "settings/WindowPlace.h"

#include <algorithm>

namespace {
bool holds(const QRect& area, qint64 x, qint64 y)
{
    // The far edges are exclusive: an area from 0 with width 1920 holds x = 1919 but not 1920.
    return x >= area.left() && x < area.left() + qint64(area.width()) && y >= area.top() &&
           y < area.top() + qint64(area.height());
}

bool overlaps(const QRect& area, const WindowPlace& place)
{
    // Strict comparisons, so a window that merely touches an area's edge does not overlap it.
    return place.left < area.left() + qint64(area.width()) &&
           place.left + qint64(place.width) > area.left() && place.top < area.top() + qint64(area.height()) &&
           place.top + qint64(place.height) > area.top();
}
} // namespace

WindowPlace fitOnScreens(WindowPlace stored, const QList<QRect>& available, QPoint defaultPlace)
{
    if (available.isEmpty())
        return stored;
    const auto home = std::find_if(available.begin(), available.end(),
                                   [&](const QRect& area) { return holds(area, stored.left, stored.top); });
    const QRect& screen = home != available.end() ? *home : available.first();
    WindowPlace fitted = stored;
    fitted.width = std::min(stored.width, screen.width());
    fitted.height = std::min(stored.height, screen.height());
    // Tested after the cut, which can itself move the window out of view: left -2500 with width
    // 3000 reaches x = 500, but cut to 1920 it ends at -580. A partly visible window keeps its
    // corner.
    if (std::none_of(available.begin(), available.end(),
                     [&](const QRect& area) { return overlaps(area, fitted); })) {
        fitted.left = defaultPlace.x();
        fitted.top = defaultPlace.y();
    }
    return fitted;
}

WindowPlace fitFirstPlace(WindowPlace design, const QRect& available)
{
    if (available.isEmpty() ||
        available.contains(QRect(design.left, design.top, design.width, design.height)))
        return design;
    WindowPlace fitted;
    fitted.width = std::min(design.width, available.width());
    fitted.height = std::min(design.height, available.height());
    // The size no longer exceeds the area, so the margin is never negative: width 650 in an area
    // 1366 wide starts 358 from its left edge.
    fitted.left = available.left() + (available.width() - fitted.width) / 2;
    fitted.top = available.top() + (available.height() - fitted.height) / 2;
    return fitted;
}
