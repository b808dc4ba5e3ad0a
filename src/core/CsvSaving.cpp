#include "CsvSaving.h"

#include "ByteStream.h"
#include "CellTable.h"
#include "CsvDocument.h"
#include "Transcoding.h"

void saveCsvTable(const CellTable& table, char delimiter, const std::string& path, WorkProgress& progress,
                  std::string_view lineEnding)
{
    progress.setTotal(static_cast<std::uint64_t>(table.rowCount()));
    // Written straight from the table: a document in between would hold a
    // second copy of every cell.
    SafeFileOutputStream file(path);
    EncodedOutputStream encoded(file, table.encoding());
    CsvWriter writer(encoded, '"', delimiter, lineEnding);
    for (int r = 0; r < table.rowCount(); ++r) {
        progress.reach(static_cast<std::uint64_t>(r));
        // Most rows hold nothing to quote; one look at all their bytes tells.
        const bool plain = !writer.needsQuoting(table.rows().rowBytes(r));
        table.rows().forEachCell(r, table.colCount(), [&](int c, std::string_view text) {
            if (c > 0)
                writer.delimiter();
            if (plain)
                writer.plainField(text);
            else
                writer.field(text);
        });
        writer.endLine();
    }
    writer.flush();
    encoded.finish();
    file.commit();
}
