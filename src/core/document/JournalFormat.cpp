/*
 * Turns journal steps into bytes and back. A journal is a fixed head followed by records, each a
 * four-byte length, a four-byte checksum and a payload whose first byte is its kind; numbers are
 * stored lowest byte first. The append functions leave the checksum zero, and sealRecords must
 * fill it in before readJournal can accept the records. readJournal takes one base and then the
 * entries, and stops at the first record that is cut, damaged or unreadable. Writer and reader
 * share no table of fields, so the order of the put calls must match the order of the reads in
 * Reader's users.
 */
#include "document/JournalFormat.h"

#include <zlib.h>

#include <cstring>


namespace {
constexpr std::string_view Magic = "TabrixJ\n";
constexpr std::size_t RecordHead = 8; // length and checksum

// Lowest byte first whatever the machine's own order: the 32-bit value 0x01020304 is stored as 04
// 03 02 01, which Reader::number puts together again.
template <class Number>
void putNumber(std::string& out, Number v)
{
    char bytes[sizeof v];
    for (std::size_t i = 0; i < sizeof v; ++i)
        bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    out.append(bytes, sizeof v);
}
void putU32(std::string& out, std::uint32_t v) { putNumber(out, v); }
void putU64(std::string& out, std::uint64_t v) { putNumber(out, v); }
// Negative values pass through as their 32-bit pattern: -1 is stored as FF FF FF FF, and
// Reader::integer turns it back into -1.
void putInt(std::string& out, int v) { putU32(out, static_cast<std::uint32_t>(v)); }
void putByte(std::string& out, unsigned v) { out.push_back(static_cast<char>(v)); }
// The length goes first, so the text may hold any byte, line breaks and zeros included, with
// nothing to escape.
void putText(std::string& out, std::string_view text)
{
    putU32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}
void putQText(std::string& out, const QString& text) { putText(out, text.toUtf8().toStdString()); }
void putRect(std::string& out, const GridRect& r)
{
    putInt(out, r.left);
    putInt(out, r.top);
    putInt(out, r.right);
    putInt(out, r.bottom);
}
// Six integers, 24 bytes, in the order Reader::focus takes them.
void putFocus(std::string& out, const TableFocus& f)
{
    putInt(out, f.current.col);
    putInt(out, f.current.row);
    putRect(out, f.selection);
}
// Writes into room the caller has already made and returns the place just after it, so that calls
// can be chained.
char* placeU32(char* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        *at++ = static_cast<char>((v >> (8 * i)) & 0xFF);
    return at;
}

// A pasted block can hold many thousand cells: its bytes are counted first
// and then placed, with no append per cell.
void putBlock(std::string& out, const CellBlock& block)
{
    // Must count exactly what the second loop places. One row with the cells "a" and "bcd" takes 4
    // for the row count, 4 for the cell count, 4 + 1 and 4 + 3: 20 bytes.
    std::size_t size = 4;
    for (int r = 0; r < block.rowCount(); ++r) {
        size += 4;
        for (int c = 0; c < block.cellCount(r); ++c)
            size += 4 + block.cell(c, r).size();
    }
    const std::size_t start = out.size();
    out.resize(start + size);
    // The pointer is taken after the resize, which may have moved the buffer; nothing below makes
    // `out` grow again.
    char* at = placeU32(out.data() + start, static_cast<std::uint32_t>(block.rowCount()));
    for (int r = 0; r < block.rowCount(); ++r) {
        at = placeU32(at, static_cast<std::uint32_t>(block.cellCount(r)));
        for (int c = 0; c < block.cellCount(r); ++c) {
            const std::string_view text = block.cell(c, r);
            at = placeU32(at, static_cast<std::uint32_t>(text.size()));
            std::memcpy(at, text.data(), text.size());
            at += text.size();
        }
    }
}

// A payload that ends too soon, or holds a count beyond its bytes.
struct BadRecord {};

// Walks a payload from front to back, with at_ never beyond its end. The texts it returns are
// views into the caller's bytes, so they must be copied if they are to outlive them. Every read
// goes through take, which throws BadRecord rather than pass the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::string_view take(std::size_t n)
    {
        // Compared with what is left instead of adding n to at_, so that a huge length cannot wrap
        // round and pass.
        if (n > bytes_.size() - at_)
            throw BadRecord{};
        std::string_view part = bytes_.substr(at_, n);
        at_ += n;
        return part;
    }
    std::uint64_t number(int size)
    {
        std::string_view b = take(static_cast<std::size_t>(size));
        std::uint64_t v = 0;
        // Goes from the last byte to the first, since the highest byte is stored last.
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
        return v;
    }
    std::uint32_t u32() { return static_cast<std::uint32_t>(number(4)); }
    int integer() { return static_cast<int>(u32()); }
    unsigned byte() { return static_cast<unsigned>(number(1)); }
    // A count of items each at least `least` bytes long.
    std::size_t count(std::size_t least)
    {
        const std::size_t n = u32();
        // Checked before an item is read: a count of 1000 cells of at least 12 bytes each, with
        // 100 bytes left, fails here and not after a long loop.
        if (n * least > bytes_.size() - at_)
            throw BadRecord{};
        return n;
    }
    std::string_view text() { return take(u32()); }
    QString qtext()
    {
        std::string_view t = text();
        return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    GridRect rect()
    {
        GridRect r;
        r.left = integer();
        r.top = integer();
        r.right = integer();
        r.bottom = integer();
        return r;
    }
    TableFocus focus()
    {
        TableFocus f;
        f.current.col = integer();
        f.current.row = integer();
        f.selection = rect();
        return f;
    }
    CellBlock block()
    {
        CellBlock block;
        // Each row needs at least the 4 bytes of its cell count, and each cell the 4 of its
        // length. A row without cells is still appended, so the row numbers stay as they were
        // written.
        for (std::size_t r = count(4); r > 0; --r) {
            block.appendRow();
            for (std::size_t c = count(4); c > 0; --c)
                block.appendCell(text());
        }
        return block;
    }
    // readJournal asks this after each record: bytes left over mean a layout other than the one
    // just read.
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Covers the payload only. A damaged length is noticed because the sum is then taken over the
// wrong stretch, or because the length runs past the end.
std::uint32_t checksum(std::string_view payload)
{
    return static_cast<std::uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size())));
}

// Writes the payload that `fill` appends as one record.
template <class Fill>
void appendRecord(std::string& out, Fill fill)
{
    // Kept as an offset, not a pointer, since `fill` may make `out` move. `fill` has to append to
    // this same `out`: an Undo adds one byte, which gives a length of 1 and a record of 9 bytes.
    const std::size_t start = out.size();
    out.append(RecordHead, '\0');
    fill();
    placeU32(out.data() + start, static_cast<std::uint32_t>(out.size() - start - RecordHead));
}

// The kind byte has been taken by readJournal already. The fields come in the order appendBase
// puts them.
JournalBase readBase(Reader& in)
{
    JournalBase base;
    base.file.path = std::string(in.text());
    base.file.exists = in.byte() != 0;
    base.file.size = in.number(8);
    base.file.modifiedNs = static_cast<std::int64_t>(in.number(8));
    base.file.device = in.number(8);
    base.file.inode = in.number(8);
    base.file.digest = std::string(in.text());
    base.delimiter = static_cast<char>(in.byte());
    base.encoding = std::string(in.text());
    base.byteOrderMark = in.byte() != 0;
    base.cols = in.integer();
    base.rows = in.integer();
    base.fixedRows = in.integer();
    return base;
}

// Mirrors appendEntry. Undo and Redo are a kind byte alone, Recode and Snapshot have a layout of
// their own, and the other kinds begin with a command and a focus.
JournalEntry readEntry(Reader& in, JournalKind kind)
{
    JournalEntry e;
    e.kind = kind;
    if (kind == JournalKind::Undo || kind == JournalKind::Redo)
        return e;
    if (kind == JournalKind::Recode) {
        e.after = std::string(in.text());
        e.count = in.integer();
        return e;
    }
    if (kind == JournalKind::Snapshot) {
        e.rect = in.rect();
        e.focus = in.focus();
        e.block = in.block();
        return e;
    }
    e.command = static_cast<TableCommand>(in.byte());
    e.focus = in.focus();
    switch (kind) {
    case JournalKind::Cell:
        e.at.col = in.integer();
        e.at.row = in.integer();
        e.before = std::string(in.text());
        e.after = std::string(in.text());
        break;
    case JournalKind::Count:
        e.count = in.integer();
        break;
    case JournalKind::Lines:
        e.at.row = in.integer();
        e.count = in.integer();
        break;
    case JournalKind::Paste:
        e.at.col = in.integer();
        e.at.row = in.integer();
        e.block = in.block();
        break;
    case JournalKind::Clear:
        e.rect = in.rect();
        break;
    case JournalKind::Sort:
        e.count = in.integer();
        e.sort.column = in.integer();
        e.sort.options.descending = in.byte() != 0;
        e.sort.options.numbersByValue = in.byte() != 0;
        break;
    case JournalKind::Order:
    case JournalKind::RowRuns:
        // The number in `count` is a value of its own; the length of the list follows it
        // separately.
        e.count = in.integer();
        for (std::size_t n = in.count(4); n > 0; --n)
            e.order.push_back(in.integer());
        break;
    case JournalKind::ReplaceAll:
        e.replace.text = in.qtext();
        e.replace.replacement = in.qtext();
        e.replace.options.matchCase = in.byte() != 0;
        e.replace.options.wholeCell = in.byte() != 0;
        e.replace.options.regularExpression = in.byte() != 0;
        e.replace.area = in.rect();
        break;
    case JournalKind::Cells:
        // A cell takes at least 12 bytes: 4 each for column, row and text length.
        for (std::size_t n = in.count(12); n > 0; --n) {
            GridCoord cell;
            cell.col = in.integer();
            cell.row = in.integer();
            e.cells.add(cell, in.text());
        }
        break;
    default:
        // A second base ends here too, as does a kind byte with no case above.
        throw BadRecord{};
    }
    return e;
}
} // namespace

// Expects whole records from byte 0 on, without the journal head, as the append functions leave
// them. Only the checksum fields change, so sealing the same records twice gives the same bytes.
void sealRecords(std::string& records)
{
    for (std::size_t at = 0; at + RecordHead <= records.size();) {
        const std::uint32_t length = Reader(std::string_view(records).substr(at, 4)).u32();
        placeU32(records.data() + at + 4, checksum(std::string_view(records).substr(at + RecordHead, length)));
        at += RecordHead + length;
    }
}

// 12 bytes: the 8 of Magic and the version. readJournal compares all of them, so a journal of
// another version reads as one without a base.
std::string journalHead()
{
    std::string head(Magic);
    putU32(head, JournalVersion);
    return head;
}

void appendBase(std::string& out, const JournalBase& base)
{
    appendRecord(out, [&] {
        putByte(out, static_cast<unsigned>(JournalKind::Base));
        putText(out, base.file.path);
        putByte(out, base.file.exists ? 1 : 0);
        putU64(out, base.file.size);
        putU64(out, static_cast<std::uint64_t>(base.file.modifiedNs));
        putU64(out, base.file.device);
        putU64(out, base.file.inode);
        putText(out, base.file.digest);
        putByte(out, static_cast<unsigned char>(base.delimiter));
        putText(out, base.encoding);
        putByte(out, base.byteOrderMark ? 1 : 0);
        putInt(out, base.cols);
        putInt(out, base.rows);
        putInt(out, base.fixedRows);
    });
}

void appendCellEdit(std::string& out, TableCommand command, const TableFocus& focus, GridCoord at,
                    std::string_view before, std::string_view after)
{
    appendRecord(out, [&] {
        putByte(out, static_cast<unsigned>(JournalKind::Cell));
        putByte(out, static_cast<unsigned>(command));
        putFocus(out, focus);
        putInt(out, at.col);
        putInt(out, at.row);
        putText(out, before);
        putText(out, after);
    });
}

// The part of a Paste payload ahead of its block: kind, command, focus and target cell, 34 bytes
// in all. It must agree with what readEntry takes for a Paste before it reads the block.
std::string pasteHead(const TableFocus& focus, GridCoord at)
{
    std::string head;
    putByte(head, static_cast<unsigned>(JournalKind::Paste));
    putByte(head, static_cast<unsigned>(TableCommand::Paste));
    putFocus(head, focus);
    putInt(head, at.col);
    putInt(head, at.row);
    return head;
}

void appendPaste(std::string& out, std::string_view head, const CellBlock& block)
{
    appendRecord(out, [&] {
        out.append(head);
        putBlock(out, block);
    });
}

void appendEntry(std::string& out, const JournalEntry& e)
{
    // Paste and Cell go through their own functions, so that each layout is written in one place.
    // A Paste gets TableCommand::Paste from pasteHead, not e.command.
    if (e.kind == JournalKind::Paste) {
        appendPaste(out, pasteHead(e.focus, e.at), e.block);
        return;
    }
    if (e.kind == JournalKind::Cell) {
        appendCellEdit(out, e.command, e.focus, e.at, e.before, e.after);
        return;
    }
    appendRecord(out, [&] {
        putByte(out, static_cast<unsigned>(e.kind));
        // This leaves only the lambda; appendRecord still goes on to fill in the length.
        if (e.kind == JournalKind::Undo || e.kind == JournalKind::Redo)
            return;
        if (e.kind == JournalKind::Recode) {
            putText(out, e.after);
            putInt(out, e.count);
            return;
        }
        if (e.kind == JournalKind::Snapshot) {
            putRect(out, e.rect);
            putFocus(out, e.focus);
            putBlock(out, e.block);
            return;
        }
        putByte(out, static_cast<unsigned>(e.command));
        putFocus(out, e.focus);
        switch (e.kind) {
        case JournalKind::Count:
            putInt(out, e.count);
            break;
        case JournalKind::Lines:
            putInt(out, e.at.row);
            putInt(out, e.count);
            break;
        case JournalKind::Clear:
            putRect(out, e.rect);
            break;
        case JournalKind::Sort:
            putInt(out, e.count);
            putInt(out, e.sort.column);
            putByte(out, e.sort.options.descending ? 1 : 0);
            putByte(out, e.sort.options.numbersByValue ? 1 : 0);
            break;
        case JournalKind::Order:
        case JournalKind::RowRuns:
            putInt(out, e.count);
            putInt(out, static_cast<int>(e.order.size()));
            for (int index : e.order)
                putInt(out, index);
            break;
        case JournalKind::ReplaceAll:
            putQText(out, e.replace.text);
            putQText(out, e.replace.replacement);
            putByte(out, e.replace.options.matchCase ? 1 : 0);
            putByte(out, e.replace.options.wholeCell ? 1 : 0);
            putByte(out, e.replace.options.regularExpression ? 1 : 0);
            putRect(out, e.replace.area);
            break;
        case JournalKind::Cells:
            putInt(out, static_cast<int>(e.cells.size()));
            for (std::size_t i = 0; i < e.cells.size(); ++i) {
                putInt(out, e.cells.cell(i).col);
                putInt(out, e.cells.cell(i).row);
                putText(out, e.cells.text(i));
            }
            break;
        // A new kind needs a case here and in readEntry, where an unlisted one throws BadRecord
        // and so ends the journal at that record.
        default:
            break;
        }
    });
}

JournalContents readJournal(std::string_view bytes)
{
    JournalContents contents;
    const std::string head = journalHead();
    if (bytes.substr(0, head.size()) != head)
        return contents;
    std::size_t at = head.size();
    // `at` never passes the end, so the subtraction cannot wrap. Fewer than 8 bytes left are the
    // start of a record that was cut.
    while (bytes.size() - at >= RecordHead) {
        Reader frame(bytes.substr(at, RecordHead));
        const std::uint32_t length = frame.u32();
        const std::uint32_t sum = frame.u32();
        // The CRC-32 of no bytes is 0, so a stretch of zero bytes would otherwise pass as empty
        // records with a right checksum.
        if (length == 0 || length > bytes.size() - at - RecordHead)
            break;
        const std::string_view payload = bytes.substr(at + RecordHead, length);
        if (checksum(payload) != sum)
            break;
        // A record whose checksum holds but whose payload does not read is
        // of no version this program knows: it ends the journal as a cut does.
        try {
            Reader in(payload);
            const auto kind = static_cast<JournalKind>(in.byte());
            // The first record has to be the base, since the entries are steps that start from it;
            // without one nothing further is read.
            if (!contents.base) {
                if (kind != JournalKind::Base)
                    break;
                JournalBase base = readBase(in);
                if (!in.atEnd())
                    break;
                contents.base = std::move(base);
            } else {
                JournalEntry entry = readEntry(in, kind);
                if (!in.atEnd())
                    break;
                contents.entries.push_back(std::move(entry));
            }
        } catch (const BadRecord&) {
            // Like the breaks above, this leaves the loop with `at` still at the start of the
            // refused record, so that record counts as cut.
            break;
        }
        at += RecordHead + length;
    }
    if (!contents.base)
        contents.entries.clear();
    // With a head of 12 bytes, a base record of 100 and 30 bytes of a broken one, `at` stops at
    // 112 of 142 and cutBytes is 30. Whole records after a broken one are counted as cut as well.
    contents.cutBytes = bytes.size() - at;
    return contents;
}
