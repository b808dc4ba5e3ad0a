#pragma once

#include "base/WorkProgress.h"
#include "table/CellTable.h"

#include <QString>

#include <cstdint>
#include <string>

// Colour values as the grid keeps them: 0x00BBGGRR for an RGB colour,
// 0xFF000000 plus the index for a system colour, and the special values
// 0x1FFFFFFF (none) and 0x20000000 (default).
struct HtmlColours {
    std::uint32_t fontColor;  // FontColor: text and links
    std::uint32_t line1Color; // Line1Color: rows 0, 2, 4, ...
    std::uint32_t line2Color; // Line2Color: rows 1, 3, 5, ...
};

// Writes the whole cell table as an HTML page in the view colours, replacing
// `path` whole or not at all. The label row (the table's fixed row) gets its
// own class. The title and heading show the name part of
// `currentFileName` (what follows the last "/"), empty when no file is
// open. Errors are TabrixErrors with the path. Reports the rows written to
// `progress`; a WorkCancelled stop writes no file.
void ExportHtml(const CellTable& table, const std::string& path, const HtmlColours& colours,
                const QString& currentFileName, WorkProgress& progress = WorkProgress::unwatched());

// The colour's name without "cl" in lower case when it has one (a system
// colour included, which the page names rather than resolves), otherwise
// "#rrggbb", red first.
std::string ColorToHtml(std::uint32_t color);
