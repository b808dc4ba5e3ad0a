#pragma once

#include "files/FileIdentity.h"
#include "table/CellBlock.h"
#include "table/CellTexts.h"
#include "table/TableHistory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The recovery journal's file: the magic "TabrixJ\n" and a 32-bit version,
// then records, each a 32-bit length, the CRC-32 of its payload and the
// payload. Numbers are little-endian; a text is its 32-bit length and its
// bytes, any bytes. The first record is the base (the file the steps apply
// to and the table they start from), every other one a step, an undo or a
// redo. A record cut by a crash, or any bytes after it, fail the length or
// the checksum: reading stops at the last whole record.

inline constexpr std::uint32_t JournalVersion = 1;

// Where the steps start: the file as it was read (an empty path for an
// untitled table), with the delimiter and encoding it was read with, and
// the counts of the table then.
struct JournalBase {
    FileIdentity file;
    char delimiter = ',';
    std::string encoding = "UTF-8";
    bool byteOrderMark = false;
    int cols = 1;
    int rows = 1;
    int fixedRows = 0;

    bool untitled() const { return file.path.empty(); }
    bool operator==(const JournalBase&) const = default;
};

enum class JournalKind : std::uint8_t {
    Base = 1,
    Cell,       // setCell or a finished edit: `at`, `before`, `after`
    Count,      // setColCount, setRowCount or setLabelRow: `count`
    Lines,      // deleteRow, insertRows and the like: `at.row` where, `count`
    Paste,      // pasteBlock: `at` (left, top), `block`
    Clear,      // clearBlock: `rect`
    Sort,       // reorderRows by a sort: `count` (the first row), `sort`
    Order,      // reorderRows by an order alone: `count` (the first row), `order`
    ReplaceAll, // changeCells by a Replace All: `replace`
    Cells,      // changeCells by a rule alone, or setCellsGrowing (Paste): `cells` (the texts after)
    Undo,
    Redo,
    Recode,     // every cell converted to `after` (an encoding name), `count` its mark
    Snapshot,   // the whole table, when an undo or redo reached back past the base:
                // `block` all stored rows, `rect` (cols, rows, fixed rows, -)
    RowRuns,    // deleteRowRuns: `order` each run's first row and count in turn
};

// One record after the base. Each kind uses the members its comment names,
// and every step kind `command` and `focus` (the focus before the step).
struct JournalEntry {
    JournalKind kind = JournalKind::Undo;
    TableCommand command = TableCommand::Typing;
    TableFocus focus;
    GridCoord at;
    int count = 0;
    std::string before;
    std::string after;
    GridRect rect;
    CellBlock block;
    SortRequest sort;
    ReplaceRequest replace;
    std::vector<int> order;
    CellTexts cells;
};

// The start of a journal file: the magic and the version.
std::string journalHead();
// Appends one record, its checksum still to be written by sealRecords(),
// so that the window's thread only copies a step's bytes and the writer
// reads them once more beside it.
void appendBase(std::string& out, const JournalBase& base);
void appendEntry(std::string& out, const JournalEntry& entry);
// The same for a cell edit, the most frequent step, without an entry.
void appendCellEdit(std::string& out, TableCommand command, const TableFocus& focus, GridCoord at,
                    std::string_view before, std::string_view after);

// A paste's record in two parts, so that the block can be written beside
// the window: its payload before the block, and the whole record.
std::string pasteHead(const TableFocus& focus, GridCoord at);
void appendPaste(std::string& out, std::string_view head, const CellBlock& block);
// Writes the checksum of each record in `records` (whole records, back to back).
void sealRecords(std::string& records);

struct JournalContents {
    // Nothing when the bytes are no journal of this version, or its base was
    // cut off.
    std::optional<JournalBase> base;
    std::vector<JournalEntry> entries;
    // Bytes after the last whole record: a record cut by a crash.
    std::size_t cutBytes = 0;
};
JournalContents readJournal(std::string_view bytes);
