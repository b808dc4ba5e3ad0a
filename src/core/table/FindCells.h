#pragma once

#include "base/WorkProgress.h"
#include "table/CellTable.h"
#include "table/CellTexts.h"
#include "text/CellRegex.h"
#include "text/DocumentEncoding.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CellMatch {
    GridCoord cell;
    // Where the text starts in the cell's shown text, from 0, counted in
    // UTF-16 units as an editor counts them.
    int position = 0;
    // The length of the match, in the same units.
    int length = 0;
};

// The rows a search visits while a filter hides the others: the table rows
// shown, ascending. None: every row.
using ShownRows = const std::vector<int>*;

// One Find Next: the first cell in reading order that holds `text`, starting
// in the selection's top row at the column right of its left column, and
// going on row by row from column 0 down to the last row; there is no
// wrap-around. Without `matchCase` both sides are lower-cased first. An
// empty text never matches.
std::optional<CellMatch> findNextCell(const CellTable& table, const QString& text, bool matchCase,
                                      WorkProgress& progress = WorkProgress::unwatched(),
                                      ShownRows shown = nullptr);

// Find Previous of the same dialog (Shift+F3): findNextCell() going back,
// from the column left of the selection's left column in its top row, and
// then row by row from the last column up to the first row below the fixed
// rows; there is no wrap-around either.
std::optional<CellMatch> findPreviousCell(const CellTable& table, const QString& text, bool matchCase,
                                          WorkProgress& progress = WorkProgress::unwatched(),
                                          ShownRows shown = nullptr);

// ---- Find and Replace -------------------------------------------------------

struct SearchOptions {
    bool matchCase = false;
    // The whole text of the cell must match, not a part of it.
    bool wholeCell = false;
    // The text is a regular expression (QRegularExpression's syntax), with a
    // budget per cell (CellRegex).
    bool regularExpression = false;
};

// What the Replace dialog looks for in a cell's shown text. It keeps scratch
// space between cells, so each thread searching at once needs its own copy.
class CellPattern {
public:
    // Cells are read, and new texts stored, in `encoding`.
    CellPattern(const QString& text, const SearchOptions& options, DocumentEncoding encoding = {});

    // An empty text, or a regular expression that does not compile, matches
    // nothing; errorString() then says why (empty for an empty text).
    bool isValid() const;
    QString errorString() const;

    // The first match in the cell. A regular expression that spends its
    // budget on the cell raises ExpressionTooComplex, here and in replaced().
    std::optional<CellMatch> firstIn(std::string_view bytes);
    // A regular expression may take long on one cell: the searches then look
    // for a stop request before every cell, not every many rows.
    bool costly() const { return options_.regularExpression; }
    // False only when no cell of the row can match: one look at a whole row
    // spares the look at each of its cells in the many rows without a match.
    // A row read where it lies is looked at in its bytes in the file.
    bool mayMatchInRow(const RowStore& rows, int row) const;
    // The cell's text with every match replaced by `replacement` (for a
    // regular expression, \1 to \99 stand for its groups), stored as typed
    // text is; nothing when the cell holds no match, or when the encoding
    // cannot hold the new text (only possible for a cell whose bytes were
    // not valid text, as a replacement the encoding holds is checked first).
    std::optional<std::string> replaced(std::string_view bytes, const QString& replacement);

private:
    // The shown text of an ASCII cell without a new string each time.
    QStringView shown(std::string_view bytes);
    bool isAsciiOnly(std::string_view bytes) const;
    // Whether the bytes hold a character beyond ASCII that lower-cases to a
    // letter of the needle, which the folded byte search would miss.
    bool mayFoldBeyondAscii(std::string_view bytes) const;

    QString text_;
    SearchOptions options_;
    DocumentEncoding encoding_;
    QString needle_;          // lower-cased without matchCase
    std::string asciiNeedle_; // the same, when it is ASCII; else empty
    CellRegex expression_;
    QString shown_;
    // The stored forms of the characters mayFoldBeyondAscii() looks for;
    // only without matchCase.
    std::vector<std::string> foldingBytes_;
};

enum class SearchDirection { Forward, Backward };

// How many cells hold a match, among those Find Next and Find Previous walk
// (every column of the rows below the fixed rows), kept by stretches of
// rows so that the place of one match among all is found without counting
// them again.
class MatchCounts {
public:
    static constexpr int StretchRows = 4096;

    std::uint64_t total() const { return total_; }
    // The cells that hold a match before `cell` in reading order; `pattern`
    // must be the one counted with, and the table and the rows shown as
    // they were then.
    std::uint64_t before(const CellTable& table, CellPattern& pattern, GridCoord cell) const;

private:
    friend MatchCounts countMatches(const CellTable&, const CellPattern&, WorkProgress&, std::vector<int>);
    int firstRow_ = 0;
    std::vector<int> shown_; // empty: every row
    std::vector<std::uint64_t> stretches_;
    std::uint64_t total_ = 0;
};

// Counts them; under a filter in the rows `shown` lists only (ascending),
// as the searches visit them, none listed meaning every row. Reads the table
// only, so it may run beside the window, half of the rows on the second
// core. Stops with WorkCancelled when asked. An empty text, or an expression
// that does not compile, matches nowhere.
MatchCounts countMatches(const CellTable& table, const CellPattern& pattern,
                         WorkProgress& progress = WorkProgress::unwatched(), std::vector<int> shown = {});

// Find Next and Find Previous of the Replace dialog: the first cell of `area`
// holding a match, in reading order from the cell after `from` (or going
// back from the cell before it), round the area once, `from` itself last.
// Raises ExpressionTooComplex, with the cell, at a cell before any match
// where the regular expression ran out of budget.
std::optional<CellMatch> findInArea(const CellTable& table, CellPattern& pattern, const GridRect& area,
                                    GridCoord from, SearchDirection direction,
                                    WorkProgress& progress = WorkProgress::unwatched(), ShownRows shown = nullptr);

// Replace All: each cell of `area` that holds a match, with its new text, in
// reading order. Reads the table only, so it may run beside the window.
// A cell where the regular expression runs out of budget raises
// ExpressionTooComplex with that cell (the first such in reading order):
// then nothing is to be changed at all, as the cells after it are unknown.
CellTexts replaceInArea(const CellTable& table, const CellPattern& pattern, const QString& replacement,
                        const GridRect& area, WorkProgress& progress = WorkProgress::unwatched(),
                        ShownRows shown = nullptr);

// What redo of a Replace All makes of a cell's text before it: the text with
// its matches replaced, or the text itself.
std::function<std::string(std::string_view)> replacingRule(CellPattern pattern, QString replacement);
