// Arbitrary bytes through the CSV reader with each delimiter that opening
// may detect, at the full read size and at one of a few bytes, and the round
// trip a save and a reopen make of them. The first byte picks the delimiter
// and the small read size: every parse touches a fresh store block, so one
// delimiter per input keeps the runs many.
#include "csv/CsvDocument.h"
#include "files/ByteStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A row without cells and a row of one empty cell are both written as an
// empty line, which reads back as no row at all: the round trip cannot keep
// them, so neither side counts them.
Rows rowsOf(const TCSVDocument& doc)
{
    Rows rows;
    for (int r = 0; r < doc.RowCount(); ++r) {
        if (doc.ColCount(r) == 0 || (doc.ColCount(r) == 1 && doc.Cells(0, r).empty()))
            continue;
        auto& row = rows.emplace_back();
        for (int c = 0; c < doc.ColCount(r); ++c)
            row.emplace_back(doc.Cells(c, r));
    }
    return rows;
}

Rows parse(const std::string& bytes, char delimiter, std::size_t readSize = 0)
{
    TCSVDocument doc;
    doc.Delimiter = delimiter;
    if (readSize > 0)
        doc.Parser().setReadSize(readSize);
    MemoryInputStream in(bytes);
    doc.LoadFromStream(in);
    return rowsOf(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static constexpr char Delimiters[] = {',', ';', '*', '|', ':', '$', '\t'};
    if (size == 0)
        return 0;
    const char delimiter = Delimiters[data[0] % sizeof Delimiters];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    TCSVDocument doc;
    doc.Delimiter = delimiter;
    MemoryInputStream in(bytes);
    doc.LoadFromStream(in);

    // Reads of a few bytes split fields, quote pairs and line ends at every
    // place; the rows must stay those of one read.
    if (parse(bytes, delimiter, 1 + data[0] / 7 % 5) != rowsOf(doc))
        std::abort();

    MemoryOutputStream out;
    doc.SaveToStream(out);
    if (parse(out.bytes(), delimiter) != rowsOf(doc))
        std::abort();
    return 0;
}
