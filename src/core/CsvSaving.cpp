#include "CsvSaving.h"

#include "ByteStream.h"
#include "CellTable.h"
#include "CsvDocument.h"
#include "Transcoding.h"

namespace {
// An open takes a file that begins with the bytes of a byte-order mark for one
// that carries it, and sets them aside. A first cell that begins with them
// (a U+FEFF, or "ÿþ" in a single-byte file) is quoted when no mark is
// written, so that the next open reads it whole.
bool startsLikeMark(const CellTable& table)
{
    if (table.encoding().byteOrderMark())
        return false;
    const std::string_view first = table.cell(0, 0);
    using namespace std::string_view_literals;
    for (std::string_view mark : {"\xEF\xBB\xBF"sv, "\xFF\xFE"sv, "\xFE\xFF"sv, "\0\0\xFE\xFF"sv})
        if (first.starts_with(mark))
            return true;
    return false;
}
} // namespace

void saveCsvTable(const CellTable& table, char delimiter, OutputStream& out, WorkProgress& progress,
                  std::string_view lineEnding)
{
    progress.setTotal(static_cast<std::uint64_t>(table.rowCount()));
    // Written straight from the table: a document in between would hold a
    // second copy of every cell.
    EncodedOutputStream encoded(out, table.encoding());
    CsvWriter writer(encoded, '"', delimiter, lineEnding);
    for (int r = 0; r < table.rowCount(); ++r) {
        progress.reach(static_cast<std::uint64_t>(r));
        writer.row(table.rows(), r, table.colCount(), r == 0 && startsLikeMark(table));
    }
    writer.flush();
    encoded.finish();
}

void saveCsvTable(const CellTable& table, char delimiter, const std::string& path, WorkProgress& progress,
                  std::string_view lineEnding)
{
    SafeFileOutputStream file(path);
    saveCsvTable(table, delimiter, file, progress, lineEnding);
    // An exception above, WorkCancelled included, skips this.
    file.commit();
}
