#pragma once

#include "table/CellTable.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// Raised when a regular expression spent its whole budget on one cell without
// deciding whether it matches. A search stops there and says so: counting the
// cell as holding no match would skip cells that do match. `cell` is set by
// the search that met it.
struct ExpressionTooComplex {
    GridCoord cell;
};

// A regular expression as QRegularExpression reads it (the same PCRE2 engine
// on UTF-16 text, the same options, the same \1 in a replacement), but with a
// budget for every cell it searches, which QRegularExpression cannot set:
// an expression that backtracks without end, such as (a+)+$, then ends within
// a few milliseconds per cell instead of blocking the search for hours.
//
// Copies share the compiled expression and have scratch space of their own,
// so each thread searching at once needs its own copy.
class CellRegex {
public:
    // The budget of one cell: the steps of the engine (the items of the
    // expression it tries, counted by a callout before each) over every
    // place in the cell where a match may start, and for every match that
    // a replacement looks for. One step costs some nanoseconds: a cell that
    // spends them all takes about 5 ms of one core of the machine this was
    // measured on (bench_memory). Far above what an expression that does
    // not backtrack without end needs on a cell. The match, depth and heap
    // limits bound each attempt as well, as PCRE2 counts them.
    static constexpr long StepBudget = 1'000'000;
    static constexpr std::uint32_t MatchLimit = 1'000'000;
    static constexpr std::uint32_t DepthLimit = 1'000'000;
    static constexpr std::uint32_t HeapLimitKiB = 64 * 1024;

    struct Match {
        qsizetype start = 0;
        qsizetype length = 0;
    };

    CellRegex();
    // `anchored`: the whole text must match.
    CellRegex(const QString& pattern, bool caseInsensitive, bool anchored);
    CellRegex(const CellRegex& other);
    CellRegex& operator=(const CellRegex& other);
    CellRegex(CellRegex&&) noexcept;
    CellRegex& operator=(CellRegex&&) noexcept;
    ~CellRegex();

    bool isValid() const { return static_cast<bool>(code_); }
    // Why the expression does not compile; empty when it does.
    QString errorString() const { return error_; }

    // The first match in the text. Throws ExpressionTooComplex when the
    // budget ran out first.
    std::optional<Match> firstIn(QStringView text);
    // The text with every match replaced by `replacement`, in which \1 to
    // \99 stand for the groups that exist; nothing when there is no match.
    // Throws ExpressionTooComplex as firstIn() does.
    std::optional<QString> replaced(QStringView text, const QString& replacement);

private:
    struct Code;
    struct Scratch;

    // One attempt from `offset` with the given PCRE2 options: true on a
    // match, whose bounds are then in the scratch space's match data. Draws
    // on the budget of the cell, which startCell() renews.
    bool attempt(QStringView text, qsizetype offset, std::uint32_t options);
    void startCell();

    std::shared_ptr<const Code> code_;
    std::unique_ptr<Scratch> scratch_;
    QString error_;
};
