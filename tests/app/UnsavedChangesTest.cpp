/*
 * Puts a form with an edited table through the ways a user can leave that table, and checks the
 * question asked, the file on disk and what is left in the window. Each test starts the form, arms
 * its dialog answers, issues a command and then reads what the answers recorded. The arming has to
 * come first, because a command returns only after its dialogs are closed.
 */
#include "FormFixture.h"
#include "SaveDialogAnswer.h"

#include <QAction>
#include <QDir>

#include <memory>

namespace {

enum class Command { New, Open, Drop, Exit, Close };
const Command Commands[] = {Command::New, Command::Open, Command::Drop, Command::Exit, Command::Close};

const char* name(Command c)
{
    switch (c) {
    case Command::New:
        return "New";
    case Command::Open:
        return "Open";
    case Command::Drop:
        return "drop";
    case Command::Exit:
        return "Exit";
    case Command::Close:
        return "closing the window";
    }
    return "";
}

// Tests compare settings.cfg with this text: as long as they are equal, no closing window has
// written its settings.
const std::string SettingsFile = "[Settings]\r\nUpdateCheck=0\r\n";

class UnsavedChangesTest : public FormFixture {
protected:
    // Opens `file` (made with "a,b") and types into a cell, so that the table
    // differs from its file.
    void startEdited(const QString& name = QStringLiteral("t.csv"))
    {
        file = writeFile(name, "a,b\r\n");
        start(file);
        editCell(0, 0, "changed");
        ASSERT_TRUE(form->isModified());
        ASSERT_EQ(panel(2), file + " *");
        // Open and Drop load this second file; "other" in the first cell proves that it replaced
        // the edited table.
        other = writeFile("other.csv", "other\r\n");
    }

    // Answers the question with `button`; `then` answers what comes after it.
    std::shared_ptr<SeenBox> answerQuestion(QMessageBox::StandardButton button,
                                            std::function<void()> then = {})
    {
        // Shared with the handler, which fills it in when the box opens, after this function has
        // returned. If no box opens, `shown` stays false.
        auto seen = std::make_shared<SeenBox>();
        onNextModal<QMessageBox>(
            [seen, button, then](QMessageBox* box) {
                seen->shown = true;
                seen->caption = box->windowTitle();
                seen->text = box->text();
                seen->icon = box->icon();
                // Arms the next answer while this box is still open, so it is waiting when done()
                // lets the command go on.
                if (then)
                    then();
                box->done(button);
            },
            form.get());
        return seen;
    }

    // Runs the command as a user does; true when it went on: the table was
    // replaced, or the program ended.
    bool run(Command c)
    {
        switch (c) {
        case Command::New:
            press(Qt::Key_N, Qt::ControlModifier);
            // A cancelled New leaves "changed" in the first cell, so this gives false.
            return cell(0, 0).empty() && form->cellTable().rowCount() == CellTable::DesignRowCount;
        case Command::Open:
            // The same helper answers the Open dialog, with `other` as the chosen file.
            answerNextSaveDialog(other);
            press(Qt::Key_O, Qt::ControlModifier);
            return cell(0, 0) == "other";
        case Command::Drop:
            drop(form.get(), {other});
            return cell(0, 0) == "other";
        case Command::Exit: {
            // Exit ends the application's event loop; a cancelled one leaves
            // it to the guard.
            QObject guard;
            // Triggered from inside the event loop, since asking the application to exit before
            // exec() runs has no effect.
            QTimer::singleShot(0, &guard, [this] { form->Exit1->trigger(); });
            // After a cancelled Exit this ends the loop with 7, so the comparison with 0 gives
            // false. The guard dies on return and takes a pending timer with it; otherwise the
            // timer could end a later case's loop.
            QTimer::singleShot(3000, &guard, [] { QApplication::exit(7); });
            return QApplication::exec() == 0;
        }
        case Command::Close:
            // close() returns false when the window refuses to close.
            return form->close();
        }
        return false;
    }

    QString file;
    QString other;
};

} // namespace

TEST_F(UnsavedChangesTest, EachCommandThatDropsTheTableAsksAndFollowsTheAnswer)
{
    for (Command command : Commands) {
        for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
            SCOPED_TRACE(std::string(name(command)) + ", answer " + std::to_string(answer));
            startEdited();
            // Stays null unless Yes is answered, so it is read only in that case, after the
            // question is known to have been shown.
            std::shared_ptr<SeenBox> saved;
            auto question = answerQuestion(answer, [&] {
                if (answer == QMessageBox::Yes)
                    saved = answerNextMessageBox(QMessageBox::Ok, form.get());
            });

            const bool wentOn = run(command);
            ASSERT_TRUE(question->shown);
            EXPECT_EQ(question->text, "Save changes to \"" + file + "\"?");
            EXPECT_EQ(question->caption, "Unsaved Changes");
            EXPECT_EQ(question->icon, QMessageBox::Question);

            EXPECT_EQ(wentOn, answer != QMessageBox::Cancel);
            // Only Yes changes the file; No and Cancel leave the text startEdited() wrote.
            EXPECT_EQ(readFile("t.csv"), answer == QMessageBox::Yes ? "changed,b\r\n" : "a,b\r\n");
            if (answer == QMessageBox::Yes) {
                EXPECT_TRUE(saved->shown);
            }
            if (answer == QMessageBox::Cancel) {
                EXPECT_EQ(cell(0, 0), "changed");
                EXPECT_TRUE(form->isModified());
                EXPECT_EQ(panel(2), file + " *");
                EXPECT_TRUE(form->isVisible());
                EXPECT_TRUE(form->Undo1->isEnabled());
            }
            if (command == Command::Close) {
                // Cancel runs last, after Yes and No have written settings, so the comparison also
                // relies on each start putting settings.cfg back.
                EXPECT_EQ(readFile("settings.cfg") == SettingsFile, answer == QMessageBox::Cancel)
                    << "settings are written when the window closes, and only then";
            }
            // The next round needs a new form: this one may be closed or hold another table.
            form.reset();
        }
    }
}

TEST_F(UnsavedChangesTest, AnUntitledTableIsSavedAsAndACancelledDialogCancelsTheCommand)
{
    start();
    editCell(0, 0, "changed");
    EXPECT_EQ(panel(2), "Untitled *");

    // The empty path stands for a cancelled dialog.
    auto first = answerQuestion(QMessageBox::Yes, [] { answerNextSaveDialog({}); });
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(first->shown);
    EXPECT_EQ(first->text, "Save changes to \"Untitled\"?");
    EXPECT_EQ(cell(0, 0), "changed");
    EXPECT_TRUE(form->isModified());

    auto second = answerQuestion(QMessageBox::Yes, [this] { answerNextSaveDialog(path("new"), 1); });
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(second->shown);
    // Compares just the first row: 7 letters, 5 commas and the line end make 14 characters.
    EXPECT_EQ(readFile("new.csv").substr(0, 14), "changed,,,,,\r\n");
    EXPECT_EQ(cell(0, 0), "");
    EXPECT_FALSE(form->isModified());
    EXPECT_EQ(panel(2), "");
}

TEST_F(UnsavedChangesTest, AFailedSaveUnderYesKeepsTheWindowAndTheTable)
{
    QDir(folder.path()).mkdir("gone");
    startEdited("gone/t.csv");
    // With its folder gone after loading, the file cannot be created again.
    QDir(path("gone")).removeRecursively();

    // Both commands use the same form, since a failed save must leave it as it was for the next
    // one.
    for (Command command : {Command::Close, Command::New}) {
        SCOPED_TRACE(name(command));
        std::shared_ptr<SeenBox> again, error;
        // Yes to saving, Yes to writing the deleted file again, then the error.
        auto question = answerQuestion(QMessageBox::Yes, [&] {
            again = answerQuestion(QMessageBox::Yes,
                                   [&] { error = answerNextMessageBox(QMessageBox::Ok, form.get()); });
        });
        EXPECT_FALSE(run(command));
        ASSERT_TRUE(question->shown);
        // Either pointer is still null if the box before it did not open, so each is tested before
        // use.
        ASSERT_TRUE(again && again->shown);
        EXPECT_TRUE(again->text.endsWith("Save it again?")) << again->text.toStdString();
        ASSERT_TRUE(error && error->shown);
        EXPECT_EQ(error->icon, QMessageBox::Critical);
        EXPECT_TRUE(error->text.startsWith("Cannot create file \"" + file + "\". "))
            << error->text.toStdString();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(cell(0, 0), "changed");
        EXPECT_TRUE(form->isModified());
        EXPECT_EQ(readFile("settings.cfg"), SettingsFile);
    }
}

TEST_F(UnsavedChangesTest, ATableUndoneBackToItsFileIsDroppedWithoutAQuestion)
{
    startEdited();
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(form->isModified());
    EXPECT_EQ(panel(2), file);
    // Armed although no box is expected: a question would be cancelled, making run() return false,
    // and be recorded as shown.
    auto question = answerNextMessageBox(QMessageBox::Cancel, form.get());
    EXPECT_TRUE(run(Command::Drop));
    // The dropped file is loaded unmodified, so closing has nothing to ask about either.
    EXPECT_TRUE(run(Command::Close));
    EXPECT_FALSE(question->shown);
}
