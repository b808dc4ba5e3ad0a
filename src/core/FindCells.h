#pragma once

#include "CellTable.h"

#include <QString>

#include <optional>

struct CellMatch {
    GridCoord cell;
    // Where the text starts in the cell's shown text, from 0, counted in
    // UTF-16 units as an editor counts them.
    int position = 0;
};

// One Find Next: the first cell in reading order that holds `text`, starting
// in the selection's top row at the column right of its left column, and
// going on row by row from column 0 down to the last row; there is no
// wrap-around. Without `matchCase` both sides are lower-cased first. An
// empty text never matches.
std::optional<CellMatch> findNextCell(const CellTable& table, const QString& text, bool matchCase);
