/*
 * Picks the rows whose cells meet a list of column conditions, lists a column's different texts
 * with their counts, and copies a block out of the rows shown. For a filter, each condition
 * becomes a CellTest, which keepMeetingRows() asks row by row. For the list, TextCounts gathers
 * the texts and the result is sorted by bytes. Both passes can split their range into two halves
 * that write results of their own, joined once both have ended. Row lists handed in must ascend,
 * as binary searches cut them.
 */
#include "table/RowFilter.h"

#include "base/BothCores.h"
#include "table/FindCells.h"
#include "text/CellNumbers.h"

#include <QLocale>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>

void RowFilter::setColumn(int column, std::vector<FilterCondition> conditions)
{
    // The column's new conditions go to the end of the list, so replacing them can change the
    // order that columns() gives. Whatever column the new ones carried is overwritten.
    std::erase_if(conditions_, [&](const FilterCondition& c) { return c.column == column; });
    for (FilterCondition& c : conditions) {
        c.column = column;
        conditions_.push_back(std::move(c));
    }
}

bool RowFilter::filtersColumn(int column) const
{
    return std::any_of(conditions_.begin(), conditions_.end(),
                       [&](const FilterCondition& c) { return c.column == column; });
}

std::vector<int> RowFilter::columns() const
{
    std::vector<int> columns;
    for (const FilterCondition& c : conditions_)
        if (std::find(columns.begin(), columns.end(), c.column) == columns.end())
            columns.push_back(c.column);
    return columns;
}

void RowFilter::columnsInserted(int column, int count)
{
    // With 2 columns inserted at 3, a condition on 3 moves to 5 and one on 2 stays.
    for (FilterCondition& c : conditions_)
        if (c.column >= column)
            c.column += count;
}

void RowFilter::columnsRemoved(int column, int count)
{
    // Dropping comes before shifting: with columns 2 and 3 removed, a condition on 4 moves to 2,
    // and would be dropped as well if the shift came first.
    std::erase_if(conditions_, [&](const FilterCondition& c) { return c.column >= column && c.column < column + count; });
    for (FilterCondition& c : conditions_)
        if (c.column >= column + count)
            c.column -= count;
}

std::vector<FilterCondition> RowFilter::conditionsOf(int column) const
{
    std::vector<FilterCondition> of;
    for (const FilterCondition& c : conditions_)
        if (c.column == column)
            of.push_back(c);
    return of;
}

namespace {

// Fewer rows are read on one core: a second thread costs more to start than
// it saves.
constexpr std::size_t FilterSplitRows = 1 << 15;

// Lets the set look up a string_view directly, without building a std::string for each cell
// tested. It works because the standard gives a string and a view of the same characters equal
// hashes.
struct BytesHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
using ValueSet = std::unordered_set<std::string, BytesHash, std::equal_to<>>;

// One condition, ready to look at cells. Each thread has its own copy, as
// the text patterns keep scratch space between cells; what they share is
// read only.
class CellTest {
public:
    CellTest(const FilterCondition& condition, const DocumentEncoding& encoding)
        : kind_(condition.kind), column_(condition.column), number_(condition.number), upTo_(condition.upTo),
          numbers_(QLocale(), encoding)
    {
        const QString& text = condition.text;
        switch (kind_) {
        case FilterKind::Equals:
        case FilterKind::BeginsWith:
            if (condition.matchCase) {
                // The same text is the same bytes; a text the encoding cannot
                // hold is in no cell.
                std::optional<std::string> bytes = encoding.encode(text);
                never_ = !bytes;
                bytes_ = bytes.value_or(std::string());
                break;
            }
            // With an empty text there is no pattern and bytes_ stays empty, so meets() falls to
            // the byte comparison: Equals then takes only empty cells, BeginsWith every cell.
            if (!text.isEmpty())
                pattern_.emplace(text, SearchOptions{false, kind_ == FilterKind::Equals, false}, encoding);
            break;
        case FilterKind::Contains:
            if (!text.isEmpty())
                pattern_.emplace(text, SearchOptions{condition.matchCase, false, false}, encoding);
            break;
        case FilterKind::RegularExpression:
            pattern_.emplace(text, SearchOptions{condition.matchCase, false, true}, encoding);
            // The pattern object exists even when the expression is invalid; never_ makes meets()
            // return before it is used.
            never_ = !pattern_->isValid();
            break;
        case FilterKind::OneOf:
            // Copies of the test share this one set, so a second thread does not copy a long list
            // of values.
            values_ = std::make_shared<ValueSet>(condition.values.begin(), condition.values.end());
            break;
        default:
            break;
        }
    }

    int column() const { return column_; }
    bool costly() const { return kind_ == FilterKind::RegularExpression; }

    // The first switch answers the text kinds and returns. The number kinds fall through it, so
    // that the cell is read as a number in one place, and a cell without a number fails them all.
    bool meets(std::string_view cell)
    {
        if (never_)
            return false;
        switch (kind_) {
        case FilterKind::Equals:
            if (!pattern_)
                return cell == bytes_;
            return pattern_->firstIn(cell).has_value();
        case FilterKind::BeginsWith: {
            // A missing pattern means a comparison of bytes here, either because case matters or
            // because the text is empty.
            if (!pattern_)
                return cell.starts_with(bytes_);
            // The first match is the earliest one.
            const std::optional<CellMatch> match = pattern_->firstIn(cell);
            return match && match->position == 0;
        }
        case FilterKind::Contains:
            return !pattern_ || pattern_->firstIn(cell).has_value();
        case FilterKind::RegularExpression:
            return pattern_->firstIn(cell).has_value();
        case FilterKind::IsEmpty:
            return cell.empty();
        case FilterKind::OneOf:
            return values_->find(cell) != values_->end();
        default:
            break;
        }
        const std::optional<double> value = numbers_.value(cell);
        if (!value)
            return false;
        switch (kind_) {
        case FilterKind::NumberEquals:
            return *value == number_;
        case FilterKind::NumberLess:
            return *value < number_;
        case FilterKind::NumberLessOrEqual:
            return *value <= number_;
        case FilterKind::NumberGreater:
            return *value > number_;
        case FilterKind::NumberGreaterOrEqual:
            return *value >= number_;
        case FilterKind::NumberBetween:
            // Both bounds are included; if upTo_ is below number_, no value meets the condition.
            return *value >= number_ && *value <= upTo_;
        default:
            return false;
        }
    }

private:
    FilterKind kind_;
    int column_;
    double number_;
    double upTo_;
    bool never_ = false;
    std::string bytes_;
    std::optional<CellPattern> pattern_;
    CellNumbers numbers_;
    std::shared_ptr<const ValueSet> values_;
};

// The rows top .. bottom - 1 that meet every test, appended to `shown`. The
// half that reports progress counts each of its rows as `scale`; the other
// only watches for a stop.
void keepMeetingRows(const CellTable& table, std::vector<CellTest> tests, int top, int bottom, int scale,
                     bool reports, WorkProgress& progress, std::vector<int>& shown)
{
    const bool costly = std::any_of(tests.begin(), tests.end(), [](const CellTest& t) { return t.costly(); });
    // A mask on the row's distance from `top`: 0 stops for a look at every row, 0xFFF at every
    // 4096th. A regular expression can spend long on one cell, so waiting 4096 rows could delay a
    // stop too much.
    const int every = costly ? 0 : 0xFFF;
    for (int r = top; r < bottom; ++r) {
        if (((r - top) & every) == 0) {
            if (reports)
                progress.reach(static_cast<std::uint64_t>(r - top) * static_cast<std::uint64_t>(scale));
            else if (progress.cancelRequested())
                throw WorkCancelled{};
        }
        bool meets = true;
        for (CellTest& test : tests) {
            // The empty view is still tested, so on such a column IsEmpty is met by every row and
            // NumberEquals by none.
            const int col = test.column();
            // A column beyond the shown ones holds no text that shows.
            const std::string_view cell = col < table.colCount() ? table.cell(col, r) : std::string_view();
            try {
                meets = test.meets(cell);
            } catch (ExpressionTooComplex& tooComplex) {
                // The place is filled in here, where column and row are known. Catching by
                // reference and rethrowing with a bare `throw` passes on the same exception
                // object, with the cell set.
                tooComplex.cell = {col, r};
                throw;
            }
            // The first condition that fails settles the row, so the cells of later conditions are
            // not read.
            if (!meets)
                break;
        }
        if (meets)
            shown.push_back(r);
    }
}
} // namespace

std::vector<int> filteredRows(const CellTable& table, const RowFilter& filter, WorkProgress& progress)
{
    const int first = table.fixedRows();
    const int rows = table.rowCount();
    std::vector<int> shown;
    // The fixed rows go in untested and before the halves run, since the upper half appends to
    // this same list. They are left out of the progress total too.
    for (int r = 0; r < first; ++r)
        shown.push_back(r);
    progress.setTotal(static_cast<std::uint64_t>(rows - first));
    std::vector<CellTest> tests;
    for (const FilterCondition& condition : filter.conditions())
        tests.emplace_back(condition, table.encoding());

    const bool split = worthBothCores(static_cast<std::size_t>(rows - first), FilterSplitRows);
    // When 100,000 rows with one fixed row are split, the middle is 1 + 99,999 / 2 = 50,000: the
    // upper half reads rows 1 to 49,999, the lower the rest. Only the upper half reports, each row
    // counting as 2, so its offset 40,960 shows as 81,920 of 99,999. Without a split the second
    // range is empty.
    const int middle = split ? first + (rows - first) / 2 : rows;
    std::vector<int> lower;
    runOnBothCores(
        split, [&] { keepMeetingRows(table, tests, first, middle, split ? 2 : 1, true, progress, shown); },
        [&] { keepMeetingRows(table, tests, middle, rows, 2, false, progress, lower); });
    // Every row of the lower half comes after those of the upper, so appending keeps the list
    // ascending.
    shown.insert(shown.end(), lower.begin(), lower.end());
    return shown;
}

namespace {
// Copies of texts, back to back in blocks that never move.
class TextArena {
public:
    std::string_view keep(std::string_view text)
    {
        // What is left of the current block is given up when a text does not fit. A text of 70,000
        // bytes gets a block of exactly that size, which leaves no room, so the next text that is
        // not empty opens another.
        if (text.size() > room_) {
            const std::size_t size = std::max(text.size(), BlockBytes);
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
            tail_ = blocks_.back().get();
            room_ = size;
        }
        // An empty text may come before any block exists, and memcpy must not be given a null
        // pointer even for zero bytes.
        if (!text.empty())
            std::memcpy(tail_, text.data(), text.size());
        const std::string_view kept(tail_, text.size());
        tail_ += text.size();
        room_ -= text.size();
        return kept;
    }
    // The other's texts stay where they are, now this arena's.
    void adopt(TextArena&& other)
    {
        // Only the owning pointers move, so views into the blocks stay valid. tail_ still points
        // into this arena's own block, although that is no longer the last in the list.
        blocks_.insert(blocks_.end(), std::make_move_iterator(other.blocks_.begin()),
                       std::make_move_iterator(other.blocks_.end()));
        other.blocks_.clear();
        // Makes the other arena open a new block for its next text instead of writing into one it
        // has given away.
        other.room_ = 0;
    }

private:
    static constexpr std::size_t BlockBytes = std::size_t{1} << 16;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* tail_ = nullptr;
    std::size_t room_ = 0;
};

// Counts of texts by their bytes, in open addressing: a column of ten million
// different texts would cost a heap node each in a standard map. Each text
// is copied when it first comes: the cells read are views, and one made
// aside for a file row lasts only a few rows.
class TextCounts {
public:
    struct Slot {
        const char* data = nullptr;
        std::uint32_t size = 0;
        bool used = false;
        std::int64_t count = 0;
        // Kept so that growing and merging need not hash the text again, and so that most unequal
        // texts are told apart without comparing bytes.
        std::size_t hash = 0;
    };

    void add(std::string_view text)
    {
        ++slotFor(std::hash<std::string_view>()(text), text, true).count;
    }
    void addCounts(TextCounts&& other)
    {
        // New texts are taken over without a copy, so their slots point into the other's arena
        // until adopt() brings its blocks here. Without that step they would dangle once `other`
        // is gone.
        for (const Slot& s : other.slots_)
            if (s.used)
                slotFor(s.hash, {s.data, s.size}, false).count += s.count;
        texts_.adopt(std::move(other.texts_));
    }
    const std::vector<Slot>& table() const { return slots_; }
    std::size_t size() const { return used_; }

private:
    // The text's slot, taken when the text is new, with the text copied
    // unless it stays where it is.
    Slot& slotFor(std::size_t hash, std::string_view text, bool copy)
    {
        // Keeps the table at most half full: 1024 slots hold 512 texts, and the next call doubles
        // them. find() relies on this for a free slot to end its search. Growing must come before
        // find(), as it would invalidate the reference returned.
        if (2 * (used_ + 1) > slots_.size())
            grow();
        Slot& slot = find(slots_, hash, text);
        if (!slot.used) {
            const std::string_view kept = copy ? texts_.keep(text) : text;
            slot = {kept.data(), static_cast<std::uint32_t>(kept.size()), true, 0, hash};
            ++used_;
        }
        return slot;
    }
    static Slot& find(std::vector<Slot>& in, std::size_t hash, std::string_view text)
    {
        // The mask works as a remainder only because the size is a power of two: 1024 at first,
        // then doubled. From slot 1023 of 1024 the search goes on at slot 0.
        const std::size_t mask = in.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = in[i];
            if (!slot.used || (slot.hash == hash && std::string_view(slot.data, slot.size) == text))
                return slot;
        }
    }
    void grow()
    {
        std::vector<Slot> bigger(std::max<std::size_t>(slots_.size() * 2, 1024));
        // The texts in the old table all differ, so each search ends at a free slot. The bytes
        // stay in the arena; only the slots are copied.
        for (const Slot& s : slots_)
            if (s.used)
                find(bigger, s.hash, {s.data, s.size}) = s;
        slots_ = std::move(bigger);
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    TextArena texts_;
};
} // namespace

std::vector<ValueCount> distinctValues(const CellTable& table, int column, WorkProgress& progress,
                                       const std::vector<int>* rows)
{
    // The places counted: rows first .. end - 1, or the listed rows at them.
    const int first = rows ? static_cast<int>(std::lower_bound(rows->begin(), rows->end(), table.fixedRows()) -
                                              rows->begin())
                           : table.fixedRows();
    const int end = rows ? static_cast<int>(rows->size()) : table.rowCount();
    progress.setTotal(static_cast<std::uint64_t>(end - first));
    const bool split = worthBothCores(static_cast<std::size_t>(end - first), FilterSplitRows);
    const int middle = split ? first + (end - first) / 2 : end;
    auto count = [&](int top, int bottom, bool reports, TextCounts& counts) {
        for (int i = top; i < bottom; ++i) {
            if (((i - top) & 0xFFF) == 0) {
                if (reports)
                    progress.reach(static_cast<std::uint64_t>(i - top) * (split ? 2 : 1));
                else if (progress.cancelRequested())
                    throw WorkCancelled{};
            }
            counts.add(table.cell(column, rows ? (*rows)[static_cast<std::size_t>(i)] : i));
        }
    };
    // Each half counts into a table of its own, so adding needs no lock.
    TextCounts upper, lower;
    runOnBothCores(
        split, [&] { count(first, middle, true, upper); }, [&] { count(middle, end, false, lower); });
    upper.addCounts(std::move(lower));

    // In byte order, by the first eight bytes at once and the rest where
    // those are equal; the two halves sorted on both cores, then merged.
    struct Keyed {
        std::uint64_t head;
        const TextCounts::Slot* slot;
    };
    // These entries point at slots of `upper`, which must take no more texts from here on, as
    // growing would move its slots.
    std::vector<Keyed> used;
    used.reserve(upper.size());
    for (const TextCounts::Slot& s : upper.table()) {
        if (!s.used)
            continue;
        // The first byte ends up highest, so comparing the numbers compares the bytes: "ab" gives
        // 0x6162000000000000, below 0x6200000000000000 for "b". The cast to unsigned char keeps
        // bytes from 0x80 up from being extended with their sign.
        std::uint64_t head = 0;
        for (std::uint32_t i = 0; i < 8; ++i)
            head = head << 8 | (i < s.size ? static_cast<unsigned char>(s.data[i]) : 0u);
        used.push_back({head, &s});
    }
    const auto before = [](const Keyed& a, const Keyed& b) {
        if (a.head != b.head)
            return a.head < b.head;
        // Equal heads: a text shorter than eight bytes ends in zeros, which
        // a longer text's own zero bytes may match.
        return std::string_view(a.slot->data, a.slot->size) < std::string_view(b.slot->data, b.slot->size);
    };
    // The range is sorted as two halves whether or not a second core helps, so the merge below is
    // always needed. No two texts are equal, which leaves one possible order.
    const auto half = used.begin() + static_cast<std::ptrdiff_t>(used.size() / 2);
    runOnBothCores(
        worthBothCores(used.size(), FilterSplitRows), [&] { std::sort(used.begin(), half, before); },
        [&] { std::sort(half, used.end(), before); });
    std::inplace_merge(used.begin(), half, used.end(), before);
    std::vector<ValueCount> values;
    values.reserve(used.size());
    // The texts are copied out, since the arena that holds them ends with this function.
    for (const Keyed& k : used)
        values.push_back({std::string(k.slot->data, k.slot->size), k.slot->count});
    return values;
}

CellTable shownBlock(const CellTable& table, const GridRect& rect, const std::vector<int>& rows)
{
    RowStore store;
    // Both edges of the block are included: of the rows 0, 3, 5, 8, a block from 3 to 5 takes rows
    // 3 and 5, which become rows 0 and 1.
    const auto first = std::lower_bound(rows.begin(), rows.end(), rect.top);
    const auto end = std::upper_bound(first, rows.end(), rect.bottom);
    for (auto r = first; r != end; ++r) {
        // A row is added even if none of its cells falls in the block, so the rows below keep
        // their places.
        store.appendRow();
        table.rows().forEachCell(*r, rect.right + 1, [&](int c, std::string_view text) {
            // Cells are visited from the row's start, so those left of the block are passed over
            // and the first one kept becomes column 0.
            if (c >= rect.left)
                store.appendCell(text);
        });
    }
    CellTable block;
    block.setEncoding(table.encoding());
    block.setColCount(rect.right - rect.left + 1);
    block.setRowCount(static_cast<int>(end - first));
    block.adoptRows(std::move(store));
    return block;
}
