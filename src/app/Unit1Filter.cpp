/*
 * Narrows the grid to the rows that meet the user's conditions, and lets other commands ask which
 * rows are in sight. Each filter command builds a changed copy of filter_ or a new filter and
 * hands it to applyFilter, which works out the matching rows, stores the conditions and gives the
 * row list to model_. So filter_ holds the conditions and model_ the resulting table row numbers,
 * and the two must change together. The model's signals bring back resets, dropped filters and
 * moved columns, which keep filter_ and the status bar in step.
 */
#include "Unit1.h"

#include "FilterDialogs.h"
#include "GridModel.h"
#include "LongWork.h"
#include "MessageBoxes.h"
#include "StringGrid.h"
#include "table/CellTexts.h"
#include "text/CellRegex.h"
#include "text/DisplayText.h"

#include <QLabel>
#include <QStatusBar>

#include <algorithm>

void TForm1::connectFilter()
{
    filterPanel_ = new QLabel(StatusBar1);
    filterPanel_->setObjectName(QStringLiteral("FilterPanel1"));
    filterPanel_->setFrameShape(QFrame::Panel);
    filterPanel_->setFrameShadow(QFrame::Sunken);
    // The text comes from the language texts, so plain format keeps QLabel from reading any of it
    // as markup.
    filterPanel_->setTextFormat(Qt::PlainText);
    StatusBar1->addPermanentWidget(filterPanel_);
    // Every change of the rows shown reaches the views as a reset.
    connect(model_, &QAbstractItemModel::modelReset, this, &TForm1::showFilterStatus);
    connect(model_, &GridModel::filterDropped, this, [this] {
        filter_.clear();
        showFilterStatus();
    });
    // The rows shown stay as they are; the conditions go with their columns.
    connect(model_, &GridModel::filteredColumnsMoved, this, [this](int col, int count) {
        // The sign of count tells the direction: 2 means two columns came in at col, -2 that two
        // went, passed on as a positive 2.
        if (count > 0)
            filter_.columnsInserted(col, count);
        else
            filter_.columnsRemoved(col, -count);
        // The conditions now carry new column numbers, so the model's marks have to be set from
        // them again.
        model_->markFilteredColumns(filter_.columns());
    });
    // No reset has arrived yet, so this call sets the first state of the panel and the two
    // commands.
    showFilterStatus();
}

bool TForm1::filtered() const { return model_->filtered(); }

void TForm1::showFilterStatus()
{
    const bool on = filtered();
    filterPanel_->setVisible(on);
    ClearFilter1->setEnabled(on);
    AddSelectedValueToFilter1->setEnabled(on);
    if (!on)
        return;
    const CellTable& table = document_.table();
    const int fixed = table.fixedRows();
    const auto& shown = model_->shownRows();
    // The shown rows can include label rows, which neither figure counts: with 1 label row, 11
    // rows shown of 101 read as 10 and 100.
    const auto labels = std::count_if(shown.begin(), shown.end(), [&](int r) { return r < fixed; });
    QString text = texts_[TextKey::RowsShown];
    text.replace(text.indexOf(QLatin1String("%d")), 2,
                 QLocale().toString(static_cast<qlonglong>(shown.size()) - labels));
    text.replace(text.indexOf(QLatin1String("%d")), 2, QLocale().toString(table.rowCount() - fixed));
    filterPanel_->setText(text);
}

// Replaces the whole filter. The old conditions and rows stay untouched until the new row list is
// complete, so work that ends early or an expression that is too complex changes nothing.
void TForm1::applyFilter(RowFilter filter)
{
    // The grid's rows change under the editor: it closes first, also after
    // a sort, whose command only commits it.
    StringGrid1->closeCellEditor();
    if (filter.isEmpty()) {
        ClearFilter1Click();
        return;
    }
    std::vector<int> rows;
    try {
        if (!runLongWork(this, withoutAmpersands(texts_[TextKey::RowFilter]),
                         [&](WorkProgress& progress) { rows = filteredRows(document_.table(), filter, progress); }))
            return;
    } catch (const ExpressionTooComplex& tooComplex) {
        showTooComplex(tooComplex, TextKey::RowFilter);
        return;
    }
    // The move comes after the last use of filter, and before showRows, which takes its columns
    // from filter_.
    filter_ = std::move(filter);
    CellTable& table = document_.table();
    const GridCoord cur = table.current();
    model_->showRows(std::move(rows), filter_.columns());
    // The current cell goes to the first row shown at or below it, so that
    // the commands never act on a row out of sight.
    table.setCurrent(cur.col, model_->tableRow(model_->modelRow(cur.row)));
    showFilterStatus();
}

// Without a filter every row counts as shown, label rows too; under a filter a label row never
// does. The binary search relies on the shown rows being in ascending order.
bool TForm1::currentRowShown() const
{
    const auto& shown = model_->shownRows();
    const int row = document_.table().current().row;
    return !filtered() || (row >= document_.table().fixedRows() && std::binary_search(shown.begin(), shown.end(), row));
}

// Gives table row numbers in ascending order, both ends included. Only under a filter are label
// rows left out: with 1 label row and rows 0, 3, 5 and 9 shown, asking for 0 to 5 gives 3 and 5.
std::vector<int> TForm1::shownRowsIn(int top, int bottom) const
{
    std::vector<int> rows;
    if (!filtered()) {
        for (int r = top; r <= bottom; ++r)
            rows.push_back(r);
        return rows;
    }
    const auto& shown = model_->shownRows();
    const int fixed = document_.table().fixedRows();
    for (auto r = std::lower_bound(shown.begin(), shown.end(), std::max(top, fixed));
         r != shown.end() && *r <= bottom; ++r)
        rows.push_back(*r);
    return rows;
}

// Without a filter the count is plain arithmetic, which saves building a list of every row in the
// rectangle.
int TForm1::shownRowCount(const GridRect& rect) const
{
    return filtered() ? static_cast<int>(shownRowsIn(rect.top, rect.bottom).size()) : rect.bottom - rect.top + 1;
}

QString TForm1::columnCaption(int col) const
{
    QString caption = QString::fromStdString(columnName(col));
    const CellTable& table = document_.table();
    if (table.fixedRows() > 0 && !table.cell(col, 0).empty())
        caption += QStringLiteral(" (%1)").arg(shownLine(table.cell(col, 0), table.encoding()));
    return caption;
}

// The caller chooses what the value is added to: an empty filter starts afresh, a copy of filter_
// narrows the rows further.
void TForm1::filterBySelectedValue(RowFilter filter)
{
    if (!currentRowShown())
        return;
    const CellTable& table = document_.table();
    const GridCoord cur = table.current();
    FilterCondition condition;
    condition.column = cur.col;
    condition.kind = FilterKind::OneOf;
    // The cell's text is copied, so the condition keeps its value whatever later happens to the
    // table.
    condition.values = {std::string(table.cell(cur.col, cur.row))};
    filter.add(std::move(condition));
    applyFilter(std::move(filter));
}

void TForm1::FilterBySelectedValue1Click() { filterBySelectedValue(RowFilter()); }

void TForm1::AddSelectedValueToFilter1Click() { filterBySelectedValue(filter_); }

void TForm1::FilterColumn1Click()
{
    const int col = document_.table().current().col;
    FilterConditionDialog dialog(columnCaption(col), filter_.conditionsOf(col), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Working on a copy leaves filter_ as it was if applyFilter gives up. Only this column's
    // conditions are replaced; if none remain in any column, applyFilter shows all rows.
    RowFilter filter = filter_;
    filter.setColumn(col, dialog.conditions());
    applyFilter(std::move(filter));
}

void TForm1::ColumnValues1Click()
{
    const int col = document_.table().current().col;
    // The values of the rows that the other columns' conditions show.
    RowFilter others = filter_;
    // The column's own conditions are taken out first, otherwise the values they hide could not be
    // offered for ticking again.
    others.setColumn(col, {});
    std::vector<ValueCount> values;
    try {
        if (!runLongWork(this, withoutAmpersands(texts_[TextKey::ColumnValues]), [&](WorkProgress& progress) {
                // With no other column filtered, the values are counted over the table directly,
                // without a row list.
                if (others.isEmpty()) {
                    values = distinctValues(document_.table(), col, progress);
                    return;
                }
                const std::vector<int> rows = filteredRows(document_.table(), others, progress);
                values = distinctValues(document_.table(), col, progress, &rows);
            }))
            return;
    } catch (const ExpressionTooComplex& tooComplex) {
        showTooComplex(tooComplex, TextKey::ColumnValues);
        return;
    }
    // The values ticked so far: those of the column's list, when it has one.
    std::optional<std::vector<std::string>> ticked;
    // With several lists on the column the last one counts. With none, ticked stays unset, which
    // is different from an empty list.
    for (const FilterCondition& c : filter_.conditionsOf(col))
        if (c.kind == FilterKind::OneOf)
            ticked = c.values;
    FilterValuesDialog dialog(columnCaption(col), std::move(values), document_.table().encoding(), ticked, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    RowFilter filter = filter_;
    // The dialog's result replaces every condition of the column, those of other kinds included.
    filter.setColumn(col, dialog.conditions());
    applyFilter(std::move(filter));
}

void TForm1::ClearFilter1Click()
{
    filter_.clear();
    model_->showAllRows();
    showFilterStatus();
}

// Writes the block downwards from the current cell, skipping hidden rows. With 10 table rows, rows
// 5 and 8 shown from the current row on and a block of 4 rows, the targets are 5, 8, 10 and 11.
// The block needs at least one row, since the last target is read. The selection set at the end is
// one rectangle, so it also spans hidden rows that were not written.
void TForm1::pasteBlockInShownRows(const CellBlock& block)
{
    const CellTable& table = document_.table();
    const GridCoord cur = table.current();
    std::vector<int> rows = shownRowsIn(cur.row, table.rowCount() - 1);
    // This only ever shortens the list, to the block's height; the loop below fills any shortfall.
    rows.resize(std::min(rows.size(), static_cast<std::size_t>(block.rowCount())));
    // Past the last row shown, the block goes on in new rows at the end.
    for (int r = table.rowCount(); static_cast<int>(rows.size()) < block.rowCount(); ++r)
        rows.push_back(r);
    CellTexts after;
    const int width = block.colCount();
    for (int r = 0; r < block.rowCount(); ++r)
        for (int c = 0; c < width; ++c)
            after.add({cur.col + c, rows[static_cast<std::size_t>(r)]}, block.cell(c, r));
    // The last two arguments are the column and row counts the table needs to hold the block: a
    // last target row of 11 asks for 12 rows.
    document_.history().setCellsGrowing(TableCommand::Paste, after, cur.col + width, rows.back() + 1);
    // The pasted rows are the selection, the current cell where it was.
    document_.table().setSelection({cur.col, cur.row, cur.col + width - 1, rows.back()});
}
