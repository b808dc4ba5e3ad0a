#pragma once

class CellTable;

// Sorts the rows that are not fixed, ascending by their texts in `column`:
// compared as text (never as numbers), without regard to letter case, by the
// rules of the default locale (QCollator). Whole rows move; the label row
// stays on top; rows whose texts compare equal keep their order. The
// current cell and the selection keep their indexes.
//
// Runs in O(n log n): each row's sort key is made once, so a table of a
// million rows sorts in about a second rather than in the hours that
// comparing every pair of rows would take.
void SortGridByColumn(CellTable& table, int column);
