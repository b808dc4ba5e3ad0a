#pragma once

#include "FormFixture.h"

#include <QFileDialog>
#include <QLineEdit>

#include <memory>
#include <vector>

// What a save dialog offered before the test answered it.
struct SeenSaveDialog {
    QString title;
    QStringList filters;
    int selectedFilter = 0; // from 1
};

// Answers the next file dialog, Open or Save: in the filter at `filterIndex` (from 1; 0
// keeps the one it opened with), types `file` and confirms, or cancels when
// `file` is empty.
inline std::shared_ptr<SeenSaveDialog> answerNextSaveDialog(const QString& file, int filterIndex = 0)
{
    auto seen = std::make_shared<SeenSaveDialog>();
    onNextModal<QFileDialog>([seen, file, filterIndex](QFileDialog* dialog) {
        seen->title = dialog->windowTitle();
        seen->filters = dialog->nameFilters();
        seen->selectedFilter = static_cast<int>(seen->filters.indexOf(dialog->selectedNameFilter())) + 1;
        if (filterIndex > 0)
            dialog->selectNameFilter(dialog->nameFilters().at(filterIndex - 1));
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed into the name field as a user types it: selectFile() turns
        // a path into a missing folder into one relative to the dialog's folder.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own override runs
    });
    return seen;
}

// Answers every message box shown while it lives with `button` and keeps
// their texts, for steps that must ask exactly so much and no more; or the
// boxes in turn with `answers`, any beyond them with Cancel.
class MessageBoxAnswers : public QObject {
public:
    explicit MessageBoxAnswers(QMessageBox::StandardButton button = QMessageBox::No) : button_(button)
    {
        qApp->installEventFilter(this);
    }
    explicit MessageBoxAnswers(std::vector<QMessageBox::StandardButton> answers)
        : answers_(std::move(answers)), button_(QMessageBox::Cancel)
    {
        qApp->installEventFilter(this);
    }
    ~MessageBoxAnswers() override { qApp->removeEventFilter(this); }
    QStringList texts;
    std::vector<SeenBox> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* box = qobject_cast<QMessageBox*>(watched); box && event->type() == QEvent::Show) {
            texts << box->text();
            seen.push_back({true, box->windowTitle(), box->text(), box->icon()});
            const QMessageBox::StandardButton button =
                seen.size() <= answers_.size() ? answers_[seen.size() - 1] : button_;
            QTimer::singleShot(0, box, [box, button] { box->done(button); });
        }
        return false;
    }

private:
    std::vector<QMessageBox::StandardButton> answers_;
    QMessageBox::StandardButton button_;
};
