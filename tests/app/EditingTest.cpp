/*
 * Drives the form with simulated keys, mouse clicks and triggered actions, then compares the cell
 * table, the grid's model, the clipboard and the panel text with what each case expects. A test
 * that loops over cases calls start() for a new form and form.reset() at the end of the round, so
 * sizes, focus and undo steps do not carry over. Edits in place run on a live QLineEdit: typed
 * text reaches the cell while the editor is open, but Enter is handled on the next event round, so
 * processEvents() has to come before the result is checked. The parameterised tests at the end add
 * a table of ways to begin and end such an edit.
 */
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
    // ASSERT_EQ leaves just this helper, so after a failure here the calling test still goes on.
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
        // ASSERT macros need a function that returns void, so these are EXPECT checks and a null
        // editor can be returned. Callers have to test the pointer before they use it.
        EXPECT_NE(editor, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), editor);
        return editor;
    }

    // Opens the editor on a cell and types into it, as a user does.
    QLineEdit* startTyping(int col, int row, const QString& text)
    {
        // F2 acts on the current cell, so the cell is chosen first. No Enter follows the text: the
        // editor is still open on return.
        form->cellTable().setCurrent(col, row);
        QLineEdit* editor = openEditor();
        if (editor)
            QTest::keyClicks(editor, text);
        return editor;
    }

    // The clipboard belongs to the whole application, so its content outlives a form and passes
    // from one test to the next.
    static QClipboard* clipboard() { return QGuiApplication::clipboard(); }
};

TEST_F(EditingTest, ColumnAndRowCommandsChangeTheCountsAtTheEnd)
{
    // The first three values are set up before the key is pressed, the expected ones are read
    // after it.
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
        // Comes after the row count is set, so the label row is one of c.rows: 2 rows with a label
        // row are one fixed row and one ordinary row.
        if (c.label)
            turnLabelRowOn();
        press(c.key, c.modifiers);
        EXPECT_EQ(table.colCount(), c.expectedCols);
        EXPECT_EQ(table.rowCount(), c.expectedRows);
        EXPECT_EQ(table.fixedRows(), c.expectedFixedRows);
        // The label setting keeps its state even when the fixed row is gone: with 2 rows and a
        // label row, Shift+Delete leaves 1 row and 0 fixed rows, yet Label1 stays checked.
        EXPECT_EQ(form->Label1->isChecked(), c.label);
        EXPECT_EQ(form->StringGrid1->model()->columnCount(), c.expectedCols);
        EXPECT_EQ(form->StringGrid1->model()->rowCount(), c.expectedRows);
        // An added column takes the old count as its index: from 6 columns to 7, the new one is
        // column 6.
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
    // 33 serves as a marker: it survives a command that leaves the widths alone and gives way to
    // the automatic width when they are worked out again.
    table.setColWidth(0, 33);

    press(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(table.colWidth(0), 33);
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(table.colWidth(0), 33);

    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(table.colWidth(0), automatic);
    // The marker is needed again, because Shift+Insert has just replaced it. Without it the check
    // after Shift+Delete would pass even if that command did nothing to the widths.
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
        // The index stays and the next row moves up into it, except at the end: removing row 9 of
        // 10 makes row 8 current.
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
        // Each row carries its number in both columns, such as "r4" and "s4", so it can be
        // recognised after it has moved.
        for (int r = 0; r < c.rows; ++r)
            rows.push_back({"r" + std::to_string(r), "s" + std::to_string(r)});
        fill(rows);
        if (c.label)
            turnLabelRowOn();
        CellTable& table = form->cellTable();
        table.setCurrent(1, c.currentRow);
        if (c.selection.bottom > 0)
            table.setSelection(c.selection);
        // The command acts when the grid is the active control, so the focus is set before the
        // click.
        form->StringGrid1->setFocus();

        QTest::mouseClick(form->ToolButton15, Qt::LeftButton);

        std::vector<std::string> column;
        // Runs over the rows that are really there, so a wrong row count shows up as a difference
        // from c.expected below.
        for (int r = 0; r < table.rowCount(); ++r) {
            column.emplace_back(table.cell(0, r));
            // Whole rows move or are emptied: the second column goes with the first.
            std::string second = column.back().empty() ? "" : "s" + column.back().substr(1);
            // "r4" in column 0 calls for "s4" here, and an emptied first cell calls for an empty
            // second one.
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
    // Triggering the action itself involves no key event, so the place of the focus is what this
    // step tests.
    form->DeleteSelected1->trigger();
    EXPECT_EQ(form->cellTable().rowCount(), 3);
    EXPECT_EQ(cell(0, 1), "b");

    // Its in-place editor counts as the grid.
    form->StringGrid1->setFocus();
    // The focus now sits in the editor and not in the grid itself. Row 1 still goes, and "c" moves
    // up into its place.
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
        // Has to come before the cells are filled and copied: the single byte E9 is é in
        // Windows-1252 but is not valid UTF-8 by itself.
        if (c.windows1252)
            table.setEncoding(DocumentEncoding::windows1252());
        table.setCell(1, 2, c.stored);
        // Neither this text nor "before" below is an expected result, so the case with the empty
        // cell proves that both Copy and Paste really replaced something with nothing.
        table.setCell(3, 4, "old");
        table.setCurrent(1, 2);
        clipboard()->setText(QStringLiteral("before"));

        press(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard()->text(), c.clipboard);

        table.setCurrent(3, 4);
        QTest::mouseClick(form->ToolButton7, Qt::LeftButton);
        EXPECT_EQ(cell(3, 4), c.pasted);
        // The cells to the right and below stay empty and the table keeps its size, which shows
        // that tabs and line breaks were not used to spread the text over several cells.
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
    // The clipboard takes ownership of this object, so it is not deleted here. It holds image data
    // and no text format, which differs from an empty clipboard.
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
    // The selection covers "world", so a copy made by the line edit itself would give that word
    // alone.
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard()->text(), "hello world");

    // Ctrl+V replaces the whole cell, and the editor shows it.
    editor->setCursorPosition(5);
    clipboard()->setText(QStringLiteral("new"));
    // With the caret at 5, a paste by the line edit itself would give "hellonew world".
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell(1, 1), "new");
    EXPECT_EQ(editor->text(), "new");

    // QLineEdit can take Shift+Insert, Ctrl+Insert and Shift+Delete as paste, copy and cut. Here
    // they must reach the row and column commands. Adding comes before removing, so the edited
    // cell (1, 1) is not touched and the same editor can stay open to the end.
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
    // Row 23 is the last of 24, so Shift+Delete removes the very row being edited, without an
    // Enter before it. When Shift+Insert brings the row back, the typed text must be in it.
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
    // Puts the caret between "b" and "c", so the X typed after the copy gives "abXc". A caret
    // moved to the end would give "abcX".
    QTest::keyClick(editor, Qt::Key_Left);

    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard()->text(), "abc");

    // The caret stays where it was.
    QTest::keyClicks(editor, QStringLiteral("X"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits on the next round
    EXPECT_EQ(cell(2, 3), "abXc");
}

// How an edit in place begins, and how it ends.
class EditEndTest;
// The test class is declared ahead because begin takes a reference to it, while the class in turn
// needs this struct as its parameter type.
struct EditEndCase {
    const char* name;
    // Returns the open editor, or null if none opened.
    QLineEdit* (*begin)(EditEndTest&); // on cell (1, 1), which holds "d"
    Qt::Key end;
    std::string after; // the cell afterwards
    bool changed;      // marked as changed, with a step to undo
};

// The three openers are static so that their addresses fit the plain pointer in EditEndCase. As
// members of this class they can still call the protected helpers through the fixture they are
// given.
class EditEndTest : public EditingTest, public testing::WithParamInterface<EditEndCase> {
public:
    static QLineEdit* byTyping(EditEndTest&)
    {
        // The key goes to the focused grid, not to an editor: X opens one that starts with "x" in
        // place of "d". The focus has then moved there, and the cast gives null if it has not.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }
    static QLineEdit* byF2(EditEndTest& test)
    {
        // F2 keeps the old text, and End places the caret behind it, so typing "yz" makes "dyz".
        QLineEdit* editor = test.openEditor();
        if (editor)
            QTest::keyClick(editor, Qt::Key_End);
        return editor;
    }
    static QLineEdit* byDoubleClick(EditEndTest& test) { return test.openCellEditor(1, 1); }
};

// Escape gives the edit up however it began: the cell has its text back, the
// file is as it was saved and there is nothing to undo. Enter and Tab keep
// what was typed as one step.
TEST_P(EditEndTest, EscapeGivesTheEditUpAndOtherKeysFinishIt)
{
    const EditEndCase& c = GetParam();
    start(writeFile("edit.csv", "a,b\r\nc,d\r\n"));
    // The panel shows the bare path here, so the " *" looked for later can come from the edit
    // alone.
    ASSERT_EQ(panel(2), path("edit.csv"));
    form->cellTable().setCurrent(1, 1);
    form->StringGrid1->setFocus();

    // The grid needs the focus by now, because byTyping sends its key to whatever widget has it.
    QLineEdit* editor = c.begin(*this);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("yz"));
    // Every keystroke reaches the cell at once.
    EXPECT_NE(cell(1, 1), "d");
    EXPECT_TRUE(panel(2).endsWith(QStringLiteral(" *")));

    QTest::keyClick(editor, c.end);
    QApplication::processEvents(); // Enter commits on the next round
    // Tab goes on to edit the next cell.
    EXPECT_TRUE(form->StringGrid1->cellEditor() != editor || !editor->isVisible());
    EXPECT_EQ(cell(1, 1), c.after);
    EXPECT_EQ(panel(2).endsWith(QStringLiteral(" *")), c.changed);
    EXPECT_EQ(form->Undo1->isEnabled(), c.changed);
    // The grid's model is asked as well, so a cell that was restored in the table but is still
    // shown with the typed text would fail.
    EXPECT_EQ(form->StringGrid1->model()->index(1, 1).data(Qt::DisplayRole).toString(),
              QString::fromStdString(c.after));
}

// GoogleTest builds the test names from the case names, so these have to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Edits, EditEndTest,
    testing::Values(EditEndCase{"TypingThenEscape", EditEndTest::byTyping, Qt::Key_Escape, "d", false},
                    EditEndCase{"F2ThenEscape", EditEndTest::byF2, Qt::Key_Escape, "d", false},
                    EditEndCase{"DoubleClickThenEscape", EditEndTest::byDoubleClick, Qt::Key_Escape, "d", false},
                    EditEndCase{"TypingThenEnter", EditEndTest::byTyping, Qt::Key_Return, "xyz", true},
                    EditEndCase{"F2ThenTab", EditEndTest::byF2, Qt::Key_Tab, "dyz", true},
                    EditEndCase{"DoubleClickThenEnter", EditEndTest::byDoubleClick, Qt::Key_Return, "yz", true}),
    [](const testing::TestParamInfo<EditEndCase>& info) { return std::string(info.param.name); });

// An earlier change stays when a later edit is given up: one step to undo,
// and the file still differs from the saved one.
TEST_F(EditingTest, EscapeKeepsTheChangesBeforeTheEdit)
{
    start(writeFile("edit.csv", "a,b\r\nc,d\r\n"));
    // Leaves the editor open, so the caller decides whether Enter or Escape ends the edit.
    auto append = [this](const QString& text) {
        form->cellTable().setCurrent(0, 1);
        QLineEdit* editor = openEditor();
        if (editor) {
            QTest::keyClick(editor, Qt::Key_End);
            QTest::keyClicks(editor, text);
        }
        return editor;
    };
    QLineEdit* editor = append(QStringLiteral("1"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the first edit finish before the second one opens on the same cell.
    QApplication::processEvents();
    ASSERT_EQ(cell(0, 1), "c1");

    editor = append(QStringLiteral("2"));
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(cell(0, 1), "c12");
    // Escape goes back to "c1", the text at the start of this edit, and not to the "c" in the
    // file. The mark therefore stays.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(cell(0, 1), "c1");
    EXPECT_TRUE(panel(2).endsWith(QStringLiteral(" *")));
    // One undo leads from "c1" to "c". That nothing is left to undo shows that the abandoned "c12"
    // added no step, and the mark goes because the cell again matches the file.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell(0, 1), "c");
    EXPECT_FALSE(form->Undo1->isEnabled());
    EXPECT_FALSE(panel(2).endsWith(QStringLiteral(" *")));
}

} // namespace
