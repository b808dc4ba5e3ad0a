// Speed of the Export command's four writers on the generator's table, each
// output checked for one record per cell. The Excel worksheet holds at most
// 65536 rows, so it is timed on the first 65,000 rows of the table, and its
// line says so; the Excel workbook, whose worksheet holds 1048576, is timed
// on the whole table up to that, with the memory it takes beyond the table.
//
//   bench_export <data.csv>      the file that gen_data writes (bench/run makes it)
//
// Prints one line per figure. Exits non-zero when a result is wrong.

#include "BenchChecks.h"
#include "BenchData.h"
#include "BenchPeak.h"

#include "csv/CsvLoading.h"
#include "export/HtmlExport.h"
#include "export/XlsExport.h"
#include "export/XlsxExport.h"
#include "export/XmlExport.h"
#include "table/CellTable.h"
#include "text/DocumentEncoding.h"

#include <QString>

#include <sys/stat.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 3;
constexpr int XlsRows = 65000;

double fileBytes(const std::string& path)
{
    struct stat st {};
    check(::stat(path.c_str(), &st) == 0, "cannot stat " + path);
    return static_cast<double>(st.st_size);
}

// Lines of the file that begin with `prefix`.
std::int64_t linesStartingWith(const std::string& path, const char* prefix)
{
    std::ifstream in(path, std::ios::binary);
    check(static_cast<bool>(in), "cannot read " + path);
    const std::size_t n = std::strlen(prefix);
    std::int64_t count = 0;
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, n, prefix) == 0)
            ++count;
    return count;
}

std::uint32_t le(const std::string& bytes, std::size_t at, int size)
{
    check(at + static_cast<std::size_t>(size) <= bytes.size(), "the workbook's zip is cut short");
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Occurrences of `needle` in a text given in parts.
class Counter {
public:
    explicit Counter(std::string needle) : needle_(std::move(needle)) {}
    void add(std::string_view part)
    {
        tail_.append(part);
        for (std::size_t at = tail_.find(needle_); at != std::string::npos; at = tail_.find(needle_, at + 1))
            ++count_;
        tail_.erase(0, tail_.size() - std::min(tail_.size(), needle_.size() - 1));
    }
    std::int64_t count() const { return count_; }

private:
    std::string needle_;
    std::string tail_;
    std::int64_t count_ = 0;
};

// The cells of the workbook's sheet, and those of them that are text cells,
// counted in its deflated XML as it inflates, so that the sheet is never
// held whole.
std::pair<std::int64_t, std::int64_t> workbookCells(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    check(static_cast<bool>(in), "cannot read " + path);
    const std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    check(end != std::string::npos, "the workbook is no zip");
    std::size_t at = le(zip, end + 16, 4);
    const std::string sheet = "xl/worksheets/sheet1.xml";
    for (std::uint32_t e = le(zip, end + 10, 2); e > 0; --e) {
        check(le(zip, at, 4) == 0x02014b50, "the workbook's zip directory is broken");
        const std::uint32_t nameLength = le(zip, at + 28, 2);
        if (zip.compare(at + 46, nameLength, sheet) != 0) {
            at += 46 + nameLength + le(zip, at + 30, 2) + le(zip, at + 32, 2);
            continue;
        }
        check(le(zip, at + 10, 2) == 8, "the sheet is not deflated");
        const std::size_t local = le(zip, at + 42, 4);
        const std::size_t data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
        z_stream stream{};
        check(inflateInit2(&stream, -MAX_WBITS) == Z_OK, "zlib");
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
        stream.avail_in = le(zip, at + 20, 4);
        std::vector<char> out(1 << 20);
        Counter cells("<c r=\"");
        Counter texts(" t=\"inlineStr\"><is><t");
        int result = Z_OK;
        while (result == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            result = inflate(&stream, Z_NO_FLUSH);
            const std::string_view part(out.data(), out.size() - stream.avail_out);
            cells.add(part);
            texts.add(part);
        }
        inflateEnd(&stream);
        check(result == Z_STREAM_END, "the sheet does not inflate");
        return {cells.count(), texts.count()};
    }
    fail("the workbook has no " + sheet);
}

void figure(const std::string& name, double seconds, double bytes)
{
    std::printf("%-58s %10.3f s   %8.1f MB, %.0f MB/s\n", name.c_str(), seconds, bytes / 1e6,
                bytes / 1e6 / seconds);
    std::fflush(stdout);
}

double best(const std::function<void()>& work)
{
    double fastest = 1e9;
    for (int run = 0; run < Runs; ++run)
        fastest = std::min(fastest, seconds(work));
    return fastest;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_export <data.csv>\n");
        return 2;
    }
    const std::string path = argv[1];
    const BenchExpectation expect = readExpectation(path);
    CellTable table;
    loadCsvTable(table, path, ',');
    check(table.rowCount() == expect.rows && table.colCount() == expect.cols, "the table was not read whole");
    table.setFixedRows(1);
    const std::int64_t cells = static_cast<std::int64_t>(table.rowCount()) * table.colCount();
    const std::string rowsText = std::to_string(table.rowCount()) + " rows";

    const std::string xml = path + ".export.xml";
    double xmlSeconds = best([&] { ExportXml(table, xml, QStringLiteral("1/1/26")); });
    check(linesStartingWith(xml, " <cell ") == cells, "the XML export lacks cells");
    figure("export XML, " + rowsText, xmlSeconds, fileBytes(xml));
    std::remove(xml.c_str());

    const std::string html = path + ".export.html";
    const HtmlColours colours{0x00000000, 0x00EEEEEE, 0x00FFFFFF};
    double htmlSeconds = best([&] { ExportHtml(table, html, colours, QString::fromStdString(path)); });
    check(linesStartingWith(html, "   <td ") == cells, "the HTML export lacks cells");
    check(linesStartingWith(html, "  </tr>") == table.rowCount(), "the HTML export lacks rows");
    figure("export HTML, " + rowsText, htmlSeconds, fileBytes(html));
    std::remove(html.c_str());

    // A worksheet of a workbook holds 1048576 rows: the table, or its first rows.
    table.setRowCount(std::min(XlsxMaxRows, table.rowCount()));
    std::int64_t filled = 0;
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.colCount(); ++c)
            filled += !table.cell(c, r).empty();
    const std::string xlsx = path + ".export.xlsx";
    double xlsxSeconds = best([&] { ExportXlsx(table, xlsx); });
    const auto [xlsxCells, xlsxTexts] = workbookCells(xlsx);
    check(xlsxCells == filled, "the Excel workbook lacks cells");
    check(xlsxTexts == filled, "the Excel workbook holds cells that are not text");
    figure("export Excel workbook, " + std::to_string(table.rowCount()) + " rows", xlsxSeconds,
           fileBytes(xlsx));
    ::figure("export Excel workbook: goal <= 15 s", xlsxSeconds, "s", "goal <= 15", xlsxSeconds <= 15);
    std::remove(xlsx.c_str());
    const Peak xlsxPeak = peakInChild([] {}, [&] { ExportXlsx(table, xlsx); }, [] {});
    ::figure("export Excel workbook: peak memory beyond the table", (xlsxPeak.peak - xlsxPeak.baseline) / 1e6,
             "MB", "", true);
    std::remove(xlsx.c_str());

    // The worksheet's row field is 16 bits wide: a slice of the table.
    table.setRowCount(std::min(XlsRows, table.rowCount()));
    // Each label record holds its text in Windows-1252, one byte a character.
    const DocumentEncoding windows1252 = DocumentEncoding::windows1252();
    double xlsExpected = 12 + 6 + 4; // beginning-of-file, code page and end-of-file records
    for (int c = 0; c < table.colCount(); ++c)
        for (int r = 0; r < table.rowCount(); ++r)
            xlsExpected += 12 + static_cast<double>(
                                    windows1252.encode(table.encoding().decode(table.cell(c, r)))->size());
    const std::string xls = path + ".export.xls";
    double xlsSeconds = best([&] { ExportXls(table, xls); });
    check(fileBytes(xls) == xlsExpected, "the Excel export has another size than its records");
    figure("export Excel, first " + std::to_string(table.rowCount()) + " rows (the format holds 65536)",
           xlsSeconds, fileBytes(xls));
    std::remove(xls.c_str());
    return 0;
}
