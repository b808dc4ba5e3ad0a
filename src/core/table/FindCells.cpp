#include "table/FindCells.h"

#include "base/BothCores.h"
#include "table/FileRow.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Lower-cases each character on its own, so the text keeps its length and a
// position in the lowered text is the same position in the original.
// (QString::toLower lengthens some texts: U+0130 becomes two characters.)
QString lowerKeepingLength(QString text)
{
    auto* units = reinterpret_cast<char16_t*>(text.data());
    qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (QChar::isHighSurrogate(units[i]) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            char32_t lower = QChar::toLower(QChar::surrogateToUcs4(units[i], units[i + 1]));
            if (QChar::requiresSurrogates(lower)) {
                units[i] = QChar::highSurrogate(lower);
                units[i + 1] = QChar::lowSurrogate(lower);
            }
            ++i;
        } else {
            char32_t lower = QChar::toLower(static_cast<char32_t>(units[i]));
            if (!QChar::requiresSurrogates(lower))
                units[i] = static_cast<char16_t>(lower);
        }
    }
    return text;
}

} // namespace

namespace {
bool asciiBytes(std::string_view bytes)
{
    unsigned char any = 0;
    for (char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool equalFolded(std::string_view bytes, std::string_view lowered)
{
    for (std::size_t i = 0; i < lowered.size(); ++i)
        if (foldAscii(bytes[i]) != lowered[i])
            return false;
    return true;
}

// The first place up to `lastStart` where `first` stands in `bytes` (in
// either ASCII case when `folded`) and restAt(place) holds; npos when there
// is none. memchr finds each place where the character stands.
template <class Rest>
std::size_t firstPlace(std::string_view bytes, char first, bool folded, std::size_t lastStart, Rest&& restAt)
{
    constexpr std::size_t none = std::string_view::npos;
    auto next = [&](char c, std::size_t from) {
        if (from > lastStart)
            return none;
        const void* at = std::memchr(bytes.data() + from, c, lastStart - from + 1);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - bytes.data()) : none;
    };
    const char upper =
        folded && first >= 'a' && first <= 'z' ? static_cast<char>(first - ('a' - 'A')) : first;
    std::size_t atLower = next(first, 0);
    std::size_t atUpper = upper == first ? none : next(upper, 0);
    for (;;) {
        const std::size_t at = std::min(atLower, atUpper);
        if (at == none)
            return none;
        if (restAt(at))
            return at;
        if (at == atLower)
            atLower = next(first, at + 1);
        else
            atUpper = next(upper, at + 1);
    }
}

// Where `needle` (ASCII, lower case) first stands in `bytes` with their ASCII
// letters folded, without a folded copy. A byte beyond ASCII never equals
// one of the needle's.
std::size_t findFolded(std::string_view bytes, std::string_view needle)
{
    if (needle.empty() || needle.size() > bytes.size())
        return std::string_view::npos;
    return firstPlace(bytes, needle[0], true, bytes.size() - needle.size(),
                      [&](std::size_t at) { return equalFolded(bytes.substr(at + 1), needle.substr(1)); });
}

// Whether `needle` (without a quote; ASCII, and lower case when `folded`)
// may stand in a cell's text of the file row `bytes`. A text is its bytes in
// the file less the quotes taken out: a quoted field's opening one, one of
// each doubled pair (the other stays in the text, where the needle cannot
// span it) and its closing one, which more text may follow ("ab"cd is
// abcd). So the needle stands in the bytes whole, or with that one quote
// inside it.
bool standsInFileRow(std::string_view bytes, std::string_view needle, bool folded)
{
    if (needle.empty() || needle.size() > bytes.size())
        return false;
    auto restAt = [&](std::size_t at) {
        bool quoteSkipped = false;
        for (std::size_t i = 1, j = at + 1; i < needle.size(); ++j) {
            if (j == bytes.size())
                return false;
            if ((folded ? foldAscii(bytes[j]) : bytes[j]) == needle[i])
                ++i;
            else if (bytes[j] == filerow::Quote && !quoteSkipped)
                quoteSkipped = true;
            else
                return false;
        }
        return true;
    };
    return firstPlace(bytes, needle[0], folded, bytes.size() - needle.size(), restAt) !=
           std::string_view::npos;
}

// The characters beyond ASCII that lower-case to an ASCII letter as
// lowerKeepingLength lowers them, found in QChar's own mapping (KELVIN SIGN
// to "k"); a character beyond the BMP keeps its case there.
const std::vector<std::pair<char16_t, char>>& foldingToAscii()
{
    static const std::vector<std::pair<char16_t, char>> folds = [] {
        std::vector<std::pair<char16_t, char>> found;
        for (char32_t u = 0x80; u <= 0xFFFF; ++u) {
            const char32_t lower = QChar::toLower(u);
            if (!QChar::isSurrogate(u) && lower < 0x80)
                found.push_back({static_cast<char16_t>(u), static_cast<char>(lower)});
        }
        return found;
    }();
    return folds;
}
} // namespace

CellPattern::CellPattern(const QString& text, const SearchOptions& options, DocumentEncoding encoding)
    : text_(text), options_(options), encoding_(std::move(encoding))
{
    if (options.regularExpression) {
        expression_ = CellRegex(text, !options.matchCase, options.wholeCell);
        return;
    }
    needle_ = options.matchCase ? text : lowerKeepingLength(text);
    if (asciiBytes(needle_.toStdString()))
        asciiNeedle_ = needle_.toLatin1().toStdString();
    if (asciiNeedle_.empty() || options.matchCase)
        return;
    for (const auto& [character, letter] : foldingToAscii())
        if (asciiNeedle_.find(letter) != std::string::npos)
            if (std::optional<std::string> stored = encoding_.encode(QString(QChar(character))))
                foldingBytes_.push_back(std::move(*stored));
}

bool CellPattern::mayFoldBeyondAscii(std::string_view bytes) const
{
    return std::any_of(foldingBytes_.begin(), foldingBytes_.end(), [bytes](const std::string& stored) {
        return bytes.find(stored) != std::string_view::npos;
    });
}

bool CellPattern::isValid() const
{
    return !text_.isEmpty() && (!options_.regularExpression || expression_.isValid());
}

QString CellPattern::errorString() const
{
    return options_.regularExpression && !expression_.isValid() ? expression_.errorString() : QString();
}

bool CellPattern::isAsciiOnly(std::string_view bytes) const { return asciiBytes(bytes); }

QStringView CellPattern::shown(std::string_view bytes)
{
    if (!isAsciiOnly(bytes)) {
        shown_ = encoding_.decode(bytes);
        return shown_;
    }
    // Resizing keeps the buffer, so most cells cost no allocation.
    shown_.resize(static_cast<qsizetype>(bytes.size()));
    auto* units = reinterpret_cast<char16_t*>(shown_.data());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        units[i] = static_cast<unsigned char>(bytes[i]);
    return shown_;
}

std::optional<CellMatch> CellPattern::firstIn(std::string_view bytes)
{
    if (!isValid())
        return std::nullopt;
    if (options_.regularExpression) {
        std::optional<CellRegex::Match> match = expression_.firstIn(shown(bytes));
        if (!match)
            return std::nullopt;
        return CellMatch{{}, static_cast<int>(match->start), static_cast<int>(match->length)};
    }
    const int length = static_cast<int>(text_.size());
    if (!asciiNeedle_.empty() && (options_.matchCase || !mayFoldBeyondAscii(bytes))) {
        // An ASCII byte is that character in every stored form, and is never
        // part of another character, so the bytes are searched as they are,
        // their ASCII letters folded without matchCase: only those can then
        // lower-case to the needle's characters. A cell holding a character
        // that folds to one of them (KELVIN SIGN to "k") is folded as text below.
        const bool folded = !options_.matchCase;
        if (options_.wholeCell) {
            const bool equal = bytes.size() == asciiNeedle_.size() &&
                               (folded ? equalFolded(bytes, asciiNeedle_) : bytes == asciiNeedle_);
            return equal ? std::optional(CellMatch{{}, 0, length}) : std::nullopt;
        }
        const std::size_t at = folded ? findFolded(bytes, asciiNeedle_) : bytes.find(asciiNeedle_);
        if (at == std::string_view::npos)
            return std::nullopt;
        // Characters before the match may take several bytes each.
        const qsizetype position = isAsciiOnly(bytes.substr(0, at))
                                       ? static_cast<qsizetype>(at)
                                       : encoding_.decode(bytes.substr(0, at)).size();
        return CellMatch{{}, static_cast<int>(position), length};
    }
    QString text = encoding_.decode(bytes);
    if (!options_.matchCase)
        text = lowerKeepingLength(text);
    if (options_.wholeCell)
        return text == needle_ ? std::optional(CellMatch{{}, 0, length}) : std::nullopt;
    const qsizetype at = text.indexOf(needle_);
    if (at < 0)
        return std::nullopt;
    return CellMatch{{}, static_cast<int>(at), length};
}

bool CellPattern::mayMatchInRow(const RowStore& rows, int row) const
{
    if (!isValid())
        return false;
    // A regular expression may match an empty cell, which has no bytes.
    if (options_.regularExpression || asciiNeedle_.empty())
        return true;
    if (!rows.isFileRow(row) || asciiNeedle_.find(filerow::Quote) != std::string::npos) {
        // A cell's match is in the row's texts too; the bytes where two cells
        // meet can only add matches that are none.
        const std::string_view texts = rows.rowBytes(row);
        if (options_.matchCase)
            return texts.find(asciiNeedle_) != std::string_view::npos;
        return findFolded(texts, asciiNeedle_) != std::string_view::npos || mayFoldBeyondAscii(texts);
    }
    // A file row is looked at in its bytes there: no parse, and no texts made
    // for a row that doubles a quote. The characters folding to the needle's
    // letters have no quote either, in an encoding stored as the file has it
    // (UTF-8, one byte a character).
    const std::string_view bytes = rows.fileRowBytes(row);
    const bool folded = !options_.matchCase;
    return standsInFileRow(bytes, asciiNeedle_, folded) ||
           std::any_of(foldingBytes_.begin(), foldingBytes_.end(),
                       [bytes](const std::string& stored) { return standsInFileRow(bytes, stored, false); });
}

std::optional<std::string> CellPattern::replaced(std::string_view bytes, const QString& replacement)
{
    if (options_.regularExpression) {
        if (!isValid())
            return std::nullopt;
        std::optional<QString> text = expression_.replaced(encoding_.decode(bytes), replacement);
        if (!text)
            return std::nullopt;
        return encoding_.encode(*text);
    }
    std::optional<CellMatch> first = firstIn(bytes);
    if (!first)
        return std::nullopt;
    if (options_.wholeCell && !options_.regularExpression)
        return encoding_.encode(replacement);
    QString text = encoding_.decode(bytes);
    // Every match, found in the lowered text, replaced in the shown one: the
    // two have the same length.
    const QString searched = options_.matchCase ? text : lowerKeepingLength(text);
    QString result;
    qsizetype from = 0;
    for (qsizetype at = first->position; at >= 0; at = searched.indexOf(needle_, from)) {
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        from = at + needle_.size();
    }
    result += QStringView(text).mid(from);
    return encoding_.encode(result);
}

namespace {
// Cells in reading order within the columns left .. right, from `first` to
// `last` (both included), walked in `direction`: going back, `first` is the
// later cell.
struct Stretch {
    int left;
    int right;
    GridCoord first;
    GridCoord last;
    SearchDirection direction;

    bool forward() const { return direction == SearchDirection::Forward; }
    bool isEmpty() const
    {
        if (left > right)
            return true;
        const bool before = first.row < last.row || (first.row == last.row && first.col <= last.col);
        const bool after = first.row > last.row || (first.row == last.row && first.col >= last.col);
        return forward() ? !before : !after;
    }
    int rows() const { return std::abs(last.row - first.row) + 1; }
};

// The cell after `at` in the direction, on the next row past the row's end.
GridCoord stepped(GridCoord at, int left, int right, SearchDirection direction)
{
    if (direction == SearchDirection::Forward)
        return at.col >= right ? GridCoord{left, at.row + 1} : GridCoord{at.col + 1, at.row};
    return at.col <= left ? GridCoord{right, at.row - 1} : GridCoord{at.col - 1, at.row};
}

bool isShown(ShownRows shown, int row) { return !shown || std::binary_search(shown->begin(), shown->end(), row); }

// Fewer rows are searched on one core: a second thread costs more to start
// than it saves.
constexpr std::size_t SplitRows = 4096;

// The first match of the stretch in its direction. A stretch of many rows
// is searched in two halves at once, the later half on another core; it
// stops as soon as the earlier half has a match, which always wins.
class StretchSearch {
public:
    StretchSearch(const CellTable& table, const CellPattern& pattern, WorkProgress& progress, ShownRows shown)
        : table_(table), pattern_(pattern), progress_(progress), shown_(shown)
    {
    }

    // Rows already searched in earlier stretches count towards the progress.
    std::optional<CellMatch> find(const Stretch& stretch, std::uint64_t rowsBefore)
    {
        if (stretch.isEmpty())
            return std::nullopt;
        if (!worthBothCores(static_cast<std::size_t>(stretch.rows()), SplitRows))
            return walk(stretch, pattern_, rowsBefore, 1, nullptr);

        const int step = stretch.forward() ? 1 : -1;
        const int middle = stretch.first.row + step * (stretch.rows() / 2);
        Stretch earlier = stretch;
        earlier.last =
            stretch.forward() ? GridCoord{stretch.right, middle - 1} : GridCoord{stretch.left, middle + 1};
        Stretch later = stretch;
        later.first = stretch.forward() ? GridCoord{stretch.left, middle} : GridCoord{stretch.right, middle};

        // Set once the earlier half has its answer, a match or a failure.
        std::atomic<bool> earlierFound{false};
        std::optional<CellMatch> match, laterMatch;
        try {
            runOnBothCores(
                true,
                [&] {
                    try {
                        match = walk(earlier, pattern_, rowsBefore, 2, nullptr);
                    } catch (...) {
                        earlierFound = true;
                        throw;
                    }
                    earlierFound = match.has_value();
                },
                [&] { laterMatch = walk(later, pattern_, 0, 2, &earlierFound); });
        } catch (...) {
            // The earlier half's match is the answer, whatever became of the
            // later half.
            if (!match)
                throw;
        }
        return match ? match : laterMatch;
    }

private:
    // One half, or the whole stretch. The half that reports progress is the
    // one without `stop`, counting each of its rows as `scale` rows of the
    // stretch; the other watches `stop` and the cancel request.
    std::optional<CellMatch> walk(const Stretch& s, CellPattern own, std::uint64_t rowsBefore, int scale,
                                  const std::atomic<bool>* stop) const
    {
        const int step = s.forward() ? 1 : -1;
        // How often the figures are told and a stop looked for: every row for
        // an expression that may take long on a cell.
        const int every = own.costly() ? 0 : 0x3FF;
        for (int r = s.first.row, done = 0;; r += step, ++done) {
            if ((done & every) == 0) {
                if (!stop)
                    progress_.reach(rowsBefore +
                                    static_cast<std::uint64_t>(done) * static_cast<std::uint64_t>(scale));
                else if (stop->load(std::memory_order_relaxed))
                    return std::nullopt;
                else if (progress_.cancelRequested())
                    throw WorkCancelled{};
            }
            // The row's columns in the stretch, in reading order.
            int from = s.left;
            int to = s.right;
            if (r == s.first.row)
                (s.forward() ? from : to) = s.first.col;
            if (r == s.last.row)
                (s.forward() ? to : from) = s.last.col;
            if (std::optional<CellMatch> match = inRow(own, r, from, to, s.forward(), stop))
                return match;
            if (r == s.last.row)
                return std::nullopt;
        }
    }

    // The first (or, going back, the last) match among the row's columns
    // from .. to.
    std::optional<CellMatch> inRow(CellPattern& own, int row, int from, int to, bool forward,
                                   const std::atomic<bool>* stop) const
    {
        std::optional<CellMatch> found;
        if (!isShown(shown_, row) || !own.mayMatchInRow(table_.rows(), row))
            return found;
        bool stopped = false;
        table_.rows().forEachCell(row, to + 1, [&](int c, std::string_view text) {
            if (c < from || (found && forward) || stopped)
                return;
            if (own.costly()) {
                if (progress_.cancelRequested())
                    throw WorkCancelled{};
                // The earlier half has its answer: this half's no longer counts.
                if (stop && stop->load(std::memory_order_relaxed)) {
                    stopped = true;
                    found.reset();
                    return;
                }
            }
            try {
                if (std::optional<CellMatch> match = own.firstIn(text)) {
                    match->cell = {c, row};
                    found = match;
                }
            } catch (ExpressionTooComplex& tooComplex) {
                tooComplex.cell = {c, row};
                throw;
            }
        });
        return found;
    }

    const CellTable& table_;
    const CellPattern& pattern_;
    WorkProgress& progress_;
    ShownRows shown_;
};

// The area within the shown cells, or an empty one (right < left).
GridRect shownPart(const CellTable& table, GridRect area)
{
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, table.fixedRows());
    area.right = std::min(area.right, table.colCount() - 1);
    area.bottom = std::min(area.bottom, table.rowCount() - 1);
    return area;
}

// Find Next and Find Previous of the Find dialog: from beside the selection's
// top left cell to the end (or the start) of the table, without wrapping.
std::optional<CellMatch> findFromSelection(const CellTable& table, const QString& text, bool matchCase,
                                           SearchDirection direction, WorkProgress& progress, ShownRows shown)
{
    const CellPattern pattern(text, {matchCase, false, false}, table.encoding());
    if (!pattern.isValid())
        return std::nullopt;
    const int right = table.colCount() - 1;
    const GridRect selection = table.selection();
    const GridCoord corner{selection.left, selection.top};
    Stretch stretch{0, right, stepped(corner, 0, right, direction), {}, direction};
    stretch.last = direction == SearchDirection::Forward ? GridCoord{right, table.rowCount() - 1}
                                                         : GridCoord{0, table.fixedRows()};
    progress.setTotal(static_cast<std::uint64_t>(stretch.rows()));
    return StretchSearch(table, pattern, progress, shown).find(stretch, 0);
}
} // namespace

std::optional<CellMatch> findNextCell(const CellTable& table, const QString& text, bool matchCase,
                                      WorkProgress& progress, ShownRows shown)
{
    return findFromSelection(table, text, matchCase, SearchDirection::Forward, progress, shown);
}

std::optional<CellMatch> findPreviousCell(const CellTable& table, const QString& text, bool matchCase,
                                          WorkProgress& progress, ShownRows shown)
{
    return findFromSelection(table, text, matchCase, SearchDirection::Backward, progress, shown);
}

std::optional<CellMatch> findInArea(const CellTable& table, CellPattern& pattern, const GridRect& area,
                                    GridCoord from, SearchDirection direction, WorkProgress& progress,
                                    ShownRows shown)
{
    const GridRect a = shownPart(table, area);
    if (!pattern.isValid() || a.right < a.left || a.bottom < a.top)
        return std::nullopt;
    const bool forward = direction == SearchDirection::Forward;
    const GridCoord start{forward ? a.left : a.right, forward ? a.top : a.bottom};
    const GridCoord end{forward ? a.right : a.left, forward ? a.bottom : a.top};
    const bool inside =
        from.col >= a.left && from.col <= a.right && from.row >= a.top && from.row <= a.bottom;
    // From the cell after `from` to the area's end, then round from its start
    // to `from` itself; a start outside the area walks the area once.
    const Stretch rest{a.left, a.right, inside ? stepped(from, a.left, a.right, direction) : start, end,
                       direction};
    const Stretch round{a.left, a.right, start, inside ? from : end, direction};
    const std::uint64_t restRows = rest.isEmpty() ? 0 : static_cast<std::uint64_t>(rest.rows());
    progress.setTotal(restRows + (inside ? static_cast<std::uint64_t>(round.rows()) : 0));
    StretchSearch search(table, pattern, progress, shown);
    if (std::optional<CellMatch> match = search.find(rest, 0))
        return match;
    if (!inside)
        return std::nullopt;
    return search.find(round, restRows);
}

CellTexts replaceInArea(const CellTable& table, const CellPattern& pattern, const QString& replacement,
                        const GridRect& area, WorkProgress& progress, ShownRows shownRows)
{
    const GridRect shown = shownPart(table, area);
    CellTexts changes;
    if (!pattern.isValid() || shown.right < shown.left || shown.bottom < shown.top)
        return changes;
    progress.setTotal(static_cast<std::uint64_t>(shown.bottom - shown.top + 1));

    // The rows in two halves, one on another core, each with its own pattern.
    // The upper half stops the lower one when it meets a cell over budget:
    // nothing changes then, and the cell reported is the first in reading
    // order. The lower half meeting one lets the upper half go on to find
    // an earlier one.
    BothCores cores;
    const int every = pattern.costly() ? 0 : 0x3FF;
    auto replaceRows = [&](int top, int bottom, CellPattern own, CellTexts& out, bool reports) {
        for (int r = top; r <= bottom; ++r) {
            if (((r - top) & every) == 0) {
                // One half tells how far both are; each stops when asked.
                if (reports)
                    progress.reach(static_cast<std::uint64_t>(r - top) * 2);
                else if (progress.cancelRequested())
                    throw WorkCancelled{};
            }
            if (!isShown(shownRows, r) || !own.mayMatchInRow(table.rows(), r))
                continue;
            bool stopped = false;
            table.rows().forEachCell(r, shown.right + 1, [&](int c, std::string_view text) {
                if (c < shown.left || stopped)
                    return;
                if (own.costly()) {
                    if (progress.cancelRequested())
                        throw WorkCancelled{};
                    stopped = !reports && cores.halfFailed();
                    if (stopped)
                        return;
                }
                try {
                    if (std::optional<std::string> after = own.replaced(text, replacement))
                        if (*after != text)
                            out.add({c, r}, *after);
                } catch (ExpressionTooComplex& tooComplex) {
                    tooComplex.cell = {c, r};
                    throw;
                }
            });
            if (stopped)
                return;
        }
    };
    const bool split = worthBothCores(static_cast<std::size_t>(shown.bottom - shown.top + 1), SplitRows);
    const int upperBottom = split ? shown.top + (shown.bottom - shown.top) / 2 : shown.bottom;
    CellTexts lower;
    cores.run(
        split, [&] { replaceRows(shown.top, upperBottom, pattern, changes, true); },
        [&] { replaceRows(upperBottom + 1, shown.bottom, pattern, lower, false); });
    changes.append(lower);
    return changes;
}

namespace {
// The cells of the row that hold a match, among its first `cols`.
std::uint64_t matchesInRow(const CellTable& table, CellPattern& pattern, int row, int cols)
{
    if (!pattern.mayMatchInRow(table.rows(), row))
        return 0;
    std::uint64_t count = 0;
    table.rows().forEachCell(row, cols, [&](int, std::string_view text) { count += pattern.firstIn(text).has_value(); });
    return count;
}

bool isShown(const std::vector<int>& shown, int row)
{
    return shown.empty() || std::binary_search(shown.begin(), shown.end(), row);
}

// Stretches first .. last - 1 of the rows from `firstRow`, each into its place.
void countStretches(const CellTable& table, CellPattern pattern, int firstRow, const std::vector<int>& shown,
                    std::size_t first, std::size_t last, std::vector<std::uint64_t>& counts, WorkProgress& progress)
{
    const int cols = table.colCount();
    const int rows = table.rowCount();
    for (std::size_t s = first; s < last; ++s) {
        const int top = firstRow + static_cast<int>(s) * MatchCounts::StretchRows;
        const int bottom = std::min(top + MatchCounts::StretchRows, rows);
        std::uint64_t count = 0;
        for (int r = top; r < bottom; ++r) {
            if (pattern.costly() && progress.cancelRequested())
                throw WorkCancelled{};
            if (isShown(shown, r))
                count += matchesInRow(table, pattern, r, cols);
        }
        counts[s] = count;
        progress.advance(static_cast<std::uint64_t>(bottom - top));
    }
}
} // namespace

MatchCounts countMatches(const CellTable& table, const CellPattern& pattern, WorkProgress& progress,
                         std::vector<int> shown)
{
    MatchCounts counts;
    counts.firstRow_ = table.fixedRows();
    counts.shown_ = std::move(shown);
    const int rows = table.rowCount() - counts.firstRow_;
    if (!pattern.isValid() || rows <= 0)
        return counts;
    progress.setTotal(static_cast<std::uint64_t>(rows));
    const std::size_t stretches = (static_cast<std::size_t>(rows) + MatchCounts::StretchRows - 1) / MatchCounts::StretchRows;
    counts.stretches_.assign(stretches, 0);
    const std::size_t middle = worthBothCores(static_cast<std::size_t>(rows), SplitRows) ? stretches / 2 : stretches;
    runOnBothCores(
        middle < stretches,
        [&] { countStretches(table, pattern, counts.firstRow_, counts.shown_, 0, middle, counts.stretches_, progress); },
        [&] {
            countStretches(table, pattern, counts.firstRow_, counts.shown_, middle, stretches, counts.stretches_,
                           progress);
        });
    for (std::uint64_t c : counts.stretches_)
        counts.total_ += c;
    return counts;
}

std::uint64_t MatchCounts::before(const CellTable& table, CellPattern& pattern, GridCoord cell) const
{
    if (stretches_.empty() || cell.row < firstRow_)
        return 0;
    const std::size_t stretch = static_cast<std::size_t>(cell.row - firstRow_) / StretchRows;
    if (stretch >= stretches_.size())
        return total_;
    std::uint64_t count = 0;
    for (std::size_t s = 0; s < stretch; ++s)
        count += stretches_[s];
    const int cols = table.colCount();
    for (int r = firstRow_ + static_cast<int>(stretch) * StretchRows; r < cell.row; ++r)
        if (isShown(shown_, r))
            count += matchesInRow(table, pattern, r, cols);
    table.rows().forEachCell(cell.row, std::min(cell.col, cols), [&](int, std::string_view text) {
        count += pattern.firstIn(text).has_value();
    });
    return count;
}

std::function<std::string(std::string_view)> replacingRule(CellPattern pattern, QString replacement)
{
    return [rule = std::move(pattern), replacement = std::move(replacement)](std::string_view before) mutable {
        return rule.replaced(before, replacement).value_or(std::string(before));
    };
}
