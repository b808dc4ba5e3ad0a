#include "csv/SeparatorGuess.h"

#include "csv/CsvLoading.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr char Quote = '"';

// What a cell holds, as far as telling separators apart needs.
enum Kind : unsigned char { Empty, Number, Date, Word, Other, KindCount };

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Up to `most` digits from s[i] on; how many there were, and their value.
int readDigits(std::string_view s, std::size_t& i, int most, int& value)
{
    int count = 0;
    value = 0;
    while (count < most && i < s.size() && isDigit(s[i])) {
        value = value * 10 + (s[i++] - '0');
        ++count;
    }
    return count;
}

// A time of day from s[i] on: "9:05", "09:05:30", "09:05:30.250", with "AM"
// or "PM" and a zone ("Z", "+01:00", "+0100") after it.
bool readTime(std::string_view s, std::size_t& i)
{
    std::size_t j = i;
    int hour = 0, minute = 0, second = 0, fraction = 0;
    if (readDigits(s, j, 2, hour) == 0 || hour > 24 || j >= s.size() || s[j] != ':')
        return false;
    ++j;
    if (readDigits(s, j, 2, minute) != 2 || minute > 59)
        return false;
    if (j < s.size() && s[j] == ':') {
        ++j;
        if (readDigits(s, j, 2, second) != 2 || second > 60)
            return false;
        if (j < s.size() && (s[j] == '.' || s[j] == ',')) {
            ++j;
            if (readDigits(s, j, 9, fraction) == 0)
                return false;
        }
    }
    std::size_t k = j < s.size() && s[j] == ' ' ? j + 1 : j;
    if (k + 2 <= s.size() && (s[k] == 'A' || s[k] == 'a' || s[k] == 'P' || s[k] == 'p') &&
        (s[k + 1] == 'M' || s[k + 1] == 'm'))
        j = k + 2;
    if (j < s.size() && s[j] == 'Z') {
        ++j;
    } else if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
        std::size_t z = j + 1;
        int zone = 0;
        if (readDigits(s, z, 2, zone) == 2) {
            j = z;
            if (z < s.size() && s[z] == ':')
                ++z;
            if (readDigits(s, z, 2, zone) == 2)
                j = z;
        }
    }
    i = j;
    return true;
}

// A date from s[i] on, its three numbers parted by one of '-' '/' '.':
// year first ("2024-01-31") or last ("31.01.2024", "1/31/24").
bool readDate(std::string_view s, std::size_t& i)
{
    std::size_t j = i;
    int a = 0, b = 0, c = 0;
    const int first = readDigits(s, j, 4, a);
    if (first == 0 || first == 3 || j >= s.size())
        return false;
    const char mark = s[j];
    if (mark != '-' && mark != '/' && mark != '.')
        return false;
    ++j;
    if (readDigits(s, j, 2, b) == 0 || j >= s.size() || s[j] != mark)
        return false;
    ++j;
    const int last = readDigits(s, j, 4, c);
    const bool ok = first == 4 ? (last == 1 || last == 2) && b >= 1 && b <= 12 && c >= 1 && c <= 31
                               : (last == 2 || last == 4) && a >= 1 && a <= 31 && b >= 1 && b <= 31 &&
                                     (a <= 12 || b <= 12);
    if (ok)
        i = j;
    return ok;
}

bool isDateOrTime(std::string_view s)
{
    std::size_t i = 0;
    if (readDate(s, i)) {
        if (i == s.size())
            return true;
        if (s[i] != ' ' && s[i] != 'T')
            return false;
        ++i;
    }
    return readTime(s, i) && i == s.size();
}

// The digits of a number grouped by thousands as one of the common forms
// writes them, "1.234.567,89", "1,234.5", "1 234,56", "1'234": groups of three
// after one to three digits, all parted by the same mark, then perhaps the
// other decimal mark and the fraction. Any locale's user meets all of them
// in files from elsewhere.
bool isGroupedNumber(std::string_view s)
{
    std::size_t i = 0;
    int lead = 0;
    if (readDigits(s, i, 3, lead) == 0 || i == s.size())
        return false;
    // The group mark: one byte, or a no-break space (U+00A0, U+202F).
    std::string_view mark;
    for (std::string_view m :
         {std::string_view("\xC2\xA0"), std::string_view("\xE2\x80\xAF"), std::string_view(".", 1),
          std::string_view(",", 1), std::string_view(" ", 1), std::string_view("'", 1)}) {
        if (s.substr(i, m.size()) == m) {
            mark = m;
            break;
        }
    }
    if (mark.empty())
        return false;
    int groups = 0, value = 0;
    while (s.substr(i, mark.size()) == mark) {
        std::size_t j = i + mark.size();
        if (readDigits(s, j, 3, value) != 3 || (j < s.size() && isDigit(s[j])))
            return false;
        i = j;
        ++groups;
    }
    if (i == s.size())
        return groups > 0;
    const char decimal = s[i];
    if ((decimal != '.' && decimal != ',') || mark == std::string_view(&decimal, 1))
        return false;
    const std::size_t fraction = ++i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    return i > fraction && i == s.size();
}

// A number by value, also grouped by thousands, with a currency sign before
// it, or a per cent sign or a short unit after a blank ("12,50 €", "3 kg").
bool isNumber(std::string_view s, const CellNumbers& numbers)
{
    for (std::string_view sign : {std::string_view("$"), std::string_view("R$ "),
                                  std::string_view("\xE2\x82\xAC"), std::string_view("\xC2\xA3")}) {
        if (s.size() > sign.size() && s.substr(0, sign.size()) == sign) {
            s.remove_prefix(sign.size());
            break;
        }
    }
    if (s.size() > 1 && s.back() == '%') {
        s.remove_suffix(1);
        if (s.size() > 1 && s.back() == ' ')
            s.remove_suffix(1);
    } else if (const std::size_t blank = s.rfind(' ');
               blank != std::string_view::npos && blank > 0 && s.size() - blank <= 5) {
        bool unit = true;
        for (char c : s.substr(blank + 1))
            unit = unit && !isDigit(c) && c != '.' && c != ',';
        if (unit)
            s = s.substr(0, blank);
    }
    if (s.empty())
        return false;
    // The plain form with either decimal mark is a number in every locale:
    // told here, it spares the locale's slower reading of decimal commas.
    std::size_t i = s.front() == '+' || s.front() == '-' ? 1 : 0;
    std::size_t digits = 0, marks = 0;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i]))
            ++digits;
        else if ((s[i] == '.' || s[i] == ',') && marks++ == 0)
            continue;
        else
            break;
    }
    if (i == s.size() && digits > 0)
        return true;
    if (isGroupedNumber(s.front() == '+' || s.front() == '-' ? s.substr(1) : s))
        return true;
    // No form of a number holds other ASCII than these, so most text is told
    // apart here without the locale's reading.
    for (char c : s) {
        const bool ascii = static_cast<unsigned char>(c) < 0x80;
        if (ascii && !isDigit(c) && c != '+' && c != '-' && c != '.' && c != ',' && c != ' ' && c != '\'' &&
            c != 'e' && c != 'E')
            return false;
    }
    return numbers.value(s).has_value();
}

// Whether a separator in a cell's text at `at` reads as punctuation: a comma
// or semicolon of running text stands before a blank ("Doe, John") or at the
// end; one that a wrong split left stands between two words ("30,call").
bool isPunctuation(std::string_view text, std::size_t at)
{
    const char c = text[at];
    return (c == ',' || c == ';') && (at + 1 == text.size() || text[at + 1] == ' ');
}

// The kind of a field: `text` is what stands between the separators, or
// between the quotes of a quoted field, where `trailing` says that text
// followed the closing quote.
Kind kindOf(std::string_view text, bool quoted, bool trailing, const CellNumbers& numbers)
{
    if (trailing)
        return Other;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return Empty;
    bool digit = false, split = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        digit = digit || isDigit(c);
        // Separators left in a cell, or a quote in the middle of one, are what
        // a wrong split leaves; a quoted field may hold anything.
        if ((c == ',' || c == ';' || c == '|' || c == '\t' || c == Quote) && !isPunctuation(text, i))
            split = true;
    }
    // Numbers and dates first: their decimal commas are no leftovers of a split.
    if (digit && text.size() <= 64) {
        if (isDateOrTime(text))
            return Date;
        if (isNumber(text, numbers))
            return Number;
    }
    return split && !quoted ? Other : Word;
}

// Whether most colons of the text stand between the hours and the minutes
// (or the minutes and the seconds) of times: "12:00", "9:05:30". A colon
// that parts the table's fields cannot stand there, since it would cut every
// time into numbers that line up as well as real fields do.
bool colonsAreMostlyInTimes(std::string_view text)
{
    std::size_t colons = 0, inTimes = 0;
    for (std::size_t at = text.find(':'); at != std::string_view::npos; at = text.find(':', at + 1)) {
        ++colons;
        std::size_t before = 0;
        while (before < 3 && before < at && isDigit(text[at - 1 - before]))
            ++before;
        const bool twoAfter = at + 2 < text.size() && isDigit(text[at + 1]) && isDigit(text[at + 2]) &&
                              (at + 3 == text.size() || !isDigit(text[at + 3]));
        inTimes += before >= 1 && before <= 2 && twoAfter;
    }
    return colons > 0 && 2 * inTimes > colons;
}

// Reused for every candidate, so that a head costs a few allocations.
struct Scratch {
    std::vector<unsigned char> row;                  // the kinds of the row being split
    std::vector<int> rowsByWidth;                    // rows by field count
    std::vector<std::array<int, KindCount>> columns; // kinds below the first row, by column
};

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Splits the head as TCSVParser would parse it with `separator`.
SeparatorScore scoreCandidate(std::string_view text, bool whole, char separator, const CellNumbers& numbers,
                              Scratch& scratch)
{
    SeparatorScore score;
    score.separator = separator;
    scratch.rowsByWidth.assign(1, 0);
    scratch.columns.clear();
    double firstRowCredit = 0;
    std::int64_t cells = 0;

    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (isLineEnd(text[i])) {
            // A blank line: no row of any candidate's table.
            i += text[i] == '\r' && i + 1 < n && text[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        scratch.row.clear();
        bool cut = false;
        for (;;) {
            std::size_t start = i, end = i;
            bool quoted = false, trailing = false;
            if (i < n && text[i] == Quote) {
                quoted = true;
                start = ++i;
                for (;;) {
                    const std::size_t q = text.find(Quote, i);
                    if (q == std::string_view::npos) {
                        end = i = n;
                        break;
                    }
                    if (q + 1 < n && text[q + 1] == Quote) {
                        i = q + 2; // "" stands for one "
                        continue;
                    }
                    end = q;
                    i = q + 1;
                    // Text after the closing quote belongs to the field.
                    while (i < n && text[i] != separator && !isLineEnd(text[i]))
                        ++i;
                    trailing = i > q + 1;
                    break;
                }
            } else {
                while (i < n && text[i] != separator && !isLineEnd(text[i]))
                    ++i;
                end = i;
            }
            if (i == n && !whole) {
                cut = true;
                break;
            }
            scratch.row.push_back(kindOf(text.substr(start, end - start), quoted, trailing, numbers));
            if (i < n && text[i] == separator) {
                ++i;
                continue;
            }
            if (i < n)
                i += text[i] == '\r' && i + 1 < n && text[i + 1] == '\n' ? 2 : 1;
            break;
        }
        if (cut)
            break;

        const std::size_t width = scratch.row.size();
        if (width >= scratch.rowsByWidth.size())
            scratch.rowsByWidth.resize(width + 1, 0);
        ++scratch.rowsByWidth[width];
        cells += static_cast<std::int64_t>(width);
        if (score.rows++ == 0) {
            for (unsigned char kind : scratch.row)
                firstRowCredit += kind != Other;
        } else {
            if (width > scratch.columns.size())
                scratch.columns.resize(width, std::array<int, KindCount>{});
            for (std::size_t c = 0; c < width; ++c)
                ++scratch.columns[c][scratch.row[c]];
        }
    }
    if (score.rows == 0)
        return score;

    for (std::size_t width = 1; width < scratch.rowsByWidth.size(); ++width) {
        if (scratch.rowsByWidth[width] >= score.usualRows) {
            score.usualRows = scratch.rowsByWidth[width];
            score.fields = static_cast<int>(width);
        }
    }
    score.consistency = static_cast<double>(score.usualRows) / score.rows * (1.0 - 1.0 / score.fields);

    // Below the first row, which may name the columns, a column's cells
    // should be of one kind; empty cells fit any.
    double credit = firstRowCredit;
    for (const auto& kinds : scratch.columns) {
        const int known = kinds[Number] + kinds[Date] + kinds[Word];
        const int usual = std::max({kinds[Number], kinds[Date], kinds[Word]});
        credit += kinds[Empty] + usual + 0.5 * (known - usual);
    }
    score.types = credit / static_cast<double>(cells);
    score.score = score.consistency * score.types;
    return score;
}

} // namespace

const SeparatorScore& SeparatorGuess::scoreOf(char separator) const
{
    for (const SeparatorScore& score : scores) {
        if (score.separator == separator)
            return score;
    }
    // No candidate: a separator that splits nothing in this head.
    static const SeparatorScore none;
    return none;
}

SeparatorGuess guessSeparator(std::string_view head, bool whole, const CellNumbers& numbers)
{
    SeparatorGuess guess;
    guess.firstLine = detectdelim(head.substr(0, head.find_first_of(std::string_view("\r\n\0", 3))));
    Scratch scratch;
    for (std::size_t c = 0; c < SeparatorCandidates.size(); ++c)
        guess.scores[c] = scoreCandidate(head, whole, SeparatorCandidates[c], numbers, scratch);
    const bool timeColons = colonsAreMostlyInTimes(head);
    for (SeparatorScore& score : guess.scores) {
        if (score.separator == ':' && timeColons)
            score.score = 0;
    }

    guess.best = guess.firstLine;
    double bestScore = guess.scoreOf(guess.firstLine).score;
    for (const SeparatorScore& score : guess.scores) {
        if (score.score > bestScore) {
            guess.best = score.separator;
            bestScore = score.score;
        }
    }
    guess.confident = suggestedSeparator(guess, guess.firstLine).has_value();
    return guess;
}

bool clearlyBetterSeparator(const SeparatorScore& better, const SeparatorScore& other)
{
    if (better.usualRows < 2 || better.fields < 2 || better.score < 0.2 || better.score <= other.score)
        return false;
    // Either far better as a whole, or ahead and far cleaner: `other` leaves
    // `better`'s separator in a good share of its cells (addresses cut at
    // their colons, "1,5;2,5" cut at its decimal commas), where `better`
    // leaves nothing of the kind. A wider split of evenly cut pieces comes
    // close in score all the same.
    return better.score >= 1.5 * other.score || better.types - other.types >= 0.25;
}

std::optional<char> suggestedSeparator(const SeparatorGuess& guess, char opened)
{
    if (guess.best == opened || !clearlyBetterSeparator(guess.scoreOf(guess.best), guess.scoreOf(opened)))
        return std::nullopt;
    return guess.best;
}

SeparatorGuess guessFileSeparator(const std::string& path, const std::optional<DocumentEncoding>& chosen,
                                  const QLocale& locale)
{
    const TextHead head = readTextHead(path, chosen);
    return guessSeparator(head.text, head.whole, CellNumbers(locale, head.encoding));
}
