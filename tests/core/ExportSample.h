#pragma once

#include "export/HtmlExport.h"
#include "table/CellTable.h"

#include <QString>

// The table behind the export golden files and the consumer checks: a label
// row, then an empty cell, a single space, markup characters, the three kinds
// of line break, UTF-8 text (the table's encoding; "é" and "€" are also
// Windows-1252 characters for the Excel export) and a script element that a browser must show, not run. Cells
// stored outside the counts must not be exported.
inline CellTable makeExportSample()
{
    CellTable table;
    table.setColCount(3);
    table.setRowCount(4);
    const char* texts[4][3] = {
        {"Name", "Note", "Mark"},
        {"", " ", "&"},
        {"<b>", "one\rtwo\nthree\r\nfour",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "<script>document.body.dataset.ran = 'yes'</script>",
         "tab\there \"quoted\" 'too'"},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            table.setCell(c, r, texts[r][c]);
    table.setCell(3, 0, "hidden column");
    table.setCell(0, 4, "hidden row");
    table.setColWidth(1, 80);
    table.setFixedRows(1);
    return table;
}

inline const QString ExportSampleDate = QStringLiteral("31.12.2024");
// Backslash and colon are ordinary characters of a name here.
inline const QString ExportSampleFileName = QStringLiteral("/home/user/a:b\\sales & <q>.csv");
// The start values of FontColor, Line1Color and Line2Color.
constexpr HtmlColours ExportSampleColours{0x00000000, 0x00EEEEEE, 0x00FFFFFF};
