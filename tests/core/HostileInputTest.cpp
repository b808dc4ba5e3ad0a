#include "csv/CsvLoading.h"
#include "csv/CsvSaving.h"
#include "table/CellTable.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// One read of the whole file: a 100 MB file byte by byte would take seconds.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(in) << path;
    return bytes;
}

Rows shownRows(const CellTable& table)
{
    Rows rows;
    for (int r = 0; r < table.rowCount(); ++r)
        rows.push_back(table.rowTexts(r));
    return rows;
}

// Files no editor writes, each opened, shown and saved. A file already in the
// written form (every row as wide as the widest, fields quoted only where
// needed, CR LF after each row) must come back byte for byte; any other must
// come back with the same cells as were shown, none lost.
TEST(HostileInput, OpensShowsAndSavesWithoutLosingAByte)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool writtenForm;
        Rows shown; // checked when given; the big files check their bytes only
    };
    const Case cases[] = {
        {"NUL byte", "a;b\0c\r\n\0;\r\n"s, true, {{"a", "b\0c"s}, {"\0"s, ""}}},
        {"unterminated quote", "a;\"bc\r\nd;e", false, {{"a", "bc\r\nd;e"}}},
        {"100 MB single field", std::string(100u << 20, 'x') + "\r\n", true, {}},
        {"1,000,000 delimiters", std::string(1000000, ';') + "\r\n", true, {}},
        // The mark is the file's, not the first cell's, and comes back on save.
        {"UTF-8 BOM",
         "\xEF\xBB\xBF"
         "a;b\r\nc;d\r\n",
         true,
         {{"a", "b"}, {"c", "d"}}},
        {"invalid UTF-8",
         "\xC3\x28;\xFF\xFE\r\n\x80\xC0\xAF;\xED\xA0\x80\r\n",
         true,
         {{"\xC3\x28", "\xFF\xFE"}, {"\x80\xC0\xAF", "\xED\xA0\x80"}}},
        {"invalid UTF-8, ragged and unended",
         "\xFF;\"\xFE\"\"\"\n\xC3",
         false,
         {{"\xFF", "\xFE\""}, {"\xC3", ""}}},
    };

    QTemporaryDir dir;
    const std::string opened = dir.filePath("opened.csv").toStdString();
    const std::string saved = dir.filePath("saved.csv").toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::writeBytes(opened, c.bytes);
        CellTable table;
        loadCsvTable(table, opened, ';');
        if (!c.shown.empty()) {
            EXPECT_EQ(shownRows(table), c.shown);
        }
        saveCsvTable(table, ';', saved);

        const std::string written = fileBytes(saved);
        if (c.writtenForm) {
            // Not EXPECT_EQ: a failure would print megabytes.
            EXPECT_EQ(written.size(), c.bytes.size());
            EXPECT_TRUE(written == c.bytes);
        } else {
            CellTable reopened;
            loadCsvTable(reopened, saved, ';');
            EXPECT_EQ(reopened.colCount(), table.colCount());
            EXPECT_EQ(shownRows(reopened), shownRows(table));
        }
    }
}

} // namespace
