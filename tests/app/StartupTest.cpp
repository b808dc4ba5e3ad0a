/*
 * Pins down what the user meets when the form opens: window size, menus, shortcuts, tool bar,
 * empty grid and status bar, and the texts offered to assistive technology. The expectations are
 * literal lists and a table of menu items, compared with the live widgets after start(), which can
 * also be given a file to open. One test loads a large file and then triggers New, to see that the
 * table returns to its starting shape with no old text left in it.
 */
#include "FormFixture.h"
#include "MessageBoxes.h"
#include "StringGrid.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {
struct ItemCase {
    // The object name that findChild looks up, so it must match the form's spelling letter for
    // letter. Captions could not serve as the key: "Add line" and "Remove line" each occur twice,
    // with different shortcuts.
    const char* name;
    const char* caption;
    // An empty sequence is checked as well: the action must then have no shortcut at all.
    QKeySequence shortcut;
};

// Every command item of the menus, in menu order, with its English caption and shortcut.
const ItemCase Items[] = {
    {"New1", "New", QKeySequence(Qt::CTRL | Qt::Key_N)},
    {"Open1", "Open...", QKeySequence(Qt::CTRL | Qt::Key_O)},
    {"Save1", "Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
    {"Saveas1", "Save as...", {}},
    {"Export1", "Export...", QKeySequence(Qt::CTRL | Qt::Key_E)},
    {"Screenshot1", "Screenshot", QKeySequence(Qt::Key_F9)},
    {"Print1", "Print", QKeySequence(Qt::CTRL | Qt::Key_P)},
    {"Exit1", "Exit", {}},
    {"Undo1", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
    {"Redo1", "Redo", QKeySequence(Qt::CTRL | Qt::Key_Y)},
    {"Copy1", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
    {"Paste1", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
    {"Add1", "Add line", QKeySequence(Qt::CTRL | Qt::Key_Insert)},
    {"Remove1", "Remove line", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
    {"Add2", "Add line", QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
    {"Remove2", "Remove line", QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
    {"DeleteSelected1", "Delete Selected Line", {}},
    {"sort", "Sort by selected col", {}},
    {"Find1", "Find", QKeySequence(Qt::CTRL | Qt::Key_F)},
    {"Searchonline1", "Search Online", QKeySequence(Qt::CTRL | Qt::Key_I)},
    {"oolbar1", "Toolbar", QKeySequence(Qt::Key_F4)},
    {"Statusbar2", "Statusbar", QKeySequence(Qt::Key_F5)},
    {"aotop", "Always On Top", QKeySequence(Qt::CTRL | Qt::Key_A)},
    {"English1", "English", {}},
    {"Autoresize1", "Autoresize", QKeySequence(Qt::Key_F6)},
    {"Label1", "Label", QKeySequence(Qt::Key_F7)},
    {"Line11", "Line 1", {}},
    {"Line21", "Line 2", {}},
    {"Font1", "Font", {}},
    {"Deafult1", "Default", {}},
    {"CheckUpdatetoStart1", "Startup Update Check", {}},
    {"RecoveryJournal1", "Recovery Journal", {}},
    {"saveexit", "Save Settings when Exit", {}},
    {"SearchEngines1", "Search Engines", {}},
    {"About1", "About...", {}},
    {"ranslators1", "Translators", {}},
    {"Homepage1", "Webpage", {}},
    {"Email1", "Email", {}},
    {"PayPal1", "PayPal", {}},
    {"Flattr1", "Flattr", {}},
    {"Checkversion1", "Check for Updates...", {}},
};

// The captions less the accelerator marks the menu puts in.
QStringList menuCaptions(const QList<QAction*>& actions)
{
    // Separators become "-", so a list compared with this result fixes the grouping of a menu as
    // well as the order of its items.
    QStringList captions;
    for (QAction* a : actions)
        captions << (a->isSeparator() ? QStringLiteral("-") : withoutAmpersands(a->text()));
    return captions;
}
} // namespace

using StartupTest = FormFixture;

TEST_F(StartupTest, WindowStartsWithItsDesignLayout)
{
    start();
    EXPECT_EQ(form->windowTitle(), "Tabrix");
    EXPECT_EQ(form->minimumSize(), QSize(650, 350));
    // The opening height is above the minimum of 350, while the width starts right at its minimum.
    EXPECT_EQ(form->size(), QSize(650, 496));

    EXPECT_EQ(menuCaptions(form->menuBar()->actions()),
              QStringList({"File", "Edit", "Search", "Filter", "View", "Language", "Settings", "Help"}));
    // Only the menu's own entries are listed. A submenu such as "Recent Files" counts as one
    // caption, and its contents do not show here.
    EXPECT_EQ(menuCaptions(form->File1->actions()),
              QStringList({"New", "Open...", "Open with Options...", "Recent Files", "-", "Save", "Save as...",
                           "Reopen with Encoding", "Reopen with Separator", "Export...", "Screenshot", "-",
                           "Print", "-", "Exit"}));
    EXPECT_EQ(menuCaptions(form->Edit1->actions()), QStringList({"Undo",
                                                                 "Redo",
                                                                 "-",
                                                                 "Cut",
                                                                 "Copy",
                                                                 "Paste",
                                                                 "Clear",
                                                                 "Select All",
                                                                 "-",
                                                                 "Vertical",
                                                                 "Horizontal",
                                                                 "Delete Selected Line",
                                                                 "-",
                                                                 "Insert Row Above",
                                                                 "Insert Row Below",
                                                                 "Insert Column Left",
                                                                 "Insert Column Right",
                                                                 "Delete Rows",
                                                                 "Delete Columns",
                                                                 "-",
                                                                 "Sort by selected col",
                                                                 "Sort Descending",
                                                                 "Compare Numbers by Value", "Sort..."}));
    EXPECT_EQ(menuCaptions(form->Help1->actions()),
              QStringList({"About...", "Translators", "-", "Webpage", "Email", "Donate", "-",
                           "Check for Updates..."}));

    // Unlike the lists above, this search goes through all descendants of the form, so it reaches
    // items at any menu depth.
    for (const ItemCase& item : Items) {
        auto* action = form->findChild<QAction*>(QLatin1String(item.name));
        // The lines below use the pointer, so a missing action has to end the test here. Wrong
        // captions or shortcuts only add a failure and let the loop go on to the next item.
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(withoutAmpersands(action->text()), QLatin1String(item.caption)) << item.name;
        EXPECT_EQ(action->shortcut(), item.shortcut) << item.name;
    }
    // Check marks at start.
    EXPECT_TRUE(form->oolbar1->isChecked());
    EXPECT_TRUE(form->Statusbar2->isChecked());
    EXPECT_TRUE(form->English1->isChecked());
    EXPECT_FALSE(form->aotop->isChecked());
    EXPECT_FALSE(form->Label1->isChecked());
}

TEST_F(StartupTest, ToolBarHasItsButtonsInOrderWithSharedPictures)
{
    start();
    QStringList hints;
    for (QAction* a : form->ToolBar1->actions()) {
        QWidget* w = form->ToolBar1->widgetForAction(a);
        auto* button = qobject_cast<QToolButton*>(w);
        // A widget that is not a tool button is a gap and is noted by its width, so "|8" stands
        // for a gap 8 pixels wide. A changed gap therefore fails the comparison just as a moved
        // button does.
        hints << (button ? button->toolTip() : QStringLiteral("|%1").arg(w->width()));
    }
    EXPECT_EQ(hints, QStringList({"New", "Open...", "Save", "Save as...", "|8", "Print", "Export...", "|8",
                                  "Copy", "Paste", "Undo", "Redo", "|8", "Sort by selected col",
                                  "Delete Selected Line", "Search", "|4", "Search Online", "Screenshot"}));
    // A menu item and a button with the same picture number show the same picture.
    auto samePicture = [](QToolButton* b, QAction* a) {
        // Rendered pixels are compared because QIcon has no equality operator, and two icons made
        // separately from one picture would still count as different objects.
        return b->icon().pixmap(16).toImage() == a->icon().pixmap(16).toImage();
    };
    EXPECT_TRUE(samePicture(form->ToolButton3, form->Save1));
    EXPECT_TRUE(samePicture(form->ToolButton9, form->Find1));
    EXPECT_TRUE(samePicture(form->ToolButton19, form->Undo1));
    EXPECT_TRUE(samePicture(form->ToolButton20, form->Redo1));
    // The counter-check: if the icons all came out blank, the comparisons above would pass and
    // only this one would fail.
    EXPECT_FALSE(samePicture(form->ToolButton3, form->Open1));
    EXPECT_EQ(form->ToolButton14->menu(), form->PopupMenu1);
}

TEST_F(StartupTest, GridAndStatusBarStartEmpty)
{
    start();
    CellTable& table = form->cellTable();
    EXPECT_EQ(table.colCount(), 6);
    EXPECT_EQ(table.rowCount(), 24);
    EXPECT_EQ(form->StringGrid1->columnWidth(0), 100);
    // A row is 15 pixels high at the original font, and the line below it one more.
    EXPECT_EQ(form->StringGrid1->visualRect(form->StringGrid1->model()->index(5, 0)).height(), 15);
    EXPECT_EQ(form->StringGrid1->rowHeight(5), 16);
    EXPECT_EQ(panel(0), "X:1  Y:1");
    // With no file open, neither the delimiter panel nor the file panel shows anything; compare
    // "Tab" in panel 1 after a file is loaded in the next test.
    EXPECT_EQ(panel(1), "");
    EXPECT_EQ(panel(2), "");
    EXPECT_EQ(form->statusPanels[0]->width(), 80);
    EXPECT_EQ(form->statusPanels[1]->width(), 25);
}

TEST_F(StartupTest, NewEmptiesTheTableAndForgetsTheFileButKeepsTheDelimiter)
{
    std::string rows;
    for (int r = 0; r < 100; ++r) {
        // Each cell holds its own running number, r * 10 + c, so the cells run from "0" to "999"
        // and none is empty. The tab goes before every cell but the first in its row.
        for (int c = 0; c < 10; ++c)
            rows += (c ? "\t" : "") + std::to_string(r * 10 + c);
        rows += "\r\n";
    }
    start(writeFile("big.tsv", rows));
    // The table must really have outgrown the 24 by 6 start, and the delimiter must have been
    // recognised, or the checks after New would prove nothing.
    ASSERT_EQ(form->cellTable().rowCount(), 100);
    ASSERT_EQ(panel(1), "Tab");

    form->New1->trigger();
    CellTable& table = form->cellTable();
    EXPECT_EQ(table.rowCount(), 24);
    EXPECT_EQ(table.colCount(), 6);
    EXPECT_EQ(panel(2), "");
    EXPECT_EQ(panel(1), "Tab");
    EXPECT_TRUE(form->currentFileName().isEmpty());
    // Cells beyond the new counts are emptied too: they do not come back.
    table.setColCount(10);
    // Growing back to 10 columns and 100 rows uncovers the old area. Had New merely lowered the
    // counts, cell (9, 99) would show "999" again; cell (0, 0), which held "0", checks the part
    // that stayed in view.
    table.setRowCount(100);
    EXPECT_EQ(table.cell(9, 99), "");
    EXPECT_EQ(table.cell(0, 0), "");
}

TEST_F(StartupTest, CellsAndStatusPanelsAreReadableByAssistiveTechnology)
{
    // The two escaped bytes are "é" in UTF-8, so the check below also covers the decoding of the
    // file.
    start(writeFile("a.csv", "name,caf\xc3\xa9\r\n"));
    QAbstractItemModel* model = form->StringGrid1->model();
    // The model takes row first, then column, the reverse of CellTable::cell(): index(0, 1) is the
    // second cell of the first row.
    EXPECT_EQ(model->data(model->index(0, 1), Qt::AccessibleTextRole).toString(), QString::fromUtf8("café"));
    // The accessible name is expected to be the full path of the file, not just "a.csv".
    EXPECT_EQ(form->statusPanels[2]->accessibleName(), path("a.csv"));
    EXPECT_EQ(form->ToolButton2->accessibleName(), "Open...");
}
