/*
 * Finds and replaces text in the shown cells of a table. One pair of functions steps from the
 * selection to the next or previous cell containing a plain text, without wrapping round. The
 * other pair works on an area with a CellPattern, which also handles whole-cell matches and
 * regular expressions, and its search does wrap. Where they can, plain searches compare the bytes
 * of ASCII cells directly and decode the rest. Replacing leaves the table alone and returns the
 * changed texts for the caller to store.
 */
#include "FindCells.h"

#include "TextCodec.h"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Lower-cases each character on its own, so the text keeps its length and a
// position in the lowered text is the same position in the original.
// (QString::toLower lengthens some texts: U+0130 becomes two characters.)
QString lowerKeepingLength(QString text)
{
    // The text came by value and data() detaches it, so writing through the pointer leaves the
    // caller's string as it was.
    auto* units = reinterpret_cast<char16_t*>(text.data());
    qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (QChar::isHighSurrogate(units[i]) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            char32_t lower = QChar::toLower(QChar::surrogateToUcs4(units[i], units[i + 1]));
            // A pair whose lower case would fit in one unit stays unchanged, since shortening it
            // would shift the positions after it.
            if (QChar::requiresSurrogates(lower)) {
                units[i] = QChar::highSurrogate(lower);
                units[i + 1] = QChar::lowSurrogate(lower);
            }
            ++i;
        } else {
            char32_t lower = QChar::toLower(static_cast<char32_t>(units[i]));
            // Likewise, a lower case that needs two units is not written over one.
            if (!QChar::requiresSurrogates(lower))
                units[i] = static_cast<char16_t>(lower);
        }
    }
    return text;
}

// Looks for one text in cells. Most cells are ASCII, and for them the bytes
// are the shown text, so they are searched without decoding.
class CellSearch {
public:
    CellSearch(const QString& text, bool matchCase)
        : needle_(matchCase ? text : lowerKeepingLength(text)), matchCase_(matchCase)
    {
        // The lowered needle is tested, not the typed one: the Kelvin sign U+212A lowers to k and
        // so counts as ASCII when case is ignored.
        bool ascii = true;
        for (QChar ch : needle_)
            ascii = ascii && ch.unicode() < 0x80;
        // Lower-cased ASCII stays ASCII, so a needle beyond ASCII can only
        // be in a cell beyond ASCII.
        if (ascii)
            asciiNeedle_ = needle_.toLatin1().toStdString();
    }

    // The needle's first position in the cell's shown text, or -1.
    qsizetype in(std::string_view bytes)
    {
        qsizetype at = asciiSearch(bytes);
        // A result of -1 is final here: the cell was ASCII and holds no match. Only NotAscii leads
        // on to the slower decoded search.
        if (at != NotAscii)
            return at;
        QString shown = decodeText(bytes);
        if (!matchCase_)
            shown = lowerKeepingLength(shown);
        return shown.indexOf(needle_);
    }

private:
    static constexpr qsizetype NotAscii = -2;

    // The search in an ASCII cell, or NotAscii for a cell beyond ASCII.
    qsizetype asciiSearch(std::string_view bytes)
    {
        // Gathers the bits of all bytes, so one test after the loop shows whether any byte had its
        // top bit set: 0x61 | 0xC3 is 0xE3, which is not below 0x80.
        unsigned char any = 0;
        std::string_view haystack = bytes;
        if (matchCase_) {
            for (char c : bytes)
                any |= static_cast<unsigned char>(c);
        } else {
            // The buffer is a member so that its memory is reused from cell to cell.
            lowered_.resize(bytes.size());
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                auto c = static_cast<unsigned char>(bytes[i]);
                any |= c;
                lowered_[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            }
            haystack = lowered_;
        }
        // Tested before the needle, because a cell beyond ASCII has to be decoded even when
        // asciiNeedle_ is empty.
        if (any >= 0x80)
            return NotAscii;
        // Searching for an empty string would succeed at position 0 of any cell, so a needle
        // beyond ASCII has to be turned away here.
        if (asciiNeedle_.empty())
            return -1;
        std::size_t at = haystack.find(asciiNeedle_);
        return at == std::string_view::npos ? -1 : static_cast<qsizetype>(at);
    }

    QString needle_;
    bool matchCase_;
    std::string asciiNeedle_; // empty when the needle is not ASCII
    std::string lowered_;
};

} // namespace

std::optional<CellMatch> findNextCell(const CellTable& table, const QString& text, bool matchCase)
{
    if (text.isEmpty())
        return std::nullopt;
    CellSearch search(text, matchCase);
    const int cols = table.colCount();
    const int rows = table.rowCount();
    GridRect selection = table.selection();
    // Starts one cell to the right of the selection's top left corner, so repeated calls move on
    // once the match is selected. From the last column c equals cols, the inner loop does nothing
    // and the next row starts at column 0.
    for (int r = selection.top, c = selection.left + 1; r < rows; ++r, c = 0) {
        for (; c < cols; ++c) {
            qsizetype at = search.in(table.cell(c, r));
            // The typed text's length serves for the match too, as lowering keeps lengths.
            if (at >= 0)
                return CellMatch{{c, r}, static_cast<int>(at), static_cast<int>(text.size())};
        }
    }
    return std::nullopt;
}

std::optional<CellMatch> findPreviousCell(const CellTable& table, const QString& text, bool matchCase)
{
    if (text.isEmpty())
        return std::nullopt;
    CellSearch search(text, matchCase);
    const int cols = table.colCount();
    const int first = table.fixedRows();
    GridRect selection = table.selection();
    // The mirror image: from column 0 c is -1, so the search goes on at the end of the row above.
    // It stops at the first row that is not fixed.
    for (int r = selection.top, c = selection.left - 1; r >= first; --r, c = cols - 1) {
        for (; c >= 0; --c) {
            qsizetype at = search.in(table.cell(c, r));
            if (at >= 0)
                return CellMatch{{c, r}, static_cast<int>(at), static_cast<int>(text.size())};
        }
    }
    return std::nullopt;
}

namespace {
bool asciiBytes(std::string_view bytes)
{
    unsigned char any = 0;
    for (char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}
} // namespace

CellPattern::CellPattern(const QString& text, const SearchOptions& options)
    : text_(text), options_(options)
{
    if (options.regularExpression) {
        QRegularExpression::PatternOptions flags = QRegularExpression::NoPatternOption;
        if (!options.matchCase)
            flags |= QRegularExpression::CaseInsensitiveOption;
        // anchoredPattern() makes the expression match only a complete cell, so an alternative
        // such as a|ab cannot settle for part of it.
        expression_ = QRegularExpression(
            options.wholeCell ? QRegularExpression::anchoredPattern(text) : text, flags);
        // Compiles the expression now rather than in the course of the first matches.
        expression_.optimize();
        return;
    }
    needle_ = options.matchCase ? text : lowerKeepingLength(text);
    // toStdString() gives UTF-8, where any character beyond ASCII has bytes of 0x80 and up.
    // asciiNeedle_ then stays empty, and firstIn() decodes the cells.
    if (asciiBytes(needle_.toStdString()))
        asciiNeedle_ = needle_.toLatin1().toStdString();
}

bool CellPattern::isValid() const
{
    // An empty text counts as invalid, as it would match everywhere. errorString() has no message
    // for that case.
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
        // The returned view points into shown_, so it holds only until the next call.
        shown_ = decodeText(bytes);
        return shown_;
    }
    // Resizing keeps the buffer, so most cells cost no allocation.
    shown_.resize(static_cast<qsizetype>(bytes.size()));
    auto* units = reinterpret_cast<char16_t*>(shown_.data());
    // Below 0x80 a byte and its UTF-16 unit have the same value, so widening is all the decoding
    // needed.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        units[i] = static_cast<unsigned char>(bytes[i]);
    return shown_;
}

std::optional<CellMatch> CellPattern::firstIn(std::string_view bytes)
{
    if (!isValid())
        return std::nullopt;
    if (options_.regularExpression) {
        QRegularExpressionMatch match = expression_.match(shown(bytes));
        if (!match.hasMatch())
            return std::nullopt;
        // The cell is left at its default, since only the bytes are known here; findInArea() fills
        // it in. The length can be 0, as with x* in a cell that does not begin with x.
        return CellMatch{{}, static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength())};
    }
    // Also the length of needle_, since lowering keeps it.
    const int length = static_cast<int>(text_.size());
    // ASCII cells and an ASCII needle: the bytes are the shown text.
    if (!asciiNeedle_.empty() && isAsciiOnly(bytes)) {
        std::string_view haystack = bytes;
        if (!options_.matchCase) {
            lowered_.resize(bytes.size());
            std::transform(bytes.begin(), bytes.end(), lowered_.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; });
            haystack = lowered_;
        }
        if (options_.wholeCell)
            return haystack == asciiNeedle_ ? std::optional(CellMatch{{}, 0, length}) : std::nullopt;
        const std::size_t at = haystack.find(asciiNeedle_);
        if (at == std::string_view::npos)
            return std::nullopt;
        return CellMatch{{}, static_cast<int>(at), length};
    }
    // Reached when the cell or the needle goes beyond ASCII.
    QString text = decodeText(bytes);
    if (!options_.matchCase)
        text = lowerKeepingLength(text);
    if (options_.wholeCell)
        return text == needle_ ? std::optional(CellMatch{{}, 0, length}) : std::nullopt;
    const qsizetype at = text.indexOf(needle_);
    if (at < 0)
        return std::nullopt;
    return CellMatch{{}, static_cast<int>(at), length};
}

std::optional<std::string> CellPattern::replaced(std::string_view bytes, const QString& replacement)
{
    std::optional<CellMatch> first = firstIn(bytes);
    if (!first)
        return std::nullopt;
    // The match is the complete cell, so nothing of the old text remains.
    if (options_.wholeCell && !options_.regularExpression)
        return encodeText(replacement);
    QString text = decodeText(bytes);
    // Here \1 and the like in the replacement stand for captured groups; in a plain search the
    // replacement is taken literally.
    if (options_.regularExpression)
        return encodeText(text.replace(expression_, replacement));
    // Every match, found in the lowered text, replaced in the shown one: the
    // two have the same length.
    const QString searched = options_.matchCase ? text : lowerKeepingLength(text);
    QString result;
    qsizetype from = 0;
    // Replacing ab by x in "Abcab" without matching case: the match at 0 adds x and sets from to
    // 2, the match at 3 adds c and x and sets from to 5, and the result is "xcx". Matches do not
    // overlap, as from moves past the needle each time.
    for (qsizetype at = first->position; at >= 0; at = searched.indexOf(needle_, from)) {
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        from = at + needle_.size();
    }
    result += QStringView(text).mid(from);
    return encodeText(result);
}

namespace {
// The cells of the area in reading order, as positions 0 .. count - 1.
struct AreaWalk {
    GridRect area;
    long long width() const { return area.right - area.left + 1; }
    // width() is long long, so the product is computed in that type: 100000 columns by 100000 rows
    // would not fit an int.
    long long count() const { return width() * (area.bottom - area.top + 1); }
    long long indexOf(GridCoord at) const { return (at.row - area.top) * width() + (at.col - area.left); }
    GridCoord at(long long index) const
    {
        // In an area 3 columns wide starting at column 2, row 1, index 4 is column 3, row 2.
        return {area.left + static_cast<int>(index % width()), area.top + static_cast<int>(index / width())};
    }
};

// The area within the shown cells, or an empty one (right < left).
GridRect shownPart(const CellTable& table, GridRect area)
{
    area.left = std::max(area.left, 0);
    // An area wholly in the fixed row ends up with its bottom above its top, so callers have to
    // test both directions for emptiness.
    area.top = std::max(area.top, table.fixedRows());
    area.right = std::min(area.right, table.colCount() - 1);
    area.bottom = std::min(area.bottom, table.rowCount() - 1);
    return area;
}
} // namespace

std::optional<CellMatch> findInArea(const CellTable& table, CellPattern& pattern, const GridRect& area,
                                    GridCoord from, SearchDirection direction, WorkProgress& progress)
{
    const AreaWalk walk{shownPart(table, area)};
    if (!pattern.isValid() || walk.area.right < walk.area.left || walk.area.bottom < walk.area.top)
        return std::nullopt;
    const long long count = walk.count();
    // A start outside the area starts the walk at its first (or last) cell.
    const bool inside = from.col >= walk.area.left && from.col <= walk.area.right && from.row >= walk.area.top &&
                        from.row <= walk.area.bottom;
    // The walk looks first at the cell after start, hence the far end: going forward from count -
    // 1, the first step lands on 0.
    const long long start = inside ? walk.indexOf(from) : (direction == SearchDirection::Forward ? count - 1 : 0);
    // Adding count - 1 steps back by one modulo count and keeps the remainder from going negative.
    // With 6 cells and start 2, backward visits 1, 0, 5, 4, 3, 2.
    const long long step = direction == SearchDirection::Forward ? 1 : count - 1;
    progress.setTotal(static_cast<std::uint64_t>(count));
    // k runs up to count, so the starting cell is tried last and a lone match there is found
    // again.
    for (long long k = 1; k <= count; ++k) {
        if ((k & 0xFFFF) == 0)
            progress.reach(static_cast<std::uint64_t>(k));
        const GridCoord at = walk.at((start + k * step) % count);
        if (std::optional<CellMatch> match = pattern.firstIn(table.cell(at.col, at.row))) {
            match->cell = at;
            return match;
        }
    }
    return std::nullopt;
}

CellTexts replaceInArea(const CellTable& table, const CellPattern& pattern, const QString& replacement,
                        const GridRect& area, WorkProgress& progress)
{
    const GridRect shown = shownPart(table, area);
    CellTexts changes;
    if (!pattern.isValid() || shown.right < shown.left || shown.bottom < shown.top)
        return changes;
    progress.setTotal(static_cast<std::uint64_t>(shown.bottom - shown.top + 1));

    // The rows in two halves, one on another core, each with its own pattern.
    auto replaceRows = [&](int top, int bottom, CellPattern own, CellTexts& out, bool reports) {
        for (int r = top; r <= bottom; ++r) {
            if ((r & 0x3FF) == 0) {
                // One half tells how far both are; each stops when asked.
                if (reports)
                    progress.reach(static_cast<std::uint64_t>(r - top) * 2);
                else if (progress.cancelRequested())
                    throw WorkCancelled{};
            }
            table.rows().forEachCell(r, shown.right + 1, [&](int c, std::string_view text) {
                // The limit passed above takes care of the right edge only, so cells left of the
                // area are skipped here.
                if (c < shown.left)
                    return;
                // A cell whose text comes out the same, as when a is replaced by a, is not listed
                // as a change.
                if (std::optional<std::string> after = own.replaced(text, replacement))
                    if (*after != text)
                        out.add({c, r}, *after);
            });
        }
    };
    // For rows 1 to 5000 the middle is 2500, and the helper takes 2501 to 5000.
    const int middle = shown.top + (shown.bottom - shown.top) / 2;
    CellTexts lower;
    std::exception_ptr lowerFailure;
    std::thread helper;
    // Fewer than 4097 rows stay on this thread. hardware_concurrency() may return 0 when the
    // number is unknown, which also means no split.
    const bool split = shown.bottom - shown.top >= 4096 && std::thread::hardware_concurrency() > 1;
    if (split) {
        helper = std::thread([&] {
            // An exception leaving a thread's function would end the program, so it is kept and
            // thrown again after the join.
            try {
                // The pattern is copied into each call, because matching writes to its shown_ and
                // lowered_ buffers, which two threads must not share.
                replaceRows(middle + 1, shown.bottom, pattern, lower, false);
            } catch (...) {
                lowerFailure = std::current_exception();
            }
        });
    }
    try {
        replaceRows(shown.top, split ? middle : shown.bottom, pattern, changes, true);
    } catch (...) {
        // The helper uses local variables of this function, and destroying a thread that was not
        // joined ends the program, so it has to finish before the exception goes on.
        if (split)
            helper.join();
        throw;
    }
    if (split) {
        // Only after the join may lower and lowerFailure be read, as the helper writes to them
        // until then.
        helper.join();
        if (lowerFailure)
            std::rethrow_exception(lowerFailure);
        // Appending the lower half after the upper one keeps the changes in row order.
        changes.append(lower);
    }
    return changes;
}
