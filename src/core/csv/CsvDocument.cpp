#include "csv/CsvDocument.h"

#include "base/TabrixError.h"
#include "csv/ByteScan.h"

#include <algorithm>
#include <cerrno>

namespace {
void checkIndex(int index)
{
    if (index < 0)
        throw TabrixError("List index out of bounds (" + std::to_string(index) + ")");
}
} // namespace

// ---- Reading ----

void TCSVParser::Parse(InputStream& stream)
{
    stream_ = &stream;
    stream.seek(0);
    size_ = remaining_ = stream.size();
    delimiters_ = bytescan::spread(Delimiter);

    // A small stream needs no more buffer than its own size.
    capacity_ = static_cast<std::size_t>(std::clamp<std::int64_t>(remaining_, 1, readSize_));
    buffer_.reset(new char[capacity_ + Slack]);
    cur_ = end_ = fieldStart_ = textEnd_ = buffer_.get();
    rowIndex_ = 0;
    colIndex_ = 0;
    atEnd_ = false;
    refill();
    std::int64_t stopNear = OnStop ? StopNear : INT64_MAX;
    while (!atEnd_) {
        if (Position() >= stopNear) {
            stopNear = INT64_MAX;
            if (OnStop(Position()))
                break;
        }
        if (rowIndex_ >= MaxRows)
            throw TableTooLarge{};
        ParseRow();
        ++rowIndex_;
    }
    // Nothing refers to the buffer once the last field has been reported.
    buffer_.reset();
    capacity_ = 0;
    cur_ = end_ = fieldStart_ = textEnd_ = nullptr;
}

void TCSVParser::refill()
{
    if (remaining_ <= 0) {
        atEnd_ = true;
        return;
    }
    if (OnCellPart && textEnd_ != fieldStart_) {
        OnCellPart(*this);
        fieldStart_ = textEnd_;
    }
    std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(readSize_, remaining_));
    std::size_t kept = static_cast<std::size_t>(textEnd_ - fieldStart_);
    char* base = buffer_.get();
    if (static_cast<std::size_t>(base + capacity_ - textEnd_) < want) {
        // Moving the kept text to the front is cheap only while it fills at
        // most half the buffer; otherwise the buffer doubles, so a field of
        // any length costs linear time.
        if (2 * kept <= capacity_ && kept + want <= capacity_) {
            std::memmove(base, fieldStart_, kept);
        } else {
            std::size_t grown = std::max(2 * capacity_, kept + want);
            std::unique_ptr<char[]> bigger(new char[grown + Slack]);
            std::memcpy(bigger.get(), fieldStart_, kept);
            buffer_ = std::move(bigger);
            capacity_ = grown;
            base = buffer_.get();
        }
        fieldStart_ = base;
        textEnd_ = base + kept;
    }
    std::size_t got = stream_->read(textEnd_, want);
    // The size promised more bytes than the stream gives.
    if (got == 0)
        throw TabrixError::streamRead();
    remaining_ -= static_cast<std::int64_t>(got);
    cur_ = textEnd_;
    end_ = textEnd_ + got;
    std::memset(end_, '\n', Slack);
}

inline void TCSVParser::SkipLineEnd()
{
    // CR, LF and CR LF each end one line; LF CR ends two.
    if (!atEnd_ && *cur_ == '\r')
        ReadChar();
    if (!atEnd_ && *cur_ == '\n')
        ReadChar();
}

inline void TCSVParser::SkipDelimiter()
{
    if (!atEnd_ && *cur_ == Delimiter)
        ReadChar();
}

inline void TCSVParser::ReadToFieldEnd()
{
    using namespace bytescan;
    static constexpr Word CRs = spread('\r'), LFs = spread('\n');
    while (!atEnd_) {
        // The sentinel line feeds at end_ stop the scan at the buffer's end.
        char* p = cur_;
        for (;;) {
            Word word = load(p);
            Word marks = matches(word, delimiters_) | matches(word, CRs) | matches(word, LFs);
            if (marks) {
                p += firstMarked(marks);
                break;
            }
            p += sizeof word;
        }
        appendText(cur_, p);
        cur_ = p;
        if (p != end_)
            return;
        refill();
    }
}

inline void TCSVParser::ParsePlainField()
{
    fieldStart_ = textEnd_ = cur_;
    ReadToFieldEnd();
}

void TCSVParser::ParseQuotedField()
{
    ReadChar(); // the opening quote
    fieldStart_ = textEnd_ = cur_;
    while (!atEnd_) {
        // Delimiters, CR and LF are text here: only a quote ends the run.
        auto* quote = static_cast<char*>(std::memchr(cur_, QuoteChar, end_ - cur_));
        if (!quote) {
            appendText(cur_, end_);
            cur_ = end_;
            refill();
            continue;
        }
        appendText(cur_, quote);
        cur_ = quote;
        ReadChar(); // the quote: a closing one, or the first of a doubled pair
        if (atEnd_)
            return;
        if (*cur_ != QuoteChar) {
            // Whatever stands between the closing quote and the field's end
            // belongs to the same text; quotes there are ordinary.
            ReadToFieldEnd();
            return;
        }
        *textEnd_++ = QuoteChar; // "" stands for one "
        ReadChar();
    }
}

inline void TCSVParser::ParseField()
{
    if (!atEnd_ && *cur_ == QuoteChar)
        ParseQuotedField();
    else
        ParsePlainField();
    if (OnCell)
        OnCell(*this);
    // The text has been delivered; a refill need not keep it.
    fieldStart_ = textEnd_;
}

void TCSVParser::ParseRow()
{
    colIndex_ = 0;
    if (!IsLineEnd() && !atEnd_) {
        ParseField();
        ++colIndex_;
    }
    while (!IsLineEnd() && !atEnd_) {
        if (colIndex_ >= MaxFields)
            throw TableTooLarge{};
        SkipDelimiter();
        ParseField();
        ++colIndex_;
    }
    SkipLineEnd();
}

// ---- Document ----

void TCSVCell::SetText(std::string_view text)
{
    checkIndex(row_);
    checkIndex(col_);
    rows_->setCell(col_, row_, text);
}

void TCSVRow::SetCellText(int index, std::string_view text)
{
    checkIndex(row_);
    checkIndex(index);
    rows_->setCell(index, row_, text);
}

void TCSVRow::AddCell(std::string_view text)
{
    checkIndex(row_);
    rows_->setCell(rows_->cellCount(row_), row_, text);
}

TCSVDocument::TCSVDocument()
{
    SyncParser();
    parser_.OnCell = [this](TCSVParser& sender) { HandleCell(sender); };
    // A long field goes straight into the rows, so it is held once, not
    // also whole in the parser's buffer.
    parser_.OnCellPart = [this](TCSVParser& sender) {
        rows_.appendCellPart(sender.ColIndex(), sender.RowIndex(), sender.CellText());
    };
}

void TCSVDocument::SetCells(int col, int row, std::string_view text)
{
    checkIndex(row);
    checkIndex(col);
    rows_.setCell(col, row, text);
}

void TCSVDocument::AddRow(std::string_view text) { rows_.appendRow(text); }

void TCSVDocument::SyncParser()
{
    parser_.Delimiter = Delimiter;
    parser_.QuoteChar = QuoteChar;
}

void TCSVDocument::HandleCell(TCSVParser& sender)
{
    // Fields arrive in order, so this appends to the last row, or first
    // appends the rows up to a line's first field.
    rows_.setCell(sender.ColIndex(), sender.RowIndex(), sender.CellText());
}

void TCSVDocument::LoadFromFile(const std::string& path)
{
    FileInputStream file(path); // may fail: the rows are kept until it is open
    try {
        LoadFromStream(file);
    } catch (const TableTooLarge&) {
        throw TabrixError::cannotOpen(path, EFBIG);
    }
}

void TCSVDocument::LoadFromStream(InputStream& stream)
{
    rows_.clear();
    rows_.reserveRows(RowsExpected);
    SyncParser();
    // Below this the memory is cleared faster than a thread starts.
    constexpr std::int64_t LargeFill = std::int64_t{16} << 20;
    struct FillScope {
        RowStore& rows;
        bool large;
        FillScope(RowStore& r, bool l) : rows(r), large(l)
        {
            if (large)
                rows.beginLargeFill();
        }
        // A read that stops within a field keeps the rows before it, but
        // not the part of the field read so far.
        ~FillScope()
        {
            rows.dropCellPart();
            if (large)
                rows.endLargeFill();
        }
    } scope(rows_, stream.size() >= LargeFill);
    parser_.Parse(stream);
}

// ---- Writing ----

void TCSVDocument::SaveToFile(const std::string& path)
{
    SafeFileOutputStream file(path);
    SaveToStream(file);
    file.commit();
}

void TCSVDocument::SaveToStream(OutputStream& stream)
{
    CsvWriter writer(stream, QuoteChar, Delimiter, LineEnding);
    for (int r = 0; r < RowCount(); ++r)
        writer.row(rows_, r, ColCount(r));
    writer.flush();
}

void CsvWriter::row(const RowStore& rows, int r, int count, bool quoteFirst, bool quoteAll, bool endLine)
{
    // Most rows hold nothing to quote; one look at all their bytes tells.
    const bool plain = !quoteFirst && !quoteAll && !needsQuoting(rows.rowBytes(r));
    rows.forEachCell(r, count, [&](int c, std::string_view text) {
        if (c > 0)
            delimiter();
        if ((c == 0 && quoteFirst) || quoteAll)
            quoted(text);
        else if (plain)
            plainField(text);
        else
            field(text);
    });
    if (endLine)
        this->endLine();
}

CsvWriter::CsvWriter(OutputStream& out, char quoteChar, char delimiter, std::string_view lineEnding)
    : out_(out), quote_(quoteChar), delimiter_(delimiter), lineEnding_(lineEnding),
      quotes_(bytescan::spread(quoteChar)), delimiters_(bytescan::spread(delimiter)),
      buffer_(new char[Capacity])
{
}

void CsvWriter::bytesThroughFlush(std::string_view text)
{
    flush();
    // Too big to be worth buffering: straight through.
    if (text.size() >= Capacity) {
        WriteText(text, &out_);
        return;
    }
    std::memcpy(buffer_.get(), text.data(), text.size());
    used_ = text.size();
}

void CsvWriter::quoted(std::string_view text)
{
    put(quote_);
    for (;;) {
        auto q = text.find(quote_);
        if (q == std::string_view::npos)
            break;
        bytes(text.substr(0, q + 1));
        put(quote_); // save " as ""
        text.remove_prefix(q + 1);
    }
    bytes(text);
    put(quote_);
}

void CsvWriter::flush()
{
    std::size_t n = used_;
    used_ = 0; // a failed write must not be retried with the same bytes
    WriteText({buffer_.get(), n}, &out_);
}

std::string QuoteField(std::string_view text, char quoteChar, char delimiter)
{
    MemoryOutputStream out;
    CsvWriter writer(out, quoteChar, delimiter, {});
    writer.field(text);
    writer.flush();
    return out.bytes();
}

void WriteText(std::string_view text, OutputStream* stream)
{
    if (stream && !text.empty())
        stream->write(text.data(), text.size());
}
