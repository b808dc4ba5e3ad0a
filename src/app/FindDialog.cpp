/*
 * Collects a search request in its own widgets and hands it on by signal: pressing Find Next emits
 * find(), and the receiver reads the request back through findText() and matchCase(). No copy of
 * the text or the check box is kept. Captions are set apart from construction, so a language
 * change can renew them on the live widgets.
 */
#include "FindDialog.h"

#include "DialogLanguage.h"
#include "MessageBoxes.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FindDialog::FindDialog(QWidget* parent) : QDialog(parent)
{
    setModal(false);

    label_ = new QLabel(this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("findText"));
    label_->setBuddy(text_);
    matchCase_ = new QCheckBox(this);
    matchCase_->setObjectName(QStringLiteral("matchCase"));
    findNext_ = new QPushButton(this);
    findNext_->setObjectName(QStringLiteral("findNext"));
    // Enter in the text field presses this button while it is enabled.
    findNext_->setDefault(true);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    matches_ = new QLabel(this);
    matches_->setObjectName(QStringLiteral("matches"));
    matches_->setTextFormat(Qt::PlainText);
    // Needs the widgets above, since it writes to them.
    showTexts();

    auto* layout = new QGridLayout(this);
    layout->addWidget(label_, 0, 0);
    layout->addWidget(text_, 0, 1);
    layout->addWidget(findNext_, 0, 2);
    layout->addWidget(matchCase_, 1, 0, 1, 2);
    layout->addWidget(cancel_, 1, 2);
    layout->addWidget(matches_, 2, 0, 1, 3);
    // The dialog keeps to the layout's size hint, so it resizes when captions or the match text
    // change length.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // As in the system's dialog, there is nothing to find until there is text.
    findNext_->setEnabled(false);
    connect(text_, &QLineEdit::textChanged, this,
            [this](const QString& text) { findNext_->setEnabled(!text.isEmpty()); });
    connect(findNext_, &QPushButton::clicked, this, &FindDialog::find);
    connect(cancel_, &QPushButton::clicked, this, &FindDialog::reject);
}

// The interface language's texts, again whenever the language changes.
void FindDialog::showTexts()
{
    const InterfaceTexts& texts = dialogTexts();
    setWindowTitle(withoutAmpersands(texts[TextKey::Find]));
    label_->setText(texts[TextKey::FindWhat]);
    matchCase_->setText(texts[TextKey::MatchCase]);
    findNext_->setText(texts[TextKey::FindNext]);
    cancel_->setText(texts[TextKey::Cancel]);
}

void FindDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        showTexts();
    QDialog::changeEvent(event);
}

QString FindDialog::findText() const { return text_->text(); }

bool FindDialog::matchCase() const { return matchCase_->isChecked(); }

void FindDialog::setMatchesText(const QString& text)
{
    matches_->setText(text);
    // Screen readers get the same text as the label shows.
    matches_->setAccessibleName(text);
}

void FindDialog::showForSearch()
{
    show();
    raise();
    activateWindow();
    // Focus with the old text selected lets typing replace it at once.
    text_->setFocus();
    text_->selectAll();
}
