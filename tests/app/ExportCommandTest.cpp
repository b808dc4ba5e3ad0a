#include "FormFixture.h"
#include "SaveDialogAnswer.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QToolButton>

namespace {
// Notices every message box while it lives and answers it with No, for the
// steps that must not ask anything.
class UnexpectedBoxes : public QObject {
public:
    UnexpectedBoxes() { qApp->installEventFilter(this); }
    ~UnexpectedBoxes() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* box = qobject_cast<QMessageBox*>(watched); box && event->type() == QEvent::Show) {
            texts << box->text();
            QTimer::singleShot(0, box, [box] { box->done(QMessageBox::No); });
        }
        return false;
    }
};

enum Filter { Excel = 1, Html = 2, Xml = 3 };
} // namespace

class ExportCommandTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        start();
        form->cellTable().setCell(0, 0, "a");
    }

    void exportCommand() { press(Qt::Key_E, Qt::ControlModifier); }

    // The filter the next Export dialog opens with; the dialog is cancelled.
    int nextDialogsFilter()
    {
        auto seen = answerNextSaveDialog({});
        exportCommand();
        return seen->selectedFilter;
    }
};

TEST_F(ExportCommandTest, DialogOffersTheThreeFormatsFirstExcel)
{
    auto seen = answerNextSaveDialog({});
    form->ToolButton5->click();
    EXPECT_EQ(seen->title, "Export...");
    EXPECT_EQ(seen->filters,
              (QStringList{"Excel format (*.xls)", "Html documents (*.html)", "Xml format (*.xml)"}));
    EXPECT_EQ(seen->selectedFilter, Excel);
}

TEST_F(ExportCommandTest, NewNameGetsTheFiltersExtensionWhateverItEndsIn)
{
    struct Case {
        Filter filter;
        const char* typed;
        const char* written;
        std::string start;
    } cases[] = {
        {Excel, "book", "book.xls", std::string("\x09\x08\x08\x00", 4)},
        {Html, "page", "page.html", "<!DOCTYPE html>\r\n"},
        {Xml, "doc", "doc.xml", "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"},
        {Xml, "twice.xml", "twice.xml.xml", "<?xml"},
        {Excel, "report.html", "report.html.xls", std::string("\x09\x08", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        UnexpectedBoxes boxes;
        answerNextSaveDialog(path(c.typed), c.filter);
        exportCommand();
        EXPECT_EQ(readFile(c.written).substr(0, c.start.size()), c.start);
        EXPECT_FALSE(QFileInfo::exists(path(c.typed)));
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
    EXPECT_EQ(nextDialogsFilter(), Html);
}

TEST_F(ExportCommandTest, LongerNameIsReplacedWithoutAsking)
{
    writeFile("data.xls", "old");
    UnexpectedBoxes boxes;
    answerNextSaveDialog(path("data"), Excel);
    exportCommand();
    EXPECT_EQ(boxes.texts, QStringList());
    EXPECT_EQ(readFile("data.xls").substr(0, 2), std::string("\x09\x08", 2));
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
    EXPECT_EQ(QDir(folder.path()).entryList({"*.xml*"}, QDir::Files), QStringList());
}

TEST_F(ExportCommandTest, WriterFailureShowsTheErrorAndKeepsTheFilter)
{
    answerNextSaveDialog(path("page"), Html);
    exportCommand();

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
    form.reset();
    start(writeFile("data.csv", "x&y,<b>\r\n"));

    answerNextSaveDialog(path("doc"), Xml);
    exportCommand();
    const std::string date =
        QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
    EXPECT_NE(readFile("doc.xml").find("<!-- Creator: Tabrix v2.8 " + date + " -->\r\n"), std::string::npos);
    EXPECT_NE(readFile("doc.xml").find("<cell col=\"1\" row=\"1\">x&amp;y</cell>"), std::string::npos);

    answerNextSaveDialog(path("page"), Html);
    exportCommand();
    const std::string page = readFile("page.html");
    EXPECT_NE(page.find("<title>Tabrix v2.8 export: data.csv</title>"), std::string::npos);
    EXPECT_NE(page.find(".bg1 {background-color: #eeeeee;}"), std::string::npos);
    EXPECT_NE(page.find("\">&lt;b&gt;</td>"), std::string::npos);
}
