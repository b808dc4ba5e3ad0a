#include "Unit1.h"

#include "CsvLoading.h"
#include "CsvSaving.h"
#include "MessageBoxes.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QToolButton>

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
    {TextKey::Filter4, ".csv", ','},  {TextKey::Filter5, ".csv", ';'},  {TextKey::Filter8, ".csv", '|'},
    {TextKey::Filter9, ".csv", '*'},  {TextKey::Filter10, ".csv", ':'}, {TextKey::Filter11, ".csv", '$'},
    {TextKey::Filter12, ".tab", '\t'}, {TextKey::Filter12, ".tsv", '\t'},
};

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
} // namespace

// Qt's filter form: the description with the patterns in brackets, the
// patterns separated by blanks, which Qt reads as the list of patterns.
QStringList TForm1::openFilterList() const
{
    QStringList filters;
    for (const OpenFilter& f : OpenFilters) {
        QString patterns = QString::fromLatin1(f.patterns);
        filters << texts_[f.description] + QStringLiteral(" (") + patterns.replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

QStringList TForm1::saveFilterList() const
{
    QStringList filters;
    for (const SaveFilter& f : SaveFilters)
        filters << texts_[f.description] + QStringLiteral(" (*") + QLatin1String(f.extension) + QLatin1Char(')');
    return filters;
}

void TForm1::connectFiles()
{
    connect(Open1, &QAction::triggered, this, &TForm1::Open1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TForm1::Open1Click);
    connect(Save1, &QAction::triggered, this, &TForm1::Save1Click);
    connect(ToolButton3, &QToolButton::clicked, this, &TForm1::Save1Click);
    connect(Saveas1, &QAction::triggered, this, &TForm1::Saveas1Click);
    connect(ToolButton16, &QToolButton::clicked, this, &TForm1::Saveas1Click);
}

// Reads the file's first line; a file that is empty (no bytes, or a NUL first)
// gets the warning and false.
bool TForm1::readLines(const QString& path)
{
    LinesHead lines = readLinesHead(localPath(path));
    if (lines.empty) {
        warningBox(this, texts_[TextKey::CsvEmpty], texts_[TextKey::AlertTxt]);
        return false;
    }
    firstLine_ = std::move(lines.firstLine);
    return true;
}

void TForm1::Open1Click()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of no file is accepted; reading it then fails with the error box.
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters = openFilterList();
    dialog.setNameFilters(filters);
    if (openFilterIndex_ >= 1 && openFilterIndex_ <= filters.size())
        dialog.selectNameFilter(filters[openFilterIndex_ - 1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().constFirst();
    int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (index < 1)
        index = 1;

    if (!readLines(path))
        return;
    fileName_ = path;
    char filterDelimiter = OpenFilters[index - 1].delimiter;
    delimiter_ = filterDelimiter ? filterDelimiter : detectdelim(firstLine_);
    openFilterIndex_ = index;
    csvtogrid(fileName_);
    showFileResult();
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
    if (!readLines(path))
        return;
    fileName_ = path;
    delimiter_ = detectdelim(firstLine_);
    csvtogrid(fileName_);
    showFileResult();
}

void TForm1::openCommandLineFile()
{
    QFileInfo info(commandLine_);
    if (!info.exists() || info.isDir())
        return;
    if (!readLines(commandLine_))
        return;
    fileName_ = commandLine_;
    delimiter_ = detectdelim(firstLine_);
    csvtogrid(fileName_);
    showFileResult();
}

void TForm1::csvtogrid(const QString& path)
{
    loadCsvTable(table_, localPath(path), delimiter_);
}

void TForm1::gridtocsv(char delimiter, const QString& path)
{
    saveCsvTable(table_, delimiter, localPath(path));
}

void TForm1::Save1Click()
{
    if (fileName_.isEmpty()) {
        Saveas1Click();
        return;
    }
    gridtocsv(delimiter_, fileName_);
    informationBox(this, texts_.format(TextKey::Saved, fileName_), withoutAmpersands(texts_[TextKey::Save]));
}

void TForm1::Saveas1Click()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The command asks about overwriting itself, after adding the extension.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters = saveFilterList();
    dialog.setNameFilters(filters);
    if (saveFilterIndex_ >= 1 && saveFilterIndex_ <= filters.size())
        dialog.selectNameFilter(filters[saveFilterIndex_ - 1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (index < 1)
        index = 1;
    const SaveFilter& filter = SaveFilters[index - 1];
    delimiter_ = filter.delimiter;
    saveFilterIndex_ = index;

    QString chosen = dialog.selectedFiles().constFirst();
    if (QFileInfo::exists(chosen)) {
        if (questionBox(this, texts_.format(TextKey::Overwrite, chosen), texts_[TextKey::SaveAs])) {
            gridtocsv(delimiter_, chosen);
            fileName_ = chosen;
        }
    } else {
        // Appended to whatever was typed: report.csv becomes report.csv.csv.
        QString target = chosen + QLatin1String(filter.extension);
        gridtocsv(delimiter_, target);
        fileName_ = target;
    }
    showFileResult();
}

void TForm1::showFileResult()
{
    setStatusPanel(2, fileName_);
    setStatusPanel(1, delimiter_ == '\t' ? QStringLiteral("Tab") : QString(QLatin1Char(delimiter_)));
}
