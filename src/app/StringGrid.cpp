#include "StringGrid.h"

#include "ColorValues.h"
#include "DialogLanguage.h"
#include "GridModel.h"
#include "settings/ColorNames.h"
#include "text/DisplayText.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace {
// What a cell `width` pixels wide can show of its one line. Layout costs in
// proportion to the text (some 70 ms for ShownTextLimit characters, against
// a fraction of one for a few hundred), and every character but marks and
// joiners takes half a pixel or more, so the rest would only be clipped.
QString visiblePart(const QString& text, int width)
{
    qsizetype most = 2 * static_cast<qsizetype>(std::max(width, 0)) + 64;
    if (text.size() <= most)
        return text;
    if (text.at(most - 1).isHighSurrogate())
        --most;
    return text.left(most);
}

// Paints one cell: the row's parity colour, the text one line at +2,+2
// clipped to the cell, a frame in the background colour just inside.
//
// The frame goes first: drawn over the text it would cut off the lowest
// pixels of descenders and underscores, which reach the cell's last line.
void paintCell(QPainter* painter, const QRect& rect, const QString& text, const QColor& background,
               const QColor& foreground)
{
    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect, background);
    painter->setPen(background);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->setPen(foreground);
    painter->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      visiblePart(text, rect.width()));
    painter->restore();
}

// A cell is 15 pixels high at the original 11-pixel font and grows with the
// font: a whole line fits below the 2-pixel inset, and so does the lowest ink
// of the deepest glyphs, whose edge pixels can reach one row past the
// rounded descent. The line between the rows comes on top, as in the
// original's row pitch.
int rowPitch(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int deepest = metrics.boundingRect(QStringLiteral("gjpqy_\u00e7")).bottom();
    const int cell =
        std::max({CellTable::RowHeight, 2 + metrics.lineSpacing(), 2 + metrics.ascent() + deepest + 1});
    return cell + 1;
}
} // namespace

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(StringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A block of several cells is drawn in the highlight colours over the
        // line colours, all but the current cell, which is framed instead.
        const GridRect sel = grid_->model_->table().selection();
        const bool block = sel.left != sel.right || sel.top != sel.bottom;
        const bool current = index == grid_->currentIndex();
        QColor background = toQColor(index.row() % 2 == 0 ? grid_->line1_ : grid_->line2_);
        QColor ink = toQColor(grid_->font_);
        if (block && !current && (option.state & QStyle::State_Selected)) {
            const QPalette::ColorGroup group =
                option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
            background = option.palette.color(group, QPalette::Highlight);
            ink = option.palette.color(group, QPalette::HighlightedText);
        }
        paintCell(painter, option.rect, index.data(Qt::DisplayRole).toString(), background, ink);
        if (block && current) {
            painter->save();
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
            painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
            painter->restore();
        } else if (option.state & QStyle::State_HasFocus) {
            painter->save();
            QPen pen(Qt::black, 1, Qt::DotLine);
            painter->setPen(pen);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Qt's default of 32767 characters would cut a longer cell that the
        // user only opened and closed again.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(static_cast<int>(ShownTextLimit));
        grid_->watchEditor(editor, index);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        QStyledItemDelegate::setEditorData(editor, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            return;
        // A cell longer than the editor holds is only shown there, so no
        // keystroke can store its start in its place; also when it grows
        // that long with the editor open (a paste).
        const bool editable = grid_->model_->editableInPlace(index);
        if (line->isReadOnly() == !editable)
            return;
        line->setReadOnly(!editable);
        line->setToolTip(editable ? QString() : dialogTexts()[TextKey::LongCell]);
        if (!editable)
            QToolTip::showText(line->mapToGlobal(QPoint(0, line->height())), line->toolTip(), line);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The editor stays open while another window is active (the find
        // dialog, which opens it on a match), and has the focus again when
        // the window comes back.
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
            return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    StringGrid* grid_;
};

// On top of the grid: the column names (when shown) and, below them, row 0
// as a label row, frozen on top, button-face background, text black or
// white as that face needs.
class LabelRowHeader : public QHeaderView {
public:
    explicit LabelRowHeader(StringGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
    }

    // The band of the column names, empty when they are not shown.
    QRect namesBand(const QRect& section) const
    {
        return grid_->columnNames_ ? QRect(section.left(), section.top(), section.width(), rowPitch(font()))
                                   : QRect();
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // A column the filter has a condition on carries a mark in its top band.
        const bool filtered = model()->headerData(logicalIndex, Qt::Horizontal, GridModel::FilteredRole).toBool();
        const QString mark = filtered ? QStringLiteral("\u25BE") : QString();
        const QRect names = namesBand(rect);
        if (!names.isEmpty())
            paintBand(painter, names, QString::fromStdString(columnName(logicalIndex)) + mark, Qt::AlignHCenter);
        const QRect label = rect.adjusted(0, names.height(), 0, 0);
        if (label.height() > 0) {
            QString text = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
            paintBand(painter, label, names.isEmpty() && filtered ? mark + text : text, Qt::AlignLeft);
        }
    }

    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        // What fitting a column to its contents makes room for: its name and
        // its label, beside the cells below.
        const QFontMetrics metrics(font());
        int width = 0;
        if (grid_->columnNames_)
            width = metrics.horizontalAdvance(QString::fromStdString(columnName(logicalIndex))) + 8;
        if (grid_->model_->table().fixedRows() > 0)
            width = std::max(
                width, metrics.horizontalAdvance(
                           model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString()) +
                           5);
        return {width, 0};
    }

private:
    void paintBand(QPainter* painter, const QRect& rect, const QString& text, Qt::Alignment align) const
    {
        // The cell leaves its right and bottom pixel to the grid's lines, as
        // the cells below it do. Whatever the font colour, the text is black
        // or white, as the palette's button face needs.
        const QColor face = toQColor(clBtnFace);
        if (align == Qt::AlignLeft) {
            paintCell(painter, rect.adjusted(0, 0, -1, -1), text, face, inkOn(face));
        } else {
            painter->save();
            painter->fillRect(rect.adjusted(0, 0, -1, -1), face);
            painter->setPen(inkOn(face));
            painter->drawText(rect.adjusted(0, 0, -1, -1), Qt::AlignCenter | Qt::TextSingleLine, text);
            painter->restore();
        }
        painter->save();
        painter->setPen(grid_->gridLineColor());
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->restore();
    }

private:
    StringGrid* grid_;
};

StringGrid::StringGrid(GridModel* model, QWidget* parent) : QTableView(parent), model_(model)
{
    setModel(model);
    setItemDelegate(new GridDelegate(this));
    setHorizontalHeader(new LabelRowHeader(this));
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(CellTable::DefaultColWidth);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitRowsToFont();
    setGridStyle(Qt::SolidLine);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setMouseTracking(true);

    connect(model_, &GridModel::currentMoved, this, &StringGrid::followTable);
    connect(model_, &GridModel::labelRowChanged, this, &StringGrid::followLabelRow);
    connect(model_, &GridModel::widthsChanged, this, &StringGrid::followWidths);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        followLabelRow();
        followWidths();
        followTable();
    });
    connect(model_, &QAbstractItemModel::columnsInserted, this, &StringGrid::followWidths);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &StringGrid::followTable);
    connect(model_, &QAbstractItemModel::columnsRemoved, this, &StringGrid::followTable);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        if (!syncing_)
            model_->table().setColWidth(col, size);
    });
    followWidths();
    followTable();
}

void StringGrid::fitRowsToFont()
{
    const int pitch = rowPitch(font());
    // Setting it walks every row, also when it stays: a reset of a million
    // rows (an open) would pay for that before the grid can paint.
    if (verticalHeader()->defaultSectionSize() != pitch)
        verticalHeader()->setDefaultSectionSize(pitch);
    const int bands = (columnNames_ ? 1 : 0) + (model_->table().fixedRows() > 0 ? 1 : 0);
    horizontalHeader()->setFixedHeight(pitch * std::max(bands, 1));
    // The view places its cells below the header only when it lays itself
    // out (a resize, the header shown or hidden): a header grown while shown
    // would cover the first rows until then.
    updateGeometries();
}

void StringGrid::setHeadersShown(bool rowNumbers, bool columnNames)
{
    columnNames_ = columnNames;
    verticalHeader()->setVisible(rowNumbers);
    // A click on a name selects its column; the label row alone takes none.
    horizontalHeader()->setSectionsClickable(columnNames);
    followLabelRow();
}

void StringGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowsToFont();
}

void StringGrid::setColors(std::uint32_t line1, std::uint32_t line2, std::uint32_t font)
{
    line1_ = line1;
    line2_ = line2;
    font_ = font;
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

QColor StringGrid::gridLineColor() const
{
    // Asked the way the view asks for its own lines.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int hint = style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this);
    return QColor::fromRgba(static_cast<QRgb>(hint));
}

void StringGrid::followTable()
{
    if (syncing_)
        return;
    const CellTable& table = model_->table();
    GridCoord cur = table.current();
    GridRect sel = table.selection();
    QModelIndex curIndex = model_->index(model_->modelRow(cur.row), cur.col);
    QItemSelection wanted(model_->index(model_->modelRow(sel.top), sel.left),
                          model_->index(model_->modelRow(sel.bottom), sel.right));
    if (curIndex == currentIndex() && selectionModel()->selection() == wanted)
        return;
    syncing_ = true;
    selectionModel()->setCurrentIndex(curIndex, QItemSelectionModel::NoUpdate);
    selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
    emit currentCellChanged();
}

void StringGrid::followLabelRow()
{
    bool label = model_->table().fixedRows() > 0;
    setRowHidden(0, label);
    fitRowsToFont();
    horizontalHeader()->setVisible(label || columnNames_);
    horizontalHeader()->viewport()->update();
}

void StringGrid::followWidths()
{
    syncing_ = true;
    const CellTable& table = model_->table();
    for (int c = 0; c < table.colCount(); ++c)
        if (horizontalHeader()->sectionSize(c) != table.colWidth(c))
            horizontalHeader()->resizeSection(c, table.colWidth(c));
    syncing_ = false;
}

void StringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    reportToTable();
}

void StringGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    reportToTable();
}

void StringGrid::reportToTable()
{
    QModelIndex current = currentIndex();
    if (syncing_ || !current.isValid())
        return;
    CellTable& table = model_->table();
    syncing_ = true;
    table.setCurrent(current.column(), model_->tableRow(current.row()));
    // The table keeps one rectangle: the selected range holding the current
    // cell. Under a filter it spans the hidden rows between the shown ones.
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (range.contains(current)) {
            table.setSelection({range.left(), model_->tableRow(range.top()), range.right(),
                                model_->tableRow(range.bottom())});
            break;
        }
    }
    syncing_ = false;
    emit currentCellChanged();
}

void StringGrid::watchEditor(QWidget* editor, const QModelIndex& index)
{
    editor_ = qobject_cast<QLineEdit*>(editor);
    edited_ = index;
    editor->installEventFilter(this);
    // Every keystroke reaches the cell at once, so a command run while the
    // editor is open (Save, Export, Search Online) sees what was typed.
    if (editor_)
        connect(editor_, &QLineEdit::textEdited, this, &StringGrid::storeTyping);
}

void StringGrid::storeTyping()
{
    // A character the document's encoding cannot hold waits for the end of
    // the edit: a question now would take the keys typed next, and the Enter
    // meant for the cell would answer it.
    QLineEdit* editor = cellEditor();
    if (editor && model_->table().encoding().encode(editor->text()))
        commitCellEditor();
}

QLineEdit* StringGrid::cellEditor() const
{
    // Not state(): Qt leaves the editing state when any row or column is
    // removed, although the editor stays open. A closed editor is hidden at
    // once and deleted later.
    return editor_ && !editor_->isHidden() ? editor_.data() : nullptr;
}

void StringGrid::commitCellEditor()
{
    QLineEdit* editor = cellEditor();
    if (!editor)
        return;
    // A changed cell comes back into its editor and would move the caret.
    int cursor = editor->cursorPosition();
    int start = editor->selectionStart();
    int length = static_cast<int>(editor->selectedText().size());
    commitData(editor);
    if (length == 0)
        editor->setCursorPosition(cursor);
    else if (cursor == start)
        editor->setSelection(start + length, -length);
    else
        editor->setSelection(start, length);
}

void StringGrid::closeCellEditor()
{
    if (QLineEdit* editor = cellEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void StringGrid::commitData(QWidget* editor)
{
    // The question about the encoding takes the focus from the editor and
    // may bring another commit of it; the first one decides.
    if (committing_)
        return;
    committing_ = true;
    QTableView::commitData(editor);
    committing_ = false;
    // The text was not stored (the user kept the document's encoding): the
    // edit ends as with Escape, and the editor shows the cell as it is.
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || !edited_.isValid())
        return;
    const QString stored = model_->data(edited_, Qt::EditRole).toString();
    if (line->text() != stored) {
        emit cellEditCancelled();
        line->setText(model_->data(edited_, Qt::EditRole).toString());
    }
}

void StringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Escape: what was typed goes, and with it any mark of a change.
    if (hint == QAbstractItemDelegate::RevertModelCache && editor == editor_.data())
        emit cellEditCancelled();
    QTableView::closeEditor(editor, hint);
    emit cellEditorClosed();
}

QVariant StringGrid::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Qt gives the cell in the coordinates of the viewport, which lies below
    // the label row and the column names.
    if (query == Qt::ImCursorRectangle)
        return visualRect(currentIndex()).translated(viewport()->pos());
    return QTableView::inputMethodQuery(query);
}

QItemSelectionModel::SelectionFlags StringGrid::selectionCommand(const QModelIndex& index,
                                                                 const QEvent* event) const
{
    // Ctrl+Shift+End and the like extend the block as with Shift alone, as
    // in spreadsheets; Qt would move the current cell and drop the block.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if ((key->modifiers() & both) == both)
                return QItemSelectionModel::SelectCurrent;
            break;
        default:
            break;
        }
    }
    return QTableView::selectionCommand(index, event);
}

bool StringGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the editor also sends events while it is being
    // destroyed, when it is no longer a line edit to compare with.
    if (event->type() == QEvent::ShortcutOverride && watched == editor_) {
        // Menu shortcuts act before the focused control sees the key, also
        // in the editor, which would otherwise claim Ctrl+C, Ctrl+V,
        // Shift+Insert and the like for itself.
        auto* key = static_cast<QKeyEvent*>(event);
        QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        const QList<QAction*> actions = window()->findChildren<QAction*>();
        for (QAction* action : actions) {
            // A shortcut of the grid alone (Delete) leaves the editor its key.
            if (action->isEnabled() && action->shortcutContext() != Qt::WidgetShortcut &&
                action->shortcuts().contains(pressed)) {
                event->ignore();
                return true;
            }
        }
    }
    return QTableView::eventFilter(watched, event);
}
