#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The find dialog: the text to find, "Match case", Find Next and Cancel. It
// is modeless and lives as long as its window, so the text stays between
// searches; Cancel only hides it. Searching downward is the only direction,
// and there is no whole-word matching.
class FindDialog : public QDialog {
    Q_OBJECT

public:
    explicit FindDialog(QWidget* parent);

    QString findText() const;
    bool matchCase() const;

    // Shows the dialog, or brings it forward, ready for typing.
    void showForSearch();

    QLineEdit* textField() const { return text_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QPushButton* findNextButton() const { return findNext_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Where the found cell stands among all matches ("3 of 12"); empty for
    // no count.
    void setMatchesText(const QString& text);
    QLabel* matchesLabel() const { return matches_; }

signals:
    // Find Next was pressed.
    void find();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showTexts();

    QLabel* label_;
    QLineEdit* text_;
    QCheckBox* matchCase_;
    QPushButton* findNext_;
    QPushButton* cancel_;
    QLabel* matches_;
};
