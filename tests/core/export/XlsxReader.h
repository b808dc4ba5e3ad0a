#pragma once

#include <map>
#include <string>
#include <utility>

// Reads an .xlsx workbook as a spreadsheet program does, for the export's
// tests: the zip's entries (stored or deflated, through zlib), and from the
// first worksheet every cell's reference, type and text, with the escapes
// "_xHHHH_" of the text decoded to their characters. Throws
// std::runtime_error on anything it cannot read.
namespace xlsxreader {

// The entries of a zip file by name, uncompressed.
std::map<std::string, std::string> unzip(const std::string& zipBytes);

struct Cell {
    std::string type; // the "t" attribute: "inlineStr", "s", "n", ...
    std::string text; // UTF-8
};
// The cells of xl/worksheets/sheet1.xml by (row, column), from 0.
using Cells = std::map<std::pair<int, int>, Cell>;
Cells readSheet(const std::string& path);

// "_xHHHH_" escapes as an Excel reader decodes them.
std::string decodeEscapes(const std::string& text);

} // namespace xlsxreader
