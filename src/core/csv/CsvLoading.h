#pragma once

#include "base/WorkProgress.h"
#include "csv/RowIndex.h"
#include "files/FileIdentity.h"
#include "table/RowStore.h"
#include "text/DocumentEncoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CellTable;

// The delimiter that occurs most often in the line, counting every
// occurrence (also inside quotes); ties go to the earlier of
// ',' ';' '*' '|' ':' '$' tab. ',' when none occurs.
char detectdelim(std::string_view line);

// What opening needs of a file read as lines: the text (after a byte-order
// mark, decoded when the encoding is transcoded) ends at the first NUL, and
// a line ends at CR, LF or CR LF. The file is empty when that gives no line
// at all (no text, or a NUL first); a file of line breaks only is not empty.
// Only the first line is read, however big the file. Without a chosen
// encoding the file's first bytes decide it.
struct LinesHead {
    bool empty = true;
    // What detectdelim gives for the first line. The line is counted as it
    // is read and not kept, so a file of one long line costs no memory for
    // it.
    char delimiter = ',';
    // The line break that ends the first line ("\r\n", "\r", "\n"); empty
    // when none does.
    std::string lineBreak;
};
// Fails with "Cannot open file" and the path, also for a folder.
LinesHead readLinesHead(const std::string& path, const std::optional<DocumentEncoding>& chosen = {});

// The start of a file's text as opening stores it, for judging its shape
// beside the first-line rule: at most the first HeadTextBytes of the text
// after the byte-order mark, decoded to UTF-8 when the encoding is
// transcoded, in the chosen encoding or the one the file's first bytes show
// (as opening recognises it). Reads no more of the file than that.
inline constexpr std::size_t HeadTextBytes = std::size_t{1} << 16;
struct TextHead {
    std::string text;
    // The text is all of the file's, so its last row is whole; otherwise the
    // text stops somewhere in a row.
    bool whole = true;
    // The encoding recognised as opening recognises it from the same head;
    // `text` holds bytes as cells of it are stored. (Opening may still find
    // further on that a file guessed to be UTF-8 is not.)
    DocumentEncoding encoding;
};
// Fails with "Cannot open file" and the path, also for a folder.
TextHead readTextHead(const std::string& path, const std::optional<DocumentEncoding>& chosen = {});

// A file's rows as opening reads them, before they replace a table's.
struct CsvFileRows {
    RowStore rows;
    int rowCount = 0;
    int colCount = 0; // the field count of the widest row
    DocumentEncoding encoding;
    // Bytes that were no text of the encoding (an odd byte of UTF-16, an
    // unpaired surrogate) were read as U+FFFD.
    bool replaced = false;
};

// Reads the file's rows, parsed with the delimiter and '"' as the quote, in
// the chosen encoding or the one its bytes show. A byte-order mark is set
// aside, not read as text. A file stored as it is (UTF-8, single-byte
// encodings) is copied into a snapshot of its own (FileSnapshot) while it is
// indexed (RowIndex); its rows are read where they lie in that copy, each
// parsed when it is asked for, and every field is its bytes there (a CR LF
// inside a quoted field too). Other encodings are decoded to UTF-8 and parsed
// into the store. Touches no table, so it may run
// beside the window that shows one; reports the bytes read to `progress` and
// stops with WorkCancelled when asked. `cutNear` tells where the text is cut
// to read it on two threads (CutBySize, NoCut, or a byte of the text after
// the byte-order mark, decoded for a transcoded encoding); the rows are the
// same wherever it falls.
CsvFileRows readCsvFile(const std::string& path, char delimiter,
                        WorkProgress& progress = WorkProgress::unwatched(),
                        const std::optional<DocumentEncoding>& chosen = {}, std::int64_t cutNear = CutBySize);

// What an open asks for beyond the file: a delimiter and an encoding, each
// told by the file itself when not given.
struct OpenChoices {
    std::optional<char> delimiter;
    std::optional<DocumentEncoding> encoding;
};

// A file read for opening: its first line and, unless the file is empty,
// its rows parsed with the chosen delimiter or else the first line's.
struct OpenedCsvFile {
    LinesHead head;
    char delimiter = ',';
    CsvFileRows file;
    // The file's status before its first byte was read.
    FileIdentity identity;
};

// The whole of an open: the encoding is recognised once, from the file's
// first bytes, for both the first line and the rows. A file whose first
// bytes differ in its copy from those read first changed in between, and is
// read again from the start, so that mark, delimiter, line break and rows
// are of one version; one that changes so each time fails with "Stream read
// error" (readCsvFile reads so too). Fails as readCsvFile does otherwise; an
// empty file is read no further.
OpenedCsvFile openCsvFile(const std::string& path, const OpenChoices& choices = {},
                          WorkProgress& progress = WorkProgress::unwatched(),
                          std::int64_t cutNear = CutBySize);

// Replaces the table's content and encoding by the file's. The row count is
// the number of rows, the column count the field count of the widest row, so
// that every field is shown and a save writes it back; both at least 1. The
// fixed-row count becomes 0.
void showCsvRows(CellTable& table, CsvFileRows&& file);

// Both of the above. An error while opening or reading the file leaves the
// table untouched.
void loadCsvTable(CellTable& table, const std::string& path, char delimiter);
