#include "base/TabrixError.h"
#include "export/HtmlExport.h"
#include "export/MarkupText.h"
#include "export/XlsExport.h"
#include "export/XlsxExport.h"
#include "export/XmlExport.h"
#include "ExportSample.h"
#include "TestFiles.h"
#include "text/TextCodec.h"

#include <QDir>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

using testing::HasSubstr;

namespace {
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string golden(const std::string& name) { return readFile(TABRIX_FIXTURES "/export/" + name); }

class ExportTest : public testing::Test {
protected:
    std::string file(const char* name) const { return dir.filePath(name).toStdString(); }
    std::vector<std::string> folderEntries() const
    {
        return testfiles::folderEntries(dir.path().toStdString());
    }

    QTemporaryDir dir;
};

std::string markup(std::string_view bytes, Markup kind)
{
    std::string out;
    // A cell as in a one-cell file: UTF-8 when valid, else Windows-1252.
    appendMarkupText(out, bytes, kind,
                     isValidUtf8(bytes) ? DocumentEncoding() : DocumentEncoding::windows1252());
    return out;
}

// ---- golden files: each reviewed by hand against the format description ----

TEST_F(ExportTest, XmlMatchesGoldenFile)
{
    ExportXml(makeExportSample(), file("out.xml"), ExportSampleDate);
    EXPECT_EQ(readFile(file("out.xml")), golden("sample.xml"));
}

TEST_F(ExportTest, XlsMatchesGoldenFile)
{
    ExportXls(makeExportSample(), file("out.xls"));
    EXPECT_EQ(readFile(file("out.xls")), golden("sample.xls"));
}

TEST_F(ExportTest, HtmlMatchesGoldenFile)
{
    ExportHtml(makeExportSample(), file("out.html"), ExportSampleColours, ExportSampleFileName);
    // The footer links to the maker's address, a build setting.
    std::string expected = golden("sample.html");
    const std::string placeholder = "@TABRIX_HOMEPAGE_URL@";
    expected.replace(expected.find(placeholder), placeholder.size(), TABRIX_HOMEPAGE_URL);
    EXPECT_EQ(readFile(file("out.html")), expected);
}

// ---- text conversion shared by XML and HTML ----

struct MarkupCase {
    const char* name;
    std::string bytes;
    std::string xml;
    std::string html;
};

class MarkupTextTest : public testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTextTest, ConvertsCellBytes)
{
    const MarkupCase& c = GetParam();
    EXPECT_EQ(markup(c.bytes, Markup::Xml), c.xml);
    EXPECT_EQ(markup(c.bytes, Markup::Html), c.html);
}

using namespace std::string_literals;
const std::string Fffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTextTest,
    testing::Values(
        MarkupCase{"Plain", "plain text", "plain text", "plain text"},
        MarkupCase{"Markup", "a&b<c>d", "a&amp;b&lt;c&gt;d", "a&amp;b&lt;c&gt;d"},
        MarkupCase{"EntityStaysText", "&amp;", "&amp;amp;", "&amp;amp;"},
        MarkupCase{"QuotesUnchanged", "\"x\" 'y'", "\"x\" 'y'", "\"x\" 'y'"},
        MarkupCase{"Cr", "a\rb", "a\r\nb", "a\r\nb"}, MarkupCase{"Lf", "a\nb", "a\r\nb", "a\r\nb"},
        MarkupCase{"CrLf", "a\r\nb", "a\r\nb", "a\r\nb"},
        MarkupCase{"LfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb", "a\r\n\r\nb"},
        MarkupCase{"BreaksAtEnds", "\r\nx\r", "\r\nx\r\n", "\r\nx\r\n"},
        MarkupCase{"Utf8Kept", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
        // Not UTF-8, so the whole cell is Windows-1252, the plain prefix too.
        MarkupCase{"Cp1252", "ab&\xE9\x80", "ab&amp;\xC3\xA9\xE2\x82\xAC", "ab&amp;\xC3\xA9\xE2\x82\xAC"},
        MarkupCase{"Cp1252UndefinedIsC1", "\x81", "\xC2\x81", "\xC2\x81"},
        MarkupCase{"TabKept", "a\tb", "a\tb", "a\tb"}, MarkupCase{"DelKept", "\x7F", "\x7F", "\x7F"},
        // XML 1.0 cannot carry these at all; HTML keeps every character.
        MarkupCase{"Nul", "a\0b"s, "a" + Fffd + "b", "a\0b"s},
        MarkupCase{"C0Controls", "\x01\x0B\x0C\x1F", Fffd + Fffd + Fffd + Fffd, "\x01\x0B\x0C\x1F"},
        MarkupCase{"NonCharacters", "\xEF\xBF\xBE\xEF\xBF\xBF", Fffd + Fffd, "\xEF\xBF\xBE\xEF\xBF\xBF"},
        MarkupCase{"ReplacementCharKept", Fffd, Fffd, Fffd},
        MarkupCase{"AstralKept", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}),
    [](const testing::TestParamInfo<MarkupCase>& info) { return info.param.name; });

// ---- XML ----

TEST_F(ExportTest, XmlWritesCellsColumnByColumn)
{
    CellTable table;
    table.setColCount(2);
    table.setRowCount(3);
    table.setCell(0, 2, "x");
    table.setCell(1, 1, " ");
    ExportXml(table, file("t.xml"), "1/2/24");
    EXPECT_EQ(readFile(file("t.xml")), "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
                                       "<!-- Creator: Tabrix v2.8 1/2/24 -->\r\n"
                                       "<grid cols=\"2\" rows=\"3\">\r\n"
                                       " <cell col=\"1\" row=\"1\" />\r\n"
                                       " <cell col=\"1\" row=\"2\" />\r\n"
                                       " <cell col=\"1\" row=\"3\">x</cell>\r\n"
                                       " <cell col=\"2\" row=\"1\" />\r\n"
                                       " <cell col=\"2\" row=\"2\"> </cell>\r\n"
                                       " <cell col=\"2\" row=\"3\" />\r\n"
                                       "</grid>\r\n");
}

// ---- Excel ----

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

const std::string XlsBof = bytes({0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00});
const std::string XlsEof = bytes({0x0A, 0x00, 0x00, 0x00});
// CODEPAGE 1252, right after the beginning-of-file record.
const std::string XlsCodePage = bytes({0x42, 0x00, 0x02, 0x00, 0xE4, 0x04});

TEST_F(ExportTest, XlsOfOneEmptyCellIs28Bytes)
{
    CellTable table;
    table.setColCount(1);
    table.setRowCount(1);
    ExportXls(table, file("one.xls"));
    EXPECT_EQ(readFile(file("one.xls")),
              XlsBof + XlsCodePage + bytes({0x04, 0x02, 0x08, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}) + XlsEof);
}

TEST_F(ExportTest, XlsLabelRecordHoldsRowColumnAndText)
{
    CellTable table;
    table.setColCount(3);
    table.setRowCount(2);
    table.setCell(2, 1, "abc");
    ExportXls(table, file("abc.xls"));
    std::string data = readFile(file("abc.xls"));
    // Column 2, row 1 is the last cell in column order.
    const std::string record =
        bytes({0x04, 0x02, 0x0B, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x61, 0x62, 0x63});
    ASSERT_EQ(data.size(), XlsBof.size() + XlsCodePage.size() + 5 * 12 + record.size() + XlsEof.size());
    EXPECT_EQ(data.substr(data.size() - XlsEof.size() - record.size()), record + XlsEof);
}

struct XlsRecord {
    int row, col;
    std::string text;
    bool operator==(const XlsRecord&) const = default;
};

// Reads back the text-cell records between the two fixed records.
std::vector<XlsRecord> readLabels(const std::string& data)
{
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8;
    };
    std::vector<XlsRecord> records;
    EXPECT_EQ(data.substr(0, XlsBof.size() + XlsCodePage.size()), XlsBof + XlsCodePage);
    std::size_t at = XlsBof.size() + XlsCodePage.size();
    while (at + 12 <= data.size() && u16(at) == 0x0204) {
        int length = u16(at + 10);
        EXPECT_EQ(u16(at + 2), length + 8);
        EXPECT_EQ(u16(at + 8), 0);
        records.push_back({u16(at + 4), u16(at + 6), data.substr(at + 12, static_cast<std::size_t>(length))});
        at += 12 + static_cast<std::size_t>(length);
    }
    EXPECT_EQ(data.substr(at), XlsEof);
    return records;
}

TEST_F(ExportTest, XlsWritesColumnByColumnWithWindows1252BytesUnchanged)
{
    CellTable table;
    table.setEncoding(DocumentEncoding::windows1252());
    table.setColCount(2);
    table.setRowCount(2);
    table.setCell(0, 0, "r0c0");
    table.setCell(0, 1, "\xE9\xFF\0x"s);
    table.setCell(1, 1, "r1c1");
    table.setCell(2, 0, "beyond the columns");
    ExportXls(table, file("order.xls"));
    std::vector<XlsRecord> expected{{0, 0, "r0c0"}, {1, 0, "\xE9\xFF\0x"s}, {0, 1, ""}, {1, 1, "r1c1"}};
    EXPECT_EQ(readLabels(readFile(file("order.xls"))), expected);
}

TEST_F(ExportTest, XlsConvertsToWindows1252AndCountsCellsItCannotHold)
{
    CellTable table;
    table.setColCount(2);
    table.setRowCount(2);
    table.setCell(0, 0, "M\xC3\xBCller \xE2\x82\xAC");
    table.setCell(1, 0, "\xE8\xA1\xA8 \xF0\x9F\x98\x80");
    table.setCell(1, 1, "\xD0\xAF");
    XlsExportResult result = ExportXls(table, file("utf8.xls"));
    std::vector<XlsRecord> expected{{0, 0, "M\xFCller \x80"}, {1, 0, ""}, {0, 1, "? ?"}, {1, 1, "?"}};
    EXPECT_EQ(readLabels(readFile(file("utf8.xls"))), expected);
    EXPECT_EQ(result.lossyCells, 2);
    EXPECT_EQ(result.firstLossy, (GridCoord{1, 0}));
}

TEST_F(ExportTest, XlsDecodesSingleByteEncodingsBeforeConverting)
{
    CellTable table;
    table.setEncoding(*DocumentEncoding::byName("windows-1251"));
    table.setColCount(1);
    table.setRowCount(1);
    table.setCell(0, 0, "\xC0\xE9"); // Cyrillic "Ай": not in Windows-1252
    XlsExportResult result = ExportXls(table, file("1251.xls"));
    EXPECT_EQ(readLabels(readFile(file("1251.xls"))), (std::vector<XlsRecord>{{0, 0, "??"}}));
    EXPECT_EQ(result.lossyCells, 1);
}

struct XlsLimitCase {
    const char* name;
    int cols, rows;
    std::size_t textBytes; // of the cell at the last column and row
    bool fits;
    const char* reason;
};

class XlsLimitTest : public ExportTest, public testing::WithParamInterface<XlsLimitCase> {};

TEST_P(XlsLimitTest, RefusesWhatTheRecordsCannotHold)
{
    const XlsLimitCase& c = GetParam();
    CellTable table;
    table.setColCount(c.cols);
    table.setRowCount(c.rows);
    table.setCell(c.cols - 1, c.rows - 1, std::string(c.textBytes, 'x'));
    const std::string path = file("limit.xls");
    if (c.fits) {
        ExportXls(table, path);
        // Every record's fields agree with the bytes that follow them.
        std::vector<XlsRecord> records = readLabels(readFile(path));
        ASSERT_EQ(records.size(), static_cast<std::size_t>(c.cols) * static_cast<std::size_t>(c.rows));
        EXPECT_EQ(records.back(), (XlsRecord{c.rows - 1, c.cols - 1, std::string(c.textBytes, 'x')}));
        return;
    }
    try {
        ExportXls(table, path);
        FAIL() << "no error";
    } catch (const TabrixError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Cannot export \"" + path + "\" as an Excel worksheet"));
        EXPECT_THAT(e.what(), HasSubstr(c.reason));
    }
    EXPECT_THAT(folderEntries(), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, XlsLimitTest,
                         testing::Values(XlsLimitCase{"MostRows", 1, 65536, 1, true, ""},
                                         XlsLimitCase{"TooManyRows", 1, 65537, 1, false,
                                                      "the table has 1 columns and 65537 rows"},
                                         XlsLimitCase{"MostColumns", 65536, 1, 1, true, ""},
                                         XlsLimitCase{"TooManyColumns", 65537, 1, 1, false,
                                                      "the table has 65537 columns and 1 rows"},
                                         XlsLimitCase{"LongestText", 2, 2, 65527, true, ""},
                                         XlsLimitCase{"TooLongText", 2, 2, 65528, false,
                                                      "the cell in column 2, row 2 holds 65528"}),
                         [](const testing::TestParamInfo<XlsLimitCase>& info) { return info.param.name; });

TEST_F(ExportTest, XlsLabelRefusesAnIndexBeyondTheField)
{
    {
        SafeFileWriter out(file("label.xls"));
        EXPECT_THROW(WriteXlsLabel(out, 65536, 0, "x"), TabrixError);
        EXPECT_THROW(WriteXlsLabel(out, 0, 65536, "x"), TabrixError);
        out.commit();
    }
    EXPECT_EQ(readFile(file("label.xls")), "");
}

// ---- HTML ----

TEST_F(ExportTest, HtmlRowClassesFollowParityAndLabelRow)
{
    for (bool label : {false, true}) {
        CellTable table;
        table.setColCount(1);
        table.setRowCount(3);
        table.setFixedRows(label ? 1 : 0);
        ExportHtml(table, file("rows.html"), ExportSampleColours, "");
        const std::string row0 = label ? "fix" : "bg1";
        EXPECT_THAT(readFile(file("rows.html")),
                    HasSubstr("  <tr class=\"" + row0 +
                              "\">\r\n   <td style=\"height: 15px;\"></td>\r\n  </tr>\r\n"
                              "  <tr class=\"bg2\">\r\n   <td style=\"height: 15px;\"></td>\r\n  </tr>\r\n"
                              "  <tr class=\"bg1\">\r\n"))
            << "label row " << label;
    }
}

TEST_F(ExportTest, HtmlWithoutOpenFileHasEmptyTitleAndHeading)
{
    CellTable table;
    ExportHtml(table, file("none.html"), ExportSampleColours, "");
    std::string page = readFile(file("none.html"));
    EXPECT_THAT(page, HasSubstr("\r\n<title>Tabrix v2.8 export: </title>\r\n"));
    EXPECT_THAT(
        page,
        HasSubstr("\r\n<div style=\"text-align: center; font-size: 15px;\"><strong></strong></div>\r\n"));
}

TEST_F(ExportTest, HtmlStyleNamesOrSpellsTheColours)
{
    CellTable table;
    ExportHtml(table, file("colours.html"), HtmlColours{0x00112233, 0x000000FF, 0xFF000005}, "x.csv");
    std::string page = readFile(file("colours.html"));
    EXPECT_THAT(
        page,
        HasSubstr("font-size: 12px;color: #332211;}\r\n"
                  "a,a:hover {text-decoration: underline; color: #332211;}\r\n"
                  ".center {margin: auto;text-align: left; background: btnface; border: 1px solid #eee;}\r\n"
                  ".bg1 {background-color: red;}\r\n"
                  ".bg1:hover {background-color: #eee;}\r\n"
                  ".bg2 {background-color: window;}\r\n"));
}

struct ColourCase {
    std::uint32_t value;
    const char* html;
};

class ColorToHtmlTest : public testing::TestWithParam<ColourCase> {};

TEST_P(ColorToHtmlTest, NamesOrSpellsTheColour) { EXPECT_EQ(ColorToHtml(GetParam().value), GetParam().html); }

INSTANTIATE_TEST_SUITE_P(Cases, ColorToHtmlTest,
                         testing::Values(
                             // Red is the lowest byte but comes first; the top byte is ignored.
                             ColourCase{0x00EEEEEE, "#eeeeee"}, ColourCase{0x00336699, "#996633"},
                             ColourCase{0x00010203, "#030201"}, ColourCase{0x7F336699, "#996633"},
                             ColourCase{0x01000000, "#000000"},
                             // Colours with a name, told apart by their byte order.
                             ColourCase{0x00000000, "black"}, ColourCase{0x00000080, "maroon"},
                             ColourCase{0x00800000, "navy"}, ColourCase{0x000000FF, "red"},
                             ColourCase{0x00FF0000, "blue"}, ColourCase{0x00FFFFFF, "white"},
                             ColourCase{0x00C0DCC0, "moneygreen"}, ColourCase{0x00F0CAA6, "skyblue"},
                             ColourCase{0x00F0FBFF, "cream"}, ColourCase{0x00A4A0A0, "medgray"},
                             // System colours keep their names; 25 has none, nor has anything beyond 30.
                             ColourCase{0xFF000000, "scrollbar"}, ColourCase{0xFF00000F, "btnface"},
                             ColourCase{0xFF000015, "3ddkshadow"}, ColourCase{0xFF000018, "infobk"},
                             ColourCase{0xFF000019, "#190000"}, ColourCase{0xFF00001A, "hotlight"},
                             ColourCase{0xFF00001E, "menubar"}, ColourCase{0xFF00001F, "#1f0000"},
                             ColourCase{0x1FFFFFFF, "none"}, ColourCase{0x20000000, "default"}));

// ---- failures ----

struct Writer {
    const char* name;
    std::function<void(const CellTable&, const std::string&)> write;
};

class ExportFailureTest : public ExportTest, public testing::WithParamInterface<Writer> {};

TEST_P(ExportFailureTest, MissingFolderNamesThePathAndWritesNothing)
{
    const std::string path = file("missing") + "/out";
    try {
        GetParam().write(makeExportSample(), path);
        FAIL() << "no error";
    } catch (const TabrixError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Cannot create file \"" + path + "\". No such file or directory"));
    }
    EXPECT_THAT(folderEntries(), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ExportFailureTest,
    testing::Values(Writer{"Xml", [](const CellTable& t,
                                     const std::string& p) { ExportXml(t, p, ExportSampleDate); }},
                    Writer{"Xls", [](const CellTable& t, const std::string& p) { ExportXls(t, p); }},
                    Writer{"Xlsx", [](const CellTable& t, const std::string& p) { ExportXlsx(t, p); }},
                    Writer{"Html",
                           [](const CellTable& t, const std::string& p) {
                               ExportHtml(t, p, ExportSampleColours, ExportSampleFileName);
                           }}),
    [](const testing::TestParamInfo<Writer>& info) { return info.param.name; });

} // namespace
