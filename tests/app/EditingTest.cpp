#include "FormFixture.h"
#include "StringGrid.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QToolButton>

#include <string>
#include <vector>

namespace {

class EditingTest : public FormFixture {
protected:
    void turnLabelRowOn()
    {
        press(Qt::Key_F7);
        ASSERT_EQ(form->cellTable().fixedRows(), 1);
    }

    // Opens the in-place editor on the current cell with F2, as a user does.
    QLineEdit* openEditor()
    {
        press(Qt::Key_F2);
        QLineEdit* editor = form->StringGrid1->cellEditor();
        EXPECT_NE(editor, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), editor);
        return editor;
    }

    // Opens the editor on a cell and types into it, as a user does.
    QLineEdit* startTyping(int col, int row, const QString& text)
    {
        form->cellTable().setCurrent(col, row);
        QLineEdit* editor = openEditor();
        if (editor)
            QTest::keyClicks(editor, text);
        return editor;
    }

    static QClipboard* clipboard() { return QGuiApplication::clipboard(); }
};

TEST_F(EditingTest, ColumnAndRowCommandsChangeTheCountsAtTheEnd)
{
    struct Case {
        const char* name;
        int cols;
        int rows;
        bool label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expectedCols;
        int expectedRows;
        int expectedFixedRows;
    } cases[] = {
        {"Ctrl+Insert adds a column", 6, 24, false, Qt::Key_Insert, Qt::ControlModifier, 7, 24, 0},
        {"Ctrl+Delete removes a column", 6, 24, false, Qt::Key_Delete, Qt::ControlModifier, 5, 24, 0},
        {"Shift+Insert adds a row", 6, 24, false, Qt::Key_Insert, Qt::ShiftModifier, 6, 25, 0},
        {"Shift+Delete removes a row", 6, 24, false, Qt::Key_Delete, Qt::ShiftModifier, 6, 23, 0},
        {"one column stays", 1, 24, false, Qt::Key_Delete, Qt::ControlModifier, 1, 24, 0},
        {"one row stays", 6, 1, false, Qt::Key_Delete, Qt::ShiftModifier, 6, 1, 0},
        {"a row added below a label row", 6, 24, true, Qt::Key_Insert, Qt::ShiftModifier, 6, 25, 1},
        {"the label row goes with the second row", 6, 2, true, Qt::Key_Delete, Qt::ShiftModifier, 6, 1, 0},
        {"columns beside a label row", 6, 2, true, Qt::Key_Delete, Qt::ControlModifier, 5, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        CellTable& table = form->cellTable();
        table.setColCount(c.cols);
        table.setRowCount(c.rows);
        if (c.label)
            turnLabelRowOn();
        press(c.key, c.modifiers);
        EXPECT_EQ(table.colCount(), c.expectedCols);
        EXPECT_EQ(table.rowCount(), c.expectedRows);
        EXPECT_EQ(table.fixedRows(), c.expectedFixedRows);
        EXPECT_EQ(form->Label1->isChecked(), c.label);
        EXPECT_EQ(form->StringGrid1->model()->columnCount(), c.expectedCols);
        EXPECT_EQ(form->StringGrid1->model()->rowCount(), c.expectedRows);
        if (c.expectedCols > c.cols) {
            EXPECT_EQ(form->StringGrid1->columnWidth(c.cols), 100);
        }
        form.reset();
    }
}

TEST_F(EditingTest, OnlyRowCommandsReapplyTheAutomaticWidths)
{
    start();
    form->Autoresize1->trigger();
    ASSERT_TRUE(form->Autoresize1->isChecked());
    CellTable& table = form->cellTable();
    const int automatic = table.colWidth(0);
    table.setColWidth(0, 33);

    press(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(table.colWidth(0), 33);
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(table.colWidth(0), 33);

    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(table.colWidth(0), automatic);
    table.setColWidth(0, 33);
    press(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(table.colWidth(0), automatic);
}

TEST_F(EditingTest, DeleteSelectedLineRemovesOrEmptiesTheCurrentRow)
{
    struct Case {
        const char* name;
        int rows;
        bool label;
        int currentRow;
        GridRect selection;                // bottom 0: the current cell alone
        std::vector<std::string> expected; // column 0 afterwards
        int expectedCurrentRow;
    } cases[] = {
        {"ten rows", 10, false, 3, {}, {"r0", "r1", "r2", "r4", "r5", "r6", "r7", "r8", "r9"}, 3},
        {"the last row", 10, false, 9, {}, {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8"}, 8},
        {"three rows", 3, false, 1, {}, {"r0", "r2"}, 1},
        {"two rows are emptied", 2, false, 0, {}, {"", "r1"}, 0},
        {"a block deletes the current row only",
         10,
         false,
         3,
         {0, 2, 1, 5},
         {"r0", "r1", "r2", "r4", "r5", "r6", "r7", "r8", "r9"},
         3},
        {"the label row stays", 3, true, 1, {}, {"r0", "r2"}, 1},
        {"two rows with a label row", 2, true, 1, {}, {"r0", ""}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < c.rows; ++r)
            rows.push_back({"r" + std::to_string(r), "s" + std::to_string(r)});
        fill(rows);
        if (c.label)
            turnLabelRowOn();
        CellTable& table = form->cellTable();
        table.setCurrent(1, c.currentRow);
        if (c.selection.bottom > 0)
            table.setSelection(c.selection);
        form->StringGrid1->setFocus();

        QTest::mouseClick(form->ToolButton15, Qt::LeftButton);

        std::vector<std::string> column;
        for (int r = 0; r < table.rowCount(); ++r) {
            column.emplace_back(table.cell(0, r));
            // Whole rows move or are emptied: the second column goes with the first.
            std::string second = column.back().empty() ? "" : "s" + column.back().substr(1);
            EXPECT_EQ(cell(1, r), second);
        }
        EXPECT_EQ(column, c.expected);
        EXPECT_EQ(table.current(), (GridCoord{1, c.expectedCurrentRow}));
        EXPECT_EQ(form->StringGrid1->model()->rowCount(), table.rowCount());
        form.reset();
    }
}

TEST_F(EditingTest, DeleteSelectedLineNeedsTheGridToBeTheActiveControl)
{
    start();
    fill({{"a"}, {"b"}, {"c"}});
    form->cellTable().setCurrent(0, 1);
    form->ToolButton6->setFocus();
    form->DeleteSelected1->trigger();
    EXPECT_EQ(form->cellTable().rowCount(), 3);
    EXPECT_EQ(cell(0, 1), "b");

    // Its in-place editor counts as the grid.
    form->StringGrid1->setFocus();
    openEditor();
    form->DeleteSelected1->trigger();
    EXPECT_EQ(form->cellTable().rowCount(), 2);
    EXPECT_EQ(cell(0, 1), "c");
}

TEST_F(EditingTest, CopyAndPasteCarryTheWholeTextOfOneCell)
{
    struct Case {
        const char* name;
        std::string stored;       // the copied cell's bytes
        QString clipboard;        // what Copy puts on the clipboard
        std::string pasted;       // what Paste stores
        bool windows1252 = false; // the document's encoding, else UTF-8
    } cases[] = {
        {"plain", "hello", "hello", "hello"},
        {"empty", "", "", ""},
        {"a line break stays in the cell", "two\r\nlines", "two\r\nlines", "two\r\nlines"},
        {"tabs and delimiters stay in the cell", "a\tb;c,d", "a\tb;c,d", "a\tb;c,d"},
        // Read and stored in the document's encoding.
        {"UTF-8 document", "caf\xC3\xA9", QString::fromUtf8("café"), "caf\xC3\xA9"},
        {"Windows-1252 document", "caf\xE9", QString::fromUtf8("café"), "caf\xE9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        CellTable& table = form->cellTable();
        if (c.windows1252)
            table.setEncoding(DocumentEncoding::windows1252());
        table.setCell(1, 2, c.stored);
        table.setCell(3, 4, "old");
        table.setCurrent(1, 2);
        clipboard()->setText(QStringLiteral("before"));

        press(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard()->text(), c.clipboard);

        table.setCurrent(3, 4);
        QTest::mouseClick(form->ToolButton7, Qt::LeftButton);
        EXPECT_EQ(cell(3, 4), c.pasted);
        EXPECT_EQ(cell(4, 4), "");
        EXPECT_EQ(cell(3, 5), "");
        EXPECT_EQ(table.colCount(), 6);
        EXPECT_EQ(table.rowCount(), 24);
        form.reset();
    }
}

TEST_F(EditingTest, PasteWithoutTextOnTheClipboardDoesNothing)
{
    start();
    form->cellTable().setCell(0, 0, "kept");
    auto* image = new QMimeData;
    image->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    clipboard()->setMimeData(image);

    press(Qt::Key_V, Qt::ControlModifier);

    EXPECT_EQ(cell(0, 0), "kept");
}

TEST_F(EditingTest, MenuShortcutsActWhileACellIsEdited)
{
    start();
    CellTable& table = form->cellTable();
    table.setCell(1, 1, "hello world");
    table.setCurrent(1, 1);
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);

    // Ctrl+C copies the whole cell, not the editor's selection.
    editor->setSelection(6, 5);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard()->text(), "hello world");

    // Ctrl+V replaces the whole cell, and the editor shows it.
    editor->setCursorPosition(5);
    clipboard()->setText(QStringLiteral("new"));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell(1, 1), "new");
    EXPECT_EQ(editor->text(), "new");

    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(table.rowCount(), 25);
    press(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(table.colCount(), 7);
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(table.colCount(), 6);
    press(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(table.rowCount(), 24);
    EXPECT_EQ(form->StringGrid1->cellEditor(), editor);
}

TEST_F(EditingTest, TextTypedIntoTheRemovedRowIsKeptWithIt)
{
    start();
    ASSERT_NE(startTyping(0, 23, QStringLiteral("typed")), nullptr);

    press(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(form->cellTable().rowCount(), 23);
    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(cell(0, 23), "typed");
}

TEST_F(EditingTest, CopyWhileTypingTakesTheTypedTextAndTypingGoesOn)
{
    start();
    QLineEdit* editor = startTyping(2, 3, QStringLiteral("abc"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Left);

    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard()->text(), "abc");

    // The caret stays where it was.
    QTest::keyClicks(editor, QStringLiteral("X"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits on the next round
    EXPECT_EQ(cell(2, 3), "abXc");
}

} // namespace
