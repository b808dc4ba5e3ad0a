#include "CsvLoading.h"

#include "ByteStream.h"
#include "CellTable.h"
#include "CsvDocument.h"

#include <algorithm>
#include <array>
#include <cstring>

char detectdelim(std::string_view line)
{
    static constexpr std::array<char, 7> candidates{',', ';', '*', '|', ':', '$', '\t'};
    char best = ',';
    std::size_t bestCount = 0;
    for (char c : candidates) {
        auto count = static_cast<std::size_t>(std::count(line.begin(), line.end(), c));
        if (count > bestCount) {
            best = c;
            bestCount = count;
        }
    }
    return best;
}

LinesHead readLinesHead(const std::string& path)
{
    FileInputStream file(path);
    LinesHead head;
    char chunk[4096];
    bool first = true;
    for (;;) {
        std::size_t got = file.read(chunk, sizeof chunk);
        if (got == 0)
            return head;
        std::string_view bytes(chunk, got);
        auto stop = bytes.find_first_of(std::string_view("\r\n\0", 3));
        // A NUL as the very first byte ends the text before any line began.
        if (first && stop == 0 && bytes[0] == '\0')
            return head;
        first = false;
        head.empty = false;
        head.firstLine.append(bytes.substr(0, stop));
        if (stop != std::string_view::npos)
            return head;
    }
}

void loadCsvTable(CellTable& table, const std::string& path, char delimiter)
{
    TCSVDocument document;
    document.Delimiter = delimiter;
    document.LoadFromFile(path);

    int rows = document.RowCount();
    int cols = 0;
    for (int r = 0; r < rows; ++r)
        cols = std::max(cols, document.ColCount(r));
    // Moving the rows in also empties every cell stored before, shown or not.
    table.adoptRows(document.takeRows());
    table.setRowCount(rows);
    table.setColCount(cols);
    table.setFixedRows(0);
}
