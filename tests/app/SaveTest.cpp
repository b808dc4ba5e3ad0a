#include "FormFixture.h"
#include "SaveDialogAnswer.h"
#include "StringGrid.h"

#include <QDir>
#include <QFileDialog>
#include <QToolButton>

namespace {
// Types `name` into the next Save as dialog with the filter at `filterIndex` (from 1).
void saveInNextFileDialog(const QString& name, int filterIndex)
{
    answerNextSaveDialog(name, filterIndex);
}
} // namespace

using SaveTest = FormFixture;

TEST_F(SaveTest, EditedCellIsSavedWithTheOpenedDelimiterAndQuoting)
{
    start(writeFile("a.csv", "name;note\r\nx;\"has;semi\"\r\n"));
    editCell(1, 1, "say \"hi\"");
    ASSERT_EQ(cell(1, 1), "say \"hi\"");

    auto seen = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readFile("a.csv"), "name;note\r\nx;\"say \"\"hi\"\"\"\r\n");
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(seen->text, "File \"" + path("a.csv") + "\" saved.");
    EXPECT_EQ(seen->caption, "Save");
    EXPECT_EQ(seen->icon, QMessageBox::Information);
}

// A cell typed into and taken back, by Ctrl+Z or by typing its text again,
// leaves its row as the file has it: quoted where the file quotes, with
// its own line break.
TEST_F(SaveTest, AnEditTakenBackIsSavedByteForByte)
{
    const std::string bytes = "id,\"price\",note\r\n1,\"2.5\",\"a \"\"b\"\"\"\n2,3.5,\" spaced \"\r\n";
    const struct {
        const char* name;
        std::function<void()> takeBack;
    } paths[] = {
        {"Ctrl+Z", [this] {
             editCell(1, 1, "9");
             ASSERT_EQ(cell(1, 1), "9");
             press(Qt::Key_Z, Qt::ControlModifier);
         }},
        {"the same text typed again", [this] {
             editCell(1, 1, "9");
             editCell(1, 1, "2.5");
         }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        start(writeFile("prices.csv", bytes));
        p.takeBack();
        EXPECT_EQ(cell(1, 1), "2.5");
        auto seen = answerNextMessageBox();
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(seen->shown);
        EXPECT_EQ(readFile("prices.csv"), bytes);
        form.reset();
    }
}

TEST_F(SaveTest, UntouchedFileIsWrittenBackByteForByte)
{
    // Invalid UTF-8, NUL, a CR LF inside quotes, spaces: nothing may change.
    const char raw[] = "a,\"b\r\nc\",\xff\xfe\r\n d ,\0x,\"q\"\"\"\r\n";
    std::string bytes(raw, sizeof raw - 1);
    start(writeFile("keep.csv", bytes));
    auto seen = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(readFile("keep.csv"), bytes);
}

TEST_F(SaveTest, SaveRightAfterStartAsksForAName)
{
    start();
    bool asked = false;
    onNextModal<QFileDialog>([&](QFileDialog* dialog) {
        asked = true;
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(),
                  QStringList({"Comma-separated file (*.csv)", "Semicolon-separated file (*.csv)",
                               "Pipe-separated file (*.csv)", "Asterisk-separated file (*.csv)",
                               "Colon-separated file (*.csv)", "Dollar sign-separated file (*.csv)",
                               "Tab-separated file (*.tab)", "Tab-separated file (*.tsv)"}));
        dialog->reject();
    });
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(asked);
    EXPECT_EQ(panel(2), "");
}

TEST_F(SaveTest, SaveAsAddsTheFilterExtensionAndSetsTheDelimiter)
{
    struct Case {
        const char* typed;
        int filter;
        const char* written;
        const char* panel1;
        const char* bytes;
    } cases[] = {
        {"data", 8, "data.tsv", "Tab", "a\tb;c\r\n"},  {"data", 7, "data.tab", "Tab", "a\tb;c\r\n"},
        {"semi", 2, "semi.csv", ";", "a;\"b;c\"\r\n"}, {"report.csv", 1, "report.csv", ",", "a,b;c\r\n"},
        {"pipes", 3, "pipes.csv", "|", "a|b;c\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        start();
        CellTable& table = form->cellTable();
        table.setColCount(2);
        table.setRowCount(1);
        table.setCell(0, 0, "a");
        table.setCell(1, 0, "b;c");
        saveInNextFileDialog(path(c.typed), c.filter);
        form->ToolButton16->click();
        EXPECT_EQ(readFile(c.written), c.bytes);
        EXPECT_EQ(panel(1), c.panel1);
        EXPECT_EQ(panel(2), path(c.written));
        EXPECT_EQ(form->saveFilterIndex(), c.filter);
        form.reset();
    }
}

TEST_F(SaveTest, ExistingNameAsksAndNoWritesNothingButKeepsTheNewDelimiter)
{
    start(writeFile("a.csv", "1,2\r\n"));
    QString other = writeFile("other.csv", "old\r\n");
    saveInNextFileDialog(other, 2); // semicolons
    auto question = answerNextMessageBox(QMessageBox::No);
    form->Saveas1->trigger();
    ASSERT_TRUE(question->shown);
    EXPECT_EQ(question->text, other + " exists. Overwrite this file?");
    EXPECT_EQ(question->caption, "Save as...");
    EXPECT_EQ(question->icon, QMessageBox::Question);
    EXPECT_EQ(readFile("other.csv"), "old\r\n");
    EXPECT_EQ(panel(1), ";");
    EXPECT_EQ(panel(2), path("a.csv"));

    // The next Save writes the open file with the delimiter chosen above.
    auto saved = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readFile("a.csv"), "1;2\r\n");

    // Yes replaces exactly the chosen file.
    saveInNextFileDialog(other, 1);
    auto yes = answerNextMessageBox(QMessageBox::Yes);
    form->Saveas1->trigger();
    EXPECT_TRUE(yes->shown);
    EXPECT_EQ(readFile("other.csv"), "1,2\r\n");
    EXPECT_EQ(panel(2), other);
}

// The extension is added only to a name that lacks it (in any letter case),
// and a file of the final name is replaced only after one question about it.
TEST_F(SaveTest, SaveAsAddsTheExtensionOnlyWhereMissingAndAsksOnceAboutAnExistingFinalName)
{
    struct Case {
        const char* typed;
        const char* existing; // a file there before, or none
        QMessageBox::StandardButton answer;
        const char* written; // none: nothing written
    } cases[] = {
        {"report", nullptr, QMessageBox::No, "report.csv"},
        {"report.csv", nullptr, QMessageBox::No, "report.csv"},
        {"REPORT.CSV", nullptr, QMessageBox::No, "REPORT.CSV"},
        {"report", "report.csv", QMessageBox::No, nullptr},
        {"report.csv", "report.csv", QMessageBox::No, nullptr},
        {"REPORT.CSV", "REPORT.CSV", QMessageBox::No, nullptr},
        {"report", "report.csv", QMessageBox::Yes, "report.csv"},
        {"REPORT.CSV", "REPORT.CSV", QMessageBox::Yes, "REPORT.CSV"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.typed << " " << (c.existing ? "over a file" : "new") << " " << c.answer);
        // A folder of its own, so the names of one case meet no file of another.
        const QString in = QStringLiteral("case%1/").arg(n++);
        ASSERT_TRUE(QDir(folder.path()).mkdir(in));
        if (c.existing)
            writeFile(in + c.existing, "old\r\n");
        start();
        fill({{"new"}});
        MessageBoxAnswers boxes(c.answer);
        saveInNextFileDialog(path(in + c.typed), 1);
        form->Saveas1->trigger();

        QStringList asked;
        if (c.existing)
            asked << path(in + c.existing) + " exists. Overwrite this file?";
        EXPECT_EQ(boxes.texts, asked);
        const char* left = c.written ? c.written : c.existing;
        EXPECT_EQ(QDir(path(in)).entryList(QDir::Files), QStringList{left});
        EXPECT_EQ(readFile(in + left), c.written ? "new\r\n" : "old\r\n");
        EXPECT_EQ(panel(2), c.written ? path(in + c.written) : QString());
        form.reset();
    }
}

// Save as opens on the open file's name, which the user can take as it is:
// the file is its own, so nothing asks about replacing it.
TEST_F(SaveTest, SaveAsStartsWithTheOpenFilesNameAndWritesItBackUnasked)
{
    start(writeFile("a.csv", "1;2\r\n"));
    editCell(0, 0, "3");
    QString shown;
    QString in;
    onNextModal<QFileDialog>([&](QFileDialog* dialog) {
        shown = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        in = dialog->directory().absolutePath();
        dialog->selectNameFilter(dialog->nameFilters().at(1)); // semicolons, as it was opened
        static_cast<QDialog*>(dialog)->accept();
    });
    MessageBoxAnswers boxes;
    form->Saveas1->trigger();
    EXPECT_EQ(shown, "a.csv");
    EXPECT_EQ(in, QDir(folder.path()).absolutePath());
    EXPECT_EQ(boxes.texts, QStringList());
    EXPECT_EQ(readFile("a.csv"), "3;2\r\n");
    EXPECT_FALSE(form->isModified());

    // A new table has no name to offer.
    form->New1->trigger();
    onNextModal<QFileDialog>([&](QFileDialog* dialog) {
        shown = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        dialog->reject();
    });
    form->Saveas1->trigger();
    EXPECT_EQ(shown, "");
}

// Lines end as the file's own do unless Settings > Line breaks chose
// otherwise; a table that has no file gets CR LF. No key is a first start.
TEST_F(SaveTest, LinesEndAsTheFilesOwnUnlessTheSettingChoseOtherwise)
{
    const std::string lf = "a,b\nc,d\n", crlf = "a,b\r\nc,d\r\n";
    struct Case {
        const char* setting; // the LineBreaks line, or none
        std::string file;    // empty: a new table, saved as
        std::string saved;
    } cases[] = {
        {nullptr, lf, lf},          {nullptr, crlf, crlf},        {nullptr, "", crlf},
        {"LineBreaks=2", lf, lf},   {"LineBreaks=2", crlf, crlf}, {"LineBreaks=2", "", crlf},
        {"LineBreaks=0", lf, crlf}, {"LineBreaks=0", crlf, crlf}, {"LineBreaks=1", crlf, lf},
        {"LineBreaks=1", "", lf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.setting ? c.setting : "no key") << " file "
                                        << (c.file.empty() ? "none"
                                            : c.file == lf ? "LF"
                                                           : "CR LF"));
        writeFile("settings.cfg",
                  std::string("[Settings]\r\nUpdateCheck=0\r\n") + (c.setting ? c.setting : "") + "\r\n");
        if (c.file.empty()) {
            startWithFolderAsIs();
            fill({{"a", "b"}, {"c", "d"}});
            saveInNextFileDialog(path("lines"), 1);
            form->Saveas1->trigger();
        } else {
            startWithFolderAsIs(writeFile("lines.csv", c.file));
            auto saved = answerNextMessageBox();
            press(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(saved->shown);
        }
        EXPECT_EQ(readFile("lines.csv"), c.saved);
        form.reset();
        QFile::remove(path("lines.csv"));
    }
}

TEST_F(SaveTest, WriteFailureShowsThePathAndChangesNothing)
{
    QDir(folder.path()).mkdir("gone");
    QString inGone = writeFile("gone/a.csv", "1,2\r\n");
    start(inGone);
    QDir(path("gone")).removeRecursively();

    // Asked first whether to write the deleted file again.
    MessageBoxAnswers boxes({QMessageBox::Yes, QMessageBox::Ok});
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Question);
    const SeenBox& error = boxes.seen[1];
    EXPECT_EQ(error.caption, "Tabrix");
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_TRUE(error.text.startsWith("Cannot create file \"" + inGone + "\". ")) << error.text.toStdString();
    EXPECT_EQ(panel(2), inGone);
}
