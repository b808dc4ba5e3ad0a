/*
 * Drives the main form's grid with real mouse clicks and key presses, and checks block selection,
 * drawing, the clipboard, row and column commands, menus and headers. A test usually starts a
 * form, fills its table, selects a block, triggers a command and compares the table, the selection
 * or the clipboard with what is expected. Tests with a list of cases build a new form for each
 * case and drop it at the end. Columns come before rows in GridRect and GridCoord, but the model's
 * index() takes the row first.
 */
#include "FormFixture.h"
#include "StringGrid.h"

#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>

#include <string>
#include <vector>

namespace {
using Rows = std::vector<std::vector<std::string>>;

// Adds mouse and clipboard helpers to the form fixture. They reach through the current form, so
// start() has to come first, and nothing obtained from the grid may be kept beyond form.reset().
class BlockEditingTest : public FormFixture {
protected:
    StringGrid* grid() const { return form->StringGrid1; }

    // Gives viewport coordinates, which is why click() sends its event to the viewport and not to
    // the grid.
    QPoint centre(int col, int row) const
    {
        return grid()->visualRect(grid()->model()->index(row, col)).center();
    }

    void click(int col, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, modifiers, centre(col, row));
    }

    // Clicks the top left cell and Shift+clicks the bottom right one, so the current cell ends up
    // at the bottom right. A failed ASSERT leaves this helper but not the test that called it.
    void select(const GridRect& rect)
    {
        click(rect.left, rect.top);
        click(rect.right, rect.bottom, Qt::ShiftModifier);
        ASSERT_EQ(form->cellTable().selection(), rect);
    }

    // What a spreadsheet puts on the clipboard for a block.
    static void putSpreadsheetBlock(const QByteArray& text)
    {
        // The clipboard takes ownership of the mime data. The HTML holds a lone x that differs
        // from the text, so a paste that read the HTML would show in the expected tables.
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("text/plain"), text);
        mime->setData(QStringLiteral("text/html"),
                      "<html><body><table><tr><td>x</td></tr></table></body></html>");
        QGuiApplication::clipboard()->setMimeData(mime);
    }

    static QClipboard* clipboard() { return QGuiApplication::clipboard(); }
};

// The same four numbers describe a block however it was made, while the current cell tells which
// way it was extended. The columns end at 5 and the rows at 99, as the new table is six columns
// wide and is given 100 rows.
TEST_F(BlockEditingTest, BlocksAreSelectedWithTheMouseTheKeysAndTheHeaders)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        GridRect selection;
        GridCoord current;
    } cases[] = {
        {"a drag",
         [this] {
             // The move goes through a cell in between, as a real drag does. The block runs from
             // the pressed cell to the released one, which becomes the current cell.
             QWidget* port = this->grid()->viewport();
             QTest::mousePress(port, Qt::LeftButton, {}, this->centre(1, 1));
             QTest::mouseMove(port, this->centre(2, 2));
             QTest::mouseMove(port, this->centre(3, 4));
             QTest::mouseRelease(port, Qt::LeftButton, {}, this->centre(3, 4));
         },
         {1, 1, 3, 4},
         {3, 4}},
        {"Shift+click",
         [this] {
             // The second click lies above and to the left of the first. The rectangle is still
             // given from its top left, but the current cell is the one clicked last.
             this->click(2, 3);
             this->click(0, 1, Qt::ShiftModifier);
         },
         {0, 1, 2, 3},
         {0, 1}},
        {"Shift+arrows",
         [this] {
             // Two steps right take column 1 to 3 and one step down takes row 1 to 2, while the
             // corner at 1, 1 stays.
             this->click(1, 1);
             this->press(Qt::Key_Right, Qt::ShiftModifier);
             this->press(Qt::Key_Right, Qt::ShiftModifier);
             this->press(Qt::Key_Down, Qt::ShiftModifier);
         },
         {1, 1, 3, 2},
         {3, 2}},
        {"Ctrl+Shift+End",
         [this] {
             this->click(2, 3);
             this->press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
         },
         {2, 3, 5, 99},
         {5, 99}},
        {"Shift+Page Down",
         [this] {
             // How far a page goes depends on the height of the view, so a bottom of -1 stands for
             // a row that the loop below fills in.
             this->click(1, 0);
             this->press(Qt::Key_PageDown, Qt::ShiftModifier);
         },
         {1, 0, 1, -1},
         {1, -1}},
        {"Select All (Ctrl+Shift+A)",
         [this] {
             // Selecting everything leaves the current cell where the click put it, at column 2,
             // row 3.
             this->click(2, 3);
             this->press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
         },
         {0, 0, 5, 99},
         {2, 3}},
        {"a column's name",
         [this] {
             // The names must be showing before they can be clicked, and the events are processed
             // so that the header has its place by then. The click lands 10 pixels into column 2.
             this->form->ColumnNames1->trigger();
             QApplication::processEvents();
             QHeaderView* header = this->grid()->horizontalHeader();
             QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                               QPoint(header->sectionViewportPosition(2) + 10, 5));
         },
         {2, 0, 2, 99},
         {2, 0}},
        {"a row's number",
         [this] {
             this->form->RowNumbers1->trigger();
             QApplication::processEvents();
             // The header keeps no sections: the rows' places are the grid's.
             QHeaderView* header = this->grid()->verticalHeader();
             // Aims at the middle of row 4, taking its position and height from the grid.
             QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                               QPoint(5, this->grid()->rowViewportPosition(4) + this->grid()->rowHeight(4) / 2));
         },
         {0, 4, 5, 4},
         {0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case keeps the selection and the switched-on headers of one case out
        // of the next.
        start();
        form->cellTable().setRowCount(100);
        c.act();
        GridRect expected = c.selection;
        GridCoord current = c.current;
        // The page must reach beyond row 5 to count as one. After that the row found is used for
        // both the bottom and the current cell, so the comparisons below still check the columns,
        // the top and that the two agree.
        if (expected.bottom < 0) { // a page down: as far as the view shows
            EXPECT_GT(form->cellTable().selection().bottom, 5);
            expected.bottom = current.row = form->cellTable().selection().bottom;
        }
        EXPECT_EQ(form->cellTable().selection(), expected);
        EXPECT_EQ(form->cellTable().current(), current);
        form.reset();
    }
}

// F7 turns row 0 into the label row, so of five rows Select All takes 1 to 4.
TEST_F(BlockEditingTest, SelectAllLeavesTheLabelRowOut)
{
    start();
    form->cellTable().setRowCount(5);
    press(Qt::Key_F7);
    form->SelectAll1->trigger();
    EXPECT_EQ(form->cellTable().selection(), (GridRect{0, 1, 5, 4}));
}

TEST_F(BlockEditingTest, ABlockIsDrawnInTheHighlightColoursAndTheCurrentCellFramed)
{
    start();
    select({1, 2, 3, 4});
    const QImage image = grid()->viewport()->grab().toImage();
    const QColor highlight = grid()->palette().color(QPalette::Active, QPalette::Highlight);
    // The expected line colours: rows 2 and 4 are grey and row 3 is white.
    const QColor grey(238, 238, 238), white(255, 255, 255);
    // Samples one pixel at mid height, four in from the right edge, which lies inside the frame of
    // the current cell. The frame itself is sampled one pixel from the left edge.
    auto backgroundAt = [&](int col, int row) {
        QRect r = grid()->visualRect(grid()->model()->index(row, col));
        return image.pixelColor(r.right() - 4, r.center().y());
    };
    EXPECT_EQ(backgroundAt(1, 2), highlight);
    EXPECT_EQ(backgroundAt(2, 3), highlight);
    // The current cell keeps its line colour inside a frame.
    EXPECT_EQ(backgroundAt(3, 4), grey);
    // select() left the current cell at column 3, row 4, the block's bottom right corner.
    QRect current = grid()->visualRect(grid()->model()->index(4, 3));
    EXPECT_EQ(image.pixelColor(current.left() + 1, current.center().y()), highlight);
    // Outside the block the line colours stay.
    EXPECT_EQ(backgroundAt(0, 3), white);
    EXPECT_EQ(backgroundAt(4, 2), grey);
}

TEST_F(BlockEditingTest, CopyOfABlockPutsTabTextAndAnHtmlTable)
{
    start();
    // Row 0 is left out of the block, so the copied text has to begin with d. The other cells hold
    // what needs care: a tab, quotes, a line break and nothing at all.
    fill({{"a", "b", "c"}, {"d", "tab\there", "quote \"q\""}, {"line\nbreak", "", "f"}});
    select({0, 1, 2, 2});
    press(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* clip = clipboard()->mimeData();
    ASSERT_NE(clip, nullptr);
    // Cells with a tab, a quote or a line break are quoted and their inner quotes doubled, so that
    // they cannot be taken for separators. The empty cell leaves two tabs in a row, and the last
    // row ends with a line break too.
    EXPECT_EQ(clip->text(), "d\t\"tab\there\"\t\"quote \"\"q\"\"\"\n\"line\nbreak\"\t\tf\n");
    EXPECT_TRUE(clip->html().contains("<tr><td>d</td><td>tab\there</td><td>quote &quot;q&quot;</td></tr>"));
    EXPECT_TRUE(clip->html().contains("<tr><td>line<br>break</td><td></td><td>f</td></tr>"));
}

TEST_F(BlockEditingTest, BlocksGoRoundTripsThroughTheClipboard)
{
    // The cells hold a tab, quotes, a CR LF and non-ASCII letters, which a careless round trip
    // would split or change.
    const Rows start = {{"a", "b", "c"}, {"x\ty", "\"q\"", "l1\r\nl2"}, {"", "\xC3\xA9t\xC3\xA9", "z"}};
    struct Case {
        const char* name;
        std::function<void()> copy;
        GridCoord pasteAt;
        Rows after;
    } cases[] = {
        {"ours to ours, within the table",
         [this] {
             // Copies columns 0 and 1 of rows 1 and 2. Pasted at column 1, row 0, they cover
             // columns 1 and 2 of rows 0 and 1.
             this->select({0, 1, 1, 2});
             this->press(Qt::Key_C, Qt::ControlModifier);
         },
         {1, 0},
         {{"a", "x\ty", "\"q\""}, {"x\ty", "", "\xC3\xA9t\xC3\xA9"}, {"", "\xC3\xA9t\xC3\xA9", "z"}}},
        {"ours to ours, growing the table",
         [this] {
             // A block of two by two pasted on the last cell of a table of three by three needs
             // one more column and one more row, whose other cells stay empty.
             this->select({1, 1, 2, 2});
             this->press(Qt::Key_C, Qt::ControlModifier);
         },
         {2, 2},
         {{"a", "b", "c", ""},
          {"x\ty", "\"q\"", "l1\r\nl2", ""},
          {"", "\xC3\xA9t\xC3\xA9", "\"q\"", "l1\r\nl2"},
          {"", "", "\xC3\xA9t\xC3\xA9", "z"}}},
        {"a spreadsheet's text with quoted cells",
         [] { putSpreadsheetBlock("1\t\"two\tcells\"\n\"multi\nline\"\t\"say \"\"hi\"\"\"\n"); },
         {0, 0},
         {{"1", "two\tcells", "c"},
          {"multi\nline", "say \"hi\"", "l1\r\nl2"},
          {"", "\xC3\xA9t\xC3\xA9", "z"}}},
        {"a spreadsheet's single cell, its line break dropped",
         [] { putSpreadsheetBlock("one\n"); },
         {2, 2},
         {{"a", "b", "c"}, {"x\ty", "\"q\"", "l1\r\nl2"}, {"", "\xC3\xA9t\xC3\xA9", "one"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The local table named start hides the fixture's method, hence this->.
        this->start();
        fill(start);
        // The spreadsheet cases do not click the grid, so it is given the focus for the keys that
        // follow.
        form->StringGrid1->setFocus();
        c.copy();
        // Has to follow the copy, since selecting the block moved the current cell, and the paste
        // begins at the current cell.
        form->cellTable().setCurrent(c.pasteAt.col, c.pasteAt.row);
        press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(tableRows(), c.after);
        press(Qt::Key_Z, Qt::ControlModifier);
        // A single undo must take back the cells and the growth together, and the column count is
        // checked for that as well.
        EXPECT_EQ(tableRows(), start);
        EXPECT_EQ(form->cellTable().colCount(), 3);
        press(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(tableRows(), c.after);
        form.reset();
    }
}

// Text alone, as a text editor or a terminal copies it: with a tab it is
// tab-separated text and fills a block from the current cell, growing the
// table as needed, as one step; without a tab it goes whole into one cell.
TEST_F(BlockEditingTest, PlainTextWithATabPastesAsABlock)
{
    // In the growing case three lines are pasted at column 2, row 1 of a table of three by two,
    // which makes it four by four. The last line has one cell, so the place beside it stays empty.
    const Rows start = {{"a", "b", "c"}, {"d", "e", "f"}};
    struct Case {
        const char* name;
        QString text;
        GridCoord pasteAt;
        Rows after;
    } cases[] = {
        {"cells and rows", QStringLiteral("1\t2\n3\t4\n"), {1, 0}, {{"a", "1", "2"}, {"d", "3", "4"}}},
        {"quoted cells as spreadsheets write them",
         QStringLiteral("\"x\ty\"\t\"say \"\"hi\"\"\"\t\"\"\"q\""),
         {0, 1},
         {{"a", "b", "c"}, {"x\ty", "say \"hi\"", "\"q"}}},
        {"a line break inside a quoted cell",
         QStringLiteral("\"l1\r\nl2\"\tz\r\n"),
         {0, 0},
         {{"l1\r\nl2", "z", "c"}, {"d", "e", "f"}}},
        {"growing the table",
         QStringLiteral("p\tq\nr\ts\nt"),
         {2, 1},
         {{"a", "b", "c", ""}, {"d", "e", "p", "q"}, {"", "", "r", "s"}, {"", "", "t", ""}}},
        {"a terminal's text, UTF-8", QString::fromUtf8("\xC3\xA9\t\xE2\x82\xAC"), {0, 0},
         {{"\xC3\xA9", "\xE2\x82\xAC", "c"}, {"d", "e", "f"}}},
        {"without a tab: one cell, line breaks kept",
         QStringLiteral("x;y\nz,\"w\"\r\n"),
         {1, 1},
         {{"a", "b", "c"}, {"d", "x;y\nz,\"w\"\r\n", "f"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        this->start();
        fill(start);
        form->StringGrid1->setFocus();
        // No HTML goes along here, so the tab in the text is what decides between a block and a
        // single cell.
        auto* mime = new QMimeData;
        mime->setText(c.text);
        clipboard()->setMimeData(mime);
        form->cellTable().setCurrent(c.pasteAt.col, c.pasteAt.row);
        press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(tableRows(), c.after);
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(tableRows(), start);
        // Nothing is left to undo after one step, so the paste was one step and filling the table
        // left none.
        EXPECT_FALSE(form->Undo1->isEnabled());
        press(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(tableRows(), c.after);
        form.reset();
    }
}

// A cell copied here holds its tabs: pasted again, it is that one cell.
TEST_F(BlockEditingTest, ACellCopiedHereWithATabPastesWhole)
{
    start();
    fill({{"a\tb", "c"}, {"d", "e"}});
    form->cellTable().setCurrent(0, 0);
    press(Qt::Key_C, Qt::ControlModifier);
    // A single cell is copied as it is, without the quotes that a block would put around a tab.
    EXPECT_EQ(clipboard()->text(), "a\tb");
    form->cellTable().setCurrent(1, 1);
    press(Qt::Key_V, Qt::ControlModifier);
    // The same text from another program would have filled two cells and grown the table by a
    // column.
    EXPECT_EQ(tableRows(), (Rows{{"a\tb", "c"}, {"d", "a\tb"}}));
}

TEST_F(BlockEditingTest, CutCopiesAndClearsAsOneStep)
{
    start();
    fill({{"a", "b", "c"}, {"d", "e", "f"}});
    select({1, 0, 2, 1});
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard()->text(), "b\tc\ne\tf\n");
    EXPECT_EQ(tableRows(), (Rows{{"a", "", ""}, {"d", "", ""}}));
    // The ampersand marks the menu's shortcut letter and is removed before comparing.
    EXPECT_EQ(form->Undo1->text().remove(QLatin1Char('&')), "Undo Cut");
    press(Qt::Key_Z, Qt::ControlModifier);
    // One undo brings back all four cells, so the clearing was not recorded cell by cell.
    EXPECT_EQ(tableRows(), (Rows{{"a", "b", "c"}, {"d", "e", "f"}}));
}

TEST_F(BlockEditingTest, DeleteClearsTheSelectionButDeletesCharactersInTheEditor)
{
    start();
    fill({{"a", "b", "c"}, {"d", "e", "f"}});
    // Delete empties the selected cells but keeps the rows and columns.
    select({0, 0, 1, 1});
    press(Qt::Key_Delete);
    EXPECT_EQ(tableRows(), (Rows{{"", "", "c"}, {"", "", "f"}}));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(tableRows(), (Rows{{"a", "b", "c"}, {"d", "e", "f"}}));

    form->cellTable().setCurrent(2, 0);
    press(Qt::Key_F2);
    QLineEdit* editor = grid()->cellEditor();
    ASSERT_NE(editor, nullptr);
    // Delete removes the character after the cursor, so the cursor has to stand before the c for
    // the editor to become empty.
    editor->setCursorPosition(0);
    press(Qt::Key_Delete);
    EXPECT_EQ(editor->text(), "");
    // The key went to the editor alone: the cells outside it keep their text.
    EXPECT_EQ(cell(0, 0), "a");
}

TEST_F(BlockEditingTest, RowsAndColumnsComeAndGoAroundTheSelection)
{
    const Rows start = {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}, {"j", "k", "l"}};
    struct Case {
        const char* name;
        // A pointer to the member and not to the action, because each case has a new form with
        // actions of its own.
        QAction* TForm1::*command;
        GridRect selection;
        Rows after;
    } cases[] = {
        {"insert rows above",
         &TForm1::InsertRowAbove1,
         {0, 1, 0, 2},
         {{"a", "b", "c"}, {"", "", ""}, {"", "", ""}, {"d", "e", "f"}, {"g", "h", "i"}, {"j", "k", "l"}}},
        {"insert a row below",
         &TForm1::InsertRowBelow1,
         {1, 3, 1, 3},
         {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}, {"j", "k", "l"}, {"", "", ""}}},
        {"insert a column left",
         &TForm1::InsertColumnLeft1,
         {0, 0, 0, 0},
         {{"", "a", "b", "c"}, {"", "d", "e", "f"}, {"", "g", "h", "i"}, {"", "j", "k", "l"}}},
        {"insert columns right",
         &TForm1::InsertColumnRight1,
         {1, 0, 2, 1},
         {{"a", "b", "c", "", ""},
          {"d", "e", "f", "", ""},
          {"g", "h", "i", "", ""},
          {"j", "k", "l", "", ""}}},
        {"delete rows", &TForm1::DeleteRows1, {2, 1, 2, 2}, {{"a", "b", "c"}, {"j", "k", "l"}}},
        {"delete a column",
         &TForm1::DeleteColumns1,
         {1, 2, 1, 3},
         {{"a", "c"}, {"d", "f"}, {"g", "i"}, {"j", "l"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        this->start();
        fill(start);
        // The size of the block sets how many are inserted: rows 1 and 2 selected give two empty
        // rows above row 1, and columns 1 and 2 give two empty columns after column 2. Deleting
        // works on whole lines, so a block in rows 2 and 3 of column 1 removes that column from
        // the top down.
        select(c.selection);
        (form.get()->*c.command)->trigger();
        EXPECT_EQ(tableRows(), c.after);
        // The model the grid shows must report the new size as well as the table.
        EXPECT_EQ(grid()->model()->rowCount(), static_cast<int>(c.after.size()));
        EXPECT_EQ(grid()->model()->columnCount(), static_cast<int>(c.after[0].size()));
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(tableRows(), start);
        // Undo brings back the selected block along with the cells, even where rows or columns had
        // moved it.
        EXPECT_EQ(form->cellTable().selection(), c.selection);
        form.reset();
    }
}

TEST_F(BlockEditingTest, TheGridsContextMenuHoldsTheBlockCommands)
{
    start();
    std::vector<QAction*> expected = {form->Cut1,
                                      form->Copy1,
                                      form->Paste1,
                                      form->Clear1,
                                      form->InsertRowAbove1,
                                      form->InsertRowBelow1,
                                      form->InsertColumnLeft1,
                                      form->InsertColumnRight1,
                                      form->DeleteRows1,
                                      form->DeleteColumns1};
    // Separators are skipped, so the comparison fixes the commands and their order but not the
    // grouping.
    std::vector<QAction*> items;
    for (QAction* action : form->GridMenu1->actions())
        if (!action->isSeparator())
            items.push_back(action);
    EXPECT_EQ(items, expected);
    // A right click outside the selection selects the cell under it.
    select({0, 0, 1, 1});
    // The signal carries a point in the grid's own coordinates, while centre() gives one in the
    // viewport's, so it is converted first.
    QPoint at = grid()->viewport()->mapTo(grid(), centre(3, 5));
    emit grid()->customContextMenuRequested(at);
    EXPECT_EQ(form->cellTable().selection(), (GridRect{3, 5, 3, 5}));
    // Closes the menu that the request opened, so it does not outlast the test.
    form->GridMenu1->close();
}

// Shift+F10 opens the grid's menu at the current cell, as the Menu key does,
// below the label row too, and leaves the selected block as it is.
TEST_F(BlockEditingTest, ShiftF10OpensTheGridsMenuAtTheCurrentCell)
{
    start();
    fill({{"label", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}, {"j", "k", "l"}});
    press(Qt::Key_F7);
    // The rest of the test means nothing unless row 0 really is the label row.
    ASSERT_EQ(form->cellTable().fixedRows(), 1);
    select({1, 1, 2, 2});
    // Set up before the key press, or the request would be missed.
    QSignalSpy requests(grid(), &QWidget::customContextMenuRequested);
    press(Qt::Key_F10, Qt::ShiftModifier);
    // The menu may open a little later, so the test waits for it before counting the requests.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->GridMenu1->isVisible(); }));
    ASSERT_EQ(requests.size(), 1);
    // Where the menu is asked for; the screen may move the menu itself.
    const QPoint at = requests[0][0].toPoint();
    // Converts the point back to the viewport and looks up the cell there. A position that ignored
    // the label row's band would land on a different row.
    EXPECT_EQ(grid()->indexAt(grid()->viewport()->mapFrom(grid(), at)), grid()->model()->index(2, 2));
    EXPECT_EQ(form->cellTable().selection(), (GridRect{1, 1, 2, 2}));
    EXPECT_EQ(form->cellTable().current(), (GridCoord{2, 2}));
    form->GridMenu1->close();
}

TEST_F(BlockEditingTest, HeadersShowNumbersAndNamesAndAreRemembered)
{
    start();
    fill({{"id", "name"}, {"1", "a much longer name than fits"}, {"2", "b"}});
    press(Qt::Key_F7); // the label row on
    EXPECT_FALSE(grid()->verticalHeader()->isVisible());
    EXPECT_FALSE(grid()->columnNamesShown());
    // Measured while the label row alone is showing, so that the band added by the column names
    // can be compared with it.
    const int labelHeight = grid()->horizontalHeader()->height();

    form->RowNumbers1->trigger();
    form->ColumnNames1->trigger();
    EXPECT_TRUE(grid()->verticalHeader()->isVisible());
    // Numbers count from 1, so the row with index 1 shows 2.
    EXPECT_EQ(grid()->model()->headerData(1, Qt::Vertical).toString(), "2");
    // The names take a band above the label row, which stays on top.
    EXPECT_EQ(grid()->horizontalHeader()->height(), 2 * labelHeight);
    // The label row is drawn in the header's band, so the grid hides its own row 0.
    EXPECT_TRUE(grid()->isRowHidden(0));

    // Double-clicking a column's edge fits it to its contents.
    QHeaderView* header = grid()->horizontalHeader();
    // The last pixel inside column 1, near enough to the border for the header to take it as the
    // edge to resize.
    const int edge = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(edge, 5));
    EXPECT_GT(form->cellTable().colWidth(1), 100);
    // The new width must reach the table too, not just the view.
    EXPECT_EQ(form->cellTable().colWidth(1), grid()->columnWidth(1));

    // The settings are read after the form has been closed and destroyed, once it has had its
    // chance to write them.
    form->close();
    form.reset();
    const std::string settings = readFile("settings.cfg");
    EXPECT_NE(settings.find("RowNumbers=1"), std::string::npos);
    EXPECT_NE(settings.find("ColumnNames=1"), std::string::npos);
    // Starts again on the same folder, so the new form finds the settings just written and must
    // show both headers without being told.
    startWithFolderAsIs();
    EXPECT_TRUE(form->RowNumbers1->isChecked());
    EXPECT_TRUE(form->ColumnNames1->isChecked());
    EXPECT_TRUE(grid()->verticalHeader()->isVisible());
    EXPECT_TRUE(grid()->horizontalHeader()->isVisible());
}
} // namespace
