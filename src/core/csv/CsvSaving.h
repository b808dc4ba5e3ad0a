#pragma once

#include "base/WorkProgress.h"

#include <string>
#include <string_view>

class CellTable;
class OutputStream;

// Writes the table's shown cells as delimited text with '"' as the quote, in
// the table's encoding and with its byte-order mark: one line per row, each
// with exactly colCount() fields and ended by `lineEnding`. A row that is
// still the file's (RowStore::isFileRow) and has that many fields, or fewer
// in a table as wide as the file, is copied byte for byte instead, its
// quoting kept and no field added, when the delimiter is the file's; with
// `keepFileLineBreaks` it keeps its own line break too (and the file's last
// row, when it stays last, its lack of one; a row written anew that ends the
// table ends without one too, unless it is an empty line); an empty line after a lone CR
// ends with a CR too, which an LF would join. A row written anew is quoted
// throughout when the file's first rows quote every field. Without a mark,
// a first cell that begins like one is quoted (see beginsLikeByteOrderMark);
// after UTF-16LE's, one that begins with U+0000 (the two would read as
// UTF-32LE's).
// Cells stored beyond the counts are not written. The file is replaced
// whole or not at all; errors name the path ("Cannot create file") or the
// failed write ("Stream write error"). Reports the rows written to
// `progress`; a WorkCancelled stop leaves the old file too.
void saveCsvTable(const CellTable& table, char delimiter, const std::string& path,
                  WorkProgress& progress = WorkProgress::unwatched(), std::string_view lineEnding = "\r\n",
                  bool keepFileLineBreaks = false);
// The same bytes into a stream, which it leaves uncommitted: the caller
// commits or wraps it.
void saveCsvTable(const CellTable& table, char delimiter, OutputStream& out,
                  WorkProgress& progress = WorkProgress::unwatched(), std::string_view lineEnding = "\r\n",
                  bool keepFileLineBreaks = false);

// An open takes a file that begins with the bytes of a byte-order mark for one
// that carries it and sets them aside, so a first cell that begins with them
// (a U+FEFF, or "ÿþ" in a single-byte file) must be quoted in a file written
// without a mark for the next open to read it whole.
bool beginsLikeByteOrderMark(std::string_view text);
