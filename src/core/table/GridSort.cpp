#include "table/GridSort.h"

#include "base/BothCores.h"
#include "table/CellTable.h"
#include "text/CellNumbers.h"
#include "text/TextCodec.h"

#include <QCollator>
#include <QString>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <limits>
#include <memory>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// A text of the sort column where it lies in the file's bytes, or in a copy
// the sort keeps of it (a text made aside for its row, which lasts only a
// few rows more, or one of the store's blocks). Packed: there are millions
// of them.
struct [[gnu::packed]] Text {
    const char* data;
    std::uint32_t length;
    std::string_view view() const { return {data, length}; }
};

std::uint32_t textHash(std::string_view text)
{
    constexpr std::uint64_t Mix = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = Mix ^ text.size();
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    if (n > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, n);
        h = (h ^ word) * 0x94D049BB133111EBull;
        h ^= h >> 29;
    }
    return static_cast<std::uint32_t>((h * Mix) >> 32);
}

// The distinct texts of a column, each once, in the order they were first
// met, found again by their bytes. A column holds each text many times
// over, so that what the sort does per text it does once per distinct text.
class DistinctTexts {
public:
    // The text's number among the distinct ones. A new text that does not
    // lie in the file is copied.
    std::uint32_t add(std::string_view text, std::uint32_t hash, bool inFile)
    {
        if ((texts.size() + 1) * 4 > slots_.size() * 3)
            grow();
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const std::uint64_t slot = slots_[i];
            if (slot == 0) {
                const auto id = static_cast<std::uint32_t>(texts.size());
                slots_[i] = std::uint64_t(hash) << 32 | (id + 1);
                texts.push_back({inFile ? text.data() : copied(text), static_cast<std::uint32_t>(text.size())});
                return id;
            }
            if (slot >> 32 == hash) {
                const auto id = static_cast<std::uint32_t>(slot) - 1;
                if (texts[id].view() == text)
                    return id;
            }
        }
    }
    // The lookups of add() ahead of it, for texts whose places in the set lie
    // all over it, in three steps that each wait for memory that the one
    // before asked for: the slot where the text of `hash` is looked for
    // first; the text that that slot, or one after it in the slot's cache
    // line, names for the hash (NoText when none does); its bytes.
    static constexpr std::uint32_t NoText = ~std::uint32_t(0);
    void prefetchSlot(std::uint32_t hash) const
    {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[hash & mask_]);
    }
    std::uint32_t prefetchText(std::uint32_t hash) const
    {
        if (slots_.empty())
            return NoText;
        constexpr std::size_t SlotsPerLine = 64 / sizeof(std::uint64_t);
        const std::size_t begin = hash & mask_;
        const std::size_t end = std::min(slots_.size(), (begin | (SlotsPerLine - 1)) + 1);
        for (std::size_t i = begin; i < end && slots_[i] != 0; ++i) {
            if (slots_[i] >> 32 == hash) {
                const auto id = static_cast<std::uint32_t>(slots_[i]) - 1;
                __builtin_prefetch(&texts[id]);
                return id;
            }
        }
        return NoText;
    }
    void prefetchBytes(std::uint32_t id) const
    {
        if (id != NoText)
            __builtin_prefetch(texts[id].data);
    }
    // Once no text is added any more.
    void dropLookup()
    {
        slots_ = {};
        mask_ = 0;
    }

    std::vector<Text> texts;
    // The copies that texts not in the file refer to.
    std::vector<std::unique_ptr<char[]>> copies;

private:
    const char* copied(std::string_view text)
    {
        if (text.empty())
            return nullptr; // no byte to keep
        constexpr std::size_t CopyBlock = std::size_t{1} << 20;
        if (text.size() > copyRoom_) {
            const std::size_t size = std::max(CopyBlock, text.size());
            copies.push_back(std::make_unique<char[]>(size));
            copyTail_ = copies.back().get();
            copyRoom_ = size;
        }
        char* at = copyTail_;
        std::memcpy(at, text.data(), text.size());
        copyTail_ += text.size();
        copyRoom_ -= text.size();
        return at;
    }

    void grow()
    {
        std::vector<std::uint64_t> old = std::exchange(
            slots_, std::vector<std::uint64_t>(std::max<std::size_t>(slots_.size() * 2, 1 << 12)));
        mask_ = slots_.size() - 1;
        for (std::uint64_t slot : old) {
            if (slot == 0)
                continue;
            std::size_t i = (slot >> 32) & mask_;
            while (slots_[i] != 0)
                i = (i + 1) & mask_;
            slots_[i] = slot;
        }
    }

    // (hash << 32 | number + 1), or 0 for a free slot.
    std::vector<std::uint64_t> slots_;
    std::size_t mask_ = 0;
    char* copyTail_ = nullptr;
    std::size_t copyRoom_ = 0;
};

// A sequence of distinct texts in sorted order: each entry is a text's
// number, with SameAsBefore set where the text compares equal to the one
// before it.
using SortedTexts = std::vector<std::uint32_t>;
constexpr std::uint32_t SameAsBefore = std::uint32_t(1) << 31;
constexpr std::uint32_t TextNumber = SameAsBefore - 1;

// An ASCII text being sorted by its ranks, eight at a time: `chunk` holds
// the ranks that the sort compares at present, `at` where the next ones
// begin in its bytes, and its top bit that no rank is left after them.
struct RankEntry {
    std::uint64_t chunk;
    std::uint32_t text;
    std::uint32_t at;
};
constexpr std::uint32_t RanksEnd = std::uint32_t(1) << 31;

// The next eight ranks of `text` from the entry's `at` on, big-endian and
// zero-padded (ranks are never zero, so a text that ends sorts before one
// that goes on); the bytes of ignored characters give none and are passed,
// also those after the eight, so that `at` reaches the end just when no rank
// is left. A text of ignored characters alone has the one rank OnlyIgnored.
void nextChunk(const AsciiRanks& ranks, const Text& text, RankEntry& entry)
{
    std::uint32_t at = entry.at;
    const bool first = at == 0;
    std::uint64_t chunk = 0;
    int got = 0;
    for (; at < text.length && got < 8; ++at) {
        const std::uint8_t rank = ranks[static_cast<unsigned char>(text.data[at])];
        if (rank != 0) {
            chunk = chunk << 8 | rank;
            ++got;
        }
    }
    while (at < text.length && ranks[static_cast<unsigned char>(text.data[at])] == 0)
        ++at;
    if (got == 0)
        chunk = first && text.length > 0 ? std::uint64_t(OnlyIgnored) << 56 : 0;
    else
        chunk <<= 8 * (8 - got);
    entry.chunk = chunk;
    entry.at = at < text.length ? at : RanksEnd;
}

// The rows a sort takes: those of a list, or without one every row from
// `first` on, which spares a list of them all.
struct ListedRows {
    const std::vector<int>* list;
    int first;
    std::size_t count;
    std::size_t size() const { return count; }
    int operator[](std::size_t i) const { return list ? (*list)[i] : first + static_cast<int>(i); }
};

// Rows of a list in sorted order: rows whose texts compare equal keep the
// order of the list.
//
// The rows' texts are gathered once each, as distinct texts, and only these
// are sorted: a column repeats its texts, and a table of ten million rows
// holds a few million distinct ones, whose sort fits the caches far better
// than that of every row. Each distinct text then gets its place (texts
// that compare equal share one), and the rows are counted into their
// places in the list's order, which keeps the sort stable.
//
// Most texts are ASCII and are sorted by their ranks, a chunk of eight ranks
// at a time: the texts are sorted by the chunk at hand, those that share it
// then by their next one. The other texts are sorted by the collator's keys,
// made once per distinct text, and the two groups are merged by the
// collator, which is asked once per run of equal texts. A second core takes
// half of each step.
class RowSorter {
public:
    RowSorter(const CellTable& table, int column)
        : table_(table), column_(column), collator_(textCollator()), helperCollator_(textCollator())
    {
        ranks_ = asciiRanks(collator_);
        // Qt's keys for the C locale keep letter case although its compare()
        // ignores it; there the texts are compared directly.
        keysFollowCompare_ =
            collator_.sortKey(QStringLiteral("a")).compare(collator_.sortKey(QStringLiteral("A"))) == 0;
    }

    // Appends the listed rows to `order` in sorted order, descending or not;
    // rows of equal texts keep the list's order either way. Reading the texts
    // counts as progress from `done` on, one step per `stride` rows.
    void order(const ListedRows& rows, bool descending, std::vector<int>& order, WorkProgress& progress,
               std::uint64_t done, std::uint64_t stride)
    {
        std::vector<std::uint32_t> textOf = gatherTexts(rows, progress, done, stride);
        const std::uint64_t reached = done + rows.size() / stride;
        SortedTexts ascii, others;
        splitByKind(ascii, others);
        progress.reach(reached);
        sortAscii(ascii);
        progress.reach(reached);
        sortOthers(others);
        // The collator's keys were many small blocks, which the C library
        // keeps in its heap once they are freed; the system gets their pages
        // back before the buffers of the steps after them are made.
        ::malloc_trim(0);
        progress.reach(reached);
        std::vector<std::uint32_t> places = placesOf(ascii, others);
        ascii = {};
        others = {};
        texts_ = {};
        copies_.clear();
        progress.reach(reached);
        if (descending)
            for (std::uint32_t& p : places)
                p = placeCount_ - 1 - p;
        countIntoPlaces(rows, textOf, places, order);
    }

private:
    // Each listed row's number among the distinct texts, and those texts,
    // both halves of the list read at once, each into its own set.
    std::vector<std::uint32_t> gatherTexts(const ListedRows& rows, WorkProgress& progress, std::uint64_t done,
                                           std::uint64_t stride)
    {
        const std::size_t n = rows.size();
        const std::size_t middle = splits(n) ? n / 2 : n;
        const std::uint64_t halves = middle < n ? 2 : 1;
        std::vector<std::uint32_t> textOf(n);
        DistinctTexts first, second;
        auto read = [&](DistinctTexts& set, std::size_t from, std::size_t to, auto&& report) {
            // The rows' bytes come in order, their texts' places in the set
            // all over it: each step of the lookup is taken a few rows after
            // the one before.
            constexpr std::size_t Step = 8, Queue = 32;
            std::array<std::string_view, Queue> text;
            std::array<std::uint32_t, Queue> hash{}, guess{};
            // A text made aside for its row may be gone a few rows later,
            // before its turn in the queue comes: it waits in a copy.
            std::array<std::string, Queue> waiting;
            std::array<bool, Queue> inFile{};
            const RowStore& store = table_.rows();
            for (std::size_t i = from; i < to + 3 * Step; ++i) {
                if (i < to) {
                    report(i - from);
                    const std::size_t k = i % Queue;
                    text[k] = table_.cell(column_, rows[i]);
                    inFile[k] = store.liesInFile(text[k]);
                    if (!inFile[k])
                        text[k] = waiting[k].assign(text[k]);
                    hash[k] = textHash(text[k]);
                    set.prefetchSlot(hash[k]);
                }
                if (i >= from + Step && i < to + Step) {
                    const std::size_t k = (i - Step) % Queue;
                    guess[k] = set.prefetchText(hash[k]);
                }
                if (i >= from + 2 * Step && i < to + 2 * Step)
                    set.prefetchBytes(guess[(i - 2 * Step) % Queue]);
                if (i >= from + 3 * Step) {
                    const std::size_t k = (i - 3 * Step) % Queue;
                    textOf[i - 3 * Step] = set.add(text[k], hash[k], inFile[k]);
                }
            }
        };
        runOnBothCores(
            middle < n,
            [&] {
                // This half reports for both.
                read(first, 0, middle, [&](std::size_t i) {
                    if ((i & 0xFFF) == 0)
                        progress.reach(done + i * halves / stride);
                });
            },
            [&] { read(second, middle, n, [](std::size_t) {}); });
        // A text read in both halves is a text of each: the two compare
        // equal and share a place, as texts that differ only in case do.
        first.dropLookup();
        second.dropLookup();
        texts_ = std::move(first.texts);
        copies_ = std::move(first.copies);
        if (middle < n) {
            const auto shift = static_cast<std::uint32_t>(texts_.size());
            texts_.insert(texts_.end(), second.texts.begin(), second.texts.end());
            std::move(second.copies.begin(), second.copies.end(), std::back_inserter(copies_));
            second = {};
            for (std::size_t i = middle; i < n; ++i)
                textOf[i] += shift;
        }
        return textOf;
    }

    bool byRanks(const Text& text) const { return ranks_ && text.length < RanksEnd && isAscii(text.view()); }

    void splitByKind(SortedTexts& ascii, SortedTexts& others) const
    {
        for (std::uint32_t t = 0; t < texts_.size(); ++t)
            (byRanks(texts_[t]) ? ascii : others).push_back(t);
    }

    // By their ranks: the texts are parted at a middle chunk, and each part
    // sorted on its own core.
    void sortAscii(SortedTexts& ascii) const
    {
        std::vector<RankEntry> entries(ascii.size());
        auto firstChunks = [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                entries[k] = {0, ascii[k], 0};
                nextChunk(*ranks_, texts_[ascii[k]], entries[k]);
            }
        };
        const std::size_t half = splits(entries.size()) ? entries.size() / 2 : entries.size();
        runOnBothCores(
            half < entries.size(), [&] { firstChunks(0, half); }, [&] { firstChunks(half, entries.size()); });
        RankEntry* begin = entries.data();
        RankEntry* end = begin + entries.size();
        RankEntry* middle = end;
        if (splits(entries.size())) {
            RankEntry* half = begin + entries.size() / 2;
            std::nth_element(begin, half, end,
                             [](const RankEntry& a, const RankEntry& b) { return a.chunk < b.chunk; });
            const std::uint64_t chunk = half->chunk;
            middle = std::partition(begin, end, [chunk](const RankEntry& a) { return a.chunk < chunk; });
        }
        runOnBothCores(
            middle != end, [&] { sortByRanks(begin, middle); }, [&] { sortByRanks(middle, end); });
        for (std::size_t k = 0; k < entries.size(); ++k)
            ascii[k] = entries[k].text | (entries[k].at & SameAsBefore);
    }

    // Texts whose ranks agree before the chunk at hand, sorted. The texts
    // that share a chunk and go on are sorted again by their next one; a list
    // of such runs, rather than a call for each, keeps the depth of the stack
    // the same for texts of any length. Ends with the top bit of `at` set
    // where a text's ranks equal those of the one before it.
    void sortByRanks(RankEntry* begin, RankEntry* end) const
    {
        auto ended = [](const RankEntry& a) { return a.at == RanksEnd; };
        std::vector<std::pair<RankEntry*, RankEntry*>> runs{{begin, end}};
        while (!runs.empty()) {
            const auto [from, to] = runs.back();
            runs.pop_back();
            std::sort(from, to, [&](const RankEntry& a, const RankEntry& b) {
                if (a.chunk != b.chunk)
                    return a.chunk < b.chunk;
                // A text that ends here is a prefix of one that goes on.
                return ended(a) && !ended(b);
            });
            for (RankEntry* i = from; i != to;) {
                RankEntry* j = i + 1;
                while (j != to && j->chunk == i->chunk && ended(*j) == ended(*i))
                    ++j;
                if (!ended(*i)) {
                    if (j - i > 1) {
                        for (RankEntry* a = i; a != j; ++a) {
                            if (j - a > Ahead)
                                __builtin_prefetch(texts_[a[Ahead].text].data + a[Ahead].at);
                            nextChunk(*ranks_, texts_[a->text], *a);
                        }
                        runs.push_back({i, j});
                    } else {
                        i->at = 0;
                    }
                } else {
                    i->at = 0;
                    for (RankEntry* a = i + 1; a != j; ++a)
                        a->at = SameAsBefore;
                }
                i = j;
            }
        }
    }

    QString decoded(std::uint32_t text) const { return table_.encoding().decode(texts_[text].view()); }

    // By the collator's keys where they follow its compare(), else by
    // compare() itself.
    void sortOthers(SortedTexts& others) const
    {
        const std::size_t n = others.size();
        if (n == 0)
            return;
        if (!keysFollowCompare_) {
            struct Decoded {
                QString text;
                std::uint32_t number;
            };
            std::vector<Decoded> texts(n);
            for (std::size_t k = 0; k < n; ++k)
                texts[k] = {decoded(others[k]), others[k]};
            auto lessBy = [](const QCollator& collator) {
                return [&collator](const Decoded& a, const Decoded& b) {
                    return collator.compare(a.text, b.text) < 0;
                };
            };
            sortInBuckets(texts, lessBy(collator_), lessBy(helperCollator_));
            for (std::size_t k = 0; k < n; ++k)
                others[k] =
                    texts[k].number |
                    (k > 0 && collator_.compare(texts[k - 1].text, texts[k].text) == 0 ? SameAsBefore : 0);
            return;
        }
        // The keys take room, in blocks of their own, so that they are made
        // for one part of the texts at a time: those before a middle text
        // sampled from them, then the others. Texts equal to it go with it.
        std::size_t low = n;
        if (splits(n)) {
            std::vector<QString> sample;
            constexpr std::size_t Samples = 255;
            for (std::size_t k = 0; k < Samples; ++k)
                sample.push_back(decoded(others[k * n / Samples]));
            std::sort(sample.begin(), sample.end(),
                      [&](const QString& a, const QString& b) { return collator_.compare(a, b) < 0; });
            const QString middle = sample[Samples / 2];
            auto markHigh = [&](const QCollator& collator, std::size_t from, std::size_t to) {
                for (std::size_t k = from; k < to; ++k)
                    if (collator.compare(decoded(others[k]), middle) >= 0)
                        others[k] |= SameAsBefore;
            };
            runOnBothCores(
                true, [&] { markHigh(collator_, 0, n / 2); }, [&] { markHigh(helperCollator_, n / 2, n); });
            low = static_cast<std::size_t>(
                std::partition(others.begin(), others.end(),
                               [](std::uint32_t t) { return (t & SameAsBefore) == 0; }) -
                others.begin());
            for (std::size_t k = low; k < n; ++k)
                others[k] &= TextNumber;
        }
        sortByKeys(others.data(), others.data() + low);
        sortByKeys(others.data() + low, others.data() + n);
    }

    void sortByKeys(std::uint32_t* begin, std::uint32_t* end) const
    {
        const auto n = static_cast<std::size_t>(end - begin);
        if (n == 0)
            return;
        struct Keyed {
            QCollatorSortKey key;
            std::uint32_t number;
            bool empty;
        };
        // Keys, unlike compare(), give a text of ignored characters the empty text's place.
        auto compare = [](const Keyed& a, const Keyed& b) {
            if (a.empty != b.empty)
                return a.empty ? -1 : 1;
            return sign(a.key.compare(b.key));
        };
        auto less = [&](const Keyed& a, const Keyed& b) { return compare(a, b) < 0; };
        const std::size_t middle = splits(n) ? n / 2 : n;
        // The first half's keys go where the second's then join them.
        std::vector<Keyed> keyed, later;
        keyed.reserve(n);
        later.reserve(n - middle);
        auto makePart = [&](const QCollator& collator, std::vector<Keyed>& part, std::size_t from,
                            std::size_t to) {
            for (std::size_t k = from; k < to; ++k)
                part.push_back({collator.sortKey(decoded(begin[k])), begin[k], texts_[begin[k]].length == 0});
        };
        runOnBothCores(
            middle < n, [&] { makePart(collator_, keyed, 0, middle); },
            [&] { makePart(helperCollator_, later, middle, n); });
        keyed.insert(keyed.end(), std::make_move_iterator(later.begin()),
                     std::make_move_iterator(later.end()));
        later = {};
        sortInBuckets(keyed, less, less);
        for (std::size_t k = 0; k < n; ++k)
            begin[k] = keyed[k].number | (k > 0 && compare(keyed[k - 1], keyed[k]) == 0 ? SameAsBefore : 0);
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

    // Each distinct text's place, from 0, the ASCII texts and the others
    // merged by the collator, each half of the merge on its own thread: the
    // second starts at the middle run of the others and the ASCII texts that
    // go after it.
    std::vector<std::uint32_t> placesOf(const SortedTexts& ascii, const SortedTexts& others)
    {
        std::vector<std::uint32_t> places(texts_.size());
        std::size_t asciiMiddle = ascii.size(), othersMiddle = others.size();
        if (splits(texts_.size()) && !ascii.empty() && !others.empty()) {
            othersMiddle = others.size() / 2;
            while (othersMiddle > 0 && (others[othersMiddle] & SameAsBefore) != 0)
                --othersMiddle;
            const QString middle = decoded(others[othersMiddle] & TextNumber);
            QString spelt;
            asciiMiddle =
                static_cast<std::size_t>(std::partition_point(ascii.begin(), ascii.end(),
                                                              [&](std::uint32_t a) {
                                                                  spell(a, spelt);
                                                                  return collator_.compare(spelt, middle) < 0;
                                                              }) -
                                         ascii.begin());
        }
        std::uint32_t firstPlaces = 0, laterPlaces = 0;
        runOnBothCores(
            othersMiddle < others.size(),
            [&] {
                firstPlaces = mergeRuns(collator_, ascii, 0, asciiMiddle, others, 0, othersMiddle, places);
            },
            [&] {
                laterPlaces = mergeRuns(helperCollator_, ascii, asciiMiddle, ascii.size(), others,
                                        othersMiddle, others.size(), places);
            });
        for (std::size_t k = asciiMiddle; k < ascii.size(); ++k)
            places[ascii[k] & TextNumber] += firstPlaces;
        for (std::size_t k = othersMiddle; k < others.size(); ++k)
            places[others[k] & TextNumber] += firstPlaces;
        placeCount_ = firstPlaces + laterPlaces;
        return places;
    }

    // The ASCII text as a QString, reusing `out`'s room.
    void spell(std::uint32_t text, QString& out) const
    {
        const Text& t = texts_[text & TextNumber];
        out.resize(static_cast<qsizetype>(t.length));
        auto* units = reinterpret_cast<char16_t*>(out.data());
        for (std::uint32_t i = 0; i < t.length; ++i)
            units[i] = static_cast<unsigned char>(t.data[i]);
    }

    // Gives the run of equal texts that starts at `k` the place `place`;
    // returns where the next run starts.
    static std::size_t giveRun(const SortedTexts& sorted, std::size_t k, std::size_t end, std::uint32_t place,
                               std::vector<std::uint32_t>& places)
    {
        do
            places[sorted[k++] & TextNumber] = place;
        while (k < end && (sorted[k] & SameAsBefore) != 0);
        return k;
    }

    // The first entry from `from` on, before `end`, for which `below` is
    // false, `below(from)` being true: looked for 1, 2, 4... entries on, then
    // by halves between the last two looked at. Texts of one group often
    // follow each other in long runs, which this passes in a few compares.
    template <class Below>
    static std::size_t gallop(std::size_t from, std::size_t end, Below&& below)
    {
        std::size_t low = from, high = end;
        for (std::size_t step = 1; low + step < end; step *= 2) {
            if (!below(low + step)) {
                high = low + step;
                break;
            }
            low += step;
        }
        while (high - low > 1) {
            const std::size_t middle = low + (high - low) / 2;
            (below(middle) ? low : high) = middle;
        }
        return high;
    }

    // The places of both ranges from 0, a run of equal texts at a time:
    // between the groups the collator decides, and texts it holds equal share
    // a place. Returns the count of places given.
    std::uint32_t mergeRuns(const QCollator& collator, const SortedTexts& ascii, std::size_t a,
                            std::size_t aEnd, const SortedTexts& others, std::size_t t, std::size_t tEnd,
                            std::vector<std::uint32_t>& places) const
    {
        std::uint32_t place = 0;
        QString spelt, other;
        std::size_t spelled = aEnd, read = tEnd;
        // The last compare is kept: the first entry that a gallop stops at is
        // the one compared next.
        std::size_t comparedA = aEnd, comparedT = tEnd;
        int compared = 0;
        auto compare = [&](std::size_t at, std::size_t to) {
            if (at != comparedA || to != comparedT) {
                if (spelled != at)
                    spell(ascii[spelled = at], spelt);
                if (read != to)
                    other = decoded(others[read = to] & TextNumber);
                compared = collator.compare(spelt, other);
                comparedA = at;
                comparedT = to;
            }
            return compared;
        };
        while (a < aEnd && t < tEnd) {
            const int c = compare(a, t);
            if (c == 0) {
                a = giveRun(ascii, a, aEnd, place, places);
                t = giveRun(others, t, tEnd, place, places);
                ++place;
            } else if (c < 0) {
                const std::size_t end = gallop(a, aEnd, [&](std::size_t k) { return compare(k, t) < 0; });
                for (; a < end; ++place)
                    a = giveRun(ascii, a, end, place, places);
            } else {
                const std::size_t end = gallop(t, tEnd, [&](std::size_t k) { return compare(a, k) > 0; });
                for (; t < end; ++place)
                    t = giveRun(others, t, end, place, places);
            }
        }
        for (; a < aEnd; ++place)
            a = giveRun(ascii, a, aEnd, place, places);
        for (; t < tEnd; ++place)
            t = giveRun(others, t, tEnd, place, places);
        return place;
    }

    // The rows appended to `order` by their texts' places, each half of the
    // list counted on its own thread, the first half's rows of a place before
    // the second's: a stable counting sort.
    void countIntoPlaces(const ListedRows& rows, std::vector<std::uint32_t>& placeOf,
                         std::vector<std::uint32_t>& places, std::vector<int>& order) const
    {
        const std::size_t n = rows.size();
        const std::size_t middle = splits(n) ? n / 2 : n;
        std::vector<std::uint32_t> firstNext(placeCount_), laterNext(middle < n ? placeCount_ : 0);
        auto count = [&](std::vector<std::uint32_t>& next, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                ++next[placeOf[i] = places[placeOf[i]]];
        };
        runOnBothCores(
            middle < n, [&] { count(firstNext, 0, middle); }, [&] { count(laterNext, middle, n); });
        places = {};
        std::uint32_t at = 0;
        for (std::uint32_t p = 0; p < placeCount_; ++p) {
            at += std::exchange(firstNext[p], at);
            if (!laterNext.empty())
                at += std::exchange(laterNext[p], at);
        }
        // Only now, with every other buffer of the sort but these given back,
        // are the order's pages touched.
        const std::size_t before = order.size();
        order.resize(before + n);
        int* out = order.data() + before;
        auto scatter = [&](std::vector<std::uint32_t>& next, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                out[next[placeOf[i]]++] = rows[i];
        };
        runOnBothCores(
            middle < n, [&] { scatter(firstNext, 0, middle); }, [&] { scatter(laterNext, middle, n); });
    }

    const CellTable& table_;
    int column_;
    QCollator collator_;
    QCollator helperCollator_;
    std::optional<AsciiRanks> ranks_;
    bool keysFollowCompare_ = true;
    std::vector<Text> texts_;
    std::vector<std::unique_ptr<char[]>> copies_; // what texts_ not in the file refer to
    std::uint32_t placeCount_ = 0;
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
    if (options.numbersByValue) {
        texts.reserve(static_cast<std::size_t>(count));
        const CellNumbers reader(QLocale(), table.encoding());
        for (int r = first; r < rows; ++r) {
            if ((r & 0xFFF) == 0)
                progress.reach(static_cast<std::uint64_t>(r - first) / 2);
            if (std::optional<double> value = reader.value(table.cell(column, r)))
                numbers.push_back({*value, r});
            else
                texts.push_back(r);
        }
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
    numbers = {};
    const ListedRows listed = options.numbersByValue
                                  ? ListedRows{&texts, 0, texts.size()}
                                  : ListedRows{nullptr, first, static_cast<std::size_t>(count)};
    if (listed.size() > 0) {
        // After a pass for the numbers, the texts take the second half of the progress.
        const std::uint64_t done = options.numbersByValue ? count / 2 : 0;
        const std::uint64_t stride = options.numbersByValue ? 2 : 1;
        RowSorter(table, column).order(listed, options.descending, order, progress, done, stride);
        // What the sort freed in the C library's heap goes back to the
        // system before the rows are moved, which takes room of its own.
        ::malloc_trim(0);
    }
    // A sorted table stays as it is, and its view is not told of a change.
    if (std::is_sorted(order.begin(), order.end()))
        return {};
    return order;
}

namespace {
// Each row's place among the rows by one key alone, from 0: rows that the
// key holds equal share a place. Ascending, the numbers (by value, with
// that option) before the texts; descending, each of those two groups
// turned round, as the sort by that key alone orders them.
std::vector<std::uint32_t> placesByKey(const CellTable& table, const SortKey& key, WorkProgress& progress)
{
    const int first = table.fixedRows();
    const int rows = table.rowCount();
    std::vector<int> order =
        sortedRowOrder(table, key.column, SortOptions{false, key.options.numbersByValue}, progress);
    if (order.empty()) {
        order.resize(static_cast<std::size_t>(rows - first));
        std::iota(order.begin(), order.end(), first);
    }
    const CellNumbers reader(QLocale(), table.encoding());
    const QCollator collator = textCollator();
    // ASCII texts are equal to the collator when their rank strings are.
    const std::optional<AsciiRanks> ranks = asciiRanks(collator);
    std::string rankString, beforeRanks;
    auto sameText = [&](std::string_view a, std::string_view b) {
        if (a == b)
            return true;
        if (ranks && isAscii(a) && isAscii(b)) {
            rankString.clear();
            appendRankString(*ranks, a, rankString);
            beforeRanks.clear();
            appendRankString(*ranks, b, beforeRanks);
            return rankString == beforeRanks;
        }
        return collator.compare(table.encoding().decode(a), table.encoding().decode(b)) == 0;
    };
    std::vector<std::uint32_t> places(order.size());
    std::uint32_t place = 0, numberPlaces = 0;
    std::optional<double> before;
    std::string_view beforeBytes;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if ((i & 0xFFF) == 0)
            progress.reach(i);
        const std::string_view bytes = table.cell(key.column, order[i]);
        const std::optional<double> value =
            key.options.numbersByValue ? reader.value(bytes) : std::optional<double>();
        if (i > 0) {
            const bool same = value || before ? value && before && *value == *before : sameText(bytes, beforeBytes);
            place += !same;
        }
        if (value)
            numberPlaces = place + 1;
        places[static_cast<std::size_t>(order[i] - first)] = place;
        before = value;
        beforeBytes = bytes;
    }
    if (key.options.descending) {
        const std::uint32_t last = place;
        for (std::uint32_t& p : places)
            p = p < numberPlaces ? numberPlaces - 1 - p : numberPlaces + (last - p);
    }
    return places;
}
} // namespace

std::vector<int> sortedRowOrder(const CellTable& table, const std::vector<SortKey>& keys, WorkProgress& progress)
{
    if (keys.empty())
        return {};
    if (keys.size() == 1)
        return sortedRowOrder(table, keys.front().column, keys.front().options, progress);
    const int first = table.fixedRows();
    const int rows = table.rowCount();
    if (rows - first < 2)
        return {};
    std::vector<std::vector<std::uint32_t>> places;
    for (const SortKey& key : keys)
        places.push_back(placesByKey(table, key, progress));
    std::vector<int> order(static_cast<std::size_t>(rows - first));
    std::iota(order.begin(), order.end(), first);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (const std::vector<std::uint32_t>& p : places) {
            const std::uint32_t pa = p[static_cast<std::size_t>(a - first)];
            const std::uint32_t pb = p[static_cast<std::size_t>(b - first)];
            if (pa != pb)
                return pa < pb;
        }
        return false;
    });
    if (std::is_sorted(order.begin(), order.end()))
        return {};
    return order;
}
