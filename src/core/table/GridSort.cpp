#include "table/GridSort.h"

#include "base/BothCores.h"
#include "table/CellTable.h"
#include "text/CellNumbers.h"
#include "text/TextCodec.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <limits>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int AsciiCount = 128;

// The collator's order on ASCII text as one byte per character: text made
// only of ASCII compares like its rank string, the ranks of its characters
// with those that the collator ignores (rank 0) left out. Equal ranks mean
// letters that differ in case only.
//
// QCollator::compare puts the empty text before every other, also before a
// text made only of ignored characters (such texts compare equal among
// themselves): the rank string of such a text is the one byte OnlyIgnored,
// below every rank.
using AsciiRanks = std::array<std::uint8_t, AsciiCount>;
constexpr char OnlyIgnored = 1;
constexpr int FirstRank = 2;

void appendRankString(const AsciiRanks& ranks, std::string_view text, std::string& out)
{
    std::size_t start = out.size();
    out.resize(start + text.size());
    char* end = out.data() + start;
    for (char c : text) {
        std::uint8_t rank = ranks[static_cast<unsigned char>(c)];
        *end = static_cast<char>(rank);
        end += rank != 0;
    }
    std::size_t length = static_cast<std::size_t>(end - (out.data() + start));
    if (length == 0 && !text.empty())
        out[start + length++] = OnlyIgnored;
    out.resize(start + length);
}

int sign(int value) { return (value > 0) - (value < 0); }

// Ranks that give the collator's order for every ASCII text, or none when the
// locale makes text more than its characters in a row: a contraction ("ch"
// as one letter, "aa" after "z") or an expansion shows in texts of two
// characters, which are all checked against the collator itself.
std::optional<AsciiRanks> asciiRanks(const QCollator& collator)
{
    std::array<QString, AsciiCount> single;
    for (int b = 0; b < AsciiCount; ++b)
        single[b] = QString(QChar(b));
    // An ignored character leaves a text as it was.
    const QString letter = QStringLiteral("a");
    std::vector<int> byOrder;
    for (int b = 0; b < AsciiCount; ++b)
        if (collator.compare(letter + single[b], letter) != 0)
            byOrder.push_back(b);
    std::stable_sort(byOrder.begin(), byOrder.end(),
                     [&](int a, int b) { return collator.compare(single[a], single[b]) < 0; });
    AsciiRanks ranks{};
    int rank = FirstRank;
    for (std::size_t k = 0; k < byOrder.size(); ++k) {
        if (k > 0 && collator.compare(single[byOrder[k - 1]], single[byOrder[k]]) != 0)
            ++rank;
        ranks[byOrder[k]] = static_cast<std::uint8_t>(rank);
    }

    struct Sample {
        std::string key;
        QString text;
    };
    std::vector<Sample> samples;
    samples.reserve(1 + AsciiCount + AsciiCount * AsciiCount);
    auto addSample = [&](std::string_view text) {
        Sample sample{{}, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))};
        appendRankString(ranks, text, sample.key);
        samples.push_back(std::move(sample));
    };
    addSample({});
    for (int a = 0; a < AsciiCount; ++a) {
        char text[2] = {static_cast<char>(a), 0};
        addSample({text, 1});
        for (int b = 0; b < AsciiCount; ++b) {
            text[1] = static_cast<char>(b);
            addSample({text, 2});
        }
    }
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.key < b.key; });
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        int expected = samples[i].key < samples[i + 1].key ? -1 : 0;
        if (sign(collator.compare(samples[i].text, samples[i + 1].text)) != expected)
            return std::nullopt;
    }
    return ranks;
}

// For each rank, an ASCII text of one character with that rank (for
// OnlyIgnored, one ignored character). Texts with equal rank strings compare
// equal, so a text spelt with these stands for any text with its ranks.
std::array<char16_t, 256> textOfRanks(const AsciiRanks& ranks)
{
    std::array<char16_t, 256> text{};
    for (int b = AsciiCount - 1; b >= 0; --b)
        text[ranks[b] != 0 ? ranks[b] : OnlyIgnored] = static_cast<char16_t>(b);
    return text;
}

bool isAscii(std::string_view bytes)
{
    unsigned char any = 0;
    for (char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// A step of a sort of fewer rows than this runs on one core: a second
// thread costs more to start than it saves.
constexpr std::size_t SortSplitRows = 1 << 15;

// Where a pass reads rows in an order of their own, all over the memory, it
// asks for the row this far ahead, so that the waits for memory overlap.
constexpr std::ptrdiff_t Ahead = 8;

bool splits(std::size_t rows) { return worthBothCores(rows, SortSplitRows); }

// The sort's collator; each thread has its own, as a collator is not meant
// to be used by two threads at once.
QCollator textCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

// Eight ranks of a rank string from `from` on, big-endian and zero-padded:
// ranks are never zero, so a text that ends sorts before one that goes on.
std::uint64_t chunkAt(const char* ranks, std::size_t length, std::size_t from)
{
    if (from + 8 <= length) {
        std::uint64_t chunk;
        std::memcpy(&chunk, ranks + from, 8);
        return __builtin_bswap64(chunk);
    }
    std::uint64_t chunk = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        chunk = chunk << 8 | (i < length ? static_cast<unsigned char>(ranks[i]) : 0u);
    return chunk;
}

// A row whose sort text is ASCII, by its rank string in a shared buffer.
// `chunk` holds the eight ranks that the sort compares at present; the top
// bit of `offset` marks a row whose ranks equal those of the row before it
// in sorted order.
struct AsciiRow {
    std::uint64_t chunk;
    std::uint64_t offset;
    std::uint32_t length;
    int row;
};
constexpr std::uint64_t SameAsBefore = std::uint64_t(1) << 63;

// A row whose sort text needs the collator.
struct TextRow {
    QString text;
    int row;
};

// Rows of a list whose texts were read, each in its group.
struct Keys {
    std::string ranks;
    std::vector<AsciiRow> ascii;
    std::vector<TextRow> texts;
};

// Rows of a list in sorted order: rows whose texts compare equal keep the
// order of the list, which runs up or down the table.
//
// Most texts are ASCII and are sorted by their rank strings, a chunk of
// eight ranks at a time: rows are spread by their first two ranks, and each
// group is sorted by the chunk at hand, the rows that share it then by the
// next one, so a sort touches a rank string once per chunk rather than once
// per comparison. The other texts are sorted by the collator's keys, and the
// two groups are merged by the collator, which is asked once per run of
// equal texts. A second core takes half of each step.
class RowSorter {
public:
    RowSorter(const CellTable& table, int column)
        : table_(table), column_(column), collator_(textCollator()), helperCollator_(textCollator())
    {
        ranks_ = asciiRanks(collator_);
        if (ranks_)
            textOfRank_ = textOfRanks(*ranks_);
        // Qt's keys for the C locale keep letter case although its compare()
        // ignores it; there the texts are compared directly.
        keysFollowCompare_ =
            collator_.sortKey(QStringLiteral("a")).compare(collator_.sortKey(QStringLiteral("A"))) == 0;
    }

    // The listed rows in sorted order. The keys made count as progress from
    // `done` on, one step per `stride` rows.
    std::vector<int> order(const std::vector<int>& rows, bool listRunsUp, WorkProgress& progress,
                           std::uint64_t done, std::uint64_t stride)
    {
        listRunsUp_ = listRunsUp;
        makeKeys(rows, progress, done, stride);
        sortAsciiRows();
        sortTextRows();
        return merged();
    }

private:
    bool before(int a, int b) const { return (a < b) != listRunsUp_; }

    void makeKeys(const std::vector<int>& rows, WorkProgress& progress, std::uint64_t done,
                  std::uint64_t stride)
    {
        const std::size_t middle = splits(rows.size()) ? rows.size() / 2 : rows.size();
        const std::uint64_t halves = middle < rows.size() ? 2 : 1;
        Keys later;
        makeRoom(rows, middle, later);
        runOnBothCores(
            middle < rows.size(),
            [&] {
                // This half reports for both.
                readKeys(rows.data(), rows.data() + middle, keys_, [&](std::size_t i) {
                    if ((i & 0xFFF) == 0)
                        progress.reach(done + i * halves / stride);
                });
            },
            [&] { readKeys(rows.data() + middle, rows.data() + rows.size(), later, [](std::size_t) {}); });
        const std::uint64_t shift = keys_.ranks.size();
        keys_.ranks += later.ranks;
        later.ranks = {};
        for (AsciiRow& a : later.ascii)
            a.offset += shift;
        keys_.ascii.insert(keys_.ascii.end(), later.ascii.begin(), later.ascii.end());
        later.ascii = {};
        keys_.texts.insert(keys_.texts.end(), std::make_move_iterator(later.texts.begin()),
                           std::make_move_iterator(later.texts.end()));
    }

    // Room for the keys of both halves in the first half's buffers, so that
    // neither grows nor is copied when the second joins it: a buffer of a
    // hundred megabytes that grows touches fresh pages twice, and a page
    // touched for the first time costs more here than the keys written to it.
    // The length of the rank strings is guessed from the first rows; only the
    // pages written to are ever touched.
    void makeRoom(const std::vector<int>& rows, std::size_t middle, Keys& later)
    {
        const std::size_t sample = std::min<std::size_t>(rows.size(), 4096);
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < sample; ++i)
            bytes += table_.cell(column_, rows[i]).size();
        const std::size_t perRow = sample == 0 ? 0 : bytes / sample + 1;
        keys_.ranks.reserve(perRow * rows.size() * 5 / 4);
        later.ranks.reserve(perRow * (rows.size() - middle) * 5 / 4);
        keys_.ascii.reserve(rows.size());
        later.ascii.reserve(rows.size() - middle);
        keys_.texts.reserve(rows.size());
        later.texts.reserve(rows.size() - middle);
    }

    template <class Report>
    void readKeys(const int* begin, const int* end, Keys& keys, Report&& report) const
    {
        for (const int* r = begin; r != end; ++r) {
            report(static_cast<std::size_t>(r - begin));
            const std::string_view bytes = table_.cell(column_, *r);
            if (ranks_ && bytes.size() <= std::numeric_limits<std::uint32_t>::max() && isAscii(bytes)) {
                const std::size_t offset = keys.ranks.size();
                appendRankString(*ranks_, bytes, keys.ranks);
                const std::size_t length = keys.ranks.size() - offset;
                keys.ascii.push_back({chunkAt(keys.ranks.data() + offset, length, 0), offset,
                                      static_cast<std::uint32_t>(length), *r});
            } else {
                keys.texts.push_back({table_.encoding().decode(bytes), *r});
            }
        }
    }

    // Stable by the rows' first two ranks, then each such group on its own,
    // the groups shared between the threads.
    void sortAsciiRows()
    {
        std::vector<AsciiRow>& rows = keys_.ascii;
        constexpr std::size_t Groups = std::size_t(1) << 16;
        std::vector<std::size_t> start(Groups + 1);
        for (const AsciiRow& a : rows)
            ++start[(a.chunk >> 48) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        {
            std::vector<std::size_t> next(start.begin(), start.end() - 1);
            std::vector<AsciiRow> spread(rows.size());
            for (const AsciiRow& a : rows)
                spread[next[a.chunk >> 48]++] = a;
            rows = std::move(spread);
        }
        std::atomic<std::size_t> nextGroup{0};
        auto sortGroups = [&] {
            for (std::size_t g; (g = nextGroup.fetch_add(1, std::memory_order_relaxed)) < Groups;)
                sortByRanks(rows.data() + start[g], rows.data() + start[g + 1]);
        };
        runOnBothCores(splits(rows.size()), sortGroups, sortGroups);
    }

    // Rows whose rank strings agree before the chunk at hand, sorted. The
    // rows that share a chunk and go on are sorted again by their next one;
    // a list of such runs, rather than a call for each, keeps the depth of
    // the stack the same for texts of any length.
    void sortByRanks(AsciiRow* begin, AsciiRow* end) const
    {
        struct Run {
            AsciiRow* begin;
            AsciiRow* end;
            std::size_t depth; // ranks compared before the chunk at hand
        };
        std::vector<Run> runs{{begin, end, 0}};
        const char* ranks = keys_.ranks.data();
        while (!runs.empty()) {
            const Run run = runs.back();
            runs.pop_back();
            if (run.end - run.begin < 2)
                continue;
            const std::size_t depth = run.depth;
            auto goesOn = [depth](const AsciiRow& a) { return a.length > depth + 8; };
            std::sort(run.begin, run.end, [&](const AsciiRow& a, const AsciiRow& b) {
                if (a.chunk != b.chunk)
                    return a.chunk < b.chunk;
                // A text that ends here is a prefix of one that goes on.
                if (goesOn(a) != goesOn(b))
                    return goesOn(b);
                return before(a.row, b.row);
            });
            for (AsciiRow* i = run.begin; i != run.end;) {
                AsciiRow* j = i + 1;
                while (j != run.end && j->chunk == i->chunk && goesOn(*j) == goesOn(*i))
                    ++j;
                if (j - i > 1) {
                    if (goesOn(*i)) {
                        for (AsciiRow* a = i; a != j; ++a) {
                            if (j - a > Ahead)
                                __builtin_prefetch(ranks + (a[Ahead].offset & ~SameAsBefore) + depth + 8);
                            a->chunk = chunkAt(ranks + (a->offset & ~SameAsBefore), a->length, depth + 8);
                        }
                        runs.push_back({i, j, depth + 8});
                    } else {
                        // Equal rank strings, already in the list's order.
                        for (AsciiRow* a = i + 1; a != j; ++a)
                            a->offset |= SameAsBefore;
                    }
                }
                i = j;
            }
        }
    }

    // Stable by `less`, in buckets: the rows are spread by a binary search
    // among a few evenly spaced rows of their own (kept sorted), and each
    // bucket is then sorted on its own, the buckets shared between the
    // threads. A bucket's rows and the texts they point to fit the caches,
    // which the texts of the whole list, spread over the memory, do not.
    template <class Row, class Less>
    static void sortInBuckets(std::vector<Row>& rows, const Less& less, const Less& helperLess)
    {
        const std::size_t n = rows.size();
        const std::size_t buckets = std::clamp<std::size_t>(n / 256, 1, 4096);
        std::vector<Row> splitters;
        splitters.reserve(buckets - 1);
        for (std::size_t k = 1; k < buckets; ++k)
            splitters.push_back(rows[k * n / buckets]);
        std::sort(splitters.begin(), splitters.end(), less);
        std::vector<std::uint16_t> bucketOf(n);
        auto findBuckets = [&](const Less& by, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                bucketOf[i] = static_cast<std::uint16_t>(
                    std::upper_bound(splitters.begin(), splitters.end(), rows[i], by) - splitters.begin());
        };
        const std::size_t middle = splits(n) ? n / 2 : n;
        runOnBothCores(
            middle < n, [&] { findBuckets(less, 0, middle); }, [&] { findBuckets(helperLess, middle, n); });
        splitters = {};
        std::vector<std::size_t> start(buckets + 1);
        for (std::uint16_t b : bucketOf)
            ++start[b + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        std::vector<std::uint32_t> byBucket(n);
        {
            std::vector<std::size_t> next(start.begin(), start.end() - 1);
            for (std::size_t i = 0; i < n; ++i)
                byBucket[next[bucketOf[i]]++] = static_cast<std::uint32_t>(i);
        }
        bucketOf = {};
        std::vector<Row> spread;
        spread.reserve(n);
        for (std::size_t k = 0; k < n; ++k) {
            if (k + Ahead < n)
                __builtin_prefetch(&rows[byBucket[k + Ahead]]);
            spread.push_back(std::move(rows[byBucket[k]]));
        }
        byBucket = {};
        rows = std::move(spread);
        std::atomic<std::size_t> nextBucket{0};
        auto sortBuckets = [&](const Less& by) {
            for (std::size_t b; (b = nextBucket.fetch_add(1, std::memory_order_relaxed)) < buckets;)
                std::stable_sort(rows.begin() + start[b], rows.begin() + start[b + 1], by);
        };
        runOnBothCores(
            splits(n), [&] { sortBuckets(less); }, [&] { sortBuckets(helperLess); });
    }

    // By the collator's keys where they follow its compare(), else by
    // compare() itself; equal texts keep the list's order.
    void sortTextRows()
    {
        std::vector<TextRow>& texts = keys_.texts;
        const std::size_t n = texts.size();
        textSame_.assign(n, false);
        if (n < 2)
            return;
        if (!keysFollowCompare_) {
            auto lessBy = [](const QCollator& collator) {
                return [&collator](const TextRow& a, const TextRow& b) {
                    return collator.compare(a.text, b.text) < 0;
                };
            };
            sortInBuckets(texts, lessBy(collator_), lessBy(helperCollator_));
            for (std::size_t k = 1; k < n; ++k)
                textSame_[k] = collator_.compare(texts[k - 1].text, texts[k].text) == 0;
            return;
        }
        struct KeyedRow {
            QCollatorSortKey key;
            std::uint32_t index;
            bool empty;
        };
        // Keys, unlike compare(), give a text of ignored characters the empty text's place.
        auto compare = [](const KeyedRow& a, const KeyedRow& b) {
            if (a.empty != b.empty)
                return a.empty ? -1 : 1;
            return sign(a.key.compare(b.key));
        };
        auto less = [&](const KeyedRow& a, const KeyedRow& b) { return compare(a, b) < 0; };
        const std::size_t middle = splits(n) ? n / 2 : n;
        std::vector<KeyedRow> keyed, later;
        auto makePart = [&](const QCollator& collator, std::vector<KeyedRow>& part, std::size_t from,
                            std::size_t to) {
            part.reserve(to - from);
            for (std::size_t i = from; i < to; ++i)
                part.push_back({collator.sortKey(texts[i].text), static_cast<std::uint32_t>(i),
                                texts[i].text.isEmpty()});
        };
        runOnBothCores(
            middle < n, [&] { makePart(collator_, keyed, 0, middle); },
            [&] { makePart(helperCollator_, later, middle, n); });
        keyed.insert(keyed.end(), std::make_move_iterator(later.begin()),
                     std::make_move_iterator(later.end()));
        later = {};
        sortInBuckets(keyed, less, less);
        for (std::size_t k = 1; k < n; ++k)
            textSame_[k] = compare(keyed[k - 1], keyed[k]) == 0;
        std::vector<TextRow> sorted;
        sorted.reserve(n);
        for (std::size_t k = 0; k < n; ++k) {
            if (k + Ahead < n)
                __builtin_prefetch(&texts[keyed[k + Ahead].index]);
            sorted.push_back(std::move(texts[keyed[k].index]));
        }
        texts = std::move(sorted);
    }

    // A text with the row's rank string, spelt from the ranks rather than
    // read from the table: the sorted rows lie all over the table, while
    // their rank strings lie close together.
    void spellRanks(const AsciiRow& row, QString& out) const
    {
        out.resize(static_cast<qsizetype>(row.length));
        auto* units = reinterpret_cast<char16_t*>(out.data());
        const char* ranks = keys_.ranks.data() + (row.offset & ~SameAsBefore);
        for (std::uint32_t i = 0; i < row.length; ++i)
            units[i] = textOfRank_[static_cast<unsigned char>(ranks[i])];
    }

    // Whether ASCII row `a` goes before text row `t`.
    bool asciiFirst(const QCollator& collator, const AsciiRow& a, const TextRow& t, QString& spelt) const
    {
        spellRanks(a, spelt);
        const int c = collator.compare(spelt, t.text);
        return c < 0 || (c == 0 && before(a.row, t.row));
    }

    // The two sorted groups as one sequence, each half of it on its own
    // thread: the second starts at the middle text row and the ASCII rows
    // that go after it.
    std::vector<int> merged() const
    {
        const std::vector<AsciiRow>& ascii = keys_.ascii;
        const std::vector<TextRow>& texts = keys_.texts;
        std::vector<int> order(ascii.size() + texts.size());
        std::size_t asciiMiddle = ascii.size(), textMiddle = texts.size();
        const bool split = splits(order.size()) && !ascii.empty() && !texts.empty();
        if (split) {
            textMiddle = texts.size() / 2;
            QString spelt;
            asciiMiddle = static_cast<std::size_t>(
                std::partition_point(
                    ascii.begin(), ascii.end(),
                    [&](const AsciiRow& a) { return asciiFirst(collator_, a, texts[textMiddle], spelt); }) -
                ascii.begin());
        }
        runOnBothCores(
            split, [&] { mergeRange(collator_, 0, asciiMiddle, 0, textMiddle, order.data()); },
            [&] {
                mergeRange(helperCollator_, asciiMiddle, ascii.size(), textMiddle, texts.size(),
                           order.data() + asciiMiddle + textMiddle);
            });
        return order;
    }

    // Between groups the collator decides, and equal texts go by their row,
    // which keeps the sort stable. A row whose text equals the one before it
    // in its group compares as that one did.
    void mergeRange(const QCollator& collator, std::size_t a, std::size_t aEnd, std::size_t t,
                    std::size_t tEnd, int* out) const
    {
        const std::vector<AsciiRow>& ascii = keys_.ascii;
        const std::vector<TextRow>& texts = keys_.texts;
        QString spelt;
        bool known = false; // whether `c` holds how ascii[a] and texts[t] compare
        int c = 0;
        while (a < aEnd && t < tEnd) {
            if (a + Ahead < aEnd)
                __builtin_prefetch(keys_.ranks.data() + (ascii[a + Ahead].offset & ~SameAsBefore));
            if (t + Ahead < tEnd)
                __builtin_prefetch(texts[t + Ahead].text.constData());
            if (!known) {
                spellRanks(ascii[a], spelt);
                c = collator.compare(spelt, texts[t].text);
                known = true;
            }
            if (c < 0 || (c == 0 && before(ascii[a].row, texts[t].row))) {
                *out++ = ascii[a++].row;
                known = a < aEnd && (ascii[a].offset & SameAsBefore) != 0;
            } else {
                *out++ = texts[t++].row;
                known = t < tEnd && textSame_[t];
            }
        }
        for (; a < aEnd; ++a)
            *out++ = ascii[a].row;
        for (; t < tEnd; ++t)
            *out++ = texts[t].row;
    }

    const CellTable& table_;
    int column_;
    QCollator collator_;
    QCollator helperCollator_;
    std::optional<AsciiRanks> ranks_;
    std::array<char16_t, 256> textOfRank_{};
    bool keysFollowCompare_ = true;
    bool listRunsUp_ = false;
    Keys keys_;
    std::vector<bool> textSame_;
};

} // namespace

std::vector<int> sortedRowOrder(const CellTable& table, int column, WorkProgress& progress)
{
    return sortedRowOrder(table, column, SortOptions{}, progress);
}

void applyRowOrder(CellTable& table, const std::vector<int>& order)
{
    if (!order.empty())
        table.reorderRows(table.fixedRows(), order);
}

void SortGridByColumn(CellTable& table, int column) { applyRowOrder(table, sortedRowOrder(table, column)); }

namespace {
// Sorted rows of the given list, in either direction; equal texts keep the
// list's order. A stable sort of the list read backwards, read backwards,
// is the stable descending sort.
std::vector<int> orderOfTexts(const CellTable& table, int column, std::vector<int> rows, bool descending,
                              WorkProgress& progress, std::uint64_t done, std::uint64_t stride)
{
    if (!descending)
        return RowSorter(table, column).order(rows, false, progress, done, stride);
    std::reverse(rows.begin(), rows.end());
    std::vector<int> order = RowSorter(table, column).order(rows, true, progress, done, stride);
    std::reverse(order.begin(), order.end());
    return order;
}
} // namespace

std::vector<int> sortedRowOrder(const CellTable& table, int column, const SortOptions& options,
                                WorkProgress& progress)
{
    const int first = table.fixedRows();
    const int rows = table.rowCount();
    if (rows - first < 2)
        return {};
    const auto count = static_cast<std::uint64_t>(rows - first);
    progress.setTotal(count);

    struct NumberRow {
        double value;
        int row;
    };
    std::vector<NumberRow> numbers;
    std::vector<int> texts;
    texts.reserve(static_cast<std::size_t>(count));
    if (options.numbersByValue) {
        const CellNumbers reader(QLocale(), table.encoding());
        for (int r = first; r < rows; ++r) {
            if ((r & 0xFFF) == 0)
                progress.reach(static_cast<std::uint64_t>(r - first) / 2);
            if (std::optional<double> value = reader.value(table.cell(column, r)))
                numbers.push_back({*value, r});
            else
                texts.push_back(r);
        }
    } else {
        for (int r = first; r < rows; ++r)
            texts.push_back(r);
    }
    if (options.descending)
        std::stable_sort(numbers.begin(), numbers.end(),
                         [](const NumberRow& a, const NumberRow& b) { return a.value > b.value; });
    else
        std::stable_sort(numbers.begin(), numbers.end(),
                         [](const NumberRow& a, const NumberRow& b) { return a.value < b.value; });

    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(count));
    for (const NumberRow& n : numbers)
        order.push_back(n.row);
    if (!texts.empty()) {
        // After a pass for the numbers, the texts take the second half of the progress.
        const std::uint64_t done = options.numbersByValue ? count / 2 : 0;
        const std::uint64_t stride = options.numbersByValue ? 2 : 1;
        std::vector<int> sortedTexts =
            orderOfTexts(table, column, std::move(texts), options.descending, progress, done, stride);
        if (order.empty())
            order = std::move(sortedTexts);
        else
            order.insert(order.end(), sortedTexts.begin(), sortedTexts.end());
    }
    // A sorted table stays as it is, and its view is not told of a change.
    if (std::is_sorted(order.begin(), order.end()))
        return {};
    return order;
}
