/*
 * Runs the export command with scripted answers to the save dialog and message boxes, then checks
 * the files in the test folder, the boxes shown and the filter the next dialog opens with. Answers
 * are armed before the command, because the dialogs open and close while the key press is being
 * handled. The filter is the state that outlives a command: a written export or a No to
 * overwriting keeps the new choice, while a cancelled, failed or refused export leaves the earlier
 * one.
 */
#include "export/XlsxReader.h"
#include "FormFixture.h"
#include "SaveDialogAnswer.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QToolButton>

namespace {
// The values are 1-based positions in the dialog's filter list, so their order must match the list
// checked in DialogOffersTheFormatsFirstExcelAndTheWorkbookLast.
enum Filter { Excel = 1, Html = 2, Xml = 3, Workbook = 4 };
} // namespace

class ExportCommandTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        start();
        form->cellTable().setCell(0, 0, "a");
    }

    // By the time this returns the dialogs have been answered, so callers arm them first and read
    // the results straight after.
    void exportCommand() { press(Qt::Key_E, Qt::ControlModifier); }

    // The names in the folder, in one order.
    QStringList files() const
    {
        // QDir's default order ignores case while QStringList::sort() respects it, so the names
        // are sorted again to compare equal with lists the tests sort themselves.
        QStringList names = QDir(folder.path()).entryList(QDir::Files);
        names.sort();
        return names;
    }

    // The filter the next Export dialog opens with; the dialog is cancelled.
    int nextDialogsFilter()
    {
        // An empty path stands for Cancel. Cancelling does not change the remembered filter, so
        // looking at it leaves the state as it was.
        auto seen = answerNextSaveDialog({});
        exportCommand();
        return seen->selectedFilter;
    }
};

TEST_F(ExportCommandTest, DialogOffersTheFormatsFirstExcelAndTheWorkbookLast)
{
    auto seen = answerNextSaveDialog({});
    // This test goes through the tool button; the others use the shortcut.
    form->ToolButton5->click();
    EXPECT_EQ(seen->title, "Export...");
    EXPECT_EQ(seen->filters, (QStringList{"Excel format (*.xls)", "Html documents (*.html)",
                                          "Xml format (*.xml)", "Excel workbook (*.xlsx)"}));
    EXPECT_EQ(seen->selectedFilter, Excel);
}

TEST_F(ExportCommandTest, NewNameGetsTheFiltersExtensionUnlessItEndsWithIt)
{
    // An extension counts only if it belongs to the chosen filter, in any letter case: "BOOK.XLS"
    // stays as typed under Excel, but "report.html" becomes "report.html.xls". `start` holds the
    // first bytes expected in the file; the binary ones are given with a length, since a zero byte
    // would otherwise end the string early.
    struct Case {
        Filter filter;
        const char* typed;
        const char* written;
        std::string start;
    } cases[] = {
        {Excel, "book", "book.xls", std::string("\x09\x08\x08\x00", 4)},
        {Html, "page", "page.html", "<!DOCTYPE html>\r\n"},
        {Xml, "doc", "doc.xml", "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"},
        {Xml, "once.xml", "once.xml", "<?xml"},
        {Excel, "BOOK.XLS", "BOOK.XLS", std::string("\x09\x08", 2)},
        {Html, "Page.Html", "Page.Html", "<!DOCTYPE html>\r\n"},
        {Excel, "report.html", "report.html.xls", std::string("\x09\x08", 2)},
        {Workbook, "sheet", "sheet.xlsx", "PK\x03\x04"},
        {Workbook, "Sheet.XLSX", "Sheet.XLSX", "PK\x03\x04"},
        {Workbook, "old.xls", "old.xls.xlsx", "PK\x03\x04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        MessageBoxAnswers boxes;
        // Files pile up over the loop, so the listing is taken afresh before each export and grows
        // by exactly one name. "book.xls" and "BOOK.XLS" count as two files here, which needs a
        // case-sensitive file system.
        QStringList expected = files();
        expected << c.written;
        expected.sort();
        answerNextSaveDialog(path(c.typed), c.filter);
        exportCommand();
        EXPECT_EQ(readFile(c.written).substr(0, c.start.size()), c.start);
        // The one new file is the written one: no doubled extension.
        EXPECT_EQ(files(), expected);
        // No box may appear, neither an error nor a question about overwriting.
        EXPECT_EQ(boxes.texts, QStringList());
        EXPECT_EQ(nextDialogsFilter(), c.filter);
    }
}

TEST_F(ExportCommandTest, ExistingFileIsReplacedExactlyAfterYes)
{
    const QString chosen = writeFile("old.xml", "old");
    answerNextSaveDialog(chosen, Xml);
    auto question = answerNextMessageBox(QMessageBox::Yes);
    exportCommand();
    ASSERT_TRUE(question->shown);
    EXPECT_EQ(question->text, chosen + " exists. Overwrite this file?");
    EXPECT_EQ(question->caption, "Save as...");
    EXPECT_EQ(question->icon, QMessageBox::Question);
    EXPECT_EQ(readFile("old.xml").substr(0, 5), "<?xml");
    // The typed name already ends with the filter's extension, so none is added after the question
    // either.
    EXPECT_FALSE(QFileInfo::exists(path("old.xml.xml")));
}

TEST_F(ExportCommandTest, NoWritesNothingButRemembersTheFilter)
{
    const QString chosen = writeFile("keep.html", "old");
    answerNextSaveDialog(chosen, Html);
    auto question = answerNextMessageBox(QMessageBox::No);
    exportCommand();
    ASSERT_TRUE(question->shown);
    EXPECT_EQ(readFile("keep.html"), "old");
    EXPECT_FALSE(QFileInfo::exists(path("keep.html.html")));
    // Answering No still counts as having chosen the filter, unlike cancelling the dialog or
    // failing to write.
    EXPECT_EQ(nextDialogsFilter(), Html);
}

// Asked once, about the name that would be replaced, whatever the letter
// case of the typed extension; No leaves the file's bytes.
TEST_F(ExportCommandTest, AnExistingFinalNameIsAskedAboutOnce)
{
    // `typed` and `existing` differ where the extension is added: "data" under Excel must ask
    // about "data.xls", the name that would be replaced.
    struct Case {
        Filter filter;
        const char* typed;
        const char* existing;
        QMessageBox::StandardButton answer;
        std::string start; // of the file afterwards
    } cases[] = {
        {Excel, "data", "data.xls", QMessageBox::No, "old"},
        {Excel, "data", "data.xls", QMessageBox::Yes, std::string("\x09\x08", 2)},
        {Xml, "DOC.XML", "DOC.XML", QMessageBox::No, "old"},
        {Html, "page.html", "page.html", QMessageBox::Yes, "<!DOCTYPE html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " " << c.answer);
        // Written before `before` is listed, so the folder must hold the same names afterwards
        // whichever answer is given.
        const QString existing = writeFile(c.existing, "old");
        const QStringList before = files();
        MessageBoxAnswers boxes(c.answer);
        answerNextSaveDialog(path(c.typed), c.filter);
        exportCommand();
        EXPECT_EQ(boxes.texts, QStringList{existing + " exists. Overwrite this file?"});
        EXPECT_EQ(readFile(c.existing).substr(0, c.start.size()), c.start);
        // The comparison above looks at a prefix only and would accept "old" with more bytes after
        // it, so No also needs the whole content compared.
        if (c.answer == QMessageBox::No) {
            EXPECT_EQ(readFile(c.existing), "old");
        }
        EXPECT_EQ(files(), before);
    }
}

TEST_F(ExportCommandTest, CancelKeepsTheRememberedFilter)
{
    answerNextSaveDialog(path("page"), Html);
    exportCommand();
    ASSERT_TRUE(QFileInfo::exists(path("page.html")));

    // Cancelled after switching to another filter: nothing is written and the
    // next dialog opens on HTML again.
    answerNextSaveDialog({}, Xml);
    exportCommand();
    EXPECT_EQ(nextDialogsFilter(), Html);
    // The pattern ends in a wildcard so that a doubled extension would be caught as well.
    EXPECT_EQ(QDir(folder.path()).entryList({"*.xml*"}, QDir::Files), QStringList());
}

TEST_F(ExportCommandTest, WriterFailureShowsTheErrorAndKeepsTheFilter)
{
    // A successful HTML export first makes the remembered filter differ from both the initial
    // Excel and the XML of the failing attempt.
    answerNextSaveDialog(path("page"), Html);
    exportCommand();

    // The folder "missing" is never created, so opening the file fails. The message names
    // "out.xml" although "out" was typed: the extension is added before the file is created.
    const QString target = path("missing/out.xml");
    answerNextSaveDialog(path("missing/out"), Xml);
    auto error = answerNextMessageBox(QMessageBox::Ok);
    exportCommand();
    ASSERT_TRUE(error->shown);
    EXPECT_EQ(error->text, "Cannot create file \"" + target + "\". No such file or directory.");
    EXPECT_EQ(error->caption, "Tabrix");
    EXPECT_EQ(error->icon, QMessageBox::Critical);
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
    EXPECT_EQ(nextDialogsFilter(), Html);
}

TEST_F(ExportCommandTest, WritersGetTheWindowsState)
{
    // SetUp has already started a form without a file; it is dropped so that start() can open this
    // one.
    form.reset();
    start(writeFile("data.csv", "x&y,<b>\r\n"));

    answerNextSaveDialog(path("doc"), Xml);
    exportCommand();
    // Built at run time because the creator comment carries the current day in the system locale's
    // short format.
    const std::string date =
        QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
    EXPECT_NE(readFile("doc.xml").find("<!-- Creator: Tabrix v2.8 " + date + " -->\r\n"), std::string::npos);
    // The XML counts columns and rows from 1, so the table's cell (0, 0) is expected as col 1, row
    // 1.
    EXPECT_NE(readFile("doc.xml").find("<cell col=\"1\" row=\"1\">x&amp;y</cell>"), std::string::npos);

    answerNextSaveDialog(path("page"), Html);
    exportCommand();
    const std::string page = readFile("page.html");
    EXPECT_NE(page.find("<title>Tabrix v2.8 export: data.csv</title>"), std::string::npos);
    EXPECT_NE(page.find(".bg1 {background-color: #eeeeee;}"), std::string::npos);
    EXPECT_NE(page.find("\">&lt;b&gt;</td>"), std::string::npos);
}

TEST_F(ExportCommandTest, WorkbookHoldsEveryTextOfTheOpenFile)
{
    form.reset();
    start(writeFile("data.csv",
                    "Miasto,Uwagi\r\n\"Łódź\",\"say \"\"hi\"\"\"\r\n東京,\"two\r\nlines\"\r\n,1.50\r\n"));

    answerNextSaveDialog(path("cities"), Workbook);
    exportCommand();
    ASSERT_TRUE(QFileInfo::exists(path("cities.xlsx")));
    const std::map<std::string, std::string> entries = xlsxreader::unzip(readFile("cities.xlsx"));
    EXPECT_TRUE(entries.count("[Content_Types].xml"));
    EXPECT_TRUE(entries.count("xl/workbook.xml"));
    EXPECT_TRUE(entries.count("xl/worksheets/sheet1.xml"));
    const xlsxreader::Cells cells = xlsxreader::readSheet(path("cities.xlsx").toStdString());
    // Keys are {row, column}, the reverse of setCell(col, row): {0, 1} is "Uwagi", the second cell
    // of the first row. The empty field before 1.50 gets no entry, so {3, 0} is absent.
    std::map<std::pair<int, int>, std::string> texts;
    for (const auto& [at, cell] : cells) {
        // Each cell is stored as text, which is what keeps "1.50" from turning into 1.5.
        EXPECT_EQ(cell.type, "inlineStr");
        texts[at] = cell.text;
    }
    EXPECT_EQ(texts, (std::map<std::pair<int, int>, std::string>{{{0, 0}, "Miasto"},
                                                                 {{0, 1}, "Uwagi"},
                                                                 {{1, 0}, "Łódź"},
                                                                 {{1, 1}, "say \"hi\""},
                                                                 {{2, 0}, "東京"},
                                                                 {{2, 1}, "two\r\nlines"},
                                                                 {{3, 1}, "1.50"}}));
    EXPECT_EQ(nextDialogsFilter(), Workbook);
}

// A table the workbook cannot hold is refused in the window's language, no
// file is written and the filter stays; a cell too long becomes current.
TEST_F(ExportCommandTest, WorkbookRefusesWhatItCannotHold)
{
    answerNextSaveDialog(path("page"), Html);
    exportCommand();

    form->cellTable().setColCount(3);
    form->cellTable().setRowCount(4);
    // Column 1 and row 2 count from 0; the refusal counts from 1 and says column 2, row 3.
    form->cellTable().setCell(1, 2, std::string(40000, 'x'));
    answerNextSaveDialog(path("long"), Workbook);
    auto refusal = answerNextMessageBox();
    exportCommand();
    ASSERT_TRUE(refusal->shown);
    EXPECT_EQ(refusal->text,
              "The cell in column 2, row 3 holds 40000 characters; an Excel workbook cell holds at "
              "most 32767. Nothing was exported.");
    EXPECT_EQ(refusal->caption, "Export...");
    EXPECT_EQ(refusal->icon, QMessageBox::Warning);
    EXPECT_EQ(form->cellTable().current().col, 1);
    EXPECT_EQ(form->cellTable().current().row, 2);

    // The long text goes first, so that the second refusal can only be about the table's size:
    // 1048577 rows is one more than the limit.
    form->cellTable().setCell(1, 2, "short");
    form->cellTable().setRowCount(1048577);
    answerNextSaveDialog(path("tall"), Workbook);
    refusal = answerNextMessageBox();
    exportCommand();
    ASSERT_TRUE(refusal->shown);
    EXPECT_EQ(refusal->text,
              "The table has 1048577 rows and 3 columns; an Excel workbook holds at most 1048576 rows "
              "and 16384 columns. Nothing was exported.");
    // Neither "long.xlsx" nor "tall.xlsx" may be left behind, not even empty.
    EXPECT_EQ(files(), (QStringList{"page.html", "settings.cfg"}));
    EXPECT_EQ(nextDialogsFilter(), Html);
}
