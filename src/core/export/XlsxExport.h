#pragma once

#include "base/TabrixError.h"
#include "base/WorkProgress.h"
#include "table/CellTable.h"

#include <string>

// What one worksheet of an Excel workbook holds, as Excel counts it: cell
// texts are counted in UTF-16 code units.
inline constexpr int XlsxMaxRows = 1048576;
inline constexpr int XlsxMaxCols = 16384;
inline constexpr int XlsxMaxCellLength = 32767;

// A table with more rows or columns than a worksheet holds. Raised before
// anything is written: cutting the table would lose data without a word.
class XlsxTableTooLarge : public TabrixError {
public:
    XlsxTableTooLarge(const std::string& path, int rows, int cols);
    int rows;
    int cols;
};

// A cell longer than a worksheet cell holds, the first such in row order.
// Raised before anything is written, for the same reason.
class XlsxCellTooLong : public TabrixError {
public:
    XlsxCellTooLong(const std::string& path, GridCoord cell, std::size_t length);
    GridCoord cell;
    // UTF-16 code units, as Excel counts, of the text as the worksheet
    // holds it (see the .cpp)
    std::size_t length;
};

// Writes the whole cell table as an Excel workbook (.xlsx) of one worksheet,
// through libxlsxwriter: row by row, every non-empty cell as a text cell of
// its text decoded with the table's encoding, so that nothing is read as a
// number, date or formula; empty cells are left out, as Excel leaves them.
//
// The texts reach Excel unchanged: line breaks, control characters and
// literal "_xHHHH_" sequences are written in the workbook's own escapes (see
// the .cpp). The rows go to a temporary file as they are made (libxlsxwriter's
// constant-memory mode), so a large table is not held twice.
//
// The file is replaced whole or not at all, through SafeFileWriter. Errors
// are TabrixErrors: the two above before anything is written, then those of
// SafeFileWriter with the path. Progress is counted in cells, the packing of
// the workbook as two more per cell, and one step for the copy of the packed
// workbook to the target; a WorkCancelled stop, which is heard
// within a fraction of a second also while the workbook is packed, writes no
// file.
void ExportXlsx(const CellTable& table, const std::string& path,
                WorkProgress& progress = WorkProgress::unwatched());
