#include "Unit1.h"

#include "csv/CsvLoading.h"
#include "csv/CsvSaving.h"
#include "FileDialogs.h"
#include "GridModel.h"
#include "LongWork.h"
#include "MessageBoxes.h"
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

QStringList TForm1::saveFilterList() const
{
    QStringList filters;
    for (const SaveFilter& f : SaveFilters)
        filters << texts_[f.description] + QStringLiteral(" (*") + QLatin1String(f.extension) +
                       QLatin1Char(')');
    return filters;
}

// Reads the file's first line; a file that is empty (no bytes, or a NUL first)
// gets the warning and false.
bool TForm1::readLines(const QString& path, const std::optional<DocumentEncoding>& encoding)
{
    LinesHead lines = readLinesHead(localPath(path), encoding);
    if (lines.empty) {
        warningBox(this, texts_[TextKey::CsvEmpty], texts_[TextKey::AlertTxt]);
        return false;
    }
    firstLineDelimiter_ = lines.delimiter;
    firstLineBreak_ = std::move(lines.lineBreak);
    return true;
}

void TForm1::Open1Click()
{
    std::optional<FileChoice> choice = chooseOpenFile(this, openFilterList(), openFilterIndex_);
    if (!choice)
        return;
    if (!offerToSave())
        return;
    const QString& path = choice->path;
    int index = choice->filterIndex;

    if (!readLines(path))
        return;
    char filterDelimiter = OpenFilters[index - 1].delimiter;
    openFilterIndex_ = index;
    openFile(path, filterDelimiter ? filterDelimiter : firstLineDelimiter_);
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
    if (!readLines(path))
        return;
    openFile(path, firstLineDelimiter_);
}

void TForm1::openCommandLineFile()
{
    // Used here or never.
    const auto dropReadAhead = qScopeGuard([this] { readAhead_.reset(); });
    QFileInfo info(commandLine_);
    if (!info.exists() || info.isDir())
        return;
    if (!readLines(commandLine_))
        return;
    openFile(commandLine_, firstLineDelimiter_);
}

// The file becomes the open one only once its rows are in the table: a
// cancelled or failed read leaves the table, its name and its delimiter as
// they were, so that a later Save cannot write them over the other file.
void TForm1::openFile(const QString& path, char delimiter, const std::optional<DocumentEncoding>& encoding)
{
    if (!csvtogrid(path, delimiter, encoding))
        return;
    history_.clear();
    fileName_ = path;
    delimiter_ = delimiter;
    fileLineBreak_ = firstLineBreak_;
    showFileResult();
}

bool TForm1::csvtogrid(const QString& path, char delimiter, const std::optional<DocumentEncoding>& encoding)
{
    CsvFileRows file;
    bool read = runLongWork(this, commandLabel(TextKey::Open, path), [&](WorkProgress& progress) {
        std::optional<CsvFileRows> ahead =
            readAhead_ ? readAhead_->take(localPath(path), delimiter, encoding, progress) : std::nullopt;
        file = ahead ? std::move(*ahead) : readCsvFile(localPath(path), delimiter, progress, encoding);
    });
    if (!read)
        return false;
    const bool replaced = file.replaced;
    model_->replaceTable([&] { showCsvRows(table_, std::move(file)); });
    rememberUndecodedBytes(replaced ? path : QString());
    // Told once, after the rows are shown: nothing else was lost.
    if (replaced)
        warningBox(this, texts_.format(TextKey::BytesReplaced, table_.encoding().label()),
                   texts_[TextKey::AlertTxt]);
    return true;
}

bool TForm1::gridtocsv(char delimiter, const QString& path)
{
    if (!agreeToLoseUndecodedBytes(path))
        return false;
    const bool saved = runLongWork(this, commandLabel(TextKey::Save, path), [&](WorkProgress& progress) {
        saveCsvTable(table_, delimiter, localPath(path), progress, lineBreakText());
    });
    if (saved)
        undecodedBytesWritten(path);
    return saved;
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
    // What the editor shows is what is saved: a text the encoding cannot
    // hold, which typing left out of the cell, asks its question now.
    StringGrid1->commitCellEditor();
    if (fileName_.isEmpty())
        return saveTableAs();
    if (!gridtocsv(delimiter_, fileName_))
        return false;
    history_.markSaved();
    informationBox(this, texts_.format(TextKey::Saved, fileName_), withoutAmpersands(texts_[TextKey::Save]));
    return true;
}

bool TForm1::saveTableAs()
{
    StringGrid1->commitCellEditor();
    // The dialog's title is the system's own. It offers the encoding and
    // the mark, as the file was opened unless the user changes them.
    EncodingChoice encoding{texts_[TextKey::EncodingLabel], texts_[TextKey::ByteOrderMark],
                            table_.encoding()};
    std::optional<FileChoice> choice =
        chooseSaveFile(this, {}, saveFilterList(), saveFilterIndex_, &encoding, fileName_);
    if (!choice)
        return false;
    const SaveFilter& filter = SaveFilters[choice->filterIndex - 1];
    delimiter_ = filter.delimiter;
    saveFilterIndex_ = choice->filterIndex;

    std::optional<QString> target =
        targetFile(this, texts_, choice->path, QLatin1String(filter.extension), TextKey::SaveAs, fileName_);
    // The document takes the chosen encoding only when it can hold every cell.
    const bool recoded = !(encoding.encoding == table_.encoding());
    bool saved = false;
    if (target && !table_.convertTo(encoding.encoding)) {
        warningBox(this, texts_.format(TextKey::EncodingCannotHold, encoding.encoding.label()),
                   texts_[TextKey::AlertTxt]);
    } else if (target) {
        if (recoded)
            history_.recoded();
        saved = gridtocsv(delimiter_, *target);
    }
    if (saved) {
        fileName_ = *target;
        history_.markSaved();
    }
    showFileResult();
    return saved;
}

void TForm1::showFileResult()
{
    showFileName();
    setStatusPanel(1, delimiter_ == '\t' ? QStringLiteral("Tab") : QString(QLatin1Char(delimiter_)));
    showEncoding();
}
