/*
 * Drives the commands that change the table through undo and redo, and compares the whole visible
 * state before and after, not just the cell that was touched. The central test runs a list of
 * cases through one fixed sequence of command, undo, save, redo and save, so that the modified
 * mark is checked against a saved state that moves along the history. The other tests cover how
 * typing is grouped into steps, when the history starts afresh, where the commands sit in the menu
 * and tool bar, and how captions follow the language. UndoRedoTest adds the shared helpers, of
 * which snapshot() and expectCaptions() carry most of the checks.
 */
#include "FormFixture.h"
#include "MessageBoxes.h"
#include "StringGrid.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What a user sees of the table, the cells hidden beyond the counts included
// (a count that grows shows them again).
struct Snapshot {
    int cols = 0;
    int rows = 0;
    int fixed = 0;
    bool labelMark = false;
    GridCoord current;
    GridRect selection;
    // Row r and column c of the area land at index r * 5 + c, so cell (1, 2) is entry 11.
    std::vector<std::string> cells; // row by row over a fixed area

    // The defaulted comparison takes in every member, so a field added here is compared at once;
    // snapshot() has to fill it and PrintTo should show it.
    bool operator==(const Snapshot&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the same namespace as Snapshot.
void PrintTo(const Snapshot& s, std::ostream* out)
{
    *out << s.cols << "x" << s.rows << " fixed " << s.fixed << (s.labelMark ? " [label]" : "") << " at "
         << s.current.col << "," << s.current.row << " sel " << s.selection.left << "," << s.selection.top
         << "-" << s.selection.right << "," << s.selection.bottom << " cells";
    for (const std::string& cell : s.cells)
        *out << " [" << cell << "]";
}

// Three rows by three columns, with the first column out of order (b, a, c) so that sorting it
// makes a visible change. Saving an unchanged table must give back exactly these bytes, line ends
// included.
const std::string Original = "b,1,x\r\na,2,y\r\nc,3,z\r\n";

// Adds to the fixture what the tests below share: a picture of the table's state, saving by
// keyboard, and a check of each place that shows the undo and redo captions.
class UndoRedoTest : public FormFixture {
protected:
    Snapshot snapshot() const
    {
        const CellTable& t = form->cellTable();
        Snapshot s{t.colCount(),
                   t.rowCount(),
                   t.fixedRows(),
                   form->Label1->isChecked(),
                   t.current(),
                   t.selection(),
                   {}};
        // The area is 5 by 5 whatever the counts are. With the 3 by 3 file it takes in the rows
        // and columns just beyond the edge, so content left behind there makes two snapshots
        // differ.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                s.cells.push_back(cell(c, r));
        return s;
    }

    // Ctrl+S on the open file, and the box that confirms it.
    void save()
    {
        // The answer is set up before the key press, because the box opens while the key is being
        // handled.
        auto saved = answerNextMessageBox();
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(saved->shown);
    }

    // Takes the full captions without ampersands. Menu items are stripped before comparing, while
    // tooltips and the accessible name are compared as they are and so must not contain the marks.
    void expectCaptions(const QString& undo, const QString& redo)
    {
        EXPECT_EQ(withoutAmpersands(form->Undo1->text()), undo);
        EXPECT_EQ(withoutAmpersands(form->Redo1->text()), redo);
        EXPECT_EQ(form->ToolButton19->toolTip(), undo);
        EXPECT_EQ(form->ToolButton20->toolTip(), redo);
        EXPECT_EQ(form->ToolButton19->accessibleName(), undo);
        // The plain captions only while there is nothing to undo or redo.
        EXPECT_EQ(form->Undo1->isEnabled(), undo != form->texts()[TextKey::Undo]);
        // The plain caption comes from the form's current texts, not from a literal, so the check
        // also holds after a change of language.
        EXPECT_EQ(form->Redo1->isEnabled(), redo != form->texts()[TextKey::Redo]);
        EXPECT_EQ(form->ToolButton19->isEnabled(), form->Undo1->isEnabled());
        EXPECT_EQ(form->ToolButton20->isEnabled(), form->Redo1->isEnabled());
    }
};

// One command with the state it starts from and the results expected of it.
struct Case {
    const char* name;
    GridCoord current; // before the command
    std::function<void()> act;
    const char* caption; // of the command, as Undo and Redo name it
    std::string saved;   // the file as Save writes it after the command
};

} // namespace

TEST_F(UndoRedoTest, EveryCommandIsUndoneAndRedoneExactlyUpToTheSavedFile)
{
    // The table is built inside the test because its actions capture `this` to reach the fixture's
    // form. They look up `form` when they run, so each one acts on the window started for its own
    // case.
    const Case cases[] = {
        {"typing into a cell",
         {1, 1},
         [this] { editCell(1, 1, "typed"); },
         "Typing",
         "b,1,x\r\na,typed,y\r\nc,3,z\r\n"},
        {"paste of a line break",
         {2, 0},
         [this] {
             // The line break is within the pasted text and must stay inside one cell; the saved
             // file therefore has that cell in quotes.
             QGuiApplication::clipboard()->setText(QStringLiteral("p\r\nq"));
             press(Qt::Key_V, Qt::ControlModifier);
         },
         "Paste",
         "b,1,\"p\r\nq\"\r\na,2,y\r\nc,3,z\r\n"},
        {"add a column",
         {0, 0},
         [this] { press(Qt::Key_Insert, Qt::ControlModifier); },
         "Add line",
         "b,1,x,\r\na,2,y,\r\nc,3,z,\r\n"},
        {"remove the column of the current cell",
         {2, 1},
         [this] { press(Qt::Key_Delete, Qt::ControlModifier); },
         "Remove line",
         "b,1\r\na,2\r\nc,3\r\n"},
        {"add a row",
         {0, 0},
         [this] { press(Qt::Key_Insert, Qt::ShiftModifier); },
         "Add line",
         "b,1,x\r\na,2,y\r\nc,3,z\r\n,,\r\n"},
        {"remove the row of the current cell",
         {1, 2},
         [this] { press(Qt::Key_Delete, Qt::ShiftModifier); },
         "Remove line",
         "b,1,x\r\na,2,y\r\n"},
        {"delete the selected line",
         {1, 1},
         [this] {
             form->StringGrid1->setFocus();
             form->DeleteSelected1->trigger();
         },
         "Delete Selected Line",
         "b,1,x\r\nc,3,z\r\n"},
        {"sort",
         {0, 2},
         [this] { QTest::mouseClick(form->ToolButton18, Qt::LeftButton); },
         "Sort by selected col",
         "a,2,y\r\nb,1,x\r\nc,3,z\r\n"},
        // The label row changes the table but not the file.
        {"label row", {2, 2}, [this] { press(Qt::Key_F7); }, "Label", Original},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile("t.csv", Original);
        // Each case gets its own window and a freshly written file, so no history carries over
        // from the case before.
        start(file);
        form->cellTable().setCurrent(c.current.col, c.current.row);
        expectCaptions("Undo", "Redo");
        const Snapshot before = snapshot();
        // False only for the label row, whose saved text equals Original. For that case the
        // modified checks below expect no mark, although undo still has a step to take back.
        const bool changesFile = c.saved != Original;

        c.act();
        const Snapshot after = snapshot();
        // If the command did nothing, undo and redo would match trivially, so the case ends here.
        ASSERT_NE(after, before);
        EXPECT_EQ(form->isModified(), changesFile);
        EXPECT_EQ(panel(2), changesFile ? file + " *" : file);
        expectCaptions(QStringLiteral("Undo ") + c.caption, "Redo");

        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(form->isModified());
        EXPECT_EQ(panel(2), file);
        expectCaptions("Undo", QStringLiteral("Redo ") + c.caption);
        // Saving here makes the undone state the saved one. The redo that follows moves away from
        // it, which is why the table counts as modified again when the command changes the file.
        save();
        EXPECT_EQ(readFile("t.csv"), Original);

        press(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(snapshot(), after);
        EXPECT_EQ(form->isModified(), changesFile);
        // Now the redone state is the saved one, so the roles swap: undo below sets the modified
        // mark and redo clears it.
        save();
        EXPECT_EQ(readFile("t.csv"), c.saved);
        EXPECT_FALSE(form->isModified());

        // The other ways to the same two commands.
        QTest::mouseClick(form->ToolButton19, Qt::LeftButton);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(form->isModified(), changesFile);
        // Ctrl+Shift+Z is the second shortcut of Redo.
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(snapshot(), after);
        form->Undo1->trigger();
        QTest::mouseClick(form->ToolButton20, Qt::LeftButton);
        EXPECT_EQ(snapshot(), after);
        EXPECT_FALSE(form->isModified());
        // The window must be gone before the next turn writes t.csv again and starts a new one.
        form.reset();
    }
}

TEST_F(UndoRedoTest, EachEditIsOneStepWhileEveryKeystrokeReachesTheCell)
{
    start();
    form->cellTable().setCurrent(0, 0);
    press(Qt::Key_F2);
    QLineEdit* editor = form->StringGrid1->cellEditor();
    ASSERT_NE(editor, nullptr);
    // The cell and the panel are checked while the editor is still open: typed text reaches the
    // table at once, not when Return is pressed.
    QTest::keyClicks(editor, "abc");
    EXPECT_EQ(cell(0, 0), "abc");
    EXPECT_EQ(panel(2), "Untitled *");
    expectCaptions("Undo Typing", "Redo");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    editCell(0, 0, "second");

    // There are two edits and so two steps: "second" goes back to "abc", and then all three
    // letters of "abc" go at once.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell(0, 0), "abc");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell(0, 0), "");
    EXPECT_EQ(panel(2), "");
    expectCaptions("Undo", "Redo Typing");
    press(Qt::Key_Y, Qt::ControlModifier);
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(cell(0, 0), "second");

    // Undo in the middle of an edit takes back what was typed so far.
    press(Qt::Key_F2);
    editor = form->StringGrid1->cellEditor();
    ASSERT_NE(editor, nullptr);
    // Moves the cursor to the end and drops any selection, so that "xy" is added to "second" and
    // does not replace it.
    editor->end(false);
    QTest::keyClicks(editor, "xy");
    EXPECT_EQ(cell(0, 0), "secondxy");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell(0, 0), "second");
    // Undo also closes the editor, which would otherwise still hold the text just taken back.
    EXPECT_EQ(form->StringGrid1->cellEditor(), nullptr);
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(cell(0, 0), "secondxy");
}

TEST_F(UndoRedoTest, PasteIntoAnOpenEditorEndsTheTypingBeforeIt)
{
    start();
    form->cellTable().setCurrent(1, 1);
    press(Qt::Key_F2);
    QLineEdit* editor = form->StringGrid1->cellEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "ab");
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    press(Qt::Key_V, Qt::ControlModifier);
    // The paste must go into the editor already open, not close it or open another, since typing
    // continues in it below.
    ASSERT_EQ(form->StringGrid1->cellEditor(), editor);
    EXPECT_EQ(editor->text(), "pasted");
    QTest::keyClicks(editor, "!");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // Three steps lie behind the final text: typing "ab", pasting, and typing "!". Each turn
    // checks first and then undoes, so the last Ctrl+Z comes when the cell is already empty and
    // must do no harm.
    for (const char* expected : {"pasted!", "pasted", "ab", ""}) {
        EXPECT_EQ(cell(1, 1), expected);
        press(Qt::Key_Z, Qt::ControlModifier);
    }
    EXPECT_FALSE(form->Undo1->isEnabled());
}

TEST_F(UndoRedoTest, NewAndOpeningStartAFreshHistory)
{
    start();
    editCell(0, 0, "x");
    // The cell was edited, so New asks first; No lets it go on without saving.
    auto question = answerNextMessageBox(QMessageBox::No);
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(question->shown);
    expectCaptions("Undo", "Redo");
    EXPECT_EQ(panel(2), "");

    editCell(0, 0, "y");
    // The undo also brings the table back to its unmodified state, so the drop below needs no
    // answer to a question.
    press(Qt::Key_Z, Qt::ControlModifier); // something to redo, nothing to undo
    const QString file = writeFile("t.csv", "a\r\n");
    drop(form.get(), {file});
    expectCaptions("Undo", "Redo");
    EXPECT_EQ(panel(2), file);
}

TEST_F(UndoRedoTest, UndoAndRedoLeadTheEditMenuAndFollowPasteOnTheToolBar)
{
    start();
    const QList<QAction*> items = form->Edit1->actions();
    ASSERT_GE(items.size(), 5);
    EXPECT_EQ(items[0], form->Undo1);
    EXPECT_EQ(items[1], form->Redo1);
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3], form->Cut1);
    EXPECT_EQ(items[4], form->Copy1);
    EXPECT_EQ(form->Undo1->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z"))});
    // The order matters: the first shortcut in the list is the one a menu shows beside the item.
    EXPECT_EQ(form->Redo1->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")),
                                                             QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));

    std::vector<QWidget*> tools;
    for (QAction* a : form->ToolBar1->actions())
        tools.push_back(form->ToolBar1->widgetForAction(a));
    auto paste = std::find(tools.begin(), tools.end(), form->ToolButton7);
    // Both neighbours have to exist before paste[1] and paste[2] are read.
    ASSERT_LT(paste + 2, tools.end());
    EXPECT_EQ(paste[1], form->ToolButton19);
    EXPECT_EQ(paste[2], form->ToolButton20);
    for (QToolButton* button : {form->ToolButton19, form->ToolButton20}) {
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->iconSize(), QSize(16, 16));
    }
    // Guards against the two buttons being given the same picture.
    EXPECT_NE(form->ToolButton19->icon().pixmap(16, 16).toImage(),
              form->ToolButton20->icon().pixmap(16, 16).toImage());
}

TEST_F(UndoRedoTest, CaptionsNameTheCommandInTheChosenLanguage)
{
    ASSERT_TRUE(QDir().mkpath(path("lang")));
    // The literals are split after \xBC because a hex escape takes in every hex digit that
    // follows, and the "c" of "ck" would count as one. The file has no plain "redo" entry, so that
    // caption is expected to stay "Redo".
    writeFile("lang/Test.lng", "[Language]\r\nundo=Zur\xC3\xBC"
                               "ck\r\nundocommand=%s zur\xC3\xBC"
                               "cknehmen\r\n"
                               "redocommand=%s wiederholen\r\nsort=&Sortieren\r\n");
    start();
    form->langtolang(QStringLiteral("Test"));
    expectCaptions(QString::fromUtf8("Zur\xC3\xBC"
                                     "ck"),
                   "Redo");
    // Puts "b" above "a", so that sorting has something to change.
    form->cellTable().setCell(0, 0, "b");
    form->cellTable().setCell(0, 1, "a");
    QTest::mouseClick(form->ToolButton18, Qt::LeftButton);
    // The sort caption "&Sortieren" takes the place of %s in the command pattern, without its
    // ampersand.
    expectCaptions(QString::fromUtf8("Sortieren zur\xC3\xBC"
                                     "cknehmen"),
                   "Redo");
    press(Qt::Key_Z, Qt::ControlModifier);
    expectCaptions(QString::fromUtf8("Zur\xC3\xBC"
                                     "ck"),
                   "Sortieren wiederholen");
}
