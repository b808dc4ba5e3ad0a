#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// A row as a delimited file holds it, read as TCSVParser reads it with '"'
// as the quote: the row's fields found in its bytes without copying them.
// Most fields are their bytes in the file: a plain field, or a quoted one
// whose closing quote ends it and that doubles no quote. Only the others
// need their text made (decodeField).
namespace filerow {

constexpr char Quote = '"';

struct Field {
    std::size_t begin = 0; // in the row's bytes
    std::size_t end = 0;
    // [begin, end) is the field's text; otherwise it is the field as the
    // file writes it, from its opening quote on, for decodeField.
    bool direct = true;
    // False for a quoted field whose quote is never closed: it runs to the
    // end of the bytes, and a line break after them would be its text.
    bool closed = true;
};

inline bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// Where the field that starts at `at` ends: at the delimiter, line break or
// end of bytes after it.
inline std::size_t plainEnd(std::string_view row, std::size_t at, char delimiter)
{
    while (at < row.size() && row[at] != delimiter && !isLineBreak(row[at]))
        ++at;
    return at;
}

// Reads the field that begins at `at`, just after a delimiter or at the
// row's start; returns where it ends: at its delimiter, at its line break,
// or at the end of the bytes.
inline std::size_t readField(std::string_view row, std::size_t at, char delimiter, Field& field)
{
    if (at >= row.size() || row[at] != Quote) {
        const std::size_t next = plainEnd(row, at, delimiter);
        field = Field{at, next, true};
        return next;
    }
    bool direct = true;
    for (std::size_t from = at + 1;;) {
        const void* q = from < row.size() ? std::memchr(row.data() + from, Quote, row.size() - from) : nullptr;
        if (!q) { // the quote is never closed: the field runs to the end
            field = direct ? Field{at + 1, row.size(), true, false} : Field{at, row.size(), false, false};
            return row.size();
        }
        const auto quote = static_cast<std::size_t>(static_cast<const char*>(q) - row.data());
        if (quote + 1 < row.size() && row[quote + 1] == Quote) {
            direct = false; // "" stands for one "
            from = quote + 2;
            continue;
        }
        std::size_t next = quote + 1;
        if (next < row.size() && row[next] != delimiter && !isLineBreak(row[next])) {
            // Text after the closing quote belongs to the field.
            next = plainEnd(row, next, delimiter);
            direct = false;
        }
        field = direct ? Field{at + 1, quote, true} : Field{at, next, false};
        return next;
    }
}

// Whether a row's bytes hold a field: a row that begins with its line
// break has none.
inline bool hasCells(std::string_view row) { return !row.empty() && !isLineBreak(row[0]); }

// Calls f(Field) for each field of the row that begins `row` (its line
// break and whatever follows are not read), in order. Returns where the
// row's line break begins (row.size() when it has none). An f that returns
// bool ends the reading with false, for a look that needs no more fields;
// the return is then where the next field would begin.
template <class F>
std::size_t forEachField(std::string_view row, char delimiter, F&& f)
{
    if (!hasCells(row))
        return 0; // a row without cells
    for (std::size_t at = 0;;) {
        Field field;
        const std::size_t next = readField(row, at, delimiter, field);
        if constexpr (std::is_same_v<std::invoke_result_t<F&, const Field&>, bool>) {
            if (!f(field))
                return next;
        } else {
            f(field);
        }
        if (next >= row.size() || isLineBreak(row[next]))
            return next;
        at = next + 1; // past the delimiter
    }
}

// Appends the text of a field that is not direct: `field` from its opening
// quote to its end.
inline void decodeField(std::string_view field, std::string& out)
{
    std::size_t at = 1;
    while (at < field.size()) {
        const char c = field[at];
        if (c != Quote) {
            out += c;
            ++at;
        } else if (at + 1 < field.size() && field[at + 1] == Quote) {
            out += Quote;
            at += 2;
        } else {
            out.append(field.substr(at + 1)); // after the closing quote, as it stands
            return;
        }
    }
}

// Whether a field that is not direct has `text` as its text, as decodeField
// would make it, without making it.
inline bool fieldReadsAs(std::string_view field, std::string_view text)
{
    std::size_t at = 1;
    std::size_t to = 0;
    while (at < field.size()) {
        const char c = field[at];
        if (c != Quote) {
            if (to == text.size() || text[to] != c)
                return false;
            ++to;
            ++at;
        } else if (at + 1 < field.size() && field[at + 1] == Quote) {
            if (to == text.size() || text[to] != Quote)
                return false;
            ++to;
            at += 2;
        } else {
            return text.substr(to) == field.substr(at + 1);
        }
    }
    return to == text.size();
}

} // namespace filerow
