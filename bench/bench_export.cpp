// Speed of the Export command's three writers on the generator's table, each
// output checked for one record per cell. The Excel worksheet holds at most
// 65536 rows, so it is timed on the first 65,000 rows of the table, and its
// line says so.
//
//   bench_export <data.csv>      the file that gen_data writes (bench/run makes it)
//
// Prints one line per figure. Exits non-zero when a result is wrong.

#include "BenchChecks.h"
#include "BenchData.h"

#include "csv/CsvLoading.h"
#include "export/HtmlExport.h"
#include "export/XlsExport.h"
#include "export/XmlExport.h"
#include "table/CellTable.h"
#include "text/DocumentEncoding.h"

#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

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
