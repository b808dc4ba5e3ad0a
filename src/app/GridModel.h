#pragma once

#include "table/CellTable.h"

#include <QAbstractTableModel>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A thin adapter that shows the cell table to Qt's views. The table stays the
// one owner of the texts, the current cell and the selection; the model only
// translates and passes the table's news on as signals.
//
// While a filter is on, the model's rows are the table rows it shows, in the
// table's order: row v of the model is table row shownRows()[v]. Rows that
// edits bring in are shown, rows they take out go from the list, and rows
// that move (a sort, its undo) take their being shown with them; hidden rows
// stay in the table, which saving and the exports write whole.
class GridModel : public QAbstractTableModel, public CellTableListener {
    Q_OBJECT

public:
    explicit GridModel(CellTable& table, QObject* parent = nullptr);
    ~GridModel() override;

    CellTable& table() { return table_; }

    // How an edited text is stored; nothing keeps the cell as it was. By
    // default the table's encoding, where a character it cannot hold
    // refuses the edit.
    using TextStorer = std::function<std::optional<std::string>(const QString&)>;
    void setTextStorer(TextStorer storer) { storer_ = std::move(storer); }

    // Runs `change`, which may replace every cell, both counts and anything
    // else of the table (opening a file), and tells the views of it as one
    // reset: a reset followed by a million inserted rows costs the grid twice
    // the work before it can paint.
    void replaceTable(const std::function<void()>& change);

    // ---- The rows shown ------------------------------------------------------
    // Shows only the table rows listed (ascending, the label row among them),
    // and marks the filtered columns in the header; or every row again.
    void showRows(std::vector<int> rows, std::vector<int> filteredColumns);
    void markFilteredColumns(std::vector<int> filteredColumns);
    void showAllRows();
    bool filtered() const { return filtered_; }
    // The table rows shown while filtered; empty otherwise.
    const std::vector<int>& shownRows() const { return shown_; }
    // The table row of a row of the model, and the row of the model that
    // shows a table row (a hidden one: the next shown row, else the last).
    int tableRow(int row) const;
    int modelRow(int tableRow) const;
    // headerData() of a column: true while the filter has a condition on it.
    static constexpr int FilteredRole = Qt::UserRole + 1;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // No role hands out more than ShownTextLimit characters of a cell.
    // DisplayRole: the text in one line (a CR LF pair shows as one blank),
    // ending in "…" where it is cut; ToolTipRole and AccessibleTextRole: the
    // same with its line breaks; EditRole: the whole text of a cell within
    // the limit, else its start.
    QVariant data(const QModelIndex& index, int role) const override;
    // The cell's whole text fits the in-place editor; a longer one is only
    // shown there, since storing the editor's text would cut it.
    bool editableInPlace(const QModelIndex& index) const;
    // The label row, while it is on, is shown by the horizontal header; the
    // vertical header numbers the rows from 1 by their place in the table.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // An edit in place is about to store a new text in the cell.
    void aboutToEditCell(int col, int row);
    void labelRowChanged();
    void currentMoved();
    void widthsChanged();
    // The table was replaced as a whole (opening, New): its filter is gone.
    void filterDropped();
    // While filtered: `count` columns came in before `col` (a negative
    // count: went from it on), for the filter's conditions to follow.
    void filteredColumnsMoved(int col, int count);

private:
    void countsAboutToChange(int newCols, int newRows) override;
    void countsChanged() override;
    void cellsChanged(int left, int top, int right, int bottom) override;
    void aboutToReset() override;
    void reset() override;
    void fixedRowsChanged() override;
    void currentChanged() override;
    void columnWidthsChanged() override;
    void rowsInserted(int row, int count) override;
    void rowsRemoved(int row, int count) override;
    void rowsReordered(int first, const std::vector<int>& order) override;
    void columnsInserted(int col, int count) override;
    void columnsRemoved(int col, int count) override;
    // Tells the views of a new list of shown rows.
    void showAgain(std::vector<int> rows);
    // Every row shown again, the views not told; true when a filter was on.
    bool dropFilter();

    CellTable& table_;
    TextStorer storer_;
    int oldCols_ = 0;
    int oldRows_ = 0;
    int newCols_ = 0;
    int newRows_ = 0;
    // Inside replaceTable(): the table's news wait for its one reset.
    bool replacing_ = false;
    bool filtered_ = false;
    std::vector<int> shown_;
    std::vector<int> filteredColumns_;
};
