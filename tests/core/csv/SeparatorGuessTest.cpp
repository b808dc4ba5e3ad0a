#include "csv/CsvLoading.h"
#include "csv/SeparatorGuess.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace std::string_literals;

namespace {

struct GuessCase {
    const char* name;
    std::string head;
    char firstLine;               // detectdelim of the first line, as opening takes it
    char best;                    // the head's shape favours it
    std::optional<char> suggests; // offered beside the first-line rule
};

// Readable names for the report of a failed case.
std::string shown(char separator) { return separator == '\t' ? "tab"s : std::string(1, separator); }

void PrintTo(const GuessCase& c, std::ostream* out) { *out << c.name; }

class SeparatorGuessCases : public testing::TestWithParam<GuessCase> {};

// Whole texts in a locale whose decimal mark is '.', so that a decimal comma
// is read by the plain form, as a user abroad opening a German file has it.
TEST_P(SeparatorGuessCases, FindsTheSeparatorTheRowsShow)
{
    const GuessCase& c = GetParam();
    const SeparatorGuess guess = guessSeparator(c.head, true, CellNumbers(QLocale(QLocale::English)));
    EXPECT_EQ(shown(guess.firstLine), shown(c.firstLine));
    EXPECT_EQ(guess.firstLine, detectdelim(c.head.substr(0, c.head.find_first_of("\r\n"))));
    EXPECT_EQ(shown(guess.best), shown(c.best))
        << "score " << guess.scoreOf(guess.best).score << " against " << guess.scoreOf(c.best).score;
    const std::optional<char> offered = suggestedSeparator(guess, guess.firstLine);
    EXPECT_EQ(offered.has_value(), c.suggests.has_value())
        << "best " << guess.scoreOf(guess.best).score << ", first line "
        << guess.scoreOf(guess.firstLine).score;
    EXPECT_EQ(guess.confident, c.suggests.has_value());
    if (offered && c.suggests) {
        EXPECT_EQ(shown(*offered), shown(*c.suggests));
    }
}

const GuessCase Cases[] = {
    // Decimal commas tie with the semicolons of the first line, and ties go to ','.
    {"DecimalCommasUnderSemicolons",
     "Apfel;1,20;3,5\r\nBirne;0,95;12\r\nKirsche;4,10;0,5\r\nPflaume;2,30;7\r\nQuitte;3,05;1,25\r\n", ',',
     ';', ';'},
    {"DecimalCommasWithALabelRow",
     "Sorte;Preis, EUR, brutto;Menge, kg\nApfel;1,20;3,5\nBirne;0,95;12\nKirsche;4,10;0,5\n", ',', ';', ';'},
    {"PlainCommaFile",
     "name,qty,price,date\napple,3,1.20,2024-03-01\npear,5,0.95,2024-03-02\nplum,12,2.10,2024-03-03\n", ',',
     ',', std::nullopt},
    {"CommaFileWithSpaces", "name, qty, price\napple, 3, 1.20\npear, 5, 0.95\n", ',', ',', std::nullopt},
    // Commas in the names outnumber the tabs of the first line.
    {"TabsUnderCommaNames",
     "Name, full\tCity, State, Country\tZip\nDoe, John\tBerlin, BE, DE\t10115\nRoe, Jane\tParis, IDF, "
     "FR\t75001\nPoe, Ed\tBoston, MA, US\t02108\n",
     ',', '\t', '\t'},
    {"PlainTabFile", "id\tname\tvalue\n1\talpha\t0.5\n2\tbravo\t1.5\n3\tcharlie\t2.5\n", '\t', '\t',
     std::nullopt},
    // The header's colons outnumber its commas; times hold colons too.
    {"ColonsInTheHeader",
     "start:time,end:time,note:text\n09:00,10:30,call\n11:00,12:15,lunch\n13:00,14:45,work\n15:00,16:00,"
     "mail\n",
     ':', ',', ','},
    {"ReportTitleAboveSemicolons",
     "Sales report: first quarter\nName;Qty;Price\nApfel;3;1,20\nBirne;5;0,95\nKirsche;2;4,10\n", ':', ';',
     ';'},
    {"TitleWithAStarAboveCommas",
     "*** Export of 2024-03-01 ***\nid,name,amount\n1,alpha,10\n2,bravo,20\n3,charlie,30\n4,delta,40\n", '*',
     ',', ','},
    // One column: no split is better than another.
    {"OneColumn", "name\nAlice\nBob\nCarol\nDave\n", ',', ',', std::nullopt},
    {"OneColumnOfDecimalCommas", "1,5\n2,25\n3,75\n", ',', ',', std::nullopt},
    // Quoted fields hold other candidates, line breaks and doubled quotes;
    // only a split that respects the quotes sees even rows.
    {"QuotedSemicolonsInACommaFile",
     "id,text,amount\n1,\"a;b;c;d\",3\n2,\"x;y;z;w\",4\n3,\"p;q\",5\n4,\"\"\"r\"\";s;t\",6\n", ',', ',',
     std::nullopt},
    {"QuotedCommasAndLineBreaksUnderSemicolons",
     "\"Müller, Hans, Dr.\";\"Berlin, Mitte\";1,5\n\"Roe, Jane\";\"Paris,\nrive gauche\";2,5\n\"Poe, "
     "Ed\";\"Boston, MA\";3\n\"Doe, John\";\"Köln, Nord\";4,75\n",
     ',', ';', ';'},
    {"QuotedPipesUnderTabs", "a\tb\tc\n\"1|2|3|4\"\tx\t5\n\"6|7|8|9\"\ty\t6\n\"|||\"\tz\t7\n", '\t', '\t',
     std::nullopt},
    // One row is no evidence against the first line, however it splits.
    {"OneLine", "Apfel;1,20;3,5\n", ',', ';', std::nullopt},
    {"OneLineNoBreak", "Apfel;1,20;3,5", ',', ';', std::nullopt},
    {"EmptyHead", "", ',', ',', std::nullopt},
    {"LineBreaksOnly", "\r\n\r\n\n", ',', ',', std::nullopt},
    // The first-line rule is already right: nothing to offer.
    {"SemicolonsRightFromTheFirstLine", "Name;Preis;Menge\nApfel;1,20;3,5\nBirne;0,95;12\nKirsche;4,10;0,5\n",
     ';', ';', std::nullopt},
    {"PipesRightFromTheFirstLine", "a|b|c\n1|2|3\n4|5|6\n", '|', '|', std::nullopt},
    // Either split leaves the other's separator in its cells: the first
    // line's stays.
    {"Ambiguous", "a,b;c,d\ne,f;g,h\ni,j;k,l\n", ',', ',', std::nullopt},
    // Not far ahead in score, but the split at the commas cuts every number.
    {"DecimalCommaPairs", "1,2;3,4\n5,6;7,8\n9,1;2,3\n", ',', ';', ';'},
    // Colons of times are no separators, however evenly they cut.
    {"LogLineWithTimes",
     "2024-01-01 12:00:00,INFO,Started: server\n2024-01-01 12:00:05,INFO,Listening: 8080\n2024-01-01 "
     "12:01:10,WARN,Slow: 3 s\n",
     ':', ',', ','},
    {"ColumnOfTimes", "time\n08:15:00\n09:30:15\n10:45:30\n12:00:45\n", ',', ',', std::nullopt},
    {"ColonsOfAPasswordFile", "root:x:0:0:root:/root:/bin/bash\nanna:x:1000:1000:Anna:/home/anna:/bin/sh\n",
     ':', ':', std::nullopt},
    // Ratings in stars outnumber the commas of the first line.
    {"RatingsInStars", "1,***\n2,*****\n3,*\n4,****\n5,**\n", '*', ',', ','},
    // Numbers grouped by thousands in either form, in any locale.
    {"GroupedNumbersUnderSemicolons",
     "Monatsbericht\nVertrieb;12.345,67;8.901,23\nEinkauf;1.234,50;99,00\nIT;45.678,00;1.000,01\n", ',', ';',
     ';'},
    // Blank lines between rows count for no candidate.
    {"BlankLinesBetweenRows", "a;b;c\n\n1,5;2;x\n\n\n2,5;3;y\n\r\n3,5;4;z\n", ';', ';', std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Heads, SeparatorGuessCases, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<GuessCase>& info) { return info.param.name; });

// A head that stops within a row leaves that row out; the same text as the
// whole file keeps it.
TEST(SeparatorGuess, DropsTheRowCutOffWhereTheHeadEnds)
{
    struct Case {
        std::string head;
        bool whole;
        int rows;
        int fields;
        int usualRows;
    };
    const Case cases[] = {
        {"a;b;c\nd;e;f\ng;h", true, 3, 3, 2}, {"a;b;c\nd;e;f\ng;h", false, 2, 3, 2},
        {"a;b;c\nd;e;f\n", false, 2, 3, 2},   // the head ends at a row's end
        {"a;b;c\nd;e;f\r", false, 2, 3, 2},   // an LF may follow, but the row is whole
        {"a;b;c\nd;e;f;", false, 1, 3, 1},    // another field may follow
        {"a;b;c\nd;e;f;", true, 2, 4, 1},     // an empty field ends the text
        {"a;b\n\"x;y\nz", false, 1, 2, 1},    // a quoted field still open
        {"a;b\n\"x;y\nz\";q", true, 2, 2, 2}, // the same, whole: its line break is text
        {"a;b\n\"x\"", false, 1, 2, 1},       // a quote may be doubled by the next byte
    };
    const CellNumbers numbers{QLocale(QLocale::English)};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.head) + (c.whole ? " whole" : " cut"));
        const SeparatorScore score = guessSeparator(c.head, c.whole, numbers).scoreOf(';');
        EXPECT_EQ(score.rows, c.rows);
        EXPECT_EQ(score.fields, c.fields);
        EXPECT_EQ(score.usualRows, c.usualRows);
    }
}

// Decimal commas and dates are cells of a known type in any locale; a split
// through them leaves pieces that are not.
TEST(SeparatorGuess, TypesDecideBetweenEvenSplits)
{
    const std::string head = "x;1,5;2024-03-01\ny;2,25;2024-03-02\nz;3,75;2024-03-03\n";
    for (const char* locale : {"en_US", "de_DE", "fr_FR", "C"}) {
        SCOPED_TRACE(locale);
        const SeparatorGuess guess =
            guessSeparator(head, true, CellNumbers(QLocale(QString::fromLatin1(locale))));
        EXPECT_DOUBLE_EQ(guess.scoreOf(';').types, 1.0);
        EXPECT_LT(guess.scoreOf(',').types, 0.5);
        EXPECT_EQ(guess.scoreOf(',').fields, 2);
        EXPECT_EQ(guess.best, ';');
        EXPECT_EQ(suggestedSeparator(guess, ','), ';');
    }
}

// The helper compares with whatever separator the text was opened with,
// such as one taken from the file type chosen in the dialog.
TEST(SeparatorGuess, SuggestsOnlyWhatClearlyBeatsTheOpenedSeparator)
{
    const CellNumbers numbers{QLocale(QLocale::English)};
    const SeparatorGuess commas = guessSeparator("a,b,c\n1,2,3\n4,5,6\n", true, numbers);
    EXPECT_EQ(suggestedSeparator(commas, ','), std::nullopt);
    EXPECT_EQ(suggestedSeparator(commas, ';'), ',');
    EXPECT_EQ(suggestedSeparator(commas, '\t'), ',');

    const SeparatorGuess ambiguous = guessSeparator("a,b;c,d\ne,f;g,h\ni,j;k,l\n", true, numbers);
    EXPECT_EQ(ambiguous.best, ',');
    EXPECT_EQ(suggestedSeparator(ambiguous, '|'), ',');

    SeparatorScore strong{';', 10, 3, 10, 2.0 / 3, 1.0, 2.0 / 3};
    SeparatorScore weak{',', 10, 2, 6, 0.3, 0.5, 0.15};
    EXPECT_TRUE(clearlyBetterSeparator(strong, weak));
    EXPECT_FALSE(clearlyBetterSeparator(weak, strong));
    // Close in score: only a far cleaner split is offered.
    SeparatorScore close = weak;
    close.score = strong.score / 1.4;
    EXPECT_TRUE(clearlyBetterSeparator(strong, close));
    close.types = strong.types - 0.2;
    EXPECT_FALSE(clearlyBetterSeparator(strong, close));
    // However much cleaner, a split that scores lower is not.
    SeparatorScore cleaner = weak;
    cleaner.types = 1.0;
    EXPECT_FALSE(clearlyBetterSeparator(cleaner, strong));
    SeparatorScore oneRow = strong;
    oneRow.usualRows = 1;
    EXPECT_FALSE(clearlyBetterSeparator(oneRow, weak));
    SeparatorScore faint = strong;
    faint.score = 0.15;
    EXPECT_FALSE(clearlyBetterSeparator(faint, SeparatorScore{}));
}

// The file's head read as opening reads it: the mark set aside, UTF-16
// decoded, no more than the head of a large file.
TEST(SeparatorGuess, ReadsTheHeadOfAFileAsOpeningDoes)
{
    const std::string rows = "Apfel;1,20;3,5\r\nBirne;0,95;12\r\nKirsche;4,10;0,5\r\n";
    auto utf16 = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        for (char c : ascii)
            out += std::string{c, '\0'};
        return out;
    };
    std::string many;
    while (many.size() < 3 * HeadTextBytes)
        many += rows;
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<DocumentEncoding> chosen;
    };
    const Case cases[] = {
        {"stored", rows, std::nullopt},
        {"UTF-8 mark", "\xEF\xBB\xBF" + rows, std::nullopt},
        {"UTF-16LE mark", utf16(rows), std::nullopt},
        {"chosen windows-1252", rows, DocumentEncoding::windows1252()},
        {"larger than the head", many, std::nullopt},
        {"UTF-16 larger than the head", utf16(many), std::nullopt},
    };
    QTemporaryDir dir;
    const std::string path = dir.filePath("head.csv").toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::writeBytes(path, c.bytes);
        const SeparatorGuess guess = guessFileSeparator(path, c.chosen, QLocale(QLocale::English));
        EXPECT_EQ(guess.firstLine, ',');
        EXPECT_EQ(guess.best, ';');
        EXPECT_TRUE(guess.confident);
        EXPECT_GE(guess.scoreOf(';').rows, 3);
    }
}

} // namespace
