#pragma once

#include "table/CellTable.h"
#include "table/CellTexts.h"
#include "table/FindCells.h"
#include "table/GridSort.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The commands that change a table, as the history names its steps.
enum class TableCommand {
    Typing, // a finished edit of one cell in place
    Paste,
    AddColumn,
    RemoveColumn,
    AddRow,
    RemoveRow,
    DeleteRow, // Delete Selected Line
    Sort,
    LabelRow,
    Replace, // one cell, from the Replace dialog
    ReplaceAll,
    SortDescending,
    Cut,
    Clear, // Delete on a block of cells
    InsertRows,
    DeleteRows,
    InsertColumns,
    DeleteColumns,
    SortByColumns, // by up to three keys (Edit > Sort...)
};

// Where the user works: restored with the table by undo and redo.
struct TableFocus {
    GridCoord current;
    GridRect selection;

    static TableFocus of(const CellTable& table) { return {table.current(), table.selection()}; }
    void applyTo(CellTable& table) const;
};

// How a sort or a Replace All was asked for, so that it can be made again
// from the command rather than from its result.
struct SortRequest {
    int column = 0;
    SortOptions options;
};
struct ReplaceRequest {
    QString text;
    SearchOptions options;
    QString replacement;
    GridRect area;
};

// Told of every step as it is kept, undone or redone, with the command that
// made it (the recovery journal). Each call comes after the change, with the
// focus the table had before it; a command that changed nothing is not told.
class StepRecorder {
public:
    virtual ~StepRecorder() = default;
    // The table as it is now is where the steps told next start from: it
    // was opened, made new or saved. Steps numbered below `nextSerial` were
    // made before.
    virtual void based(const CellTable& table, std::uint64_t nextSerial) = 0;
    virtual void cellSet(TableCommand command, const TableFocus& focus, int col, int row,
                         std::string_view before, std::string_view after) = 0;
    // Add or remove a column or row at the end, or the label row: `count`
    // is the new column or row count, or the fixed rows.
    virtual void countSet(TableCommand command, const TableFocus& focus, int count) = 0;
    // Delete Selected Line (count 1) and the rows or columns put in or taken out.
    virtual void linesChanged(TableCommand command, const TableFocus& focus, int at, int count) = 0;
    // The block stays as it is: it may be read on another thread.
    virtual void blockPasted(const TableFocus& focus, int left, int top,
                             std::shared_ptr<const CellBlock> texts) = 0;
    virtual void blockCleared(TableCommand command, const TableFocus& focus, const GridRect& rect) = 0;
    // A sort, or rows put in another order by a caller that named no sort.
    virtual void rowsSorted(TableCommand command, const TableFocus& focus, int first, const SortRequest& request) = 0;
    virtual void rowsOrdered(TableCommand command, const TableFocus& focus, int first, const std::vector<int>& order) = 0;
    // A Replace All, or cells changed by a rule that came without one.
    virtual void cellsReplaced(const TableFocus& focus, const ReplaceRequest& request) = 0;
    virtual void cellsChanged(TableCommand command, const TableFocus& focus, const CellTexts& after) = 0;
    // Runs of rows, each (first row, count), taken out in one step: the rows
    // a filter shows of a block.
    virtual void rowRunsDeleted(const TableFocus& focus, const std::vector<std::pair<int, int>>& runs) = 0;
    // The step numbered `serial` was undone or redone; the table is as it is after that.
    virtual void undone(std::uint64_t serial, const CellTable& table) = 0;
    virtual void redone(std::uint64_t serial, const CellTable& table) = 0;
    // Every cell was converted to the table's encoding.
    virtual void recoded(const CellTable& table) = 0;
};

// One change of a table that can be taken back and made again. A step keeps
// only what its change cannot work out again: the texts of one cell, the one
// row deleted, the counts, or the order of sorted rows; never a copy of the
// table.
class TableStep {
public:
    TableStep(TableCommand command, const TableFocus& before) : command_(command), before_(before) {}
    virtual ~TableStep() = default;

    TableCommand command() const { return command_; }
    // Brings the table back to what it was before the step, the current cell
    // and the selection included, or to what it was after it.
    void undo(CellTable& table) const;
    void redo(CellTable& table) const;
    // The change alone, the first time, where the command leaves the focus.
    void apply(CellTable& table) const { makeAgain(table); }
    // The memory that the step holds.
    virtual std::size_t bytes() const = 0;
    // False when saving would write the same file before and after it.
    virtual bool changesContent() const { return true; }

    void setFocusAfter(const TableFocus& after) { after_ = after; }
    // Numbers the history's steps in the order they were made.
    std::uint64_t serial() const { return serial_; }
    void setSerial(std::uint64_t serial) { serial_ = serial; }

protected:
    virtual void takeBack(CellTable& table) const = 0;
    virtual void makeAgain(CellTable& table) const = 0;

private:
    TableCommand command_;
    TableFocus before_;
    TableFocus after_;
    std::uint64_t serial_ = 0;
};

// The table's changes as steps to undo and redo, and whether the table
// differs from what was last opened or saved.
//
// Every change goes through here: each command does its change on the table
// and keeps one step (none when it changed nothing). Typing is kept apart
// until it is finished, because every keystroke reaches the cell at once; a
// finished edit of one cell is one step. Any other call finishes it first.
//
// The history keeps at most MaxSteps steps and MaxBytes of memory (or the
// limits it is given); beyond either, the oldest steps are dropped. The newest
// step always stays.
class TableHistory {
public:
    static constexpr int MaxSteps = 100;
    static constexpr std::size_t MaxBytes = std::size_t(256) << 20;

    explicit TableHistory(CellTable& table, int maxSteps = MaxSteps, std::size_t maxBytes = MaxBytes)
        : table_(table), maxSteps_(maxSteps), maxBytes_(maxBytes)
    {
    }

    // Called after every change of the history: a step kept, undone or
    // redone, the history cleared, the table saved.
    void setListener(std::function<void()> changed) { changed_ = std::move(changed); }
    // No listener calls while a journal is replayed, and the memory of
    // dropped steps goes back to the system once at the end.
    void setQuiet(bool quiet);
    // Told of every step as it is made (none: nothing is told).
    void setRecorder(StepRecorder* recorder) { recorder_ = recorder; }

    // ---- The commands ------------------------------------------------------
    // A text for a cell inside the counts, whole (Paste).
    void setCell(int col, int row, std::string_view text, TableCommand command = TableCommand::Paste);
    // Called just before a typed text is stored in the cell; the first call
    // for a cell starts an edit, which keeps the text the cell had.
    void typing(int col, int row);
    // The edit in place has ended: a changed cell becomes a step.
    void finishTyping();
    // The edit in place was given up: the cell gets back the text it had
    // when the edit began, and no step is kept.
    void cancelTyping();
    // Add or remove a column or row at the end. The texts of a hidden column
    // or row stay stored, so the step keeps the counts only (and the widths
    // of removed columns).
    void setColCount(int count);
    void setRowCount(int count);
    // Turns the label row on (1) or off (0); the current cell goes to the
    // first cell below it.
    void setLabelRow(int fixedRows);
    // Delete Selected Line: removes the row, the rows below moving up; in a
    // table of two rows or fewer it empties the row's shown cells instead.
    void deleteRow(int row);
    // Rows first .. first + order.size() - 1 become those at the listed
    // indexes (a sort). The step keeps the order, not the rows.
    void reorderRows(int first, std::vector<int> order);
    // The same, named as another sort (Sort Descending), with the sort that
    // gave the order when there was one.
    void reorderRows(int first, std::vector<int> order, TableCommand command,
                     const std::optional<SortRequest>& request = std::nullopt);
    // Many cells changed by one rule (Replace All): `after` holds each cell
    // that changes with its new text. The step keeps the texts before only;
    // redo makes the new ones again from them with `rule`.
    void changeCells(TableCommand command, const CellTexts& after,
                     std::function<std::string(std::string_view)> rule,
                     const std::optional<ReplaceRequest>& request = std::nullopt);
    // A block pasted with its top left cell at (left, top); the counts grow
    // to hold it. The step keeps the block and the texts it replaced.
    void pasteBlock(int left, int top, CellBlock texts);
    // Empties the rectangle's cells (Delete; Cut after its copy). The step
    // keeps the rectangle's old texts.
    void clearBlock(const GridRect& rect, TableCommand command = TableCommand::Clear);
    // Cells set to texts of their own, in one step (Paste of a block that
    // skips the rows a filter hides): the counts grow to at least `cols` and
    // `rows` first, which must be those that hold the last of the cells (the
    // journal tells the counts by the cells). The step keeps the texts
    // before and after.
    void setCellsGrowing(TableCommand command, CellTexts after, int cols, int rows);
    // Several runs of rows, each (first row, count), taken out in one step
    // as deleteRows() takes one out.
    void deleteRowRuns(const std::vector<std::pair<int, int>>& runs);
    // `count` empty rows or columns come in before `at`: the step keeps only
    // where and how many.
    void insertRows(int at, int count);
    void insertColumns(int at, int count);
    // The rows or columns at .. at + count - 1 go; the step keeps their
    // stored texts. When that would leave no row below the label row, or no
    // column, the first of them stays, emptied.
    void deleteRows(int at, int count);
    void deleteColumns(int at, int count);

    // ---- Undo and redo ------------------------------------------------------
    bool canUndo() const;
    bool canRedo() const;
    // The command that undo or redo would take back or make again.
    std::optional<TableCommand> undoCommand() const;
    std::optional<TableCommand> redoCommand() const;
    // Nothing happens when there is nothing to undo or redo. Return the
    // command undone or redone.
    std::optional<TableCommand> undo();
    std::optional<TableCommand> redo();

    // ---- The saved state ----------------------------------------------------
    // A fresh history for a table just opened or made new: nothing to undo,
    // and the table is as saved.
    void clear();
    // The table as it is now was written to its file.
    void markSaved();
    // Every cell was converted to another encoding: the steps' texts are in
    // the old one, so they go, and the table no longer matches its file.
    void recoded();
    // A recovered table: it differs from its file whatever the steps say.
    void markUnsaved();
    // The table differs from what was last opened or saved: some step
    // between the two changes the content, or typing has changed a cell.
    bool isModified() const;

    // The number the next step made gets.
    std::uint64_t nextSerial() const { return nextSerial_; }
    // The memory held by the steps, and their number (done and undone).
    std::size_t bytes() const { return bytes_; }
    int stepCount() const { return static_cast<int>(steps_.size()); }

private:
    struct Typing {
        int col;
        int row;
        std::string before;
        TableFocus focus;
    };

    // Runs a change of the counts or of the label row and keeps it as a step.
    void changeShape(TableCommand command, const std::function<void()>& change);
    // Rows or columns put in or taken out (insertRows() and the like).
    void changeLines(TableCommand command, int at, int count);
    void push(std::unique_ptr<TableStep> step);
    void notify() const;
    void dropOldest();
    bool typingChangedCell() const;

    // No state is saved to come back to: a step after it was dropped, or one
    // undone past it was replaced by a new one.
    static constexpr int Unreachable = -1;

    CellTable& table_;
    int maxSteps_;
    std::size_t maxBytes_;
    std::deque<std::unique_ptr<TableStep>> steps_;
    int done_ = 0;  // steps_[0 .. done_ - 1] are done, the rest undone
    int saved_ = 0; // the value of done_ at which the table was as saved
    std::size_t bytes_ = 0;
    std::optional<Typing> typing_;
    std::function<void()> changed_;
    bool quiet_ = false;
    StepRecorder* recorder_ = nullptr;
    std::uint64_t nextSerial_ = 0;
};
