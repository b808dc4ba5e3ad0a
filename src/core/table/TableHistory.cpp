/*
 * Keeps the undo and redo history of a CellTable. A change made through TableHistory first
 * finishes pending typing, alters the table, tells the recorder if there is one, and is then
 * pushed as a TableStep that can take itself back and make itself again. The steps stand in one
 * list split by done_: those before it are in effect, those from it on are undone and wait for
 * redo. saved_ marks the place in the same list that matches the saved state, and bytes_ follows
 * the memory of the steps, so that push can drop the oldest ones over the limits.
 */
#include "table/TableHistory.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include <malloc.h>

namespace {
// Memory a text holds outside its string object, with one byte for the closing zero. Where the
// object itself has room for 15 characters, a capacity of 15 counts as 0 and a capacity of 30 as
// 31. Callers add the object's own size themselves.
std::size_t heapBytes(const std::string& text)
{
    // Short texts live inside the string object itself.
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

// Typing or Paste: one cell's text before and after.
class CellStep : public TableStep {
public:
    // Both texts are taken over by move, so whoever builds the step must be through with them,
    // which is why the recorder is told first.
    CellStep(TableCommand command, const TableFocus& before, int col, int row, std::string textBefore,
             std::string textAfter)
        : TableStep(command, before), col_(col), row_(row), before_(std::move(textBefore)),
          after_(std::move(textAfter))
    {
    }
    // sizeof covers the two string objects, heapBytes what they hold beyond them. push adds this
    // figure and subtracts it again when the step goes, so it must not change while the step is in
    // the list.
    std::size_t bytes() const override { return sizeof *this + heapBytes(before_) + heapBytes(after_); }

protected:
    void takeBack(CellTable& table) const override { table.setCell(col_, row_, before_); }
    void makeAgain(CellTable& table) const override { table.setCell(col_, row_, after_); }

private:
    int col_;
    int row_;
    std::string before_;
    std::string after_;
};

// The counts that a change may alter together, read before and after it so that a step can set
// either state as a whole.
struct Shape {
    int cols;
    int rows;
    int fixed;

    static Shape of(const CellTable& table)
    {
        return {table.colCount(), table.rowCount(), table.fixedRows()};
    }
    void applyTo(CellTable& table) const
    {
        table.setColCount(cols);
        // The row count first: the fixed row must stay below it.
        table.setRowCount(rows);
        // Set last, when the row count it depends on is already the one it belongs to.
        table.setFixedRows(fixed);
    }
};

// A change of the counts or of the label row. Hidden texts stay stored in the
// table, so nothing but the counts is kept, and the widths of removed columns.
class ShapeStep : public TableStep {
public:
    // `widths`: the column widths before the change.
    ShapeStep(TableCommand command, const TableFocus& focus, const Shape& before, const Shape& after,
              const std::vector<int>& widths)
        : TableStep(command, focus), before_(before), after_(after)
    {
        // Only a loss of columns needs widths. Going from 5 columns to 3 keeps the widths of
        // columns 3 and 4; after growth, or a change of rows, widths_ stays empty.
        if (after.cols < before.cols)
            widths_.assign(widths.begin() + after.cols, widths.begin() + before.cols);
    }
    std::size_t bytes() const override { return sizeof *this + widths_.capacity() * sizeof(int); }
    // The label row is a way of showing the table: the file stays the same.
    bool changesContent() const override { return command() != TableCommand::LabelRow; }

protected:
    void takeBack(CellTable& table) const override
    {
        // The columns must be back before their widths can be set. With 3 columns after the
        // change, widths_[0] belongs to column 3 and widths_[1] to column 4.
        before_.applyTo(table);
        for (std::size_t i = 0; i < widths_.size(); ++i)
            table.setColWidth(after_.cols + static_cast<int>(i), widths_[i]);
    }
    void makeAgain(CellTable& table) const override { after_.applyTo(table); }

private:
    Shape before_;
    Shape after_;
    std::vector<int> widths_;
};

// Delete Selected Line: the one row, with every cell stored in it.
class RowStep : public TableStep {
public:
    // Must be built while the row is still in the table, since texts and origin are read here.
    // Whether the row is removed or just emptied is also settled here: with 3 rows it is removed,
    // with 2 it is emptied. Asking again later would go wrong, as the removal itself brings 3 rows
    // down to 2.
    RowStep(const TableFocus& focus, int row, const CellTable& table)
        : TableStep(TableCommand::DeleteRow, focus), row_(row), stored_(table.rows().rowTexts(row)),
          origin_(table.rows().fileOrigin(row)), removes_(table.rowCount() > 2), cols_(table.colCount())
    {
    }
    std::size_t bytes() const override
    {
        // The vector's capacity counts the string objects, heapBytes the long texts behind them.
        std::size_t total = sizeof *this + stored_.capacity() * sizeof(std::string);
        for (const std::string& text : stored_)
            total += heapBytes(text);
        return total;
    }
    // Whether doing it changes anything: a short table's row may be empty.
    bool changes(const CellTable& table) const
    {
        // Taking a row out is a change even when its cells are empty; emptying one is a change
        // only if a shown cell has text.
        if (removes_)
            return true;
        for (int c = 0; c < cols_; ++c)
            if (!table.cell(c, row_).empty())
                return true;
        return false;
    }

protected:
    void takeBack(CellTable& table) const override
    {
        // Must mirror the choice in makeAgain: a removed row is inserted again with its origin, an
        // emptied one gets its texts back in place.
        if (removes_)
            table.insertRow(row_, stored_, origin_);
        else
            table.setRowTexts(row_, stored_);
    }
    void makeAgain(CellTable& table) const override
    {
        if (removes_)
            table.removeRow(row_);
        else
            table.setRowTexts(row_, std::vector<std::string>(static_cast<std::size_t>(cols_)));
    }

private:
    int row_;
    std::vector<std::string> stored_;
    RowStore::FileOrigin origin_; // so that a row of the file comes back as it
    bool removes_; // or empties the row's shown cells
    int cols_;
};

// A sort: the order the rows were put in, which also leads back.
class OrderStep : public TableStep {
public:
    // `order` holds absolute row numbers, one for each row from `first` on, and has to be a
    // permutation of that stretch: takeBack uses its entries as indexes.
    OrderStep(const TableFocus& focus, int first, std::vector<int> order,
              TableCommand command = TableCommand::Sort)
        : TableStep(command, focus), first_(first), order_(std::move(order))
    {
    }
    std::size_t bytes() const override { return sizeof *this + order_.capacity() * sizeof(int); }

protected:
    void takeBack(CellTable& table) const override
    {
        // Builds the inverse permutation. With first_ 1 and order {3, 1, 2}, the old row 3 stands
        // at 1, row 1 at 2 and row 2 at 3; back becomes {2, 3, 1}, which fetches rows 1, 2 and 3
        // home again.
        std::vector<int> back(order_.size());
        for (std::size_t i = 0; i < order_.size(); ++i)
            back[static_cast<std::size_t>(order_[i] - first_)] = first_ + static_cast<int>(i);
        table.reorderRows(first_, back);
    }
    void makeAgain(CellTable& table) const override { table.reorderRows(first_, order_); }

private:
    int first_;
    std::vector<int> order_;
};
// Cells changed by one rule: their texts before, and the rule that makes
// the texts after from them again.
class RuleStep : public TableStep {
public:
    // The rule is run again at each redo, perhaps long after the change. It must therefore depend
    // on nothing but the text it is given and own whatever it needs, or redo would give other
    // texts than the first time.
    RuleStep(TableCommand command, const TableFocus& focus, CellTexts before,
             std::function<std::string(std::string_view)> rule)
        : TableStep(command, focus), before_(std::move(before)), rule_(std::move(rule))
    {
    }
    std::size_t bytes() const override { return sizeof *this + before_.bytes(); }

protected:
    void takeBack(CellTable& table) const override { table.setCells(before_); }
    void makeAgain(CellTable& table) const override
    {
        // Worked out from the texts before, not from the table, and gathered in full before the
        // table is touched.
        CellTexts after;
        for (std::size_t i = 0; i < before_.size(); ++i)
            after.add(before_.cell(i), rule_(before_.text(i)));
        table.setCells(after);
    }

private:
    CellTexts before_;
    std::function<std::string(std::string_view)> rule_;
};

// Paste of a block, Cut and Clear: the rectangle's texts before and, for a
// paste, after; and the counts, which a paste may grow.
class BlockStep : public TableStep {
public:
    // `before` may reach past the old counts, as a paste can start inside the table and end
    // outside it. The two shapes are equal for Cut and Clear.
    BlockStep(TableCommand command, const TableFocus& focus, const GridRect& rect, CellBlock before,
              std::shared_ptr<const CellBlock> after, const Shape& shapeBefore, const Shape& shapeAfter)
        : TableStep(command, focus), rect_(rect), before_(std::move(before)), after_(std::move(after)),
          shapeBefore_(shapeBefore), shapeAfter_(shapeAfter)
    {
    }
    std::size_t bytes() const override
    {
        return sizeof *this + before_.bytes() + (after_ ? after_->bytes() : 0);
    }

protected:
    void takeBack(CellTable& table) const override
    {
        // The reverse order of makeAgain: the old texts are written while the grown counts still
        // stand, and the counts go back last.
        table.setBlock(rect_.left, rect_.top, before_);
        shapeBefore_.applyTo(table);
    }
    void makeAgain(CellTable& table) const override
    {
        // The table grows first, so that the whole rectangle lies within the counts when its texts
        // arrive.
        shapeAfter_.applyTo(table);
        if (after_)
            table.setBlock(rect_.left, rect_.top, *after_);
        else
            table.clearBlock(rect_);
    }

private:
    GridRect rect_;
    CellBlock before_;
    // None: the rectangle is emptied. Shared with the journal's writer,
    // which writes it beside the window.
    std::shared_ptr<const CellBlock> after_;
    Shape shapeBefore_;
    Shape shapeAfter_;
};

// Rows or columns put in or taken out. Taking out keeps their texts; when
// the last row below the label row or the last column would go, the first
// of them stays and is emptied instead (its texts are `kept`).
class LinesStep : public TableStep {
public:
    // For a deletion this stores just the place and the number; doFirst has to run once before
    // undo or redo, because it fills in the texts, widths and origins that takeBack needs.
    LinesStep(TableCommand command, const TableFocus& focus, int at, int count)
        : TableStep(command, focus), at_(at), count_(count)
    {
    }
    // Rows or columns, and in or out, follow from the command alone, so one class serves the four
    // commands.
    bool columns() const
    {
        return command() == TableCommand::InsertColumns || command() == TableCommand::DeleteColumns;
    }
    bool inserts() const
    {
        return command() == TableCommand::InsertRows || command() == TableCommand::InsertColumns;
    }
    std::size_t bytes() const override
    {
        return sizeof *this + removed_.bytes() + kept_.bytes() + widths_.capacity() * sizeof(int) +
               origins_.capacity() * sizeof(RowStore::FileOrigin);
    }

    // The change the first time: it learns the texts it takes out.
    void doFirst(CellTable& table)
    {
        // An insertion has nothing to remember: undo simply takes the same lines out again.
        if (inserts()) {
            makeAgain(table);
            return;
        }
        // The label row is not counted among the rows that may go, so a table with a label row and
        // 4 more rows has 4 lines here.
        const int lines = columns() ? table.colCount() : table.rowCount() - table.fixedRows();
        // Deleting all 4 of those rows from row 1 sets keepsFirst_: from becomes 2 and gone 3, and
        // row 1 is emptied. Deleting 3 of them leaves from at 1 and gone at 3. The answer is
        // stored because the counts differ by the time of undo or redo.
        keepsFirst_ = count_ >= lines;
        const int from = keepsFirst_ ? at_ + 1 : at_;
        const int gone = keepsFirst_ ? count_ - 1 : count_;
        if (columns()) {
            // Widths are read before removeCols, while the column numbers still fit them.
            keptWidth_ = table.colWidth(at_);
            widths_.assign(table.colWidths().begin() + from, table.colWidths().begin() + from + gone);
            removed_ = table.removeCols(from, gone);
            if (keepsFirst_) {
                // Reaches over the stored rows rather than the shown ones, so that hidden texts of
                // the column are kept and emptied too.
                kept_ = table.block({at_, 0, at_, table.rows().rowCount() - 1});
                table.clearBlock({at_, 0, at_, table.rows().rowCount() - 1});
            }
        } else {
            // Hands back the texts and fills origins_ in the same call, so that rows taken from
            // the file can return as such.
            removed_ = table.removeRows(from, gone, &origins_);
            // Rows that never were the file's need no origins.
            if (std::none_of(origins_.begin(), origins_.end(), [](RowStore::FileOrigin o) { return o.data; }))
                origins_ = {};
            if (keepsFirst_) {
                // Rows may store different numbers of cells. At least one is assumed, so that a
                // row without cells gives the rectangle 0 .. 0 and not one that ends before it
                // starts.
                const int stored = std::max(table.rows().cellCount(at_), 1);
                kept_ = table.block({0, at_, stored - 1, at_});
                table.clearBlock({0, at_, stored - 1, at_});
            }
        }
    }

protected:
    void takeBack(CellTable& table) const override
    {
        // The same split as in doFirst: the kept line stays at at_, and the removed ones belong
        // right after it.
        const int from = keepsFirst_ ? at_ + 1 : at_;
        if (columns()) {
            if (inserts()) {
                table.removeCols(at_, count_);
                return;
            }
            // The removed columns go in first with their widths; then the emptied one, which never
            // left its place, gets its texts and width back.
            table.insertCols(from, removed_, widths_);
            if (keepsFirst_) {
                table.setBlock(at_, 0, kept_);
                table.setColWidth(at_, keptWidth_);
            }
        } else {
            if (inserts()) {
                table.removeRows(at_, count_);
                return;
            }
            // origins_ is empty here when none of the rows came from the file.
            table.insertRows(from, removed_, origins_);
            if (keepsFirst_)
                table.setBlock(0, at_, kept_);
        }
    }
    void makeAgain(CellTable& table) const override
    {
        // Used both by doFirst and by redo for insertions. The new lines need no texts, since what
        // was later typed into them has steps of its own.
        if (inserts()) {
            if (columns())
                table.insertCols(at_, count_);
            else
                table.insertRows(at_, count_);
            return;
        }
        // Unlike doFirst, redo throws the removed texts away: the step has held them since the
        // first time, and the table is again as it was then.
        const int from = keepsFirst_ ? at_ + 1 : at_;
        const int gone = keepsFirst_ ? count_ - 1 : count_;
        if (columns()) {
            table.removeCols(from, gone);
            if (keepsFirst_)
                table.clearBlock({at_, 0, at_, table.rows().rowCount() - 1});
        } else {
            table.removeRows(from, gone);
            // The row's cells are counted anew; row at_ lies above those removed, so its number
            // still holds.
            if (keepsFirst_)
                table.clearBlock({0, at_, std::max(table.rows().cellCount(at_), 1) - 1, at_});
        }
    }

private:
    int at_;
    int count_;
    bool keepsFirst_ = false;
    int keptWidth_ = CellTable::DefaultColWidth;
    CellBlock removed_;
    std::vector<RowStore::FileOrigin> origins_; // of the rows removed, when any was the file's
    CellBlock kept_;
    std::vector<int> widths_;
};
// Cells given texts of their own (a paste that skips hidden rows): their
// texts before and after, and the counts, which the paste may grow.
class CellsStep : public TableStep {
public:
    // Keeps both sets of texts, because here no rule leads from one to the other as in RuleStep.
    CellsStep(TableCommand command, const TableFocus& focus, CellTexts before, CellTexts after,
              const Shape& shapeBefore, const Shape& shapeAfter)
        : TableStep(command, focus), before_(std::move(before)), after_(std::move(after)),
          shapeBefore_(shapeBefore), shapeAfter_(shapeAfter)
    {
    }
    std::size_t bytes() const override { return sizeof *this + before_.bytes() + after_.bytes(); }

protected:
    void takeBack(CellTable& table) const override
    {
        // Texts before counts, and in makeAgain counts before texts, for the same reason as in
        // BlockStep.
        table.setCells(before_);
        shapeBefore_.applyTo(table);
    }
    void makeAgain(CellTable& table) const override
    {
        shapeAfter_.applyTo(table);
        table.setCells(after_);
    }

private:
    CellTexts before_;
    CellTexts after_;
    Shape shapeBefore_;
    Shape shapeAfter_;
};

// Several runs of rows taken out as one step (the rows shown of a block
// under a filter), the lowest run first, so that each keeps its place.
class RunsStep : public TableStep {
public:
    // The runs have been carried out already and must come in the order they were done, the one
    // furthest down the table first.
    RunsStep(const TableFocus& focus, std::vector<std::unique_ptr<LinesStep>> runs)
        : TableStep(TableCommand::DeleteRows, focus), runs_(std::move(runs))
    {
    }
    std::size_t bytes() const override
    {
        std::size_t total = sizeof *this;
        for (const auto& run : runs_)
            total += run->bytes();
        return total;
    }

protected:
    void takeBack(CellTable& table) const override
    {
        // Last done, first undone. With rows 5 and 6 removed and then row 2, row 2 has to return
        // first, or the place 5 would be one row off. Each run also sets its own focus; that of
        // the whole step is applied afterwards and stands.
        for (auto run = runs_.rbegin(); run != runs_.rend(); ++run)
            (*run)->undo(table);
    }
    void makeAgain(CellTable& table) const override
    {
        for (const auto& run : runs_)
            run->redo(table);
    }

private:
    std::vector<std::unique_ptr<LinesStep>> runs_;
};
} // namespace

void TableFocus::applyTo(CellTable& table) const
{
    // The selection comes second, so the stored one is what remains, whatever moving the current
    // cell does to it.
    table.setCurrent(current.col, current.row);
    table.setSelection(selection);
}

void TableStep::undo(CellTable& table) const
{
    // The focus follows the contents, because its cell and selection refer to the table as it was
    // before the change and may lie in lines that have just come back.
    takeBack(table);
    before_.applyTo(table);
}

void TableStep::redo(CellTable& table) const
{
    // As in undo, the contents come first: the focus afterwards may lie in lines the step adds.
    makeAgain(table);
    after_.applyTo(table);
}

void TableHistory::setCell(int col, int row, std::string_view text, TableCommand command)
{
    // Pending typing becomes a step of its own before this one, and the comparison below then sees
    // the finished text.
    finishTyping();
    if (table_.cell(col, row) == text)
        return;
    // Focus and old text are taken before the write, and the new text is copied too, since a view
    // into the table need not outlive a change to it. An equal text has already returned, leaving
    // the steps to redo untouched.
    TableFocus focus = TableFocus::of(table_);
    std::string before(table_.cell(col, row));
    std::string after(text);
    table_.setCell(col, row, after);
    if (recorder_)
        recorder_->cellSet(command, focus, col, row, before, after);
    // Built after the recorder's call, as the strings are moved away here. The focus is the same
    // before and after, so undo and redo both lead to where the user was.
    auto step = std::make_unique<CellStep>(command, focus, col, row, std::move(before), std::move(after));
    step->setFocusAfter(focus);
    push(std::move(step));
}

void TableHistory::typing(int col, int row)
{
    // Moving to another cell ends the typing in the last one, which makes it one step per cell and
    // not one per key.
    if (typing_ && (typing_->col != col || typing_->row != row))
        finishTyping();
    // Must be called before the cell's text changes, as the text found now is what undo brings
    // back. Further calls for the same cell keep this first text.
    if (!typing_)
        typing_ = Typing{col, row, std::string(table_.cell(col, row)), TableFocus::of(table_)};
}

bool TableHistory::typingChangedCell() const
{
    // Compares texts, so typing a letter and deleting it again counts as no change.
    return typing_ && table_.cell(typing_->col, typing_->row) != typing_->before;
}

void TableHistory::finishTyping()
{
    if (!typing_)
        return;
    // Moved out and reset before push, whose notification may ask canUndo or canRedo: those must
    // see the new step and no longer the typing it came from.
    Typing typed = std::move(*typing_);
    typing_.reset();
    std::string_view now = table_.cell(typed.col, typed.row);
    // Typing that ended where it began leaves no step, so the steps undone can still be redone.
    if (now == typed.before)
        return;
    if (recorder_)
        recorder_->cellSet(TableCommand::Typing, typed.focus, typed.col, typed.row, typed.before, now);
    auto step = std::make_unique<CellStep>(TableCommand::Typing, typed.focus, typed.col, typed.row,
                                           std::move(typed.before), std::string(now));
    step->setFocusAfter(typed.focus);
    push(std::move(step));
}

void TableHistory::cancelTyping()
{
    if (!typing_)
        return;
    // The old text returns without a step, and the list and done_ stay as they are. The
    // notification is needed because undo may have been possible through the typing alone.
    Typing typed = std::move(*typing_);
    typing_.reset();
    table_.setCell(typed.col, typed.row, typed.before);
    notify();
}

void TableHistory::setColCount(int count)
{
    finishTyping();
    // A table keeps at least one column; a request for 0 is treated as 1, and does nothing if
    // there is one already.
    count = std::max(count, 1);
    if (count == table_.colCount())
        return;
    // The command is chosen before the change runs, while the old count is still there to compare
    // with.
    changeShape(count > table_.colCount() ? TableCommand::AddColumn : TableCommand::RemoveColumn,
                [&] { table_.setColCount(count); });
}

void TableHistory::setRowCount(int count)
{
    finishTyping();
    count = std::max(count, 1);
    if (count == table_.rowCount())
        return;
    changeShape(count > table_.rowCount() ? TableCommand::AddRow : TableCommand::RemoveRow,
                [&] { table_.setRowCount(count); });
}

void TableHistory::setLabelRow(int fixedRows)
{
    // The current cell moves to the first one below the label row inside the change itself, so
    // that the step's focus afterwards includes it.
    finishTyping();
    if (fixedRows == table_.fixedRows())
        return;
    changeShape(TableCommand::LabelRow, [&] {
        table_.setFixedRows(fixedRows);
        table_.setCurrent(0, table_.fixedRows());
    });
}

void TableHistory::changeShape(TableCommand command, const std::function<void()>& change)
{
    // Focus, counts and widths are read before the change; the widths are copied, as removing
    // columns alters the table's own list. The recorder then gets the new count, which is read
    // after the change.
    const TableFocus focus = TableFocus::of(table_);
    const Shape before = Shape::of(table_);
    const std::vector<int> widths = table_.colWidths();
    change();
    if (recorder_)
        recorder_->countSet(command, focus,
                            command == TableCommand::LabelRow ? table_.fixedRows()
                            : command == TableCommand::AddColumn || command == TableCommand::RemoveColumn
                                ? table_.colCount()
                                : table_.rowCount());
    auto step = std::make_unique<ShapeStep>(command, focus, before, Shape::of(table_), widths);
    step->setFocusAfter(TableFocus::of(table_));
    push(std::move(step));
}

void TableHistory::deleteRow(int row)
{
    finishTyping();
    const TableFocus focus = TableFocus::of(table_);
    // Building the step reads the row, so it comes before apply; if the row has nothing to lose,
    // the step is thrown away unused.
    auto step = std::make_unique<RowStep>(focus, row, table_);
    if (!step->changes(table_))
        return;
    step->apply(table_);
    if (recorder_)
        recorder_->linesChanged(TableCommand::DeleteRow, focus, row, 1);
    step->setFocusAfter(TableFocus::of(table_));
    push(std::move(step));
}

void TableHistory::reorderRows(int first, std::vector<int> order)
{
    reorderRows(first, std::move(order), TableCommand::Sort);
}

void TableHistory::reorderRows(int first, std::vector<int> order, TableCommand command,
                               const std::optional<SortRequest>& request)
{
    finishTyping();
    if (order.empty())
        return;
    // The table and the recorder read `order` before it is moved into the step. Given a request,
    // the recorder is told that instead of the full list of rows.
    const TableFocus focus = TableFocus::of(table_);
    table_.reorderRows(first, order);
    if (recorder_ && request)
        recorder_->rowsSorted(command, focus, first, *request);
    else if (recorder_)
        recorder_->rowsOrdered(command, focus, first, order);
    auto step = std::make_unique<OrderStep>(focus, first, std::move(order), command);
    step->setFocusAfter(TableFocus::of(table_));
    push(std::move(step));
}

void TableHistory::changeCells(TableCommand command, const CellTexts& after,
                               std::function<std::string(std::string_view)> rule,
                               const std::optional<ReplaceRequest>& request)
{
    finishTyping();
    if (after.empty())
        return;
    // The texts before are collected in the order of `after`. The cells are set from `after` this
    // time, yet redo runs the rule on the old texts, so the two must agree: rule(before) has to
    // equal `after` for each cell.
    const TableFocus focus = TableFocus::of(table_);
    CellTexts before;
    for (std::size_t i = 0; i < after.size(); ++i)
        before.add(after.cell(i), table_.cell(after.cell(i).col, after.cell(i).row));
    table_.setCells(after);
    if (recorder_ && request)
        recorder_->cellsReplaced(focus, *request);
    else if (recorder_)
        recorder_->cellsChanged(command, focus, after);
    auto step = std::make_unique<RuleStep>(command, focus, std::move(before), std::move(rule));
    step->setFocusAfter(TableFocus::of(table_));
    push(std::move(step));
}

void TableHistory::pasteBlock(int left, int top, CellBlock texts)
{
    finishTyping();
    if (texts.rowCount() == 0 || texts.colCount() == 0)
        return;
    const TableFocus focus = TableFocus::of(table_);
    const Shape before = Shape::of(table_);
    // Both ends are included: 3 columns and 2 rows pasted at column 1, row 4 cover columns 1 .. 3
    // and rows 4 .. 5, so the table needs at least 4 columns and 6 rows.
    const GridRect rect{left, top, left + texts.colCount() - 1, top + texts.rowCount() - 1};
    // Read before the table grows. The std::max calls then let a paste enlarge the table but not
    // shrink it.
    CellBlock old = table_.block(rect);
    table_.setColCount(std::max(table_.colCount(), rect.right + 1));
    table_.setRowCount(std::max(table_.rowCount(), rect.bottom + 1));
    // One copy is shared by the step and the recorder. It is const, so neither can change it for
    // the other.
    auto pasted = std::make_shared<const CellBlock>(std::move(texts));
    table_.setBlock(left, top, *pasted);
    // The pasted block is the selection, the current cell where it was.
    table_.setSelection(rect);
    if (recorder_)
        recorder_->blockPasted(focus, left, top, pasted);
    auto step = std::make_unique<BlockStep>(TableCommand::Paste, focus, rect, std::move(old), std::move(pasted),
                                            before, Shape::of(table_));
    step->setFocusAfter(TableFocus::of(table_));
    push(std::move(step));
}

void TableHistory::clearBlock(const GridRect& rect, TableCommand command)
{
    finishTyping();
    CellBlock old = table_.block(rect);
    // Stops at the first text found. Clearing an empty rectangle makes no step and so costs no
    // redo.
    bool empty = true;
    for (int r = 0; r < old.rowCount() && empty; ++r)
        for (int c = 0; c < old.cellCount(r) && empty; ++c)
            empty = old.cell(c, r).empty();
    if (empty)
        return;
    const TableFocus focus = TableFocus::of(table_);
    const Shape shape = Shape::of(table_);
    auto step = std::make_unique<BlockStep>(command, focus, rect, std::move(old), nullptr, shape, shape);
    step->apply(table_);
    if (recorder_)
        recorder_->blockCleared(command, focus, rect);
    step->setFocusAfter(TableFocus::of(table_));
    push(std::move(step));
}

void TableHistory::setCellsGrowing(TableCommand command, CellTexts after, int cols, int rows)
{
    finishTyping();
    if (after.empty())
        return;
    const TableFocus focus = TableFocus::of(table_);
    const Shape shape = Shape::of(table_);
    // The old texts are read before the counts grow, in the order of `after`.
    CellTexts before;
    for (std::size_t i = 0; i < after.size(); ++i)
        before.add(after.cell(i), table_.cell(after.cell(i).col, after.cell(i).row));
    table_.setColCount(std::max(table_.colCount(), cols));
    table_.setRowCount(std::max(table_.rowCount(), rows));
    table_.setCells(after);
    // The counts it grew to are those that hold its last cells.
    if (recorder_)
        recorder_->cellsChanged(command, focus, after);
    auto step = std::make_unique<CellsStep>(command, focus, std::move(before), std::move(after), shape,
                                            Shape::of(table_));
    step->setFocusAfter(TableFocus::of(table_));
    push(std::move(step));
}

void TableHistory::deleteRowRuns(const std::vector<std::pair<int, int>>& runs)
{
    finishTyping();
    if (runs.empty())
        return;
    const TableFocus focus = TableFocus::of(table_);
    std::vector<std::pair<int, int>> lowestFirst = runs;
    // Highest start first, so that a removal does not shift the runs still to come. The runs must
    // not overlap, since their row numbers are those before the change.
    std::sort(lowestFirst.begin(), lowestFirst.end(), std::greater<>());
    std::vector<std::unique_ptr<LinesStep>> steps;
    for (const auto& [at, count] : lowestFirst) {
        // Each run compares its length with the rows that the earlier ones left, so it is the last
        // run done that keeps a row when all would go.
        auto step = std::make_unique<LinesStep>(TableCommand::DeleteRows, TableFocus::of(table_), at, count);
        step->doFirst(table_);
        step->setFocusAfter(TableFocus::of(table_));
        steps.push_back(std::move(step));
    }
    // One call for all the runs, as they are pushed as a single step with one serial.
    if (recorder_)
        recorder_->rowRunsDeleted(focus, runs);
    auto step = std::make_unique<RunsStep>(focus, std::move(steps));
    step->setFocusAfter(TableFocus::of(table_));
    push(std::move(step));
}

void TableHistory::insertRows(int at, int count) { changeLines(TableCommand::InsertRows, at, count); }

void TableHistory::insertColumns(int at, int count) { changeLines(TableCommand::InsertColumns, at, count); }

void TableHistory::deleteRows(int at, int count) { changeLines(TableCommand::DeleteRows, at, count); }

void TableHistory::deleteColumns(int at, int count) { changeLines(TableCommand::DeleteColumns, at, count); }

void TableHistory::changeLines(TableCommand command, int at, int count)
{
    finishTyping();
    if (count <= 0)
        return;
    const TableFocus focus = TableFocus::of(table_);
    auto step = std::make_unique<LinesStep>(command, focus, at, count);
    // The step is completed here, before push asks for its bytes, which include the texts taken
    // out.
    step->doFirst(table_);
    if (recorder_)
        recorder_->linesChanged(command, focus, at, count);
    step->setFocusAfter(TableFocus::of(table_));
    push(std::move(step));
}

// Typing not yet finished counts as well, because undo would first turn it into a step.
bool TableHistory::canUndo() const { return done_ > 0 || typingChangedCell(); }

bool TableHistory::canRedo() const
{
    // Finishing the typing would put a step in the place of those undone.
    return !typingChangedCell() && done_ < stepCount();
}

std::optional<TableCommand> TableHistory::undoCommand() const
{
    // Names what undo would take back: changed typing comes before the last step in effect. With 5
    // steps and done_ at 3, undo takes index 2 and redo index 3.
    if (typingChangedCell())
        return TableCommand::Typing;
    if (done_ == 0)
        return std::nullopt;
    return steps_[static_cast<std::size_t>(done_ - 1)]->command();
}

std::optional<TableCommand> TableHistory::redoCommand() const
{
    if (!canRedo())
        return std::nullopt;
    return steps_[static_cast<std::size_t>(done_)]->command();
}

std::optional<TableCommand> TableHistory::undo()
{
    // Typing under way becomes the newest step and is then the one undone.
    finishTyping();
    if (done_ == 0)
        return std::nullopt;
    // done_ is lowered first, so it already fits when the listener is told. The step stays in the
    // list for redo.
    const TableStep& step = *steps_[static_cast<std::size_t>(--done_)];
    step.undo(table_);
    if (recorder_)
        recorder_->undone(step.serial(), table_);
    notify();
    return step.command();
}

std::optional<TableCommand> TableHistory::redo()
{
    // If the typing changed its cell, its step replaces those undone and nothing is left to redo,
    // as canRedo foretells.
    finishTyping();
    if (done_ == stepCount())
        return std::nullopt;
    const TableStep& step = *steps_[static_cast<std::size_t>(done_++)];
    step.redo(table_);
    if (recorder_)
        recorder_->redone(step.serial(), table_);
    notify();
    return step.command();
}

void TableHistory::clear()
{
    // The table as it stands becomes the saved state, with 0 steps and saved_ at 0. Pending typing
    // is forgotten but its text stays in the cell. nextSerial_ runs on, so later steps do not
    // reuse a number.
    steps_.clear();
    done_ = 0;
    saved_ = 0;
    bytes_ = 0;
    typing_.reset();
    if (recorder_)
        recorder_->based(table_, nextSerial_);
    notify();
}

void TableHistory::recoded()
{
    // Empties the list as clear does, but the table counts as modified until markSaved, since no
    // place in the list matches the file.
    steps_.clear();
    done_ = 0;
    saved_ = Unreachable;
    bytes_ = 0;
    typing_.reset();
    if (recorder_)
        recorder_->recoded(table_);
    notify();
}

void TableHistory::markUnsaved()
{
    saved_ = Unreachable;
    notify();
}

void TableHistory::setQuiet(bool quiet)
{
    // Set before notify, which therefore stays silent when quiet begins and, when it ends, reports
    // once for what was held back.
    quiet_ = quiet;
    // Once for all the steps dropped while quiet.
    if (!quiet)
        ::malloc_trim(0);
    notify();
}

void TableHistory::markSaved()
{
    // Typing must be a step before done_ is taken; otherwise its later step would make the saved
    // table count as modified.
    finishTyping();
    saved_ = done_;
    if (recorder_)
        recorder_->based(table_, nextSerial_);
    notify();
}

bool TableHistory::isModified() const
{
    // Unreachable is no place in the list, so it must be ruled out before saved_ serves as an
    // index.
    if (typingChangedCell() || saved_ == Unreachable)
        return true;
    // Looks at the steps between the saved place and the present one, whichever comes first. Saved
    // at 3 and now at 5, steps 3 and 4 decide, just as they do when saved at 5 and undone to 3; if
    // both merely switched the label row, the file is unchanged.
    const int from = std::min(saved_, done_);
    const int to = std::max(saved_, done_);
    for (int i = from; i < to; ++i)
        if (steps_[static_cast<std::size_t>(i)]->changesContent())
            return true;
    return false;
}

void TableHistory::push(std::unique_ptr<TableStep> step)
{
    // The steps undone can no longer be redone.
    while (stepCount() > done_) {
        bytes_ -= steps_.back()->bytes();
        steps_.pop_back();
    }
    // The saved state lay among the steps just removed. Saved at 5, undone to 3 and then changed,
    // it can no longer be reached by undo or redo.
    if (saved_ > done_)
        saved_ = Unreachable;
    bytes_ += step->bytes();
    step->setSerial(nextSerial_++);
    steps_.push_back(std::move(step));
    ++done_;
    bool dropped = false;
    // The newest step stays even if it alone exceeds the byte limit, so the last change can be
    // undone. done_ equals the number of steps here, so the ones dropped are in effect and done_
    // stays at 1 or more.
    while (stepCount() > 1 && (stepCount() > maxSteps_ || bytes_ > maxBytes_)) {
        dropOldest();
        dropped = true;
    }
    // The C library keeps what the dropped steps freed inside its heap for
    // later; the system gets it back now, so that the memory the process
    // holds is what the history counts.
    if (dropped && !quiet_)
        ::malloc_trim(0);
    notify();
}

void TableHistory::notify() const
{
    if (changed_ && !quiet_)
        changed_();
}

void TableHistory::dropOldest()
{
    // The bytes are subtracted while the step still exists to be asked.
    bytes_ -= steps_.front()->bytes();
    steps_.pop_front();
    --done_;
    // Places move down by one: a saved_ of 2 becomes 1. At 0 the saved state came before the step
    // dropped, and undo can no longer get back to it.
    saved_ = saved_ > 0 ? saved_ - 1 : Unreachable;
}
