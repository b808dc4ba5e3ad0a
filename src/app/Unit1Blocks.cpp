#include "Unit1.h"

#include "GridModel.h"
#include "LongWork.h"
#include "MessageBoxes.h"
#include "StringGrid.h"
#include "table/BlockText.h"
#include "table/CellTexts.h"
#include "text/TextCodec.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

namespace {
const QString PlainText = QStringLiteral("text/plain");
const QString Utf8Text = QStringLiteral("text/plain;charset=utf-8");
const QString Html = QStringLiteral("text/html");
// Beside the text of one cell copied here: its tabs and line breaks are the
// cell's own, so it pastes whole, never as a block.
const QString OneCell = QStringLiteral("application/x-tabrix-cell");

bool isSingleCell(const GridRect& rect) { return rect.left == rect.right && rect.top == rect.bottom; }

int rowsOf(const GridRect& rect) { return rect.bottom - rect.top + 1; }
int colsOf(const GridRect& rect) { return rect.right - rect.left + 1; }
} // namespace

void TForm1::connectBlocks()
{
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A click outside the selection selects the cell under the mouse
        // first, as spreadsheets do.
        const QModelIndex index = StringGrid1->indexAt(StringGrid1->viewport()->mapFrom(StringGrid1, at));
        const GridRect sel = document_.table().selection();
        if (index.isValid() && !(index.column() >= sel.left && index.column() <= sel.right &&
                                 index.row() >= sel.top && index.row() <= sel.bottom))
            document_.table().setCurrent(index.column(), index.row());
        GridMenu1->popup(StringGrid1->mapToGlobal(at));
    });
}

bool TForm1::copyBlock()
{
    const GridRect sel = document_.table().selection();
    if (isSingleCell(sel)) {
        const GridCoord cur = document_.table().current();
        auto* mime = new QMimeData;
        mime->setText(document_.table().encoding().decode(document_.table().cell(cur.col, cur.row)));
        // Pasted here again it is this one cell, whatever tabs it holds.
        mime->setData(OneCell, {});
        QGuiApplication::clipboard()->setMimeData(mime);
        return true;
    }
    BlockForms forms;
    const bool done =
        runLongWork(this, withoutAmpersands(texts_[TextKey::Copy]), [&](WorkProgress& progress) {
            if (!filtered()) {
                forms = blockToTabTextAndHtml(document_.table(), sel, progress);
                return;
            }
            // The rows a filter hides stay out of the copy, as spreadsheets leave them.
            const CellTable shown = shownBlock(document_.table(), sel, model_->shownRows());
            forms = blockToTabTextAndHtml(shown, {0, 0, shown.colCount() - 1, shown.rowCount() - 1}, progress);
        });
    if (!done)
        return true;
    auto* mime = new QMimeData;
    // Shared, not copied: both names carry the same bytes.
    mime->setData(PlainText, forms.tabText);
    mime->setData(Utf8Text, forms.tabText);
    mime->setData(Html, forms.html);
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

bool TForm1::pasteBlock()
{
    // A block comes as spreadsheets and Copy of a block give it, text with
    // an HTML table beside it, or as text editors and terminals give it,
    // tab-separated text alone. Any other text is one cell's, whole.
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    if (!clip || !clip->hasText() || clip->hasFormat(OneCell))
        return false;
    QByteArray text = clip->data(Utf8Text);
    if (text.isEmpty())
        text = clip->text().toUtf8();
    const QByteArray html = clip->hasHtml() ? clip->data(Html) : QByteArray();
    if (!html.contains("<table") && !html.contains("<TABLE") && !text.contains('\t'))
        return false;
    CellBlock block;
    const bool done =
        runLongWork(this, withoutAmpersands(texts_[TextKey::Paste]), [&](WorkProgress& progress) {
            block = tabTextToBlock(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                   progress);
        });
    if (!done)
        return true;
    if (block.rowCount() == 0) {
        // An empty text empties the one cell, as Paste of a cell does.
        block.appendRow();
        block.appendCell({});
    }
    StringGrid1->closeCellEditor();
    // The clipboard's UTF-8 becomes the document's encoding, cell by cell.
    // A cell it cannot hold asks once: Yes makes the document UTF-8, which
    // the block already is, and No pastes nothing.
    if (!document_.table().encoding().isUtf8() && !document_.table().encoding().transcoded()) {
        CellBlock stored;
        for (int r = 0; r < block.rowCount() && !document_.table().encoding().isUtf8(); ++r) {
            stored.appendRow();
            for (int c = 0; c < block.cellCount(r); ++c) {
                const std::string_view cell = block.cell(c, r);
                const QString text = QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
                if (std::optional<std::string> bytes = document_.table().encoding().encode(text)) {
                    stored.appendCell(*bytes);
                    continue;
                }
                if (!storedText(text))
                    return true;
                break;
            }
        }
        if (!document_.table().encoding().isUtf8())
            block = std::move(stored);
    }
    if (!currentRowShown())
        return true;
    if (filtered()) {
        pasteBlockInShownRows(block);
        return true;
    }
    const GridCoord cur = document_.table().current();
    document_.history().pasteBlock(cur.col, cur.row, std::move(block));
    return true;
}

void TForm1::Cut1Click()
{
    const GridRect sel = document_.table().selection();
    if (!copyBlock())
        return;
    clearShownCells(sel, TableCommand::Cut);
}

void TForm1::Clear1Click()
{
    clearShownCells(document_.table().selection(), TableCommand::Clear);
}

void TForm1::clearShownCells(const GridRect& rect, TableCommand command)
{
    if (!filtered()) {
        document_.history().clearBlock(rect, command);
        return;
    }
    // The cells of the rows shown that hold text, each emptied.
    CellTexts emptied;
    for (int r : shownRowsIn(rect.top, rect.bottom))
        document_.table().rows().forEachCell(r, rect.right + 1, [&](int c, std::string_view text) {
            if (c >= rect.left && !text.empty())
                emptied.add({c, r}, {});
        });
    document_.history().changeCells(command, emptied, [](std::string_view) { return std::string(); });
}

void TForm1::SelectAll1Click()
{
    document_.table().setSelection({0, document_.table().fixedRows(), document_.table().colCount() - 1, document_.table().rowCount() - 1});
}

void TForm1::InsertRowAbove1Click()
{
    const GridRect sel = document_.table().selection();
    document_.history().insertRows(sel.top, shownRowCount(sel));
}

void TForm1::InsertRowBelow1Click()
{
    const GridRect sel = document_.table().selection();
    document_.history().insertRows(sel.bottom + 1, shownRowCount(sel));
}

void TForm1::InsertColumnLeft1Click()
{
    const GridRect sel = document_.table().selection();
    document_.history().insertColumns(sel.left, colsOf(sel));
}

void TForm1::InsertColumnRight1Click()
{
    const GridRect sel = document_.table().selection();
    document_.history().insertColumns(sel.right + 1, colsOf(sel));
}

void TForm1::DeleteRows1Click()
{
    const GridRect sel = document_.table().selection();
    if (!filtered()) {
        document_.history().deleteRows(sel.top, rowsOf(sel));
        return;
    }
    // The rows shown go, in runs of neighbours; the hidden ones between stay.
    std::vector<std::pair<int, int>> runs;
    for (int r : shownRowsIn(sel.top, sel.bottom)) {
        if (!runs.empty() && runs.back().first + runs.back().second == r)
            ++runs.back().second;
        else
            runs.push_back({r, 1});
    }
    document_.history().deleteRowRuns(runs);
}

void TForm1::DeleteColumns1Click()
{
    const GridRect sel = document_.table().selection();
    document_.history().deleteColumns(sel.left, colsOf(sel));
}

void TForm1::RowNumbers1Click()
{
    RowNumbers1->setChecked(!RowNumbers1->isChecked());
    StringGrid1->setHeadersShown(RowNumbers1->isChecked(), ColumnNames1->isChecked());
}

void TForm1::ColumnNames1Click()
{
    ColumnNames1->setChecked(!ColumnNames1->isChecked());
    StringGrid1->setHeadersShown(RowNumbers1->isChecked(), ColumnNames1->isChecked());
}
