// Arbitrary bytes opened with no encoding chosen, as a file given to the
// editor is: what the first bytes make of the file and how its text is
// decoded. (fuzz_open_save checks that an untouched save writes the file
// back; this target checks the reading on the way there.)
//
// The first input byte steers: with its three low bits set, the rest is laid out
// as a file longer than the head that recognition looks at, its last bytes
// across the head's end, so that guesses from the head alone meet the rest
// of the file.
#include "base/TabrixError.h"
#include "csv/CsvLoading.h"
#include "csv/CsvSaving.h"
#include "files/ByteStream.h"
#include "table/CellTable.h"
#include "text/DocumentEncoding.h"
#include "text/TextCodec.h"
#include "text/Transcoding.h"

#include "FuzzFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzfiles::require;
using fuzzfiles::scratchFolder;

// As many bytes as opening looks at to tell the encoding.
constexpr std::size_t HeadBytes = std::size_t{1} << 16;

void writeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(static_cast<bool>(out.flush()));
}

// The file the input stands for.
std::string fileOf(std::string_view input)
{
    if (input.empty() || (input[0] & 7) != 7)
        return std::string(input.substr(input.empty() ? 0 : 1));
    // A two-byte unit repeated up to a few bytes before the head's end, then
    // the rest of the input.
    input.remove_prefix(1);
    const std::size_t before = HeadBytes - static_cast<unsigned char>(input.empty() ? 0 : input[0]) % 8;
    const std::string unit(input.substr(0, std::min<std::size_t>(2, input.size())));
    input.remove_prefix(std::min<std::size_t>(2, input.size()));
    std::string bytes;
    bytes.reserve(before + input.size());
    while (!unit.empty() && bytes.size() < before)
        bytes.append(unit, 0, std::min(unit.size(), before - bytes.size()));
    bytes.append(input);
    return bytes;
}

// The file's text after the mark as the document stores it: the bytes as
// they are, or decoded; and whether decoding replaced any.
std::string storedText(std::string_view bytes, const DocumentEncoding& encoding, bool& replaced)
{
    bytes.remove_prefix(encoding.markBytes().size());
    replaced = false;
    if (!encoding.transcoded())
        return std::string(bytes);
    ToUtf8Decoder decoder(encoding);
    std::string text;
    decoder.decode(bytes, text);
    decoder.finish(text);
    replaced = decoder.replaced();
    return text;
}

// The same decoded in two pieces, cut at `at`.
std::string decodedInPieces(std::string_view bytes, const DocumentEncoding& encoding, std::size_t at)
{
    bytes.remove_prefix(encoding.markBytes().size());
    at = std::min(at, bytes.size());
    ToUtf8Decoder decoder(encoding);
    std::string text;
    decoder.decode(bytes.substr(0, at), text);
    decoder.decode(bytes.substr(at), text);
    decoder.finish(text);
    return text;
}

// The stored UTF-8 written as `encoding` does, in two pieces cut at `at`.
std::string encodedInPieces(std::string_view utf8, const DocumentEncoding& encoding, std::size_t at)
{
    at = std::min(at, utf8.size());
    MemoryOutputStream out;
    EncodedOutputStream encoded(out, encoding);
    encoded.write(utf8.data(), at);
    encoded.write(utf8.data() + at, utf8.size() - at);
    encoded.finish();
    return out.bytes();
}

// What reading the first line gives, told from the whole text.
void checkFirstLine(const LinesHead& head, std::string_view text)
{
    const bool empty = text.empty() || text[0] == '\0';
    require(head.empty == empty);
    if (empty)
        return;
    const std::size_t stop = text.find_first_of(std::string_view("\r\n\0", 3));
    require(head.delimiter == detectdelim(text.substr(0, stop)));
    std::string lineBreak;
    if (stop != std::string_view::npos && text[stop] == '\n')
        lineBreak = "\n";
    else if (stop != std::string_view::npos && text[stop] == '\r')
        lineBreak = text.compare(stop, 2, "\r\n") == 0 ? "\r\n" : "\r";
    require(head.lineBreak == lineBreak);
}

// Every stored cell of every row, to compare: the bytes of a row read where
// it lies in its file hold its texts with more between them, those of a
// rewritten row its texts alone.
std::vector<std::vector<std::string>> cellsOf(const RowStore& rows)
{
    std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(rows.rowCount()));
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < rows.cellCount(r); ++c)
            cells[static_cast<std::size_t>(r)].emplace_back(rows.cell(c, r));
    return cells;
}

bool allUtf8(const RowStore& rows)
{
    for (int r = 0; r < rows.rowCount(); ++r)
        if (!isValidUtf8(rows.rowBytes(r)))
            return false;
    return true;
}

std::string savedAs(CellTable& table, char delimiter, const DocumentEncoding& encoding)
{
    require(table.convertTo(encoding));
    MemoryOutputStream out;
    saveCsvTable(table, delimiter, out, WorkProgress::unwatched(), "\n");
    return out.bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string bytes = fileOf(input);
    const std::string path = scratchFolder() + "/file.csv";
    writeFile(path, bytes);
    // Where the streams are cut in two, from the input's last bytes.
    const std::size_t seed = size > 2 ? static_cast<unsigned char>(input[size - 1]) << 8 |
                                            static_cast<unsigned char>(input[size - 2])
                                      : 0;
    const std::size_t cut = seed * 2654435761u % (bytes.size() + 1);

    LinesHead head;
    CsvFileRows file;
    try {
        head = readLinesHead(path);
        file = readCsvFile(path, head.delimiter);
    } catch (const TabrixError&) {
        return 0;
    }

    // Told from the head, the encoding is what the whole file would tell: a
    // guess that the rest of the file belies gives way.
    const RecognisedEncoding whole = recogniseEncoding(bytes, bytes.size());
    require(file.encoding == whole.encoding);
    require(std::string_view(bytes).starts_with(file.encoding.markBytes()));
    const RecognisedEncoding fromHead =
        recogniseEncoding(std::string_view(bytes).substr(0, HeadBytes), bytes.size());

    // The counts are those of the rows read.
    require(file.rowCount == file.rows.rowCount());
    int widest = 0;
    std::size_t cellBytes = 0;
    for (int r = 0; r < file.rows.rowCount(); ++r) {
        widest = std::max(widest, file.rows.cellCount(r));
        cellBytes += file.rows.rowBytes(r).size();
    }
    require(file.colCount == widest);

    bool replaced = false;
    const std::string text = storedText(bytes, file.encoding, replaced);
    require(file.replaced == replaced);
    // Cells hold the text without the quotes and delimiters around them.
    require(cellBytes <= text.size());
    if (fromHead.encoding == file.encoding)
        checkFirstLine(head, text);

    if (file.encoding.transcoded()) {
        // Decoded text is UTF-8 however broken the file, in any pieces.
        require(isValidUtf8(text));
        require(allUtf8(file.rows));
        require(decodedInPieces(bytes, file.encoding, cut) == text);
        // Text that decoded without loss encodes back to the very bytes.
        if (!replaced)
            require(encodedInPieces(text, file.encoding, cut) == bytes);
    } else if (!file.encoding.byteOrderMark() && file.encoding.isUtf8()) {
        require(isValidUtf8(text));
    }

    // What follows costs a long file much time and finds nothing that a
    // short one would not.
    if (bytes.size() > HeadBytes / 2)
        return 0;
    CellTable table;
    const DocumentEncoding opened = file.encoding;
    showCsvRows(table, std::move(file));
    if (opened.singleByte()) {
        // Every byte is a character of the document's encoding: the cells go
        // to UTF-8, and back to the same bytes where each byte stands for a
        // character of its own.
        const std::vector<std::vector<std::string>> before = cellsOf(table.rows());
        require(table.convertTo(DocumentEncoding()));
        require(allUtf8(table.rows()));
        if (table.convertTo(opened))
            require(cellsOf(table.rows()) == before);
    } else if (allUtf8(table.rows())) {
        // The same cells saved in each Unicode encoding, all with a mark or
        // none (which quotes a first cell that begins like one), are the
        // same text.
        const bool mark = (seed & 1) != 0;
        bool lost = true;
        const DocumentEncoding utf8Encoding = DocumentEncoding().withByteOrderMark(mark);
        const std::string utf8 = storedText(savedAs(table, head.delimiter, utf8Encoding), utf8Encoding, lost);
        for (const char* name : {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}) {
            const DocumentEncoding other = *DocumentEncoding::byName(name, mark);
            const std::string saved = savedAs(table, head.delimiter, other);
            // After UTF-16LE's mark a first cell that begins with U+0000 is
            // quoted, so that the mark reads back as that one.
            if (other.name() == "UTF-16LE" && mark && table.cell(0, 0).starts_with('\0')) {
                require(recogniseEncoding(saved, saved.size()).encoding == other);
                continue;
            }
            require(storedText(saved, other, lost) == utf8);
            require(!lost);
        }
    }
    return 0;
}
