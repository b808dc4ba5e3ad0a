#pragma once

#include "text/CellNumbers.h"
#include "text/DocumentEncoding.h"

#include <QLocale>

#include <array>
#include <optional>
#include <string>
#include <string_view>

// A second opinion on a file's separator, told from the shape of its head
// instead of its first line alone. Opening keeps detectdelim's first-line
// rule; this only says when another separator is clearly better, so that the
// window can offer it. The first-line rule goes wrong on "Apfel;1,20;3,5"
// (decimal commas tie with the semicolons, and ties go to ','), on a header
// whose names hold colons, and on a report title above the table.
//
// Every candidate splits the head as opening would parse it with that
// separator ('"' quotes a field, which may hold separators and line breaks)
// and is scored by the two measures that dialect detection on annotated real
// files found to tell the right separator from the wrong ones:
// - consistency: the share of rows that have the field count most rows
//   have, times (1 - 1/fields), so that a split into one column scores 0
//   and wider uniform splits score higher;
// - types: the share of cells of a known type: empty, a number by value
//   (CellNumbers: the user's locale, or the plain form with either decimal
//   mark, or grouped by thousands in any of the common forms; also after a
//   currency sign, or before '%' or a short unit), a date or a time, a
//   quoted field, or other text in which no ',' ';' '|' tab or '"' stands
//   as a wrong split leaves it (a comma or semicolon before a blank is
//   punctuation). Below
//   the first row, which may name the columns, a cell whose type is not the
//   one most cells of its column have counts half. A wrong separator leaves
//   the right one inside cells and cuts numbers and dates into pieces.
// The score is their product, from 0 to 1. The colon scores 0 where most
// colons of the head stand inside times.
//
// Blank lines count for no candidate. A row cut off where the head ends is
// left out, since its field count is not known.

// The candidates, in detectdelim's order of precedence.
inline constexpr std::array<char, 7> SeparatorCandidates{',', ';', '*', '|', ':', '$', '\t'};

// What one candidate makes of the head.
struct SeparatorScore {
    char separator = ',';
    int rows = 0;           // rows split, blank lines aside
    int fields = 0;         // the field count most rows have (the larger on a tie)
    int usualRows = 0;      // the rows that have `fields` fields
    double consistency = 0; // 0..1
    double types = 0;       // 0..1
    double score = 0;       // consistency times types
};

struct SeparatorGuess {
    // The candidate with the highest score; on a tie the first-line rule's
    // choice, then the earlier candidate.
    char best = ',';
    // What detectdelim gives for the head's first line.
    char firstLine = ',';
    // `best` differs from `firstLine` and clearly beats it
    // (clearlyBetterSeparator), so the window offers it.
    bool confident = false;
    // One for each candidate, in SeparatorCandidates' order.
    std::array<SeparatorScore, SeparatorCandidates.size()> scores{};

    // A separator that is no candidate splits nothing: it scores 0.
    const SeparatorScore& scoreOf(char separator) const;
};

// Judges the head of a text as a table. `head` is the text from its start
// (after any byte-order mark) as its cells are stored; `whole` says it is all
// of the text, so that its last row is not cut off. Numbers are read by
// `numbers`. A pure function of its arguments.
SeparatorGuess guessSeparator(std::string_view head, bool whole, const CellNumbers& numbers);

// `better` is clearly the better separator than `other`: it splits at least
// two rows into the same number of fields, two or more, and scores at least
// 0.2 and more than `other` does; and either half as high again, or with a
// share of cells of a known type at least 0.25 above `other`'s. One row, or
// one column, is no evidence against the first line.
bool clearlyBetterSeparator(const SeparatorScore& better, const SeparatorScore& other);

// The separator to offer a user who sees the text split with `opened`: the
// best candidate, when it differs from `opened` and clearly beats it. For
// a file opened with the first-line rule, a value exactly when `confident`.
std::optional<char> suggestedSeparator(const SeparatorGuess& guess, char opened);

// The guess for a file's head as opening reads it (readTextHead), numbers in
// `locale`. Fails as readTextHead does.
SeparatorGuess guessFileSeparator(const std::string& path, const std::optional<DocumentEncoding>& chosen = {},
                                  const QLocale& locale = QLocale());
