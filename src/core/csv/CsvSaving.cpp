#include "csv/CsvSaving.h"

#include "csv/CsvDocument.h"
#include "files/ByteStream.h"
#include "table/CellTable.h"
#include "table/FileRow.h"
#include "text/Transcoding.h"

bool beginsLikeByteOrderMark(std::string_view text)
{
    using namespace std::string_view_literals;
    for (std::string_view mark : {"\xEF\xBB\xBF"sv, "\xFF\xFE"sv, "\xFE\xFF"sv, "\0\0\xFE\xFF"sv})
        if (text.starts_with(mark))
            return true;
    return false;
}

namespace {
// Whether the first cell must be quoted for the next open to read the mark
// that is written, or none, and the cell whole: after UTF-16LE's mark a
// first character U+0000 would make the four bytes UTF-32LE's mark.
bool firstCellReadsAsMark(const CellTable& table)
{
    const DocumentEncoding& encoding = table.encoding();
    const std::string_view cell = table.cell(0, 0);
    if (!encoding.byteOrderMark())
        return beginsLikeByteOrderMark(cell);
    return encoding.name() == "UTF-16LE" && cell.starts_with('\0');
}

// Rows still as the file has them go out as their bytes there; rows that lie
// one after the other in the file and keep their line breaks go out as one
// run of bytes, so an untouched file is written in a few large writes.
class FileRowCopier {
public:
    FileRowCopier(const CellTable& table, char delimiter, std::string_view lineEnding, bool keepLineBreaks)
        : rows_(table.rows()), lineEnding_(lineEnding), keepLineBreaks_(keepLineBreaks),
          copies_(rows_.fileDelimiter() == delimiter), width_(table.colCount()),
          asWide_(rows_.fileWidth() == width_)
    {
    }

    // Writes row `r` as its bytes, when it is a file row that a rewrite
    // would not change but for its quoting: it has as many fields as the
    // table has columns, or fewer while the table is as wide as the file (a
    // short row stays as short as the file has it); false, writing nothing,
    // otherwise.
    bool copy(CsvWriter& writer, int r, bool last)
    {
        if (!copies_ || !rows_.isFileRow(r) || !(asWide_ || rows_.cellCount(r) == width_))
            return false;
        const RowStore::FileRowParts parts = rows_.fileRowParts(r);
        std::string_view lineBreak = keepLineBreaks_ ? parts.lineBreak : lineEnding_;
        if (lineBreak.empty() && !last)
            lineBreak = lineEnding_; // the file's last row, now followed by others
        // A quote the file never closed would take the line break in.
        if (parts.lineBreak.empty() && !lineBreak.empty() && endsInOpenQuote(parts.text))
            return false;
        if (parts.text.empty())
            lineBreak = emptyLineBreak(lineBreak);
        if (parts.text.data() != runEnd_) {
            flush(writer);
            runBegin_ = runEnd_ = parts.text.data();
        }
        runEnd_ += parts.text.size();
        if (lineBreak == parts.lineBreak) {
            runEnd_ += lineBreak.size();
        } else {
            flush(writer);
            writer.plainField(lineBreak);
        }
        wrote(lineBreak);
        return true;
    }

    // What an empty line ends with: after a lone CR, an LF would join it
    // into one CR LF and the line would be lost, so it takes a CR too.
    std::string_view emptyLineBreak(std::string_view lineBreak) const
    {
        return afterCr_ && lineBreak.starts_with('\n') ? std::string_view("\r") : lineBreak;
    }
    // A row written anew that ends the save ends as the file did: without a
    // line break when the file's last row had none. (A file row copied
    // keeps its own.)
    bool endsOpen() const { return keepLineBreaks_ && rows_.fileEndsWithoutLineBreak(); }
    // The row just written ended with `lineBreak`.
    void wrote(std::string_view lineBreak) { afterCr_ = lineBreak == "\r"; }

    // Writes the run of bytes gathered so far; before any other row.
    void flush(CsvWriter& writer)
    {
        if (runEnd_ != runBegin_)
            writer.plainField(std::string_view(runBegin_, static_cast<std::size_t>(runEnd_ - runBegin_)));
        runBegin_ = runEnd_ = nullptr;
    }

private:
    bool endsInOpenQuote(std::string_view text) const
    {
        bool open = false;
        filerow::forEachField(text, rows_.fileDelimiter(), [&](const filerow::Field& f) { open = !f.closed; });
        return open;
    }

    const RowStore& rows_;
    std::string_view lineEnding_;
    bool keepLineBreaks_;
    bool copies_;
    int width_;
    bool asWide_; // every file row has at most as many fields as the table has columns
    const char* runBegin_ = nullptr;
    const char* runEnd_ = nullptr;
    bool afterCr_ = false; // the last row written ended with a lone CR
};
} // namespace

void saveCsvTable(const CellTable& table, char delimiter, OutputStream& out, WorkProgress& progress,
                  std::string_view lineEnding, bool keepFileLineBreaks)
{
    progress.setTotal(static_cast<std::uint64_t>(table.rowCount()));
    // Written straight from the table: a document in between would hold a
    // second copy of every cell.
    EncodedOutputStream encoded(out, table.encoding());
    CsvWriter writer(encoded, '"', delimiter, lineEnding);
    FileRowCopier fileRows(table, delimiter, lineEnding, keepFileLineBreaks);
    // A file that quotes every field gets its new rows in the same style.
    const bool quoteAll = table.rows().fileQuotesEveryField() && table.rows().fileDelimiter() == delimiter;
    const bool quoteFirst = firstCellReadsAsMark(table);
    for (int r = 0; r < table.rowCount(); ++r) {
        progress.reach(static_cast<std::uint64_t>(r));
        if (!(r == 0 && quoteFirst) && fileRows.copy(writer, r, r == table.rowCount() - 1))
            continue;
        fileRows.flush(writer);
        // A row of one empty field is an empty line.
        const std::string_view emptyBreak = fileRows.emptyLineBreak(lineEnding);
        if (emptyBreak != lineEnding && table.colCount() == 1 && table.cell(0, r).empty() && !quoteAll &&
            !(r == 0 && quoteFirst)) {
            writer.plainField(emptyBreak);
            fileRows.wrote(emptyBreak);
            continue;
        }
        // An empty line needs its line break to be a line at all.
        const bool endLine = !(r == table.rowCount() - 1 && fileRows.endsOpen() &&
                               !(table.colCount() == 1 && table.cell(0, r).empty()));
        writer.row(table.rows(), r, table.colCount(), r == 0 && quoteFirst, quoteAll, endLine);
        fileRows.wrote(endLine ? lineEnding : std::string_view());
    }
    fileRows.flush(writer);
    writer.flush();
    encoded.finish();
}

void saveCsvTable(const CellTable& table, char delimiter, const std::string& path, WorkProgress& progress,
                  std::string_view lineEnding, bool keepFileLineBreaks)
{
    SafeFileOutputStream file(path);
    saveCsvTable(table, delimiter, file, progress, lineEnding, keepFileLineBreaks);
    file.commit();
}
