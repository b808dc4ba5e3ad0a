#include "csv/RowIndex.h"

#include "base/BothCores.h"
#include "base/TabrixError.h"
#include "csv/ByteScan.h"
#include "csv/CsvDocument.h"
#include "text/Transcoding.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {
constexpr char Quote = '"';
// Progress is told, and a cancel seen, after this many bytes.
constexpr std::size_t ProgressStep = std::size_t{4} << 20;
// Bytes that arrive are landed in whole, aligned runs of this many, as far
// as the part's own bytes go.
constexpr std::size_t LandBlock = std::size_t{2} << 20;
// The widest row is kept for each run of this many rows of a part, so that
// where the first core takes over some of the second's rows, the widths of
// the rest stand without a look at each row.
constexpr std::size_t WidthBlock = 4096;

// Where the reading stands between two bytes. A row begins in FieldStart.
enum class State : std::uint8_t {
    FieldStart, // a quote here opens a quoted field
    Plain,      // within a field that is not quoted, or after its closing quote
    Quoted,     // within a quoted field
    QuoteSeen,  // after a quote in a quoted field: it closes it unless a quote follows
    AfterCr,    // after the CR of a line break, which an LF may complete
};

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// One part of the text read from a byte on in a known or assumed state,
// noting the rows that begin in it.
class Part {
public:
    Part(std::string_view text, char delimiter, std::uint64_t* starts, State state)
        : text_(text), delimiter_(delimiter), delimiterWord_(bytescan::spread(delimiter)), starts_(starts),
          state_(state)
    {
    }

    // The part's own bytes, [from, limit), arrive through `land` as it reads.
    void landing(const RowIndex::Land& land, std::size_t from, std::size_t limit)
    {
        land_ = &land;
        landed_ = from;
        landLimit_ = limit;
        unlanded_ = limit;
    }

    // Lands the part's own bytes up to `through` and the one after it, by
    // which a row that begins at `through` is told to have cells or none.
    void arrive(std::size_t through)
    {
        if (!land_)
            return;
        const std::size_t until = std::min(landLimit_, (through + 1 + LandBlock - 1) / LandBlock * LandBlock);
        if (until > landed_) {
            (*land_)(landed_, until);
            landed_ = until;
        }
    }

    // For the part that holds the text's start, where the first row begins.
    void beginText()
    {
        if (!text_.empty())
            newRow(0, [](std::uint64_t) { return false; });
    }

    // Reads bytes [at, to). After each row start that it notes, `stop` is
    // asked whether to end there; true when it did. With a check, the bytes
    // from `checkFrom` on are fed to it too, while they are in the cache.
    template <class Stop>
    bool read(std::size_t at, std::size_t to, WorkProgress& progress, Stop&& stop, Utf8Check* check = nullptr,
              std::size_t checkFrom = 0)
    {
        while (at < to) {
            const std::size_t end = std::min(to, at + ProgressStep);
            arrive(end);
            if (readSpan(at, end, stop))
                return true;
            if (check && end > checkFrom) {
                const std::size_t from = std::max(at, checkFrom);
                check->feed(text_.substr(from, end - from));
            }
            progress.advance(end - at);
            at = end;
        }
        return false;
    }

    // The text ended: the last row is complete.
    void finish() { endRow(); }

    // The later part's bytes have landed too: a row that begins where this
    // part's own bytes end, whose first byte was not looked at, is now, and
    // the part may read on past its end.
    void othersLanded()
    {
        unlanded_ = SIZE_MAX;
        if (count_ > 0 && starts_[count_ - 1] < text_.size())
            cells_ = !isLineBreak(text_[starts_[count_ - 1]]);
    }

    State state() const { return state_; }
    std::size_t count() const { return count_; }
    const std::uint64_t* starts() const { return starts_; }
    // Delimiters met before the part's first row start: they belong to the
    // row that an earlier part began.
    std::uint64_t headDelimiters() const { return headDelimiters_; }
    // The row being read, not yet ended.
    std::uint64_t openDelimiters() const { return delimiters_; }
    bool openRowHasCells() const { return cells_; }
    // The widest row among the part's rows from `row` on, `row` a multiple
    // of WidthBlock.
    std::uint64_t widestFrom(std::size_t row) const
    {
        std::uint64_t widest = 0;
        for (std::size_t b = row / WidthBlock; b < widest_.size(); ++b)
            widest = std::max(widest, widest_[b]);
        return widest;
    }

private:
    template <class Stop>
    bool newRow(std::uint64_t at, Stop&& stop)
    {
        if (at >= text_.size())
            return false; // a line break at the end begins no row
        endRow();
        starts_[count_++] = at;
        // Told again once that byte has landed, if it lies beyond the part's own.
        cells_ = at >= unlanded_ || !isLineBreak(text_[at]);
        delimiters_ = 0;
        return stop(at);
    }

    void endRow()
    {
        if (count_ == 0) {
            headDelimiters_ = delimiters_;
            return;
        }
        const std::size_t block = (count_ - 1) / WidthBlock;
        if (block >= widest_.size())
            widest_.resize(block + 1, 0);
        widest_[block] = std::max(widest_[block], cells_ ? delimiters_ + 1 : 0);
    }

    template <class Stop>
    bool readSpan(std::size_t at, std::size_t to, Stop& stop)
    {
        using namespace bytescan;
        static constexpr Word Quotes = spread(Quote), CRs = spread('\r'), LFs = spread('\n');
        const char* t = text_.data();
        while (at < to) {
            if (state_ == State::Quoted) {
                // Delimiters and line breaks are text here: only a quote matters.
                const void* quote = std::memchr(t + at, Quote, to - at);
                if (!quote)
                    return false;
                at = static_cast<std::size_t>(static_cast<const char*>(quote) - t) + 1;
                state_ = State::QuoteSeen;
                continue;
            }
            if (state_ == State::Plain || state_ == State::FieldStart) {
                // Outside quotes, runs without a quote or a line break only
                // count their delimiters.
                // The count and the state stay in registers over the run.
                std::uint64_t counted = delimiters_;
                Word lastDelimiters = state_ == State::FieldStart ? Word{1} << 63 : 0;
                while (to - at >= sizeof(Word)) {
                    const Word word = load(t + at);
                    const Word marks = matches(word, Quotes) | matches(word, CRs) | matches(word, LFs);
                    const Word delimiters = matches(word, delimiterWord_);
                    if (marks) {
                        const int first = firstMarked(marks);
                        if (first > 0) {
                            const Word before = ~Word{0} >> (64 - 8 * first);
                            counted += static_cast<std::uint64_t>(markedCount(delimiters & before));
                            lastDelimiters = delimiters << (64 - 8 * first);
                            at += static_cast<std::size_t>(first);
                        }
                        break;
                    }
                    counted += static_cast<std::uint64_t>(markedCount(delimiters));
                    lastDelimiters = delimiters;
                    at += sizeof(Word);
                }
                delimiters_ = counted;
                state_ = lastDelimiters >> 63 ? State::FieldStart : State::Plain;
                if (at >= to)
                    return false;
            }
            if (step(at, stop))
                return true;
            ++at;
        }
        return false;
    }

    // The byte at `at`, as the parser takes it in the present state.
    template <class Stop>
    bool step(std::size_t at, Stop& stop)
    {
        const char c = text_[at];
        switch (state_) {
        case State::AfterCr:
            if (c == '\n') {
                state_ = State::FieldStart;
                return newRow(at + 1, stop);
            }
            state_ = State::FieldStart;
            if (newRow(at, stop))
                return true;
            return step(at, stop);
        case State::Quoted:
            if (c == Quote)
                state_ = State::QuoteSeen;
            return false;
        case State::QuoteSeen:
            if (c == Quote) {
                state_ = State::Quoted; // "" stands for one "
                return false;
            }
            break; // what follows the closing quote reads as a plain field
        case State::FieldStart:
            if (c == Quote) {
                state_ = State::Quoted;
                return false;
            }
            break;
        case State::Plain:
            break;
        }
        // A line break comes before the delimiter, as in the parser, so a
        // delimiter that is one ends the line.
        if (c == '\r') {
            state_ = State::AfterCr;
        } else if (c == '\n') {
            state_ = State::FieldStart;
            return newRow(at + 1, stop);
        } else if (c == delimiter_) {
            ++delimiters_;
            state_ = State::FieldStart;
        } else {
            state_ = State::Plain;
        }
        return false;
    }

    std::string_view text_;
    char delimiter_;
    bytescan::Word delimiterWord_;
    std::uint64_t* starts_;
    State state_;
    std::size_t count_ = 0;
    std::uint64_t headDelimiters_ = 0;
    std::uint64_t delimiters_ = 0; // of the row being read
    bool cells_ = false;           // the row being read has a cell
    std::vector<std::uint64_t> widest_;
    const RowIndex::Land* land_ = nullptr;
    std::size_t landed_ = 0;
    std::size_t landLimit_ = 0;
    // Where the bytes that another part lands begin.
    std::size_t unlanded_ = SIZE_MAX;
};

constexpr auto neverStop = [](std::uint64_t) { return false; };

int checkedCount(std::uint64_t count)
{
    if (count > static_cast<std::uint64_t>(TCSVParser::MaxIndex))
        throw TableTooLarge{};
    return static_cast<int>(count);
}
} // namespace

RowIndex::RowIndex(RowIndex&& other) noexcept { *this = std::move(other); }

RowIndex& RowIndex::operator=(RowIndex&& other) noexcept
{
    if (this != &other) {
        release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappingBytes_ = std::exchange(other.mappingBytes_, 0);
        first_ = std::exchange(other.first_, nullptr);
        second_ = std::exchange(other.second_, nullptr);
        firstCount_ = std::exchange(other.firstCount_, 0);
        secondCount_ = std::exchange(other.secondCount_, 0);
        colCount_ = std::exchange(other.colCount_, 0);
        textSize_ = std::exchange(other.textSize_, 0);
    }
    return *this;
}

RowIndex::~RowIndex() { release(); }

void RowIndex::release()
{
    if (mapping_)
        ::munmap(mapping_, mappingBytes_);
    mapping_ = nullptr;
}

RowIndex RowIndex::build(std::string_view text, char delimiter, WorkProgress& progress, std::int64_t cutAt,
                         bool* wholeUtf8, const Land& land)
{
    RowIndex index;
    const std::size_t size = text.size();
    index.textSize_ = size;
    if (wholeUtf8)
        *wholeUtf8 = true;
    if (size == 0)
        return index;
    if (cutAt == CutBySize)
        cutAt = static_cast<std::int64_t>(size) >= SplitBytes ? static_cast<std::int64_t>(size / 2) : NoCut;
    const std::size_t cut = cutAt > 0 && static_cast<std::size_t>(cutAt) < size ? static_cast<std::size_t>(cutAt) : 0;

    // A row takes a byte at least: the first part has room for a row at each
    // byte of the text, as it may read on to the end, and the second for one
    // at each byte after the cut. Pages that no offset reaches stay untouched.
    const std::size_t room = size + (cut > 0 ? size - cut : 0);
    index.mappingBytes_ = room * sizeof(std::uint64_t);
    index.mapping_ = ::mmap(nullptr, index.mappingBytes_, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (index.mapping_ == MAP_FAILED) {
        index.mapping_ = nullptr;
        throw std::bad_alloc();
    }
    // Fresh pages cost most of an index on some machines; large ones come
    // in far fewer faults.
    ::madvise(index.mapping_, index.mappingBytes_, MADV_HUGEPAGE);
    auto* starts = static_cast<std::uint64_t*>(index.mapping_);

    Part first(text, delimiter, starts, State::FieldStart);
    if (land)
        first.landing(land, 0, cut > 0 ? cut : size);
    first.arrive(0);
    first.beginText();
    std::uint64_t widest = 0;
    Utf8Check firstCheck, secondCheck;
    Utf8Check* const checks = wholeUtf8 ? &firstCheck : nullptr;
    if (cut == 0) {
        first.read(0, size, progress, neverStop, checks);
        first.finish();
        if (wholeUtf8)
            *wholeUtf8 = firstCheck.finish();
        widest = first.widestFrom(0);
        index.first_ = first.starts();
        index.firstCount_ = first.count();
    } else {
        // Read on from the cut as if it lay in a field that is not quoted.
        // The second half checks UTF-8 from the first byte after the cut
        // that begins a sequence; the first checks up to there.
        Part second(text, delimiter, starts + size, State::Plain);
        if (land)
            second.landing(land, cut, size);
        std::size_t sequenceStart = cut;
        runOnBothCores(
            true, [&] { first.read(0, cut, progress, neverStop, checks); },
            [&] {
                second.arrive(cut + 3);
                while (sequenceStart < size && sequenceStart < cut + 3 &&
                       (static_cast<unsigned char>(text[sequenceStart]) & 0xC0) == 0x80)
                    ++sequenceStart;
                second.read(cut, size, progress, neverStop, wholeUtf8 ? &secondCheck : nullptr, sequenceStart);
                second.finish();
            });
        first.othersLanded();
        if (checks)
            firstCheck.feed(text.substr(cut, sequenceStart - cut));
        if (wholeUtf8)
            *wholeUtf8 = firstCheck.finish() && secondCheck.finish();
        const State atCut = first.state();
        // The two differ only at a quote.
        const bool guessHeld = atCut == State::Plain || (atCut == State::FieldStart && text[cut] != Quote);
        if (guessHeld) {
            const std::uint64_t seamRow = first.openRowHasCells()
                                              ? first.openDelimiters() + second.headDelimiters() + 1
                                              : 0;
            widest = std::max({first.widestFrom(0), seamRow, second.widestFrom(0)});
            index.first_ = first.starts();
            index.firstCount_ = first.count();
            index.second_ = second.starts();
            index.secondCount_ = second.count();
        } else {
            // The first core reads on from the cut until it notes a row
            // start that the second noted too: from there both read alike.
            // It goes on to the end of that run of rows, whose widest the
            // second's may not give, and stops at the next run's first row.
            const std::uint64_t* later = second.starts();
            const std::size_t laterCount = second.count();
            std::size_t seen = 0;
            std::size_t until = laterCount; // the second's row the first core stops at
            const bool met = first.read(cut, size, progress, [&](std::uint64_t start) {
                if (until < laterCount)
                    return start == later[until];
                while (seen < laterCount && later[seen] < start)
                    ++seen;
                if (seen < laterCount && later[seen] == start)
                    until = (seen / WidthBlock + 1) * WidthBlock;
                return false;
            });
            index.first_ = first.starts();
            index.firstCount_ = first.count();
            if (met) {
                widest = std::max(first.widestFrom(0), second.widestFrom(until));
                index.second_ = later + until + 1;
                index.secondCount_ = laterCount - until - 1;
            } else {
                first.finish();
                widest = first.widestFrom(0);
            }
        }
    }

    // Rows without cells at the end of the text are none.
    while (index.rowCount() > 0 && isLineBreak(text[index.rowStart(index.rowCount() - 1)])) {
        if (index.secondCount_ > 0)
            --index.secondCount_;
        else
            --index.firstCount_;
    }
    checkedCount(index.rowCount());
    index.colCount_ = checkedCount(widest);
    return index;
}
