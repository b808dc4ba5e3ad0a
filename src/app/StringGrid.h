#pragma once

#include <QPointer>
#include <QTableView>

#include <cstdint>

class GridModel;
class QLineEdit;

// The cell table's view: uniform rows of 15 pixels or as much as the font
// needs, resizable columns, editing in place, block selection drawn in the
// palette's highlight colours. The label row (row 0 while the table has a
// fixed row) is shown by the horizontal header, which keeps it on top while
// the rows scroll and keeps it out of the current cell and of editing; the
// column names, when shown, take a band of that header above it.
//
// Row places are computed, never stored: every row has the one pitch, the
// vertical scroll bar counts rows, and the vertical header keeps no section
// (QHeaderView keeps one for every row, which for ten million rows costs the
// window more than the rows' text). It only paints the row numbers that the
// model's headerData gives and selects rows when clicked; its default
// section size is the pitch. QTableView's own row geometry asks that header,
// so every function below that places rows is this view's own.
//
// The view follows the cell table's current cell and selection, and reports
// the user's moves back to the table, so the table is the one place that
// holds them.
class StringGrid : public QTableView {
    Q_OBJECT

public:
    explicit StringGrid(GridModel* model, QWidget* parent = nullptr);

    // Colours as 32-bit 00BBGGRR values (or system colour references).
    void setColors(std::uint32_t line1, std::uint32_t line2, std::uint32_t font);
    std::uint32_t line1Color() const { return line1_; }
    std::uint32_t line2Color() const { return line2_; }
    std::uint32_t fontColor() const { return font_; }

    // Row numbers on the left, column names on top (above the label row).
    void setHeadersShown(bool rowNumbers, bool columnNames);
    bool columnNamesShown() const { return columnNames_; }

    // The colour of the lines between the cells.
    QColor gridLineColor() const;

    // Row places, in the viewport's coordinates. They hide QTableView's,
    // which ask the vertical header; a call through QTableView gets those.
    int rowAt(int y) const;
    int rowViewportPosition(int row) const;
    int rowHeight(int row) const;
    // Row 0 while it is the label row.
    bool isRowHidden(int row) const;

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // The in-place editor while a cell is edited (always the current cell),
    // otherwise null.
    QLineEdit* cellEditor() const;
    // Writes the open editor's text into the cell table, as typing into a
    // cell does in the original; the editor stays open where it was. A text
    // the document's encoding cannot hold asks first (see commitData).
    void commitCellEditor();
    // Writes the open editor's text into the cell table and closes it.
    void closeCellEditor();

signals:
    // The current cell moved (by the user or by a command).
    void currentCellChanged();
    // The edit was given up (Escape, or No to storing its text): the cell
    // is to have the text it had when the edit began, as if never edited.
    void cellEditCancelled();
    // The in-place editor closed: an edit of the cell has ended.
    void cellEditorClosed();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void changeEvent(QEvent* event) override;
    // Keeps the window's menu shortcuts working in the in-place editor.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // Stores the editor's text where the edit ends; a text the document
    // refuses cancels the edit.
    void commitData(QWidget* editor) override;
    // The current cell, in the grid's own coordinates, where the Menu key
    // and an input method's window go.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    int sizeHintForColumn(int column) const override;

private:
    int pitch() const;
    // The first row below the label row, and the one at the top of the screen.
    int firstRow() const;
    int topRow() const;
    // The rows that fit the viewport whole, at least one.
    int rowsOnScreen() const;
    void followRowCount();
    // A click (`anchor`) or a drag over the column names.
    void selectColumns(int column, bool anchor);
    void fitRowsToFont();
    void reportToTable();
    void followTable();
    void followLabelRow();
    void followWidths();
    void watchEditor(QWidget* editor, const QModelIndex& index);
    void storeTyping();

    GridModel* model_;
    std::uint32_t line1_ = 0x00EEEEEE;
    std::uint32_t line2_ = 0x00FFFFFF;
    std::uint32_t font_ = 0;
    bool syncing_ = false;
    bool columnNames_ = false;
    QPointer<QLineEdit> editor_;
    // The cell the editor edits: the current one, until a click elsewhere
    // moves the current cell before the edit is stored.
    QPersistentModelIndex edited_;
    bool committing_ = false;
    int columnAnchor_ = 0;

    friend class GridDelegate;
    friend class LabelRowHeader;
    friend class RowNumberHeader;
};
