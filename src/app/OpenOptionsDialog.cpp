/*
 * Lets the user choose how a file is split and decoded, and previews the result from the head of
 * the file. readHead() loads that head, showTexts() writes the captions, which include what was
 * recognised, and then calls showPreview() to parse the head again. A change of separator or of
 * the check box repeats the last step alone, while a change of encoding starts again from the
 * file. Whoever opened the dialog takes the result from choices() and firstRowNames().
 */
#include "OpenOptionsDialog.h"

#include "csv/SplitParse.h"
#include "DialogLanguage.h"
#include "files/ByteStream.h"
#include "files/LocalPath.h"
#include "MessageBoxes.h"
#include "text/DisplayText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>

#include <algorithm>
#include <exception>

namespace {
// What the separator box holds besides the named separators.
constexpr int RecognisedItem = -1;
// Both markers are negative, so neither can equal the character code that a named separator's
// entry carries as its data.
constexpr int OtherItem = -2;

// Shown cells stay short: a preview is for seeing where the fields split.
constexpr qsizetype PreviewCellLimit = 200;
} // namespace

QString shownSeparator(char separator)
{
    return separator == '\t' ? QStringLiteral("Tab") : QString(QLatin1Char(separator));
}

QString separatorCaption(const InterfaceTexts& texts, const NamedSeparator& named)
{
    if (named.separator == '\t')
        return texts[named.name];
    return texts[named.name] + QStringLiteral(" (") + QLatin1Char(named.separator) + QLatin1Char(')');
}

OpenOptionsDialog::OpenOptionsDialog(const QString& path, std::optional<char> separator, bool firstRowNames,
                                     QWidget* parent)
    : QDialog(parent), path_(path)
{
    setObjectName(QStringLiteral("OpenOptionsDialog"));
    separatorLabel_ = new QLabel(this);
    separator_ = new QComboBox(this);
    separator_->setObjectName(QStringLiteral("separator"));
    separatorLabel_->setBuddy(separator_);
    // The entries get their data here and their texts in showTexts(), which relies on this order:
    // recognised first, the named separators from index 1, Other last.
    separator_->addItem(QString(), RecognisedItem);
    for (const NamedSeparator& named : NamedSeparators)
        separator_->addItem(QString(), int(named.separator));
    separator_->addItem(QString(), OtherItem);
    // findData() gives -1 for a separator that is not listed, which max() turns into 0, the
    // recognised entry. A ';' is found at index 2.
    if (separator)
        separator_->setCurrentIndex(std::max(0, separator_->findData(int(*separator))));
    other_ = new QLineEdit(this);
    other_->setObjectName(QStringLiteral("otherSeparator"));
    other_->setMaxLength(1);
    // One byte of any encoding opening stores as it is; the quote is the
    // quote, and a line break ends rows.
    other_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x20-\\x21\\x23-\\x7e]")), other_));
    other_->setMaximumWidth(other_->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 3);

    encodingLabel_ = new QLabel(this);
    encoding_ = new QComboBox(this);
    encoding_->setObjectName(QStringLiteral("encoding"));
    encodingLabel_->setBuddy(encoding_);
    // This entry carries no data; chosenEncoding() knows it by its index 0.
    encoding_->addItem(QString());
    for (const std::string& name : offeredEncodings())
        encoding_->addItem(QString::fromStdString(name), QString::fromStdString(name));

    firstRow_ = new QCheckBox(this);
    firstRow_->setObjectName(QStringLiteral("firstRowNames"));
    firstRow_->setChecked(firstRowNames);

    previewLabel_ = new QLabel(this);
    preview_ = new QTableWidget(this);
    preview_->setObjectName(QStringLiteral("preview"));
    previewLabel_->setBuddy(preview_);
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->verticalHeader()->setDefaultSectionSize(preview_->fontMetrics().height() + 4);
    preview_->setMinimumSize(480, 240);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(separatorLabel_, 0, 0);
    auto* separatorRow = new QHBoxLayout;
    separatorRow->addWidget(separator_, 1);
    separatorRow->addWidget(other_);
    layout->addLayout(separatorRow, 0, 1);
    layout->addWidget(encodingLabel_, 1, 0);
    layout->addWidget(encoding_, 1, 1);
    layout->addWidget(firstRow_, 2, 0, 1, 2);
    layout->addWidget(previewLabel_, 3, 0, 1, 2);
    layout->addWidget(preview_, 4, 0, 1, 2);
    layout->addWidget(buttons_, 5, 0, 1, 2);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(1, 1);

    // The first read must come before the captions, which show its results, and while the encoding
    // box is still at index 0, so that it also fills in the recognised encoding. The signals are
    // connected afterwards, so that setting up does not trigger them.
    readHead();
    showTexts();

    connect(separator_, &QComboBox::currentIndexChanged, this, &OpenOptionsDialog::showPreview);
    connect(other_, &QLineEdit::textChanged, this, &OpenOptionsDialog::showPreview);
    connect(firstRow_, &QCheckBox::toggled, this, &OpenOptionsDialog::showPreview);
    // The separator recognised can differ in another encoding, so the captions are written again
    // too, and the preview with them.
    connect(encoding_, &QComboBox::currentIndexChanged, this, [this] {
        readHead();
        showTexts();
    });
}

void OpenOptionsDialog::showTexts()
{
    const InterfaceTexts& texts = dialogTexts();
    // The title comes from the menu item's text, so its accelerator mark and trailing dots are
    // dropped: "Open &with Options..." would become "Open with Options".
    QString title = withoutAmpersands(texts[TextKey::OpenWithOptions]);
    for (const QString& dots : {QStringLiteral("..."), QStringLiteral("\u2026")})
        if (title.endsWith(dots))
            title.chop(dots.size());
    setWindowTitle(title);
    separatorLabel_->setText(texts[TextKey::Separator]);
    separator_->setItemText(0, texts.format(TextKey::Recognised, shownSeparator(recognisedSeparator_)));
    // Entry 0 is the recognised separator, hence the shift by one. Changing an entry's text leaves
    // the current index alone, so the user's choice survives and no index signal fires.
    for (std::size_t i = 0; i < NamedSeparators.size(); ++i)
        separator_->setItemText(int(i) + 1, separatorCaption(texts, NamedSeparators[i]));
    separator_->setItemText(separator_->count() - 1, texts[TextKey::SeparatorOther]);
    other_->setAccessibleName(texts[TextKey::SeparatorOther]);
    encodingLabel_->setText(texts[TextKey::EncodingLabel]);
    encoding_->setItemText(0, texts.format(TextKey::Recognised, recognisedEncoding_));
    firstRow_->setText(texts[TextKey::FirstRowNames]);
    previewLabel_->setText(texts[TextKey::Preview]);
    buttons_->button(QDialogButtonBox::Cancel)->setText(texts[TextKey::Cancel]);
    showPreview();
}

void OpenOptionsDialog::changeEvent(QEvent* event)
{
    // Rewrites the captions in the new language without reading the file again.
    if (event->type() == QEvent::LanguageChange)
        showTexts();
    QDialog::changeEvent(event);
}

void OpenOptionsDialog::readHead()
{
    const std::optional<DocumentEncoding> encoding = chosenEncoding();
    try {
        // If either read throws, the handler drops the head, even one just stored by the first
        // read, so a head is kept only together with its own recognised separator.
        head_ = readTextHead(localPath(path_), encoding);
        recognisedSeparator_ = readLinesHead(localPath(path_), encoding).delimiter;
        // Read first with nothing chosen: what a plain open would take.
        if (!encoding)
            recognisedEncoding_ = head_->encoding.label();
    } catch (const std::exception&) {
        // The open itself tells the user why the file cannot be read.
        head_.reset();
        // The caption of the recognised entry still needs a character to show when nothing could
        // be read.
        recognisedSeparator_ = ',';
    }
}

// Nothing is returned both for the recognised entry and for Other without a usable character. The
// two do not get mixed up on acceptance, because showPreview() disables OK in the second case.
std::optional<char> OpenOptionsDialog::chosenSeparator() const
{
    const int item = separator_->currentData().toInt();
    if (item == RecognisedItem)
        return std::nullopt;
    if (item == OtherItem)
        return typedSeparator();
    return char(item);
}

std::optional<char> OpenOptionsDialog::typedSeparator() const
{
    const QString text = other_->text();
    if (text.size() != 1 || text == QStringLiteral("\""))
        return std::nullopt;
    // Without a head there is no encoding to go by, so the default one decides whether the
    // character fits in one byte.
    const DocumentEncoding encoding = head_ ? head_->encoding : DocumentEncoding();
    const std::optional<std::string> stored = encoding.encode(text);
    if (!stored || stored->size() != 1)
        return std::nullopt;
    return stored->front();
}

std::optional<DocumentEncoding> OpenOptionsDialog::chosenEncoding() const
{
    // Covers index 0, the recognised encoding, and -1, which a combo box reports when nothing is
    // selected.
    if (encoding_->currentIndex() <= 0)
        return std::nullopt;
    return DocumentEncoding::byName(encoding_->currentData().toString().toStdString());
}

OpenChoices OpenOptionsDialog::choices() const { return {chosenSeparator(), chosenEncoding()}; }

bool OpenOptionsDialog::firstRowNames() const { return firstRow_->isChecked(); }

// Rebuilds the table from the head already in memory, and keeps the Other field and the OK button
// in step with the separator box.
void OpenOptionsDialog::showPreview()
{
    const bool other = separator_->currentData().toInt() == OtherItem;
    other_->setEnabled(other);
    // "Other" names no separator until its character is typed.
    const bool named = !other || typedSeparator();
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(named);

    // Emptied before the early return, so an unreadable file or a missing character leaves a blank
    // table instead of the rows of an earlier choice.
    preview_->clear();
    preview_->setRowCount(0);
    preview_->setColumnCount(0);
    if (!head_ || !named)
        return;
    const char separator = chosenSeparator().value_or(recognisedSeparator_);
    ViewInputStream text(head_->text);
    const ParsedCsv parsed = parseCsvRows(text, separator);
    // For a head cut short, 30 parsed rows show as 29, since the last may be incomplete. With 80
    // parsed rows the first 50 show and none is dropped, as the doubtful last one is not among
    // them. A single row stays, so that there is something to see.
    int rows = std::min(parsed.rowCount, PreviewRows);
    // The head may end inside its last row, which the file goes on with.
    if (!head_->whole && rows == parsed.rowCount && rows > 1)
        --rows;
    // Rows may differ in length, so the widest row shown sets the width: rows of 2, 4 and 3 cells
    // give 4 columns.
    int cols = 1;
    for (int r = 0; r < rows; ++r)
        cols = std::max(cols, parsed.rows.cellCount(r));
    preview_->setRowCount(rows);
    preview_->setColumnCount(cols);
    QFont labelFont = preview_->font();
    labelFont.setBold(true);
    for (int r = 0; r < rows; ++r) {
        const int count = parsed.rows.cellCount(r);
        for (int c = 0; c < cols; ++c) {
            // The count check keeps cell() within the row. Places past a short row's end still get
            // an empty item, so the label row is coloured across its full width.
            auto* item = new QTableWidgetItem(
                c < count ? shownLine(parsed.rows.cell(c, r), head_->encoding, PreviewCellLimit) : QString());
            // The label row, as the grid shows it.
            if (r == 0 && firstRow_->isChecked()) {
                item->setFont(labelFont);
                item->setBackground(palette().color(QPalette::Button));
            }
            // The table takes ownership of the item and deletes it when it is next cleared.
            preview_->setItem(r, c, item);
        }
    }
}
