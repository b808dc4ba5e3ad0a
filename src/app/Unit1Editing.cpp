#include "Unit1.h"

#include "FindCells.h"
#include "FindDialog.h"
#include "GridSort.h"
#include "LongWork.h"
#include "MessageBoxes.h"
#include "StringGrid.h"

#include <QAction>
#include <QGuiApplication>
#include <QClipboard>
#include <QMimeData>
#include <QToolButton>

void TForm1::connectEditing()
{
    FindDialog1 = new FindDialog(this);
    FindDialog1->setObjectName(QStringLiteral("FindDialog1"));
    connect(FindDialog1, &FindDialog::find, this, &TForm1::FindDialog1Find);
}

void TForm1::Add1Click() { history_.setColCount(table_.colCount() + 1); }

void TForm1::Remove1Click()
{
    // Text typed into a cell that is about to be hidden is kept with it.
    StringGrid1->commitCellEditor();
    history_.setColCount(table_.colCount() - 1);
}

void TForm1::Add2Click()
{
    history_.setRowCount(table_.rowCount() + 1);
    Resized();
}

void TForm1::Remove2Click()
{
    StringGrid1->commitCellEditor();
    history_.setRowCount(table_.rowCount() - 1);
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
    if (!gridIsActiveControl())
        return;
    // A table of two rows or fewer keeps its rows: the current one is emptied.
    history_.deleteRow(table_.current().row);
}

void TForm1::Copy1Click()
{
    StringGrid1->commitCellEditor();
    if (copyBlock())
        return;
    GridCoord cur = table_.current();
    QGuiApplication::clipboard()->setText(table_.encoding().decode(table_.cell(cur.col, cur.row)));
}

void TForm1::Paste1Click()
{
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    if (!clip || !clip->hasText() || pasteBlock())
        return;
    // Whole: line breaks, tabs and delimiters stay inside the one cell.
    GridCoord cur = table_.current();
    if (std::optional<std::string> bytes = storedText(clip->text()))
        history_.setCell(cur.col, cur.row, *bytes);
}

void TForm1::sortClick()
{
    StringGrid1->commitCellEditor();
    const int column = table_.current().col;
    std::vector<int> order;
    bool sorted = runLongWork(this, withoutAmpersands(texts_[TextKey::Sort]), [&](WorkProgress& progress) {
        order = sortedRowOrder(table_, column, progress);
    });
    if (sorted)
        history_.reorderRows(table_.fixedRows(), std::move(order));
}

void TForm1::Find1Click() { FindDialog1->showForSearch(); }

void TForm1::FindDialog1Find()
{
    StringGrid1->commitCellEditor();
    QString text = FindDialog1->findText();
    std::optional<CellMatch> match = findNextCell(table_, text, FindDialog1->matchCase());
    if (!match)
        return;
    table_.setCurrent(match->cell.col, match->cell.row);
    activateWindow();
    StringGrid1->setFocus();
    StringGrid1->editCurrentCell(match->position, static_cast<int>(text.size()));
}
