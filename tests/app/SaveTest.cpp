#include "FormFixture.h"
#include "StringGrid.h"

#include <QDir>
#include <QFileDialog>
#include <QToolButton>

namespace {
// Types `name` into the next Save as dialog with the filter at `filterIndex` (from 1).
void saveInNextFileDialog(const QString& name, int filterIndex)
{
    onNextModal<QFileDialog>([name, filterIndex](QFileDialog* dialog) {
        dialog->selectNameFilter(dialog->nameFilters().at(filterIndex - 1));
        dialog->selectFile(name);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own override runs
    });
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
        {"semi", 2, "semi.csv", ";", "a;\"b;c\"\r\n"}, {"report.csv", 1, "report.csv.csv", ",", "a,b;c\r\n"},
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

TEST_F(SaveTest, SavingTheTypedNamePlusExtensionReplacesItWithoutAQuestion)
{
    start();
    CellTable& table = form->cellTable();
    table.setRowCount(2);
    table.setColCount(3);
    table.setCell(0, 0, "new");
    writeFile("r.csv", "old\r\n");
    saveInNextFileDialog(path("r"), 1);
    form->Saveas1->trigger();
    // Every line has as many fields as the table has columns, an empty row too.
    EXPECT_EQ(readFile("r.csv"), "new,,\r\n,,\r\n");
}

TEST_F(SaveTest, WriteFailureShowsThePathAndChangesNothing)
{
    QDir(folder.path()).mkdir("gone");
    QString inGone = writeFile("gone/a.csv", "1,2\r\n");
    start(inGone);
    QDir(path("gone")).removeRecursively();

    auto error = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(error->shown);
    EXPECT_EQ(error->caption, "Tabrix");
    EXPECT_EQ(error->icon, QMessageBox::Critical);
    EXPECT_TRUE(error->text.startsWith("Cannot create file \"" + inGone + "\". "))
        << error->text.toStdString();
    EXPECT_EQ(panel(2), inGone);
}
