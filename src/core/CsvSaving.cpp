#include "CsvSaving.h"

#include "ByteStream.h"
#include "CellTable.h"
#include "CsvDocument.h"

void saveCsvTable(const CellTable& table, char delimiter, OutputStream& out, WorkProgress& progress)
{
    progress.setTotal(static_cast<std::uint64_t>(table.rowCount()));
    // Written straight from the table: a document in between would hold a
    // second copy of every cell.
    CsvWriter writer(out, '"', delimiter, CsvLineEnding);
    for (int r = 0; r < table.rowCount(); ++r) {
        progress.reach(static_cast<std::uint64_t>(r));
        writer.row(table.rows(), r, table.colCount());
    }
    writer.flush();
}

void saveCsvTable(const CellTable& table, char delimiter, const std::string& path, WorkProgress& progress)
{
    SafeFileOutputStream file(path);
    saveCsvTable(table, delimiter, file, progress);
    file.commit();
}
