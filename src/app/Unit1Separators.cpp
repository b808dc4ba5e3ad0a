#include "Unit1.h"

#include "csv/SeparatorGuess.h"
#include "FileDialogs.h"
#include "files/LocalPath.h"
#include "NoticeBar.h"
#include "OpenOptionsDialog.h"
#include "StringGrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <utility>

namespace {
// Runs a call once the events waiting now are handled, the paint of the
// table just opened among them: Qt posts its paints at low priority, and
// events of one priority arrive in the order they were posted. The runner
// goes with its call, or with its parent before that.
class AfterPaint : public QObject {
public:
    static void post(QObject* parent, std::function<void()> call)
    {
        auto* runner = new AfterPaint(parent, std::move(call));
        QCoreApplication::postEvent(runner, new QEvent(callType()), Qt::LowEventPriority);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != callType())
            return QObject::event(event);
        call_();
        deleteLater();
        return true;
    }

private:
    AfterPaint(QObject* parent, std::function<void()> call) : QObject(parent), call_(std::move(call)) {}
    static QEvent::Type callType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    std::function<void()> call_;
};
} // namespace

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
    OpenOptionsDialog dialog(choice->path, openFilterSeparator(choice->filterIndex), Label1->isChecked(),
                             this);
    if (dialog.exec() != QDialog::Accepted || !offerToSave())
        return;
    const int before = filesOpened_;
    openFile(choice->path, dialog.choices());
    if (filesOpened_ == before)
        return;
    openFilterIndex_ = choice->filterIndex;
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
    // Judged after the table's first paint, which waits for nothing; by then
    // the window may hold another file, or none.
    AfterPaint::post(this, [this, opened = filesOpened_, path = document_.path()] {
        if (filesOpened_ != opened || document_.path() != path)
            return;
        SeparatorGuess guess;
        try {
            guess = guessFileSeparator(localPath(path), document_.encoding());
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
    });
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
