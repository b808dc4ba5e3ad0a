#include "GridSort.h"

#include "CellNumbers.h"
#include "CellTable.h"
#include "TextCodec.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <array>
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

// A row whose sort text is ASCII: the first eight ranks of its rank string
// lie in `prefix` (big-endian, zero-padded; ranks are never zero, so a
// shorter text sorts first), the ranks after them in a shared buffer from
// `offset` on. Most texts of a column are short, so the buffer holds far less
// than the column's text.
struct AsciiRow {
    std::uint64_t prefix;
    std::size_t offset;
    std::uint32_t length;
    int row;
};

// A row whose sort text needs the collator. Where the collator's keys
// follow its compare(), its key is kept while the rows are sorted and its
// text is decoded again when it is needed; elsewhere its text is kept.
struct TextRow {
    int row;
    bool empty;
};

class RowSorter {
public:
    RowSorter(const CellTable& table, int column) : table_(table), column_(column)
    {
        collator_.setCaseSensitivity(Qt::CaseInsensitive);
        collator_.setNumericMode(false);
        collator_.setIgnorePunctuation(false);
        ranks_ = asciiRanks(collator_);
        if (ranks_)
            textOfRank_ = textOfRanks(*ranks_);
        // Qt's keys for the C locale keep letter case although its compare()
        // ignores it; there the texts are compared directly.
        keysFollowCompare_ =
            collator_.sortKey(QStringLiteral("a")).compare(collator_.sortKey(QStringLiteral("A"))) == 0;
    }

    // Rows first .. rowCount - 1 in sorted order, by their indexes.
    std::vector<int> order(int first, WorkProgress& progress)
    {
        makeKeys(first, progress);
        sortAsciiRows();
        sortTextRows();
        return merged();
    }

    // The listed rows in sorted order; rows with equal texts keep the order
    // of the list, which runs up or down the table.
    std::vector<int> order(const std::vector<int>& rows, bool listRunsUp, WorkProgress& progress)
    {
        listRunsUp_ = listRunsUp;
        // The second half of the work, after a first pass over the rows.
        const std::uint64_t half = progress.total() / 2;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = rows[i];
            if ((i & 0xFFF) == 0)
                progress.reach(half + i / 2);
            std::string_view bytes = text(r);
            if (ranks_ && isAscii(bytes))
                addAsciiRow(bytes, r);
            else
                addTextRow(bytes, r);
        }
        sortAsciiRows();
        sortTextRows();
        return merged();
    }

private:
    std::string_view text(int row) const { return table_.cell(column_, row); }

    void makeKeys(int first, WorkProgress& progress)
    {
        int rows = table_.rowCount();
        progress.setTotal(static_cast<std::uint64_t>(rows));
        asciiRows_.reserve(static_cast<std::size_t>(rows - first));
        for (int r = first; r < rows; ++r) {
            progress.reach(static_cast<std::uint64_t>(r));
            std::string_view bytes = text(r);
            if (ranks_ && isAscii(bytes))
                addAsciiRow(bytes, r);
            else
                addTextRow(bytes, r);
        }
    }

    void addTextRow(std::string_view bytes, int row)
    {
        QString text = table_.encoding().decode(bytes);
        textRows_.push_back({row, text.isEmpty()});
        if (keysFollowCompare_)
            keys_.push_back(collator_.sortKey(text));
        else
            texts_.push_back(std::move(text));
    }

    QString textOf(std::size_t t) const
    {
        return keysFollowCompare_ ? table_.encoding().decode(text(textRows_[t].row)) : texts_[t];
    }

    void addAsciiRow(std::string_view bytes, int row)
    {
        std::size_t offset = rankBuffer_.size();
        appendRankString(*ranks_, bytes, rankBuffer_);
        auto length = static_cast<std::uint32_t>(rankBuffer_.size() - offset);
        std::uint64_t prefix = 0;
        for (std::uint32_t i = 0; i < 8; ++i) {
            prefix <<= 8;
            if (i < length)
                prefix |= static_cast<unsigned char>(rankBuffer_[offset + i]);
        }
        rankBuffer_.erase(offset, std::min<std::size_t>(length, 8));
        asciiRows_.push_back({prefix, offset, length, row});
    }

    void sortAsciiRows()
    {
        const char* ranks = rankBuffer_.data();
        // Equal texts keep the order in which they were listed, which makes
        // the sort stable without the buffer of a stable sort, as large as
        // the rows themselves.
        const bool listRunsUp = listRunsUp_;
        auto listed = [listRunsUp](const AsciiRow& a, const AsciiRow& b) { return (a.row < b.row) != listRunsUp; };
        std::sort(asciiRows_.begin(), asciiRows_.end(), [ranks, listed](const AsciiRow& a, const AsciiRow& b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            // Equal prefixes: a text of eight ranks or fewer is all prefix.
            if (a.length <= 8 || b.length <= 8)
                return a.length != b.length ? a.length < b.length : listed(a, b);
            int c = std::memcmp(ranks + a.offset, ranks + b.offset, std::min(a.length, b.length) - 8);
            if (c != 0)
                return c < 0;
            return a.length != b.length ? a.length < b.length : listed(a, b);
        });
    }

    void sortTextRows()
    {
        std::vector<std::uint32_t> byText(textRows_.size());
        std::iota(byText.begin(), byText.end(), 0u);
        if (keysFollowCompare_) {
            // Keys, unlike compare(), give a text of ignored characters the empty text's place.
            std::stable_sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) {
                bool aEmpty = textRows_[a].empty;
                if (aEmpty != textRows_[b].empty)
                    return aEmpty;
                return keys_[a].compare(keys_[b]) < 0;
            });
            std::vector<QCollatorSortKey>().swap(keys_);
        } else {
            std::stable_sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) {
                return collator_.compare(texts_[a], texts_[b]) < 0;
            });
            std::vector<QString> sortedTexts;
            sortedTexts.reserve(texts_.size());
            for (std::uint32_t i : byText)
                sortedTexts.push_back(std::move(texts_[i]));
            texts_ = std::move(sortedTexts);
        }
        std::vector<TextRow> sorted;
        sorted.reserve(textRows_.size());
        for (std::uint32_t i : byText)
            sorted.push_back(textRows_[i]);
        textRows_ = std::move(sorted);
    }

    // A text with the row's rank string, spelt from the ranks rather than
    // read from the table: the sorted rows lie all over the table, while the
    // first eight ranks are at hand and the rest lie close together.
    void spellRanks(const AsciiRow& row, QString& out) const
    {
        out.resize(static_cast<qsizetype>(row.length));
        auto* units = reinterpret_cast<char16_t*>(out.data());
        for (std::uint32_t i = 0; i < row.length; ++i) {
            auto rank = static_cast<std::uint8_t>(
                i < 8 ? row.prefix >> (56 - 8 * i) : static_cast<unsigned char>(rankBuffer_[row.offset + i - 8]));
            units[i] = textOfRank_[rank];
        }
    }

    // The two sorted groups as one sequence; between groups the collator
    // decides, and equal texts go by the order in which they were listed,
    // which keeps the sort stable.
    std::vector<int> merged() const
    {
        std::vector<int> order;
        order.reserve(asciiRows_.size() + textRows_.size());
        std::size_t a = 0, t = 0;
        QString asciiText, otherText;
        bool asciiTextSpelt = false, otherTextRead = false;
        while (a < asciiRows_.size() && t < textRows_.size()) {
            if (!asciiTextSpelt) {
                spellRanks(asciiRows_[a], asciiText);
                asciiTextSpelt = true;
            }
            if (!otherTextRead) {
                otherText = textOf(t);
                otherTextRead = true;
            }
            int c = collator_.compare(asciiText, otherText);
            if (c < 0 || (c == 0 && (asciiRows_[a].row < textRows_[t].row) != listRunsUp_)) {
                order.push_back(asciiRows_[a++].row);
                asciiTextSpelt = false;
            } else {
                order.push_back(textRows_[t++].row);
                otherTextRead = false;
            }
        }
        for (; a < asciiRows_.size(); ++a)
            order.push_back(asciiRows_[a].row);
        for (; t < textRows_.size(); ++t)
            order.push_back(textRows_[t].row);
        return order;
    }

    const CellTable& table_;
    int column_;
    QCollator collator_;
    std::optional<AsciiRanks> ranks_;
    std::array<char16_t, 256> textOfRank_{};
    std::string rankBuffer_;
    std::vector<AsciiRow> asciiRows_;
    std::vector<TextRow> textRows_;
    bool keysFollowCompare_ = false;
    std::vector<QCollatorSortKey> keys_; // of textRows_, until they are sorted
    std::vector<QString> texts_;         // of textRows_, where keys are not used
    bool listRunsUp_ = false;
};

} // namespace

std::vector<int> sortedRowOrder(const CellTable& table, int column, WorkProgress& progress)
{
    int first = table.fixedRows();
    if (table.rowCount() - first < 2)
        return {};
    std::vector<int> order = RowSorter(table, column).order(first, progress);
    // A sorted table stays as it is, and its view is not told of a change.
    if (std::is_sorted(order.begin(), order.end()))
        return {};
    return order;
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
                              WorkProgress& progress)
{
    if (!descending)
        return RowSorter(table, column).order(rows, false, progress);
    std::reverse(rows.begin(), rows.end());
    std::vector<int> order = RowSorter(table, column).order(rows, true, progress);
    std::reverse(order.begin(), order.end());
    return order;
}
} // namespace

std::vector<int> sortedRowOrder(const CellTable& table, int column, const SortOptions& options,
                                WorkProgress& progress)
{
    if (!options.descending && !options.numbersByValue)
        return sortedRowOrder(table, column, progress);
    const int first = table.fixedRows();
    const int rows = table.rowCount();
    if (rows - first < 2)
        return {};
    progress.setTotal(static_cast<std::uint64_t>(rows));

    struct NumberRow {
        double value;
        int row;
    };
    std::vector<NumberRow> numbers;
    std::vector<int> texts;
    texts.reserve(static_cast<std::size_t>(rows - first));
    const CellNumbers reader(QLocale(), table.encoding());
    for (int r = first; r < rows; ++r) {
        if ((r & 0xFFF) == 0)
            progress.reach(static_cast<std::uint64_t>(r - first) / 2);
        std::optional<double> value;
        if (options.numbersByValue)
            value = reader.value(table.cell(column, r));
        if (value)
            numbers.push_back({*value, r});
        else
            texts.push_back(r);
    }
    if (options.descending)
        std::stable_sort(numbers.begin(), numbers.end(),
                         [](const NumberRow& a, const NumberRow& b) { return a.value > b.value; });
    else
        std::stable_sort(numbers.begin(), numbers.end(),
                         [](const NumberRow& a, const NumberRow& b) { return a.value < b.value; });

    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(rows - first));
    for (const NumberRow& n : numbers)
        order.push_back(n.row);
    if (!texts.empty()) {
        std::vector<int> sortedTexts =
            orderOfTexts(table, column, std::move(texts), options.descending, progress);
        order.insert(order.end(), sortedTexts.begin(), sortedTexts.end());
    }
    if (std::is_sorted(order.begin(), order.end()))
        return {};
    return order;
}
