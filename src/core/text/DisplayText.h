#pragma once

#include "text/DocumentEncoding.h"

#include <QString>

#include <string_view>

// Text layout costs memory and time in proportion to the text it is given,
// and a cell can hold gigabytes: laid out whole, one cell of 140 MB brings
// the window down. Whatever shows a cell (the grid, its tooltip, the text a
// screen reader reads, print, the in-place editor) therefore hands at most
// this many characters (UTF-16 units) of it to layout; the cell itself keeps
// and saves its whole text.
inline constexpr qsizetype ShownTextLimit = 65536;

// The start of a stored text, decoded.
struct BoundedText {
    QString text;
    // The text is all of the stored text; false when it stops at the limit.
    bool whole = true;
};

// Decodes only the bytes that the first `limit` characters need, so a huge
// cell costs no more than a small one, and never splits a character: a cut
// falls before a UTF-8 sequence or a surrogate pair, not inside it.
BoundedText boundedText(std::string_view stored, const DocumentEncoding& encoding,
                        qsizetype limit = ShownTextLimit);

// What the grid shows of a cell, in one line: a CR LF pair shows as one
// blank, and a text cut at the limit ends in "…".
QString shownLine(std::string_view stored, const DocumentEncoding& encoding, qsizetype limit = ShownTextLimit);

// The text with "…" after it when it was cut.
QString withEllipsis(BoundedText bounded);
