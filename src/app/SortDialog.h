#pragma once

#include "table/GridSort.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

// Edit > Sort...: up to three keys, each a column with its direction and
// whether its numbers compare by value. The first key is always one; a
// later one set to "(none)" adds nothing.
class SortDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int MaxKeys = 3;

    // `columns`: each column as the user knows it; `first`: the key offered
    // at the start.
    SortDialog(const QStringList& columns, const SortKey& first, QWidget* parent = nullptr);

    // The keys chosen, in order.
    std::vector<SortKey> keys() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void showTexts();

    struct KeyRow {
        QLabel* label;
        QComboBox* column;
        QComboBox* direction;
        QCheckBox* byValue;
    };
    std::array<KeyRow, MaxKeys> rows_;
    QDialogButtonBox* buttons_;
};
