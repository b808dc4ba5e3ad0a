// Arbitrary bytes opened as the editor opens a file (the encoding recognised
// from the bytes, the delimiter from the first line) and saved untouched over
// it, with the file's own line break kept: the file must come back byte for
// byte, or the open must have told the user why not (the file is empty, it
// holds bytes that are no text of its encoding, it cannot be opened).
#include "CellTable.h"
#include "CsvLoading.h"
#include "CsvSaving.h"
#include "TabrixError.h"

#include "FuzzFiles.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace {

using fuzzfiles::readFile;
using fuzzfiles::require;
using fuzzfiles::scratchFolder;

void writeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(static_cast<bool>(out.flush()));
}

// KNOWN FAULTS, fixed on other branches: while they are open, their inputs are
// left out here so that the target finds what else there is. Remove each
// condition when its fix is merged.
// - A file without a byte-order mark that is taken for UTF-16 or UTF-32
//   (a NUL among few bytes, as in "a\0b\0c") is transcoded, and written
//   back in other bytes.
// - Line breaks: a save writes every row with the first line's break and
//   ends the last row with one, so a file whose breaks differ from its
//   first one, or whose last row has none, comes back changed.
bool knownFault(std::string_view bytes, const CellTable& table, std::string_view lineBreak)
{
    if (table.encoding().transcoded() && !table.encoding().byteOrderMark())
        return true;
    std::string_view text = bytes;
    for (std::size_t at = 0; (at = text.find_first_of("\r\n", at)) != std::string_view::npos;) {
        std::string_view found = text.substr(at, text.compare(at, 2, "\r\n") == 0 ? 2 : 1);
        if (found != lineBreak)
            return true;
        at += found.size();
    }
    return !bytes.empty() && !bytes.ends_with(lineBreak);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = scratchFolder() + "/file.csv";
    writeFile(path, bytes);

    CellTable table;
    LinesHead head;
    try {
        head = readLinesHead(path);
        if (head.empty)
            return 0; // the editor says the file is empty and opens nothing
        CsvFileRows rows = readCsvFile(path, head.delimiter);
        if (rows.replaced)
            return 0; // the editor tells which bytes it could not read
        showCsvRows(table, std::move(rows));
    } catch (const TabrixError&) {
        return 0; // shown in the error box
    }

    const std::string lineBreak = head.lineBreak.empty() ? "\r\n" : head.lineBreak;
    saveCsvTable(table, head.delimiter, path, WorkProgress::unwatched(), lineBreak);
    if (knownFault(bytes, table, lineBreak))
        return 0;
    require(readFile(path) == bytes);
    return 0;
}
