// Arbitrary bytes opened as the editor opens a file (the encoding recognised
// from the bytes, the delimiter from the first line) and saved untouched over
// it, with the file's own line break kept: the file must come back byte for
// byte, or the open must have told the user why not (the file is empty, it
// holds bytes that are no text of its encoding, it cannot be opened).
#include "base/TabrixError.h"
#include "csv/CsvLoading.h"
#include "csv/CsvSaving.h"
#include "table/CellTable.h"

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

// Known departure, left out here so that the target finds what else there
// is: a save writes every row with the first line's break and ends the last
// row with one, so a file whose breaks differ from its first one, or whose
// last row has none, comes back changed (rows are written from the cells, not
// copied from the file's bytes).
bool knownDeparture(std::string_view bytes, std::string_view lineBreak)
{
    std::string_view text = bytes;
    for (std::size_t at = 0; (at = text.find_first_of("\r\n", at)) != std::string_view::npos;) {
        std::string_view found = text.substr(at, text.compare(at, 2, "\r\n") == 0 ? 2 : 1);
        if (found != lineBreak)
            return true;
        at += found.size();
    }
    return !bytes.empty() && !bytes.ends_with(lineBreak);
}

// Opens the file as the editor does and saves it untouched over itself, with
// the file's own line break; false when the open tells the user why it
// opened nothing or not all (an empty file, bytes that are no text of the
// encoding, an error).
bool openAndSave(const std::string& path, CellTable& table, std::string& lineBreak)
{
    LinesHead head;
    try {
        head = readLinesHead(path);
        if (head.empty)
            return false;
        CsvFileRows rows = readCsvFile(path, head.delimiter);
        if (rows.replaced)
            return false;
        showCsvRows(table, std::move(rows));
    } catch (const TabrixError&) {
        return false;
    }
    lineBreak = head.lineBreak.empty() ? "\r\n" : head.lineBreak;
    saveCsvTable(table, head.delimiter, path, WorkProgress::unwatched(), lineBreak);
    return true;
}

// The rows a reader gets back, without the last ones that a save writes as
// empty lines when the table has one column (an empty line at the end is
// no row).
int rowsKept(const CellTable& table)
{
    int rows = table.rowCount();
    while (table.colCount() == 1 && rows > 1 && table.cell(0, rows - 1).empty())
        --rows;
    return rows;
}

bool sameCells(const CellTable& a, const CellTable& b)
{
    if (rowsKept(a) != rowsKept(b) || a.colCount() != b.colCount())
        return false;
    for (int r = 0; r < rowsKept(a); ++r)
        for (int c = 0; c < a.colCount(); ++c)
            if (a.cell(c, r) != b.cell(c, r))
                return false;
    return true;
}

} // namespace

// A file comes back byte for byte. Where the editor's own rules write it in
// its form (every row with as many fields as the widest, quotes only where
// a field needs them, no empty lines at the end), what it wrote must hold
// the same cells and come back byte for byte in turn.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = scratchFolder() + "/file.csv";
    writeFile(path, bytes);

    CellTable first;
    std::string lineBreak;
    if (!openAndSave(path, first, lineBreak) || knownDeparture(bytes, lineBreak))
        return 0;
    const std::string saved = readFile(path);
    if (saved == bytes)
        return 0;
    // UTF-16 without a mark is recognised from two units or more, so a save
    // that leaves one unit reads back as another encoding.
    if (first.encoding().name().starts_with("UTF-16") && !first.encoding().byteOrderMark() &&
        saved.size() < 4)
        return 0;
    CellTable second;
    require(openAndSave(path, second, lineBreak));
    if (knownDeparture(saved, lineBreak))
        return 0;
    require(sameCells(first, second));
    // Last rows written as empty lines are not read back, so they are not
    // written a second time either.
    if (rowsKept(first) == first.rowCount())
        require(readFile(path) == saved);
    return 0;
}
