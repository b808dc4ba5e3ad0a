// The separator guess over a head of 64 KB, which runs beside every open:
// heads of the shapes it meets, each checked for the separator it must find,
// and the head of the generator's file when one is given (read from disk and
// guessed, as the window does it).
//
//   bench_separator_guess [data.csv]
//
// Prints one line per figure. Exits non-zero when a result is wrong; a goal
// that is missed is reported on its line.

#include "BenchChecks.h"

#include "csv/CsvLoading.h"
#include "csv/SeparatorGuess.h"

#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int Runs = 30;
constexpr double GoalMs = 10;

// Rows from `row(i)` until the text is a head's size; the last row is cut
// off, as in the head of a larger file.
std::string headOf(const std::function<std::string(int)>& row)
{
    std::string text;
    for (int i = 0; text.size() < HeadTextBytes; ++i)
        text += row(i);
    text.resize(HeadTextBytes);
    return text;
}

const char* const Words[] = {"alpha", "bravo", "Zürich", "straße", "invoice", "order", "paid", "café"};

// The generator's kind of rows: ten columns of numbers, words, dates, e-mail
// addresses, quoted fields with commas, doubled quotes and line breaks.
std::string exportRow(int i)
{
    const std::string w = Words[i % 8], v = Words[(i * 7 + 3) % 8];
    return std::to_string(i) + "," + std::to_string(i * 37 % 100000 - 5000) + "," + std::to_string(i % 977) +
           "." + std::to_string(10 + i % 90) + "," + w + ",\"" + w + ", " + v + " " + w + "\"," +
           (i % 2 ? "" : "AB-" + std::to_string(1000 + i % 9000)) + ",20" + std::to_string(10 + i % 20) +
           "-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + "," +
           (i % 10 ? w : "\"" + w + " said \"\"" + v + "\"\" twice\"") + "," +
           (i % 33 ? v + " " + w : "\"" + v + "\r\n" + w + "\"") + "," + w + "." + v + "@example.com\r\n";
}

// Decimal commas under semicolons, as many as the semicolons of the first
// line.
std::string germanRow(int i)
{
    return std::string(Words[i % 8]) + ";" + std::to_string(i % 50) + "," + std::to_string(10 + i % 90) +
           ";" + std::to_string(i % 7) + "," + std::to_string(i % 10) + ";" + std::to_string(i % 3) +
           ",25\r\n";
}

// The most cells a head can hold: one character each.
std::string tinyCellsRow(int i) { return "1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;6;7;8;9;0\n"; }

// Cells of digits and non-ASCII signs, which only the locale's reading can
// tell from numbers: its slowest path, for every cell of every candidate.
std::string signsRow(int i)
{
    return std::to_string(i % 100) + " \xE2\x82\xAC;" + std::to_string(i % 37) + "\xC2\xB0;\xC2\xBD" +
           std::to_string(i % 9) + ";" + std::to_string(i % 1000) + "\xC2\xA0" + "000\n";
}

// Adversarial heads: no line break in 64 KB; quotes everywhere, doubled and
// never closed; rows of thousands of columns; cells that pass every quick
// test of a number and reach the locale's reading; colons everywhere.
std::string oneLine(int i)
{
    return std::string(Words[i % 8]) + (i % 3 ? "," : ";") + std::to_string(i) + "|";
}
std::string quotesRow(int i) { return "\"a\"\"b;c\"\"\",\"" + std::to_string(i) + "\"\"|\"\"\",\"x\ny\"\n"; }
std::string openQuote(int i) { return i == 0 ? "a,b\n\"" : "\"\"x,y;z\n"; }
std::string wideRow(int i)
{
    std::string row;
    for (int c = 0; c < 4000; ++c)
        row += std::to_string((c + i) % 10) + ",";
    return row + "\n";
}
std::string numberLikeRow(int i)
{
    return "1-2-" + std::to_string(i % 10) + ";3e+4e" + std::to_string(i % 7) + ";5 6 7 8;+-1.2.3,4\n";
}
std::string colonsRow(int i)
{
    return "12:34:56:78:" + std::to_string(i % 60) + ":9" + std::to_string(i % 10) + "\n";
}

void measure(const std::string& name, const std::function<SeparatorGuess()>& guess, char best, bool confident)
{
    double fastest = 1e9;
    for (int run = 0; run < Runs; ++run) {
        SeparatorGuess result;
        fastest = std::min(fastest, seconds([&] { result = guess(); }));
        check(result.best == best, name + ": the best separator is '" + std::string(1, result.best) + "'");
        check(result.confident == confident, name + (confident ? ": no suggestion" : ": a suggestion"));
    }
    char goal[64];
    std::snprintf(goal, sizeof goal, "goal < %.0f ms", GoalMs);
    figure("separator guess, " + name, fastest * 1e3, "ms", goal, fastest * 1e3 < GoalMs);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_separator_guess [data.csv]\n");
        return 2;
    }
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const CellNumbers numbers(locale);
    struct Head {
        const char* name;
        std::string text;
        char best;
        bool confident;
    };
    const Head heads[] = {
        {"64 KB of export rows", headOf(exportRow), ',', false},
        {"64 KB of decimal commas", headOf(germanRow), ';', true},
        {"64 KB of one-character cells", headOf(tinyCellsRow), ';', false},
        {"64 KB of numbers with signs", headOf(signsRow), ';', false},
        {"64 KB in one line", headOf(oneLine), '|', false},
        {"64 KB of doubled quotes", headOf(quotesRow), ',', false},
        {"64 KB inside one open quote", headOf(openQuote), ',', false},
        {"64 KB of 4000-column rows", headOf(wideRow), ',', false},
        {"64 KB of cells almost numbers", headOf(numberLikeRow), ';', false},
        {"64 KB of colons", headOf(colonsRow), ':', false},
    };
    for (const Head& head : heads)
        measure(
            head.name, [&] { return guessSeparator(head.text, false, numbers); }, head.best, head.confident);
    if (argc == 2) {
        const std::string path = argv[1];
        measure(
            "the data file's head, read", [&] { return guessFileSeparator(path, {}, locale); }, ',', false);
    }
    return 0;
}
