#pragma once

#include "table/RowFilter.h"
#include "text/DocumentEncoding.h"

#include <QAbstractListModel>
#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListView;

// Filter > Filter Column...: one condition on the current column, or none.
// A number typed for a number condition is read as the cells are (the
// "Compare Numbers by Value" rule), and OK keeps the dialog open with a
// message while a number or a regular expression cannot be read.
class FilterConditionDialog : public QDialog {
    Q_OBJECT

public:
    // `column`: how the column is named ("B", or "B (Price)"); `current`:
    // its conditions so far, of which the first is shown.
    FilterConditionDialog(const QString& column, const std::vector<FilterCondition>& current,
                          QWidget* parent = nullptr);

    // The column's conditions as chosen: none for "(any text)".
    std::vector<FilterCondition> conditions() const;

    void accept() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void showTexts();
    void showKind();
    std::optional<FilterKind> chosenKind() const;
    bool needsText() const;
    bool isNumberKind() const;

    QString column_;
    QLabel *label_, *andLabel_;
    QComboBox* kind_;
    QLineEdit *text_, *upTo_;
    QCheckBox* matchCase_;
    QDialogButtonBox* buttons_;
};

// The values of a column with the rows holding each, ticked or not; the
// list model of FilterValuesDialog, a check state per value and no item
// object, so that a column of millions of different texts lists at once.
class ColumnValuesModel : public QAbstractListModel {
    Q_OBJECT

public:
    ColumnValuesModel(std::vector<ValueCount> values, DocumentEncoding encoding, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void tickAll(bool ticked);
    // Ticks the values listed, and no other.
    void tickOnly(const std::vector<std::string>& values);
    bool allTicked() const { return ticked_ == static_cast<int>(values_.size()); }
    int tickedCount() const { return ticked_; }
    std::vector<std::string> tickedValues() const;

signals:
    void ticksChanged();

private:
    std::vector<ValueCount> values_;
    DocumentEncoding encoding_;
    std::vector<char> checks_;
    int ticked_ = 0;
};

// Filter > Column Values...: the column's values with their counts, as a
// spreadsheet's filter lists them, each ticked while its rows are shown.
class FilterValuesDialog : public QDialog {
    Q_OBJECT

public:
    // `ticked`: the values shown so far; none for every value.
    FilterValuesDialog(const QString& column, std::vector<ValueCount> values, const DocumentEncoding& encoding,
                       const std::optional<std::vector<std::string>>& ticked, QWidget* parent = nullptr);

    // The column's conditions as ticked: none while every value is.
    std::vector<FilterCondition> conditions() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void showTexts();
    void showTicks();

    QString column_;
    ColumnValuesModel* model_;
    QLabel* label_;
    QCheckBox* all_;
    QListView* list_;
    QDialogButtonBox* buttons_;
};
