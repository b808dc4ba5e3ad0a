#pragma once

#include "csv/CsvLoading.h"
#include "settings/InterfaceTexts.h"

#include <QDialog>
#include <QString>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// The separators offered by name, in the order opening prefers them.
struct NamedSeparator {
    char separator;
    TextKey name;
};
inline constexpr std::array<NamedSeparator, 7> NamedSeparators{{
    {',', TextKey::SeparatorComma},
    {';', TextKey::SeparatorSemicolon},
    {'*', TextKey::SeparatorAsterisk},
    {'|', TextKey::SeparatorPipe},
    {':', TextKey::SeparatorColon},
    {'$', TextKey::SeparatorDollar},
    {'\t', TextKey::SeparatorTab},
}};

// A separator as the status bar shows it: the character, a tab as "Tab".
QString shownSeparator(char separator);
// Its name and, unless it is the tab, the character: "Semicolon (;)".
QString separatorCaption(const InterfaceTexts& texts, const NamedSeparator& named);

// File > Open with Options: how to read one file, its separator and
// encoding either recognised as a plain open does or chosen, and whether its
// first row names the columns; with the file's first rows as they would
// open, again after every change.
class OpenOptionsDialog : public QDialog {
    Q_OBJECT

public:
    // Rows the preview shows at most.
    static constexpr int PreviewRows = 50;

    // The separator box starts at `separator`, as the Open dialog's file
    // type forced it, or else at the recognised one; `firstRowNames`: the
    // check box at the start, as Settings > Label is.
    OpenOptionsDialog(const QString& path, std::optional<char> separator, bool firstRowNames,
                      QWidget* parent = nullptr);

    // Nothing where the file is to tell.
    OpenChoices choices() const;
    bool firstRowNames() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void showTexts();
    // Reads the file's head again in the encoding chosen now.
    void readHead();
    void showPreview();
    std::optional<char> chosenSeparator() const;
    // The byte that the character typed as Other is in the file's text, when
    // it is one the rows can be cut at: one byte in the encoding the head is
    // read in (ASCII in UTF-8 and what is decoded to it, where a byte of a
    // longer character would cut characters apart), and not the quote, which
    // no written field could tell from a separator.
    std::optional<char> typedSeparator() const;
    std::optional<DocumentEncoding> chosenEncoding() const;

    QString path_;
    // The head of the file in the chosen encoding, and the separator and
    // encoding a plain open would recognise; nothing read when the file
    // cannot be (the open then says why).
    std::optional<TextHead> head_;
    char recognisedSeparator_ = ',';
    QString recognisedEncoding_ = DocumentEncoding().label();

    QLabel *separatorLabel_, *encodingLabel_, *previewLabel_;
    QComboBox *separator_, *encoding_;
    QLineEdit* other_;
    QCheckBox* firstRow_;
    QTableWidget* preview_;
    QDialogButtonBox* buttons_;
};
