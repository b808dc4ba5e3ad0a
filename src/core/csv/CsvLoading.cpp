#include "csv/CsvLoading.h"

#include "base/TabrixError.h"
#include "csv/ByteScan.h"
#include "csv/SplitParse.h"
#include "files/ByteStream.h"
#include "files/FileIdentity.h"
#include "files/FileSnapshot.h"
#include "table/CellTable.h"
#include "text/Transcoding.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {
// The delimiter candidates of a line, counted piece by piece.
class DelimiterTally {
public:
    // A word at a time: each byte lane of a word counts the candidate's
    // matches in its place, up to 255 words before the lanes are added up.
    // A first line can be the whole file, so this runs at memory speed.
    void add(std::string_view piece)
    {
        using namespace bytescan;
        const char* p = piece.data();
        std::size_t n = piece.size();
        while (n >= sizeof(Word)) {
            const std::size_t words = std::min<std::size_t>(n / sizeof(Word), 255);
            std::array<Word, Candidates.size()> lanes{};
            for (std::size_t w = 0; w < words; ++w, p += sizeof(Word)) {
                const Word word = load(p);
                for (std::size_t i = 0; i < Candidates.size(); ++i)
                    lanes[i] += matches(word, spread(Candidates[i])) >> 7;
            }
            for (std::size_t i = 0; i < Candidates.size(); ++i)
                counts_[i] += laneSum(lanes[i]);
            n -= words * sizeof(Word);
        }
        for (; n > 0; --n, ++p)
            for (std::size_t i = 0; i < Candidates.size(); ++i)
                counts_[i] += *p == Candidates[i];
    }

    char best() const
    {
        char best = ',';
        std::size_t bestCount = 0;
        for (std::size_t i = 0; i < Candidates.size(); ++i) {
            if (counts_[i] > bestCount) {
                best = Candidates[i];
                bestCount = counts_[i];
            }
        }
        return best;
    }

private:
    static constexpr std::array<char, 7> Candidates{',', ';', '*', '|', ':', '$', '\t'};

    // The eight byte lanes added up, in 16-bit steps so that nothing carries
    // out of a lane.
    static std::size_t laneSum(bytescan::Word lanes)
    {
        constexpr bytescan::Word Bytes = 0x00FF00FF00FF00FFULL;
        const bytescan::Word pairs = (lanes & Bytes) + ((lanes >> 8) & Bytes);
        return static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48);
    }
    std::array<std::size_t, Candidates.size()> counts_{};
};
} // namespace

char detectdelim(std::string_view line)
{
    DelimiterTally tally;
    tally.add(line);
    return tally.best();
}

namespace {
// Enough of the first lines to tell UTF-16 from 8-bit text and UTF-8 from
// legacy bytes in all but a few files; the rest of a UTF-8 candidate is
// checked while it is parsed.
constexpr std::size_t HeadBytes = std::size_t{1} << 16;

std::string readHead(InputStream& file)
{
    std::string head(static_cast<std::size_t>(std::min<std::int64_t>(file.size(), HeadBytes)), '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        std::size_t n = file.read(head.data() + got, head.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    head.resize(got);
    return head;
}

RecognisedEncoding recognise(const std::string& head, std::int64_t fileSize,
                             const std::optional<DocumentEncoding>& chosen)
{
    if (chosen)
        return withMarkOf(*chosen, head);
    return recogniseEncoding(head, static_cast<std::uint64_t>(fileSize));
}

// The stream's bytes from `skip` on, as if they were all there is. Reads
// add to the progress and feed the check of UTF-8, if any.
class WatchedInputStream : public InputStream {
public:
    WatchedInputStream(InputStream& in, std::int64_t skip, WorkProgress& progress, Utf8Check* check)
        : in_(in), skip_(skip), progress_(progress), check_(check)
    {
    }

    std::int64_t size() const override { return in_.size() - skip_; }
    void seek(std::int64_t position) override { in_.seek(position + skip_); }
    std::size_t read(char* data, std::size_t count) override
    {
        std::size_t got = in_.read(data, count);
        if (check_)
            check_->feed(std::string_view(data, got));
        progress_.advance(got);
        return got;
    }

private:
    InputStream& in_;
    std::int64_t skip_;
    WorkProgress& progress_;
    Utf8Check* check_;
};

// Below this a second thread saves less than it costs to start.
constexpr std::int64_t SplitBytes = std::int64_t{8} << 20;

// About how many rows a text of `size` bytes holds, told from its first
// bytes, with a margin: the room for them costs address space only until
// rows fill it, and saves the row list growing by copies.
int rowsToExpect(std::string_view first, std::int64_t size)
{
    std::int64_t breaks = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        breaks += first[i] == '\n' || (first[i] == '\r' && (i + 1 == first.size() || first[i + 1] != '\n'));
    if (breaks == 0 || first.empty())
        return 0;
    // A row takes a byte at least.
    const double rows = std::min(1.2 * static_cast<double>(breaks) * static_cast<double>(size) /
                                         static_cast<double>(first.size()) +
                                     16,
                                 static_cast<double>(size) + 1);
    return static_cast<int>(std::min(rows, double{std::numeric_limits<int>::max()}));
}

// The rows of the text that `in` holds from `skip` on, parsed in two parts
// when `another` reads the same bytes and a cut is found. `first` is the
// text's start, for the number of rows to make room for. With a check,
// `utf8` tells whether all of the text is UTF-8.
CsvFileRows parseRows(InputStream& in, InputStream* another, std::int64_t skip, std::string_view first,
                      char delimiter, std::int64_t cutNear, WorkProgress& progress, Utf8Check* check,
                      bool& utf8)
{
    const std::int64_t size = in.size() - skip;
    if (cutNear == CutBySize)
        cutNear = size >= SplitBytes ? size / 2 : NoCut;
    std::int64_t cut = 0;
    if (another && cutNear > 0 && cutNear < size)
        cut = std::max<std::int64_t>(rowStartNear(in, skip + cutNear) - skip, 0);

    // The check of the part after the cut starts at a line break, where no
    // sequence of UTF-8 can be cut off.
    Utf8Check laterCheck;
    WatchedInputStream text(in, skip, progress, check);
    std::optional<WatchedInputStream> rest;
    if (cut > 0)
        rest.emplace(*another, skip + cut, progress, check ? &laterCheck : nullptr);
    ParsedCsv parsed = parseCsvRows(text, delimiter, rest ? &*rest : nullptr, cut, rowsToExpect(first, size));
    // The first part read on past the cut and may have stopped within a
    // sequence there, which the second part checked whole.
    if (check)
        utf8 = parsed.split ? check->valid() && laterCheck.finish() : check->finish();

    CsvFileRows result;
    result.rows = std::move(parsed.rows);
    result.rowCount = parsed.rowCount;
    result.colCount = parsed.colCount;
    return result;
}
} // namespace

namespace {
// The line break at the start of `rest`; a CR at the end of what was read
// may be followed by an LF in the next bytes.
std::string readLineBreak(std::string_view rest, InputStream& file, std::optional<ToUtf8Decoder>& decoder)
{
    if (rest[0] == '\n')
        return "\n";
    if (rest.size() >= 2)
        return rest[1] == '\n' ? "\r\n" : "\r";
    char next[4];
    std::size_t got = file.read(next, decoder ? 4 : 1);
    std::string more(next, got);
    if (decoder) {
        std::string text;
        decoder->decode(more, text);
        more = text;
    }
    return !more.empty() && more[0] == '\n' ? "\r\n" : "\r";
}

// The first line of the file whose first bytes are `head`, read on from
// there as far as the line goes.
LinesHead readFirstLine(InputStream& file, const std::string& head, const RecognisedEncoding& found)
{
    std::optional<ToUtf8Decoder> decoder;
    if (found.encoding.transcoded())
        decoder.emplace(found.encoding);

    LinesHead lines;
    DelimiterTally tally;
    std::string piece = head.substr(found.markLength);
    std::string text;
    bool first = true;
    for (;;) {
        std::string_view bytes = piece;
        if (decoder) {
            text.clear();
            decoder->decode(piece, text);
            if (piece.empty())
                decoder->finish(text);
            bytes = text;
        }
        if (!bytes.empty()) {
            auto stop = bytes.find_first_of(std::string_view("\r\n\0", 3));
            // A NUL as the very first character ends the text before any line began.
            if (first && stop == 0 && bytes[0] == '\0')
                return lines;
            first = false;
            lines.empty = false;
            tally.add(bytes.substr(0, stop));
            if (stop != std::string_view::npos) {
                if (bytes[stop] != '\0')
                    lines.lineBreak = readLineBreak(bytes.substr(stop), file, decoder);
                break;
            }
        }
        if (piece.empty())
            break;
        char chunk[4096];
        piece.assign(chunk, file.read(chunk, sizeof chunk));
    }
    lines.delimiter = tally.best();
    return lines;
}
} // namespace

TextHead readTextHead(const std::string& path, const std::optional<DocumentEncoding>& chosen)
{
    FileInputStream file(path);
    const std::int64_t size = file.size();
    const std::string head = readHead(file);
    const RecognisedEncoding found = recognise(head, size, chosen);
    TextHead result;
    result.encoding = found.encoding;
    const std::string_view bytes = std::string_view(head).substr(found.markLength);
    if (!found.encoding.transcoded()) {
        result.text.assign(bytes);
        result.whole = static_cast<std::int64_t>(head.size()) >= size;
        return result;
    }

    // A wider encoding takes more of the file for the same text.
    ToUtf8Decoder decoder(found.encoding);
    decoder.decode(bytes, result.text);
    auto read = static_cast<std::int64_t>(head.size());
    char chunk[4096];
    while (result.text.size() < HeadTextBytes && read < size) {
        const std::size_t got = file.read(chunk, sizeof chunk);
        if (got == 0)
            break;
        read += static_cast<std::int64_t>(got);
        decoder.decode(std::string_view(chunk, got), result.text);
    }
    if (read >= size)
        decoder.finish(result.text);
    result.whole = read >= size && result.text.size() <= HeadTextBytes;
    if (!result.whole)
        result.text.resize(std::min(result.text.size(), HeadTextBytes));
    return result;
}

LinesHead readLinesHead(const std::string& path, const std::optional<DocumentEncoding>& chosen)
{
    FileInputStream file(path);
    const std::string head = readHead(file);
    return readFirstLine(file, head, recognise(head, file.size(), chosen));
}

namespace {
// Rows held in memory (a file no copy can be made of, or one transcoded)
// need `bytes`. More than the system has available would end with the
// kernel killing the editor, and every other window's unsaved work with it:
// the open is refused as out of memory instead, before any of it is read.
void ensureMemoryFor(std::uint64_t bytes)
{
    std::ifstream info("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    while (info >> key >> kilobytes) {
        if (key == "MemAvailable:") {
            if (bytes > kilobytes * 1024)
                throw std::bad_alloc();
            return;
        }
        info.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
}

// The rows of the file whose first bytes are `head`, in the encoding found
// for them.
// The file changed after the read of its head, before its copy was made or
// while its rows were read from it: the encoding, the mark and the first
// line that the head told, and the rows, may not all be of one version.
struct HeadChanged {};

// Rows read from the file itself, not from a copy of it (a transcoded file,
// or one no copy can be made of) are of one version only when the file's
// status is the same after them as before: otherwise all is read again.
class SameVersion {
public:
    explicit SameVersion(const FileInputStream& file) : file_(file), before_(statIdentity(file.descriptor())) {}
    void check() const
    {
        if (!sameFile(before_, statIdentity(file_.descriptor())))
            throw HeadChanged{};
    }

private:
    const FileInputStream& file_;
    FileIdentity before_;
};

// The rows of a file stored as it is, parsed into the store: for a file that
// no copy can be made of. UTF-8 only if all of it is UTF-8, which the parse
// checks on the way.
CsvFileRows parseStored(FileInputStream& file, const std::string& head, const RecognisedEncoding& stored,
                        char delimiter, WorkProgress& progress, std::int64_t cutNear)
{
    const auto skip = static_cast<std::int64_t>(stored.markLength);
    // The text and, per cell, its end: about a quarter more.
    const auto size = static_cast<std::uint64_t>(file.size());
    ensureMemoryFor(size + size / 4);
    const SameVersion version(file);
    Utf8Check check;
    bool utf8 = true;
    std::unique_ptr<FileInputStream> another = file.another();
    CsvFileRows result =
        parseRows(file, another.get(), skip, std::string_view(head).substr(stored.markLength), delimiter, cutNear,
                  progress, stored.provisional ? &check : nullptr, utf8);
    version.check();
    result.encoding = utf8 ? stored.encoding : DocumentEncoding::windows1252();
    return result;
}

// Reads before a file whose head never holds still fails to open.
constexpr int HeadTries = 3;

// `read()` again, from the head on, while the file changes under it.
template <class Read>
auto readWhole(Read&& read)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return read();
        } catch (const HeadChanged&) {
            if (attempt == HeadTries)
                throw TabrixError::streamRead();
        }
    }
}

CsvFileRows readRows(FileInputStream& file, const std::string& path, const std::string& head,
                     const RecognisedEncoding& found, char delimiter, WorkProgress& progress, std::int64_t cutNear)
{
    const std::int64_t size = file.size();
    progress.setTotal(static_cast<std::uint64_t>(size));

    // Stored as the file has it: the rows stay in a copy of the file and are
    // read there. UTF-8 only if all of it is UTF-8.
    auto readStored = [&](const RecognisedEncoding& stored) {
        // The index lands the copy as it reads it, and tells the progress:
        // the copy and the check of UTF-8 are the quicker parts of a step.
        RowIndex index;
        std::string_view text;
        bool utf8 = true;
        std::shared_ptr<const FileSnapshot> snapshot =
            FileSnapshot::take(file, path, progress, [&](FileSnapshot& copy) {
                // A file changed meanwhile is read again from its start.
                progress.reach(static_cast<std::uint64_t>(stored.markLength));
                const std::size_t skip = std::min(stored.markLength, copy.bytes().size());
                copy.land(0, skip);
                text = copy.bytes().substr(skip);
                utf8 = true;
                index = RowIndex::build(text, delimiter, progress, cutNear, stored.provisional ? &utf8 : nullptr,
                                        [&](std::size_t from, std::size_t to) { copy.land(skip + from, skip + to); });
            });
        if (!snapshot)
            return parseStored(file, head, stored, delimiter, progress, cutNear);
        if (snapshot->bytes().substr(0, HeadBytes) != head)
            throw HeadChanged{};
        CsvFileRows result;
        result.rowCount = static_cast<int>(index.rowCount());
        result.colCount = index.colCount();
        result.rows = RowStore::overFile(std::move(snapshot), text, index, delimiter);
        result.encoding = utf8 ? stored.encoding : DocumentEncoding::windows1252();
        return result;
    };
    if (!found.encoding.transcoded())
        return readStored(found);
    const auto skip = static_cast<std::int64_t>(found.markLength);

    // Decoded to UTF-8 first, since the parser works on bytes: half the
    // progress for decoding, half for parsing.
    progress.setTotal(2 * static_cast<std::uint64_t>(size));
    // The decoded text and its rows at once, the text at least a byte for
    // each unit of the file.
    ensureMemoryFor(2 * static_cast<std::uint64_t>(size) / static_cast<std::uint64_t>(std::max(1, found.encoding.unitBytes())));
    const SameVersion version(file);
    ToUtf8Decoder decoder(found.encoding);
    std::string utf8;
    utf8.reserve(static_cast<std::size_t>(size / std::max(1, found.encoding.unitBytes()) + 16));
    file.seek(skip);
    std::vector<char> chunk(std::size_t{1} << 20);
    std::uint64_t done = 0;
    while (std::size_t got = file.read(chunk.data(), chunk.size())) {
        decoder.decode(std::string_view(chunk.data(), got), utf8);
        done += got;
        progress.reach(done);
    }
    decoder.finish(utf8);
    version.check();
    // UTF-16 guessed from the head that fails further on is read byte for
    // byte instead, as UTF-8 if all of it is, so that no byte is lost.
    if (found.provisional && decoder.replaced()) {
        progress.setTotal(static_cast<std::uint64_t>(size));
        return readStored({DocumentEncoding(), 0, true});
    }

    // The decoded text is all in memory: two views of it read it in two
    // parts, and a cut can fall on no unit of the file's encoding.
    ViewInputStream text(utf8), another(utf8);
    progress.setTotal(static_cast<std::uint64_t>(size) + utf8.size());
    progress.reach(static_cast<std::uint64_t>(size));
    bool unchecked = true;
    CsvFileRows result = parseRows(text, &another, 0, std::string_view(utf8).substr(0, HeadBytes), delimiter,
                                   cutNear, progress, nullptr, unchecked);
    result.encoding = found.encoding;
    result.replaced = decoder.replaced();
    return result;
}

} // namespace

CsvFileRows readCsvFile(const std::string& path, char delimiter, WorkProgress& progress,
                        const std::optional<DocumentEncoding>& chosen, std::int64_t cutNear)
{
    try {
        return readWhole([&] {
            FileInputStream file(path);
            const std::string head = readHead(file);
            return readRows(file, path, head, recognise(head, file.size(), chosen), delimiter, progress, cutNear);
        });
    } catch (const TableTooLarge&) {
        throw TabrixError::cannotOpen(path, EFBIG);
    } catch (const std::bad_alloc&) {
        throw TabrixError::cannotOpen(path, ENOMEM);
    }
}

OpenedCsvFile openCsvFile(const std::string& path, const OpenChoices& choices, WorkProgress& progress,
                          std::int64_t cutNear)
{
    try {
        return readWhole([&] {
            // Taken first: a file changed while it is read then differs from it.
            FileIdentity identity = statIdentity(path);
            FileInputStream file(path);
            const std::string head = readHead(file);
            const RecognisedEncoding found = recognise(head, file.size(), choices.encoding);
            OpenedCsvFile opened;
            opened.identity = std::move(identity);
            opened.head = readFirstLine(file, head, found);
            if (opened.head.empty)
                return opened;
            opened.delimiter = choices.delimiter.value_or(opened.head.delimiter);
            opened.file = readRows(file, path, head, found, opened.delimiter, progress, cutNear);
            return opened;
        });
    } catch (const TableTooLarge&) {
        throw TabrixError::cannotOpen(path, EFBIG);
    } catch (const std::bad_alloc&) {
        throw TabrixError::cannotOpen(path, ENOMEM);
    }
}

void showCsvRows(CellTable& table, CsvFileRows&& file)
{
    // Moving the rows in also empties every cell stored before, shown or not.
    table.adoptRows(std::move(file.rows));
    table.setEncoding(file.encoding);
    table.setRowCount(file.rowCount);
    table.setColCount(file.colCount);
    table.setFixedRows(0);
}

void loadCsvTable(CellTable& table, const std::string& path, char delimiter)
{
    showCsvRows(table, readCsvFile(path, delimiter));
}
