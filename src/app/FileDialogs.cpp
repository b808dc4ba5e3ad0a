/*
 * Runs Qt's own file dialogs for opening and saving, and settles the name that a save writes to.
 * Both choosers prepare a QFileDialog and pass it to one shared routine, which finds the start
 * folder, runs the dialog and remembers the chosen file's folder for the next call. Saving can add
 * a row for the encoding and its byte-order mark, read back only after the dialog was confirmed.
 * The extension and the overwrite question come afterwards, in a separate call on the chosen path.
 */
#include "FileDialogs.h"

#include "MessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace {
QString& lastFolder()
{
    // Shared by open and save for as long as the program runs; empty until a dialog is first
    // confirmed.
    static QString folder;
    return folder;
}

// The caller's folder, else the one last used in a dialog, else home.
QString startFolder(const QString& folder)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    // Checked again at each use, since the folder may have been removed in the meantime.
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    return QDir::homePath();
}

std::optional<FileChoice> choose(QFileDialog& dialog, const QString& folder, const QStringList& filters,
                                 int filterIndex, const QString& suggested = {})
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(startFolder(folder));
    dialog.setNameFilters(filters);
    // Counts from 1, so 2 selects filters[1]; 0 or a number past the end selects nothing here.
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
    // After the filter, which would clear a name chosen before it.
    if (!suggested.isEmpty())
        dialog.selectFile(QFileInfo(suggested).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Reached only after a confirmed choice, so a cancelled dialog leaves the remembered folder as
    // it was.
    lastFolder() = QFileInfo(dialog.selectedFiles().constFirst()).absolutePath();
    // indexOf gives -1 for a filter not in the list, which becomes 0 here and is returned as 1.
    int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return FileChoice{dialog.selectedFiles().constFirst(), index < 1 ? 1 : index};
}
} // namespace

std::optional<FileChoice> chooseOpenFile(QWidget* parent, const QString& folder, const QStringList& filters,
                                         int filterIndex)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of no file is accepted; reading it then fails with the error box.
    dialog.setFileMode(QFileDialog::AnyFile);
    return choose(dialog, folder, filters, filterIndex);
}

namespace {
// A row below the dialog's own: the encoding list and the mark's box, which
// is open only for encodings that have a mark.
void addEncodingRow(QFileDialog& dialog, EncodingChoice& choice, QComboBox*& names, QCheckBox*& mark)
{
    // With any other layout the row is left out: both pointers stay null, and the caller then
    // keeps its encoding unchanged.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    names = new QComboBox(&dialog);
    names->setObjectName(QStringLiteral("EncodingBox"));
    for (const std::string& name : offeredEncodings())
        names->addItem(QString::fromStdString(name));
    names->setCurrentText(QString::fromStdString(choice.encoding.name()));
    mark = new QCheckBox(choice.markLabel, &dialog);
    mark->setObjectName(QStringLiteral("ByteOrderMarkBox"));
    mark->setChecked(choice.encoding.byteOrderMark());
    // The pointers are captured by copy, because the reference parameters refer to the caller's
    // local variables.
    auto follow = [names, mark] {
        mark->setEnabled(DocumentEncoding::byName(names->currentText().toStdString())->hasMarkForm());
    };
    QObject::connect(names, &QComboBox::currentTextChanged, mark, follow);
    // The encoding was selected before the connection existed, so the box's first state has to be
    // set by hand.
    follow();
    auto* label = new QLabel(choice.label, &dialog);
    label->setBuddy(names);
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(names, row, 1);
    grid->addWidget(mark, row, 2);
}
} // namespace

std::optional<FileChoice> chooseSaveFile(QWidget* parent, const QString& folder, const QString& title,
                                         const QStringList& filters, int filterIndex,
                                         EncodingChoice* encoding, const QString& suggested)
{
    QFileDialog dialog(parent, withoutAmpersands(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The layout exists once the dialog is told to be Qt's own.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QComboBox* names = nullptr;
    QCheckBox* mark = nullptr;
    if (encoding)
        addEncodingRow(dialog, *encoding, names, mark);
    std::optional<FileChoice> choice = choose(dialog, folder, filters, filterIndex, suggested);
    // A disabled box can still hold a tick from an encoding selected earlier, so the mark needs
    // both tests.
    if (choice && names)
        encoding->encoding = DocumentEncoding::byName(names->currentText().toStdString())
                                 ->withByteOrderMark(mark->isEnabled() && mark->isChecked());
    return choice;
}

namespace {
bool sameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Through links too: the canonical path of a file that exists.
    const QString canonical = QFileInfo(a).canonicalFilePath();
    // Two files that don't exist both have an empty canonical path and must not count as the same.
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}
} // namespace

std::optional<QString> targetFile(QWidget* parent, const InterfaceTexts& texts, const QString& chosen,
                                  const QString& extension, TextKey caption, const QString& ownFile)
{
    QString target = chosen;
    // With ".csv", "table" becomes "table.csv", "TABLE.CSV" stays, and "a.txt" becomes
    // "a.txt.csv".
    if (!target.endsWith(extension, Qt::CaseInsensitive))
        target += extension;
    if (QFileInfo::exists(target) && !sameFile(target, ownFile) &&
        !questionBox(parent, texts.format(TextKey::Overwrite, target), texts[caption]))
        return std::nullopt;
    return target;
}
