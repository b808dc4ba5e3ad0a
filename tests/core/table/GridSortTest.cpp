#include "TestFiles.h"
#include "csv/CsvLoading.h"
#include "table/CellTable.h"
#include "table/GridSort.h"
#include "text/TextCodec.h"

#include <QCollator>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using Column = std::vector<std::string>;

// Sorting follows the default locale; each test sets it and puts it back.
class GridSortTest : public testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // A table of one row per text: the text in column 0, the row's first
    // index in column 1, so every move of a row can be seen.
    static void fill(CellTable& table, const Column& texts)
    {
        table.setColCount(2);
        table.setRowCount(static_cast<int>(texts.size()));
        for (int r = 0; r < static_cast<int>(texts.size()); ++r) {
            table.setCell(0, r, texts[r]);
            table.setCell(1, r, std::to_string(r));
        }
    }

    static Column column(const CellTable& table, int col)
    {
        Column texts;
        for (int r = 0; r < table.rowCount(); ++r)
            texts.emplace_back(table.cell(col, r));
        return texts;
    }

    // The texts below a label row, sorted as text in the direction given,
    // end in the collator's stable order (expectedOrder() below).
    static void expectTheCollatorsOrder(const Column& texts, bool descending);
};

const char* const Locales[] = {"C", "en_US", "de_DE"};

TEST_F(GridSortTest, OrdersTextWithoutCaseAndNeverAsNumbers)
{
    struct Case {
        const char* name;
        Column texts;
        int fixedRows;
        Column sorted;
    } cases[] = {
        {"case is ignored", {"b", "A", "c"}, 0, {"A", "b", "c"}},
        {"digits are text", {"10", "9", "2"}, 0, {"10", "2", "9"}},
        // Equal texts keep their order: the sort is stable.
        {"equal texts keep order", {"B", "b", "a"}, 0, {"a", "B", "b"}},
        {"empty texts first", {"x", "", "a", ""}, 0, {"", "", "a", "x"}},
        {"label row stays on top", {"Name", "b", "A"}, 1, {"Name", "A", "b"}},
        {"label row above one row", {"z", "b"}, 1, {"z", "b"}},
        {"one row", {"b"}, 0, {"b"}},
        {"prefix first", {"abc", "ab", "ABCD", "a"}, 0, {"a", "ab", "abc", "ABCD"}},
        {"long equal prefixes",
         {"aaaaaaaaaab", "AAAAAAAAAA", "aaaaaaaaaa"},
         0,
         {"AAAAAAAAAA", "aaaaaaaaaa", "aaaaaaaaaab"}},
    };
    for (const char* locale : Locales) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + ": " + c.name);
            CellTable table;
            fill(table, c.texts);
            table.setFixedRows(c.fixedRows);
            SortGridByColumn(table, 0);
            EXPECT_EQ(column(table, 0), c.sorted);
        }
    }
}

TEST_F(GridSortTest, MovesWholeRowsAndLeavesTheCurrentCell)
{
    CellTable table;
    table.setColCount(3);
    table.setRowCount(4);
    const Column rows[] = {{"x", "c", "1"}, {"y", "a", "2"}, {"z", "B", "3"}, {"w", "", "4"}};
    for (int r = 0; r < 4; ++r)
        table.setRowTexts(r, rows[r]);
    table.setCurrent(2, 1);

    SortGridByColumn(table, 1);

    EXPECT_EQ(table.rowTexts(0), rows[3]);
    EXPECT_EQ(table.rowTexts(1), rows[1]);
    EXPECT_EQ(table.rowTexts(2), rows[2]);
    EXPECT_EQ(table.rowTexts(3), rows[0]);
    EXPECT_EQ(table.current(), (GridCoord{2, 1}));
}

// The sort finds most texts' order without the collator; whatever path a
// text takes, the result must be the collator's own stable order. Locales
// with contractions (Danish "aa", Czech "ch"), Turkish dotted and dotless i,
// and bytes that are not UTF-8 (shown, and sorted, as U+FFFD) included.
TEST_F(GridSortTest, AgreesWithAStableSortByTheCollator)
{
    const char* const pieces[] = {"a",  "A",    "b",  "B", "c", "C", "h",  "H", "i", "I", "z",    "Z",   "aa",
                                  "Aa", "ch",   "CH", "0", "1", "9", "10", " ", "-", "_", ".",    ",",   "'",
                                  "\t", "\x01", "é",  "É", "ä", "Ä", "ß",  "ı", "İ", "ø", "\xE9", "\xC4"};
    const char* const locales[] = {"C",     "en_US", "de_DE", "da_DK", "cs_CZ",
                                   "sv_SE", "tr_TR", "lt_LT", "fr_FR"};
    std::mt19937 random(7);
    Column texts(1500);
    for (std::string& text : texts) {
        int length = static_cast<int>(random() % 10);
        for (int i = 0; i < length; ++i)
            text += pieces[random() % std::size(pieces)];
    }
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<int> expected(texts.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            return collator.compare(DocumentEncoding().decode(texts[a]),
                                    DocumentEncoding().decode(texts[b])) < 0;
        });

        CellTable table;
        fill(table, texts);
        SortGridByColumn(table, 0);

        Column expectedRows;
        for (int r : expected)
            expectedRows.push_back(std::to_string(r));
        EXPECT_EQ(column(table, 1), expectedRows);
    }
}

} // namespace

namespace {

TEST_F(GridSortTest, SortsDescendingAndNumbersByValue)
{
    struct Case {
        const char* name;
        Column texts;
        int fixedRows;
        SortOptions options;
        Column sorted;
    } cases[] = {
        {"descending text", {"b", "A", "c", ""}, 0, {true, false}, {"c", "b", "A", ""}},
        {"descending keeps equal texts in order", {"B", "a", "b"}, 0, {true, false}, {"B", "b", "a"}},
        {"descending under the label row", {"Name", "a", "b"}, 1, {true, false}, {"Name", "b", "a"}},
        {"numbers by value", {"10", "9", "100", "34"}, 0, {false, true}, {"9", "10", "34", "100"}},
        {"numbers before text", {"b", "2", "", "a", "-1"}, 0, {false, true}, {"-1", "2", "", "a", "b"}},
        {"both forms of mark", {"1.6", "1,5", "1e0", "-3"}, 0, {false, true}, {"-3", "1e0", "1,5", "1.6"}},
        {"equal values keep order", {"1.0", "1", "0", "1,0"}, 0, {false, true}, {"0", "1.0", "1", "1,0"}},
        {"descending numbers, then text",
         {"b", "2", "a", "10", ""},
         0,
         {true, true},
         {"10", "2", "b", "a", ""}},
        {"descending equal values keep order", {"1", "2", "1.0"}, 0, {true, true}, {"2", "1", "1.0"}},
        {"numbers under the label row", {"9", "10", "9.5"}, 1, {false, true}, {"9", "9.5", "10"}},
    };
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellTable table;
        fill(table, c.texts);
        table.setFixedRows(c.fixedRows);
        const int first = table.fixedRows();
        applyRowOrder(table, sortedRowOrder(table, 0, c.options));
        EXPECT_EQ(column(table, 0), c.sorted);
        // Equal texts keep their order: their first indexes still rise.
        for (int r = first + 1; r < table.rowCount(); ++r) {
            if (table.cell(0, r) == table.cell(0, r - 1)) {
                EXPECT_LT(std::stoi(std::string(table.cell(1, r - 1))),
                          std::stoi(std::string(table.cell(1, r))));
            }
        }
    }
}

// A stable descending sort is the ascending one read backwards, except that
// rows of equal texts keep their order: checked on many rows with ties.
TEST_F(GridSortTest, DescendingIsTheStableReverseOfAscending)
{
    std::mt19937 random(7);
    const Column words = {"a", "B", "b", "c", "\xC3\xA9", "E", "10", "9", ""};
    Column texts;
    for (int i = 0; i < 500; ++i)
        texts.push_back(words[random() % words.size()]);
    for (bool numbers : {false, true}) {
        SCOPED_TRACE(numbers ? "numbers by value" : "text");
        CellTable up, down;
        fill(up, texts);
        fill(down, texts);
        applyRowOrder(up, sortedRowOrder(up, 0, SortOptions{false, numbers}));
        applyRowOrder(down, sortedRowOrder(down, 0, SortOptions{true, numbers}));
        // Group the ascending rows by equal key, reverse the groups.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        auto same = [&](int a, int b) {
            return collator.compare(decodeText(up.cell(0, a)), decodeText(up.cell(0, b))) == 0;
        };
        std::vector<std::vector<std::string>> groups;
        for (int r = 0; r < up.rowCount(); ++r) {
            if (r == 0 || !same(r - 1, r))
                groups.emplace_back();
            groups.back().emplace_back(up.cell(1, r));
        }
        std::vector<std::string> expected;
        auto addReversed = [&](std::size_t from, std::size_t to) {
            for (std::size_t g = to; g-- > from;)
                expected.insert(expected.end(), groups[g].begin(), groups[g].end());
        };
        // With numbers by value the two number groups ("9", "10") come first.
        const std::size_t numberGroups = numbers ? 2 : 0;
        addReversed(0, numberGroups);
        addReversed(numberGroups, groups.size());
        Column got = column(down, 1);
        EXPECT_EQ(got, expected);
    }
}

} // namespace

namespace {

// The collator's own stable order of the rows below the fixed ones, in the
// options' direction, as the row indexes that column 1 holds.
Column expectedOrder(const CellTable& table, bool descending)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QString> texts;
    std::vector<int> rows;
    for (int r = table.fixedRows(); r < table.rowCount(); ++r) {
        texts.push_back(table.encoding().decode(table.cell(0, r)));
        rows.push_back(r);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const int c = collator.compare(texts[a - table.fixedRows()], texts[b - table.fixedRows()]);
        return descending ? c > 0 : c < 0;
    });
    Column expected;
    for (int r = 0; r < table.fixedRows(); ++r)
        expected.emplace_back(table.cell(1, r));
    for (int r : rows)
        expected.emplace_back(table.cell(1, r));
    return expected;
}

void GridSortTest::expectTheCollatorsOrder(const Column& texts, bool descending)
{
    CellTable table;
    fill(table, texts);
    table.setFixedRows(1);
    const Column expected = expectedOrder(table, descending);
    applyRowOrder(table, sortedRowOrder(table, 0, SortOptions{descending, false}));
    EXPECT_EQ(column(table, 1), expected);
}

// Tables large enough that the sort shares its work with a second thread:
// many equal texts (ASCII ones of equal ranks, and texts beyond ASCII that
// the collator finds equal to ASCII ones, as "a<soft hyphen>b" and "AB"),
// long texts that agree over many chunks of ranks, and both directions.
TEST_F(GridSortTest, LargeTablesAgreeWithAStableSortByTheCollator)
{
    const char* const words[] = {"a",        "A",      "b",   "ss",     "SS",     "\xC3\x9F" /* ß */,
                                 "stra",     "STRA",   "e",   "\xC3\xA9", "ch",     "aa",
                                 "\xC3\xA5" /* å */, "\xC2\xAD" /* soft hyphen */, "z",  "-",      " ",      "10",     "9",
                                 "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
    std::mt19937 random(11);
    Column texts(90000);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // A few short texts often, so that equal ones abound.
        const int length = static_cast<int>(random() % (i % 3 == 0 ? 3 : 6));
        for (int k = 0; k < length; ++k)
            texts[i] += words[random() % std::size(words)];
    }
    for (const char* locale : {"en_US", "de_DE", "da_DK", "C"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (bool descending : {false, true}) {
            SCOPED_TRACE(std::string(locale) + (descending ? ", descending" : ", ascending"));
            expectTheCollatorsOrder(texts, descending);
        }
    }
}

// So many distinct texts beyond ASCII that the sort makes the collator's keys
// for a part of them at a time, each text met in both halves of the table,
// equal ones among them (by letter case), and ASCII texts that fall between
// them.
TEST_F(GridSortTest, ManyDistinctTextsBeyondAsciiAgreeWithAStableSortByTheCollator)
{
    const char* const words[] = {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "caf\xC3\xA9", "cafe", "Z\xC3\xBCrich",
                                 "zurich", "stra\xC3\x9F" "e", "STRASSE", "\xC3\xA5", "a", "b", "ch", " "};
    std::mt19937 random(17);
    Column distinct(45000);
    for (std::string& text : distinct)
        for (int k = 0; k < 5; ++k)
            text += words[random() % std::size(words)];
    Column texts;
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string& text : distinct)
            if (random() % 4 != 0)
                texts.push_back(text);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        expectTheCollatorsOrder(texts, descending);
    }
}

// Rows read where they lie in a file, every one with a doubled quote in its
// text, so that each text is made aside for its row and lasts only a few
// rows more than its reading: the sort keeps what it needs of them.
TEST_F(GridSortTest, TextsMadeForTheRowsOfAFileSortAsTheyRead)
{
    const char* const words[] = {"caf\xC3\xA9", "cafe", "Z\xC3\xBCrich", "zurich", "a", "B", "ch", " "};
    std::mt19937 random(23);
    std::string bytes;
    for (int r = 0; r < 20000; ++r) {
        bytes += '"';
        for (int k = 0; k < 3; ++k)
            bytes += std::string(words[random() % std::size(words)]) + "\"\"";
        bytes += "\"," + std::to_string(r) + "\n";
    }
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("made.csv")).toStdString();
    testfiles::writeBytes(path, bytes);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        CellTable table;
        loadCsvTable(table, path, ',');
        ASSERT_TRUE(table.rows().isFileRow(0));
        const Column expected = expectedOrder(table, descending);
        applyRowOrder(table, sortedRowOrder(table, 0, SortOptions{descending, false}));
        EXPECT_EQ(column(table, 1), expected);
    }
}

// Numbers come first by value; the rest, many of them, still sort as text.
TEST_F(GridSortTest, LargeTablesSortNumbersByValueThenText)
{
    std::mt19937 random(5);
    Column texts(80000);
    for (std::string& text : texts)
        text = random() % 4 == 0 ? std::to_string(static_cast<int>(random() % 1000) - 500)
                                 : std::string(random() % 2 ? "b" : "B") + (random() % 2 ? "\xC3\xA9" : "e");
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        CellTable table;
        fill(table, texts);
        applyRowOrder(table, sortedRowOrder(table, 0, SortOptions{descending, true}));
        const Column got = column(table, 0);
        const Column rows = column(table, 1);
        std::size_t numbers = 0;
        while (numbers < got.size() && (std::isdigit(static_cast<unsigned char>(got[numbers].back()))))
            ++numbers;
        ASSERT_EQ(numbers, static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), [](const std::string& t) {
                      return std::isdigit(static_cast<unsigned char>(t.back()));
                  })));
        for (std::size_t i = 1; i < got.size(); ++i) {
            int c;
            if (i < numbers)
                c = (std::stoi(got[i - 1]) > std::stoi(got[i])) - (std::stoi(got[i - 1]) < std::stoi(got[i]));
            else if (i == numbers)
                continue;
            else
                c = collator.compare(decodeText(got[i - 1]), decodeText(got[i]));
            if (descending)
                c = -c;
            ASSERT_LE(c, 0) << "rows " << i - 1 << " and " << i;
            if (c == 0) {
                ASSERT_LT(std::stoi(rows[i - 1]), std::stoi(rows[i])) << "equal cells changed order at " << i;
            }
        }
    }
}

// In a document stored in a single-byte encoding the keys are made from the
// decoded text, in either direction.
TEST_F(GridSortTest, SortsTheDecodedTextOfASingleByteDocument)
{
    // windows-1252: "\xE9" is é, "\xC9" É, "\xDF" ß; "\xC3\xA9" is "Ã©", which as
    // UTF-8 would read "é" and sort among the e's instead of the a's.
    const Column texts = {"\xE9t\xE9", "ete", "\xC3\xA9t\xC3\xA9", "\xC9TA", "f",  "e",
                          "stra\xDF" "e", "STRASSE", "b", "\xC3\xA9", "d", "\xE9"};
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        CellTable table;
        table.setEncoding(DocumentEncoding::windows1252());
        fill(table, texts);
        const Column expected = expectedOrder(table, descending);
        applyRowOrder(table, sortedRowOrder(table, 0, SortOptions{descending, false}));
        EXPECT_EQ(column(table, 1), expected);
    }
}

} // namespace
