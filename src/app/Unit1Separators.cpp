#include "Unit1.h"

#include "csv/SeparatorGuess.h"
#include "FileDialogs.h"
#include "files/LocalPath.h"
#include "NoticeBar.h"
#include "OpenOptionsDialog.h"
#include "StringGrid.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

// File > Open with Options, the bar that offers a better separator after a
// plain open, and File > Reopen with Separator.
void TForm1::createSeparatorCommands()
{
    ReopenSeparator1 = new QMenu(this);
    ReopenSeparator1->setObjectName(QStringLiteral("ReopenSeparator1"));
    // Beside Reopen with Encoding.
    File1->insertMenu(Export1, ReopenSeparator1);
    for (const NamedSeparator& named : NamedSeparators) {
        QAction* item = ReopenSeparator1->addAction(QString());
        connect(item, &QAction::triggered, this,
                [this, separator = named.separator] { reopenWithSeparator(separator); });
    }

    auto* bar = new NoticeBar(QStringLiteral("SeparatorBar1"), this);
    SeparatorBar1 = bar;
    SeparatorBarText1 = bar->text();
    SeparatorBarReopen1 = bar->addButton(QStringLiteral("SeparatorBarReopen1"));
    SeparatorBarClose1 = bar->closeButton();
    connect(SeparatorBarReopen1, &QPushButton::clicked, this,
            [this] { reopenWithSeparator(offeredSeparator_); });

    // The bar stands above the grid, which keeps the rest of the window.
    QWidget* grid = takeCentralWidget();
    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("Centre1"));
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(grid, 1);
    setCentralWidget(centre);
    // Moved into the container, the grid would follow the tool bar in the
    // focus chain; the window starts in the grid as before.
    StringGrid1->setFocus();

    showSeparatorTexts();
}

void TForm1::showSeparatorTexts()
{
    ReopenSeparator1->setTitle(texts_[TextKey::ReopenSeparator]);
    const QList<QAction*> items = ReopenSeparator1->actions();
    for (std::size_t i = 0; i < NamedSeparators.size(); ++i)
        items[qsizetype(i)]->setText(separatorCaption(texts_, NamedSeparators[i]));

    const QString shown = shownSeparator(offeredSeparator_);
    SeparatorBar1->setMessage(texts_.format(TextKey::SeparatorSuggestion, shown));
    NoticeBar::setCaption(SeparatorBarReopen1, texts_.format(TextKey::ReopenWithSuggested, shown));
    SeparatorBar1->setCloseHint(texts_[TextKey::Close]);
}

void TForm1::OpenWithOptions1Click()
{
    std::optional<FileChoice> choice =
        chooseOpenFile(this, documentFolder(), openFilterList(), openFilterIndex_);
    if (!choice)
        return;
    OpenOptionsDialog dialog(choice->path, Label1->isChecked(), this);
    if (dialog.exec() != QDialog::Accepted || !offerToSave())
        return;
    const int before = filesOpened_;
    openFile(choice->path, dialog.choices());
    if (filesOpened_ == before)
        return;
    // As Settings > Label would set it; a table of one row has no label
    // row, and the mark stays off.
    Label1->setChecked(false);
    if (dialog.firstRowNames())
        Label1Click();
}

void TForm1::fileOpened(const OpenChoices& choices)
{
    ++filesOpened_;
    hideSeparatorBar();
    // A separator the user chose is not second-guessed.
    if (choices.delimiter)
        return;
    SeparatorGuess guess;
    try {
        guess = guessFileSeparator(localPath(document_.path()), document_.encoding());
    } catch (const std::exception&) {
        // Only an offer: a file that cannot be read again just has none.
        return;
    }
    const std::optional<char> better = suggestedSeparator(guess, document_.delimiter());
    if (!better)
        return;
    offeredSeparator_ = *better;
    showSeparatorTexts();
    SeparatorBar1->show();
}

void TForm1::hideSeparatorBar() { SeparatorBar1->hide(); }

void TForm1::reopenWithSeparator(char separator)
{
    if (document_.path().isEmpty() || !offerToSave())
        return;
    OpenChoices choices;
    choices.delimiter = separator;
    choices.encoding = document_.encoding();
    openFile(document_.path(), choices);
}
