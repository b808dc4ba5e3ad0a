#include "FindDialog.h"
#include "FormFixture.h"
#include "ReplaceDialog.h"
#include "MessageBoxes.h"
#include "NoticeBar.h"
#include "LongWork.h"
#include "SaveDialogAnswer.h"
#include "SortDialog.h"
#include "StringGrid.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Counts the paintings of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// What the progress dialog showed before the test answered it.
struct SeenWork {
    bool shown = false;
    QString label;
    bool hasBar = false;
    int paintsBefore = 0;
};
} // namespace

// Every long command runs on a held work: the test decides when the work may
// go on, so that the dialog shows however fast the machine is.
class LongWorkTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        setLongWorkStartForTesting([this](WorkProgress& progress) {
            // Held while a test waits for the dialog, until it lets go or asks
            // the work to stop; a deadline keeps a broken test from hanging.
            if (hold_) {
                // Asks for a painting once the work runs; the dialog later
                // tells whether the window did it meanwhile.
                QWidget* viewport = form->StringGrid1->viewport();
                QMetaObject::invokeMethod(viewport, [this, viewport] {
                    painted_->count = 0;
                    viewport->update();
                });
            }
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (hold_ && !progress.cancelRequested() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }

    void TearDown() override
    {
        setLongWorkStartForTesting({});
        FormFixture::TearDown();
    }

    // Holds the next long work until its progress dialog shows, runs
    // `whileShown`, then answers the dialog by Cancel, or by Escape when
    // `escape`; when `cancel` is false it lets the work go on instead.
    std::shared_ptr<SeenWork> answerNextWork(bool cancel, bool escape = false,
                                             std::function<void()> whileShown = {})
    {
        auto seen = std::make_shared<SeenWork>();
        hold_ = true;
        painted_ = std::make_unique<PaintCounter>(form->StringGrid1->viewport());
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [=, this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->findChild<QProgressBar*>())
                return;
            timer->stop();
            timer->deleteLater();
            seen->shown = true;
            seen->label = dialog->findChild<QLabel*>()->text();
            seen->hasBar = true;
            seen->paintsBefore = painted_->count;
            if (whileShown)
                whileShown();
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else if (cancel)
                QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
                                  Qt::LeftButton);
            // The dialog stays until the work has seen the request and ended.
            EXPECT_TRUE(dialog->isVisible());
            hold_ = false;
        });
        timer->start();
        return seen;
    }

    std::atomic<bool> hold_{false};
    std::unique_ptr<PaintCounter> painted_;
};

TEST_F(LongWorkTest, CancelledOpenLeavesThePreviousTableAndFile)
{
    start(writeFile("old.csv", "kept;1\r\n"));
    QString other = writeFile("other.csv", "new,2,3\r\n");
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        answerNextSaveDialog(other);
        auto seen = answerNextWork(true, escape);
        press(Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(seen->shown);
        EXPECT_EQ(seen->label, "Open\n" + other);
        // The window went on painting while the work was held.
        EXPECT_GT(seen->paintsBefore, 0);
        EXPECT_EQ(cell(0, 0), "kept");
        EXPECT_EQ(form->cellTable().colCount(), 2);
        EXPECT_EQ(panel(2), path("old.csv"));
        EXPECT_EQ(panel(1), ";");
    }
    // Save still writes the kept table to its own file.
    auto saved = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(saved->shown);
    EXPECT_EQ(readFile("old.csv"), "kept;1\r\n");
    EXPECT_EQ(readFile("other.csv"), "new,2,3\r\n");
}

TEST_F(LongWorkTest, OpenThatGoesOnAfterTheDialogShowsTheFile)
{
    start(writeFile("old.csv", "kept;1\r\n"));
    QString other = writeFile("other.csv", "new,2,3\r\n");
    answerNextSaveDialog(other);
    auto seen = answerNextWork(false);
    press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(cell(0, 0), "new");
    EXPECT_EQ(form->cellTable().colCount(), 3);
    EXPECT_EQ(panel(2), other);
    EXPECT_EQ(panel(1), ",");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(LongWorkTest, CancelledSaveExportAndSortChangeNothing)
{
    start(writeFile("t.csv", "b\r\na\r\n"));
    editCell(0, 0, "c");
    QString exported = path("t.html");

    // Save: the file keeps its old bytes and no confirmation shows.
    auto seenSave = answerNextWork(true);
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(seenSave->shown);
    EXPECT_EQ(seenSave->label, "Save\n" + path("t.csv"));
    EXPECT_EQ(readFile("t.csv"), "b\r\na\r\n");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Save as: the file name stays the old one.
    answerNextSaveDialog(path("u.csv"), 1);
    auto seenSaveAs = answerNextWork(true);
    form->ToolButton16->click();
    ASSERT_TRUE(seenSaveAs->shown);
    EXPECT_FALSE(QFileInfo::exists(path("u.csv")));
    EXPECT_EQ(panel(2), path("t.csv") + " *");

    // Export: no file, and no temporary one beside it.
    answerNextSaveDialog(exported, 2);
    auto seenExport = answerNextWork(true);
    press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(seenExport->shown);
    // The typed name already ends with the filter's extension.
    EXPECT_EQ(seenExport->label, "Export\n" + exported);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"settings.cfg", "t.csv"}));
    // The Excel workbook likewise.
    answerNextSaveDialog(path("t"), 4);
    auto seenWorkbook = answerNextWork(true);
    press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(seenWorkbook->shown);
    EXPECT_EQ(seenWorkbook->label, "Export\n" + path("t.xlsx"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"settings.cfg", "t.csv"}));

    // Sort: the rows keep their order.
    auto seenSort = answerNextWork(true);
    QTest::mouseClick(form->ToolButton18, Qt::LeftButton);
    ASSERT_TRUE(seenSort->shown);
    EXPECT_EQ(seenSort->label, "Sort by selected col");
    EXPECT_EQ(cell(0, 0), "c");
    EXPECT_EQ(cell(0, 1), "a");
    // Sort by several columns likewise.
    onNextModal<SortDialog>([](SortDialog* dialog) { dialog->accept(); }, form.get());
    auto seenKeys = answerNextWork(true);
    form->SortRows1->trigger();
    ASSERT_TRUE(seenKeys->shown);
    EXPECT_EQ(seenKeys->label, "Sort by Columns");
    EXPECT_EQ(cell(0, 0), "c");
    EXPECT_EQ(cell(0, 1), "a");

    // Let go, each does its work.
    auto sorted = answerNextWork(false);
    QTest::mouseClick(form->ToolButton18, Qt::LeftButton);
    EXPECT_TRUE(sorted->shown);
    EXPECT_EQ(cell(0, 0), "a");
    auto saved = answerNextMessageBox();
    answerNextWork(false);
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(saved->shown);
    EXPECT_EQ(readFile("t.csv"), "a\r\nc\r\n");
}

TEST_F(LongWorkTest, ACancelledFilterKeepsTheRowsShownAsTheyWere)
{
    start(writeFile("t.csv", "a\r\nb\r\na\r\n"));
    auto* model = form->StringGrid1->model();
    form->cellTable().setCurrent(0, 0);

    // Filter by Selected Value, cancelled: every row stays shown.
    auto seenFilter = answerNextWork(true);
    press(Qt::Key_F8);
    ASSERT_TRUE(seenFilter->shown);
    EXPECT_EQ(seenFilter->label, "Filter");
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_FALSE(form->ClearFilter1->isEnabled());

    // Let go, it shows the two rows of "a"; a cancelled list of the column's
    // values leaves them so.
    auto filtered = answerNextWork(false);
    press(Qt::Key_F8);
    EXPECT_TRUE(filtered->shown);
    EXPECT_EQ(model->rowCount(), 2);
    auto seenValues = answerNextWork(true);
    press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(seenValues->shown);
    EXPECT_EQ(seenValues->label, "Column Values...");
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(LongWorkTest, CancelledFindAndReplaceAllChangeNothing)
{
    start(writeFile("t.csv", "a\r\nb\r\nneedle\r\n"));
    form->cellTable().setCurrent(0, 0);

    // Find Next (F3 with the Find dialog's text): the current cell stays and
    // no "Not found" follows the cancel.
    form->findChild<FindDialog*>(QStringLiteral("FindDialog1"))
        ->textField()
        ->setText(QStringLiteral("needle"));
    auto seenFind = answerNextWork(true);
    press(Qt::Key_F3);
    ASSERT_TRUE(seenFind->shown);
    EXPECT_EQ(seenFind->label, "Find");
    EXPECT_EQ(form->cellTable().current(), (GridCoord{0, 0}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Let go: the search goes on to the match.
    answerNextWork(false);
    press(Qt::Key_F3);
    EXPECT_EQ(form->cellTable().current(), (GridCoord{0, 2}));

    // Replace All: no cell changes and there is nothing to undo.
    auto* replace = form->findChild<ReplaceDialog*>(QStringLiteral("ReplaceDialog1"));
    replace->findField()->setText(QStringLiteral("e"));
    replace->replaceField()->setText(QStringLiteral("E"));
    auto seenReplace = answerNextWork(true);
    replace->replaceAllButton()->click();
    ASSERT_TRUE(seenReplace->shown);
    EXPECT_EQ(seenReplace->label, "Replace All");
    EXPECT_EQ(cell(0, 2), "needle");
    EXPECT_FALSE(form->Undo1->isEnabled());
}

TEST_F(LongWorkTest, WindowStaysOpenWhileAWorkReadsItsTable)
{
    start(writeFile("t.csv", "b\r\na\r\n"));
    bool closed = true;
    auto seen = answerNextWork(false, false, [&] { closed = form->close(); });
    QTest::mouseClick(form->ToolButton18, Qt::LeftButton);
    ASSERT_TRUE(seen->shown);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(cell(0, 0), "a");
}

TEST_F(LongWorkTest, CancelledPrintLeavesNoDocument)
{
    start(writeFile("t.csv", "a\r\nb\r\n"));
    const QString pdf = path("out.pdf");
    onNextModal<QPrintDialog>([pdf](QPrintDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(pdf);
        dialog->accept();
    });
    auto seen = answerNextWork(true);
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->label, "Print\nt.csv");
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LongWorkTest, FileThatDisappearsBeforeItsRowsAreReadShowsTheErrorAndKeepsTheTable)
{
    start(writeFile("old.csv", "kept;1\r\n"));
    QString gone = writeFile("gone.csv", "x,y\r\n");
    answerNextSaveDialog(gone);
    // The file goes between reading its first line and reading its rows.
    setLongWorkStartForTesting([gone](WorkProgress&) { QFile::remove(gone); });
    auto error = answerNextMessageBox();
    press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(error->shown);
    EXPECT_EQ(error->icon, QMessageBox::Critical);
    EXPECT_EQ(error->text, "Cannot open file \"" + gone + "\". No such file or directory.");
    EXPECT_EQ(cell(0, 0), "kept");
    EXPECT_EQ(panel(2), path("old.csv"));
}

TEST_F(LongWorkTest, CancelButtonSpeaksTheInterfaceLanguage)
{
    ASSERT_TRUE(QDir().mkpath(path("lang")));
    writeFile("lang/Mine.lng", "[Language]\r\ncancel=Stop it\r\n");
    start();
    for (QAction* item : form->Language1->actions())
        if (withoutAmpersands(item->text()) == "Mine")
            item->trigger();
    QString caption;
    auto seen = answerNextWork(true, false, [&caption] {
        caption = QApplication::activeModalWidget()
                      ->findChild<QDialogButtonBox*>()
                      ->button(QDialogButtonBox::Cancel)
                      ->text();
    });
    QTest::mouseClick(form->ToolButton18, Qt::LeftButton);
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(caption, "Stop it");
}

// Another program changes the open file while a sort reads the table: the
// window, which delivers the watch's news meanwhile, neither reads the file
// again under the sort nor shows the bar; once the sort is done, the table
// is an edited one and the bar asks, though the setting reloads unedited
// tables at once.
TEST_F(LongWorkTest, AChangeOnDiskDuringALongWorkWaitsForItsEnd)
{
    const QString file = writeFile("data.csv", "b\r\nc\r\na\r\n");
    start(file);
    form->ReloadChanged1->trigger();
    ASSERT_TRUE(form->ReloadChanged1->isChecked());
    setLongWorkStartForTesting([this](WorkProgress& progress) {
        writeFile("data.csv", "other\r\n");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (hold_ && !progress.cancelRequested() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    bool barDuringWork = true;
    std::string cellDuringWork;
    auto seen = answerNextWork(false, false, [&] {
        barDuringWork = form->DiskBar1->isVisibleTo(form.get());
        cellDuringWork = cell(0, 0);
    });
    form->sort->trigger();
    ASSERT_TRUE(seen->shown);
    EXPECT_FALSE(barDuringWork);
    EXPECT_EQ(cellDuringWork, "b");
    EXPECT_EQ(tableRows(), Rows({{"a"}, {"b"}, {"c"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->DiskBar1->isVisibleTo(form.get()); }, 10000));
    EXPECT_EQ(tableRows(), Rows({{"a"}, {"b"}, {"c"}}));
    EXPECT_EQ(form->DiskBarReload1->text(), "Reload and lose my changes");
}
