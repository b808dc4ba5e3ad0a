#include "Unit1.h"

#include "GridModel.h"
#include "MessageBoxes.h"
#include "Pictures.h"
#include "StringGrid.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {
// The caption of the command that a step names.
TextKey commandCaption(TableCommand command)
{
    switch (command) {
    case TableCommand::Typing:
        return TextKey::Typing;
    case TableCommand::Paste:
        return TextKey::Paste;
    case TableCommand::AddColumn:
    case TableCommand::AddRow:
        return TextKey::Add;
    case TableCommand::RemoveColumn:
    case TableCommand::RemoveRow:
        return TextKey::Remove;
    case TableCommand::DeleteRow:
        return TextKey::DeleteSelected;
    case TableCommand::Sort:
        return TextKey::Sort;
    case TableCommand::LabelRow:
        return TextKey::Label;
    }
    return TextKey::Typing;
}
} // namespace

void TForm1::createHistoryCommands()
{
    // At the top of the Edit menu, above Copy.
    Undo1 = new QAction(picture(23), texts_[TextKey::Undo], Edit1);
    Undo1->setObjectName(QStringLiteral("Undo1"));
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = new QAction(picture(24), texts_[TextKey::Redo], Edit1);
    Redo1->setObjectName(QStringLiteral("Redo1"));
    Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction* item : {Undo1, Redo1}) {
        // As every menu shortcut: also while a cell is edited in place.
        item->setShortcutContext(Qt::WindowShortcut);
        Edit1->insertAction(Copy1, item);
    }
    Edit1->insertSeparator(Copy1);

    // On the tool bar right after Paste.
    QAction* afterPaste = nullptr;
    const QList<QAction*> tools = ToolBar1->actions();
    for (qsizetype i = 0; i + 1 < tools.size(); ++i)
        if (ToolBar1->widgetForAction(tools[i]) == ToolButton7)
            afterPaste = tools[i + 1];
    auto button = [&](const char* name, int pictureNumber) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setIcon(picture(pictureNumber));
        b->setIconSize(QSize(16, 16));
        ToolBar1->insertWidget(afterPaste, b);
        return b;
    };
    ToolButton19 = button("ToolButton19", 23);
    ToolButton20 = button("ToolButton20", 24);

    connect(Undo1, &QAction::triggered, this, &TForm1::Undo1Click);
    connect(Redo1, &QAction::triggered, this, &TForm1::Redo1Click);
    connect(ToolButton19, &QToolButton::clicked, this, &TForm1::Undo1Click);
    connect(ToolButton20, &QToolButton::clicked, this, &TForm1::Redo1Click);

    // Every keystroke reaches the cell at once; the edit is one step when
    // the editor closes.
    connect(model_, &GridModel::aboutToEditCell, this, [this](int col, int row) { history_.typing(col, row); });
    connect(model_, &QAbstractItemModel::dataChanged, this, &TForm1::showHistory);
    connect(StringGrid1, &StringGrid::cellEditorClosed, this, [this] { history_.finishTyping(); });
    connect(this, &TForm1::languageApplied, this, &TForm1::showHistory);
    history_.setListener([this] { showHistory(); });
    // Applying the settings may have switched the label row: the history
    // starts with the table as the window first shows it.
    history_.clear();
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
        {Undo1, ToolButton19, history_.canUndo(), history_.undoCommand(), TextKey::Undo, TextKey::UndoCommand},
        {Redo1, ToolButton20, history_.canRedo(), history_.redoCommand(), TextKey::Redo, TextKey::RedoCommand},
    };
    for (const Command& c : commands) {
        const QString caption =
            c.command ? texts_.format(c.named, withoutAmpersands(texts_[commandCaption(*c.command)]))
                      : texts_[c.plain];
        c.item->setText(caption);
        c.item->setEnabled(c.enabled);
        c.button->setEnabled(c.enabled);
        c.button->setToolTip(withoutAmpersands(caption));
        c.button->setAccessibleName(withoutAmpersands(caption));
    }
    showFileName();
}

void TForm1::showFileName()
{
    if (!history_.isModified()) {
        setStatusPanel(2, fileName_);
        return;
    }
    const QString name = fileName_.isEmpty() ? texts_[TextKey::Untitled] : fileName_;
    setStatusPanel(2, name + QStringLiteral(" *"));
}

void TForm1::Undo1Click()
{
    // The edit in place ends here, so that it is the step undone.
    StringGrid1->closeCellEditor();
    afterHistoryMove(history_.undo());
}

void TForm1::Redo1Click()
{
    StringGrid1->closeCellEditor();
    afterHistoryMove(history_.redo());
}

void TForm1::afterHistoryMove(std::optional<TableCommand> command)
{
    if (command == TableCommand::LabelRow)
        Label1->setChecked(table_.fixedRows() > 0);
    // As the row commands themselves do.
    if (command == TableCommand::AddRow || command == TableCommand::RemoveRow)
        Resized();
}

bool TForm1::offerToSave()
{
    if (!history_.isModified())
        return true;
    const QString name = fileName_.isEmpty() ? texts_[TextKey::Untitled] : fileName_;
    switch (questionCancelBox(this, texts_.format(TextKey::SaveChanges, name), texts_[TextKey::Unsaved])) {
    case Answer::Yes:
        return saveTable();
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}
