#include "FindDialog.h"
#include "ReplaceDialog.h"
#include "FormFixture.h"
#include "StringGrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <string>
#include <vector>

namespace {

class SortFindTest : public FormFixture {
protected:
    std::vector<std::string> column(int col) const
    {
        std::vector<std::string> texts;
        for (int r = 0; r < form->cellTable().rowCount(); ++r)
            texts.push_back(cell(col, r));
        return texts;
    }

    struct Text {
        int col;
        int row;
        const char* text;
    };
    // Texts into a table of the given shape; the current cell at (col, row).
    void fill(int cols, int rows, const std::vector<Text>& texts, GridCoord current)
    {
        CellTable& table = form->cellTable();
        table.setColCount(cols);
        table.setRowCount(rows);
        for (const Text& t : texts)
            table.setCell(t.col, t.row, t.text);
        table.setCurrent(current.col, current.row);
    }

    FindDialog* dialog() const { return form->findChild<FindDialog*>(QStringLiteral("FindDialog1")); }

    // Ctrl+F, the text typed over the last one, the option set, Find Next.
    void findNext(const QString& text, bool matchCase = false)
    {
        press(Qt::Key_F, Qt::ControlModifier);
        FindDialog* find = dialog();
        ASSERT_NE(find, nullptr);
        ASSERT_TRUE(find->isVisible());
        // The window system tells the dialog it is active only later: a click
        // on it before then would bring that news in the middle of the search.
        ASSERT_TRUE(QTest::qWaitFor([&] { return find->isActiveWindow(); }));
        QTest::keyClicks(find->textField(), text);
        QCheckBox* box = find->matchCaseBox();
        if (box->isChecked() != matchCase)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        ASSERT_EQ(box->isChecked(), matchCase);
        QTest::mouseClick(find->findNextButton(), Qt::LeftButton);
    }

    // Ctrl+H; the Replace dialog once it knows it is active (null and a
    // failure when it does not come).
    ReplaceDialog* openReplaceDialog()
    {
        press(Qt::Key_H, Qt::ControlModifier);
        auto* dialog = form->findChild<ReplaceDialog*>(QStringLiteral("ReplaceDialog1"));
        EXPECT_NE(dialog, nullptr);
        if (dialog)
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->isActiveWindow(); }));
        return dialog;
    }

    // A user's click brings the dialog to the front first; the click waits
    // until the dialog knows it is active (see findNext).
    void clickIn(QDialog* dialog, QAbstractButton* button)
    {
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isActiveWindow(); }));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    // The current cell, and whether an in-place editor is open: a found cell
    // is selected, not edited, so the arrow keys go on from it.
    struct Found {
        GridCoord cell;
        bool editing;
    };
    Found found() const { return {form->cellTable().current(), form->StringGrid1->cellEditor() != nullptr}; }
};

TEST_F(SortFindTest, SortOrdersRowsByTheCurrentColumn)
{
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        bool label;
        std::vector<std::string> sorted;
    } cases[] = {
        {"letters without case", {"b", "A", "c"}, false, {"A", "b", "c"}},
        {"digits as text", {"10", "9", "2"}, false, {"10", "2", "9"}},
        {"equal texts keep their order", {"B", "b", "a"}, false, {"a", "B", "b"}},
        {"the label row stays on top", {"Name", "b", "A", ""}, true, {"Name", "", "A", "b"}},
        {"one row under the label row", {"z", "b"}, true, {"z", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        CellTable& table = form->cellTable();
        table.setColCount(3);
        table.setRowCount(static_cast<int>(c.texts.size()));
        for (int r = 0; r < table.rowCount(); ++r)
            table.setRowTexts(r, {"x" + c.texts[r], c.texts[r], std::to_string(r)});
        if (c.label) {
            press(Qt::Key_F7);
            ASSERT_EQ(table.fixedRows(), 1);
        }
        table.setCurrent(1, table.rowCount() - 1);

        QTest::mouseClick(form->ToolButton18, Qt::LeftButton);

        EXPECT_EQ(column(1), c.sorted);
        // Whole rows move; the current cell keeps its place.
        for (int r = 0; r < table.rowCount(); ++r)
            EXPECT_EQ(cell(0, r), "x" + cell(1, r));
        EXPECT_EQ(table.current(), (GridCoord{1, table.rowCount() - 1}));
        EXPECT_EQ(form->StringGrid1->model()
                      ->data(form->StringGrid1->model()->index(table.rowCount() - 1, 1))
                      .toString()
                      .toStdString(),
                  c.sorted.back());
        form.reset();
    }
}

TEST_F(SortFindTest, SortTakesTheTextBeingTypedAndTheEditorShowsTheNewText)
{
    start();
    fill(1, 3, {{0, 0, "b"}, {0, 1, "c"}, {0, 2, "d"}}, {0, 1});
    press(Qt::Key_F2);
    QLineEdit* editor = form->StringGrid1->cellEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("a"));

    form->sort->trigger();

    EXPECT_EQ(column(0), (std::vector<std::string>{"a", "b", "d"}));
    ASSERT_EQ(form->StringGrid1->cellEditor(), editor);
    EXPECT_EQ(editor->text(), "b");
}

TEST_F(SortFindTest, FindNextWalksThroughLaterMatchesAndThenStops)
{
    start();
    fill(6, 24, {{2, 0, "abc"}, {0, 5, "xxabc"}}, {0, 0});
    CellTable& table = form->cellTable();

    findNext(QStringLiteral("abc"));
    Found first = found();
    EXPECT_EQ(first.cell, (GridCoord{2, 0}));
    EXPECT_FALSE(first.editing);
    EXPECT_EQ(table.selection(), (GridRect{2, 0, 2, 0}));
    // The main window takes the focus, with the grid in it; the dialog stays.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), form->StringGrid1);
    EXPECT_TRUE(dialog()->isVisible());

    // The dialog keeps its text: the next search types nothing new.
    findNext({});
    Found second = found();
    EXPECT_EQ(second.cell, (GridCoord{0, 5}));
    EXPECT_FALSE(second.editing);

    // Past the last match: "Not found", and nothing moves.
    auto seen = answerNextMessageBox(QMessageBox::Ok, form.get());
    findNext({});
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(seen->text, "Not found");
    EXPECT_EQ(seen->caption, "Find");
    EXPECT_EQ(seen->icon, QMessageBox::Information);
    Found third = found();
    EXPECT_EQ(third.cell, (GridCoord{0, 5}));
    EXPECT_EQ(table.selection(), (GridRect{0, 5, 0, 5}));

    // The arrow keys move from the found cell to the next.
    press(Qt::Key_Down);
    EXPECT_EQ(table.current(), (GridCoord{0, 6}));
    EXPECT_FALSE(found().editing);
}

TEST_F(SortFindTest, FindFoldsCaseUnlessMatchCaseIsOn)
{
    struct Case {
        const char* name;
        bool matchCase;
        bool found;
    } cases[] = {
        {"match case off", false, true},
        {"match case on", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        fill(6, 24, {{3, 2, "xaby"}}, {1, 1});
        CellTable& table = form->cellTable();

        auto seen = answerNextMessageBox(QMessageBox::Ok, form.get());
        findNext(QStringLiteral("AB"), c.matchCase);
        EXPECT_EQ(seen->shown, !c.found);

        Found result = found();
        EXPECT_FALSE(result.editing);
        if (c.found) {
            EXPECT_EQ(result.cell, (GridCoord{3, 2}));
        } else {
            EXPECT_EQ(table.current(), (GridCoord{1, 1}));
            EXPECT_TRUE(dialog()->isVisible());
        }
        form.reset();
    }
}

TEST_F(SortFindTest, FindStartsRightOfTheLeftColumnOfASelectedBlock)
{
    start();
    fill(6, 24, {{1, 2, "abc"}, {2, 2, "abc"}}, {1, 2});
    CellTable& table = form->cellTable();
    form->StringGrid1->setFocus();
    // A block from (1, 2) to (4, 6), selected with Shift and the arrow keys.
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Right, Qt::ShiftModifier);
    for (int i = 0; i < 4; ++i)
        press(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(table.selection(), (GridRect{1, 2, 4, 6}));

    findNext(QStringLiteral("abc"));

    EXPECT_EQ(found().cell, (GridCoord{2, 2}));
}

TEST_F(SortFindTest, TheFindDialogKeepsItsTextAndOffersOnlyWhatItCanDo)
{
    start();
    QTest::mouseClick(form->ToolButton9, Qt::LeftButton);
    FindDialog* find = dialog();
    ASSERT_TRUE(find->isVisible());
    EXPECT_FALSE(find->isModal());
    EXPECT_FALSE(find->findNextButton()->isEnabled());
    QTest::keyClicks(find->textField(), QStringLiteral("kept"));
    EXPECT_TRUE(find->findNextButton()->isEnabled());
    EXPECT_FALSE(find->matchCaseBox()->isChecked());

    QTest::mouseClick(find->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(find->isVisible());
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->textField()->text(), "kept");
    EXPECT_EQ(find->textField()->selectedText(), "kept");
}

TEST_F(SortFindTest, SortDescendingAndNumbersByValueAreEachOneUndoableStep)
{
    struct Case {
        const char* name;
        bool numbers;
        bool descending;
        std::vector<std::string> sorted;
    } cases[] = {
        {"ascending text", false, false, {"Label", "", "-3", "1,5", "10", "9", "b"}},
        {"descending text", false, true, {"Label", "b", "9", "10", "1,5", "-3", ""}},
        {"numbers by value", true, false, {"Label", "-3", "1,5", "9", "10", "", "b"}},
        {"numbers by value, descending", true, true, {"Label", "10", "9", "1,5", "-3", "b", ""}},
    };
    const std::vector<std::string> texts = {"Label", "9", "b", "10", "", "1,5", "-3"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        CellTable& table = form->cellTable();
        table.setColCount(1);
        table.setRowCount(static_cast<int>(texts.size()));
        for (int r = 0; r < table.rowCount(); ++r)
            table.setCell(0, r, texts[r]);
        press(Qt::Key_F7); // the label row
        if (c.numbers)
            form->NumbersByValue1->trigger();
        EXPECT_EQ(form->NumbersByValue1->isChecked(), c.numbers);
        table.setCurrent(0, 1);

        (c.descending ? form->SortDescending1 : form->sort)->trigger();
        EXPECT_EQ(column(0), c.sorted);

        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(column(0), texts);
        form.reset();
    }
}

TEST_F(SortFindTest, F3AndShiftF3SearchOnWithTheFindDialogsText)
{
    start();
    fill(6, 24, {{2, 0, "abc"}, {0, 5, "xxabc"}}, {0, 0});
    CellTable& table = form->cellTable();
    // No text yet: F3 opens the find dialog.
    press(Qt::Key_F3);
    ASSERT_TRUE(dialog()->isVisible());
    QTest::keyClicks(dialog()->textField(), QStringLiteral("abc"));
    QTest::keyClick(dialog(), Qt::Key_F3);
    EXPECT_EQ(found().cell, (GridCoord{2, 0}));
    press(Qt::Key_F3);
    EXPECT_EQ(found().cell, (GridCoord{0, 5}));
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(found().cell, (GridCoord{2, 0}));
    auto seen = answerNextMessageBox(QMessageBox::Ok, form.get());
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(table.current(), (GridCoord{2, 0}));
}

TEST_F(SortFindTest, TheReplaceDialogFindsRoundTheTableAndReplacesAsOneStep)
{
    start();
    fill(3, 4, {{0, 0, "cat"}, {2, 1, "Cat food"}, {1, 3, "concat"}, {0, 2, "dog"}}, {2, 1});
    CellTable& table = form->cellTable();
    ReplaceDialog* dialog = openReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    auto click = [&](QAbstractButton* button) { clickIn(dialog, button); };
    EXPECT_FALSE(dialog->replaceAllButton()->isEnabled());
    QTest::keyClicks(dialog->findField(), QStringLiteral("cat"));
    QTest::keyClicks(dialog->replaceField(), QStringLiteral("dog"));

    // Find Next goes on from the current cell and wraps round to the top.
    click(dialog->findNextButton());
    EXPECT_EQ(table.current(), (GridCoord{1, 3}));
    EXPECT_FALSE(found().editing);
    click(dialog->findNextButton());
    EXPECT_EQ(table.current(), (GridCoord{0, 0}));
    click(dialog->findPreviousButton());
    EXPECT_EQ(table.current(), (GridCoord{1, 3}));

    // Whole cell: only "cat" itself; Replace changes it and looks for the
    // next, which there is not.
    click(dialog->wholeCellBox());
    table.setCurrent(0, 0);
    auto notFound = answerNextMessageBox(QMessageBox::Ok, form.get());
    click(dialog->replaceButton());
    EXPECT_EQ(cell(0, 0), "dog");
    EXPECT_EQ(cell(1, 3), "concat");
    EXPECT_TRUE(notFound->shown);
    EXPECT_EQ(notFound->text, "Not found");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell(0, 0), "cat");

    // Replace All, every option off: one step, and how many cells changed.
    click(dialog->wholeCellBox());
    auto report = answerNextMessageBox(QMessageBox::Ok, form.get());
    click(dialog->replaceAllButton());
    EXPECT_TRUE(report->shown);
    EXPECT_EQ(report->text, "Cells changed: 3");
    EXPECT_EQ(cell(0, 0), "dog");
    EXPECT_EQ(cell(2, 1), "dog food");
    EXPECT_EQ(cell(1, 3), "condog");
    EXPECT_EQ(form->Undo1->text().remove('&'), "Undo Replace All");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell(0, 0), "cat");
    EXPECT_EQ(cell(2, 1), "Cat food");
    EXPECT_EQ(cell(1, 3), "concat");
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(cell(2, 1), "dog food");
    press(Qt::Key_Z, Qt::ControlModifier);

    // A regular expression with groups, in the selected block only.
    dialog->findField()->setText(QStringLiteral("(c)(a)t"));
    dialog->replaceField()->setText(QStringLiteral("\\2\\1"));
    click(dialog->regularExpressionBox());
    click(dialog->inSelectionBox());
    table.setCurrent(1, 1);
    table.setSelection({1, 1, 2, 3});
    report = answerNextMessageBox(QMessageBox::Ok, form.get());
    click(dialog->replaceAllButton());
    EXPECT_EQ(report->text, "Cells changed: 2");
    EXPECT_EQ(cell(1, 3), "conac");
    EXPECT_EQ(cell(2, 1), "aC food");
    EXPECT_EQ(cell(0, 0), "cat");

    // A bad expression is told, and changes nothing.
    dialog->findField()->setText(QStringLiteral("(cat"));
    auto bad = answerNextMessageBox(QMessageBox::Ok, form.get());
    click(dialog->replaceAllButton());
    EXPECT_TRUE(bad->shown);
    EXPECT_TRUE(bad->text.startsWith("The regular expression is not valid: ")) << bad->text.toStdString();
    EXPECT_EQ(cell(0, 0), "cat");
}

// A regular expression that would backtrack for hours on a cell stops the
// search there and says in which row; Replace All then changes nothing, and
// Find Next goes on after that cell.
TEST_F(SortFindTest, AnExpressionTooComplexForACellStopsTheSearchThereAndSaysSo)
{
    start();
    const std::string backtracking = std::string(30, 'a') + "b";
    fill(2, 6, {{1, 1, "aaa"}, {1, 3, backtracking.c_str()}, {1, 4, backtracking.c_str()}, {0, 5, "aaa"}},
         {0, 0});
    const Rows before = tableRows();
    CellTable& table = form->cellTable();
    ReplaceDialog* dialog = openReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    auto click = [&](QAbstractButton* button) { clickIn(dialog, button); };
    dialog->findField()->setText(QStringLiteral("(a+)+$"));
    dialog->replaceField()->setText(QStringLiteral("x"));
    click(dialog->regularExpressionBox());

    auto stopped = answerNextMessageBox(QMessageBox::Ok, form.get());
    click(dialog->replaceAllButton());
    ASSERT_TRUE(stopped->shown);
    EXPECT_EQ(stopped->text, "Search stopped in row 4: the expression is too complex");
    EXPECT_EQ(stopped->icon, QMessageBox::Warning);
    EXPECT_EQ(tableRows(), before);
    EXPECT_FALSE(form->Undo1->isEnabled());
    EXPECT_EQ(table.current(), (GridCoord{1, 3}));

    // Find Next: the match before it, then that cell, then the one after it.
    table.setCurrent(0, 0);
    click(dialog->findNextButton());
    EXPECT_EQ(table.current(), (GridCoord{1, 1}));
    StringGrid* grid = form->StringGrid1;
    grid->closeCellEditor();
    stopped = answerNextMessageBox(QMessageBox::Ok, form.get());
    click(dialog->findNextButton());
    ASSERT_TRUE(stopped->shown);
    EXPECT_EQ(stopped->text, "Search stopped in row 4: the expression is too complex");
    EXPECT_EQ(table.current(), (GridCoord{1, 3}));
    stopped = answerNextMessageBox(QMessageBox::Ok, form.get());
    click(dialog->findNextButton());
    EXPECT_EQ(stopped->text, "Search stopped in row 5: the expression is too complex");
    EXPECT_EQ(table.current(), (GridCoord{1, 4}));
    click(dialog->findNextButton());
    EXPECT_EQ(table.current(), (GridCoord{0, 5}));
    EXPECT_EQ(tableRows(), before);
}

} // namespace
