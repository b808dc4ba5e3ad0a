#include "Unit1.h"

#include "GridModel.h"
#include "MenuAccelerators.h"
#include "MessageBoxes.h"
#include "NoticeBar.h"
#include "StringGrid.h"

#include <QAction>
#include <QBoxLayout>
#include <QTimer>
#include <QToolButton>

void TForm1::createHistoryCommands()
{
    // Every keystroke reaches the cell at once; the edit is one step when
    // the editor closes.
    connect(model_, &GridModel::aboutToEditCell, this,
            [this](int col, int row) { document_.history().typing(col, row); });
    connect(model_, &QAbstractItemModel::dataChanged, this, &TForm1::showHistory);
    connect(StringGrid1, &StringGrid::cellEditorClosed, this, [this] { document_.history().finishTyping(); });
    document_.history().setListener([this] { showHistory(); });
    JournalBar1 = new NoticeBar(QStringLiteral("JournalBar1"), this);
    JournalBar1->hide();
    qobject_cast<QBoxLayout*>(centralWidget()->layout())->insertWidget(0, JournalBar1);
    journalCheck_ = new QTimer(this);
    journalCheck_->setSingleShot(true);
    journalCheck_->setInterval(1500);
    connect(journalCheck_, &QTimer::timeout, this, &TForm1::showJournalFailure);
    // Applying the settings may have switched the label row: the history
    // starts with the table as the window first shows it.
    document_.history().clear();
}

void TForm1::showHistory()
{
    struct Command {
        QAction* item;
        QToolButton* button;
        bool enabled;
        std::optional<TableCommand> command;
        TextKey plain;
        TextKey named;
    };
    const Command commands[] = {
        {Undo1, ToolButton19, document_.history().canUndo(), document_.history().undoCommand(), TextKey::Undo,
         TextKey::UndoCommand},
        {Redo1, ToolButton20, document_.history().canRedo(), document_.history().redoCommand(), TextKey::Redo,
         TextKey::RedoCommand},
    };
    for (const Command& c : commands) {
        const QString caption =
            c.command ? texts_.format(c.named, withoutAmpersands(texts_[stepCaption(*c.command)]))
                      : texts_[c.plain];
        c.item->setText(caption);
        c.item->setEnabled(c.enabled);
        c.button->setEnabled(c.enabled);
        c.button->setToolTip(withoutAmpersands(caption));
        c.button->setAccessibleName(withoutAmpersands(caption));
    }
    markAccelerators(menuBar());
    showFileName();
    // The bar's buttons say whether a reload loses edits.
    if (!DiskBar1->isHidden())
        showDiskChangeTexts();
    showJournalFailure();
    journalCheck_->start();
}

// The journal's writer gives up at a failed write, beside the window: the
// next step tells the user that a crash would now lose the changes, until a
// save or an open starts a journal again.
void TForm1::showJournalFailure()
{
    // It matters only while there are changes that a crash could lose.
    const std::string failure = document_.isModified() ? document_.journal().error() : std::string();
    if (failure != journalFailureShown_) {
        journalFailureShown_ = failure;
        JournalBar1->setVisible(!failure.empty());
    }
    JournalBar1->setMessage(texts_.format(TextKey::JournalFailed, QString::fromLocal8Bit(failure)));
    JournalBar1->setCloseHint(texts_[TextKey::Close]);
}

void TForm1::showFileName()
{
    if (!document_.history().isModified()) {
        setStatusPanel(2, document_.path());
        return;
    }
    const QString name = document_.path().isEmpty() ? texts_[TextKey::Untitled] : document_.path();
    setStatusPanel(2, name + QStringLiteral(" *"));
}

void TForm1::Undo1Click() { afterHistoryMove(document_.history().undo()); }

void TForm1::Redo1Click() { afterHistoryMove(document_.history().redo()); }

void TForm1::afterHistoryMove(std::optional<TableCommand> command)
{
    if (command == TableCommand::LabelRow)
        Label1->setChecked(document_.table().fixedRows() > 0);
    // As the row commands themselves do.
    if (command == TableCommand::AddRow || command == TableCommand::RemoveRow)
        Resized();
}

bool TForm1::offerToSave()
{
    if (!document_.history().isModified())
        return true;
    const QString name = document_.path().isEmpty() ? texts_[TextKey::Untitled] : document_.path();
    switch (questionCancelBox(this, texts_.format(TextKey::SaveChanges, name), texts_[TextKey::Unsaved])) {
    case Answer::Yes:
        // As the Save command does first: what the editor shows is saved.
        prepareCellEditor(CellEditor::Commit);
        return saveTable();
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}
