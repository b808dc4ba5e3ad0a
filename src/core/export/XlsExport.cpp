#include "export/XlsExport.h"

#include "base/TabrixError.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {
constexpr int MaxIndex = 0xFFFF;
// The record's data length field holds the text and 8 header bytes.
constexpr std::size_t MaxTextBytes = 0xFFFF - 8;

constexpr char BofRecord[] = {0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
// CODEPAGE: the texts are Windows-1252 (0x04E4), so that readers need not guess.
constexpr char CodePageRecord[] = {0x42, 0x00, 0x02, 0x00, static_cast<char>(0xE4), 0x04};
constexpr char EofRecord[] = {0x0A, 0x00, 0x00, 0x00};

// The cell's text in Windows-1252; false when a character became "?".
bool toWindows1252(std::string_view stored, const DocumentEncoding& from, std::string& out)
{
    static const DocumentEncoding cp1252 = DocumentEncoding::windows1252();
    if (from == cp1252 || std::all_of(stored.begin(), stored.end(), [](char c) { return (c & 0x80) == 0; })) {
        out.assign(stored);
        return true;
    }
    QString text = from.decode(stored);
    out.clear();
    bool exact = true;
    for (QChar ch : text) {
        // A character beyond the basic plane is one "?", not two.
        if (ch.isLowSurrogate())
            continue;
        std::optional<std::string> byte = cp1252.encode(QString(ch));
        exact = exact && byte;
        out += byte ? *byte : std::string("?");
    }
    return exact;
}

void putUint16(char* at, std::uint32_t value)
{
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>((value >> 8) & 0xFF);
}

// `which` names what does not fit: the table's size or one cell's place.
[[noreturn]] void refuseSize(const std::string& path, const std::string& which)
{
    throw TabrixError("Cannot export \"" + path + "\" as an Excel worksheet: it holds at most " +
                      std::to_string(MaxIndex + 1) + " columns and " + std::to_string(MaxIndex + 1) +
                      " rows, and " + which);
}

[[noreturn]] void refuseText(const std::string& path, int col, int row, std::size_t bytes)
{
    throw TabrixError("Cannot export \"" + path + "\" as an Excel worksheet: a cell holds at most " +
                      std::to_string(MaxTextBytes) + " bytes, and the cell in column " +
                      std::to_string(col + 1) + ", row " + std::to_string(row + 1) + " holds " +
                      std::to_string(bytes));
}
} // namespace

void WriteXlsLabel(SafeFileWriter& stream, int col, int row, std::string_view text)
{
    if (col < 0 || row < 0 || col > MaxIndex || row > MaxIndex)
        refuseSize(stream.path(), "the cell in column " + std::to_string(col + 1) + ", row " +
                                      std::to_string(row + 1) + " lies beyond them");
    if (text.size() > MaxTextBytes)
        refuseText(stream.path(), col, row, text.size());
    const auto n = static_cast<std::uint32_t>(text.size());
    std::array<char, 12> header{0x04, 0x02};
    putUint16(&header[2], n + 8);
    putUint16(&header[4], static_cast<std::uint32_t>(row));
    putUint16(&header[6], static_cast<std::uint32_t>(col));
    putUint16(&header[8], 0);
    putUint16(&header[10], n);
    stream.write(header.data(), header.size());
    stream.write(text);
}

XlsExportResult ExportXls(const CellTable& table, const std::string& path, WorkProgress& progress)
{
    const int cols = table.colCount();
    const int rows = table.rowCount();
    // Refuse before the file is touched, so that a refused export leaves
    // neither a file nor a temporary one behind.
    if (cols - 1 > MaxIndex || rows - 1 > MaxIndex)
        refuseSize(path, "the table has " + std::to_string(cols) + " columns and " + std::to_string(rows) +
                             " rows");
    // Windows-1252 takes one byte per character, which a UTF-8 cell never
    // has fewer of; the converted length is checked before the file is made.
    XlsExportResult result;
    std::string text;
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            if (table.cell(c, r).size() <= MaxTextBytes)
                continue;
            toWindows1252(table.cell(c, r), table.encoding(), text);
            if (text.size() > MaxTextBytes)
                refuseText(path, c, r, text.size());
        }

    progress.setTotal(static_cast<std::uint64_t>(cols) * static_cast<std::uint64_t>(rows));
    SafeFileWriter out(path);
    out.write(BofRecord, sizeof BofRecord);
    out.write(CodePageRecord, sizeof CodePageRecord);
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            progress.reach(static_cast<std::uint64_t>(c) * static_cast<std::uint64_t>(rows) +
                           static_cast<std::uint64_t>(r));
            if (!toWindows1252(table.cell(c, r), table.encoding(), text) && result.lossyCells++ == 0)
                result.firstLossy = {c, r};
            WriteXlsLabel(out, c, r, text);
        }
    }
    out.write(EofRecord, sizeof EofRecord);
    out.commit();
    return result;
}
