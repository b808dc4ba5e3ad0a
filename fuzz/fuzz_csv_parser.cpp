// Arbitrary bytes through the CSV reader with every delimiter that opening
// may detect, and the round trip a save and a reopen make of them.
#include "ByteStream.h"
#include "CsvDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A row without cells and a row of one empty cell are both written as an
// empty line, which reads back as one of them: the round trip cannot tell
// them apart, so both count as the same row.
Rows rowsOf(const TCSVDocument& doc)
{
    Rows rows(static_cast<std::size_t>(doc.RowCount()));
    for (int r = 0; r < doc.RowCount(); ++r) {
        if (doc.ColCount(r) == 1 && doc.Cells(0, r).empty())
            continue;
        for (int c = 0; c < doc.ColCount(r); ++c)
            rows[r].emplace_back(doc.Cells(c, r));
    }
    return rows;
}

Rows parse(const std::string& bytes, char delimiter)
{
    TCSVDocument doc;
    doc.Delimiter = delimiter;
    MemoryInputStream in(bytes);
    doc.LoadFromStream(in);
    return rowsOf(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (char delimiter : {',', ';', '*', '|', ':', '$', '\t'}) {
        TCSVDocument doc;
        doc.Delimiter = delimiter;
        MemoryInputStream in(bytes);
        doc.LoadFromStream(in);

        MemoryOutputStream out;
        doc.SaveToStream(out);
        if (parse(out.bytes(), delimiter) != rowsOf(doc))
            std::abort();
    }
    return 0;
}
