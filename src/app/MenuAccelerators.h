#pragma once

#include <QStringList>

class QMenuBar;

// The captions of one menu (or of the menu bar) with an accelerator mark
// ("&") before one letter each, no letter used twice (case aside): a mark
// already in a caption stays when its letter is free; otherwise the caption's
// first letter is taken where free, else its next free letter. A caption
// without a free letter gets no mark. Only letters a keyboard has a key for
// count (Latin, Greek, Cyrillic, and the digits), so "ファイル(&F)" keeps its
// F and a caption of Chinese characters alone stays without a mark.
QStringList withAccelerators(const QStringList& captions);

// Marks the top-level menus of `bar` as one group and the items of every
// menu and submenu as a group each, as the platform's main menu does by
// itself. Run again whenever captions change.
void markAccelerators(QMenuBar* bar);
