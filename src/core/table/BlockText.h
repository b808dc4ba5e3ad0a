#pragma once

#include "base/WorkProgress.h"
#include "table/CellBlock.h"
#include "table/CellTable.h"

#include <QByteArray>

#include <cstddef>
#include <string>
#include <string_view>

// A block of cells as the clipboard carries it between spreadsheets: text
// with a tab between the cells and a line break after each row, a cell with a
// tab, quote or line break in quotes (its quotes doubled), and an HTML table.
// Both are UTF-8, each cell read in the document's encoding as the grid
// shows it.

// In a byte array, which the clipboard takes as it is.
QByteArray blockToTabText(const CellTable& table, const GridRect& rect,
                          WorkProgress& progress = WorkProgress::unwatched());
QByteArray blockToHtml(const CellTable& table, const GridRect& rect,
                       WorkProgress& progress = WorkProgress::unwatched());

// Both, as Copy puts them on the clipboard. From this many cells on, the HTML
// is written on a second core while the text is written here; a smaller
// block costs less than a thread to start. Raises WorkCancelled, or what
// either writer raised, only once both have stopped, and then gives neither.
struct BlockForms {
    QByteArray tabText;
    QByteArray html;
};
constexpr std::size_t BlockFormsSplitCells = 1 << 14;
BlockForms blockToTabTextAndHtml(const CellTable& table, const GridRect& rect,
                                 WorkProgress& progress = WorkProgress::unwatched());

// Reads tab-separated text back into rows of cells: a line break (LF, CR LF
// or CR) ends a row, except inside a quoted cell; the line break after the
// last row makes no row of its own. A quote only opens a quoted cell at the
// cell's start; what follows its closing quote up to the next tab or line
// break is kept too.
CellBlock tabTextToBlock(std::string_view text, WorkProgress& progress = WorkProgress::unwatched());
