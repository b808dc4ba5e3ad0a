#include "EncodingSupport.h"
#include "csv/CsvLoading.h"
#include "csv/CsvSaving.h"
#include "table/CellTable.h"
#include "text/DocumentEncoding.h"
#include "TestFiles.h"

#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace std::string_literals;

// Failure messages show texts as text.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using enctest::encoding;
using enctest::u;

// The text as the encoding writes it, after the encoding's mark when asked.
std::string bytesOf(const QString& text, const DocumentEncoding& in)
{
    QStringEncoder encoder(in.name().c_str());
    EXPECT_TRUE(encoder.isValid()) << in.name();
    const QByteArray bytes = encoder(text);
    EXPECT_FALSE(encoder.hasError()) << in.name();
    return std::string(in.markBytes()) + bytes.toStdString();
}

using TextRows = std::vector<std::vector<QString>>;

// Every shown cell as text.
TextRows shownTexts(const CellTable& table)
{
    TextRows rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < table.colCount(); ++c)
            rows.back().push_back(table.encoding().decode(table.cell(c, r)));
    }
    return rows;
}

class CsvEncodingFiles : public testing::Test {
protected:
    std::string path(const std::string& name)
    {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string file(const std::string& name, const std::string& bytes)
    {
        testfiles::writeBytes(path(name), bytes);
        return path(name);
    }

    // Opens as the editor does: the delimiter from the first line, then the
    // rows, in the chosen encoding or the one the bytes show.
    LinesHead open(CellTable& table, const std::string& at,
                   const std::optional<DocumentEncoding>& chosen = {}, bool* replaced = nullptr)
    {
        LinesHead head = readLinesHead(at, chosen);
        CsvFileRows rows = readCsvFile(at, head.delimiter, WorkProgress::unwatched(), chosen);
        if (replaced)
            *replaced = rows.replaced;
        showCsvRows(table, std::move(rows));
        return head;
    }

    QTemporaryDir dir_;
};

// A quoted line break, a quote, the delimiter in a field, a U+FEFF that
// begins a later cell, and characters of every UTF-8 length.
const QString UnicodeCsv = u("Name;Wert\r\n\"a\r\nb\";\"say \"\"hi\"\"\"\r\n\xEF\xBB\xBF"
                             "x;\"1;2\"\r\nM\xC3\xBC"
                             "ller;12\xE2\x82\xAC \xF0\x9F\x98\x80\r\n");
const TextRows UnicodeCells = {{u("Name"), u("Wert")},
                               {u("a\r\nb"), u("say \"hi\"")},
                               {QChar(0xFEFF) + u("x"), u("1;2")},
                               {u("M\xC3\xBCller"), u("12\xE2\x82\xAC \xF0\x9F\x98\x80")}};

// UTF-32 files are read through to text and written back the same, marks
// of both byte orders included.
TEST_F(CsvEncodingFiles, Utf32OpensAndSavesBackByteForByte)
{
    for (const char* name : {"UTF-32LE", "UTF-32BE"}) {
        SCOPED_TRACE(name);
        const DocumentEncoding marked = encoding(name, true);
        const std::string bytes = bytesOf(UnicodeCsv, marked);
        const std::string in = file("utf32.csv", bytes);
        CellTable table;
        bool replaced = true;
        const LinesHead head = open(table, in, std::nullopt, &replaced);
        EXPECT_FALSE(head.empty);
        EXPECT_EQ(head.delimiter, ';');
        EXPECT_EQ(head.lineBreak, "\r\n");
        EXPECT_FALSE(replaced);
        EXPECT_EQ(table.encoding(), marked);
        EXPECT_EQ(shownTexts(table), UnicodeCells);
        // Stored as UTF-8.
        EXPECT_EQ(table.cell(1, 3), "12\xE2\x82\xAC \xF0\x9F\x98\x80");

        const std::string out = path("out.csv");
        saveCsvTable(table, ';', out);
        EXPECT_TRUE(testfiles::readBytes(out) == bytes);

        // An edited cell goes back in the file's encoding too.
        table.setCell(0, 0, *table.encoding().encode(u("\xE8\xA1\xA8")));
        saveCsvTable(table, ';', out);
        QString edited = UnicodeCsv;
        edited.replace(0, 4, u("\xE8\xA1\xA8"));
        EXPECT_TRUE(testfiles::readBytes(out) == bytesOf(edited, marked));
    }
}

// Units that are no character open as U+FFFD, and the open says so.
TEST_F(CsvEncodingFiles, Utf32UnitsThatAreNoCharacterOpenAsReplacements)
{
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> cells;
    } cases[] = {
        {"beyond U+10FFFF", "\xFF\xFE\0\0a\0\0\0,\0\0\0\0\0\x11\0"s, {"a", "\xEF\xBF\xBD"}},
        {"a surrogate", "\0\0\xFE\xFF\0\0\xD8\0\0\0\0,\0\0\0b"s, {"\xEF\xBF\xBD", "b"}},
        {"a unit cut off at the end", "\xFF\xFE\0\0a\0\0\0,\0\0\0b\0"s, {"a", "\xEF\xBF\xBD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CellTable table;
        bool replaced = false;
        open(table, file("broken.csv", c.bytes), std::nullopt, &replaced);
        EXPECT_TRUE(replaced);
        EXPECT_EQ(table.encoding().name().substr(0, 6), "UTF-32");
        EXPECT_EQ(table.rowCount(), 1);
        ASSERT_EQ(table.colCount(), static_cast<int>(c.cells.size()));
        for (int col = 0; col < table.colCount(); ++col)
            EXPECT_EQ(table.cell(col, 0), c.cells[col]) << col;
    }
}

namespace {
struct StraddleCase {
    const char* name;
    std::string bytes;
    const char* encoding;
    bool mark;
    std::string firstCell; // as stored
};

// A first line that is longer than the 64 KiB head, with a character cut
// by the head's end: ",," before the cut and ";;;" after it, so that a line
// misread past the cut would count commas.
std::vector<StraddleCase> straddleCases()
{
    constexpr std::size_t Head = std::size_t{1} << 16;
    const std::string emoji = "\xF0\x9F\x98\x80", euro = "\xE2\x82\xAC";
    std::vector<StraddleCase> cases;
    // UTF-8 stored as it is, with 0..4 bytes of the character in the head.
    for (std::size_t inHead = 0; inHead <= 4; ++inHead) {
        const std::string before = ",," + std::string(Head - 2 - inHead, 'a');
        cases.push_back(
            {"UTF-8, 4 bytes", before + emoji + ";;;b\r\nc;d;e;f\r\n", "UTF-8", false, before + emoji});
    }
    for (std::size_t inHead = 1; inHead <= 2; ++inHead) {
        const std::string before = ",," + std::string(Head - 2 - inHead, 'a');
        cases.push_back(
            {"UTF-8, 3 bytes", before + euro + ";;;b\r\nc;d;e;f\r\n", "UTF-8", false, before + euro});
    }
    // UTF-16 with a surrogate pair's high half the head's last unit.
    for (const char* name : {"UTF-16LE", "UTF-16BE"}) {
        for (bool mark : {false, true}) {
            const DocumentEncoding in = encoding(name, mark);
            const QString before =
                u(",,") + QString(static_cast<qsizetype>(Head / 2 - 3 - (mark ? 1 : 0)), u'a');
            const QString text = before + u("\xF0\x9F\x98\x80;;;b\r\nc;d;e;f\r\n");
            std::string bytes = bytesOf(text, in);
            // The pair's halves lie on both sides of the head's end.
            EXPECT_EQ(bytes.substr(Head - 2, 4),
                      name == std::string("UTF-16LE") ? "\x3D\xD8\x00\xDE"s : "\xD8\x3D\xDE\x00"s);
            cases.push_back({name, bytes, name, mark, (before + u("\xF0\x9F\x98\x80")).toStdString()});
        }
    }
    return cases;
}
} // namespace

// The head that tells the encoding ends inside a character: the file is
// still read in its encoding, and the character and the line come whole.
TEST_F(CsvEncodingFiles, ACharacterCutByTheHeadsEndComesWhole)
{
    for (const StraddleCase& c : straddleCases()) {
        SCOPED_TRACE(testing::Message() << c.name << (c.mark ? " BOM" : "") << ", " << c.firstCell.size()
                                        << " bytes before the delimiter");
        CellTable table;
        bool replaced = true;
        const LinesHead head = open(table, file("long.csv", c.bytes), std::nullopt, &replaced);
        EXPECT_EQ(head.delimiter, ';');
        EXPECT_EQ(head.lineBreak, "\r\n");
        EXPECT_FALSE(replaced);
        EXPECT_EQ(table.encoding(), encoding(c.encoding, c.mark));
        EXPECT_EQ(table.rowCount(), 2);
        ASSERT_EQ(table.colCount(), 4);
        EXPECT_TRUE(table.cell(0, 0) == c.firstCell);
        EXPECT_EQ(table.cell(3, 0), "b");
        EXPECT_EQ(table.cell(1, 1), "d");

        const std::string out = path("out.csv");
        saveCsvTable(table, ';', out);
        EXPECT_TRUE(testfiles::readBytes(out) == c.bytes);
    }
}

// The head looks like UTF-16 and ends in a high surrogate whose low half
// never comes: the file is no UTF-16 and is kept byte for byte.
TEST_F(CsvEncodingFiles, APairCutByTheHeadsEndThatNeverClosesKeepsTheBytes)
{
    constexpr std::size_t Head = std::size_t{1} << 16;
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        std::string bytes;
        for (std::size_t i = 0; i + 2 < Head; i += 2)
            bytes += bigEndian ? "\0a"s : "a\0"s;
        bytes += bigEndian ? "\xD8\x3D\0x\0;\0b"s : "\x3D\xD8x\0;\0b\0"s;
        CellTable table;
        open(table, file("cut.csv", bytes));
        EXPECT_EQ(table.encoding().name(), "windows-1252");
        std::string joined;
        for (int c = 0; c < table.colCount(); ++c)
            joined += (c ? ";"s : ""s) + std::string(table.cell(c, 0));
        EXPECT_EQ(table.rowCount(), 1);
        EXPECT_TRUE(joined == bytes);
    }
}

// A document opened in one encoding and saved as another: the file holds
// the text in the chosen encoding with the chosen mark, and reads back as
// the same cells.
TEST_F(CsvEncodingFiles, SavedAsAnotherEncodingTheFileHoldsTheSameText)
{
    // Text that every encoding below holds.
    const QString text =
        u("Name;Stadt\r\nM\xC3\xBCller;K\xC3\xB6ln, 12\xE2\x82\xAC\r\n\"say \"\"hi\"\"\";\"a;b\"\r\n"
          "\"x\r\ny\";\r\n");
    const TextRows cells = {{u("Name"), u("Stadt")},
                            {u("M\xC3\xBCller"), u("K\xC3\xB6ln, 12\xE2\x82\xAC")},
                            {u("say \"hi\""), u("a;b")},
                            {u("x\r\ny"), u("")}};
    const DocumentEncoding sources[] = {
        encoding("UTF-8"),          encoding("UTF-8", true),  encoding("UTF-16LE", true),
        encoding("UTF-16BE", true), encoding("UTF-16LE"),     encoding("UTF-32LE", true),
        encoding("UTF-32BE", true), encoding("windows-1252"),
    };
    struct Target {
        DocumentEncoding encoding;
        bool recognised; // an open without a choice finds it
    };
    const Target targets[] = {
        {encoding("UTF-8"), true},
        {encoding("UTF-8", true), true},
        {encoding("UTF-16LE"), true},
        {encoding("UTF-16LE", true), true},
        {encoding("UTF-16BE"), true},
        {encoding("UTF-16BE", true), true},
        {encoding("UTF-32LE", true), true},
        {encoding("UTF-32BE"), false},
        {encoding("UTF-32BE", true), true},
        {encoding("windows-1252"), true},
        {encoding("windows-1252", true), true}, // no mark form: no mark
        {encoding("ISO-8859-15"), false},
        {encoding("GB18030"), false},
    };
    for (const DocumentEncoding& source : sources) {
        for (const Target& target : targets) {
            SCOPED_TRACE(testing::Message() << source.label().toStdString() << " saved as "
                                            << target.encoding.label().toStdString());
            CellTable table;
            open(table, file("in.csv", bytesOf(text, source)));
            ASSERT_EQ(table.encoding(), source);
            ASSERT_TRUE(table.convertTo(target.encoding));
            EXPECT_EQ(table.encoding(), target.encoding);
            EXPECT_EQ(shownTexts(table), cells);

            const std::string out = path("out.csv");
            saveCsvTable(table, ';', out);
            EXPECT_EQ(testfiles::readBytes(out), bytesOf(text, target.encoding));

            CellTable chosen;
            open(chosen, out, target.encoding);
            EXPECT_EQ(chosen.encoding(), target.encoding);
            EXPECT_EQ(shownTexts(chosen), cells);
            if (target.recognised) {
                CellTable found;
                open(found, out);
                EXPECT_EQ(found.encoding(), target.encoding);
                EXPECT_EQ(shownTexts(found), cells);
            }
        }
    }
}

} // namespace
