/*
 * Offers the sort keys as rows of controls and keeps no other record of them: the choice lives in
 * the boxes until keys() reads it back. What an item means travels as its data, a column index or
 * NoColumn and a bool for descending, so texts can change without touching the choice. The
 * constructor adds the translated items with empty texts, and showTexts() fills them in, at the
 * end of construction and again on each language change.
 */
#include "SortDialog.h"

#include "DialogLanguage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The item of a later key's column box that adds no key.
constexpr int NoColumn = -1;
} // namespace

SortDialog::SortDialog(const QStringList& columns, const SortKey& first, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SortDialog"));
    auto* grid = new QGridLayout;
    for (int k = 0; k < MaxKeys; ++k) {
        KeyRow& row = rows_[k];
        const QString number = QString::number(k + 1);
        row.label = new QLabel(this);
        row.column = new QComboBox(this);
        row.column->setObjectName(QStringLiteral("column") + number);
        row.label->setBuddy(row.column);
        // Being added first, this item is the one a later row starts with, and it shifts column c
        // to index c + 1; so columns are read from the data, not the index.
        if (k > 0)
            row.column->addItem(QString(), NoColumn);
        for (int c = 0; c < columns.size(); ++c)
            row.column->addItem(columns[c], c);
        row.direction = new QComboBox(this);
        row.direction->setObjectName(QStringLiteral("direction") + number);
        row.direction->addItem(QString(), false);
        row.direction->addItem(QString(), true);
        row.byValue = new QCheckBox(this);
        row.byValue->setObjectName(QStringLiteral("byValue") + number);
        row.byValue->setChecked(first.options.numbersByValue);
        // A key of no column has nothing to order.
        auto follow = [row] {
            // The lambda holds its own copy of the row's pointers, so it can only be made once all
            // four are set.
            const bool used = row.column->currentData().toInt() != NoColumn;
            row.direction->setEnabled(used);
            row.byValue->setEnabled(used);
        };
        connect(row.column, &QComboBox::currentIndexChanged, this, follow);
        // The items were added before the connection was made, so the starting state is set by
        // hand.
        follow();
        grid->addWidget(row.label, k, 0);
        grid->addWidget(row.column, k, 1);
        grid->addWidget(row.direction, k, 2);
        grid->addWidget(row.byValue, k, 3);
    }
    rows_[0].column->setCurrentIndex(rows_[0].column->findData(first.column));
    rows_[0].direction->setCurrentIndex(first.options.descending ? 1 : 0);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons_);
    showTexts();
}

std::vector<SortKey> SortDialog::keys() const
{
    std::vector<SortKey> keys;
    for (const KeyRow& row : rows_) {
        const int column = row.column->currentData().toInt();
        // With column 2, none and column 0 chosen, the result is two keys, 2 then 0; a column
        // chosen twice is passed on twice.
        if (column != NoColumn)
            keys.push_back({column, {row.direction->currentData().toBool(), row.byValue->isChecked()}});
    }
    return keys;
}

void SortDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        showTexts();
}

void SortDialog::showTexts()
{
    const InterfaceTexts& texts = dialogTexts();
    setWindowTitle(texts[TextKey::SortByColumns]);
    for (int k = 0; k < MaxKeys; ++k) {
        const KeyRow& row = rows_[k];
        row.label->setText(texts[k == 0 ? TextKey::SortBy : TextKey::ThenBy]);
        // In the first row item 0 is a real column, whose name must stay.
        if (k > 0)
            row.column->setItemText(0, texts[TextKey::NoSortKey]);
        row.direction->setItemText(0, texts[TextKey::Ascending]);
        row.direction->setItemText(1, texts[TextKey::Descending]);
        row.byValue->setText(texts[TextKey::NumbersByValue]);
    }
}
