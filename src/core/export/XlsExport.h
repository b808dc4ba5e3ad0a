#pragma once

#include "base/WorkProgress.h"
#include "files/SafeFileWriter.h"
#include "table/CellTable.h"

#include <string>
#include <string_view>

// Writes the whole cell table as a minimal Excel (BIFF) worksheet: a
// beginning-of-file record, a code-page record naming Windows-1252, one
// text-cell record per cell, column by column, and an end-of-file record.
// Cell texts are written in Windows-1252, decoded with the table's encoding;
// a character that Windows-1252 cannot hold is written as "?".
//
// The record fields are 16 bits wide. A table with more than 65536 columns or
// rows, or a cell text longer than 65527 bytes, cannot be written without a
// field that disagrees with its data, so it is refused with a TabrixError
// before anything is written. Other errors are TabrixErrors with the path.
// Reports the cells written to `progress`; a WorkCancelled stop writes no
// file.
struct XlsExportResult {
    // Cells with a character written as "?", and the first of them.
    int lossyCells = 0;
    GridCoord firstLossy;
};
XlsExportResult ExportXls(const CellTable& table, const std::string& path,
                          WorkProgress& progress = WorkProgress::unwatched());

// Writes one text-cell record at column `col`, row `row` (from 0). Throws a
// TabrixError, writing nothing, when the record cannot hold them.
void WriteXlsLabel(SafeFileWriter& stream, int col, int row, std::string_view text);
