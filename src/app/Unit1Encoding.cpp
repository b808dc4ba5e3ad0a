#include "Unit1.h"

#include "csv/CsvLoading.h"
#include "GridModel.h"
#include "MessageBoxes.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

// The encoding commands and the line-break setting: File > Reopen with
// Encoding, Settings > Line breaks, the encoding panel of the status bar.
void TForm1::createEncodingCommands()
{
    // Until settings.cfg says otherwise, the default of the settings.
    setLineBreaks(Settings{}.lineBreaks);

    showEncodingTexts();

    // Typed text goes through the same question as pasted text.
    model_->setTextStorer([this](const QString& text) { return storedText(text); });
}

void TForm1::fillEncodingMenu()
{
    for (const std::string& name : offeredEncodings()) {
        QAction* item = ReopenEncoding1->addAction(QString::fromStdString(name));
        connect(item, &QAction::triggered, this, [this, name] { reopenWithEncoding(name); });
    }
}

void TForm1::fillLineBreakMenu()
{
    auto* group = new QActionGroup(this);
    for (int i = 0; i < 3; ++i) {
        lineBreakItems_[i] = LineBreaks1->addAction(QString());
        lineBreakItems_[i]->setCheckable(true);
        group->addAction(lineBreakItems_[i]);
        connect(lineBreakItems_[i], &QAction::triggered, this, [this, i] { setLineBreaks(i); });
    }
}

void TForm1::showEncodingTexts()
{
    lineBreakItems_[0]->setText(texts_[TextKey::LineBreaksWindows]);
    lineBreakItems_[1]->setText(texts_[TextKey::LineBreaksUnix]);
    lineBreakItems_[2]->setText(texts_[TextKey::LineBreaksAsFile]);
}

void TForm1::setLineBreaks(int choice)
{
    const int policy = choice >= 0 && choice < 3 ? choice : 0;
    document_.setLineBreakPolicy(static_cast<LineBreakPolicy>(policy));
    lineBreakItems_[policy]->setChecked(true);
}

void TForm1::showEncoding() { setStatusPanel(3, document_.encoding().label()); }

std::optional<std::string> TForm1::storedText(const QString& text)
{
    if (std::optional<std::string> bytes = document_.encoding().encode(text))
        return bytes;
    // One file never holds two encodings: the user chooses UTF-8 for all of
    // it, or keeps the cell as it was (an edit in place refused here is
    // given up by the grid).
    if (!questionBox(this, texts_.format(TextKey::ConvertToUtf8, document_.encoding().label()),
                     QStringLiteral("Tabrix")))
        return std::nullopt;
    document_.convertTo(DocumentEncoding());
    showEncoding();
    return document_.encoding().encode(text);
}

void TForm1::reopenWithEncoding(const std::string& name)
{
    std::optional<DocumentEncoding> encoding = DocumentEncoding::byName(name);
    if (document_.path().isEmpty() || !encoding || !offerToSave())
        return;
    openFile(document_.path(), document_.reopenChoices(*encoding));
}
