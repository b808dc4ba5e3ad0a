#pragma once

#include "base/WorkProgress.h"
#include "document/JournalFormat.h"
#include "table/TableHistory.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The recovery journal of one open document: every step of its history is
// appended as the command that made it, so that after a crash the file can
// be opened again and the steps replayed (JournalRecovery).
//
// The window's thread only encodes a step into memory (a cell edit costs its
// texts and some 40 bytes). A writer thread of its own writes what came
// and syncs it, at once, so a step is on disk well within a second; it also
// reads the file once after each open or save for the digest in the base.
// The file is mode 0600 and locked (flock) while this object holds it, so
// that no other process offers it for recovery, and it is created only at
// the first step after a base. A new base (open, new, save) or the end of
// the object removes it: a clean end leaves nothing to recover.
class RecoveryJournal final : public StepRecorder {
public:
    RecoveryJournal() = default;
    ~RecoveryJournal() override;
    RecoveryJournal(const RecoveryJournal&) = delete;
    RecoveryJournal& operator=(const RecoveryJournal&) = delete;

    // Journals go into `folder` (made when missing); empty turns journalling
    // off, and the journal being written goes.
    void setFolder(const std::string& folder);
    bool isOn() const { return !folder_.empty(); }
    // The file the next base applies to, as it was when read or written,
    // and the delimiter it was read with (an empty path for an untitled
    // table): set before the history's clear() or markSaved() makes the
    // table the base.
    void setFile(FileIdentity file, char delimiter);
    // Goes on writing a journal left by an earlier process, whose steps were
    // just replayed into the history: `wholeBytes` of it are whole records,
    // the rest is cut off. `baseSerial` numbers the first step it holds.
    void adopt(int fd, const std::string& path, std::uint64_t wholeBytes, std::uint64_t baseSerial,
               std::uint64_t nextSerial);
    // The whole table, to start from instead of the base: an undo or redo
    // past the base, or journalling turned on over unsaved changes. The
    // steps of the history so far count as before the base.
    void snapshot(const CellTable& table);
    // Waits until every step told so far is written and synced.
    void flush();
    // The journal file being written; empty before the first step.
    std::string fileName() const;
    // Why the journal stopped until the next base, when writing it failed.
    std::string error() const;

    void based(const CellTable& table, std::uint64_t nextSerial) override;
    void rowRunsDeleted(const TableFocus& focus, const std::vector<std::pair<int, int>>& runs) override;
    void cellSet(TableCommand command, const TableFocus& focus, int col, int row, std::string_view before,
                 std::string_view after) override;
    void countSet(TableCommand command, const TableFocus& focus, int count) override;
    void linesChanged(TableCommand command, const TableFocus& focus, int at, int count) override;
    void blockPasted(const TableFocus& focus, int left, int top, std::shared_ptr<const CellBlock> texts) override;
    void blockCleared(TableCommand command, const TableFocus& focus, const GridRect& rect) override;
    void rowsSorted(TableCommand command, const TableFocus& focus, int first, const SortRequest& request) override;
    void rowsOrdered(TableCommand command, const TableFocus& focus, int first,
                     const std::vector<int>& order) override;
    void cellsReplaced(const TableFocus& focus, const ReplaceRequest& request) override;
    void cellsChanged(TableCommand command, const TableFocus& focus, const CellTexts& after) override;
    void undone(std::uint64_t serial, const CellTable& table) override;
    void redone(std::uint64_t serial, const CellTable& table) override;
    void recoded(const CellTable& table) override;

private:
    // What the writer is to start from next: a base to write once the file
    // is read for its digest, or a file it takes over.
    struct Start {
        std::optional<JournalBase> base;
        std::string folder; // where a new journal goes
        int fd = -1;
        std::string path;
        std::uint64_t wholeBytes = 0;
    };

    // A made step: queued, and counted with the history's numbers.
    void made(const JournalEntry& entry);
    void queue(const JournalEntry& entry);
    // Appends what `encode` writes to the steps for the writer.
    template <class Encode>
    void append(Encode encode);
    // An undo or redo of a step that this journal does not hold (made before
    // its base) cannot be replayed from it: a snapshot follows instead.
    void moved(JournalKind kind, std::uint64_t serial, const CellTable& table);
    void restart(Start start);
    void run();
    // The writer's own: take the start (reading the digest), write data.
    void begin(Start start, std::uint64_t generation);
    void writeOut(std::string& data);
    void dropFile();
    void fail(const std::string& why);

    std::string folder_;
    FileIdentity baseFile_ = {};
    char delimiter_ = ',';
    std::uint64_t baseSerial_ = 0;
    std::uint64_t nextSerial_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::uint64_t generation_ = 0;     // one more for each start
    std::uint64_t doneGeneration_ = 0; // the start the writer has taken
    std::optional<Start> start_;
    // Steps for the writer: records, and after them a pasted block that the
    // writer makes its record of (the other fields already in `pending_`),
    // then records again, and so on.
    struct Paste {
        std::string head; // the record's payload before the block
        std::shared_ptr<const CellBlock> block;
        std::string after; // the records after it
    };
    std::string pending_;
    std::vector<Paste> pastes_;
    std::string written_; // the writer's: what it writes now
    bool writing_ = false;
    bool stopping_ = false;
    std::shared_ptr<WorkProgress> reading_; // the digest being read, to stop it at a new start
    std::thread thread_;

    // The writer's; read by the others under the mutex.
    int fd_ = -1;
    std::string writerFolder_;
    std::string file_;
    std::string head_; // the magic and the base, written with the first step
    std::string error_;
    bool broken_ = false;
};
