#pragma once

#include "base/WorkProgress.h"
#include "csv/CsvLoading.h"
#include "csv/CsvReadAhead.h"
#include "document/JournalReplay.h"
#include "document/RecoveryJournal.h"
#include "files/FileIdentity.h"
#include "files/FileWatch.h"
#include "table/CellTable.h"
#include "table/TableHistory.h"
#include "text/DocumentEncoding.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// How a save ends its lines.
enum class LineBreakPolicy {
    Windows = 0, // CR LF
    Unix = 1,    // LF
    AsFile = 2,  // as the open file's first line; CR LF for a new table
};

// The open file: its cell table and the history of its changes, and what
// the file is (its path, delimiter, encoding and byte-order mark, the line
// break of its first line) and how it is saved. A window shows it and asks
// it; every open, save and change of encoding goes through here.
//
// Opening is in two parts, so that the read can run beside the window while
// the table, which the window shows, changes on the window's own thread:
// read() touches no document, take() makes the file read the open one. A
// failed or cancelled read leaves the document as it was, so that a later
// save cannot write its table over the other file.
//
// It knows its file as it read or last wrote it, so that a change by another
// program (another window on the same file among them) is seen, and neither
// overwritten nor lost unasked.
class TableDocument {
public:
    TableDocument() { history_.setRecorder(&journal_); }
    TableDocument(const TableDocument&) = delete;
    TableDocument& operator=(const TableDocument&) = delete;

    CellTable& table() { return table_; }
    const CellTable& table() const { return table_; }
    // Every change of the table goes through it, so that it can be undone.
    TableHistory& history() { return history_; }
    const TableHistory& history() const { return history_; }
    // The table differs from what was last opened or saved.
    bool isModified() const { return history_.isModified(); }

    // Empty for a table that was never opened or saved.
    const QString& path() const { return path_; }
    char delimiter() const { return delimiter_; }
    // The file type chosen in Save as picks the delimiter before the file
    // is written, and keeps it should the save go no further.
    void setDelimiter(char delimiter) { delimiter_ = delimiter; }
    const DocumentEncoding& encoding() const { return table_.encoding(); }
    // The line break after the open file's first line; empty for a new
    // table and a file of one line.
    const std::string& fileLineBreak() const { return fileLineBreak_; }
    LineBreakPolicy lineBreakPolicy() const { return lineBreakPolicy_; }
    void setLineBreakPolicy(LineBreakPolicy policy) { lineBreakPolicy_ = policy; }
    // What a save ends each line with, by the policy.
    std::string_view lineBreak() const;

    // ---- Opening -------------------------------------------------------------
    // Reads the file as opening it with `choices` does; touches nothing the
    // window shows, so it may run beside it. An empty file reads as
    // head.empty.
    OpenedCsvFile read(const QString& path, const OpenChoices& choices,
                       WorkProgress& progress = WorkProgress::unwatched());
    // An open already started, of the file named on the command line: the
    // next read() takes what it read when it is that open. Dropped once that
    // file was opened or refused.
    void readAhead(std::unique_ptr<CsvReadAhead> ahead) { ahead_ = std::move(ahead); }
    void dropReadAhead() { ahead_.reset(); }
    // The file read becomes the open one: its rows, delimiter, encoding and
    // line break, with a history that starts here. Not for an empty file.
    void take(const QString& path, OpenedCsvFile&& file);
    // Both; false for an empty file, which changes nothing.
    bool open(const QString& path, const OpenChoices& choices = {},
              WorkProgress& progress = WorkProgress::unwatched());
    // What reading the open file again in `encoding` asks for: the delimiter
    // it has, unless either encoding's units are wider than a byte, when the
    // delimiter was read from bytes that meant other characters.
    OpenChoices reopenChoices(const DocumentEncoding& encoding) const;
    bool reopen(const DocumentEncoding& encoding, WorkProgress& progress = WorkProgress::unwatched());
    // New: an empty table of the design's size, no file, UTF-8.
    void clear();

    // ---- Saving ----------------------------------------------------------------
    // Writes the table to `path` with the document's delimiter, encoding and
    // line break, replacing the file whole or not at all; reads the table
    // only, so it may run beside a window that waits for it.
    void write(const QString& path, WorkProgress& progress = WorkProgress::unwatched()) const;
    // After a write: `path` is the open file, and the table is as saved.
    void written(const QString& path);
    // Both, to the open file.
    void save(WorkProgress& progress = WorkProgress::unwatched());
    // Takes the encoding (and mark) for every cell, as one step of the
    // history; false, changing nothing, when it cannot hold every cell.
    bool convertTo(const DocumentEncoding& encoding);
    // Save as: the delimiter and encoding, then write and written(). False,
    // with nothing written, when the encoding cannot hold every cell.
    bool saveAs(const QString& path, char delimiter, const DocumentEncoding& encoding,
                WorkProgress& progress = WorkProgress::unwatched());

    // ---- The recovery journal -------------------------------------------------
    // Every step is journalled into `folder` (empty: not at all). Turned on,
    // the journal starts from the table as it is.
    void setJournalFolder(const std::string& folder);
    const RecoveryJournal& journal() const { return journal_; }
    RecoveryJournal& journal() { return journal_; }
    // Replays a journal left over onto the table, which holds its base (its
    // file opened with journalOpenChoices(), or nothing for an untitled one),
    // and goes on writing that journal. The table is then unsaved.
    ReplayOutcome recover(class LeftJournal& left);

    // ---- Bytes that did not decode ---------------------------------------------
    // Bytes of the open file that were no text of its encoding are shown as
    // U+FFFD and exist only in that file: writing over it loses them, and
    // writing any other file does not. Once written there is nothing more
    // to lose.
    bool writingLosesBytes(const QString& path) const;
    // The encoding the file was read with, for the question.
    const QString& undecodedEncoding() const { return undecodedEncoding_; }

    // ---- The file on disk ------------------------------------------------------
    // The open file as read (its status before the first byte) or as last
    // written here; absent for a table that has no file.
    const FileIdentity& fileIdentity() const { return fileIdentity_; }
    enum class DiskChange { None, Changed, Removed };
    // What another program did to the open file since then.
    DiskChange diskChange() const;
    // The same before writing `path`: None when it is not the open file.
    DiskChange diskChangeBefore(const QString& path) const;
    // The file as it is now becomes the one the document knows: the user
    // chose to keep the table over another program's change.
    void keepOverDiskChange();
    // From now on `changed` is called, on this thread, whenever the open
    // file (whichever it is by then) may have changed; the document's own
    // writes included, which diskChange() then does not count.
    void watchFile(std::function<void()> changed);

private:
    CellTable table_;
    RecoveryJournal journal_;
    TableHistory history_{table_};
    QString path_;
    char delimiter_ = ',';
    std::string fileLineBreak_;
    LineBreakPolicy lineBreakPolicy_ = LineBreakPolicy::AsFile;
    // The file whose bytes did not all decode when it was opened, and the
    // encoding it was read with; empty when none.
    QString undecodedFile_;
    QString undecodedEncoding_;
    std::unique_ptr<CsvReadAhead> ahead_;
    FileIdentity fileIdentity_;
    // Made by watchFile() only, so that a document without a window starts
    // no watch that no event loop would serve.
    std::unique_ptr<FileWatch> watch_;
    // Both after the open file was read or written.
    void knowFile(FileIdentity identity);
};
