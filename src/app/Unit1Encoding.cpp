#include "Unit1.h"

#include "csv/CsvLoading.h"
#include "GridModel.h"
#include "MessageBoxes.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>

// The encoding commands and the line-break setting: File > Reopen with
// Encoding, Settings > Line breaks, the encoding panel of the status bar.
void TForm1::createEncodingCommands()
{
    ReopenEncoding1 = new QMenu(this);
    ReopenEncoding1->setObjectName(QStringLiteral("ReopenEncoding1"));
    File1->insertMenu(Export1, ReopenEncoding1);
    for (const std::string& name : offeredEncodings()) {
        QAction* item = ReopenEncoding1->addAction(QString::fromStdString(name));
        connect(item, &QAction::triggered, this, [this, name] { reopenWithEncoding(name); });
    }

    LineBreaks1 = new QMenu(this);
    LineBreaks1->setObjectName(QStringLiteral("LineBreaks1"));
    Settings1->insertMenu(CheckUpdatetoStart1, LineBreaks1);
    auto* group = new QActionGroup(this);
    for (int i = 0; i < 3; ++i) {
        lineBreakItems_[i] = LineBreaks1->addAction(QString());
        lineBreakItems_[i]->setCheckable(true);
        group->addAction(lineBreakItems_[i]);
        connect(lineBreakItems_[i], &QAction::triggered, this, [this, i] { lineBreaks_ = i; });
    }
    lineBreakItems_[lineBreaks_]->setChecked(true);

    showEncodingTexts();

    // Typed text goes through the same question as pasted text.
    model_->setTextStorer([this](const QString& text) { return storedText(text); });
}

void TForm1::showEncodingTexts()
{
    ReopenEncoding1->setTitle(texts_[TextKey::ReopenEncoding]);
    LineBreaks1->setTitle(texts_[TextKey::LineBreaks]);
    lineBreakItems_[0]->setText(texts_[TextKey::LineBreaksWindows]);
    lineBreakItems_[1]->setText(texts_[TextKey::LineBreaksUnix]);
    lineBreakItems_[2]->setText(texts_[TextKey::LineBreaksAsFile]);
}

void TForm1::setLineBreaks(int choice)
{
    lineBreaks_ = choice >= 0 && choice < 3 ? choice : 0;
    lineBreakItems_[lineBreaks_]->setChecked(true);
}

std::string_view TForm1::lineBreakText() const
{
    switch (lineBreaks_) {
    case 1:
        return "\n";
    case 2:
        return fileLineBreak_.empty() ? std::string_view("\r\n") : std::string_view(fileLineBreak_);
    default:
        return "\r\n";
    }
}

void TForm1::showEncoding() { setStatusPanel(3, table_.encoding().label()); }

std::optional<std::string> TForm1::storedText(const QString& text)
{
    if (std::optional<std::string> bytes = table_.encoding().encode(text))
        return bytes;
    // One file never holds two encodings: the user chooses UTF-8 for all of
    // it, or keeps the cell as it was (an edit in place refused here is
    // given up by the grid).
    if (!questionBox(this, texts_.format(TextKey::ConvertToUtf8, table_.encoding().label()),
                     QStringLiteral("Tabrix")))
        return std::nullopt;
    table_.convertTo(DocumentEncoding());
    history_.recoded();
    showEncoding();
    return table_.encoding().encode(text);
}

void TForm1::reopenWithEncoding(const std::string& name)
{
    std::optional<DocumentEncoding> encoding = DocumentEncoding::byName(name);
    if (fileName_.isEmpty() || !encoding || !offerToSave())
        return;
    char delimiter = delimiter_;
    // The delimiter was read from bytes that meant other characters.
    if (encoding->unitBytes() != 0 || table_.encoding().unitBytes() != 0) {
        if (!readLines(fileName_, encoding))
            return;
        delimiter = firstLineDelimiter_;
    }
    openFile(fileName_, delimiter, encoding);
}

namespace {
bool sameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return a == b || (!canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath());
}
} // namespace

void TForm1::rememberUndecodedBytes(const QString& path)
{
    undecodedFile_ = path;
    undecodedEncoding_ = path.isEmpty() ? QString() : table_.encoding().label();
}

bool TForm1::agreeToLoseUndecodedBytes(const QString& path)
{
    // Another file is written whole from the table: the one read keeps its
    // bytes.
    if (!sameFile(path, undecodedFile_))
        return true;
    return questionBox(this, texts_.format(TextKey::SaveLosesBytes, undecodedEncoding_), QStringLiteral("Tabrix"));
}

void TForm1::undecodedBytesWritten(const QString& path)
{
    if (sameFile(path, undecodedFile_))
        rememberUndecodedBytes({});
}
