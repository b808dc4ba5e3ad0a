/*
 * Keeps a recovery journal on disk while a table is edited. The editing side turns steps into
 * bytes and queues them under `mutex_`; one writer thread seals the records and writes them out. A
 * new base, an adopted journal or a change of folder goes through restart(), which raises
 * `generation_`; the writer runs begin() for it before it writes steps queued since. Serials are
 * counted even with journalling off, so that an undo or redo reaching back past the base can be
 * recognised. The file is created with the first records and deleted when the journal is replaced,
 * fails or is destroyed.
 */
#include "document/RecoveryJournal.h"

#include "document/JournalFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
JournalEntry step(JournalKind kind, TableCommand command, const TableFocus& focus)
{
    JournalEntry e;
    e.kind = kind;
    e.command = command;
    e.focus = focus;
    return e;
}
} // namespace

RecoveryJournal::~RecoveryJournal()
{
    {
        // Cancelling the digest keeps the join below from waiting until a large file is read
        // through. Steps still queued are not written, as the file is deleted next.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (reading_)
            reading_->requestCancel();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    dropFile();
    // A journal handed over but not yet taken by the writer is still owned by `start_`.
    if (start_ && start_->fd >= 0) {
        ::unlink(start_->path.c_str());
        ::close(start_->fd);
    }
}

void RecoveryJournal::setFolder(const std::string& folder)
{
    if (folder == folder_)
        return;
    folder_ = folder;
    // Steps made while it was off are in no journal: journalling starts
    // again at the next base.
    restart(Start{});
}

void RecoveryJournal::setFile(FileIdentity file, char delimiter)
{
    baseFile_ = std::move(file);
    delimiter_ = delimiter;
}

// Starts a new journal from the table as it is now. The serials are set even with journalling off,
// since later steps count on from them.
void RecoveryJournal::based(const CellTable& table, std::uint64_t nextSerial)
{
    baseSerial_ = nextSerial;
    nextSerial_ = nextSerial;
    if (!isOn())
        return;
    JournalBase base;
    // The digest is read beside the window.
    base.file = baseFile_;
    base.delimiter = delimiter_;
    base.encoding = table.encoding().name();
    base.byteOrderMark = table.encoding().byteOrderMark();
    base.cols = table.colCount();
    base.rows = table.rowCount();
    base.fixedRows = table.fixedRows();
    Start start;
    start.base = std::move(base);
    start.folder = folder_;
    restart(std::move(start));
}

// Goes on with a journal already on disk and takes over `fd` and its file. No base is passed, so
// begin() prepares no head: it cuts the file to `wholeBytes` and appends there.
void RecoveryJournal::adopt(int fd, const std::string& path, std::uint64_t wholeBytes, std::uint64_t baseSerial,
                            std::uint64_t nextSerial)
{
    baseSerial_ = baseSerial;
    nextSerial_ = nextSerial;
    restart(Start{std::nullopt, folder_, fd, path, wholeBytes});
}

// Hands the writer a new start. Steps queued for the old journal are thrown away, so whatever is
// queued from here on belongs to the new generation. The thread is started by the first call.
void RecoveryJournal::restart(Start start)
{
    {
        std::lock_guard lock(mutex_);
        if (start_ && start_->fd >= 0) {
            // A journal handed over and replaced before the writer took it.
            ::unlink(start_->path.c_str());
            ::close(start_->fd);
        }
        ++generation_;
        start_ = std::move(start);
        pending_.clear();
        pastes_.clear();
        if (reading_)
            reading_->requestCancel();
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

// Counts the step even when nothing is queued. Undo, redo, snapshot and recode records go straight
// to queue() and take no serial.
void RecoveryJournal::made(const JournalEntry& entry)
{
    ++nextSerial_;
    queue(entry);
}

void RecoveryJournal::queue(const JournalEntry& entry)
{
    append([&](std::string& out) { appendEntry(out, entry); });
}

// `encode` runs under the lock and writes into the buffer itself. Once a paste waits, later
// records go to the last paste's `after`: the writer puts `pending_` before the pastes, and replay
// depends on the order of the steps.
template <class Encode>
void RecoveryJournal::append(Encode encode)
{
    if (!isOn())
        return;
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = pending_.empty() && pastes_.empty();
        encode(pastes_.empty() ? pending_ : pastes_.back().after);
    }
    // A writer that has not taken the steps before is awake already.
    if (first)
        wake_.notify_one();
}

void RecoveryJournal::cellSet(TableCommand command, const TableFocus& focus, int col, int row,
                              std::string_view before, std::string_view after)
{
    ++nextSerial_;
    append([&](std::string& out) { appendCellEdit(out, command, focus, {col, row}, before, after); });
}

void RecoveryJournal::countSet(TableCommand command, const TableFocus& focus, int count)
{
    JournalEntry e = step(JournalKind::Count, command, focus);
    e.count = count;
    made(e);
}

void RecoveryJournal::linesChanged(TableCommand command, const TableFocus& focus, int at, int count)
{
    JournalEntry e = step(JournalKind::Lines, command, focus);
    e.at.row = at;
    e.count = count;
    made(e);
}

// The block is shared with the writer, which encodes it later, so only the short head is built
// here. It must stay unchanged until then.
void RecoveryJournal::blockPasted(const TableFocus& focus, int left, int top,
                                  std::shared_ptr<const CellBlock> texts)
{
    ++nextSerial_;
    if (!isOn())
        return;
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = pending_.empty() && pastes_.empty();
        pastes_.push_back({pasteHead(focus, {left, top}), std::move(texts), {}});
    }
    if (first)
        wake_.notify_one();
}

void RecoveryJournal::blockCleared(TableCommand command, const TableFocus& focus, const GridRect& rect)
{
    JournalEntry e = step(JournalKind::Clear, command, focus);
    e.rect = rect;
    made(e);
}

void RecoveryJournal::rowsSorted(TableCommand command, const TableFocus& focus, int first,
                                 const SortRequest& request)
{
    JournalEntry e = step(JournalKind::Sort, command, focus);
    e.count = first;
    e.sort = request;
    made(e);
}

void RecoveryJournal::rowRunsDeleted(const TableFocus& focus, const std::vector<std::pair<int, int>>& runs)
{
    JournalEntry e = step(JournalKind::RowRuns, TableCommand::DeleteRows, focus);
    // Flattened to pairs: runs (3, 2) and (8, 1) become 3, 2, 8, 1.
    for (const auto& [at, count] : runs) {
        e.order.push_back(at);
        e.order.push_back(count);
    }
    made(e);
}

void RecoveryJournal::rowsOrdered(TableCommand command, const TableFocus& focus, int first,
                                  const std::vector<int>& order)
{
    JournalEntry e = step(JournalKind::Order, command, focus);
    e.count = first;
    // The list can be as long as the table, so it is copied only when it will be written; made()
    // counts the step either way.
    if (isOn())
        e.order = order;
    made(e);
}

void RecoveryJournal::cellsReplaced(const TableFocus& focus, const ReplaceRequest& request)
{
    JournalEntry e = step(JournalKind::ReplaceAll, TableCommand::ReplaceAll, focus);
    e.replace = request;
    made(e);
}

void RecoveryJournal::cellsChanged(TableCommand command, const TableFocus& focus, const CellTexts& after)
{
    JournalEntry e = step(JournalKind::Cells, command, focus);
    if (isOn())
        e.cells = after;
    made(e);
}

void RecoveryJournal::undone(std::uint64_t serial, const CellTable& table)
{
    moved(JournalKind::Undo, serial, table);
}

void RecoveryJournal::redone(std::uint64_t serial, const CellTable& table)
{
    moved(JournalKind::Redo, serial, table);
}

// A serial below `baseSerial_` belongs to a step the journal does not hold, so replay could not
// undo or redo it, and the whole table is written instead. With the base at 7, undoing step 6
// writes a snapshot, undoing step 7 a plain record.
void RecoveryJournal::moved(JournalKind kind, std::uint64_t serial, const CellTable& table)
{
    if (serial < baseSerial_) {
        snapshot(table);
        return;
    }
    JournalEntry e;
    e.kind = kind;
    queue(e);
}

void RecoveryJournal::snapshot(const CellTable& table)
{
    // Replay clears its history at a snapshot, so the base moves up: undoing any step made before
    // it takes another snapshot.
    baseSerial_ = nextSerial_;
    if (!isOn())
        return;
    JournalEntry e;
    e.kind = JournalKind::Snapshot;
    e.rect = {table.colCount(), table.rowCount(), table.fixedRows(), 0};
    e.focus = TableFocus::of(table);
    const RowStore& rows = table.rows();
    // The block is measured on the stored rows, not on the table's counts. Three rows, the widest
    // of 4 cells, give the corners 0, 0, 3, 2; with nothing stored the 1s leave the single cell 0,
    // 0.
    int widest = 1;
    for (int r = 0; r < rows.rowCount(); ++r)
        widest = std::max(widest, rows.cellCount(r));
    e.block = table.block({0, 0, widest - 1, std::max(rows.rowCount(), 1) - 1});
    queue(e);
}

void RecoveryJournal::recoded(const CellTable& table)
{
    JournalEntry e;
    e.kind = JournalKind::Recode;
    e.after = table.encoding().name();
    e.count = table.encoding().byteOrderMark() ? 1 : 0;
    // The history starts again: what it held can no longer be undone.
    baseSerial_ = nextSerial_;
    queue(e);
}

// Waits until the writer has begun the newest generation and emptied the queue. Steps dropped
// after a failure count as done too, so error() tells whether writing went wrong. Returns at once
// when no thread was started.
void RecoveryJournal::flush()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] {
        return !thread_.joinable() ||
               (pending_.empty() && pastes_.empty() && !writing_ && doneGeneration_ == generation_);
    });
}

std::string RecoveryJournal::fileName() const
{
    std::lock_guard lock(mutex_);
    return file_;
}

std::string RecoveryJournal::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

void RecoveryJournal::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] {
            return stopping_ || doneGeneration_ != generation_ || !pending_.empty() || !pastes_.empty();
        });
        if (stopping_)
            break;
        writing_ = true;
        // A restart comes before the queue, since restart() emptied it and the waiting steps were
        // made afterwards. The lock is released during the slow work so that editing can go on;
        // `writing_` keeps flush() waiting.
        if (doneGeneration_ != generation_) {
            const std::uint64_t generation = generation_;
            Start start = std::move(*start_);
            start_.reset();
            lock.unlock();
            begin(std::move(start), generation);
            lock.lock();
        } else {
            // The two buffers change places and keep their memory: a large
            // step is copied into pages touched before, not fresh ones.
            written_.clear();
            written_.swap(pending_);
            std::vector<Paste> pastes;
            pastes.swap(pastes_);
            lock.unlock();
            for (const Paste& paste : pastes) {
                appendPaste(written_, paste.head, *paste.block);
                written_ += paste.after;
            }
            writeOut(written_);
            lock.lock();
        }
        writing_ = false;
        idle_.notify_all();
    }
    writing_ = false;
    idle_.notify_all();
}

// Runs on the writer thread. Deletes the previous journal, then continues a handed-over file or
// prepares the head of a new one. With neither, `fd_` and `head_` stay unset and writeOut() drops
// the steps.
void RecoveryJournal::begin(Start start, std::uint64_t generation)
{
    dropFile();
    {
        std::lock_guard lock(mutex_);
        broken_ = false;
        error_.clear();
        writerFolder_ = start.folder;
    }
    if (start.fd >= 0) {
        // Whatever a crash cut off goes, so that new records follow whole ones.
        if (::ftruncate(start.fd, static_cast<off_t>(start.wholeBytes)) != 0 ||
            ::lseek(start.fd, 0, SEEK_END) < 0) {
            ::close(start.fd);
            fail(std::strerror(errno));
        } else {
            std::lock_guard lock(mutex_);
            fd_ = start.fd;
            file_ = start.path;
            head_.clear();
        }
    } else if (start.base) {
        JournalBase base = std::move(*start.base);
        if (base.file.exists) {
            auto reading = std::make_shared<WorkProgress>();
            {
                std::lock_guard lock(mutex_);
                // A restart that came before `reading_` was set could not cancel this digest.
                // Returning with `doneGeneration_` unchanged sends the writer round to the newer
                // start.
                if (generation != generation_ || stopping_)
                    return;
                reading_ = reading;
            }
            // A file changed since it was read has no digest of what was read:
            // only its status then tells it.
            try {
                // A cancelled or failed read leaves the digest as it was, and the journal is begun
                // all the same.
                const FileIdentity read = hashIdentity(base.file.path, *reading);
                FileIdentity status = read;
                status.digest.clear();
                if (status == base.file)
                    base.file.digest = read.digest;
            } catch (const WorkCancelled&) {
            } catch (const std::exception&) {
            }
            std::lock_guard lock(mutex_);
            reading_.reset();
        }
        std::string head;
        appendBase(head, base);
        sealRecords(head);
        head.insert(0, journalHead());
        std::lock_guard lock(mutex_);
        // Kept in memory until there are records to write, so a table that is not edited gets no
        // file.
        head_ = std::move(head);
    }
    std::lock_guard lock(mutex_);
    doneGeneration_ = generation;
}

void RecoveryJournal::writeOut(std::string& data)
{
    sealRecords(data);
    {
        std::lock_guard lock(mutex_);
        if (broken_ || (fd_ < 0 && head_.empty()))
            return;
    }
    std::string bytes;
    if (fd_ < 0) {
        try {
            CreatedJournal created = createJournalFile(writerFolder_);
            std::lock_guard lock(mutex_);
            fd_ = created.fd;
            file_ = created.path;
        } catch (const std::exception& error) {
            fail(error.what());
            return;
        }
        bytes = std::move(head_);
        head_.clear();
    }
    bytes += data;
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    // write() may take fewer bytes than asked: if 60 of 100 are taken, `at` moves on by 60 and 40
    // are left. A call interrupted by a signal is tried again.
    while (left > 0) {
        const ssize_t written = ::write(fd_, at, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            fail(std::strerror(errno));
            return;
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    // write() may leave the bytes in the system's cache; this asks for them to be put on the disk
    // before the steps count as written.
    if (::fdatasync(fd_) != 0)
        fail(std::strerror(errno));
}

// Takes `mutex_` itself, so a caller must not hold it. Clearing `head_` as well keeps writeOut()
// from creating a file for a journal that was given up.
void RecoveryJournal::dropFile()
{
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
        ::unlink(file_.c_str());
        ::close(fd_);
    }
    fd_ = -1;
    file_.clear();
    head_.clear();
}

void RecoveryJournal::fail(const std::string& why)
{
    // The steps after a lost one cannot be replayed: nothing more is written
    // until the next base.
    dropFile();
    std::lock_guard lock(mutex_);
    broken_ = true;
    error_ = why;
}
