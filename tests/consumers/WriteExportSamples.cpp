// Writes the export sample in the four formats, for the consumer checks
// beside this file, together with each table's cells as JSON (every byte as
// a \u00XX escape, so that the checks decode the bytes themselves).
#include "base/TabrixError.h"
#include "export/HtmlExport.h"
#include "export/XlsExport.h"
#include "export/XlsxExport.h"
#include "export/XmlExport.h"
#include "ExportSample.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {
void writeCells(const CellTable& table, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "[";
    for (int r = 0; r < table.rowCount(); ++r) {
        out << (r ? ",\n [" : "[");
        for (int c = 0; c < table.colCount(); ++c) {
            out << (c ? ", \"" : "\"");
            char escaped[8];
            for (char ch : table.cell(c, r)) {
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(ch));
                out << escaped;
            }
            out << "\"";
        }
        out << "]";
    }
    out << "]\n";
    if (!out.flush())
        throw TabrixError("Cannot write " + path);
}

// Every character that XML 1.0 cannot carry, between ones that it can.
CellTable makeControlSample()
{
    CellTable table;
    table.setColCount(1);
    const std::string texts[] = {std::string("a\0b", 3),
                                 "\x01\x08\x0B\x0C\x0E\x1F",
                                 "tab\there",
                                 "\x7F",
                                 "\xEF\xBF\xBE\xEF\xBF\xBF",
                                 "C1 controls: \xC2\x81\xC2\x8D\xC2\x9D\xC3\xA9"};
    table.setRowCount(static_cast<int>(std::size(texts)));
    for (int r = 0; r < table.rowCount(); ++r)
        table.setCell(0, r, texts[r]);
    return table;
}

// Text of many scripts, and text that a spreadsheet would take for
// something else (a number, a formula, its own escape), which must stay text.
CellTable makeScriptsSample()
{
    const char* texts[][3] = {
        {"Łódź", "Zażółć gęślą jaźń", "ĄĆĘŁŃÓŚŹŻ"},
        {"東京", "北京市朝阳区", "한국어 텍스트"},
        {"Москва", "Αθήνα", "مرحبا"},
        {"\xF0\x9F\x98\x80 \xF0\xA0\x80\x8B", "00123", "=SUM(A1:A2)"},
        {"1.5E3", "2024-12-31", "TRUE"},
        {"_x0041_ stays", " lead and trail ", "say \"hi\"\r\nnext"},
    };
    CellTable table;
    table.setColCount(3);
    table.setRowCount(static_cast<int>(std::size(texts)));
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            table.setCell(c, r, texts[r][c]);
    return table;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    try {
        CellTable sample = makeExportSample();
        writeCells(sample, dir + "sample.json");
        ExportXml(sample, dir + "sample.xml", ExportSampleDate);
        ExportXls(sample, dir + "sample.xls");
        ExportXlsx(sample, dir + "sample.xlsx");
        ExportHtml(sample, dir + "sample.html", ExportSampleColours, ExportSampleFileName);
        // Colours whose bytes differ, with the label row off.
        sample.setFixedRows(0);
        ExportHtml(sample, dir + "colours.html", HtmlColours{0x00112233, 0x00336699, 0x000000FF},
                   ExportSampleFileName);

        CellTable controls = makeControlSample();
        writeCells(controls, dir + "controls.json");
        ExportXml(controls, dir + "controls.xml", currentShortDate());
        ExportXlsx(controls, dir + "controls.xlsx");

        CellTable scripts = makeScriptsSample();
        writeCells(scripts, dir + "scripts.json");
        ExportXlsx(scripts, dir + "scripts.xlsx");
    } catch (const TabrixError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
