/*
 * Turns a rectangle of table cells into tab-separated text or an HTML table, and tab-separated
 * text back into a block of cells. Both writers walk the rectangle through forEachBlockCell, which
 * hands them each cell as UTF-8 and reports progress in rows. The reader makes one pass over the
 * text, reports progress in bytes, and undoes the quoting that blockToTabText applies.
 */
#include "BlockText.h"

#include "TextCodec.h"

#include <cstring>

namespace {
// Rows between two progress reports, so that reporting costs little beside the work on the cells.
constexpr int ProgressRows = 4096;

// The cell's text as UTF-8: as it is when it is valid, else read as the grid
// reads it.
std::string_view utf8Of(std::string_view bytes, std::string& scratch)
{
    // Plain ASCII is returned without a validity check; the first byte of 0x80 or more settles the
    // matter for the whole cell. The result points either into the cell's own bytes or into
    // scratch, so it holds only until scratch is next written.
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            if (isValidUtf8(bytes))
                return bytes;
            const QByteArray utf8 = decodeText(bytes).toUtf8();
            scratch.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
            return scratch;
        }
    return bytes;
}

// Calls cell(text) for each cell of the rectangle and endRow() after each row.
template <class Cell, class EndRow>
void forEachBlockCell(const CellTable& table, const GridRect& rect, WorkProgress& progress, Cell&& cell,
                      EndRow&& endRow)
{
    progress.setTotal(static_cast<std::uint64_t>(rect.bottom - rect.top + 1));
    std::string scratch;
    for (int r = rect.top; r <= rect.bottom; ++r) {
        if ((r - rect.top) % ProgressRows == 0)
            progress.reach(static_cast<std::uint64_t>(r - rect.top));
        // The walk starts before the block's left edge, so cells left of it are visited too and
        // skipped here.
        table.rows().forEachCell(r, rect.right + 1, [&](int c, std::string_view text) {
            if (c >= rect.left)
                cell(c, utf8Of(text, scratch));
        });
        endRow();
    }
}

// True for the characters that would end a cell or row, or open a quoted cell, when the text is
// read back.
bool needsQuotes(std::string_view text)
{
    for (char c : text)
        if (c == '\t' || c == '"' || c == '\n' || c == '\r')
            return true;
    return false;
}
} // namespace

std::string blockToTabText(const CellTable& table, const GridRect& rect, WorkProgress& progress)
{
    std::string out;
    forEachBlockCell(
        table, rect, progress,
        [&](int c, std::string_view text) {
            if (c > rect.left)
                out += '\t';
            if (!needsQuotes(text)) {
                out.append(text);
                return;
            }
            // Quotes inside are doubled: a"b is written as "a""b".
            out += '"';
            for (char ch : text) {
                if (ch == '"')
                    out += '"';
                out += ch;
            }
            out += '"';
        },
        [&] { out += '\n'; });
    return out;
}

std::string blockToHtml(const CellTable& table, const GridRect& rect, WorkProgress& progress)
{
    std::string out = "<html><head><meta charset=\"utf-8\"></head><body><table>\n";
    // The row tag waits for the row's first cell, as forEachBlockCell calls back only for cells
    // and at the end of a row.
    bool rowOpen = false;
    forEachBlockCell(
        table, rect, progress,
        [&](int, std::string_view text) {
            if (!rowOpen) {
                out += "<tr>";
                rowOpen = true;
            }
            out += "<td>";
            for (std::size_t i = 0; i < text.size(); ++i) {
                switch (const char ch = text[i]) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\r':
                    // CR LF is one line break.
                    if (i + 1 < text.size() && text[i + 1] == '\n')
                        ++i;
                    out += "<br>";
                    break;
                case '\n': out += "<br>"; break;
                default: out += ch;
                }
            }
            out += "</td>";
        },
        [&] {
            out += "</tr>\n";
            rowOpen = false;
        });
    out += "</table></body></html>\n";
    return out;
}

CellBlock tabTextToBlock(std::string_view text, WorkProgress& progress)
{
    CellBlock block;
    progress.setTotal(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    int rows = 0;
    // A line break ends a row but starts none: "a\n" gives one row, "\n" one row with an empty
    // cell, and empty text no rows at all.
    while (p < end) {
        if (++rows % ProgressRows == 0)
            progress.reach(static_cast<std::uint64_t>(p - text.data()));
        block.appendRow();
        // One row: cells up to a line break outside quotes.
        for (;;) {
            // A quote opens a quoted cell only as the cell's first character; further on it is
            // ordinary text.
            if (p < end && *p == '"') {
                ++p;
                // The cell starts empty and grows piece by piece: "a""b" adds a, then one quote,
                // then b.
                block.appendCell({});
                for (;;) {
                    const char* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
                    if (!quote) { // unclosed: the rest is the cell's
                        block.extendLastCell({p, static_cast<std::size_t>(end - p)});
                        p = end;
                        break;
                    }
                    block.extendLastCell({p, static_cast<std::size_t>(quote - p)});
                    p = quote + 1;
                    if (p < end && *p == '"') {
                        block.extendLastCell("\"");
                        ++p;
                        continue;
                    }
                    break;
                }
                // Text between the closing quote and the next separator still belongs to the cell,
                // so "ab"c reads as abc.
                const char* rest = p;
                while (p < end && *p != '\t' && *p != '\n' && *p != '\r')
                    ++p;
                block.extendLastCell({rest, static_cast<std::size_t>(p - rest)});
            } else {
                const char* start = p;
                while (p < end && *p != '\t' && *p != '\n' && *p != '\r')
                    ++p;
                block.appendCell({start, static_cast<std::size_t>(p - start)});
            }
            // After a tab the loop always adds another cell, even at the end of the text: "a\t"
            // gives two cells, the second empty.
            if (p < end && *p == '\t') {
                ++p;
                continue;
            }
            break;
        }
        // CR, LF and CR LF each count as one row end.
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n')
            ++p;
    }
    return block;
}
