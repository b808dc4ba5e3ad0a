/*
 * Keeps four things in step whenever the open file changes: the table, its history, the recovery
 * journal, and what is remembered of the file on disk. Opening, New and saving follow one order:
 * the table or the file is brought up to date first, the journal is told which file it now builds
 * on, then the history is cleared or marked saved, and knowFile() comes last. Recovery instead
 * replays old steps with the journal detached and attaches it again afterwards.
 */
#include "document/TableDocument.h"

#include "csv/CsvSaving.h"
#include "document/JournalFolder.h"
#include "files/LocalPath.h"

#include <QFileInfo>

#include <unistd.h>

namespace {
// Equal strings match even when no such file exists. Otherwise both paths are resolved, so a
// symbolic link matches its target; canonicalFilePath() is empty for a missing file, and two
// missing files spelled differently must not match through that.
bool samePath(const QString& a, const QString& b)
{
    // An empty path stands for no file; without this test two of them would compare equal.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return a == b || (!canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath());
}
} // namespace

std::string_view TableDocument::lineBreak() const
{
    switch (lineBreakPolicy_) {
    case LineBreakPolicy::Unix:
        return "\n";
    case LineBreakPolicy::AsFile:
        // The view points into fileLineBreak_, so it holds only until the next open or clear()
        // changes that string.
        return fileLineBreak_.empty() ? std::string_view("\r\n") : std::string_view(fileLineBreak_);
    case LineBreakPolicy::Windows:
        break;
    }
    return "\r\n";
}

OpenedCsvFile TableDocument::read(const QString& path, const OpenChoices& choices, WorkProgress& progress)
{
    // When the read-ahead yields nothing for this path and these choices, the ordinary read below
    // does the work.
    if (ahead_)
        if (std::optional<OpenedCsvFile> opened = ahead_->take(localPath(path), choices, progress))
            return std::move(*opened);
    return openCsvFile(localPath(path), choices, progress);
}

void TableDocument::take(const QString& path, OpenedCsvFile&& file)
{
    // Fetched now because the next line moves file.file away.
    const bool replaced = file.file.replaced;
    showCsvRows(table_, std::move(file.file));
    // A copy, since knowFile() below still needs the identity; only the journal's copy gets its
    // path set here.
    FileIdentity read = file.identity;
    read.path = localPath(path);
    journal_.setFile(std::move(read), file.delimiter);
    // Comes after the rows are in the table and the journal knows the file, because the table as
    // it stands here becomes the journal's base.
    history_.clear();
    path_ = path;
    delimiter_ = file.delimiter;
    fileLineBreak_ = std::move(file.head.lineBreak);
    undecodedFile_ = replaced ? path : QString();
    undecodedEncoding_ = replaced ? table_.encoding().label() : QString();
    knowFile(std::move(file.identity));
}

bool TableDocument::open(const QString& path, const OpenChoices& choices, WorkProgress& progress)
{
    // Nothing of the document has changed yet, so an exception from the read leaves it as it was.
    OpenedCsvFile file = read(path, choices, progress);
    if (file.head.empty)
        return false;
    take(path, std::move(file));
    return true;
}

OpenChoices TableDocument::reopenChoices(const DocumentEncoding& encoding) const
{
    OpenChoices choices{delimiter_, encoding};
    if (encoding.unitBytes() != 0 || table_.encoding().unitBytes() != 0)
        choices.delimiter.reset();
    return choices;
}

bool TableDocument::reopen(const DocumentEncoding& encoding, WorkProgress& progress)
{
    return open(path_, reopenChoices(encoding), progress);
}

void TableDocument::clear()
{
    path_.clear();
    undecodedFile_.clear();
    undecodedEncoding_.clear();
    table_.clearCells();
    table_.setEncoding(DocumentEncoding());
    fileLineBreak_.clear();
    table_.setRowCount(CellTable::DesignRowCount);
    table_.setColCount(CellTable::DesignColCount);
    table_.setFixedRows(0);
    // The delimiter of the previous document stays in force for the new table.
    journal_.setFile(FileIdentity{}, delimiter_);
    history_.clear();
    knowFile({});
}

void TableDocument::write(const QString& path, WorkProgress& progress) const
{
    saveCsvTable(table_, delimiter_, localPath(path), progress, lineBreak(),
                 lineBreakPolicy_ == LineBreakPolicy::AsFile);
}

void TableDocument::written(const QString& path)
{
    path_ = path;
    // Taken after the write, so that the journal's base names the file as it now lies on disk.
    journal_.setFile(statIdentity(localPath(path)), delimiter_);
    history_.markSaved();
    // Saving elsewhere keeps the note, so a later save back over the original file is still
    // recognised as losing its bytes.
    if (samePath(path, undecodedFile_)) {
        undecodedFile_.clear();
        undecodedEncoding_.clear();
    }
    knowFile(statIdentity(localPath(path)));
}

void TableDocument::save(WorkProgress& progress)
{
    // If this throws, written() is not reached and the history is not marked saved.
    write(path_, progress);
    written(path_);
}

bool TableDocument::convertTo(const DocumentEncoding& encoding)
{
    // The encoding in use already adds no step to the history.
    if (encoding == table_.encoding())
        return true;
    if (!table_.convertTo(encoding))
        return false;
    history_.recoded();
    return true;
}

bool TableDocument::saveAs(const QString& path, char delimiter, const DocumentEncoding& encoding,
                           WorkProgress& progress)
{
    delimiter_ = delimiter;
    if (!convertTo(encoding))
        return false;
    write(path, progress);
    written(path);
    return true;
}

bool TableDocument::writingLosesBytes(const QString& path) const { return samePath(path, undecodedFile_); }

void TableDocument::knowFile(FileIdentity identity)
{
    // Callers set path_ beforehand, since the watch is pointed at whatever it holds here.
    fileIdentity_ = std::move(identity);
    if (watch_)
        watch_->watch(path_);
}

TableDocument::DiskChange TableDocument::diskChange() const
{
    if (path_.isEmpty())
        return DiskChange::None;
    const FileIdentity now = statIdentity(localPath(path_));
    if (sameFile(now, fileIdentity_))
        return DiskChange::None;
    return now.exists ? DiskChange::Changed : DiskChange::Removed;
}

TableDocument::DiskChange TableDocument::diskChangeBefore(const QString& path) const
{
    return samePath(path, path_) ? diskChange() : DiskChange::None;
}

void TableDocument::keepOverDiskChange() { fileIdentity_ = statIdentity(localPath(path_)); }

void TableDocument::watchFile(std::function<void()> changed)
{
    watch_ = std::make_unique<FileWatch>(std::move(changed));
    watch_->watch(path_);
}

void TableDocument::setJournalFolder(const std::string& folder)
{
    const bool wasOn = journal_.isOn();
    journal_.setFolder(folder);
    // Only the change from off to on goes further; a journal that was already on needs nothing but
    // its new folder.
    if (wasOn || !journal_.isOn())
        return;
    // Turned on: the journal starts from the file, and from the table as it
    // is when that differs from it.
    journal_.setFile(path_.isEmpty() ? FileIdentity{} : fileIdentity_, delimiter_);
    // Told directly rather than by clearing the history, so the existing undo steps stay; the next
    // step made gets the serial passed here.
    journal_.based(table_, history_.nextSerial());
    if (isModified())
        journal_.snapshot(table_);
}

ReplayOutcome TableDocument::recover(LeftJournal& left)
{
    // Detached during the replay, or the replayed steps would be recorded a second time. The
    // journal left over must have a base, which is dereferenced unchecked below.
    history_.setRecorder(nullptr);
    history_.setQuiet(true);
    const JournalBase& base = *left.contents().base;
    if (base.untitled())
        startUntitled(*this, base);
    ReplayOutcome outcome = replayJournal(*this, left.contents().entries);
    history_.markUnsaved();
    history_.setRecorder(&journal_);
    // With journalling on, the journal takes over the open descriptor and numbers on from the
    // serial the replay reached. With it off, the file is removed and the recovered steps exist
    // only in this document until it is saved.
    if (journal_.isOn()) {
        journal_.adopt(left.release(), left.path(), left.wholeBytes(), outcome.firstSerial, history_.nextSerial());
    } else {
        ::unlink(left.path().c_str());
    }
    history_.setQuiet(false);
    return outcome;
}
