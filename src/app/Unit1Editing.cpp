#include "Unit1.h"

#include "GridModel.h"

#include "FindDialog.h"
#include "LongWork.h"
#include "MessageBoxes.h"
#include "ReplaceDialog.h"
#include "SortDialog.h"
#include "StringGrid.h"
#include "table/FindCells.h"
#include "table/GridSort.h"

#include <QAction>
#include <QGuiApplication>
#include <QClipboard>
#include <QMimeData>
#include <QToolButton>

void TForm1::connectEditing()
{
    FindDialog1 = new FindDialog(this);
    FindDialog1->setObjectName(QStringLiteral("FindDialog1"));
    connect(FindDialog1, &FindDialog::find, this, command(CellEditor::Commit, &TForm1::FindDialog1Find));
    // F3 and Shift+F3 act in the find dialog too.
    FindDialog1->addActions({FindNext1, FindPrevious1});
    ReplaceDialog1 = new ReplaceDialog(this);
    ReplaceDialog1->setObjectName(QStringLiteral("ReplaceDialog1"));
    // A replacement acts on the cells as the table holds them, the edit in
    // place ended.
    connect(ReplaceDialog1, &ReplaceDialog::find, this,
            command(CellEditor::Commit, &TForm1::ReplaceDialog1Find));
    connect(ReplaceDialog1, &ReplaceDialog::replace, this,
            command(CellEditor::Close, &TForm1::ReplaceDialog1Replace));
    connect(ReplaceDialog1, &ReplaceDialog::replaceAll, this,
            command(CellEditor::Close, &TForm1::ReplaceDialog1ReplaceAll));
    // A click on the label row sorts the table as it is, the edit in place
    // written first.
    connect(StringGrid1, &StringGrid::labelClicked, this,
            command(CellEditor::Commit, &TForm1::StringGrid1LabelClick));
    // An edit given up leaves no step and no mark of a change.
    connect(StringGrid1, &StringGrid::cellEditCancelled, this, [this] { document_.history().cancelTyping(); });
}

void TForm1::Add1Click() { document_.history().setColCount(document_.table().colCount() + 1); }

void TForm1::Remove1Click() { document_.history().setColCount(document_.table().colCount() - 1); }

void TForm1::Add2Click()
{
    document_.history().setRowCount(document_.table().rowCount() + 1);
    Resized();
}

void TForm1::Remove2Click()
{
    // Under a filter the last row shown goes: a hidden one is never lost.
    if (filtered()) {
        const std::vector<int>& shown = model_->shownRows();
        if (!shown.empty() && shown.back() >= document_.table().fixedRows())
            document_.history().deleteRows(shown.back(), 1);
    } else {
        document_.history().setRowCount(document_.table().rowCount() - 1);
    }
    Resized();
}

bool TForm1::gridIsActiveControl() const
{
    // The window's focus widget, kept also while another window is active.
    QWidget* active = focusWidget();
    return active && (active == StringGrid1 || StringGrid1->isAncestorOf(active));
}

void TForm1::DeleteSelected1Click()
{
    if (!gridIsActiveControl() || !currentRowShown())
        return;
    // A table of two rows or fewer keeps its rows: the current one is emptied.
    document_.history().deleteRow(document_.table().current().row);
}

void TForm1::Copy1Click() { copyBlock(); }

void TForm1::Paste1Click()
{
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    if (!clip || !clip->hasText() || pasteBlock())
        return;
    // Whole: line breaks and delimiters stay inside the one cell, and so do
    // the tabs of a cell copied here.
    GridCoord cur = document_.table().current();
    if (!currentRowShown())
        return;
    if (std::optional<std::string> bytes = storedText(clip->text()))
        document_.history().setCell(cur.col, cur.row, *bytes);
}

void TForm1::sortClick() { sortRows(false, TableCommand::Sort, TextKey::Sort); }

void TForm1::SortDescending1Click() { sortRows(true, TableCommand::SortDescending, TextKey::SortDescending); }

void TForm1::NumbersByValue1Click() { NumbersByValue1->setChecked(!NumbersByValue1->isChecked()); }

void TForm1::sortRows(bool descending, TableCommand command, TextKey caption)
{
    labelSortColumn_ = -1;
    sortRows({{document_.table().current().col, {descending, NumbersByValue1->isChecked()}}}, command, caption);
}

bool TForm1::sortRows(const std::vector<SortKey>& keys, TableCommand command, TextKey caption)
{
    std::vector<int> order;
    bool sorted = runLongWork(this, withoutAmpersands(texts_[caption]), [&](WorkProgress& progress) {
        order = sortedRowOrder(document_.table(), keys, progress);
    });
    if (!sorted)
        return false;
    // A sort by one key is kept as the sort it was, so that the journal can
    // make it again; one by several keys as the order it gave.
    document_.history().reorderRows(document_.table().fixedRows(), std::move(order), command,
                                    keys.size() == 1 ? std::optional(SortRequest{keys[0].column, keys[0].options})
                                                     : std::nullopt);
    // The rows shown moved with the sort; the filter is read again on them.
    if (filtered())
        applyFilter(filter_);
    return true;
}

void TForm1::SortRows1Click()
{
    const CellTable& table = document_.table();
    QStringList columns;
    for (int c = 0; c < table.colCount(); ++c)
        columns << columnCaption(c);
    SortDialog dialog(columns, {table.current().col, {false, NumbersByValue1->isChecked()}}, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    labelSortColumn_ = -1;
    sortRows(dialog.keys(), TableCommand::SortByColumns, TextKey::SortByColumns);
}

void TForm1::StringGrid1LabelClick(int col)
{
    const bool descending = col == labelSortColumn_ && !labelSortDescending_;
    // A cancelled sort leaves the next click's direction as it was.
    if (!sortRows({{col, {descending, NumbersByValue1->isChecked()}}},
                  descending ? TableCommand::SortDescending : TableCommand::Sort,
                  descending ? TextKey::SortDescending : TextKey::Sort))
        return;
    labelSortColumn_ = col;
    labelSortDescending_ = descending;
}

void TForm1::Find1Click() { FindDialog1->showForSearch(); }

void TForm1::showMatch(const GridCoord& cell)
{
    // The found cell is selected, not edited, as spreadsheets do: the arrow
    // keys go on from it to the next cells, and F2 or typing edits it. An
    // editor opened on it would turn those keys into moves of its caret.
    StringGrid1->closeCellEditor();
    document_.table().setCurrent(cell.col, cell.row);
    activateWindow();
    StringGrid1->setFocus();
}

void TForm1::showNotFound(QWidget* over, TextKey caption)
{
    informationBox(over->isVisible() ? over : this, texts_[TextKey::NotFound],
                   withoutAmpersands(texts_[caption]));
}

void TForm1::FindDialog1Find() { findFromDialog(SearchDirection::Forward); }

void TForm1::FindNext1Click()
{
    if (FindDialog1->findText().isEmpty()) {
        Find1Click();
        return;
    }
    findFromDialog(SearchDirection::Forward);
}

void TForm1::FindPrevious1Click()
{
    if (FindDialog1->findText().isEmpty()) {
        Find1Click();
        return;
    }
    findFromDialog(SearchDirection::Backward);
}

void TForm1::findFromDialog(SearchDirection direction)
{
    const QString text = FindDialog1->findText();
    const bool matchCase = FindDialog1->matchCase();
    // Under a filter only the rows shown are visited.
    const ShownRows shown = filtered() ? &model_->shownRows() : nullptr;
    std::optional<CellMatch> match;
    const bool searched =
        runLongWork(this, withoutAmpersands(texts_[TextKey::Find]), [&](WorkProgress& progress) {
            match = direction == SearchDirection::Forward
                        ? findNextCell(document_.table(), text, matchCase, progress, shown)
                        : findPreviousCell(document_.table(), text, matchCase, progress, shown);
        });
    if (!searched)
        return;
    if (!match) {
        showNotFound(FindDialog1, TextKey::Find);
        return;
    }
    showMatch(match->cell);
    showMatchPlace();
}

void TForm1::Replace1Click() { ReplaceDialog1->showForSearch(); }

namespace {
// The cells the Replace dialog works on: the selection, or every cell.
GridRect searchArea(const CellTable& table, bool inSelection)
{
    if (inSelection)
        return table.selection();
    return {0, table.fixedRows(), table.colCount() - 1, table.rowCount() - 1};
}
} // namespace

// A pattern that can be searched for, or nothing when the regular expression
// is not valid, which the user is then told.
std::optional<CellPattern> TForm1::replacePattern()
{
    CellPattern pattern(ReplaceDialog1->findText(), ReplaceDialog1->options(), document_.table().encoding());
    if (!pattern.isValid()) {
        if (!pattern.errorString().isEmpty())
            warningBox(ReplaceDialog1, texts_.format(TextKey::BadPattern, pattern.errorString()),
                       withoutAmpersands(texts_[TextKey::Replace]));
        return std::nullopt;
    }
    return pattern;
}

// The search ends on the cell the regular expression could not decide on
// within its budget: it becomes the current cell, so that the next search
// goes on after it, and the user is told.
void TForm1::showTooComplex(const ExpressionTooComplex& tooComplex, TextKey caption)
{
    document_.table().setCurrent(tooComplex.cell.col, tooComplex.cell.row);
    QString text = texts_[TextKey::ExpressionTooComplex];
    text.replace(QLatin1String("%d"), QString::number(tooComplex.cell.row + 1));
    warningBox(ReplaceDialog1->isVisible() ? static_cast<QWidget*>(ReplaceDialog1) : this, text,
               withoutAmpersands(texts_[caption]));
}

void TForm1::ReplaceDialog1Find(bool backward)
{
    std::optional<CellPattern> pattern = replacePattern();
    if (!pattern)
        return;
    const bool inSelection = ReplaceDialog1->inSelection();
    const GridRect area = searchArea(document_.table(), inSelection);
    const GridCoord from = document_.table().current();
    const ShownRows shown = filtered() ? &model_->shownRows() : nullptr;
    std::optional<CellMatch> match;
    bool searched = false;
    try {
        searched = runLongWork(this, withoutAmpersands(texts_[TextKey::Replace]), [&](WorkProgress& progress) {
            match = findInArea(document_.table(), *pattern, area, from,
                               backward ? SearchDirection::Backward : SearchDirection::Forward, progress, shown);
        });
    } catch (const ExpressionTooComplex& tooComplex) {
        showTooComplex(tooComplex, TextKey::Replace);
        return;
    }
    if (!searched)
        return;
    if (!match) {
        showNotFound(ReplaceDialog1, TextKey::Replace);
        return;
    }
    showMatch(match->cell);
    // The search goes on in the same block.
    if (inSelection)
        document_.table().setSelection(area);
    ReplaceDialog1->activateWindow();
}

// The pattern for Replace and Replace All, once the replacement is known to
// fit the document: a replacement its encoding holds makes texts it holds.
std::optional<CellPattern> TForm1::replacingPattern()
{
    if (!storedText(ReplaceDialog1->replaceText()))
        return std::nullopt;
    return replacePattern();
}

void TForm1::ReplaceDialog1Replace()
{
    std::optional<CellPattern> pattern = replacingPattern();
    if (!pattern)
        return;
    const GridCoord at = document_.table().current();
    // A row the filter hides is not replaced in; the search goes on.
    if (!currentRowShown()) {
        ReplaceDialog1Find(false);
        return;
    }
    std::optional<std::string> after;
    try {
        after = pattern->replaced(document_.table().cell(at.col, at.row), ReplaceDialog1->replaceText());
    } catch (ExpressionTooComplex& tooComplex) {
        tooComplex.cell = at;
        showTooComplex(tooComplex, TextKey::Replace);
        return;
    }
    if (after)
        document_.history().setCell(at.col, at.row, *after, TableCommand::Replace);
    ReplaceDialog1Find(false);
}

void TForm1::ReplaceDialog1ReplaceAll()
{
    std::optional<CellPattern> pattern = replacingPattern();
    if (!pattern)
        return;
    const QString replacement = ReplaceDialog1->replaceText();
    const GridRect area = searchArea(document_.table(), ReplaceDialog1->inSelection());
    const ShownRows shown = filtered() ? &model_->shownRows() : nullptr;
    CellTexts changes;
    bool done = false;
    try {
        done = runLongWork(this, withoutAmpersands(texts_[TextKey::ReplaceAll]), [&](WorkProgress& progress) {
            changes = replaceInArea(document_.table(), *pattern, replacement, area, progress, shown);
        });
    } catch (const ExpressionTooComplex& tooComplex) {
        // Nothing is changed: what the cells after it would become is unknown.
        showTooComplex(tooComplex, TextKey::ReplaceAll);
        return;
    }
    if (!done)
        return;
    const std::size_t changed = changes.size();
    // Redo makes the new texts again from the old ones, the only ones kept.
    document_.history().changeCells(
        TableCommand::ReplaceAll, changes, replacingRule(*pattern, replacement),
        ReplaceRequest{ReplaceDialog1->findText(), ReplaceDialog1->options(), replacement, area});
    informationBox(ReplaceDialog1, texts_.format(TextKey::CellsReplaced, QString::number(changed)),
                   withoutAmpersands(texts_[TextKey::ReplaceAll]));
}
