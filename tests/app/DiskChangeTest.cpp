#include "FormFixture.h"
#include "SaveDialogAnswer.h"
#include "NoticeBar.h"
#include "StringGrid.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {
const std::string Old = "name,count\r\napple,1\r\n";

class DiskChangeTest : public FormFixture {
protected:
    bool barShown(TForm1* window = nullptr) const
    {
        window = window ? window : form.get();
        return window->DiskBar1->isVisibleTo(window);
    }
    // Another program's change reaches the window through its event loop.
    bool waitForBar(TForm1* window = nullptr) const
    {
        return QTest::qWaitFor([&] { return barShown(window); }, 10000);
    }
    // Ctrl+S, answering the boxes that come in turn.
    std::vector<SeenBox> save(std::vector<QMessageBox::StandardButton> answers)
    {
        MessageBoxAnswers boxes(std::move(answers));
        press(Qt::Key_S, Qt::ControlModifier);
        return boxes.seen;
    }
};

// The file's time a second on, as a later write by another program leaves
// it: a write of the same size within the clock's tick of the open cannot
// be told from the file's status.
void laterTime(const QString& path)
{
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    struct timespec times[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}
} // namespace

// Each change another program makes, with and without an edit in the table:
// the bar says what happened and offers what fits, the table stays as it was
// until the user answers, and its buttons do what they say.
TEST_F(DiskChangeTest, BarTellsEachChangeAndItsButtonsAnswerIt)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> change;
        const char* after; // the first cell once read again; null when the file is gone
    };
    const Case cases[] = {
        {"rewritten, same size",
         [this](const QString& p) {
             writeFile("data.csv", "NAME,count\r\napple,1\r\n");
             laterTime(p);
         },
         "NAME"},
        {"appended",
         [](const QString& p) {
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("pear,2\r\n");
         },
         "name"},
        {"truncated", [](const QString& p) { ASSERT_TRUE(QFile::resize(p, 6)); }, "name"},
        {"deleted", [](const QString& p) { ASSERT_TRUE(QFile::remove(p)); }, nullptr},
    };
    for (const bool edited : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (edited ? ", edited" : ""));
            const QString file = writeFile("data.csv", Old);
            start(file);
            if (edited)
                editCell(0, 1, "mine");
            EXPECT_FALSE(barShown());
            c.change(file);
            ASSERT_TRUE(waitForBar());

            // Nothing changes by itself.
            EXPECT_EQ(cell(0, 1), edited ? "mine" : "apple");
            EXPECT_EQ(form->isModified(), edited);
            // What a screen reader reads: the bar and its text by the
            // message, each button by its caption.
            const QString message = c.after ? "Another program changed the file \"" + file + "\"."
                                            : "Another program deleted or moved the file \"" + file +
                                                  "\". Saving writes it again.";
            EXPECT_EQ(form->DiskBar1->text()->text(), message);
            EXPECT_EQ(form->DiskBar1->accessibleName(), message);
            EXPECT_EQ(form->DiskBar1->text()->accessibleName(), message);
            EXPECT_EQ(form->DiskBar1->closeButton()->accessibleName(), "Close");
            EXPECT_EQ(form->DiskBarReload1->isVisibleTo(form.get()), c.after != nullptr);
            EXPECT_EQ(form->DiskBarKeep1->isVisibleTo(form.get()), c.after && edited);
            const QString reload = edited ? "Reload and lose my changes" : "Reload";
            EXPECT_EQ(form->DiskBarReload1->text(), reload);
            EXPECT_EQ(form->DiskBarReload1->accessibleName(), reload);
            EXPECT_EQ(form->DiskBarKeep1->accessibleName(), "Keep mine");

            if (c.after) {
                QTest::mouseClick(form->DiskBarReload1, Qt::LeftButton);
                EXPECT_FALSE(barShown());
                EXPECT_EQ(cell(0, 0), c.after);
                EXPECT_FALSE(form->isModified());
            } else {
                // Saving the table is all that is left; it asks first.
                QTest::mouseClick(form->DiskBar1->closeButton(), Qt::LeftButton);
                EXPECT_FALSE(barShown());
                const std::vector<SeenBox> boxes = save({QMessageBox::Yes, QMessageBox::Ok});
                ASSERT_EQ(boxes.size(), 2u);
                EXPECT_EQ(boxes[0].text, "The file \"" + file +
                                             "\" was deleted or moved by another program since it was "
                                             "opened. Save it again?");
                EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
                EXPECT_EQ(readFile("data.csv"), edited ? "name,count\r\nmine,1\r\n" : Old);
            }
            form.reset();
            QFile::remove(file);
        }
}

// Keep mine holds the table over the other program's change and saves it
// without asking again; closing the bar decides nothing, so Save asks.
TEST_F(DiskChangeTest, KeepMineIsAnAnswerAndClosingTheBarIsNone)
{
    const QString file = writeFile("data.csv", Old);
    start(file);
    editCell(0, 1, "mine");
    writeFile("data.csv", "other\r\n");
    ASSERT_TRUE(waitForBar());
    QTest::mouseClick(form->DiskBar1->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(barShown());
    std::vector<SeenBox> boxes = save({QMessageBox::No});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The file \"" + file +
                                 "\" was changed by another program since it was opened. Overwrite it?");
    EXPECT_EQ(boxes[0].caption, "Tabrix");
    EXPECT_EQ(readFile("data.csv"), "other\r\n");
    EXPECT_TRUE(form->isModified());

    writeFile("data.csv", "other again\r\n");
    ASSERT_TRUE(waitForBar());
    QTest::mouseClick(form->DiskBarKeep1, Qt::LeftButton);
    EXPECT_FALSE(barShown());
    EXPECT_EQ(cell(0, 1), "mine");
    boxes = save({QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(readFile("data.csv"), "name,count\r\nmine,1\r\n");
}

// The question before Save writes over another program's change: No leaves
// that change, Yes writes the table, and the file it wrote is its own, so
// the next save asks nothing.
TEST_F(DiskChangeTest, SaveAsksBeforeWritingOverAnotherProgramsChange)
{
    const QString file = writeFile("data.csv", Old);
    start(file);
    editCell(1, 1, "5");
    writeFile("data.csv", Old + "pear,2\r\n");

    std::vector<SeenBox> boxes = save({QMessageBox::No});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(readFile("data.csv"), Old + "pear,2\r\n");

    boxes = save({QMessageBox::Yes, QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "File \"" + file + "\" saved.");
    EXPECT_EQ(readFile("data.csv"), "name,count\r\napple,5\r\n");
    EXPECT_FALSE(form->isModified());

    editCell(1, 1, "6");
    boxes = save({QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(readFile("data.csv"), "name,count\r\napple,6\r\n");
    EXPECT_FALSE(barShown());
}

// Two windows on one file: the second saves, and the first neither drops
// that change silently nor loses its own unasked.
TEST_F(DiskChangeTest, TwoWindowsOnOneFile)
{
    const QString file = writeFile("data.csv", Old);
    start(file);
    TForm1 second(file);
    second.show();
    editCell(0, 1, "first");

    second.document().history().setCell(1, 1, "second");
    {
        MessageBoxAnswers boxes({QMessageBox::Ok});
        second.Save1->trigger();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);
    }
    EXPECT_EQ(readFile("data.csv"), "name,count\r\napple,second\r\n");

    ASSERT_TRUE(waitForBar());
    EXPECT_FALSE(barShown(&second));
    std::vector<SeenBox> boxes = save({QMessageBox::No});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The file \"" + file +
                                 "\" was changed by another program since it was opened. Overwrite it?");
    EXPECT_EQ(readFile("data.csv"), "name,count\r\napple,second\r\n");

    // Reading it again gives up this window's edit for the other's.
    QTest::mouseClick(form->DiskBarReload1, Qt::LeftButton);
    EXPECT_EQ(cell(0, 1), "apple");
    EXPECT_EQ(cell(1, 1), "second");
    EXPECT_FALSE(form->isModified());
}

// Settings > Reload Files Changed by Other Programs: an unedited table is
// read again at once, an edited one still asks on the bar; the choice is
// kept in the settings.
TEST_F(DiskChangeTest, ReloadAtOnceWhenTheSettingAsks)
{
    const QString file = writeFile("data.csv", Old);
    start(file);
    EXPECT_FALSE(form->ReloadChanged1->isChecked());
    form->ReloadChanged1->trigger();
    ASSERT_TRUE(form->ReloadChanged1->isChecked());

    writeFile("data.csv", "fresh,1\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(0, 0) == "fresh"; }, 10000));
    EXPECT_FALSE(barShown());
    EXPECT_FALSE(form->isModified());

    editCell(1, 0, "mine");
    writeFile("data.csv", "fresher,1\r\n");
    ASSERT_TRUE(waitForBar());
    EXPECT_EQ(cell(1, 0), "mine");
    EXPECT_EQ(form->DiskBarReload1->text(), "Reload and lose my changes");

    // Given up, the table is as read; the setting goes to the file.
    auto unsaved = answerNextMessageBox(QMessageBox::No, form.get());
    form->close();
    EXPECT_TRUE(unsaved->shown);
    EXPECT_NE(readFile("settings.cfg").find("ReloadChanged=1"), std::string::npos);
    form.reset();
    startWithFolderAsIs(file);
    EXPECT_TRUE(form->ReloadChanged1->isChecked());
}

// The bar's buttons follow the table: an edit made while the bar is up turns
// Reload into a reload that loses it, and Undo back.
TEST_F(DiskChangeTest, BarButtonsFollowTheTablesEdits)
{
    const QString file = writeFile("data.csv", Old);
    start(file);
    writeFile("data.csv", "other\r\n");
    ASSERT_TRUE(waitForBar());
    EXPECT_EQ(form->DiskBarReload1->text(), "Reload");
    editCell(0, 0, "mine");
    EXPECT_EQ(form->DiskBarReload1->text(), "Reload and lose my changes");
    EXPECT_TRUE(form->DiskBarKeep1->isVisibleTo(form.get()));
    press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_FALSE(form->isModified());
    EXPECT_EQ(form->DiskBarReload1->text(), "Reload");
    EXPECT_FALSE(form->DiskBarKeep1->isVisibleTo(form.get()));

    // Text typed in a cell is in the table as it is typed, and the bar says
    // so before the editor closes.
    QLineEdit* editor = openCellEditor(1, 0);
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "typed");
    EXPECT_EQ(form->DiskBarReload1->text(), "Reload and lose my changes");
    QTest::mouseClick(form->DiskBarReload1, Qt::LeftButton);
    EXPECT_EQ(cell(0, 0), "other");
    EXPECT_FALSE(form->isModified());

    // New leaves no file to tell of.
    writeFile("data.csv", "again\r\n");
    ASSERT_TRUE(waitForBar());
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(barShown());
}
