/*
 * Tests that TableHistory records table changes as steps and undoes and redoes them exactly,
 * within its limits on steps and bytes. Most commands go through the history, which changes the
 * table itself; typing is different, as the test announces a cell with typing, writes the table
 * directly, and ends with finishTyping or cancelTyping. One test compares snapshots around a list
 * of commands, and the others follow the saved state, the step count and the memory held. Each
 * history is made after its table is first filled, so the filling is no step.
 */
#include "table/CellTexts.h"
#include "table/TableHistory.h"

#include "table/GridSort.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Everything a user could see or save of a table, the cells stored beyond the
// counts included (they come back when a count grows).
struct Snapshot {
    int cols = 0;
    int rows = 0;
    int fixed = 0;
    GridCoord current;
    GridRect selection;
    std::vector<int> widths;
    std::vector<std::vector<std::string>> cells; // a fixed area wider and taller than any table here

    bool operator==(const Snapshot&) const = default;
};

// Reads rows and columns 0 to 11, well past the largest table compared, which is 4 by 7 after the
// growing paste, so hidden cells stored just beyond the counts take part in the comparison.
constexpr int Area = 12;

Snapshot snapshot(const CellTable& table)
{
    Snapshot s{table.colCount(),
               table.rowCount(),
               table.fixedRows(),
               table.current(),
               table.selection(),
               table.colWidths(),
               {}};
    for (int r = 0; r < Area; ++r) {
        s.cells.emplace_back();
        for (int c = 0; c < Area; ++c)
            s.cells.back().emplace_back(table.cell(c, r));
    }
    return s;
}

void PrintTo(const Snapshot& s, std::ostream* out)
{
    *out << s.cols << "x" << s.rows << " fixed " << s.fixed << " at " << s.current.col << "," << s.current.row
         << " sel " << s.selection.left << "," << s.selection.top << "-" << s.selection.right << ","
         << s.selection.bottom << "\n";
    for (const auto& row : s.cells) {
        for (const auto& cell : row)
            *out << "[" << cell << "]";
        *out << "\n";
    }
}

// Five rows by three columns, "c<col>r<row>" in each, with a hidden column
// (3) and a hidden row (5) stored beyond the counts, and a selected block.
void fill(CellTable& table)
{
    table.setColCount(3);
    table.setRowCount(5);
    for (int r = 0; r <= 5; ++r)
        for (int c = 0; c <= 3; ++c)
            table.setCell(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
    // "a" and "B" break the rising order of column 0, so sorting by it moves rows; without them a
    // plain sort would change nothing and fail the check for that.
    table.setCell(0, 3, "a");
    table.setCell(0, 1, "B");
    table.setColWidth(2, 40);
    table.setCurrent(1, 2);
    table.setSelection({0, 1, 2, 3});
}

// One command to try: prepare, which may be null, shapes the filled table before the history
// exists, run makes the change, and command is the name the single step must carry.
struct Command {
    const char* name;
    std::function<void(CellTable&)> prepare;
    std::function<void(TableHistory&, CellTable&)> run;
    TableCommand command;
};

const Command Commands[] = {
    {"typing, keystroke by keystroke", nullptr,
     [](TableHistory& h, CellTable& t) {
         for (const char* text : {"x", "xy", "xyz"}) {
             // typing comes before each write, as the history has to see the cell while it still
             // holds the text that undo will restore; three keystrokes in one cell make one step,
             // from "c1r2" to "xyz".
             h.typing(1, 2);
             t.setCell(1, 2, text);
         }
         h.finishTyping();
     },
     TableCommand::Typing},
    {"typing over bytes that are no text", [](CellTable& t) { t.setCell(1, 2, std::string("\xff\0z", 3)); },
     [](TableHistory& h, CellTable& t) {
         // The cell holds the bytes FF, 00 and z here. The explicit length 3 keeps the zero byte
         // from ending the string, and undo must give back all three bytes.
         h.typing(1, 2);
         t.setCell(1, 2, "new");
         h.finishTyping();
     },
     TableCommand::Typing},
    {"paste a line break", nullptr, [](TableHistory& h, CellTable&) { h.setCell(1, 2, "one\r\ntwo"); },
     TableCommand::Paste},
    {"add a column shows the stored one", nullptr,
     [](TableHistory& h, CellTable& t) { h.setColCount(t.colCount() + 1); }, TableCommand::AddColumn},
    {"remove a column, current cell in it", [](CellTable& t) { t.setCurrent(2, 4); },
     [](TableHistory& h, CellTable& t) { h.setColCount(t.colCount() - 1); }, TableCommand::RemoveColumn},
    {"add a row", nullptr, [](TableHistory& h, CellTable& t) { h.setRowCount(t.rowCount() + 1); },
     TableCommand::AddRow},
    {"remove a row, current cell in it", [](CellTable& t) { t.setCurrent(0, 4); },
     [](TableHistory& h, CellTable& t) { h.setRowCount(t.rowCount() - 1); }, TableCommand::RemoveRow},
    {"remove the row under a label row",
     [](CellTable& t) {
         // Leaves one row, the fixed one, when the count drops from 2 to 1. The snapshot includes
         // fixedRows, so whatever the removal does to it, undo has to put it back.
         t.setRowCount(2);
         t.setFixedRows(1);
     },
     [](TableHistory& h, CellTable& t) { h.setRowCount(t.rowCount() - 1); }, TableCommand::RemoveRow},
    {"delete a middle row", nullptr, [](TableHistory& h, CellTable& t) { h.deleteRow(t.current().row); },
     TableCommand::DeleteRow},
    {"delete the last row", [](CellTable& t) { t.setCurrent(0, 4); },
     [](TableHistory& h, CellTable& t) { h.deleteRow(t.current().row); }, TableCommand::DeleteRow},
    {"delete a row of a table stored short",
     [](CellTable& t) {
         t.clearCells();
         t.setCell(0, 1, "only");
         t.setCurrent(0, 1);
     },
     [](TableHistory& h, CellTable& t) { h.deleteRow(t.current().row); }, TableCommand::DeleteRow},
    {"empty a row of two", [](CellTable& t) { t.setRowCount(2); },
     [](TableHistory& h, CellTable& t) { h.deleteRow(1); }, TableCommand::DeleteRow},
    {"sort", nullptr,
     [](TableHistory& h, CellTable& t) { h.reorderRows(t.fixedRows(), sortedRowOrder(t, 0)); },
     TableCommand::Sort},
    {"sort below a label row", [](CellTable& t) { t.setFixedRows(1); },
     [](TableHistory& h, CellTable& t) { h.reorderRows(t.fixedRows(), sortedRowOrder(t, 0)); },
     TableCommand::Sort},
    {"sort by two columns", nullptr,
     [](TableHistory& h, CellTable& t) {
         // The command is passed here because reorderRows otherwise names the step Sort, as the
         // two sorts above expect.
         h.reorderRows(t.fixedRows(), sortedRowOrder(t, {{1, {true, false}}, {0, {false, true}}}),
                       TableCommand::SortByColumns);
     },
     TableCommand::SortByColumns},
    {"label row on", nullptr, [](TableHistory& h, CellTable&) { h.setLabelRow(1); }, TableCommand::LabelRow},
    {"label row off", [](CellTable& t) { t.setFixedRows(1); },
     [](TableHistory& h, CellTable&) { h.setLabelRow(0); }, TableCommand::LabelRow},
    {"paste into rows 1 and 3 and a new row and column beyond them", nullptr,
     [](TableHistory& h, CellTable&) {
         // Grows the 3 by 5 table to 4 columns and 7 rows. Cell (3,1) was hidden but stored, so
         // "wide" replaces "c3r1", and undo must restore that hidden text as well as the counts.
         // Row 5 comes into view untouched.
         CellTexts after;
         after.add({2, 1}, "p1");
         after.add({3, 1}, "wide");
         after.add({2, 3}, "p3");
         after.add({2, 6}, "new");
         h.setCellsGrowing(TableCommand::Paste, after, 4, 7);
     },
     TableCommand::Paste},
    {"delete rows 1 and 3 to 4, keeping 2 between", nullptr,
     [](TableHistory& h, CellTable&) { h.deleteRowRuns({{1, 1}, {3, 2}}); }, TableCommand::DeleteRows},
};

TEST(TableHistory, EveryCommandIsOneStepThatUndoesAndRedoesExactly)
{
    for (const Command& c : Commands) {
        SCOPED_TRACE(c.name);
        CellTable table;
        fill(table);
        if (c.prepare)
            c.prepare(table);
        // Created after prepare, so the preparation is the starting state and the command's step
        // is the only one.
        TableHistory history(table);
        const Snapshot before = snapshot(table);
        c.run(history, table);
        const Snapshot after = snapshot(table);
        ASSERT_NE(after, before) << "the command changed nothing";
        EXPECT_EQ(history.stepCount(), 1);
        EXPECT_EQ(history.undoCommand(), c.command);

        // The second round proves that a redo leaves the step as usable as it was when recorded.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(history.undo(), c.command);
            EXPECT_EQ(snapshot(table), before);
            EXPECT_FALSE(history.canUndo());
            EXPECT_EQ(history.redoCommand(), c.command);
            EXPECT_EQ(history.redo(), c.command);
            EXPECT_EQ(snapshot(table), after);
            EXPECT_FALSE(history.canRedo());
        }
    }
}

// A step recorded here would show in one of two ways: before the undo it would leave canUndo true,
// and after it a new step would drop the redo of setRowCount(0), so canRedo would be false.
TEST(TableHistory, CommandsThatChangeNothingKeepNoStep)
{
    CellTable table;
    fill(table);
    table.setCell(0, 2, "");
    TableHistory history(table);
    history.setCell(1, 2, "c1r2");
    history.typing(1, 2);
    table.setCell(1, 2, "c1r2x");
    table.setCell(1, 2, "c1r2");
    history.finishTyping();
    history.setColCount(table.colCount());
    // A real change, undone: the commands below must not drop it.
    history.setRowCount(0);
    history.undo();
    history.setLabelRow(0);
    history.reorderRows(0, {});
    table.setColCount(1);
    table.setRowCount(2);
    table.setCell(0, 1, "");
    history.deleteRow(1); // its one shown cell is empty already
    history.setColCount(0);
    EXPECT_FALSE(history.canUndo());
    EXPECT_TRUE(history.canRedo());
}

TEST(TableHistory, KnowsWhetherTheTableDiffersFromTheSavedOne)
{
    CellTable table;
    fill(table);
    TableHistory history(table);
    EXPECT_FALSE(history.isModified());

    history.typing(0, 2);
    table.setCell(0, 2, "typed");
    EXPECT_TRUE(history.isModified()) << "a keystroke is a change before the edit ends";
    EXPECT_EQ(history.undoCommand(), TableCommand::Typing);
    // The typing is still open here; undo has to close it as a step and take that back.
    history.undo();
    EXPECT_FALSE(history.isModified());
    EXPECT_EQ(table.cell(0, 2), "c0r2");

    history.setLabelRow(1);
    EXPECT_FALSE(history.isModified()) << "the label row is not saved";
    history.setColCount(4);
    EXPECT_TRUE(history.isModified());
    history.markSaved();
    EXPECT_FALSE(history.isModified());
    history.undo();
    EXPECT_TRUE(history.isModified());
    history.redo();
    EXPECT_FALSE(history.isModified());

    // Undone past the saved state, then a new step: it cannot come back.
    history.undo();
    // Again two steps are done, as when the table was saved, but the second is a different one;
    // comparing step counts alone would wrongly report an unmodified table.
    history.setCell(0, 2, "other");
    history.undo();
    history.undo();
    EXPECT_TRUE(history.isModified());
    EXPECT_FALSE(history.canUndo());

    history.clear();
    EXPECT_FALSE(history.isModified());
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

// Escape in the editor: the keystrokes already stored go, and the table is
// as saved again when it was before the edit; an earlier step stays.
TEST(TableHistory, TypingGivenUpLeavesNoStepAndNoChange)
{
    CellTable table;
    fill(table);
    TableHistory history(table);
    history.typing(0, 2);
    table.setCell(0, 2, "typed");
    history.cancelTyping();
    EXPECT_EQ(table.cell(0, 2), "c0r2");
    EXPECT_FALSE(history.isModified());
    EXPECT_FALSE(history.canUndo());
    history.finishTyping(); // the editor closing after it
    EXPECT_EQ(history.stepCount(), 0);

    history.setCell(1, 2, "pasted");
    history.typing(1, 2);
    table.setCell(1, 2, "pasted and typed");
    history.cancelTyping();
    EXPECT_EQ(table.cell(1, 2), "pasted");
    EXPECT_TRUE(history.isModified());
    EXPECT_EQ(history.stepCount(), 1);
    EXPECT_EQ(history.undoCommand(), TableCommand::Paste);
}

TEST(TableHistory, TypingEndsBeforeAnyOtherCommandAndOnAnotherCell)
{
    CellTable table;
    fill(table);
    TableHistory history(table);
    history.typing(0, 2);
    table.setCell(0, 2, "ab");
    history.setCell(0, 2, "pasted"); // Ctrl+V while the editor is open
    history.typing(0, 2);
    table.setCell(0, 2, "pasted!");
    history.typing(1, 2); // the editor moved on without closing
    table.setCell(1, 2, "z");
    history.finishTyping();
    // Four steps: "ab", "pasted", "pasted!" and "z". The paste and the move to another cell each
    // close the open typing first, and typing in the same cell again after the paste starts a new
    // step.
    EXPECT_EQ(history.stepCount(), 4);
    history.undo();
    EXPECT_EQ(table.cell(1, 2), "c1r2");
    for (const char* expected : {"pasted!", "pasted", "ab"}) {
        EXPECT_EQ(table.cell(0, 2), expected);
        history.undo();
    }
    EXPECT_EQ(table.cell(0, 2), "c0r2");

    // Typing after an undo drops what could have been redone.
    history.redo();
    history.typing(2, 2);
    table.setCell(2, 2, "q");
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(history.redo());
    // The redone "ab" and the new "q"; the three steps that waited for redo are gone.
    EXPECT_EQ(history.stepCount(), 2);
}

TEST(TableHistory, DropsTheOldestStepsBeyondItsLimits)
{
    CellTable table;
    fill(table);
    TableHistory history(table, 3, 1 << 20);
    // Writes "0" to "4"; with room for three steps, those to "2", "3" and "4" remain, and undoing
    // them all stops at "1".
    for (int i = 0; i < 5; ++i)
        history.setCell(0, 0, std::to_string(i));
    EXPECT_EQ(history.stepCount(), 3);
    while (history.undo()) {
    }
    EXPECT_EQ(table.cell(0, 0), "1");
    EXPECT_TRUE(history.isModified()) << "the saved state went with the dropped steps";

    // A sort's order of 100,000 rows is 400 KB: two of them pass the limit.
    table.setRowCount(100000);
    for (int r = 0; r < 100000; ++r)
        table.setCell(0, r, std::to_string(r % 7));
    // The rows were changed behind the history, so its remaining steps no longer fit the table.
    history.clear();
    for (int i = 0; i < 3; ++i) {
        std::vector<int> reversed(100000);
        std::iota(reversed.rbegin(), reversed.rend(), 0);
        history.reorderRows(0, reversed);
        EXPECT_LE(history.bytes(), std::size_t(1) << 20);
    }
    // Three orders need 1,200,000 bytes against a limit of 1,048,576, so the oldest goes and two
    // stay, with 800,000 bytes and a little more.
    EXPECT_EQ(history.stepCount(), 2);
    EXPECT_GT(history.bytes(), std::size_t(800000));

    // The newest step stays even when it alone is beyond the limit.
    TableHistory small(table, 3, 1000);
    std::vector<int> reversed(100000);
    std::iota(reversed.rbegin(), reversed.rend(), 0);
    small.reorderRows(0, reversed);
    small.reorderRows(0, reversed);
    EXPECT_EQ(small.stepCount(), 1);
    EXPECT_TRUE(small.canUndo());
}

TEST(TableHistory, StepsKeepTheirChangeAndLittleElse)
{
    CellTable table;
    table.setRowCount(1000);
    table.setColCount(10);
    for (int r = 0; r < 1000; ++r)
        for (int c = 0; c < 10; ++c)
            table.setCell(c, r, std::string(50, 'x'));
    TableHistory history(table);

    history.setCell(3, 3, "short");
    const std::size_t edit = history.bytes();
    EXPECT_LT(edit, 1024u);
    // Together with the row count below, hides nearly all of the 10,000 cells of 50 characters;
    // steps that copied them would need about 500,000 bytes, far beyond the 2 KiB allowed.
    history.setColCount(5);
    history.setRowCount(10);
    EXPECT_LT(history.bytes() - edit, 2 * 1024u) << "counts are kept, not the hidden cells";
    const std::size_t shapes = history.bytes();
    // Brings row 500 and all ten columns back into view, so the deletion has ten texts of 50 bytes
    // to keep. The limit also covers these two count steps.
    history.setRowCount(1000);
    history.setColCount(10);
    history.deleteRow(500);
    EXPECT_LT(history.bytes() - shapes, 2 * 1024u + 10 * 64u) << "the one row's texts and little more";
}

} // namespace

namespace {
// What the C library has handed out and not had back. (A sanitizer's own
// allocator reports nothing here, and the check below then holds at once.)
std::size_t heapInUse()
{
    // Large blocks that the C library maps on their own are counted in hblkhd and not in uordblks,
    // so both are needed.
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A hundred Replace All over every cell of a table of some megabytes, as a
// user may run one after another: the table holds little more than its
// text, the history no more than its cap, and the two together are what
// the process holds for them. Undo and redo still bring back each step the
// history kept.
TEST(TableHistory, MemoryAfterAnyNumberOfEditsStaysWithinTheTextAndTheCap)
{
    constexpr int Rows = 20000;
    constexpr int Cols = 3;
    // One version of the 60,000 texts takes about 3 MB, so 100 versions kept as text would need
    // near 300 MB; the cap of 32 MiB has to force old steps out.
    constexpr std::size_t Cap = std::size_t(32) << 20;
    auto text = [](int col, int row, int version) {
        return "row " + std::to_string(row) + " column " + std::to_string(col) + " version " +
               std::to_string(version) + std::string(20, '.');
    };
    CellTable table;
    table.setColCount(Cols);
    table.setRowCount(Rows);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            table.setCell(c, r, text(c, r, 0));
    const std::size_t storeBefore = table.rows().bytesAllocated();
    const std::size_t heapBefore = heapInUse();

    TableHistory history(table, TableHistory::MaxSteps, Cap);
    constexpr int Steps = 100;
    for (int version = 1; version <= Steps; ++version) {
        // Rebuilt and freed in each pass, so it does not weigh in the heap figure taken later.
        CellTexts after;
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Cols; ++c)
                after.add({c, r}, text(c, r, version));
        history.changeCells(TableCommand::ReplaceAll, after, [](std::string_view before) {
            std::string next(before);
            // Raises the version number by one: nine is the length of " version ", the first dot
            // ends the digits, and stoi stops there, so "version 9..." becomes "version 10...".
            // The result is the same text that after holds for the cell.
            next.replace(next.find(" version ") + 9, next.find('.') - next.find(" version ") - 9,
                         std::to_string(std::stoi(next.substr(next.find(" version ") + 9)) + 1));
            return next;
        });
    }
    std::size_t textBytes = 0;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            textBytes += table.cell(c, r).size() + 2;
    EXPECT_LE(table.rows().bytesAllocated(), textBytes + textBytes / 4 + 3 * BlockSupply::BlockSize);
    EXPECT_LE(history.bytes(), Cap);
    EXPECT_GE(history.stepCount(), 2);
    EXPECT_LT(history.stepCount(), Steps) << "the cap, not the step count, decides here";
    // std::min keeps the unsigned difference from wrapping round when the store is now smaller
    // than at the start; it then counts as 0.
    const std::size_t held = table.rows().bytesAllocated() - std::min(storeBefore, table.rows().bytesAllocated()) +
                             history.bytes();
    // Large blocks aligned to huge pages map up to half as much again.
    EXPECT_LE(heapInUse(), heapBefore + held + held / 2 + 2 * BlockSupply::BlockSize);

    // Back through every step kept, and forward again.
    const int kept = history.stepCount();
    for (int i = 0; i < kept; ++i)
        ASSERT_TRUE(history.undo());
    // Each step raised the version by one, so 30 steps undone from version 100 would lead to
    // version 70.
    EXPECT_EQ(table.cell(Cols - 1, Rows - 1), text(Cols - 1, Rows - 1, Steps - kept));
    for (int i = 0; i < kept; ++i)
        ASSERT_TRUE(history.redo());
    EXPECT_EQ(table.cell(0, 0), text(0, 0, Steps));
    EXPECT_EQ(table.cell(Cols - 1, Rows - 1), text(Cols - 1, Rows - 1, Steps));
}
} // namespace
