#pragma once

#include "csv/ByteScan.h"
#include "files/ByteStream.h"
#include "table/RowStore.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Ends every line that a document writes.
inline constexpr std::string_view CsvLineEnding = "\r\n";

// Reads lenient delimited text and reports every field through OnCell.
//
// The reader works with one byte of look-ahead (CurrentChar) and decides the
// end of input by the stream's size alone; a NUL byte is ordinary text. It
// never rejects input: every byte sequence yields fields.
//
// The bytes come from a buffer that is refilled from the stream; a field lies
// in that buffer as it was read (quotes undoubled in place), so CellText is a
// view that stays valid only while OnCell runs.
class TCSVParser {
public:
    using CellEvent = std::function<void(TCSVParser& sender)>;

    char QuoteChar = '"';
    char Delimiter = ';';
    // Fired once for every field read, with CellText complete.
    CellEvent OnCell;
    // When set, a field that the buffer must be refilled within goes out in
    // parts instead of growing the buffer: before each refill, CellText holds
    // the field's text read so far, and the next part or OnCell holds the
    // text after it. A reader that keeps fields whole then costs one copy of
    // a field of any length, and the buffer stays at the read size.
    CellEvent OnCellPart;
    // For a reader that shares its input with one reading from a later row
    // on: at the first row that starts at or past StopNear, OnStop is asked
    // with that row's offset in the stream, once, and the parse ends there
    // when it answers true. RowIndex is then the number of rows before it.
    std::int64_t StopNear = 0;
    std::function<bool(std::int64_t rowStart)> OnStop;
    // The most rows, and fields in a row, that the indexes count; a text with
    // more raises TableTooLarge. Tests make them small.
    int MaxRows = MaxIndex;
    int MaxFields = MaxIndex;
    static constexpr int MaxIndex = 0x7FFFFFFE;

    // Reads the whole stream from its beginning.
    void Parse(InputStream& stream);

    // The stream of the last Parse; not owned, and not used after Parse returns.
    InputStream* Stream() const { return stream_; }
    bool AtEnd() const { return atEnd_; }
    // The byte read last; NUL once AtEnd holds.
    char CurrentChar() const { return atEnd_ ? '\0' : *cur_; }
    // The input line being read and the field within it, from 0.
    int RowIndex() const { return rowIndex_; }
    int ColIndex() const { return colIndex_; }
    std::string_view CellText() const
    {
        return {fieldStart_, static_cast<std::size_t>(textEnd_ - fieldStart_)};
    }

    // Bytes asked of the stream per read (at least 1). Tests make it tiny so
    // that fields, quotes and line ends straddle refills.
    void setReadSize(std::size_t bytes) { readSize_ = bytes > 0 ? bytes : 1; }

private:
    // Offset in the stream of the look-ahead byte.
    std::int64_t Position() const { return size_ - remaining_ - (end_ - cur_); }
    bool IsLineEnd() const { return !atEnd_ && (*cur_ == '\r' || *cur_ == '\n'); }
    void ReadChar()
    {
        if (!atEnd_ && ++cur_ == end_)
            refill();
    }
    void ParseRow();
    void SkipLineEnd();
    void SkipDelimiter();
    void ParseField();
    void ParsePlainField();
    void ReadToFieldEnd();
    void ParseQuotedField();

    // Precondition: every byte of the buffer is consumed (cur_ == end_).
    // Keeps the text of the field being read (or hands it to OnCellPart) and
    // reads on after it, or sets AtEnd when the stream's size is reached.
    void refill();
    // Moves [from, to) to the end of the field's text.
    void appendText(const char* from, const char* to)
    {
        if (textEnd_ != from)
            std::memmove(textEnd_, from, static_cast<std::size_t>(to - from));
        textEnd_ += to - from;
    }

    InputStream* stream_ = nullptr;
    bool atEnd_ = true;
    int rowIndex_ = 0;
    int colIndex_ = 0;
    std::size_t readSize_ = 1 << 20;

    // The buffer holds `capacity_` bytes and then `Slack` sentinel line feeds
    // from end_ on, so that a plain run is scanned a word at a time with no
    // bounds test.
    static constexpr std::size_t Slack = 8;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::int64_t size_ = 0;
    std::int64_t remaining_ = 0; // bytes of the stream not yet read
    char* cur_ = nullptr;        // the look-ahead byte, unless AtEnd
    char* end_ = nullptr;        // end of the bytes read
    // The field's text so far: [fieldStart_, textEnd_), textEnd_ <= cur_.
    // Outside a field the two are equal.
    char* fieldStart_ = nullptr;
    char* textEnd_ = nullptr;
    // Delimiter in every byte of a word.
    std::uint64_t delimiters_ = 0;
};

// A light handle on one cell of a document; valid while its row exists.
class TCSVCell {
public:
    TCSVCell(RowStore& rows, int row, int col) : rows_(&rows), row_(row), col_(col) {}
    std::string_view Text() const { return rows_->cell(col_, row_); }
    void SetText(std::string_view text);

private:
    RowStore* rows_;
    int row_;
    int col_;
};

// A light handle on one row of a document; valid while the document lives.
class TCSVRow {
public:
    TCSVRow(RowStore& rows, int row) : rows_(&rows), row_(row) {}
    int CellCount() const { return rows_->cellCount(row_); }
    // Empty when the index is below 0 or not below CellCount.
    std::string_view GetCellText(int index) const { return rows_->cell(index, row_); }
    // Fills the gap up to the index with empty cells, then sets the text.
    void SetCellText(int index, std::string_view text);
    void AddCell(std::string_view text);
    TCSVCell Items(int index) const { return TCSVCell(*rows_, row_, index); }

private:
    RowStore* rows_;
    int row_;
};

// Rows of byte-string cells read from or written as delimited text. Rows may
// differ in length and may have no cells; a cell or row that does not exist
// reads as empty text. Every byte value survives, NUL included.
class TCSVDocument {
public:
    TCSVDocument();
    TCSVDocument(const TCSVDocument&) = delete;
    TCSVDocument& operator=(const TCSVDocument&) = delete;

    char Delimiter = ';';
    char QuoteChar = '"';
    // Written after every row.
    const std::string LineEnding{CsvLineEnding};
    // Rows that a load makes room for at once, so that the row list need
    // not grow on the way; address space only until rows fill it.
    int RowsExpected = 0;

    TCSVParser& Parser() { return parser_; }
    TCSVRow Rows(int index) { return TCSVRow(rows_, index); }

    int RowCount() const { return rows_.rowCount(); }
    // 0 when the row does not exist, a negative index included.
    int ColCount(int row) const { return rows_.cellCount(row); }
    // Empty when the row or the cell does not exist; valid until the row changes.
    std::string_view Cells(int col, int row) const { return rows_.cell(col, row); }
    // Appends rows without cells, then empty cells on that row, up to the
    // indexes; no other row changes. A negative index is refused with the
    // list's index error.
    void SetCells(int col, int row, std::string_view text);
    void AddRow(std::string_view text);

    // The document is unchanged when the file cannot be opened.
    void LoadFromFile(const std::string& path);
    // Replaces every row by the fields read from the stream's beginning.
    // When the stream fails, the rows read until then stay.
    void LoadFromStream(InputStream& stream);
    // Replaces the file whole or not at all.
    void SaveToFile(const std::string& path);
    // Writes at the stream's position: one line per row, each ended by
    // LineEnding, each field quoted only where QuoteField says.
    void SaveToStream(OutputStream& stream);

    void SyncParser();
    void HandleCell(TCSVParser& sender);

    // Takes fresh memory for rows from the same supply as `other`: for two
    // documents loaded at once on two threads.
    void ShareBlocks(TCSVDocument& other) { rows_.shareSupply(other.rows_); }

    // Hands the rows over without copying them; the document is left empty.
    RowStore takeRows() { return std::move(rows_); }

private:
    RowStore rows_;
    TCSVParser parser_;
};

// Writes fields as delimited text through a buffer, quoting as QuoteField
// does. Bytes reach the stream through flush(), which the owner calls once
// the text is complete; an unflushed writer drops its buffer.
class CsvWriter {
public:
    CsvWriter(OutputStream& out, char quoteChar, char delimiter, std::string_view lineEnding);
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    void field(std::string_view text)
    {
        if (needsQuoting(text))
            quoted(text);
        else
            bytes(text);
    }
    // A field already known to need no quotes.
    void plainField(std::string_view text) { bytes(text); }
    void delimiter() { put(delimiter_); }
    void endLine() { bytes(lineEnding_); }
    // Row `r` of `rows` as one line: `count` fields (cells the row lacks are
    // empty), each quoted where it needs, then the line end. Every writer of
    // rows goes through here, so what the tests check is what Save writes.
    // `quoteFirst` quotes the first field whatever it holds, `quoteAll`
    // every field.
    void row(const RowStore& rows, int r, int count, bool quoteFirst = false, bool quoteAll = false,
             bool endLine = true);
    void flush();

    // True when the text holds CR, LF, the delimiter or the quote. Checking
    // several fields' bytes at once tells whether any of them needs quotes.
    bool needsQuoting(std::string_view text) const
    {
        using namespace bytescan;
        static constexpr Word CRs = spread('\r'), LFs = spread('\n');
        const char* p = text.data();
        const char* end = p + text.size();
        for (; end - p >= 8; p += 8) {
            Word w = load(p);
            if (matches(w, CRs) | matches(w, LFs) | matches(w, delimiters_) | matches(w, quotes_))
                return true;
        }
        for (; p != end; ++p)
            if (*p == '\r' || *p == '\n' || *p == delimiter_ || *p == quote_)
                return true;
        return false;
    }

private:
    void quoted(std::string_view text);
    void put(char c)
    {
        if (used_ == Capacity)
            flush();
        buffer_[used_++] = c;
    }
    void bytes(std::string_view text)
    {
        if (text.size() > Capacity - used_) {
            bytesThroughFlush(text);
            return;
        }
        copy(buffer_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void bytesThroughFlush(std::string_view text);
    // Most fields are short: fixed-size copies that may overlap beat a call.
    static void copy(char* to, const char* from, std::size_t n)
    {
        if (n > 32) {
            std::memcpy(to, from, n);
        } else if (n > 16) {
            std::memcpy(to, from, 16);
            std::memcpy(to + n - 16, from + n - 16, 16);
        } else if (n >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                to[i] = from[i];
        }
    }

    static constexpr std::size_t Capacity = 1 << 18;

    OutputStream& out_;
    char quote_;
    char delimiter_;
    std::string lineEnding_;
    std::uint64_t quotes_;     // the quote in every byte of a word
    std::uint64_t delimiters_; // the delimiter in every byte of a word
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

// The form in which a text stands in the output: quoted, with its quote
// characters doubled, when it holds CR, LF, the delimiter or the quote
// character; otherwise unchanged (an empty text included).
std::string QuoteField(std::string_view text, char quoteChar, char delimiter);
// Writes all bytes of the text; nothing when it is empty or there is no stream.
void WriteText(std::string_view text, OutputStream* stream);
