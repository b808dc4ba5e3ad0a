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
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionHeader>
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

// The background of a cell that holds a match of Find's text: light enough
// for black text, and apart from both line colours and the selection.
const QColor FoundBackground(255, 226, 110);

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
        } else if (grid_->highlight_ &&
                   grid_->highlight_->firstIn(
                       grid_->model_->table().cell(index.column(), grid_->model_->tableRow(index.row())))) {
            // Every match on screen, as a browser marks what it found.
            background = FoundBackground;
            ink = Qt::black;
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
    void mousePressEvent(QMouseEvent* event) override
    {
        pressedLabel_ = labelAt(event->position().toPoint());
        if (pressedLabel_ < 0)
            QHeaderView::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (pressedLabel_ < 0) {
            QHeaderView::mouseReleaseEvent(event);
            return;
        }
        const int col = labelAt(event->position().toPoint());
        const bool same = col == pressedLabel_;
        pressedLabel_ = -1;
        if (same)
            emit grid_->labelClicked(col);
    }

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
    // The column whose label is at `at`, or -1: outside the label row, and
    // at the edges where a drag resizes the column.
    int labelAt(const QPoint& at) const
    {
        if (grid_->model_->table().fixedRows() == 0)
            return -1;
        const int col = logicalIndexAt(at.x());
        if (col < 0 || at.y() < (grid_->columnNames_ ? rowPitch(font()) : 0))
            return -1;
        const int left = sectionViewportPosition(col);
        const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
        if (at.x() < left + margin || at.x() >= left + sectionSize(col) - margin)
            return -1;
        return col;
    }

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
    int pressedLabel_ = -1;
};

// On the left, when shown: the row numbers, painted for the rows on screen
// from the grid's model. It is given a model of its own with no rows, so it
// keeps no section; a click or a drag on a number selects rows as a header
// does, through the signals QTableView listens to.
class RowNumberHeader : public QHeaderView {
public:
    explicit RowNumberHeader(StringGrid* grid) : QHeaderView(Qt::Vertical, grid), grid_(grid)
    {
        setModel(new QStringListModel(this));
        setSectionsClickable(true);
        setHighlightSections(false);
    }

    QSize sizeHint() const override
    {
        // As wide as the number of the last row needs; the numbers of a
        // filtered table come in the table's order, so it is the widest.
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.text = numberOf(std::max(grid_->model_->rowCount() - 1, 0));
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(viewport());
        const int pitch = grid_->pitch();
        const int top = grid_->topRow();
        const int last = std::min(grid_->model_->rowCount() - 1, top + event->rect().bottom() / pitch);
        for (int row = top + std::max(event->rect().top(), 0) / pitch; row <= last; ++row) {
            QStyleOptionHeader option;
            initStyleOption(&option);
            option.rect = QRect(0, (row - top) * pitch, viewport()->width(), pitch);
            option.section = row;
            option.text = numberOf(row);
            option.textAlignment = defaultAlignment();
            option.position = QStyleOptionHeader::Middle;
            // The numbers of the selected rows stand out, as a header's
            // highlighted sections do: bold where the selection meets the
            // row, pressed where it holds the whole row.
            const QItemSelectionModel* selection = grid_->selectionModel();
            const bool met = selection->rowIntersectsSelection(row, QModelIndex());
            if (met)
                option.state |= QStyle::State_On;
            if (selection->isRowSelected(row, QModelIndex()))
                option.state |= QStyle::State_Sunken;
            QFont font = this->font();
            font.setBold(met);
            painter.setFont(font);
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        pressed_ = grid_->rowAt(event->position().toPoint().y());
        if (event->button() == Qt::LeftButton && pressed_ >= 0)
            emit sectionPressed(pressed_);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const int row = grid_->rowAt(event->position().toPoint().y());
        if ((event->buttons() & Qt::LeftButton) && row >= 0 && row != pressed_) {
            pressed_ = row;
            emit sectionEntered(row);
        }
    }

    void mouseReleaseEvent(QMouseEvent*) override { pressed_ = -1; }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

private:
    QString numberOf(int row) const
    {
        return grid_->model_->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
    }

    StringGrid* grid_;
    int pressed_ = -1;
};

StringGrid::StringGrid(GridModel* model, QWidget* parent) : QTableView(parent), model_(model)
{
    setModel(model);
    setItemDelegate(new GridDelegate(this));
    setHorizontalHeader(new LabelRowHeader(this));
    // After setModel, which would give it the grid's rows.
    setVerticalHeader(new RowNumberHeader(this));
    // QTableView selects a column from the rows its vertical header holds.
    disconnect(horizontalHeader(), SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    disconnect(horizontalHeader(), SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this,
            [this](int column) { selectColumns(column, true); });
    connect(horizontalHeader(), &QHeaderView::sectionEntered, this,
            [this](int column) { selectColumns(column, false); });
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(CellTable::DefaultColWidth);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(0);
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
    connect(model_, &QAbstractItemModel::modelReset, this, &StringGrid::followRowCount);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &StringGrid::followRowCount);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &StringGrid::followRowCount);
    connect(model_, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation orientation) {
        if (orientation == Qt::Vertical)
            followRowCount();
    });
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

void StringGrid::setHighlight(std::optional<CellPattern> pattern)
{
    highlight_ = std::move(pattern);
    viewport()->update();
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
    fitRowsToFont();
    horizontalHeader()->setVisible(label || columnNames_);
    horizontalHeader()->viewport()->update();
    followRowCount();
}

void StringGrid::followRowCount()
{
    updateGeometries();
    viewport()->update();
    verticalHeader()->viewport()->update();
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
    if (verticalHeader()->isVisible())
        verticalHeader()->viewport()->update();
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

int StringGrid::pitch() const { return verticalHeader()->defaultSectionSize(); }

int StringGrid::firstRow() const { return model_->table().fixedRows(); }

int StringGrid::topRow() const { return firstRow() + verticalScrollBar()->value(); }

int StringGrid::rowsOnScreen() const { return std::max(viewport()->height() / pitch(), 1); }

bool StringGrid::isRowHidden(int row) const { return row >= 0 && row < firstRow(); }

int StringGrid::rowHeight(int row) const
{
    return row < 0 || row >= model_->rowCount() || isRowHidden(row) ? 0 : pitch();
}

int StringGrid::rowViewportPosition(int row) const
{
    return row < 0 || row >= model_->rowCount() || isRowHidden(row) ? -1 : (row - topRow()) * pitch();
}

int StringGrid::rowAt(int y) const
{
    const int step = pitch();
    // Rounded down, also above the viewport.
    const long long row = topRow() + (y >= 0 ? y / step : -((-y + step - 1) / step));
    return row >= firstRow() && row < model_->rowCount() ? static_cast<int>(row) : -1;
}

QRect StringGrid::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model_ || isIndexHidden(index))
        return {};
    // The line on the right and below belongs to the cell's pitch, not to it.
    const int line = showGrid() ? 1 : 0;
    return {columnViewportPosition(index.column()), rowViewportPosition(index.row()),
            columnWidth(index.column()) - line, pitch() - line};
}

QModelIndex StringGrid::indexAt(const QPoint& point) const
{
    const int row = rowAt(point.y());
    const int col = columnAt(point.x());
    return row < 0 || col < 0 ? QModelIndex() : model_->index(row, col);
}

bool StringGrid::isIndexHidden(const QModelIndex& index) const
{
    return isRowHidden(index.row()) || isColumnHidden(index.column());
}

int StringGrid::verticalOffset() const { return (topRow() - firstRow()) * pitch(); }

void StringGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model_ || isIndexHidden(index))
        return;
    const int row = index.row();
    const int top = topRow();
    const int shown = rowsOnScreen();
    int wanted = top;
    switch (hint) {
    case PositionAtTop:
        wanted = row;
        break;
    case PositionAtBottom:
        wanted = row - shown + 1;
        break;
    case PositionAtCenter:
        wanted = row - shown / 2;
        break;
    case EnsureVisible:
        if (row < top)
            wanted = row;
        else if (row >= top + shown)
            wanted = row - shown + 1;
        break;
    }
    verticalScrollBar()->setValue(wanted - firstRow());

    // Columns scroll by pixels: the cell's left edge shown first.
    const int left = horizontalHeader()->sectionPosition(index.column());
    const int width = columnWidth(index.column());
    const int offset = horizontalHeader()->offset();
    const int room = viewport()->width();
    if (hint == PositionAtCenter)
        horizontalScrollBar()->setValue(left + width / 2 - room / 2);
    else if (left < offset)
        horizontalScrollBar()->setValue(left);
    else if (left + width > offset + room)
        horizontalScrollBar()->setValue(std::min(left, left + width - room));
}

void StringGrid::selectColumns(int column, bool anchor)
{
    // As QTableView does: the current cell goes to the column's row at the
    // top of the screen, and a drag or Shift selects from the anchor on.
    if (column < 0 || column >= model_->columnCount() || topRow() >= model_->rowCount())
        return;
    const QModelIndex index = model_->index(topRow(), column);
    const QItemSelectionModel::SelectionFlags command = selectionCommand(index);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (anchor && !(command & QItemSelectionModel::Current))
        columnAnchor_ = column;
    const int from = std::clamp(columnAnchor_, 0, model_->columnCount() - 1);
    selectionModel()->select(QItemSelection(model_->index(index.row(), std::min(from, column)),
                                            model_->index(index.row(), std::max(from, column))),
                             command | QItemSelectionModel::Columns);
}

QModelIndex StringGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const int first = firstRow();
    const int bottom = model_->rowCount() - 1;
    const int right = model_->columnCount() - 1;
    if (bottom < first || right < 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model_->index(first, 0);
    int row = std::clamp(current.row(), first, bottom);
    int col = std::min(current.column(), right);
    if (isRightToLeft() && cursorAction == MoveLeft)
        cursorAction = MoveRight;
    else if (isRightToLeft() && cursorAction == MoveRight)
        cursorAction = MoveLeft;
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (cursorAction) {
    case MoveUp:
        row = std::max(row - 1, first);
        break;
    case MoveDown:
        row = std::min(row + 1, bottom);
        break;
    case MoveLeft:
        col = std::max(col - 1, 0);
        break;
    case MoveRight:
        col = std::min(col + 1, right);
        break;
    case MoveHome:
        col = 0;
        if (ctrl)
            row = first;
        break;
    case MoveEnd:
        col = right;
        if (ctrl)
            row = bottom;
        break;
    case MovePageUp:
        row = std::max(row - rowsOnScreen(), first);
        break;
    case MovePageDown:
        row = std::min(row + rowsOnScreen(), bottom);
        break;
    // Tab and Shift+Tab go on in the next or the previous row, round the table.
    case MoveNext:
        if (col < right) {
            ++col;
        } else {
            col = 0;
            row = row < bottom ? row + 1 : first;
        }
        break;
    case MovePrevious:
        if (col > 0) {
            --col;
        } else {
            col = right;
            row = row > first ? row - 1 : bottom;
        }
        break;
    }
    return model_->index(row, col);
}

void StringGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const QRect area = rect.normalized();
    const QModelIndex from = indexAt(area.topLeft());
    const QModelIndex to = indexAt(area.bottomRight());
    if (!from.isValid() || !to.isValid())
        return;
    selectionModel()->select(QItemSelection(model_->index(std::min(from.row(), to.row()),
                                                          std::min(from.column(), to.column())),
                                            model_->index(std::max(from.row(), to.row()),
                                                          std::max(from.column(), to.column()))),
                             command);
}

QRegion StringGrid::visualRegionForSelection(const QItemSelection& selection) const
{
    // Only what lies on screen: a selected column spans every row.
    const int top = topRow();
    const int last = top + rowsOnScreen();
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        const int from = std::max({range.top(), top, firstRow()});
        const int to = std::min(range.bottom(), last);
        if (from > to)
            continue;
        const int left = columnViewportPosition(range.left());
        const int rightEdge = columnViewportPosition(range.right()) + columnWidth(range.right());
        region += QRect(left, (from - top) * pitch(), rightEdge - left, (to - from + 1) * pitch());
    }
    return region;
}

int StringGrid::sizeHintForColumn(int column) const
{
    // The rows on screen, as QTableView measures them.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int last = std::min(model_->rowCount() - 1, topRow() + rowsOnScreen());
    int width = 0;
    for (int row = topRow(); row <= last; ++row)
        width = std::max(width, itemDelegate()->sizeHint(option, model_->index(row, column)).width());
    return showGrid() ? width + 1 : width;
}

void StringGrid::updateGeometries()
{
    // QTableView lays out the headers and the horizontal scroll bar; the
    // vertical one it would empty, as its header has no rows. Its value
    // stays, so the view neither jumps nor scrolls back and forth.
    QScrollBar* bar = verticalScrollBar();
    const int value = bar->value();
    {
        const QSignalBlocker quiet(bar);
        QTableView::updateGeometries();
    }
    const int page = rowsOnScreen();
    bar->setRange(0, std::max(model_->rowCount() - firstRow() - page, 0));
    bar->setPageStep(page);
    bar->setSingleStep(1);
    bar->setValue(value);
    // QTableView reckons with a viewport as wide as the whole area while
    // no rows of its own are taller than it.
    const int room = viewport()->width();
    horizontalScrollBar()->setPageStep(room);
    horizontalScrollBar()->setRange(0, std::max(horizontalHeader()->length() - room, 0));
    updateEditorGeometries();
}

void StringGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, 0);
    if (dy != 0) {
        // The scroll bar counts rows; an open editor moves with its cell.
        viewport()->scroll(0, dy * pitch());
        verticalHeader()->viewport()->update();
    }
}

void StringGrid::paintEvent(QPaintEvent* event)
{
    const int step = pitch();
    const int top = topRow();
    const int cols = model_->columnCount();
    const int rows = model_->rowCount();
    if (cols == 0 || top >= rows)
        return;
    // Cells and lines stop where the table does.
    QRect area = event->rect();
    area.setRight(std::min(area.right(), columnViewportPosition(cols - 1) + columnWidth(cols - 1) - 1));
    area.setBottom(std::min(area.bottom(), (rows - top) * step - 1));
    if (area.isEmpty())
        return;
    const int firstShown = top + std::max(area.top(), 0) / step;
    const int lastShown = top + area.bottom() / step;
    const int leftCol = std::max(columnAt(area.left()), 0);
    const int rightCol = columnAt(area.right()) < 0 ? cols - 1 : columnAt(area.right());

    QStyleOptionViewItem base;
    initViewItemOption(&base);
    QPainter painter(viewport());
    const QModelIndex current = currentIndex();
    const bool focus = hasFocus() || viewport()->hasFocus();
    const int line = showGrid() ? 1 : 0;
    for (int row = firstShown; row <= lastShown; ++row) {
        const int y = (row - top) * step;
        for (int col = leftCol; col <= rightCol; ++col) {
            if (isColumnHidden(col))
                continue;
            const QModelIndex index = model_->index(row, col);
            QStyleOptionViewItem option = base;
            option.rect = QRect(columnViewportPosition(col), y, columnWidth(col) - line, step - line);
            if (selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (focus && index == current)
                option.state |= QStyle::State_HasFocus;
            itemDelegate()->paint(&painter, option, index);
        }
    }
    if (!showGrid())
        return;
    painter.setPen(QPen(gridLineColor(), 1, gridStyle()));
    for (int row = firstShown; row <= lastShown; ++row) {
        const int y = (row - top + 1) * step - 1;
        painter.drawLine(area.left(), y, area.right(), y);
    }
    for (int col = leftCol; col <= rightCol; ++col) {
        if (isColumnHidden(col))
            continue;
        const int x = columnViewportPosition(col) + columnWidth(col) - 1;
        painter.drawLine(x, area.top(), x, area.bottom());
    }
}
