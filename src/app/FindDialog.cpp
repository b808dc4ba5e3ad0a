#include "FindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The texts are the platform dialog's own, not the editor's interface texts,
// so they come through Qt's translation like those of any standard dialog.
FindDialog::FindDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Find"));
    setModal(false);

    auto* label = new QLabel(tr("Fi&nd what:"), this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("findText"));
    label->setBuddy(text_);
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    matchCase_->setObjectName(QStringLiteral("matchCase"));
    findNext_ = new QPushButton(tr("&Find Next"), this);
    findNext_->setObjectName(QStringLiteral("findNext"));
    findNext_->setDefault(true);
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(text_, 0, 1);
    layout->addWidget(findNext_, 0, 2);
    layout->addWidget(matchCase_, 1, 0, 1, 2);
    layout->addWidget(cancel_, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // As in the system's dialog, there is nothing to find until there is text.
    findNext_->setEnabled(false);
    connect(text_, &QLineEdit::textChanged, this,
            [this](const QString& text) { findNext_->setEnabled(!text.isEmpty()); });
    connect(findNext_, &QPushButton::clicked, this, &FindDialog::find);
    connect(cancel_, &QPushButton::clicked, this, &FindDialog::reject);
}

QString FindDialog::findText() const
{
    return text_->text();
}

bool FindDialog::matchCase() const
{
    return matchCase_->isChecked();
}

void FindDialog::showForSearch()
{
    show();
    raise();
    activateWindow();
    text_->setFocus();
    text_->selectAll();
}
