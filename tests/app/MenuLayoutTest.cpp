/*
 * Checks the main window's menus and tool bar by turning the live widgets into lines of text and
 * comparing them with lists written out in full, and checks which letter of a caption becomes its
 * Alt key. The layout tests start the form, walk its actions with describe() and pictureNumber(),
 * and compare whole vectors, so order counts as much as content. The accelerator tests first give
 * withAccelerators() plain captions, then read the real menus after a language change and open one
 * with Alt. Tests that use `form` must call start() first.
 */
#include "FormFixture.h"
#include "MenuAccelerators.h"
#include "MessageBoxes.h"
#include "Pictures.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <vector>

namespace {
// Which of the window's pictures `icon` shows, or -1 for none.
int pictureNumber(const QIcon& icon)
{
    // Tested first, so that an entry without an icon gets a value of its own, apart from the one
    // for an icon that matches nothing.
    if (icon.isNull())
        return -1;
    // Icons are compared by their pixels at one fixed size, since two QIcon objects cannot be
    // compared for equal content. If two pictures looked alike at 16 by 16, the lower number would
    // be returned.
    const QImage shown = icon.pixmap(16, 16).toImage();
    for (int n = 0; n < PictureCount; ++n)
        if (picture(Picture(n)).pixmap(16, 16).toImage() == shown)
            return n;
    // The icon is set but is none of the window's pictures. describe() prints this as "picture
    // -2", so a wrong icon shows up in the comparison and is not mistaken for a missing one.
    return -2;
}

// One line per menu entry: its path of component names, then what a user
// sees of it besides the caption.
void describe(const QList<QAction*>& actions, const QString& path, std::vector<std::string>& lines)
{
    // Walks depth first: an entry's line comes before those of its submenu, and siblings keep
    // their menu order. Lines are appended, so one vector collects the whole tree through the
    // recursion.
    for (QAction* a : actions) {
        if (a->isSeparator()) {
            lines.push_back((path + "-").toStdString());
            continue;
        }
        // An entry that opens a submenu is known by the name of the QMenu, not by that of the
        // action standing for it.
        QString name = a->menu() ? a->menu()->objectName() : a->objectName();
        // Items made from a list (encodings, line breaks) go by their caption.
        if (name.isEmpty())
            name = '"' + withoutAmpersands(a->text()) + '"';
        QString line = path + name;
        // The portable form keeps the text the same whatever the platform or language, such as
        // "Ctrl+Shift+O".
        if (!a->shortcut().isEmpty())
            line += " " + a->shortcut().toString(QKeySequence::PortableText);
        // Picture 0 is a real picture (New1 has it), so the test is against -1 and not for a
        // nonzero number.
        if (int n = pictureNumber(a->icon()); n != -1)
            line += QStringLiteral(" picture %1").arg(n);
        if (a->isCheckable())
            line += a->isChecked() ? " [x]" : " [ ]";
        lines.push_back(line.toStdString());
        // The name without shortcut or marks becomes the prefix: "File1" gives "File1/", and below
        // it "RecentFiles1" gives "File1/RecentFiles1/".
        if (a->menu())
            describe(a->menu()->actions(), path + name + "/", lines);
    }
}

class MenuLayoutTest : public FormFixture {};
} // namespace

TEST_F(MenuLayoutTest, MainMenuHoldsEveryItemWithItsShortcutPictureAndCheckMark)
{
    start();
    std::vector<std::string> lines;
    // The empty path leaves the top-level menus as bare names, such as "Edit1".
    describe(form->menuBar()->actions(), {}, lines);
    const std::vector<std::string> expected = {
        "File1",
        "File1/New1 Ctrl+N picture 0",
        "File1/Open1 Ctrl+O picture 1",
        "File1/OpenWithOptions1 Ctrl+Shift+O",
        "File1/RecentFiles1",
        "File1/RecentFiles1/-",
        "File1/RecentFiles1/RemoveMissingFiles1",
        "File1/RecentFiles1/ClearRecentFiles1",
        "File1/-",
        "File1/Save1 Ctrl+S picture 2",
        "File1/Saveas1 picture 16",
        "File1/ReopenEncoding1",
        "File1/ReopenEncoding1/\"UTF-8\"",
        "File1/ReopenEncoding1/\"UTF-16LE\"",
        "File1/ReopenEncoding1/\"UTF-16BE\"",
        "File1/ReopenEncoding1/\"UTF-32LE\"",
        "File1/ReopenEncoding1/\"UTF-32BE\"",
        "File1/ReopenEncoding1/\"windows-1250\"",
        "File1/ReopenEncoding1/\"windows-1251\"",
        "File1/ReopenEncoding1/\"windows-1252\"",
        "File1/ReopenEncoding1/\"windows-1253\"",
        "File1/ReopenEncoding1/\"windows-1254\"",
        "File1/ReopenEncoding1/\"windows-1257\"",
        "File1/ReopenEncoding1/\"ISO-8859-1\"",
        "File1/ReopenEncoding1/\"ISO-8859-2\"",
        "File1/ReopenEncoding1/\"ISO-8859-15\"",
        "File1/ReopenEncoding1/\"KOI8-R\"",
        "File1/ReopenEncoding1/\"Shift_JIS\"",
        "File1/ReopenEncoding1/\"EUC-JP\"",
        "File1/ReopenEncoding1/\"GB18030\"",
        "File1/ReopenEncoding1/\"Big5\"",
        "File1/ReopenEncoding1/\"EUC-KR\"",
        "File1/ReopenSeparator1",
        "File1/ReopenSeparator1/\"Comma (,)\"",
        "File1/ReopenSeparator1/\"Semicolon (;)\"",
        "File1/ReopenSeparator1/\"Asterisk (*)\"",
        "File1/ReopenSeparator1/\"Pipe (|)\"",
        "File1/ReopenSeparator1/\"Colon (:)\"",
        "File1/ReopenSeparator1/\"Dollar sign ($)\"",
        "File1/ReopenSeparator1/\"Tab\"",
        "File1/Export1 Ctrl+E picture 4",
        "File1/Screenshot1 F9 picture 9",
        "File1/-",
        "File1/Print1 Ctrl+P picture 3",
        "File1/-",
        "File1/Exit1",
        "Edit1",
        "Edit1/Undo1 Ctrl+Z picture 23",
        "Edit1/Redo1 Ctrl+Y picture 24",
        "Edit1/-",
        "Edit1/Cut1 Ctrl+X",
        "Edit1/Copy1 Ctrl+C picture 5",
        "Edit1/Paste1 Ctrl+V picture 6",
        "Edit1/Clear1 Del",
        "Edit1/SelectAll1 Ctrl+Shift+A",
        "Edit1/-",
        "Edit1/Rows1",
        "Edit1/Rows1/Add1 Ctrl+Ins picture 17",
        "Edit1/Rows1/Remove1 Ctrl+Del picture 18",
        "Edit1/cols1",
        "Edit1/cols1/Add2 Shift+Ins picture 17",
        "Edit1/cols1/Remove2 Shift+Del picture 18",
        "Edit1/DeleteSelected1 picture 10",
        "Edit1/-",
        "Edit1/InsertRowAbove1",
        "Edit1/InsertRowBelow1",
        "Edit1/InsertColumnLeft1",
        "Edit1/InsertColumnRight1",
        "Edit1/DeleteRows1",
        "Edit1/DeleteColumns1",
        "Edit1/-",
        "Edit1/sort picture 15",
        "Edit1/SortDescending1",
        "Edit1/NumbersByValue1 [ ]",
        "Edit1/SortRows1",
        "Search1",
        "Search1/Find1 Ctrl+F picture 7",
        "Search1/FindNext1 F3",
        "Search1/FindPrevious1 Shift+F3",
        "Search1/Replace1 Ctrl+H",
        "Search1/Searchonline1 Ctrl+I picture 8",
        "Filter1",
        "Filter1/FilterBySelectedValue1 F8",
        "Filter1/AddSelectedValueToFilter1 Shift+F8",
        "Filter1/-",
        "Filter1/FilterColumn1 Ctrl+F8",
        "Filter1/ColumnValues1 Alt+Down",
        "Filter1/-",
        "Filter1/ClearFilter1 Ctrl+Shift+F8",
        "View1",
        "View1/oolbar1 F4 [x]",
        "View1/Statusbar2 F5 [x]",
        "View1/aotop Ctrl+A [ ]",
        "View1/RowNumbers1 [ ]",
        "View1/ColumnNames1 [ ]",
        "Language1",
        "Language1/English1 [x]",
        "Settings1",
        "Settings1/Autoresize1 F6 [ ]",
        "Settings1/Label1 F7 [ ]",
        "Settings1/Colors1",
        "Settings1/Colors1/Line11",
        "Settings1/Colors1/Line21",
        "Settings1/Colors1/Font1",
        "Settings1/Colors1/-",
        "Settings1/Colors1/Deafult1",
        "Settings1/LineBreaks1",
        "Settings1/LineBreaks1/\"Windows (CR LF)\" [ ]",
        "Settings1/LineBreaks1/\"Unix (LF)\" [ ]",
        "Settings1/LineBreaks1/\"As in the file\" [x]",
        // The start-up check is off in the fixture's settings.
        "Settings1/CheckUpdatetoStart1 [ ]",
        "Settings1/RecoveryJournal1 [x]",
        "Settings1/saveexit [x]",
        "Settings1/ReloadChanged1 [ ]",
        "Settings1/SearchEngines1",
        "Help1",
        "Help1/About1 picture 11",
        "Help1/ranslators1 picture 20",
        "Help1/-",
        "Help1/Homepage1 picture 12",
        "Help1/Email1 picture 13",
        "Help1/Donate1 picture 19",
        "Help1/Donate1/PayPal1 picture 21",
        "Help1/Donate1/Flattr1 picture 22",
        "Help1/-",
        "Help1/Checkversion1 picture 14",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(MenuLayoutTest, ToolBarHoldsTheButtonsInOrderWithTheirPicturesAndHints)
{
    start();
    std::vector<std::string> lines;
    for (QAction* a : form->ToolBar1->actions()) {
        // A tool bar gives out actions, so the widget behind each one has to be looked up. Tool
        // buttons and the frames that serve as gaps each leave a line; a widget of another kind
        // would leave none and so would not be noticed here.
        QWidget* w = form->ToolBar1->widgetForAction(a);
        if (auto* button = qobject_cast<QToolButton*>(w)) {
            // Each arg() fills the lowest-numbered marker still left, so the calls must stay in
            // the order of the markers. The last one is filled with nothing when the button has no
            // menu.
            lines.push_back(QStringLiteral("%1 picture %2 \"%3\"%4")
                                .arg(button->objectName())
                                .arg(pictureNumber(button->icon()))
                                .arg(button->toolTip())
                                .arg(button->menu() ? QStringLiteral(" with menu") : QString())
                                .toStdString());
        } else if (auto* frame = qobject_cast<QFrame*>(w)) {
            lines.push_back("gap " + std::to_string(frame->width()));
        }
    }
    const std::vector<std::string> expected = {
        "ToolButton1 picture 0 \"New\"",
        "ToolButton2 picture 1 \"Open...\"",
        "ToolButton3 picture 2 \"Save\"",
        "ToolButton16 picture 16 \"Save as...\"",
        "gap 8",
        "ToolButton4 picture 3 \"Print\"",
        "ToolButton5 picture 4 \"Export...\"",
        "gap 8",
        "ToolButton6 picture 5 \"Copy\"",
        "ToolButton7 picture 6 \"Paste\"",
        "ToolButton19 picture 23 \"Undo\"",
        "ToolButton20 picture 24 \"Redo\"",
        "gap 8",
        "ToolButton18 picture 15 \"Sort by selected col\"",
        "ToolButton15 picture 10 \"Delete Selected Line\"",
        "ToolButton9 picture 7 \"Search\"",
        "gap 4",
        "ToolButton14 picture 8 \"Search Online\" with menu",
        "ToolButton17 picture 9 \"Screenshot\"",
    };
    EXPECT_EQ(lines, expected);
}

TEST(MenuAccelerators, EachCaptionGetsTheFirstFreeLetterOfItsOwn)
{
    // `marked` is what `captions` must become, entry by entry. In the first case "Settings" finds
    // S taken by Search and e by Edit, so it gets t. In the fourth, "&Fill" keeps its F although
    // "Find" comes before it, and "Find" falls back to i. In "ab", "ba", "ab" both letters are
    // gone by the third caption, which stays unmarked.
    struct Case {
        const char* what;
        QStringList captions;
        QStringList marked;
    } cases[] = {
        {"first letters, else the next free one",
         {"File", "Edit", "Search", "View", "Language", "Settings", "Help"},
         {"&File", "&Edit", "&Search", "&View", "&Language", "Se&ttings", "&Help"}},
        {"letters compare without case", {"Save", "save as", "SAVE ALL"}, {"&Save", "s&ave as", "SA&VE ALL"}},
        {"a mark already there stays when free",
         {"Open", QString::fromUtf8("\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab(&F)")},
         {"&Open", QString::fromUtf8("\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab(&F)")}},
        {"a mark already there is kept first", {"Find", "&Fill"}, {"F&ind", "&Fill"}},
        {"a mark on a taken letter moves", {"&Find", "&Fill"}, {"&Find", "F&ill"}},
        {"characters without a key get none",
         {QString::fromUtf8("\xe6\x96\x87\xe4\xbb\xb6"), "", "1 2"},
         {QString::fromUtf8("\xe6\x96\x87\xe4\xbb\xb6"), "", "&1 2"}},
        {"no free letter left", {"ab", "ba", "ab"}, {"&ab", "&ba", "ab"}},
        {"a written ampersand is no mark", {"R&&D"}, {"&R&&D"}},
        {"letters beyond ASCII",
         {QString::fromUtf8("\u00d6ffnen"), "Ordner"},
         {QString::fromUtf8("&\u00d6ffnen"), "&Ordner"}},
        {"marked again, nothing moves", {"&File", "&Edit", "Se&ttings"}, {"&File", "&Edit", "Se&ttings"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withAccelerators(c.captions), c.marked) << c.what;
}

namespace {
// The captions of one group: the top-level menus, or the items of a menu.
QStringList captions(const QList<QAction*>& actions)
{
    QStringList result;
    // Separators have no caption to mark, so they are skipped; an index into the result is
    // therefore not a position in the menu.
    for (QAction* a : actions)
        if (!a->isSeparator())
            result << a->text();
    return result;
}
} // namespace

TEST_F(MenuLayoutTest, MainMenuMarksItsCaptionsInEveryLanguageAndAltOpensTheMenu)
{
    ASSERT_TRUE(QDir().mkpath(path("lang")));
    // QFile::copy() does not create folders, so "lang" has to exist by now. Both steps come before
    // start(), so that the form finds German among its languages.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TABRIX_LANG_DIR "/German.lng"), path("lang/German.lng")));
    start();
    // Letters are handed out per group, so F can serve both "&File" in the menu bar and "Recent
    // &Files" inside that menu. The German "Beenden" has no mark because B, e, n and d already
    // belong to Bildschirmfoto, Exportieren, Neu and Drucken. `fileKey` is the letter marked in
    // the first menu's caption.
    struct Case {
        const char* language;
        QStringList menus;
        QStringList fileItems;
        QStringList colorItems;
        Qt::Key fileKey;
    } cases[] = {
        {"English",
         {"&File", "&Edit", "&Search", "F&ilter", "&View", "&Language", "Se&ttings", "&Help"},
         {"&New", "&Open...", "Open with Op&tions...", "Recent &Files", "&Save", "S&ave as...", "&Reopen with Encoding",
          "Reopen &with Separator", "&Export...", "S&creenshot", "&Print", "E&xit"},
         {"&Line 1", "L&ine 2", "&Font", "&Default"},
         Qt::Key_F},
        {"German",
         {"&Datei", "&Bearbeiten", "&Suche", "&Filter", "&Ansicht", "S&prache", "&Einstellungen", "&Hilfe"},
         {"&Neu", QString::fromUtf8("&\u00d6ffnen..."), QString::fromUtf8("Mit Op&tionen \u00f6ffnen..."),
          QString::fromUtf8("&Zuletzt ge\u00f6ffnete Dateien"), "&Speichern", "S&peichern unter...", "&Mit Kodierung erneut öffnen",
          QString::fromUtf8("M&it Trennzeichen erneut \u00f6ffnen"), "&Exportieren...", "&Bildschirmfoto",
          "&Drucken", "Beenden"},
         {"&Zeile 1", "Z&eile 2", "&Schrift", "S&tandard"},
         Qt::Key_D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The entries carry marks themselves ("&German"), so these are stripped before comparing.
        // If no entry matched, nothing would be triggered and the caption checks below would fail.
        for (QAction* a : form->Language1->actions())
            if (withoutAmpersands(a->text()) == c.language)
                a->trigger();
        EXPECT_EQ(captions(form->menuBar()->actions()), c.menus);
        EXPECT_EQ(captions(form->File1->actions()), c.fileItems);
        EXPECT_EQ(captions(form->Colors1->actions()), c.colorItems);
        // The names of the languages are not translated, so this list is the same in both rounds.
        EXPECT_EQ(captions(form->Language1->actions()), (QStringList{"&English", "&German"}));

        // Proves that the mark works as a key and is not just part of the text: Alt+F in English,
        // Alt+D for "&Datei".
        press(c.fileKey, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->File1->isVisible(); }, 2000));
        // An open popup takes the keyboard, so it must be gone before the next round presses its
        // key.
        form->File1->close();
    }
}
