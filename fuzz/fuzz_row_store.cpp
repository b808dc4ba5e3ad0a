// Arbitrary bytes read where they lie, as opening reads a UTF-8 or
// single-byte file: the index of row starts built whole and cut at several
// places (the seam where the second core's reading meets the first's), the
// rows parsed from the bytes when asked for, against the parser that reads
// a transcoded text into memory, cell by cell. Then the table saved
// untouched must give the bytes back, and saved after a few edits must keep
// every untouched row byte for byte and read back as the edited table.
// (fuzz_open_save and fuzz_open_bytes go through recognising the encoding
// and the first line; this target goes through the store, and through the
// real open and a save over the open file with the delimiter and encoding
// chosen.)
//
// The first input byte picks the delimiter (one that opening recognises, or
// any other byte but a line break), the second seeds the cuts, the edits and the
// encoding; the rest is the file.
#include "base/TabrixError.h"
#include "csv/CsvDocument.h"
#include "csv/CsvLoading.h"
#include "csv/CsvSaving.h"
#include "csv/RowIndex.h"
#include "csv/SplitParse.h"
#include "document/TableDocument.h"
#include "files/ByteStream.h"
#include "table/CellTable.h"
#include "text/TextCodec.h"

#include "FuzzFiles.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzzfiles::readFile;
using fuzzfiles::require;
using fuzzfiles::scratchFolder;
using Rows = std::vector<std::vector<std::string>>;

// Every cut is tried in a text this short; a longer one gets a few.
constexpr std::size_t EveryCutBytes = 32;
// Past this many bytes, a row is read a cell at a time through marks of
// where its fields begin (RowStore.cpp).
constexpr std::size_t LongRowBytes = 1100;

class Seed {
public:
    explicit Seed(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    std::uint32_t next(std::uint32_t below)
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return below ? state_ % below : 0;
    }

private:
    std::uint32_t state_;
};

char delimiterOf(std::uint8_t steer, std::uint8_t other)
{
    static constexpr char Recognised[] = {',', ';', '*', '|', ':', '$', '\t'};
    if (steer < 192)
        return Recognised[steer % sizeof Recognised];
    // "Other" takes a character that is one byte of the text, which a
    // single-byte encoding has for any byte; reading holds for the quote and
    // NUL too, which no dialog gives. No line break can be typed there.
    return other == '\r' || other == '\n' ? ',' : static_cast<char>(other);
}

template <class Store>
Rows rowsOf(const Store& rows)
{
    Rows out(static_cast<std::size_t>(rows.rowCount()));
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < rows.cellCount(r); ++c)
            out[static_cast<std::size_t>(r)].emplace_back(rows.cell(c, r));
    return out;
}

Rows parsed(std::string_view bytes, char delimiter)
{
    TCSVDocument doc;
    doc.Delimiter = delimiter;
    ViewInputStream in(bytes);
    doc.LoadFromStream(in);
    return rowsOf(doc.takeRows());
}

// The cells a reader of the saved table gets: every row `width` wide, the
// rows that hold nothing at the end dropped (a save writes them as empty
// lines, which read as no rows).
Rows shown(Rows rows, int width)
{
    for (auto& row : rows)
        row.resize(static_cast<std::size_t>(width));
    while (!rows.empty() && std::all_of(rows.back().begin(), rows.back().end(), [](auto& c) { return c.empty(); }))
        rows.pop_back();
    return rows;
}

// The rows read where they lie match the parser's in every way they are
// read: a cell at a time, a row at a pass, and the row's bytes, which hold
// each cell and follow one another from the text's start to its end.
void checkStore(const RowStore& store, const Rows& expected, std::string_view text)
{
    require(rowsOf(store) == expected);
    std::size_t at = 0;
    for (int r = 0; r < store.rowCount(); ++r) {
        require(store.isFileRow(r));
        const std::string_view bytes = store.fileRowBytes(r);
        require(bytes.data() == text.data() + at);
        at += bytes.size();
        const auto& row = expected[static_cast<std::size_t>(r)];
        int seen = 0;
        store.forEachCell(r, static_cast<int>(row.size()) + 1, [&](int c, std::string_view cell) {
            require(c == seen++);
            require(c < static_cast<int>(row.size()) ? cell == row[static_cast<std::size_t>(c)] : cell.empty());
        });
        require(seen == static_cast<int>(row.size()) + 1);
        for (const std::string& cell : row)
            require(store.rowBytes(r).find(cell) != std::string_view::npos);
        const RowStore::FileRowParts parts = store.fileRowParts(r);
        require(parts.text.data() == bytes.data());
        require(parts.lineBreak.data() == bytes.data() + parts.text.size());
        require(parts.lineBreak.empty() || parts.lineBreak == "\n" || parts.lineBreak == "\r" ||
                parts.lineBreak == "\r\n");
        // Only the last row may lack a line break or have bytes after it.
        if (r + 1 < store.rowCount())
            require(!parts.lineBreak.empty() && parts.text.size() + parts.lineBreak.size() == bytes.size());
    }
    require(at == (store.rowCount() ? text.size() : 0));
}

// The index cut at `cut` finds the rows that the index read on one core
// finds.
void checkCut(std::string_view text, char delimiter, const RowIndex& whole, std::int64_t cut)
{
    bool utf8 = false;
    const RowIndex index = RowIndex::build(text, delimiter, WorkProgress::unwatched(), cut, &utf8);
    require(utf8 == isValidUtf8(text));
    require(index.rowCount() == whole.rowCount() && index.colCount() == whole.colCount());
    for (std::size_t r = 0; r < index.rowCount(); ++r)
        require(index.rowStart(r) == whole.rowStart(r) && index.rowEnd(r) == whole.rowEnd(r));
}

std::string saved(const CellTable& table, char delimiter, std::string_view lineBreak)
{
    MemoryOutputStream out;
    saveCsvTable(table, delimiter, out, WorkProgress::unwatched(), lineBreak, true);
    return out.bytes();
}

// The line break after the first line, as opening takes it: the first
// line's text ends at a NUL too.
std::string firstLineBreak(std::string_view text)
{
    const std::size_t stop = text.find_first_of(std::string_view("\r\n\0", 3));
    if (stop == std::string_view::npos || text[stop] == '\0')
        return "\r\n";
    if (text[stop] == '\n')
        return "\n";
    return text.compare(stop, 2, "\r\n") == 0 ? "\r\n" : "\r";
}

// An untouched table saves as its bytes, but for the empty lines after its
// last row (no part of it), and for a first row whose first cell begins
// like a byte-order mark, which is quoted anew.
void checkUntouchedSave(std::string_view text, const std::string& out, const Rows& rows, int width, char delimiter,
                        std::string_view lineBreak)
{
    if (rows.empty()) {
        require(out == lineBreak); // the one empty row of an empty table
        return;
    }
    if (beginsLikeByteOrderMark(rows[0].empty() ? std::string_view() : std::string_view(rows[0][0]))) {
        require(delimiter == '"' || shown(parsed(out, delimiter), width) == shown(rows, width));
        return;
    }
    require(std::string_view(text).starts_with(out));
    const std::string_view dropped = text.substr(out.size());
    require(dropped.find_first_not_of("\r\n") == std::string_view::npos);
    if (!dropped.empty()) {
        // The last row keeps its own line break whole.
        require(out.ends_with('\n') || out.ends_with('\r'));
        require(!(out.ends_with('\r') && dropped.starts_with('\n')));
    }
}

// A few edits as a user makes them, mirrored in `model` (the shown cells).
void edit(CellTable& table, Rows& model, Seed& seed, std::string_view source)
{
    const int steps = static_cast<int>(seed.next(4));
    for (int s = 0; s < steps; ++s) {
        const int rows = table.rowCount();
        switch (seed.next(5)) {
        case 0: { // type into a cell
            const int row = static_cast<int>(seed.next(static_cast<std::uint32_t>(rows)));
            const int col = static_cast<int>(seed.next(static_cast<std::uint32_t>(table.colCount())));
            const std::size_t from = seed.next(static_cast<std::uint32_t>(source.size() + 1));
            const std::string text(source.substr(from, seed.next(6)));
            table.setCell(col, row, text);
            model[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = text;
            break;
        }
        case 1: { // insert rows
            const int row = static_cast<int>(seed.next(static_cast<std::uint32_t>(rows + 1)));
            const int count = 1 + static_cast<int>(seed.next(2));
            table.insertRows(row, count);
            model.insert(model.begin() + row, static_cast<std::size_t>(count),
                         std::vector<std::string>(static_cast<std::size_t>(table.colCount())));
            break;
        }
        case 2: { // delete rows, leaving one
            if (rows < 2)
                break;
            const int row = static_cast<int>(seed.next(static_cast<std::uint32_t>(rows)));
            const int count = std::min(rows - 1, 1 + static_cast<int>(seed.next(2)));
            if (row + count > rows)
                break;
            table.removeRows(row, count);
            model.erase(model.begin() + row, model.begin() + row + count);
            break;
        }
        case 3: { // sort a run of rows backwards
            const int first = static_cast<int>(seed.next(static_cast<std::uint32_t>(rows)));
            const int count = static_cast<int>(seed.next(static_cast<std::uint32_t>(rows - first + 1)));
            std::vector<int> order(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                order[static_cast<std::size_t>(i)] = first + count - 1 - i;
            table.reorderRows(first, order);
            std::reverse(model.begin() + first, model.begin() + first + count);
            break;
        }
        case 4: { // a column more or fewer
            const int cols = std::max(1, table.colCount() + (seed.next(2) ? 1 : -1));
            table.setColCount(cols);
            for (auto& row : model)
                row.resize(static_cast<std::size_t>(cols));
            // Cells hidden by fewer columns come back with more.
            for (int r = 0; r < table.rowCount(); ++r)
                for (int c = 0; c < cols; ++c)
                    model[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = table.cell(c, r);
            break;
        }
        }
    }
}

// What an edited table saves reads back as its shown cells, and each row
// still the file's is there as its bytes, in order.
void checkEditedSave(const CellTable& table, const Rows& model, char delimiter, std::string_view lineBreak)
{
    const std::string out = saved(table, delimiter, lineBreak);
    require(shown(parsed(out, delimiter), table.colCount()) == shown(model, table.colCount()));
    // A file row is copied while the table is as wide as the file or the
    // row as the table; a first cell that begins like a mark and a last
    // row without a line break that is last no more may be written anew.
    const RowStore& rows = table.rows();
    const bool asWide = rows.fileWidth() == table.colCount();
    std::size_t at = 0;
    for (int r = 0; r < table.rowCount(); ++r) {
        if (!rows.isFileRow(r) || !(asWide || rows.cellCount(r) == table.colCount()) ||
            (r == 0 && beginsLikeByteOrderMark(table.cell(0, 0))))
            continue;
        const RowStore::FileRowParts parts = rows.fileRowParts(r);
        if (parts.lineBreak.empty() && r + 1 < table.rowCount())
            continue;
        const std::string_view text = parts.text;
        at = out.find(text, at);
        require(at != std::string::npos);
        at += text.size();
    }
}

// The same bytes as a file, opened as the editor opens it with the
// delimiter and encoding chosen and the index cut near `cut`, and saved
// over itself untouched.
void checkFile(std::string_view bytes, char delimiter, Seed& seed)
{
    static const char* const Encodings[] = {nullptr, "UTF-8", "Windows-1252"};
    const char* name = Encodings[seed.next(3)];
    OpenChoices choices{delimiter, {}};
    if (name)
        choices.encoding = DocumentEncoding::byName(name);
    const std::string path = scratchFolder() + "/row-store.csv";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        require(static_cast<bool>(out.flush()));
    }
    TableDocument document;
    OpenedCsvFile opened;
    try {
        // What the document's read() does, with the cut chosen.
        opened = openCsvFile(path, choices, WorkProgress::unwatched(),
                             static_cast<std::int64_t>(seed.next(static_cast<std::uint32_t>(bytes.size() + 1))));
    } catch (const TabrixError&) {
        return;
    }
    if (opened.head.empty || opened.file.encoding.transcoded())
        return;
    const DocumentEncoding encoding = opened.file.encoding;
    const std::string_view text = bytes.substr(encoding.markBytes().size());
    const Rows expected = parsed(text, delimiter);
    require(rowsOf(opened.file.rows) == expected);
    document.take(QString::fromStdString(path), std::move(opened));
    document.save();
    const std::string back = readFile(path);
    require(back.starts_with(encoding.markBytes()));
    checkUntouchedSave(text, back.substr(encoding.markBytes().size()), expected, document.table().colCount(),
                       delimiter, document.lineBreak());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const char delimiter = delimiterOf(data[0], data[size - 1]);
    Seed seed(data[1] | static_cast<std::uint32_t>(size) << 8);
    std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    // With the second byte's high bit, the bytes over again until a row can
    // be long enough to be read through marks of its fields.
    for (const std::string once = text; (data[1] & 0x80) && !once.empty() && text.size() < LongRowBytes;)
        text += once;

    const Rows expected = parsed(text, delimiter);
    int widest = 0;
    for (const auto& row : expected)
        widest = std::max(widest, static_cast<int>(row.size()));

    // The transcoded path's parse in two parts.
    {
        ViewInputStream first(text), whole(text);
        const std::int64_t near = seed.next(static_cast<std::uint32_t>(text.size() + 1));
        const std::int64_t cut = rowStartNear(whole, near);
        ViewInputStream rest(std::string_view(text).substr(static_cast<std::size_t>(cut)));
        ParsedCsv split = parseCsvRows(first, delimiter, cut > 0 ? &rest : nullptr, cut);
        require(split.rowCount == static_cast<int>(expected.size()) && split.colCount == widest);
        require(rowsOf(split.rows) == expected);
    }

    const RowIndex index = RowIndex::build(text, delimiter, WorkProgress::unwatched(), NoCut);
    require(index.rowCount() == expected.size() && index.colCount() == widest);
    if (text.size() <= EveryCutBytes) {
        for (std::size_t cut = 1; cut < text.size(); ++cut)
            checkCut(text, delimiter, index, static_cast<std::int64_t>(cut));
    } else {
        // Near each of a few quotes and line breaks, where the readings part.
        for (int i = 0; i < 8; ++i) {
            std::size_t cut = seed.next(static_cast<std::uint32_t>(text.size()));
            const std::size_t mark = text.find_first_of("\"\r\n", cut);
            if (mark != std::string::npos && (i & 1))
                cut = mark + seed.next(2);
            checkCut(text, delimiter, index, static_cast<std::int64_t>(cut));
        }
    }

    RowStore store = RowStore::overFile(nullptr, text, index, delimiter);
    checkStore(store, expected, text);

    const std::string lineBreak = firstLineBreak(text);
    CellTable table;
    CsvFileRows file;
    file.rows = std::move(store);
    file.rowCount = static_cast<int>(expected.size());
    file.colCount = widest;
    showCsvRows(table, std::move(file));
    checkUntouchedSave(text, saved(table, delimiter, lineBreak), expected, table.colCount(), delimiter,
                       lineBreak);

    Rows model = expected;
    model.resize(static_cast<std::size_t>(table.rowCount()));
    for (auto& row : model)
        row.resize(static_cast<std::size_t>(table.colCount()));
    edit(table, model, seed, text);
    // A quote for a delimiter (which Open with Options refuses) reads and
    // copies alike, but no writing of fields can tell the two apart.
    if (delimiter != '"')
        checkEditedSave(table, model, delimiter, lineBreak);

    checkFile(text, delimiter, seed);
    return 0;
}
