#pragma once

#include "files/ByteStream.h"
#include "table/RowStore.h"

#include <cstdint>

// Delimited text read on both cores: one thread parses the text from its
// start, another from a row start near the middle, each into rows of its
// own, and the two sets of rows are joined without copying a cell. Most of
// an open is storing cells and touching fresh memory, which this splits
// too.
//
// Which bytes start a row depends on every quote before them, so the cut is
// a guess: the first line break after the middle. The first thread checks
// it when its parse gets there; when no row starts at the cut (it lay in a
// quoted field), the second part is dropped and the first thread reads on
// to the end. Either way the rows are those of one TCSVDocument reading the
// whole text.

// The rows read, as TCSVDocument holds them.
struct ParsedCsv {
    RowStore rows;
    int rowCount = 0;
    int colCount = 0; // the field count of the widest row
    // The rows from the cut on came from the second thread.
    bool split = false;
};

// Where a second reader of the text may begin: just past the first line
// break at or after `near`, a CR LF taken whole. 0 when none lies within a
// few megabytes of it, or nothing follows the line break.
std::int64_t rowStartNear(InputStream& text, std::int64_t near);

// Parses `text` with the delimiter and '"' as the quote, with room made for
// `rowsExpected` rows at once. When `rest` is
// given, it holds the same text from byte `cut` on (0 < cut < size) and is
// parsed beside on a thread of its own. An error of either part, a
// WorkCancelled included, is raised here once both have stopped; when the
// first part's error comes first, the second part is stopped at its next
// read. An error of a second part that was dropped is dropped with it.
ParsedCsv parseCsvRows(InputStream& text, char delimiter, InputStream* rest = nullptr, std::int64_t cut = 0,
                       int rowsExpected = 0);
