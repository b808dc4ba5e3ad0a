#include "Unit1.h"

#include "FileDialogs.h"
#include "GridModel.h"
#include "LongWork.h"
#include "MessageBoxes.h"
#include "ProgramFolder.h"
#include "document/JournalFolder.h"
#include "files/LocalPath.h"
#include "StringGrid.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QToolButton>

#include <optional>

namespace {
struct OpenFilter {
    TextKey description;
    const char* patterns;
    char delimiter; // 0: recognised from the first line
};

// The Open dialog's filters, by index from 1.
constexpr OpenFilter OpenFilters[] = {
    {TextKey::Filter0, "*.csv;*.tsv;*.tab;*.txt", 0},
    {TextKey::Filter4, "*.csv", ','},
    {TextKey::Filter5, "*.csv", ';'},
    {TextKey::Filter8, "*.csv", '|'},
    {TextKey::Filter9, "*.csv", '*'},
    {TextKey::Filter10, "*.csv", ':'},
    {TextKey::Filter11, "*.csv", '$'},
    {TextKey::Filter12, "*.tab;*.tsv", '\t'},
};

struct SaveFilter {
    TextKey description;
    const char* extension; // the pattern is "*" followed by it
    char delimiter;
};

// The Save as dialog's filters, by index from 1; they number the
// delimiters differently from the Open dialog.
constexpr SaveFilter SaveFilters[] = {
    {TextKey::Filter4, ".csv", ','},   {TextKey::Filter5, ".csv", ';'},   {TextKey::Filter8, ".csv", '|'},
    {TextKey::Filter9, ".csv", '*'},   {TextKey::Filter10, ".csv", ':'},  {TextKey::Filter11, ".csv", '$'},
    {TextKey::Filter12, ".tab", '\t'}, {TextKey::Filter12, ".tsv", '\t'},
};

} // namespace

// Qt's filter form: the description with the patterns in brackets, the
// patterns separated by blanks, which Qt reads as the list of patterns.
QStringList TForm1::openFilterList() const
{
    QStringList filters;
    for (const OpenFilter& f : OpenFilters) {
        QString patterns = QString::fromLatin1(f.patterns);
        filters << texts_[f.description] + QStringLiteral(" (") +
                       patterns.replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

std::optional<char> TForm1::openFilterSeparator(int filterIndex)
{
    const char separator = OpenFilters[filterIndex - 1].delimiter;
    return separator ? std::optional<char>(separator) : std::nullopt;
}

QStringList TForm1::saveFilterList() const
{
    QStringList filters;
    for (const SaveFilter& f : SaveFilters)
        filters << texts_[f.description] + QStringLiteral(" (*") + QLatin1String(f.extension) +
                       QLatin1Char(')');
    return filters;
}

QString TForm1::documentFolder() const
{
    return document_.path().isEmpty() ? QString() : QFileInfo(document_.path()).absolutePath();
}

void TForm1::Open1Click()
{
    std::optional<FileChoice> choice =
        chooseOpenFile(this, documentFolder(), openFilterList(), openFilterIndex_);
    if (!choice)
        return;
    if (!offerToSave())
        return;
    OpenChoices choices;
    choices.delimiter = openFilterSeparator(choice->filterIndex);
    if (openFile(choice->path, choices))
        openFilterIndex_ = choice->filterIndex;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    event->acceptProposedAction();
    WMDropFiles(paths);
}

void TForm1::WMDropFiles(const QStringList& paths)
{
    if (paths.size() >= 2) {
        warningBox(this, texts_[TextKey::OnlyOne], texts_[TextKey::AlertTxt]);
        return;
    }
    if (paths.isEmpty())
        return;
    const QString& path = paths.constFirst();
    // Only the last three characters count: DATA.CSV passes, and so does a
    // name that merely ends in those letters.
    static const QStringList accepted = {QStringLiteral("csv"), QStringLiteral("tab"), QStringLiteral("tsv"),
                                         QStringLiteral("txt")};
    if (!accepted.contains(path.right(3).toLower())) {
        warningBox(this, texts_[TextKey::NotCsv], texts_[TextKey::AlertTxt]);
        return;
    }
    if (!offerToSave())
        return;
    openFile(path);
}

void TForm1::openCommandLineFile()
{
    // Used here or never.
    const auto dropReadAhead = qScopeGuard([this] { document_.dropReadAhead(); });
    QFileInfo info(commandLine_);
    if (!info.exists() || info.isDir())
        return;
    openFile(commandLine_);
}

// The file becomes the open one only once its rows are in the table: a
// cancelled or failed read leaves the table, its name and its delimiter as
// they were, so that a later Save cannot write them over the other file.
bool TForm1::openFile(const QString& path, const OpenChoices& choices)
{
    OpenedCsvFile file;
    const bool read = runLongWork(this, commandLabel(TextKey::Open, path), [&](WorkProgress& progress) {
        file = document_.read(path, choices, progress);
    });
    if (!read)
        return true;
    if (file.head.empty) {
        warningBox(this, texts_[TextKey::CsvEmpty], texts_[TextKey::AlertTxt]);
        return false;
    }
    model_->replaceTable([&] { document_.take(path, std::move(file)); });
    // A change while it was read is told at once.
    showDiskChange();
    // Told once, after the rows are shown: nothing else was lost.
    if (!document_.undecodedEncoding().isEmpty())
        warningBox(this, texts_.format(TextKey::BytesReplaced, document_.undecodedEncoding()),
                   texts_[TextKey::AlertTxt]);
    showFileResult();
    fileOpened(choices);
    return true;
}

bool TForm1::offerRecovery()
{
    std::vector<LeftJournal> journals = leftJournals(localPath(stateFolder()));
    for (LeftJournal& journal : journals) {
        const JournalBase& base = *journal.contents().base;
        const QString name =
            base.untitled() ? texts_[TextKey::Untitled] : QString::fromStdString(base.file.path);
        // No answer deletes a journal that was not replayed: one not
        // wanted now goes aside, where it is kept and not offered again.
        if (!questionBox(this, texts_.format(TextKey::RecoverChanges, name), QStringLiteral("Tabrix")) ||
            !recoverJournal(journal))
            journal.keepAside();
        else
            return true;
    }
    return false;
}

// The file is opened as it was read when the journal began, and the steps
// are made again on it; onto a file changed since only when the user says so.
bool TForm1::recoverJournal(LeftJournal& journal)
{
    const JournalBase& base = *journal.contents().base;
    if (!base.untitled()) {
        const QString path = QString::fromStdString(base.file.path);
        bool unchanged = false;
        if (!runLongWork(this, commandLabel(TextKey::Open, path),
                         [&](WorkProgress& progress) { unchanged = journalFileUnchanged(base, progress); }))
            return false;
        if (!unchanged && !choiceBox(this, texts_.format(TextKey::RecoverChangedFile, path), QStringLiteral("Tabrix"),
                                     texts_[TextKey::ReplayChanges], texts_[TextKey::KeepAside]))
            return false;
        if (!openFile(path, journalOpenChoices(base)) || document_.path() != path)
            return false;
    }
    ReplayOutcome outcome;
    model_->replaceTable([&] { outcome = document_.recover(journal); });
    Label1->setChecked(document_.table().fixedRows() > 0);
    showFileResult();
    if (!outcome.skipped.empty()) {
        QStringList cells;
        for (const GridCoord& cell : outcome.skipped)
            cells << QStringLiteral("X:%1 Y:%2").arg(cell.row + 1).arg(cell.col + 1);
        informationBox(this, texts_.format(TextKey::EditsSkipped, cells.join(QStringLiteral(", "))),
                       QStringLiteral("Tabrix"));
    }
    return true;
}

bool TForm1::gridtocsv(const QString& path)
{
    if (!mayReplaceFile(path))
        return false;
    if (document_.writingLosesBytes(path) &&
        !questionBox(this, texts_.format(TextKey::SaveLosesBytes, document_.undecodedEncoding()),
                     QStringLiteral("Tabrix")))
        return false;
    return runLongWork(this, commandLabel(TextKey::Save, path),
                       [&](WorkProgress& progress) { document_.write(path, progress); });
}

QString TForm1::commandLabel(TextKey command, const QString& path) const
{
    // The menu caption without the dots that promise a dialog.
    QString caption = withoutAmpersands(texts_[command]);
    for (const QString& dots : {QStringLiteral("..."), QStringLiteral("\u2026")})
        if (caption.endsWith(dots))
            caption.chop(dots.size());
    return caption + QLatin1Char('\n') + path;
}

void TForm1::Save1Click() { saveTable(); }

void TForm1::Saveas1Click() { saveTableAs(); }

bool TForm1::saveTable()
{
    if (document_.path().isEmpty())
        return saveTableAs();
    const QString path = document_.path();
    if (!gridtocsv(path))
        return false;
    document_.written(path);
    showDiskChange();
    informationBox(this, texts_.format(TextKey::Saved, path), withoutAmpersands(texts_[TextKey::Save]));
    return true;
}

bool TForm1::saveTableAs()
{
    // The dialog's title is the system's own. It offers the encoding and
    // the mark, as the file was opened unless the user changes them.
    EncodingChoice encoding{texts_[TextKey::EncodingLabel], texts_[TextKey::ByteOrderMark],
                            document_.encoding()};
    std::optional<FileChoice> choice = chooseSaveFile(this, documentFolder(), {}, saveFilterList(),
                                                      saveFilterIndex_, &encoding, document_.path());
    if (!choice)
        return false;
    const SaveFilter& filter = SaveFilters[choice->filterIndex - 1];
    document_.setDelimiter(filter.delimiter);
    saveFilterIndex_ = choice->filterIndex;

    std::optional<QString> target = targetFile(this, texts_, choice->path, QLatin1String(filter.extension),
                                               TextKey::SaveAs, document_.path());
    // The document takes the chosen encoding only when it can hold every cell.
    bool saved = false;
    if (target && !document_.convertTo(encoding.encoding))
        warningBox(this, texts_.format(TextKey::EncodingCannotHold, encoding.encoding.label()),
                   texts_[TextKey::AlertTxt]);
    else if (target)
        saved = gridtocsv(*target);
    if (saved) {
        document_.written(*target);
        showDiskChange();
    }
    showFileResult();
    return saved;
}

void TForm1::showFileResult()
{
    showFileName();
    const char delimiter = document_.delimiter();
    setStatusPanel(1, delimiter == '\t' ? QStringLiteral("Tab") : QString(QLatin1Char(delimiter)));
    showEncoding();
}
