/*
 * Builds the dialog's widgets once and turns button clicks and F3 into the signals find, replace
 * and replaceAll. It does no searching itself: a receiver of these signals reads the texts and
 * options back through the getters. The widgets hold the whole state, so there is no copy to keep
 * in step. All visible texts come from showTexts(), which runs at construction and again on a
 * language change.
 */
#include "ReplaceDialog.h"

#include "DialogLanguage.h"
#include "MessageBoxes.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

ReplaceDialog::ReplaceDialog(QWidget* parent) : QDialog(parent)
{
    setModal(false);
    // Returns the widget with its own type, so that creating, naming and assigning fit in one
    // statement.
    auto named = [this](auto* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    findLabel_ = new QLabel(this);
    find_ = named(new QLineEdit(this), "findText");
    findLabel_->setBuddy(find_);
    replaceLabel_ = new QLabel(this);
    replace_ = named(new QLineEdit(this), "replaceText");
    replaceLabel_->setBuddy(replace_);
    matchCase_ = named(new QCheckBox(this), "matchCase");
    wholeCell_ = named(new QCheckBox(this), "wholeCell");
    regularExpression_ = named(new QCheckBox(this), "regularExpression");
    inSelection_ = named(new QCheckBox(this), "inSelection");
    findNext_ = named(new QPushButton(this), "findNext");
    // Enter in a text field presses this button, so it searches forward.
    findNext_->setDefault(true);
    findPrevious_ = named(new QPushButton(this), "findPrevious");
    replaceOne_ = named(new QPushButton(this), "replace");
    replaceAll_ = named(new QPushButton(this), "replaceAll");
    close_ = named(new QPushButton(this), "close");
    // Needs every label, box and button above to exist, as it sets a text on each of them.
    showTexts();

    auto* layout = new QGridLayout(this);
    layout->addWidget(findLabel_, 0, 0);
    layout->addWidget(find_, 0, 1);
    layout->addWidget(replaceLabel_, 1, 0);
    layout->addWidget(replace_, 1, 1);
    auto* options = new QVBoxLayout;
    for (QCheckBox* box : {matchCase_, wholeCell_, regularExpression_, inSelection_})
        options->addWidget(box);
    layout->addLayout(options, 2, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {findNext_, findPrevious_, replaceOne_, replaceAll_, close_})
        buttons->addWidget(button);
    buttons->addStretch();
    // The buttons fill the third column beside all three rows: both text fields and the options.
    layout->addLayout(buttons, 0, 2, 3, 1);
    // The dialog keeps to its size hint, so it fits itself again when another language brings
    // longer or shorter texts, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Nothing to find until there is text.
    auto enable = [this](const QString& text) {
        for (QPushButton* button : {findNext_, findPrevious_, replaceOne_, replaceAll_})
            button->setEnabled(!text.isEmpty());
    };
    // The field starts empty and textChanged has not fired yet, so the first state is set by hand.
    enable({});
    connect(find_, &QLineEdit::textChanged, this, enable);
    connect(findNext_, &QPushButton::clicked, this, [this] { emit find(false); });
    connect(findPrevious_, &QPushButton::clicked, this, [this] { emit find(true); });
    connect(replaceOne_, &QPushButton::clicked, this, &ReplaceDialog::replace);
    connect(replaceAll_, &QPushButton::clicked, this, &ReplaceDialog::replaceAll);
    // reject() hides the dialog without deleting it, as Escape does.
    connect(close_, &QPushButton::clicked, this, &ReplaceDialog::reject);
    // As in the main window, F3 and Shift+F3 search on.
    for (bool backward : {false, true}) {
        auto* key =
            new QShortcut(backward ? QKeySequence(Qt::SHIFT | Qt::Key_F3) : QKeySequence(Qt::Key_F3), this);
        connect(key, &QShortcut::activated, this, [this, backward] {
            // A shortcut does not pass through the buttons, so their disabled state would not stop
            // a search for empty text.
            if (!find_->text().isEmpty())
                emit find(backward);
        });
    }
}

// The interface language's texts, again whenever the language changes.
void ReplaceDialog::showTexts()
{
    const InterfaceTexts& texts = dialogTexts();
    // A title bar shows "&" as it is, while the labels and buttons below use it to mark their
    // access key.
    setWindowTitle(withoutAmpersands(texts[TextKey::Replace]));
    findLabel_->setText(texts[TextKey::FindWhat]);
    replaceLabel_->setText(texts[TextKey::ReplaceWith]);
    matchCase_->setText(texts[TextKey::MatchCase]);
    wholeCell_->setText(texts[TextKey::WholeCell]);
    regularExpression_->setText(texts[TextKey::RegularExpression]);
    inSelection_->setText(texts[TextKey::InSelection]);
    findNext_->setText(texts[TextKey::FindNext]);
    findPrevious_->setText(texts[TextKey::FindPrevious]);
    replaceOne_->setText(texts[TextKey::ReplaceButton]);
    replaceAll_->setText(texts[TextKey::ReplaceAll]);
    close_->setText(texts[TextKey::Close]);
}

void ReplaceDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        showTexts();
    QDialog::changeEvent(event);
}

QString ReplaceDialog::findText() const { return find_->text(); }

QString ReplaceDialog::replaceText() const { return replace_->text(); }

SearchOptions ReplaceDialog::options() const
{
    // Filled by position: the order must stay that of the fields in SearchOptions, since three
    // swapped bools would still compile.
    return {matchCase_->isChecked(), wholeCell_->isChecked(), regularExpression_->isChecked()};
}

bool ReplaceDialog::inSelection() const { return inSelection_->isChecked(); }

void ReplaceDialog::showForSearch()
{
    // show() does nothing for a dialog that is already open, perhaps behind another window, so it
    // is also raised and activated.
    show();
    raise();
    activateWindow();
    find_->setFocus();
    // The previous search text stays but is selected, so typing replaces it.
    find_->selectAll();
}
