#include "GridModel.h"

#include "text/DisplayText.h"

#include <QScopeGuard>
#include <QTextDocument>

GridModel::GridModel(CellTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table)
{
    table_.setListener(this);
}

GridModel::~GridModel() { table_.setListener(nullptr); }

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : table_.rowCount(); }

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table_.colCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const std::string_view stored = table_.cell(index.column(), index.row());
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
    return boundedText(table_.cell(index.column(), index.row()), table_.encoding()).whole;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (table_.fixedRows() == 0)
        return {};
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
    // An editor closed without a change must not rewrite the bytes: a byte
    // that the encoding leaves undefined would otherwise come back converted,
    // and a cell longer than the editor holds would be cut to its start.
    const BoundedText shown = boundedText(table_.cell(index.column(), index.row()), table_.encoding());
    if (text == shown.text)
        return true;
    std::optional<std::string> bytes = storer_ ? storer_(text) : table_.encoding().encode(text);
    if (!bytes)
        return false;
    emit aboutToEditCell(index.column(), index.row());
    table_.setCell(index.column(), index.row(), *bytes);
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.row() < table_.fixedRows())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void GridModel::replaceTable(const std::function<void()>& change)
{
    beginResetModel();
    replacing_ = true;
    // Also when the change fails half way: the views then show what it left.
    const auto end = qScopeGuard([this] {
        replacing_ = false;
        endResetModel();
    });
    change();
}

void GridModel::countsAboutToChange(int newCols, int newRows)
{
    if (replacing_)
        return;
    oldCols_ = table_.colCount();
    oldRows_ = table_.rowCount();
    newCols_ = newCols;
    newRows_ = newRows;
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
    if (replacing_)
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
    emit dataChanged(index(top, left), index(bottom, right), {Qt::DisplayRole, Qt::EditRole});
    if (top == 0 && table_.fixedRows() > 0)
        emit headerDataChanged(Qt::Horizontal, left, right);
}

void GridModel::aboutToReset()
{
    if (!replacing_)
        beginResetModel();
}

void GridModel::reset()
{
    if (!replacing_)
        endResetModel();
}

void GridModel::fixedRowsChanged()
{
    if (!replacing_)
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
