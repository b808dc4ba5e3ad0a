// Random tables through the writers. The CSV writer, with each of the seven
// delimiters, on both of its ways (the editor's save to a file and the
// document's stream) must give back every cell when the reader reads its
// output. The XML export must be a well-formed document that an XML parser
// reads back as the table's cells, and the HTML export a page whose tags
// stay as written, with each cell's text intact between them.
//
// The input: the delimiter's index, the column count, a label-row flag,
// then cells one after another, each a length byte and that many bytes.
#include "csv/CsvDocument.h"
#include "csv/CsvLoading.h"
#include "csv/CsvSaving.h"
#include "export/HtmlExport.h"
#include "export/XmlExport.h"
#include "files/ByteStream.h"
#include "table/CellTable.h"

#include "FuzzFiles.h"

#include <QString>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

constexpr char Delimiters[] = {',', ';', '|', '*', ':', '$', '\t'};
constexpr int MaxCols = 8;
constexpr int MaxCells = 64;

using Rows = std::vector<std::vector<std::string>>;

using fuzzfiles::readFile;
using fuzzfiles::require;
using fuzzfiles::scratchFolder;

// An empty line is what a row of one empty field is written as, and an
// empty line reads as no row: one field per row cannot keep such a row, so
// neither side counts it.
Rows rowsOf(int rows, int cols, auto cell)
{
    Rows out;
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < cols; ++c)
            row.emplace_back(cell(c, r));
        if (row.empty() || (row.size() == 1 && row[0].empty()))
            continue;
        out.push_back(std::move(row));
    }
    return out;
}

Rows rowsOf(const TCSVDocument& doc)
{
    Rows out;
    for (int r = 0; r < doc.RowCount(); ++r) {
        Rows one = rowsOf(1, doc.ColCount(r), [&](int c, int) { return doc.Cells(c, r); });
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

Rows rowsOf(const CellTable& table)
{
    return rowsOf(table.rowCount(), table.colCount(), [&](int c, int r) { return table.cell(c, r); });
}

void checkCsv(const CellTable& table, char delimiter)
{
    const Rows expected = rowsOf(table);

    const std::string path = scratchFolder() + "/table.csv";
    saveCsvTable(table, delimiter, path);
    CellTable reread;
    loadCsvTable(reread, path, delimiter);
    // A file whose first bytes read as a byte-order mark, or as UTF-16 or
    // UTF-32, opens as such, as in every editor; every other file comes back
    // as it was.
    if (!reread.encoding().transcoded() && !reread.encoding().byteOrderMark())
        require(rowsOf(reread) == expected);

    TCSVDocument doc;
    doc.Delimiter = delimiter;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.colCount(); ++c)
            doc.SetCells(c, r, table.cell(c, r));
    MemoryOutputStream out;
    doc.SaveToStream(out);
    // The codec quotes only what needs quotes; Save also quotes a first cell
    // that would read as a byte-order mark.
    if (!beginsLikeByteOrderMark(table.cell(0, 0)))
        require(out.bytes() == readFile(path));
    TCSVDocument back;
    back.Delimiter = delimiter;
    MemoryInputStream in(out.bytes());
    back.LoadFromStream(in);
    require(rowsOf(back) == expected);
}

// The cell's text as a reader of the export sees it: decoded as the grid
// shows it, in the document's encoding, with `lineBreak` for every line break.
QString shownText(const DocumentEncoding& encoding, std::string_view bytes, const QString& lineBreak)
{
    QString text = encoding.decode(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QLatin1String("\n"), lineBreak);
    return text;
}

// What XML 1.0 can carry (tab, line breaks, and from the space on, less
// U+FFFE and U+FFFF); the export writes U+FFFD for the rest.
QString xmlText(QString text)
{
    for (QChar& ch : text) {
        char16_t u = ch.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n') || u == 0xFFFE || u == 0xFFFF)
            ch = QChar(0xFFFD);
    }
    return text;
}

void checkXml(const CellTable& table)
{
    const std::string path = scratchFolder() + "/table.xml";
    ExportXml(table, path, QStringLiteral("1/2/2026"));
    const std::string bytes = readFile(path);
    QXmlStreamReader xml(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    int cells = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("cell"))
            continue;
        const int c = cells / table.rowCount(), r = cells % table.rowCount();
        require(xml.attributes().value("col").toInt() == c + 1 &&
                xml.attributes().value("row").toInt() == r + 1);
        require(xml.readElementText() ==
                xmlText(shownText(table.encoding(), table.cell(c, r), QStringLiteral("\n"))));
        ++cells;
    }
    require(!xml.hasError());
    require(cells == table.colCount() * table.rowCount());
}

// The texts between the page's tags, with the three entities the export
// writes read back; aborts on a stray "<" or ">", any other "&", or a tag
// closed out of turn.
std::vector<std::string> htmlTexts(std::string_view page)
{
    std::vector<std::string> texts;
    std::string text;
    std::vector<std::string> open;
    for (std::size_t i = 0; i < page.size();) {
        char ch = page[i];
        if (ch == '<') {
            std::size_t end = page.find('>', i);
            require(end != std::string_view::npos);
            std::string_view tag = page.substr(i + 1, end - i - 1);
            texts.push_back(std::move(text));
            text.clear();
            i = end + 1;
            if (tag.starts_with("!"))
                continue; // the doctype
            if (tag.starts_with("/")) {
                std::string_view name = tag.substr(1);
                require(!open.empty() && open.back() == name);
                open.pop_back();
            } else if (!tag.ends_with("/")) {
                open.emplace_back(tag.substr(0, tag.find(' ')));
            }
            if (open.size() == 3 && open.back() == "style") {
                // The style sheet runs to its end tag.
                std::size_t close = page.find("</style>", i);
                require(close != std::string_view::npos);
                i = close;
            }
            continue;
        }
        require(ch != '>');
        if (ch == '&') {
            static constexpr std::string_view Entities[][2] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}};
            bool known = false;
            for (const auto& e : Entities) {
                if (page.substr(i).starts_with(e[0])) {
                    text += e[1];
                    i += e[0].size();
                    known = true;
                    break;
                }
            }
            require(known);
            continue;
        }
        text += ch;
        ++i;
    }
    require(open.empty());
    texts.push_back(std::move(text));
    return texts;
}

void checkHtml(const CellTable& table)
{
    const std::string path = scratchFolder() + "/table.html";
    ExportHtml(table, path, HtmlColours{0, 0x00EEEEEE, 0x00FFFFFF}, QStringLiteral("/home/a/b.csv"));
    const std::string page = readFile(path);
    htmlTexts(page);
    // Each cell is the only text of its <td ...>...</td>, which follows the
    // tag that opens the cell.
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t at; (at = page.find("<td ", from)) != std::string::npos; from = at + 1) {
        std::size_t start = page.find('>', at) + 1;
        std::size_t end = page.find("</td>", start);
        require(end != std::string::npos);
        std::vector<std::string> inside = htmlTexts(page.substr(start, end - start));
        require(inside.size() == 1);
        cells.push_back(inside[0]);
    }
    require(static_cast<int>(cells.size()) == table.colCount() * table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.colCount(); ++c)
            require(
                cells[static_cast<std::size_t>(r * table.colCount() + c)] ==
                shownText(table.encoding(), table.cell(c, r), QStringLiteral("\r\n")).toUtf8().toStdString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const char delimiter = Delimiters[data[0] % sizeof Delimiters];
    const int cols = 1 + data[1] % MaxCols;
    const bool labelRow = data[2] & 1;
    std::vector<std::string> texts;
    for (std::size_t i = 3; i < size && texts.size() < MaxCells;) {
        std::size_t length = std::min<std::size_t>(data[i], size - i - 1);
        texts.emplace_back(reinterpret_cast<const char*>(data) + i + 1, length);
        i += 1 + length;
    }
    const int rows = std::max<int>(1, static_cast<int>((texts.size() + cols - 1) / cols));

    CellTable table;
    table.setColCount(cols);
    table.setRowCount(rows);
    if (labelRow && rows > 1)
        table.setFixedRows(1);
    for (std::size_t i = 0; i < texts.size(); ++i)
        table.setCell(static_cast<int>(i % cols), static_cast<int>(i / cols), texts[i]);

    checkCsv(table, delimiter);
    checkXml(table);
    checkHtml(table);
    return 0;
}
