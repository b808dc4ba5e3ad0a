/*
 * Turns the user's choices for one column into filter conditions, through two dialogs: one for a
 * single condition on text or numbers, one for ticking values in a list. Each returns at most one
 * condition, and an empty result means that the column is not filtered. The condition dialog
 * derives which fields apply from the selected kind, and checks the input before it closes. In the
 * values dialog the model holds the ticks and their running count, and its signal keeps the
 * select-all box and the OK button in step. Both dialogs fetch their texts again on a language
 * change.
 */
#include "FilterDialogs.h"

#include "DialogLanguage.h"
#include "MessageBoxes.h"
#include "text/CellNumbers.h"
#include "text/CellRegex.h"
#include "text/DisplayText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace {
// The kinds of the condition dialog in the order it lists them, after
// "(any text)"; the autofilter's OneOf has the values dialog.
struct NamedKind {
    FilterKind kind;
    TextKey name;
};
// Entry i stands at position i + 1 of the combo box, because position 0 is "no condition":
// Contains, entry 1, is item 2. The constructor, chosenKind and showTexts all depend on this
// offset.
constexpr std::array<NamedKind, 11> NamedKinds{{
    {FilterKind::Equals, TextKey::FilterEquals},
    {FilterKind::Contains, TextKey::FilterContains},
    {FilterKind::BeginsWith, TextKey::FilterBeginsWith},
    {FilterKind::RegularExpression, TextKey::FilterRegex},
    {FilterKind::IsEmpty, TextKey::FilterIsEmpty},
    {FilterKind::NumberEquals, TextKey::FilterNumberEquals},
    {FilterKind::NumberLess, TextKey::FilterNumberLess},
    {FilterKind::NumberLessOrEqual, TextKey::FilterNumberLessOrEqual},
    {FilterKind::NumberGreater, TextKey::FilterNumberGreater},
    {FilterKind::NumberGreaterOrEqual, TextKey::FilterNumberGreaterOrEqual},
    {FilterKind::NumberBetween, TextKey::FilterNumberBetween},
}};

QString withColumn(TextKey key, const QString& column)
{
    // A copy, since replace changes the string in place and the shared interface texts must stay
    // as they are.
    QString text = dialogTexts()[key];
    return text.replace(QLatin1String("%s"), column);
}

// A typed number, read as the cells' numbers are read.
std::optional<double> typedNumber(const QString& text)
{
    // Spaces around the number are dropped first. Text that is no number gives an empty result,
    // which accept reports to the user.
    const QString trimmed = text.trimmed();
    return CellNumbers(QLocale(), DocumentEncoding()).value(trimmed.toStdString());
}

// A number as the dialog shows it again: in the locale's form, all its digits.
QString shownNumber(double value) { return QLocale().toString(value, 'g', QLocale::FloatingPointShortest); }

void setButtonTexts(QDialogButtonBox* buttons)
{
    buttons->button(QDialogButtonBox::Cancel)->setText(dialogTexts()[TextKey::Cancel]);
}
} // namespace

FilterConditionDialog::FilterConditionDialog(const QString& column, const std::vector<FilterCondition>& current,
                                             QWidget* parent)
    : QDialog(parent), column_(column)
{
    setObjectName(QStringLiteral("FilterConditionDialog"));
    label_ = new QLabel(this);
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("filterKind"));
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("filterText"));
    andLabel_ = new QLabel(this);
    upTo_ = new QLineEdit(this);
    upTo_->setObjectName(QStringLiteral("filterUpTo"));
    matchCase_ = new QCheckBox(this);
    matchCase_->setObjectName(QStringLiteral("filterMatchCase"));
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // QDialog::accept is virtual, so the OK button reaches the override below with its checks.
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label_, 0, 0, 1, 2);
    layout->addWidget(kind_, 1, 0, 1, 2);
    layout->addWidget(text_, 2, 0, 1, 2);
    layout->addWidget(andLabel_, 3, 0);
    layout->addWidget(upTo_, 3, 1);
    layout->addWidget(matchCase_, 4, 0, 1, 2);
    layout->addWidget(buttons_, 5, 0, 1, 2);

    // Fills the combo box, so it must run before a kind can be selected in it.
    showTexts();
    // Only the first condition is shown. A OneOf condition has no entry in this list, so the
    // dialog then opens as if there were none.
    if (!current.empty() && current.front().kind != FilterKind::OneOf) {
        const FilterCondition& c = current.front();
        for (std::size_t i = 0; i < NamedKinds.size(); ++i)
            if (NamedKinds[i].kind == c.kind)
                kind_->setCurrentIndex(static_cast<int>(i) + 1);
        // isNumberKind reads the combo box, so this works only after the loop above has selected
        // the condition's kind.
        text_->setText(isNumberKind() ? shownNumber(c.number) : c.text);
        if (c.kind == FilterKind::NumberBetween)
            upTo_->setText(shownNumber(c.upTo));
        matchCase_->setChecked(c.matchCase);
    } else {
        // Position 1 is the first real kind, Equals, so that a new filter doesn't start on "no
        // condition".
        kind_->setCurrentIndex(1);
    }
    // Connected only after the initial selection; the call that follows sets the fields for it
    // once.
    connect(kind_, &QComboBox::currentIndexChanged, this, &FilterConditionDialog::showKind);
    showKind();
}

std::optional<FilterKind> FilterConditionDialog::chosenKind() const
{
    const int index = kind_->currentIndex();
    // Covers both "no condition" at 0 and the -1 of an empty combo box, and keeps the index below
    // from going under zero.
    if (index <= 0)
        return std::nullopt;
    return NamedKinds[static_cast<std::size_t>(index - 1)].kind;
}

bool FilterConditionDialog::isNumberKind() const
{
    const std::optional<FilterKind> kind = chosenKind();
    // Relies on FilterKind declaring the number kinds in one run from NumberEquals to
    // NumberBetween. A number kind placed outside that run would be treated as text.
    return kind && *kind >= FilterKind::NumberEquals && *kind <= FilterKind::NumberBetween;
}

bool FilterConditionDialog::needsText() const
{
    const std::optional<FilterKind> kind = chosenKind();
    return kind && *kind != FilterKind::IsEmpty;
}

void FilterConditionDialog::showKind()
{
    // An empty chosenKind compares unequal to any kind, so "no condition" hides the second number
    // as well.
    const bool between = chosenKind() == FilterKind::NumberBetween;
    text_->setEnabled(needsText());
    andLabel_->setVisible(between);
    upTo_->setVisible(between);
    // Letter case matters only for kinds that compare text, so IsEmpty, the number kinds and "no
    // condition" disable the box.
    matchCase_->setEnabled(needsText() && !isNumberKind());
}

void FilterConditionDialog::showTexts()
{
    const InterfaceTexts& texts = dialogTexts();
    setWindowTitle(withoutAmpersands(texts[TextKey::FilterColumn]).remove(QLatin1String("...")));
    label_->setText(withColumn(TextKey::FilterColumnLabel, column_));
    // Clearing the list loses the selection, so its position is kept and set again; the order of
    // the entries is the same in each language. In the constructor the list is still empty and
    // gives -1, which becomes 0. On a later language change showKind also runs for the passing
    // selections, and the last one leaves the fields right for the restored kind.
    const int index = kind_->currentIndex();
    kind_->clear();
    kind_->addItem(texts[TextKey::FilterNoCondition]);
    for (const NamedKind& named : NamedKinds)
        kind_->addItem(texts[named.name]);
    kind_->setCurrentIndex(std::max(index, 0));
    andLabel_->setText(texts[TextKey::FilterAnd]);
    matchCase_->setText(texts[TextKey::MatchCase]);
    setButtonTexts(buttons_);
}

void FilterConditionDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // applyLanguage stores the new texts before it sends this event, so showTexts already finds
    // them.
    if (event->type() == QEvent::LanguageChange)
        showTexts();
}

// Closes the dialog only when the input can be used; otherwise a warning names the problem and the
// dialog stays open with everything typed so far.
void FilterConditionDialog::accept()
{
    const std::optional<FilterKind> kind = chosenKind();
    const QString caption = windowTitle();
    if (kind == FilterKind::RegularExpression) {
        // Built only to test the pattern; conditions() passes on the text itself.
        const CellRegex expression(text_->text(), !matchCase_->isChecked(), false);
        if (!expression.isValid()) {
            QString message = dialogTexts()[TextKey::BadPattern];
            warningBox(this, message.replace(QLatin1String("%s"), expression.errorString()), caption);
            return;
        }
    }
    if (isNumberKind()) {
        std::vector<QLineEdit*> fields{text_};
        // The second field is hidden for the other number kinds, so leftover text in it must not
        // block OK.
        if (kind == FilterKind::NumberBetween)
            fields.push_back(upTo_);
        for (QLineEdit* field : fields) {
            // Stops at the first bad field and puts the cursor there: for "between" with 1 and x,
            // the message names x.
            if (!typedNumber(field->text())) {
                QString message = dialogTexts()[TextKey::NotANumber];
                warningBox(this, message.replace(QLatin1String("%s"), field->text()), caption);
                field->setFocus();
                return;
            }
        }
    }
    QDialog::accept();
}

std::vector<FilterCondition> FilterConditionDialog::conditions() const
{
    const std::optional<FilterKind> kind = chosenKind();
    if (!kind)
        return {};
    FilterCondition c;
    c.kind = *kind;
    if (isNumberKind()) {
        c.number = typedNumber(text_->text()).value_or(0);
        // Read for each number kind, though only NumberBetween had this field checked; an empty or
        // unreadable one gives 0.
        c.upTo = typedNumber(upTo_->text()).value_or(0);
    } else if (needsText()) {
        c.text = text_->text();
        c.matchCase = matchCase_->isChecked();
    }
    return {c};
}

// ---- The list of a column's values ----------------------------------------

ColumnValuesModel::ColumnValuesModel(std::vector<ValueCount> values, DocumentEncoding encoding, QObject* parent)
    : QAbstractListModel(parent), values_(std::move(values)), encoding_(std::move(encoding)),
      checks_(values_.size(), 1), ticked_(static_cast<int>(values_.size()))
{
}

int ColumnValuesModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: items have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(values_.size());
}

QVariant ColumnValuesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const ValueCount& value = values_[static_cast<std::size_t>(index.row())];
    if (role == Qt::CheckStateRole)
        return checks_[static_cast<std::size_t>(index.row())] ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    // An empty value gets a text of its own, as it would otherwise leave nothing to see in its
    // place.
    const QString text =
        value.text.empty() ? dialogTexts()[TextKey::EmptyValue] : shownLine(value.text, encoding_);
    // The count first: a value may hold "%d" itself.
    QString shown = dialogTexts()[TextKey::ValueCount];
    shown.replace(QLatin1String("%d"), QLocale().toString(static_cast<qlonglong>(value.count)));
    return shown.replace(QLatin1String("%s"), text);
}

bool ColumnValuesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    char& check = checks_[static_cast<std::size_t>(index.row())];
    const char wanted = value.toInt() == Qt::Checked ? 1 : 0;
    // Setting the state a value already has must not move the count: with 5 of 5 ticked, unticking
    // one gives 4, and unticking it again leaves 4. Nothing is signalled either.
    if (check == wanted)
        return true;
    ticked_ += wanted ? 1 : -1;
    check = wanted;
    // Both signals come after the tick and the count are updated, because the dialog reads the
    // model again as soon as it hears of a change.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit ticksChanged();
    return true;
}

Qt::ItemFlags ColumnValuesModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
}

void ColumnValuesModel::tickAll(bool ticked)
{
    std::fill(checks_.begin(), checks_.end(), ticked ? 1 : 0);
    ticked_ = ticked ? static_cast<int>(values_.size()) : 0;
    // An empty list has no first or last index to report, but ticksChanged is still sent so that
    // the select-all box is set again after a click.
    if (!values_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    emit ticksChanged();
}

void ColumnValuesModel::tickOnly(const std::vector<std::string>& values)
{
    const std::unordered_set<std::string> wanted(values.begin(), values.end());
    ticked_ = 0;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        // Wanted values that the column doesn't hold are ignored: for a, b, c and the wanted
        // values b and x, the ticks become 0, 1, 0 and the count 1.
        checks_[i] = wanted.count(values_[i].text) ? 1 : 0;
        ticked_ += checks_[i];
    }
    if (!values_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    emit ticksChanged();
}

// Gives the values in the order of the list, whatever order they were ticked in.
std::vector<std::string> ColumnValuesModel::tickedValues() const
{
    std::vector<std::string> ticked;
    ticked.reserve(static_cast<std::size_t>(ticked_));
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (checks_[i])
            ticked.push_back(values_[i].text);
    return ticked;
}

FilterValuesDialog::FilterValuesDialog(const QString& column, std::vector<ValueCount> values,
                                       const DocumentEncoding& encoding,
                                       const std::optional<std::vector<std::string>>& ticked, QWidget* parent)
    : QDialog(parent), column_(column)
{
    setObjectName(QStringLiteral("FilterValuesDialog"));
    model_ = new ColumnValuesModel(std::move(values), encoding, this);
    // Without an earlier choice the model keeps its initial state, with each value ticked. A list
    // that is given but empty unticks them all.
    if (ticked)
        model_->tickOnly(*ticked);
    label_ = new QLabel(this);
    all_ = new QCheckBox(this);
    all_->setObjectName(QStringLiteral("selectAllValues"));
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("filterValues"));
    // Every item is one line high: the view then lays out millions at once.
    list_->setUniformItemSizes(true);
    list_->setModel(model_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Uses clicked, which only the user's action sends, and not toggled. showTicks sets this box
    // from the model, and with toggled, unticking a single value would clear the box and through
    // it all the other ticks.
    connect(all_, &QCheckBox::clicked, model_, &ColumnValuesModel::tickAll);
    connect(model_, &ColumnValuesModel::ticksChanged, this, &FilterValuesDialog::showTicks);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(all_);
    layout->addWidget(list_);
    layout->addWidget(buttons_);
    showTexts();
    // tickOnly ran before the signal was connected, so the box and the OK button need this first
    // update.
    showTicks();
}

// Runs after each change of the ticks. OK also stays enabled for a column without values, where
// there is nothing to tick.
void FilterValuesDialog::showTicks()
{
    all_->setChecked(model_->allTicked());
    // Showing no row at all is no filter anyone means.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(model_->tickedCount() > 0 || model_->rowCount() == 0);
}

void FilterValuesDialog::showTexts()
{
    const InterfaceTexts& texts = dialogTexts();
    setWindowTitle(withoutAmpersands(texts[TextKey::ColumnValues]).remove(QLatin1String("...")));
    label_->setText(withColumn(TextKey::FilterValuesLabel, column_));
    all_->setText(texts[TextKey::SelectAllValues]);
    setButtonTexts(buttons_);
}

void FilterValuesDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        showTexts();
}

std::vector<FilterCondition> FilterValuesDialog::conditions() const
{
    // With everything ticked the result is no filter at all, rather than a OneOf condition that
    // lists each value.
    if (model_->allTicked())
        return {};
    FilterCondition c;
    c.kind = FilterKind::OneOf;
    // These are the values' own bytes, not the decoded lines with counts that the list displays.
    c.values = model_->tickedValues();
    return {c};
}
