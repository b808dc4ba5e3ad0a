/*
 * Translates between the rows a view asks for and the rows of the cell table, and turns the
 * table's notifications into Qt's model signals. Reads and edits go through tableRow(), which
 * looks up the ascending list of shown rows while a filter is on. Structural news comes in pairs,
 * countsAboutToChange() before countsChanged() and aboutToReset() before reset(), as Qt wants a
 * begin call before the data changes. With a filter on, row news instead rebuilds the list and
 * ends in a model reset. During replaceTable() the handlers hold back their own view updates, and
 * one reset covers all.
 */
#include "GridModel.h"

#include "text/DisplayText.h"

#include <QScopeGuard>
#include <QTextDocument>

#include <algorithm>

GridModel::GridModel(CellTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table)
{
    table_.setListener(this);
}

GridModel::~GridModel() { table_.setListener(nullptr); }

int GridModel::rowCount(const QModelIndex& parent) const
{
    // A table is flat, so a valid parent has no children.
    if (parent.isValid())
        return 0;
    return filtered_ ? static_cast<int>(shown_.size()) : table_.rowCount();
}

int GridModel::tableRow(int row) const
{
    if (!filtered_ || row < 0)
        return row;
    // A row past the list maps to the table's row count, one past its last row, not to some hidden
    // row.
    return row < static_cast<int>(shown_.size()) ? shown_[static_cast<std::size_t>(row)] : table_.rowCount();
}

int GridModel::modelRow(int tableRow) const
{
    if (!filtered_)
        return tableRow;
    // With rows 0, 4 and 9 shown, table row 5 gives 2 (row 9), and 12 gives 3, cut back to 2. An
    // empty list gives -1.
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), tableRow);
    return static_cast<int>(std::min<std::ptrdiff_t>(at - shown_.begin(),
                                                     static_cast<std::ptrdiff_t>(shown_.size()) - 1));
}

void GridModel::showRows(std::vector<int> rows, std::vector<int> filteredColumns)
{
    filtered_ = true;
    showAgain(std::move(rows));
    markFilteredColumns(std::move(filteredColumns));
}

void GridModel::markFilteredColumns(std::vector<int> filteredColumns)
{
    filteredColumns_ = std::move(filteredColumns);
    emit headerDataChanged(Qt::Horizontal, 0, table_.colCount() - 1);
}

void GridModel::columnsInserted(int col, int count)
{
    // Inside replaceTable() the filter is dropped at the end, so its conditions need not follow.
    if (filtered_ && !replacing_)
        emit filteredColumnsMoved(col, count);
}

void GridModel::columnsRemoved(int col, int count)
{
    if (filtered_ && !replacing_)
        emit filteredColumnsMoved(col, -count);
}

void GridModel::showAllRows()
{
    if (!filtered_)
        return;
    beginResetModel();
    dropFilter();
    endResetModel();
    // The filter marks in the header are gone too. filterDropped() is not emitted here, as the
    // caller asked for this.
    emit headerDataChanged(Qt::Horizontal, 0, table_.colCount() - 1);
}

void GridModel::showAgain(std::vector<int> rows)
{
    beginResetModel();
    shown_ = std::move(rows);
    // The label row stays on top whatever the filter says.
    if (table_.fixedRows() > 0 && (shown_.empty() || shown_.front() != 0))
        shown_.insert(shown_.begin(), 0);
    endResetModel();
}

// Rows before the insertion keep their numbers, the new ones are all listed, and later ones move
// down. With 0, 2 and 5 shown, two rows inserted at 2 give 0, 2, 3, 4, 7.
void GridModel::rowsInserted(int row, int count)
{
    if (!filtered_ || replacing_)
        return;
    std::vector<int> rows;
    rows.reserve(shown_.size() + static_cast<std::size_t>(count));
    auto at = std::lower_bound(shown_.begin(), shown_.end(), row);
    rows.insert(rows.end(), shown_.begin(), at);
    for (int r = row; r < row + count; ++r)
        rows.push_back(r);
    for (; at != shown_.end(); ++at)
        rows.push_back(*at + count);
    showAgain(std::move(rows));
}

// Rows in the removed range leave the list and later ones move up: with 0, 2 and 5 shown, removing
// two rows at 2 leaves 0 and 3.
void GridModel::rowsRemoved(int row, int count)
{
    if (!filtered_ || replacing_)
        return;
    std::vector<int> rows;
    rows.reserve(shown_.size());
    for (int r : shown_) {
        if (r < row)
            rows.push_back(r);
        else if (r >= row + count)
            rows.push_back(r - count);
    }
    showAgain(std::move(rows));
}

// Entry i of `order` is the old table row that now stands at first + i. With 0 and 3 shown, first
// 1 and order 3, 1, 2, old row 3 is now row 1, so the list becomes 0, 1. Going by the new
// positions keeps the list ascending, which the binary searches here rely on.
void GridModel::rowsReordered(int first, const std::vector<int>& order)
{
    if (!filtered_ || replacing_)
        return;
    const int end = first + static_cast<int>(order.size());
    // Large enough for each row in the reordered range, so the lookup by old row below stays
    // inside it.
    std::vector<bool> wasShown(static_cast<std::size_t>(std::max(end, table_.rowCount())));
    for (int r : shown_)
        if (r < static_cast<int>(wasShown.size()))
            wasShown[static_cast<std::size_t>(r)] = true;
    std::vector<int> rows;
    rows.reserve(shown_.size());
    for (int r : shown_)
        if (r < first)
            rows.push_back(r);
    for (int i = 0; i < static_cast<int>(order.size()); ++i)
        if (wasShown[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])])
            rows.push_back(first + i);
    for (int r : shown_)
        if (r >= end)
            rows.push_back(r);
    showAgain(std::move(rows));
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table_.colCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const std::string_view stored = table_.cell(index.column(), tableRow(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        // The grid shows one line; the cell keeps its line break.
        return shownLine(stored, table_.encoding());
    case Qt::AccessibleTextRole:
        return withEllipsis(boundedText(stored, table_.encoding()));
    case Qt::ToolTipRole: {
        // A tooltip reads markup in its text; a cell's text is shown as it is.
        const QString text = withEllipsis(boundedText(stored, table_.encoding()));
        return text.isEmpty() ? text : Qt::convertFromPlainText(text);
    }
    case Qt::EditRole:
        return boundedText(stored, table_.encoding()).text;
    default:
        return {};
    }
}

bool GridModel::editableInPlace(const QModelIndex& index) const
{
    return boundedText(table_.cell(index.column(), tableRow(index.row())), table_.encoding()).whole;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The number is that of the table row, so it jumps over hidden rows: a model row showing table
    // row 4 is headed 5.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(tableRow(section) + 1) : QVariant();
    if (role == FilteredRole)
        return filtered_ && std::find(filteredColumns_.begin(), filteredColumns_.end(), section) !=
                                filteredColumns_.end();
    if (table_.fixedRows() == 0)
        return {};
    // Model row 0 is the label row under a filter too, because showAgain() keeps table row 0 in
    // front.
    if (role == Qt::DisplayRole)
        return data(index(0, section), Qt::DisplayRole);
    if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
        return data(index(0, section), role);
    return {};
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    QString text = value.toString();
    const int row = tableRow(index.row());
    // An editor closed without a change must not rewrite the bytes: a byte
    // that the encoding leaves undefined would otherwise come back converted,
    // and a cell longer than the editor holds would be cut to its start.
    const BoundedText shown = boundedText(table_.cell(index.column(), row), table_.encoding());
    if (text == shown.text)
        return true;
    std::optional<std::string> bytes = storer_ ? storer_(text) : table_.encoding().encode(text);
    // Refused text leaves the cell untouched, and no signal has gone out yet.
    if (!bytes)
        return false;
    // Comes before the store, so a receiver can still read the old text from the table. The views
    // hear of the new text through cellsChanged(), not from here.
    emit aboutToEditCell(index.column(), row);
    table_.setCell(index.column(), row, *bytes);
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Label rows cannot be selected or edited as cells.
    if (tableRow(index.row()) < table_.fixedRows())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void GridModel::replaceTable(const std::function<void()>& change)
{
    beginResetModel();
    // Set before the change runs, so that the table's news during it does not start inserts or
    // removals inside the open reset.
    replacing_ = true;
    // Also when the change fails half way: the views then show what it left.
    const auto end = qScopeGuard([this] {
        replacing_ = false;
        const bool dropped = dropFilter();
        endResetModel();
        // Sent after the reset has ended, when a receiver can use the model again.
        if (dropped)
            emit filterDropped();
    });
    change();
}

void GridModel::countsAboutToChange(int newCols, int newRows)
{
    if (replacing_)
        return;
    // Both old and new counts are kept, since countsChanged() must pick the end call that matches
    // the begin call made here.
    oldCols_ = table_.colCount();
    oldRows_ = table_.rowCount();
    newCols_ = newCols;
    newRows_ = newRows;
    // A filtered view learns of its rows from rowsInserted() and the like.
    if (filtered_ && newRows != oldRows_)
        return;
    // A change of count is told as happening at the end of the table: growing from 10 to 12 rows
    // announces rows 10 to 11, shrinking back removes the same two.
    if (newRows > oldRows_)
        beginInsertRows({}, oldRows_, newRows - 1);
    else if (newRows < oldRows_)
        beginRemoveRows({}, newRows, oldRows_ - 1);
    else if (newCols > oldCols_)
        beginInsertColumns({}, oldCols_, newCols - 1);
    else if (newCols < oldCols_)
        beginRemoveColumns({}, newCols, oldCols_ - 1);
}

void GridModel::countsChanged()
{
    // Mirrors the early returns of countsAboutToChange(): where nothing was begun, nothing may be
    // ended.
    if (replacing_ || (filtered_ && newRows_ != oldRows_))
        return;
    // The table changes one count at a time.
    if (newRows_ > oldRows_)
        endInsertRows();
    else if (newRows_ < oldRows_)
        endRemoveRows();
    else if (newCols_ > oldCols_)
        endInsertColumns();
    else if (newCols_ < oldCols_)
        endRemoveColumns();
}

void GridModel::cellsChanged(int left, int top, int right, int bottom)
{
    if (replacing_)
        return;
    // Turns table rows into model rows. With 0, 4 and 9 shown, a change in rows 5 to 9 becomes
    // model row 2 alone, while 5 to 8 gives top 2 and bottom 1, so no shown row is touched.
    if (filtered_) {
        // The shown rows among top .. bottom.
        top = static_cast<int>(std::lower_bound(shown_.begin(), shown_.end(), top) - shown_.begin());
        bottom = static_cast<int>(std::upper_bound(shown_.begin(), shown_.end(), bottom) - shown_.begin()) - 1;
        if (top > bottom)
            return;
    }
    emit dataChanged(index(top, left), index(bottom, right), {Qt::DisplayRole, Qt::EditRole});
    // The horizontal header takes its labels from table row 0, so a change there must repaint it
    // as well.
    if (tableRow(top) == 0 && table_.fixedRows() > 0)
        emit headerDataChanged(Qt::Horizontal, left, right);
}

void GridModel::aboutToReset()
{
    if (!replacing_)
        beginResetModel();
}

void GridModel::reset()
{
    const bool dropped = dropFilter();
    // Ends the reset begun in aboutToReset(); inside replaceTable() that function began none, and
    // the outer reset is still open.
    if (!replacing_)
        endResetModel();
    if (dropped)
        emit filterDropped();
}

// Only clears the state and reports whether a filter was on, so callers can emit filterDropped()
// after their own reset has ended.
bool GridModel::dropFilter()
{
    const bool dropped = filtered_;
    filtered_ = false;
    shown_ = {};
    filteredColumns_.clear();
    return dropped;
}

void GridModel::fixedRowsChanged()
{
    if (replacing_)
        return;
    // Passing the same list through showAgain() puts row 0 in front if the label row has just been
    // turned on. Turning it off does not take row 0 out of the list.
    if (filtered_)
        showAgain(std::move(shown_));
    emit labelRowChanged();
}

void GridModel::currentChanged()
{
    if (!replacing_)
        emit currentMoved();
}

void GridModel::columnWidthsChanged()
{
    if (!replacing_)
        emit widthsChanged();
}
