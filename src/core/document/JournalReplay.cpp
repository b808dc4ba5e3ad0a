/*
 * Rebuilds a table and its undo history by making recorded steps again in order. The table must
 * hold the base first; replayJournal() then walks the records, checks each step's places with
 * fits() and passes it through makeAgain() to the document's history, where it can be undone.
 * Whether a step was made is read from the history's serial number, and two stacks carry that
 * answer to later undo and redo records. Snapshot and recode records empty both stacks. The last
 * two functions serve the reopening of the base file.
 */
#include "document/JournalReplay.h"

#include "document/TableDocument.h"
#include "table/FindCells.h"
#include "table/GridSort.h"
#include "text/CellRegex.h"

#include <algorithm>
#include <map>

namespace {
// Both corners belong to the rectangle: with 4 columns, `right` may be 3 but not 4.
bool within(const GridRect& r, const CellTable& table)
{
    return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right < table.colCount() &&
           r.bottom < table.rowCount();
}

// Whether the step's places are inside the table: always so on the file the
// journal began on, not always on one that changed since.
bool fits(const JournalEntry& e, const CellTable& table)
{
    switch (e.kind) {
    case JournalKind::Cell:
        return e.at.col >= 0 && e.at.row >= 0 && e.at.col < table.colCount() && e.at.row < table.rowCount();
    case JournalKind::Lines: {
        const bool columns = e.command == TableCommand::InsertColumns || e.command == TableCommand::DeleteColumns;
        const bool inserts = e.command == TableCommand::InsertRows || e.command == TableCommand::InsertColumns;
        // For the column commands `at.row` holds a column, so it is measured against the column
        // count, and fixed rows set no lower limit.
        const int lines = columns ? table.colCount() : table.rowCount();
        const int least = columns ? 0 : table.fixedRows();
        // An insert may stand just behind the last line, a deletion must end inside. With 10 rows
        // and 1 fixed, inserting at 10 fits and so does deleting 2 from 8 (8 + 2 = 10), but not
        // deleting 3 from 8.
        return e.at.row >= least && e.count > 0 && (inserts ? e.at.row <= lines : e.at.row + e.count <= lines);
    }
    case JournalKind::Paste:
        return e.at.col >= 0 && e.at.row >= 0;
    case JournalKind::Clear:
        return within(e.rect, table);
    case JournalKind::Sort:
        return e.sort.column >= 0 && e.sort.column < table.colCount();
    case JournalKind::Order:
        // A stored order needs one entry for every row below the fixed ones: 10 rows with 1 fixed
        // take `count` 1 and 9 entries.
        return e.count == table.fixedRows() && static_cast<int>(e.order.size()) == table.rowCount() - e.count;
    case JournalKind::ReplaceAll:
        return within(e.replace.area, table);
    case JournalKind::Cells:
        // A paste grows the table to hold its cells.
        for (std::size_t i = 0; i < e.cells.size(); ++i)
            if (e.cells.cell(i).col < 0 || e.cells.cell(i).row < 0 ||
                (e.command != TableCommand::Paste &&
                 (e.cells.cell(i).col >= table.colCount() || e.cells.cell(i).row >= table.rowCount())))
                return false;
        return true;
    case JournalKind::RowRuns:
        for (std::size_t i = 0; i + 1 < e.order.size(); i += 2)
            if (e.order[i] < table.fixedRows() || e.order[i + 1] <= 0 || e.order[i] + e.order[i + 1] > table.rowCount())
                return false;
        return e.order.size() % 2 == 0;
    default:
        return true;
    }
}

// Searches the table again, so on a changed file it replaces what matches now. An invalid pattern
// leaves the history untouched, which replayJournal() sees as a step not made.
void replaceAll(TableHistory& history, const CellTable& table, const ReplaceRequest& request)
{
    CellPattern pattern(request.text, request.options, table.encoding());
    if (!pattern.isValid())
        return;
    try {
        CellTexts changes = replaceInArea(table, pattern, request.replacement, request.area);
        history.changeCells(TableCommand::ReplaceAll, changes, replacingRule(pattern, request.replacement),
                            request);
    } catch (const ExpressionTooComplex&) {
        // The command changed nothing then either.
    }
}

void changeCells(TableHistory& history, const CellTable& table, const JournalEntry& e)
{
    // A rule gives each text before one text after: what it gave is all
    // that redo needs of it.
    auto rule = std::make_shared<std::map<std::string, std::string, std::less<>>>();
    // Done before the history changes the cells, as the keys are the texts they hold now. Cells
    // with the same text share one entry, the first one's.
    for (std::size_t i = 0; i < e.cells.size(); ++i)
        rule->emplace(std::string(table.cell(e.cells.cell(i).col, e.cells.cell(i).row)), e.cells.text(i));
    // The rule shares ownership of the map, so it stays usable after this function returns. A text
    // the map lacks comes back as it was.
    history.changeCells(e.command, e.cells, [rule](std::string_view before) {
        const auto found = rule->find(before);
        return found == rule->end() ? std::string(before) : found->second;
    });
}

// A paste into the rows a filter showed: the table grows to hold its last cells.
void pasteCells(TableHistory& history, const JournalEntry& e)
{
    // Positions start at 0: a last cell at column 2, row 5 asks for 3 columns and 6 rows.
    int cols = 0, rows = 0;
    for (std::size_t i = 0; i < e.cells.size(); ++i) {
        cols = std::max(cols, e.cells.cell(i).col + 1);
        rows = std::max(rows, e.cells.cell(i).row + 1);
    }
    history.setCellsGrowing(e.command, e.cells, cols, rows);
}

// Makes the step again; false when it changed nothing.
void makeAgain(TableDocument& document, const JournalEntry& e, ReplayOutcome& outcome)
{
    CellTable& table = document.table();
    TableHistory& history = document.history();
    e.focus.applyTo(table);
    switch (e.kind) {
    case JournalKind::Cell:
        // On a changed file the cell may hold another text. Writing over it would lose that text,
        // so the edit is reported instead.
        if (table.cell(e.at.col, e.at.row) != e.before)
            outcome.skipped.push_back(e.at);
        else
            history.setCell(e.at.col, e.at.row, e.after, e.command);
        break;
    case JournalKind::Count:
        if (e.command == TableCommand::LabelRow)
            history.setLabelRow(e.count);
        else if (e.command == TableCommand::AddColumn || e.command == TableCommand::RemoveColumn)
            history.setColCount(e.count);
        else
            history.setRowCount(e.count);
        break;
    case JournalKind::Lines:
        switch (e.command) {
        case TableCommand::DeleteRow:
            history.deleteRow(e.at.row);
            break;
        case TableCommand::InsertRows:
            history.insertRows(e.at.row, e.count);
            break;
        case TableCommand::InsertColumns:
            history.insertColumns(e.at.row, e.count);
            break;
        case TableCommand::DeleteRows:
            history.deleteRows(e.at.row, e.count);
            break;
        default:
            history.deleteColumns(e.at.row, e.count);
            break;
        }
        break;
    case JournalKind::Paste:
        history.pasteBlock(e.at.col, e.at.row, e.block);
        break;
    case JournalKind::Clear:
        history.clearBlock(e.rect, e.command);
        break;
    case JournalKind::Sort:
        // The order is computed from the table as it stands and starts below its own fixed rows,
        // not at the recorded `count`.
        history.reorderRows(table.fixedRows(), sortedRowOrder(table, e.sort.column, e.sort.options), e.command,
                            e.sort);
        break;
    case JournalKind::Order:
        history.reorderRows(e.count, e.order, e.command);
        break;
    case JournalKind::ReplaceAll:
        replaceAll(history, table, e.replace);
        break;
    case JournalKind::Cells:
        if (e.command == TableCommand::Paste)
            pasteCells(history, e);
        else
            changeCells(history, table, e);
        break;
    case JournalKind::RowRuns: {
        std::vector<std::pair<int, int>> runs;
        for (std::size_t i = 0; i + 1 < e.order.size(); i += 2)
            runs.emplace_back(e.order[i], e.order[i + 1]);
        history.deleteRowRuns(runs);
        break;
    }
    default:
        break;
    }
}

// Puts the snapshot in place of the whole table. `rect` carries counts here, not corners: 5, 20, 1
// means 5 columns, 20 rows and 1 fixed row. The history is cleared because its steps belong to the
// table just replaced.
void restore(TableDocument& document, const JournalEntry& e)
{
    CellTable& table = document.table();
    table.clearCells();
    table.setColCount(e.rect.left);
    table.setRowCount(e.rect.top);
    table.setFixedRows(e.rect.right);
    table.setBlock(0, 0, e.block);
    e.focus.applyTo(table);
    document.history().clear();
}
} // namespace

void startUntitled(TableDocument& document, const JournalBase& base)
{
    document.clear();
    CellTable& table = document.table();
    // An unknown encoding name leaves the table with the one it has after clear().
    if (std::optional<DocumentEncoding> encoding = DocumentEncoding::byName(base.encoding, base.byteOrderMark))
        table.setEncoding(*encoding);
    table.setColCount(base.cols);
    table.setRowCount(base.rows);
    table.setFixedRows(base.fixedRows);
    document.history().clear();
}

ReplayOutcome replayJournal(TableDocument& document, const std::vector<JournalEntry>& entries)
{
    TableHistory& history = document.history();
    ReplayOutcome outcome;
    outcome.firstSerial = history.nextSerial();
    // The steps as the history that wrote the journal had them, each told
    // whether it was made again here, so that an undo or redo of one that
    // was not is left out too.
    std::vector<bool> done;
    std::vector<bool> undone;
    for (const JournalEntry& e : entries) {
        switch (e.kind) {
        case JournalKind::Undo:
            // An undo with nothing left to take back is passed over. When `done` holds true,
            // false, the first undo only moves the false across; the second calls history.undo()
            // for the step that was made.
            if (!done.empty()) {
                if (done.back())
                    history.undo();
                undone.push_back(done.back());
                done.pop_back();
            }
            break;
        case JournalKind::Redo:
            if (!undone.empty()) {
                if (undone.back())
                    history.redo();
                done.push_back(undone.back());
                undone.pop_back();
            }
            break;
        case JournalKind::Recode:
            if (std::optional<DocumentEncoding> encoding = DocumentEncoding::byName(e.after, e.count != 0))
                document.convertTo(*encoding);
            // Later undo records cannot reach steps from before the conversion, so their marks go
            // and the first serial moves up.
            done.clear();
            undone.clear();
            outcome.firstSerial = history.nextSerial();
            break;
        case JournalKind::Snapshot:
            restore(document, e);
            done.clear();
            undone.clear();
            outcome.firstSerial = history.nextSerial();
            break;
        default: {
            // An unmoved serial means that no step was added, whether fits() refused it, the
            // cell's text differed or the pattern was invalid.
            const std::uint64_t before = history.nextSerial();
            if (fits(e, document.table()))
                makeAgain(document, e, outcome);
            done.push_back(history.nextSerial() != before);
            // A new step ends what could be redone, even when it is left out here, because it did
            // so in the history that wrote the journal.
            undone.clear();
            break;
        }
        }
    }
    return outcome;
}

OpenChoices journalOpenChoices(const JournalBase& base)
{
    return {base.delimiter, DocumentEncoding::byName(base.encoding, base.byteOrderMark)};
}

bool journalFileUnchanged(const JournalBase& base, WorkProgress& progress)
{
    // Without a digest in the journal there are no contents to compare, so only the status is read
    // and `progress` goes unused.
    const FileIdentity now = base.file.digest.empty() ? statIdentity(base.file.path)
                                                      : hashIdentity(base.file.path, progress);
    return now.exists && sameFile(base.file, now);
}
