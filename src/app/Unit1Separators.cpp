#include "Unit1.h"

#include "csv/SeparatorGuess.h"
#include "FileDialogs.h"
#include "files/LocalPath.h"
#include "OpenOptionsDialog.h"
#include "StringGrid.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

// File > Open with Options, the bar that offers a better separator after a
// plain open, and File > Reopen with Separator.
void TForm1::fillSeparatorMenu()
{
    for (const NamedSeparator& named : NamedSeparators) {
        QAction* item = ReopenSeparator1->addAction(QString());
        connect(item, &QAction::triggered, this,
                [this, separator = named.separator] { reopenWithSeparator(separator); });
    }
}

void TForm1::createSeparatorCommands()
{
    auto* bar = new QFrame(this);
    SeparatorBar1 = bar;
    bar->setObjectName(QStringLiteral("SeparatorBar1"));
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::ToolTipBase);
    SeparatorBarText1 = new QLabel(bar);
    SeparatorBarText1->setObjectName(QStringLiteral("SeparatorBarText1"));
    SeparatorBarText1->setTextFormat(Qt::PlainText);
    SeparatorBarText1->setForegroundRole(QPalette::ToolTipText);
    SeparatorBarReopen1 = new QPushButton(bar);
    SeparatorBarReopen1->setObjectName(QStringLiteral("SeparatorBarReopen1"));
    SeparatorBarClose1 = new QToolButton(bar);
    SeparatorBarClose1->setObjectName(QStringLiteral("SeparatorBarClose1"));
    SeparatorBarClose1->setAutoRaise(true);
    SeparatorBarClose1->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 2, 2, 2);
    barLayout->addWidget(SeparatorBarText1);
    barLayout->addWidget(SeparatorBarReopen1);
    barLayout->addStretch(1);
    barLayout->addWidget(SeparatorBarClose1);
    bar->hide();
    connect(SeparatorBarReopen1, &QPushButton::clicked, this,
            [this] { reopenWithSeparator(offeredSeparator_); });
    connect(SeparatorBarClose1, &QToolButton::clicked, this, &TForm1::hideSeparatorBar);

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
    const QList<QAction*> items = ReopenSeparator1->actions();
    for (std::size_t i = 0; i < NamedSeparators.size(); ++i)
        items[qsizetype(i)]->setText(separatorCaption(texts_, NamedSeparators[i]));

    // Screen readers read the bar by its text, and its buttons by theirs.
    const QString shown = shownSeparator(offeredSeparator_);
    const QString message = texts_.format(TextKey::SeparatorSuggestion, shown);
    SeparatorBar1->setAccessibleName(message);
    SeparatorBarText1->setText(message);
    SeparatorBarText1->setAccessibleName(message);
    const QString reopen = texts_.format(TextKey::ReopenWithSuggested, shown);
    SeparatorBarReopen1->setText(reopen);
    SeparatorBarReopen1->setAccessibleName(reopen);
    SeparatorBarClose1->setToolTip(texts_[TextKey::Close]);
    SeparatorBarClose1->setAccessibleName(texts_[TextKey::Close]);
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
