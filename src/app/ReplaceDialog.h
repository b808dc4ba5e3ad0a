#pragma once

#include "table/FindCells.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Replace dialog: what to find and what to put in its place, the search
// options, and Find Next, Find Previous, Replace, Replace All and Close. It
// is modeless and lives as long as its window, so its texts and options stay
// between uses; Close only hides it.
class ReplaceDialog : public QDialog {
    Q_OBJECT

public:
    explicit ReplaceDialog(QWidget* parent);

    QString findText() const;
    QString replaceText() const;
    SearchOptions options() const;
    bool inSelection() const;

    // Shows the dialog, or brings it forward, ready for typing.
    void showForSearch();

    QLineEdit* findField() const { return find_; }
    QLineEdit* replaceField() const { return replace_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QCheckBox* wholeCellBox() const { return wholeCell_; }
    QCheckBox* regularExpressionBox() const { return regularExpression_; }
    QCheckBox* inSelectionBox() const { return inSelection_; }
    QPushButton* findNextButton() const { return findNext_; }
    QPushButton* findPreviousButton() const { return findPrevious_; }
    QPushButton* replaceButton() const { return replaceOne_; }
    QPushButton* replaceAllButton() const { return replaceAll_; }
    QPushButton* closeButton() const { return close_; }

signals:
    void find(bool backward);
    void replace();
    void replaceAll();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showTexts();

    QLabel* findLabel_;
    QLineEdit* find_;
    QLabel* replaceLabel_;
    QLineEdit* replace_;
    QCheckBox* matchCase_;
    QCheckBox* wholeCell_;
    QCheckBox* regularExpression_;
    QCheckBox* inSelection_;
    QPushButton* findNext_;
    QPushButton* findPrevious_;
    QPushButton* replaceOne_;
    QPushButton* replaceAll_;
    QPushButton* close_;
};
