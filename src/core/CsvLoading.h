#pragma once

#include <string>
#include <string_view>

class CellTable;

// The delimiter that occurs most often in the line, counting every
// occurrence (also inside quotes); ties go to the earlier of
// ',' ';' '*' '|' ':' '$' tab. ',' when none occurs.
char detectdelim(std::string_view line);

// What opening needs of a file read as lines: the text ends at the first NUL
// byte, and a line ends at CR, LF or CR LF. The file is empty when that
// gives no line at all (no bytes, or a NUL first); a file of line breaks
// only is not empty. Only the first line is read, however big the file.
struct LinesHead {
    bool empty = true;
    std::string firstLine;
};
// Fails with "Cannot open file" and the path, also for a folder.
LinesHead readLinesHead(const std::string& path);

// Replaces the table's content by the file's rows, parsed with the
// delimiter and '"' as the quote. An error while opening the file leaves
// the table untouched.
//
// Every field is kept byte for byte (a CR LF inside a quoted field too). The
// row count is the number of rows, the column count the field count of the
// widest row, so that every field is shown and a save writes it back; both
// at least 1. The fixed-row count becomes 0.
void loadCsvTable(CellTable& table, const std::string& path, char delimiter);
