#pragma once

#include "base/WorkProgress.h"
#include "csv/CsvLoading.h"
#include "document/JournalFormat.h"

#include <cstdint>
#include <vector>

class TableDocument;

struct ReplayOutcome {
    // Cell edits left out because the cell no longer held the text they
    // changed (only when replayed onto a file that changed).
    std::vector<GridCoord> skipped;
    // The number of the history's first step that the journal holds.
    std::uint64_t firstSerial = 0;
};

// Makes the journal's steps again on the document's table, which holds its
// base: the file opened again, or the untitled table (startUntitled()). Each
// step goes through the same history call and core work that its command
// used, so it can be undone; undo and redo are made again too. A step that
// does not fit the table as it is (a file that changed) is left out, and so
// are its undo and redo. Told to no recorder: the journal replayed goes on
// being written as it is.
ReplayOutcome replayJournal(TableDocument& document, const std::vector<JournalEntry>& entries);

// The untitled table a journal's steps start from.
void startUntitled(TableDocument& document, const JournalBase& base);

// How the base file is opened again: as it was read first.
OpenChoices journalOpenChoices(const JournalBase& base);
// The base file is still the one the journal began on: the same node, size
// and time, and the same digest when the journal has one. Reads the whole
// file, so it runs beside the window.
bool journalFileUnchanged(const JournalBase& base, WorkProgress& progress = WorkProgress::unwatched());
