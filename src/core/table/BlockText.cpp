#include "table/BlockText.h"

#include "base/BothCores.h"
#include "text/TextCodec.h"

#include <array>
#include <cstring>

namespace {
constexpr int ProgressRows = 4096;

// The cell's text as UTF-8: as it is when the document stores UTF-8 and the
// bytes are valid, else read as the document's encoding reads it.
std::string_view utf8Of(std::string_view bytes, const DocumentEncoding& encoding, std::string& scratch)
{
    if ((encoding.isUtf8() || encoding.transcoded()) && isValidUtf8(bytes))
        return bytes;
    const QByteArray utf8 = encoding.decode(bytes).toUtf8();
    scratch.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    return scratch;
}

// Whether every byte is below 0x80, eight at a time.
bool isAscii(std::string_view bytes)
{
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        high |= word;
    }
    for (; i < bytes.size(); ++i)
        high |= static_cast<unsigned char>(bytes[i]);
    return (high & 0x8080808080808080ULL) == 0;
}

// Calls cell(text) for each cell of the rectangle and endRow() after each
// row. Before every ProgressRows rows it calls pace(rows done), which may
// raise WorkCancelled, or return false to stop the walk there.
template <class Pace, class Cell, class EndRow>
void forEachBlockCell(const CellTable& table, const GridRect& rect, Pace&& pace, Cell&& cell, EndRow&& endRow)
{
    std::string scratch;
    for (int r = rect.top; r <= rect.bottom; ++r) {
        if ((r - rect.top) % ProgressRows == 0 && !pace(static_cast<std::uint64_t>(r - rect.top)))
            return;
        // Most rows are ASCII throughout, which needs no look at each cell.
        const bool ascii = isAscii(table.rows().rowBytes(r));
        table.rows().forEachCell(r, rect.right + 1, [&](int c, std::string_view text) {
            if (c >= rect.left)
                cell(c, ascii ? text : utf8Of(text, table.encoding(), scratch));
        });
        endRow();
    }
}

// The text of the rectangle's rows, whole rows counted: room enough for most
// blocks, so that the result is seldom moved as it grows.
std::size_t textBytes(const CellTable& table, const GridRect& rect)
{
    std::size_t bytes = 0;
    for (int r = rect.top; r <= rect.bottom; ++r)
        bytes += table.rows().rowBytes(r).size();
    return bytes;
}

// Writes into a byte array through a pointer: room is made once per cell,
// not checked for every byte.
class Writer {
public:
    explicit Writer(std::size_t expected)
    {
        out_.resize(static_cast<qsizetype>(std::max<std::size_t>(expected, 64)));
        p_ = out_.data();
        end_ = p_ + out_.size();
    }
    void room(std::size_t n)
    {
        if (static_cast<std::size_t>(end_ - p_) < n)
            grow(n);
    }
    void put(char c) { *p_++ = c; }
    void put(std::string_view text)
    {
        // An empty view may carry a null pointer, which memcpy may not be given.
        if (text.empty())
            return;
        std::memcpy(p_, text.data(), text.size());
        p_ += text.size();
    }
    QByteArray finish()
    {
        out_.truncate(p_ - out_.data());
        return std::move(out_);
    }

private:
    void grow(std::size_t n)
    {
        const qsizetype used = p_ - out_.data();
        out_.resize(std::max(out_.size() * 2, used + static_cast<qsizetype>(n)));
        p_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }

    QByteArray out_;
    char* p_;
    char* end_;
};

constexpr std::array<bool, 256> charsIn(std::string_view chars)
{
    std::array<bool, 256> table{};
    for (char c : chars)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}

bool needsQuotes(std::string_view text)
{
    static constexpr auto special = charsIn("\t\"\n\r");
    for (char c : text)
        if (special[static_cast<unsigned char>(c)])
            return true;
    return false;
}

template <class Pace>
QByteArray writeTabText(const CellTable& table, const GridRect& rect, Pace&& pace)
{
    const std::size_t cells =
        std::size_t(rect.right - rect.left + 1) * std::size_t(rect.bottom - rect.top + 1);
    Writer out(textBytes(table, rect) + cells + cells / 8);
    forEachBlockCell(
        table, rect, pace,
        [&](int c, std::string_view text) {
            // A tab, the text with every quote doubled, two quotes.
            out.room(2 * text.size() + 3);
            if (c > rect.left)
                out.put('\t');
            if (!needsQuotes(text)) {
                out.put(text);
                return;
            }
            out.put('"');
            for (char ch : text) {
                if (ch == '"')
                    out.put('"');
                out.put(ch);
            }
            out.put('"');
        },
        [&] {
            out.room(1);
            out.put('\n');
        });
    return out.finish();
}

template <class Pace>
QByteArray writeHtml(const CellTable& table, const GridRect& rect, Pace&& pace)
{
    static constexpr auto special = charsIn("&<>\"\r\n");
    const std::size_t rows = std::size_t(rect.bottom - rect.top + 1);
    const std::size_t cells = std::size_t(rect.right - rect.left + 1) * rows;
    Writer out(textBytes(table, rect) * 9 / 8 + cells * 9 + rows * 10 + 128);
    out.room(64);
    out.put("<html><head><meta charset=\"utf-8\"></head><body><table>\n");
    bool rowOpen = false;
    forEachBlockCell(
        table, rect, pace,
        [&](int, std::string_view text) {
            // "&quot;" is the longest a byte becomes.
            out.room(6 * text.size() + 13);
            if (!rowOpen) {
                out.put("<tr>");
                rowOpen = true;
            }
            out.put("<td>");
            // Runs of plain characters go in whole.
            std::size_t run = 0;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (!special[static_cast<unsigned char>(text[i])])
                    continue;
                out.put(text.substr(run, i - run));
                switch (text[i]) {
                case '&':
                    out.put("&amp;");
                    break;
                case '<':
                    out.put("&lt;");
                    break;
                case '>':
                    out.put("&gt;");
                    break;
                case '"':
                    out.put("&quot;");
                    break;
                default:
                    out.put("<br>");
                    // CR LF is one line break.
                    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                        ++i;
                }
                run = i + 1;
            }
            out.put(text.substr(run));
            out.put("</td>");
        },
        [&] {
            out.room(6);
            out.put("</tr>\n");
            rowOpen = false;
        });
    out.room(32);
    out.put("</table></body></html>\n");
    return out.finish();
}

std::uint64_t rowsOf(const GridRect& rect) { return static_cast<std::uint64_t>(rect.bottom - rect.top + 1); }
} // namespace

QByteArray blockToTabText(const CellTable& table, const GridRect& rect, WorkProgress& progress)
{
    progress.setTotal(rowsOf(rect));
    return writeTabText(table, rect, [&](std::uint64_t done) {
        progress.reach(done);
        return true;
    });
}

QByteArray blockToHtml(const CellTable& table, const GridRect& rect, WorkProgress& progress)
{
    progress.setTotal(rowsOf(rect));
    return writeHtml(table, rect, [&](std::uint64_t done) {
        progress.reach(done);
        return true;
    });
}

BlockForms blockToTabTextAndHtml(const CellTable& table, const GridRect& rect, WorkProgress& progress)
{
    // Each form counts its own rows towards a total of both; a form stops
    // when the other failed, as the call then makes nothing.
    progress.setTotal(2 * rowsOf(rect));
    BothCores cores;
    auto pace = [&](std::uint64_t& told) {
        return [&](std::uint64_t done) {
            if (cores.halfFailed())
                return false;
            progress.advance(done - told);
            told = done;
            return true;
        };
    };
    std::uint64_t textTold = 0, htmlTold = 0;
    BlockForms forms;
    const std::size_t cells = std::size_t(rect.right - rect.left + 1) * rowsOf(rect);
    cores.run(
        worthBothCores(cells, BlockFormsSplitCells),
        [&] { forms.tabText = writeTabText(table, rect, pace(textTold)); },
        [&] { forms.html = writeHtml(table, rect, pace(htmlTold)); });
    return forms;
}

CellBlock tabTextToBlock(std::string_view text, WorkProgress& progress)
{
    CellBlock block;
    progress.setTotal(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    int rows = 0;
    while (p < end) {
        if (++rows % ProgressRows == 0)
            progress.reach(static_cast<std::uint64_t>(p - text.data()));
        block.appendRow();
        // One row: cells up to a line break outside quotes.
        for (;;) {
            if (p < end && *p == '"') {
                ++p;
                block.appendCell({});
                for (;;) {
                    const char* quote =
                        static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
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
            if (p < end && *p == '\t') {
                ++p;
                continue;
            }
            break;
        }
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n')
            ++p;
    }
    return block;
}
