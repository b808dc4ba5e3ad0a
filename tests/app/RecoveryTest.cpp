#include "FormFixture.h"

#include "NoticeBar.h"

#include "TestFiles.h"
#include "document/TableDocument.h"
#include "files/LocalPath.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {
// The texts of the message boxes that came, each answered in turn.
struct Answers {
    std::vector<QString> texts;
    std::vector<QString> buttons; // the captions of the button pressed
};

void answerBoxes(std::shared_ptr<Answers> seen, std::vector<QMessageBox::StandardButton> buttons,
                 std::size_t next = 0)
{
    if (next == buttons.size())
        return;
    onNextModal<QMessageBox>([seen, buttons, next](QMessageBox* box) {
        seen->texts.push_back(box->text());
        seen->buttons.push_back(box->button(buttons[next]) ? box->button(buttons[next])->text() : QString());
        box->done(buttons[next]);
        answerBoxes(seen, buttons, next + 1);
    });
}

class RecoveryTest : public FormFixture {
protected:
    // A session that ended in a crash: two cells edited in the file, its
    // journal left in the program folder as a dead process leaves it.
    void crashedSession()
    {
        csv = writeFile("data.csv", "name,value\r\nb,2\r\na,10\r\n");
        TableDocument document;
        document.setJournalFolder(journals());
        ASSERT_TRUE(document.open(csv));
        document.history().setCell(0, 1, "edited");
        document.history().setCell(1, 2, "11");
        document.journal().flush();
        journal = testfiles::readBytes(document.journal().fileName());
        left = journals() + "journal-99999-0.tabrix";
        testfiles::writeBytes(left, journal);
    }
    // Where a portable copy keeps them.
    std::string journals() const { return localPath(folder.path()) + "/journal/"; }
    std::string aside() const { return journals() + "journal-aside/journal-99999-0.tabrix"; }

    QString csv;
    std::string journal;
    std::string left;
};
} // namespace

// Yes: the file is opened and its steps made again; the table is unsaved,
// each step can be undone, and the journal goes on in this window.
TEST_F(RecoveryTest, YesOpensTheFileReplaysTheStepsAndEachCanBeUndone)
{
    crashedSession();
    auto seen = std::make_shared<Answers>();
    answerBoxes(seen, {QMessageBox::Yes});
    start();
    ASSERT_EQ(seen->texts.size(), 1u);
    EXPECT_EQ(seen->texts[0], QStringLiteral("Recover unsaved changes to \"%1\"?").arg(csv));
    EXPECT_EQ(cell(0, 1), "edited");
    EXPECT_EQ(cell(1, 2), "11");
    EXPECT_TRUE(form->isModified());
    EXPECT_EQ(panel(2), csv + QStringLiteral(" *"));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell(1, 2), "10");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell(0, 1), "b");
    // Held by this window now: not offered to another one.
    EXPECT_EQ(form->document().journal().fileName(), left);
}

// No keeps the journal, aside, where nothing offers it again; the window
// starts as it always does.
TEST_F(RecoveryTest, NoKeepsTheJournalAsideAndItIsNotOfferedAgain)
{
    crashedSession();
    auto seen = std::make_shared<Answers>();
    answerBoxes(seen, {QMessageBox::No});
    start();
    ASSERT_EQ(seen->texts.size(), 1u);
    EXPECT_EQ(cell(0, 1), "");
    EXPECT_FALSE(form->isModified());
    EXPECT_EQ(testfiles::readBytes(aside()), journal);
    EXPECT_NE(::access(left.c_str(), F_OK), 0);
    form.reset();

    auto again = std::make_shared<Answers>();
    answerBoxes(again, {QMessageBox::No});
    start();
    EXPECT_TRUE(again->texts.empty());
}

// A file changed since: the question says so; Keep Aside keeps the journal,
// Replay makes the steps on the file as it is and lists the edit left out.
TEST_F(RecoveryTest, AChangedFileIsToldAndReplayedOntoOrKeptAside)
{
    for (bool replay : {false, true}) {
        SCOPED_TRACE(replay ? "replay" : "keep aside");
        crashedSession();
        testfiles::writeBytes(localPath(csv), "name,value\r\nb,2\r\na,99\r\nc,3\r\n");
        auto seen = std::make_shared<Answers>();
        // The list of edits left out comes only after a replay.
        if (replay)
            answerBoxes(seen, {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Ok});
        else
            answerBoxes(seen, {QMessageBox::Yes, QMessageBox::No});
        start();
        ASSERT_GE(seen->texts.size(), 2u);
        EXPECT_EQ(seen->texts[1], QStringLiteral("The file \"%1\" has changed since the unsaved changes were made. "
                                                 "Replay them onto the file as it is now, or keep them aside for later?")
                                      .arg(csv));
        EXPECT_EQ(seen->buttons[1], replay ? QStringLiteral("Replay") : QStringLiteral("Keep Aside"));
        if (replay) {
            ASSERT_EQ(seen->texts.size(), 3u);
            EXPECT_EQ(seen->texts[2], QStringLiteral("These cell edits were left out, as their cells no longer "
                                                     "hold the text they changed: X:3 Y:2"));
            EXPECT_EQ(cell(0, 1), "edited");
            EXPECT_EQ(cell(1, 2), "99");
            EXPECT_EQ(cell(0, 3), "c");
            EXPECT_TRUE(form->isModified());
        } else {
            EXPECT_EQ(seen->texts.size(), 2u);
            EXPECT_EQ(cell(0, 1), "");
            EXPECT_EQ(testfiles::readBytes(aside()), journal);
            ::unlink(aside().c_str());
        }
        form.reset();
    }
}

// Turned off in Settings, steps are not journalled; the setting is kept.
TEST_F(RecoveryTest, TheSettingTurnsTheJournalOff)
{
    start();
    EXPECT_TRUE(form->RecoveryJournal1->isChecked());
    form->RecoveryJournal1->trigger();
    EXPECT_FALSE(form->RecoveryJournal1->isChecked());
    editCell(0, 0, QStringLiteral("typed"));
    form->document().journal().flush();
    EXPECT_EQ(form->document().journal().fileName(), "");
    form->RecoveryJournal1->trigger();
    // On again over unsaved changes: they are journalled from here on.
    form->document().journal().flush();
    EXPECT_NE(form->document().journal().fileName(), "");
}

// A table never saved is recovered too: from the empty table its steps
// started on, still untitled.
TEST_F(RecoveryTest, AnUntitledTableIsRecoveredUntitled)
{
    {
        TableDocument document;
        document.setJournalFolder(journals());
        document.clear();
        document.history().setLabelRow(1);
        document.history().setCell(2, 3, "kept");
        document.journal().flush();
        testfiles::writeBytes(journals() + "journal-99999-0.tabrix",
                              testfiles::readBytes(document.journal().fileName()));
    }
    auto seen = std::make_shared<Answers>();
    answerBoxes(seen, {QMessageBox::Yes});
    start();
    ASSERT_EQ(seen->texts.size(), 1u);
    EXPECT_EQ(seen->texts[0], QStringLiteral("Recover unsaved changes to \"Untitled\"?"));
    EXPECT_EQ(cell(2, 3), "kept");
    EXPECT_EQ(form->cellTable().fixedRows(), 1);
    EXPECT_TRUE(form->Label1->isChecked());
    EXPECT_EQ(panel(2), QStringLiteral("Untitled *"));
}

// A journal that cannot be written is told above the grid, without a step
// more, and a save leaves the table safe again.
TEST_F(RecoveryTest, AJournalThatCannotBeWrittenIsToldAboveTheGrid)
{
    testfiles::writeBytes(localPath(folder.path()) + "/journal", "a file where the journals' folder goes");
    start(writeFile("data.csv", "a,b\r\n"));
    auto* bar = form->findChild<NoticeBar*>(QStringLiteral("JournalBar1"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isHidden());

    editCell(0, 0, "x");
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isHidden(), 10000);
    EXPECT_TRUE(bar->text()->text().startsWith("The recovery journal could not be written ("));
    EXPECT_TRUE(bar->text()->text().endsWith("): until the next save, a crash would lose the changes."));

    auto saved = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(testfiles::readBytes(localPath(folder.path()) + "/data.csv"), "x,b\r\n");
    EXPECT_TRUE(bar->isHidden());
}
