/*
 * Drives the recent files menu through the real form: tests drop or save files, close and rebuild
 * the window, then compare what the menu lists. Each reading first emits the menu's aboutToShow
 * signal, so it sees the items as a user opening the menu would. The tests share the fixture's
 * form, which restart() replaces, so what must survive has to come back from disk.
 */
#include "FormFixture.h"
#include "SaveDialogAnswer.h"

#include <QAction>
#include <QFile>
#include <QMenu>

namespace {

// Listed is public because the free function PrintTo() below has to name it.
class RecentFilesTest : public FormFixture {
public:
    // What File > Recent Files lists when it opens: each file's caption and
    // whether it can be chosen.
    struct Listed {
        QString caption;
        bool enabled;
        bool operator==(const Listed&) const = default;
    };
protected:
    std::vector<Listed> listed() const
    {
        emit form->RecentFiles1->aboutToShow();
        std::vector<Listed> items;
        for (QAction* item : form->RecentFiles1->actions()) {
            // Only the entries above the first separator count as files; a menu that begins with
            // one gives an empty list.
            if (item->isSeparator())
                break;
            items.push_back({item->text(), item->isEnabled()});
        }
        return items;
    }

    // Closing writes the list, as it writes the settings.
    void restart()
    {
        ASSERT_TRUE(form->close());
        // Pointers taken from the old form, such as a recentItem() result, dangle from here on.
        form.reset();
        startWithFolderAsIs();
    }

    // Finds the entry by object name, counted from 1 as in the captions; the result is null if the
    // menu has no such child.
    QAction* recentItem(int number) const
    {
        emit form->RecentFiles1->aboutToShow();
        return form->RecentFiles1->findChild<QAction*>(QStringLiteral("RecentFile%1").arg(number));
    }
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// RecentFilesTest; failed comparisons then print readable captions.
void PrintTo(const std::vector<RecentFilesTest::Listed>& items, std::ostream* out)
{
    for (const auto& item : items)
        *out << item.caption.toStdString() << (item.enabled ? "" : " (greyed)") << "; ";
}

TEST_F(RecentFilesTest, OpenedAndSavedFilesComeBackAfterARestartLatestFirst)
{
    start();
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(form->ClearRecentFiles1->isEnabled());
    const QString a = writeFile("a.csv", "a1,a2\r\n");
    const QString b = writeFile("R&D.csv", "b1,b2\r\n");
    drop(form.get(), {a});
    drop(form.get(), {b});
    // Set up before the trigger, since the modal dialog holds trigger() until it is answered.
    answerNextSaveDialog(path("saved.csv"), 1);
    form->Saveas1->trigger();
    ASSERT_EQ(readFile("saved.csv"), "b1,b2\r\n");

    restart();
    // A single & marks the shortcut key in a Qt menu, so the one in R&D.csv is doubled to show as
    // itself.
    const std::vector<Listed> expected = {
        {"&1 " + path("saved.csv"), true}, {"&2 " + path("R&&D.csv"), true}, {"&3 " + a, true}};
    EXPECT_EQ(listed(), expected);

    // Choosing one opens it, and it moves to the front.
    recentItem(3)->trigger();
    EXPECT_EQ(cell(1, 0), "a2");
    EXPECT_EQ(form->currentFileName(), a);
    restart();
    EXPECT_EQ(listed(), (std::vector<Listed>{
                            {"&1 " + a, true}, {"&2 " + path("saved.csv"), true}, {"&3 " + path("R&&D.csv"), true}}));
}

TEST_F(RecentFilesTest, TenFilesAtMostNumberedToTen)
{
    start();
    for (int i = 1; i <= 11; ++i)
        drop(form.get(), {writeFile(QStringLiteral("f%1.csv").arg(i), "x\r\n")});
    const std::vector<Listed> items = listed();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items.front().caption, "&1 " + path("f11.csv"));
    // Of eleven files f1.csv, the oldest, has fallen off; the tenth entry takes 0 as its shortcut
    // key.
    EXPECT_EQ(items.back().caption, "1&0 " + path("f2.csv"));
}

TEST_F(RecentFilesTest, MissingFileGreyedUntilRemovedAndClearEmptiesTheList)
{
    start();
    const QString gone = writeFile("gone.csv", "g\r\n");
    const QString kept = writeFile("kept.csv", "k\r\n");
    drop(form.get(), {gone});
    drop(form.get(), {kept});
    ASSERT_TRUE(QFile::remove(gone));
    restart();
    EXPECT_EQ(listed(), (std::vector<Listed>{{"&1 " + kept, true}, {"&2 " + gone, false}}));

    form->RemoveMissingFiles1->trigger();
    EXPECT_EQ(listed(), (std::vector<Listed>{{"&1 " + kept, true}}));
    restart();
    EXPECT_EQ(listed(), (std::vector<Listed>{{"&1 " + kept, true}}));

    form->ClearRecentFiles1->trigger();
    restart();
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(form->RemoveMissingFiles1->isEnabled());
    // The other settings stay beside the list.
    EXPECT_NE(readFile("settings.cfg").find("UpdateCheck=0"), std::string::npos);
}

TEST_F(RecentFilesTest, ChoosingAFileAsksAboutUnsavedChangesFirst)
{
    start();
    const QString a = writeFile("a.csv", "a\r\n");
    drop(form.get(), {a});
    drop(form.get(), {writeFile("b.csv", "b\r\n")});
    editCell(0, 0, QStringLiteral("changed"));
    std::shared_ptr<SeenBox> asked = answerNextMessageBox(QMessageBox::Cancel, form.get());
    // b.csv was opened last and is entry 1, so entry 2 is a.csv; Cancel must leave b.csv open with
    // its edit.
    recentItem(2)->trigger();
    EXPECT_TRUE(asked->shown);
    EXPECT_EQ(cell(0, 0), "changed");
    EXPECT_EQ(form->currentFileName(), path("b.csv"));
}

} // namespace
