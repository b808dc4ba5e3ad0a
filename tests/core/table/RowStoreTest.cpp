#include "table/RowStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Opening moves the parsed rows out of a document that may be used again;
// the store left behind must not write into blocks it gave away.
TEST(RowStore, AMovedFromStoreIsEmptyAndKeepsWorking)
{
    RowStore parsed;
    parsed.appendRow("a");
    parsed.appendCell("b"); // the last row is still open

    RowStore table(std::move(parsed));
    EXPECT_EQ(parsed.rowCount(), 0);
    parsed.appendCell("new");
    parsed.setCell(1, 1, "more");
    table.appendCell("c");

    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.cell(0, 0), "a");
    EXPECT_EQ(table.cell(1, 0), "b");
    EXPECT_EQ(table.cell(2, 0), "c");
    EXPECT_EQ(parsed.rowCount(), 2);
    EXPECT_EQ(parsed.cell(0, 0), "new");
    EXPECT_EQ(parsed.cell(1, 1), "more");

    RowStore other;
    other.appendRow("x");
    other = std::move(table);
    table.appendRow("y");
    EXPECT_EQ(other.cell(2, 0), "c");
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.cell(0, 0), "y");
}

// Cell ends are kept 16 bits wide in rows of less than 64 KiB of text and 32
// bits wide beyond; every way of writing a row must pick the width its final
// length needs, on either side of the limit.
TEST(RowStore, RowsOnBothSidesOfTheNarrowLimitKeepEveryCell)
{
    for (std::size_t total :
         {std::size_t{65534}, std::size_t{65535}, std::size_t{65536}, std::size_t{200000}}) {
        SCOPED_TRACE(total);
        // Three cells: two short ones around a long one that makes up the total.
        const std::string first = "ab", last = "xyz";
        const std::string middle(total - first.size() - last.size(), 'm');

        RowStore appended; // the parse path: cells appended to an open row
        appended.appendRow(first);
        appended.appendCell(middle);
        appended.appendCell(last);
        appended.appendRow("next");

        RowStore rewritten; // cells set out of order: the row is rewritten
        rewritten.setCell(2, 0, last);
        rewritten.setCell(0, 0, first);
        rewritten.setCell(1, 0, middle);

        for (const RowStore* store : {&appended, &rewritten}) {
            ASSERT_EQ(store->cellCount(0), 3);
            EXPECT_EQ(store->cell(0, 0), first);
            EXPECT_EQ(store->cell(1, 0), middle);
            EXPECT_EQ(store->cell(2, 0), last);
        }
        EXPECT_EQ(appended.cell(0, 1), "next");

        // A long row that shrinks below the limit, and back.
        rewritten.setCell(1, 0, "m");
        EXPECT_EQ(rewritten.cell(2, 0), last);
        rewritten.setCell(1, 0, middle);
        EXPECT_EQ(rewritten.cell(2, 0), last);
        EXPECT_EQ(rewritten.cell(1, 0), middle);
    }
}

// A pass over whole rows sees what reading a cell at a time sees: cells
// beyond a row's own read as empty, in a sealed row as in the open last row.
TEST(RowStore, PassOverARowMatchesReadingItsCells)
{
    RowStore store;
    store.appendRow("a");
    store.appendCell("");
    store.appendCell("ccc");
    store.setCell(4, 2, "far"); // row 1 has no cells, row 2 has five
    store.appendRow("open");
    store.appendCell("row");
    for (int row = -1; row <= store.rowCount(); ++row) {
        for (int count : {0, 2, 6}) {
            std::vector<std::string> seen;
            store.forEachCell(row, count, [&](int col, std::string_view text) {
                EXPECT_EQ(col, static_cast<int>(seen.size()));
                seen.emplace_back(text);
            });
            ASSERT_EQ(static_cast<int>(seen.size()), count);
            for (int col = 0; col < count; ++col)
                EXPECT_EQ(seen[col], store.cell(col, row)) << "row " << row << ", col " << col;
        }
    }
    EXPECT_EQ(store.cell(1, 3), "row");
}

// A cell that arrives in parts grows its row far beyond a block; the rows
// before and after it keep their cells.
TEST(RowStore, CellInPartsJoinsUpBesideOtherRows)
{
    RowStore store;
    store.setCell(0, 0, "before");
    store.setCell(1, 0, "row");
    store.setCell(0, 1, "");
    std::string joined;
    for (int i = 0; joined.size() < (std::size_t{24} << 20); ++i) {
        std::string part(std::size_t{1} << 20, static_cast<char>('a' + i % 26));
        store.appendCellPart(1, 1, part);
        joined += part;
    }
    store.setCell(1, 1, "end");
    joined += "end";
    store.setCell(0, 2, "after");

    ASSERT_EQ(store.rowCount(), 3);
    EXPECT_EQ(store.cell(0, 0), "before");
    EXPECT_EQ(store.cell(1, 0), "row");
    EXPECT_EQ(store.cellCount(1), 2);
    EXPECT_EQ(store.cell(0, 1), "");
    EXPECT_TRUE(store.cell(1, 1) == joined);
    EXPECT_EQ(store.cell(0, 2), "after");
}

} // namespace

namespace {
// The plain model a RowStore must behave like.
using Model = std::vector<std::vector<std::string>>;

void expectSame(const RowStore& store, const Model& model, int step)
{
    ASSERT_EQ(store.rowCount(), static_cast<int>(model.size())) << "step " << step;
    for (int r = 0; r < store.rowCount(); ++r) {
        const auto& row = model[static_cast<std::size_t>(r)];
        ASSERT_EQ(store.cellCount(r), static_cast<int>(row.size())) << "step " << step << " row " << r;
        ASSERT_EQ(store.rowTexts(r), row) << "step " << step << " row " << r;
        std::string joined;
        for (const std::string& text : row)
            joined += text;
        ASSERT_EQ(store.rowBytes(r), joined) << "step " << step << " row " << r;
        // Past the end of the row and of the store: empty.
        ASSERT_EQ(store.cell(static_cast<int>(row.size()), r), "");
    }
    ASSERT_EQ(store.cell(0, store.rowCount()), "");
    ASSERT_EQ(store.cell(0, -1), "");
}

std::string randomText(std::mt19937& random)
{
    // Mostly short; now and then past the narrow row limit.
    std::size_t length = random() % 50 == 0 ? RowStore::NarrowRowBytes / 3 + random() % 1000 : random() % 12;
    std::string text(length, '\0');
    for (char& c : text)
        c = static_cast<char>(random() % 4 == 0 ? random() : 'a' + random() % 26);
    return text;
}
} // namespace

// Random operations on a store and on a vector of vectors side by side; after
// each step both must hold the same rows.
TEST(RowStore, BehavesLikeAVectorOfRowsUnderRandomChanges)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 40; ++round) {
        RowStore store;
        Model model;
        for (int step = 0; step < 300; ++step) {
            const int rows = static_cast<int>(model.size());
            auto anyRow = [&](int extra) {
                return static_cast<int>(random() % static_cast<unsigned>(rows + extra));
            };
            // The model's row, made as the store makes rows it is asked for.
            auto modelRow = [&](int row) -> std::vector<std::string>& {
                if (static_cast<int>(model.size()) <= row)
                    model.resize(static_cast<std::size_t>(row) + 1);
                return model[static_cast<std::size_t>(row)];
            };
            switch (random() % 12) {
            case 0: { // append a row
                std::string text = randomText(random);
                store.appendRow(text);
                model.push_back(text.empty() ? std::vector<std::string>{} : std::vector<std::string>{text});
                break;
            }
            case 1:
            case 2: { // append a cell to the last row
                std::string text = randomText(random);
                store.appendCell(text);
                if (model.empty())
                    model.emplace_back();
                model.back().push_back(text);
                break;
            }
            case 3: { // set a cell, also beyond the ends
                int row = anyRow(3);
                int col = static_cast<int>(random() % 6);
                std::string text = randomText(random);
                store.setCell(col, row, text);
                auto& cells = modelRow(row);
                if (static_cast<int>(cells.size()) <= col)
                    cells.resize(static_cast<std::size_t>(col) + 1);
                cells[static_cast<std::size_t>(col)] = text;
                break;
            }
            case 4: { // insert a row
                int row = anyRow(1);
                store.insertRow(row);
                model.insert(model.begin() + row, std::vector<std::string>{});
                break;
            }
            case 5: // erase a row
                if (rows > 0) {
                    int row = anyRow(0);
                    store.eraseRow(row);
                    model.erase(model.begin() + row);
                }
                break;
            case 6: // swap two rows
                if (rows > 0) {
                    int a = anyRow(0), b = anyRow(0);
                    store.swapRows(a, b);
                    std::swap(model[static_cast<std::size_t>(a)], model[static_cast<std::size_t>(b)]);
                }
                break;
            case 7: // move a range into a new order
                if (rows > 1) {
                    int first = anyRow(0);
                    int count = 1 + static_cast<int>(random() % static_cast<unsigned>(rows - first));
                    std::vector<int> order(static_cast<std::size_t>(count));
                    std::iota(order.begin(), order.end(), first);
                    std::shuffle(order.begin(), order.end(), random);
                    store.reorderRows(first, order);
                    Model moved;
                    for (int from : order)
                        moved.push_back(model[static_cast<std::size_t>(from)]);
                    std::copy(moved.begin(), moved.end(), model.begin() + first);
                }
                break;
            case 8: { // replace a whole row
                int row = anyRow(2);
                std::vector<std::string> texts(random() % 5);
                for (std::string& text : texts)
                    text = randomText(random);
                store.setRowTexts(row, texts);
                modelRow(row) = texts;
                break;
            }
            case 9: { // empty a row
                int row = anyRow(2);
                store.clearRow(row);
                modelRow(row).clear();
                break;
            }
            case 10: { // drop rows from the end
                int count = anyRow(2);
                store.truncate(count);
                if (count < rows)
                    model.resize(static_cast<std::size_t>(count));
                break;
            }
            case 11: // now and then, start over
                if (random() % 10 == 0) {
                    store.clear();
                    model.clear();
                }
                break;
            }
            expectSame(store, model, step);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

// A large fill with the block supply running, as opening a big file does,
// holds every row the plain model holds.
TEST(RowStore, ALargeFillMatchesTheModel)
{
    std::mt19937 random(5);
    RowStore store;
    Model model;
    store.beginLargeFill();
    for (int r = 0; r < 200000; ++r) {
        store.appendRow();
        model.emplace_back();
        int cells = static_cast<int>(random() % 6);
        for (int c = 0; c < cells; ++c) {
            std::string text(random() % 40, static_cast<char>('a' + r % 26));
            store.appendCell(text);
            model.back().push_back(text);
        }
    }
    store.endLargeFill();
    expectSame(store, model, 0);
    // Changes after the fill still agree.
    store.setCell(2, 7, "changed");
    model[7].resize(std::max<std::size_t>(model[7].size(), 3));
    model[7][2] = "changed";
    store.eraseRow(0);
    model.erase(model.begin());
    expectSame(store, model, 1);
}

// Opening a large file fills two stores at once on two threads from one
// supply and then moves the second's rows in after the first's; the joined
// store keeps every row and takes every change after it.
TEST(RowStore, TwoFillsSharingASupplyJoinIntoOneStore)
{
    RowStore first, second;
    second.shareSupply(first);
    Model firstModel, secondModel;
    auto fill = [](RowStore& store, Model& model, unsigned seed) {
        std::mt19937 random(seed);
        store.beginLargeFill();
        for (int r = 0; r < 150000; ++r) {
            store.appendRow();
            model.emplace_back();
            for (int c = static_cast<int>(random() % 5); c > 0; --c) {
                // Many blocks' worth, and one row past the narrow limit.
                std::string text(r == 777 ? RowStore::NarrowRowBytes + 10 : random() % 40,
                                 static_cast<char>('a' + random() % 26));
                store.appendCell(text);
                model.back().push_back(text);
            }
        }
        store.endLargeFill();
    };
    std::thread other([&] { fill(second, secondModel, 8); });
    fill(first, firstModel, 9);
    other.join();

    // Two rows without cells between the parts, as a file's empty lines.
    const int at = first.rowCount() + 2;
    first.appendRows(std::move(second), at);
    EXPECT_EQ(second.rowCount(), 0);
    Model model = firstModel;
    model.resize(static_cast<std::size_t>(at));
    model.insert(model.end(), secondModel.begin(), secondModel.end());
    expectSame(first, model, 0);

    const int last = first.rowCount() - 1;
    first.appendCell("reopened");
    model[static_cast<std::size_t>(last)].push_back("reopened");
    first.setCell(3, at + 5, "changed");
    model[static_cast<std::size_t>(at + 5)].resize(std::max<std::size_t>(model[at + 5].size(), 4));
    model[static_cast<std::size_t>(at + 5)][3] = "changed";
    first.appendRow("new");
    model.push_back({"new"});
    first.eraseRow(1);
    model.erase(model.begin() + 1);
    expectSame(first, model, 1);
    first.clear();
    EXPECT_EQ(first.rowCount(), 0);
}

TEST(RowStore, JoiningAnEmptyStoreOrIntoOne)
{
    RowStore empty, some;
    some.appendRow("a");
    some.appendCell("b"); // still open
    RowStore none;
    some.appendRows(std::move(none), 3);
    expectSame(some, Model{{"a", "b"}}, 0);

    empty.appendRows(std::move(some), 2);
    expectSame(empty, Model{{}, {}, {"a", "b"}}, 1);
    empty.appendCell("c");
    empty.appendRow("d");
    expectSame(empty, Model{{}, {}, {"a", "b", "c"}, {"d"}}, 2);
}

// An order long enough that two threads read it, each half from rows all
// over the store; the rows above `first` stay.
TEST(RowStore, ALongReorderMovesEveryRow)
{
    RowStore store;
    const int rows = 300001;
    for (int r = 0; r < rows; ++r)
        store.appendRow(std::to_string(r));
    const int first = 1;
    std::vector<int> order(static_cast<std::size_t>(rows - first));
    std::iota(order.begin(), order.end(), first);
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    store.reorderRows(first, order);
    ASSERT_EQ(store.rowCount(), rows);
    EXPECT_EQ(store.cell(0, 0), "0");
    for (std::size_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(store.cell(0, first + static_cast<int>(i)), std::to_string(order[i])) << "row " << i + first;
}

namespace {
// The bytes the rows' texts and cell ends take, as the store lays them out.
std::size_t textBytes(const RowStore& store)
{
    std::size_t total = 0;
    for (int r = 0; r < store.rowCount(); ++r) {
        const std::size_t bytes = store.rowBytes(r).size();
        total += bytes + (bytes <= RowStore::NarrowRowBytes ? 2 : 4) * static_cast<std::size_t>(store.cellCount(r));
    }
    return total;
}
} // namespace

// Rewriting rows leaves their old bytes behind; they are given back as the
// edits go on, so the store never holds much more than its text, however
// many edits there are, and every row reads as it was last written.
TEST(RowStore, EditsGiveBackTheBytesOfRewrittenRows)
{
    constexpr int Rows = 20000;
    RowStore store;
    Model model(Rows);
    for (int r = 0; r < Rows; ++r) {
        store.appendRow();
        for (int c = 0; c < 5; ++c) {
            std::string text = std::to_string(r) + std::string(44, static_cast<char>('a' + c));
            store.appendCell(text);
            model[static_cast<std::size_t>(r)].push_back(text);
        }
    }
    std::mt19937 random(20261216);
    for (int round = 0; round < 40; ++round) {
        // Every row anew, and some cells, rows and parts of rows besides.
        for (int r = 0; r < Rows; ++r) {
            std::vector<std::string>& row = model[static_cast<std::size_t>(r)];
            for (std::string& text : row)
                text += static_cast<char>('A' + round % 26);
            store.setRowTexts(r, row);
        }
        for (int i = 0; i < 500; ++i) {
            const int r = static_cast<int>(random() % Rows);
            std::vector<std::string>& row = model[static_cast<std::size_t>(r)];
            switch (i % 4) {
            case 0:
                row.resize(std::max<std::size_t>(row.size(), 3));
                row[2] = std::string(random() % 80, 'z');
                store.setCell(2, r, row[2]);
                break;
            case 1:
                store.spliceRow(r, 1, 1, {"spliced", "in"});
                if (row.size() < 1)
                    row.resize(1);
                row.erase(row.begin() + 1, row.begin() + std::min<std::size_t>(2, row.size()));
                row.insert(row.begin() + 1, {"spliced", "in"});
                break;
            case 2:
                store.clearRow(r);
                row.clear();
                break;
            case 3:
                store.eraseRow(r);
                model.erase(model.begin() + r);
                store.insertRow(r);
                model.insert(model.begin() + r, std::vector<std::string>{"new", "row"});
                store.setRowTexts(r, {"new", "row"});
                break;
            }
        }
        const std::size_t text = textBytes(store);
        EXPECT_LE(store.bytesAllocated(), text + text / 4 + 3 * BlockSupply::BlockSize) << "round " << round;
        EXPECT_LE(store.garbageBytes(), store.bytesAllocated());
    }
    expectSame(store, model, 0);
}
