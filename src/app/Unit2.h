#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// search.egs in the program folder.
QString searchEnginesPath();

// The search-engine list editor: search.egs as text, one engine per line.
// Created hidden once at start-up; closing it (Save, Cancel or the close box)
// only hides it, so edits that were not saved stay in the memo until they are
// saved or the program ends.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Label1;
    QPlainTextEdit* Memo1;
    QPushButton* Button1; // Save
    QPushButton* Button2; // Cancel

public slots:
    void Button1Click();
    void Button2Click();

protected:
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    // The window caption ("Tabrix - " and the Search Engines menu caption)
    // and the texts of the controls, again whenever the language changes.
    void showTexts();
};
