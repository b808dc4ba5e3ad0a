#include "csv/CsvSaving.h"

#include "csv/CsvDocument.h"
#include "files/ByteStream.h"
#include "table/CellTable.h"
#include "text/Transcoding.h"

bool beginsLikeByteOrderMark(std::string_view text)
{
    using namespace std::string_view_literals;
    for (std::string_view mark : {"\xEF\xBB\xBF"sv, "\xFF\xFE"sv, "\xFE\xFF"sv, "\0\0\xFE\xFF"sv})
        if (text.starts_with(mark))
            return true;
    return false;
}

void saveCsvTable(const CellTable& table, char delimiter, OutputStream& out, WorkProgress& progress,
                  std::string_view lineEnding)
{
    progress.setTotal(static_cast<std::uint64_t>(table.rowCount()));
    // Written straight from the table: a document in between would hold a
    // second copy of every cell.
    EncodedOutputStream encoded(out, table.encoding());
    CsvWriter writer(encoded, '"', delimiter, lineEnding);
    const bool quoteFirst = !table.encoding().byteOrderMark() && beginsLikeByteOrderMark(table.cell(0, 0));
    for (int r = 0; r < table.rowCount(); ++r) {
        progress.reach(static_cast<std::uint64_t>(r));
        writer.row(table.rows(), r, table.colCount(), r == 0 && quoteFirst);
    }
    writer.flush();
    encoded.finish();
}

void saveCsvTable(const CellTable& table, char delimiter, const std::string& path, WorkProgress& progress,
                  std::string_view lineEnding)
{
    SafeFileOutputStream file(path);
    saveCsvTable(table, delimiter, file, progress, lineEnding);
    file.commit();
}
