/*
 * These tests write a settings file, start the form on it and check what the form made of each
 * key, then close the form and check what it wrote back. Most go through startWithSettings(),
 * which replaces the running form, and settingsLines(), which reads the file without its blank
 * lines. A form has to be closed before its file is compared, since closing is what stores the
 * view. Modal boxes and dialogs block the call that opens them, so their answers are set up
 * beforehand.
 */
#include "FormFixture.h"
#include "StringGrid.h"

#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <vector>

namespace {
// Every message box from now on until stop(): recorded and answered with OK.
class MessageBoxLog {
public:
    // A modal box runs an event loop of its own, in which this timer goes on firing. That lets the
    // log answer boxes that open inside a call the test is still waiting for. Recording ends when
    // the object is destroyed, because the timer goes with it.
    MessageBoxLog()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Other modal windows are left open, as the cast gives null for them and for no window
            // at all.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The box is recorded before done() closes it, as its owner may destroy it once
                // its loop has ended.
                seen.push_back({true, box->windowTitle(), box->text(), box->icon()});
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }

    std::vector<SeenBox> seen;

private:
    QTimer timer_;
};

// The file's lines without blank ones, line breaks dropped: where the
// writer places keys and blank lines is its own matter.
std::vector<std::string> nonBlankLines(const std::string& bytes)
{
    // For example, "[A]\r\n\r\nx=1" gives "[A]" and "x=1". Empty input gives no lines.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // The last line may lack a line break. It then runs to the end of the text, and the step
        // past `end` below ends the loop.
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // Only one CR directly before the LF is dropped, so a line of CR alone counts as blank.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}
} // namespace

class SettingsWindowTest : public FormFixture {
protected:
    // Starts with these settings lines after a section that keeps the
    // start-up version check off.
    void startWithSettings(const std::string& settings)
    {
        // The previous form goes before the file is replaced, so the new text is what the next
        // start reads.
        form.reset();
        // Keys passed without a section header fall under [Settings]. Those of other sections must
        // bring their own header, as "[Main]\r\nWidth=300\r\n" does.
        writeFile("settings.cfg", "[Settings]\r\nUpdateCheck=0\r\n" + settings);
        startWithFolderAsIs();
    }

    std::vector<std::string> settingsLines() const { return nonBlankLines(readFile("settings.cfg")); }

    // Where a first start, with no place stored, puts the window's corner.
    QPoint firstPlace()
    {
        // This leaves a form running and the settings file overwritten, so call it before the
        // start under test. The tests that compare places do so first and keep the result.
        startWithSettings("");
        return form->pos();
    }
    StringGrid* grid() const { return form->StringGrid1; }
};

TEST_F(SettingsWindowTest, StartValuesWhenNoKeyIsGivenAndAFreshFileHoldsThemAll)
{
    startWithSettings("");
    // The design size, placed wholly on a screen that has room for it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Without this much height the window could not fit, and the checks on its place and size
    // would say nothing about the start values.
    ASSERT_GE(screen.height(), 496 + 20);
    EXPECT_TRUE(screen.contains(form->frameGeometry())) << "runs off the screen";
    EXPECT_EQ(form->size(), QSize(650, 496));
    // The place differs from screen to screen, so it is taken from the window now and put into the
    // lines expected after closing.
    const std::string left = "Left=" + std::to_string(form->pos().x());
    const std::string top = "Top=" + std::to_string(form->pos().y());
    EXPECT_TRUE(form->ToolBar1->isVisible());
    EXPECT_TRUE(form->StatusBar1->isVisible());
    EXPECT_FALSE(form->Label1->isChecked());
    EXPECT_EQ(form->cellTable().fixedRows(), 0);
    EXPECT_FALSE(form->aotop->isChecked());
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(form->Autoresize1->isChecked());
    EXPECT_TRUE(form->saveexit->isChecked());
    EXPECT_EQ(grid()->line1Color(), 0xEEEEEEu);
    EXPECT_EQ(grid()->line2Color(), 0xFFFFFFu);
    EXPECT_EQ(grid()->fontColor(), 0u);

    // With the start-up check switched back on, a file written from scratch
    // holds every start value.
    form->CheckUpdatetoStart1->trigger();
    EXPECT_TRUE(form->CheckUpdatetoStart1->isChecked());
    // With the old file gone, each line found after closing was written by the form and none was
    // carried over.
    ASSERT_TRUE(QFile::remove(path("settings.cfg")));
    EXPECT_TRUE(form->close());
    // The whole list is compared, so a new key, a changed start value or another order of keys
    // fails here. A setting added to the program needs its line in this list.
    EXPECT_EQ(settingsLines(), (std::vector<std::string>{"[Settings]",
                                                         "AutoResize=0",
                                                         "Label=0",
                                                         "Line1=$00EEEEEE",
                                                         "Line2=clWhite",
                                                         "Font=clBlack",
                                                         "UpdateCheck=1",
                                                         "LineBreaks=2",
                                                         "SortNumbers=0",
                                                         "RecoveryJournal=1",
                                                         "ReloadChanged=0",
                                                         "[View]",
                                                         "ToolBar=1",
                                                         "StatusBar=1",
                                                         "AlwaysOnTop=0",
                                                         "RowNumbers=0",
                                                         "ColumnNames=0",
                                                         "[Search]",
                                                         "Online=0",
                                                         "[Language]",
                                                         "ID=0",
                                                         "Current=",
                                                         "[Main]",
                                                         left,
                                                         top,
                                                         "Width=650",
                                                         "Height=496",
                                                         "LID=0",
                                                         "SID=0",
                                                         "EID=0",
                                                         "SettingsSave=1"}));
}

TEST_F(SettingsWindowTest, EachKeyReachesItsTargetAsItsFormReadsIt)
{
    const QPoint first = firstPlace();
    // Each case gives the settings lines, a check on the started form and a note for the failure
    // message. Sizes below the least are raised, 300 to 650 and 100 to 350. Both hex forms are
    // read: $64 is 6 * 16 + 4 = 100 and 0x20 is 32. Text that is no number leaves the start value
    // in force.
    struct Case {
        const char* lines;
        std::function<bool(TForm1&)> holds;
        const char* what;
    } cases[] = {
        {"[Main]\r\nWidth=300\r\n", [](TForm1& f) { return f.width() == 650; }, "least width"},
        {"[Main]\r\nHeight=100\r\n", [](TForm1& f) { return f.height() == 350; }, "least height"},
        {"[Main]\r\nTop=abc\r\n", [&](TForm1& f) { return f.pos() == first; },
         "not a number: no place stored"},
        {"[Main]\r\nLeft=$64\r\nTop=0x20\r\n", [](TForm1& f) { return f.pos() == QPoint(100, 32); }, "hex"},
        {"[Main]\r\nLID=3\r\nSID=8\r\n",
         [](TForm1& f) { return f.openFilterIndex() == 3 && f.saveFilterIndex() == 8; }, "filter indexes"},
        {"[main]\r\nsettingssave=0\r\n", [](TForm1& f) { return !f.saveexit->isChecked(); }, "case-blind"},
        {"AutoResize=2\r\n", [](TForm1& f) { return f.Autoresize1->isChecked(); }, "any non-zero is on"},
        {"Label=1\r\n", [](TForm1& f) { return f.Label1->isChecked() && f.cellTable().fixedRows() == 1; },
         "label row on"},
        {"[View]\r\nToolBar=no\r\n",
         [](TForm1& f) { return f.oolbar1->isChecked() && f.ToolBar1->isVisible(); }, "not a number: shown"},
        {"[View]\r\nStatusBar=0\r\n",
         [](TForm1& f) { return !f.Statusbar2->isChecked() && !f.StatusBar1->isVisible(); }, "hidden"},
        {"[View]\r\nAlwaysOnTop=1\r\n",
         [&](TForm1& f) {
             // The place is compared as well, so putting the window on top must not shift it.
             return f.aotop->isChecked() && f.windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
                    f.pos() == first;
         },
         "topmost, in its place"},
        {"Font=clBlue\r\nLine2=$0000FF00\r\n",
         [](TForm1& f) {
             // Colours hold blue in the high byte and red in the low one, so clBlue reads as
             // 0xFF0000. Green sits in the middle and is 0xFF00 either way.
             return f.StringGrid1->fontColor() == 0xFF0000u && f.StringGrid1->line2Color() == 0xFF00u;
         },
         "colours"},
    };
    for (const Case& c : cases) {
        startWithSettings(c.lines);
        // EXPECT rather than ASSERT lets the remaining cases run after one fails.
        EXPECT_TRUE(c.holds(*form)) << c.what;
    }
}

TEST_F(SettingsWindowTest, ColourKeysPaintTheEvenRows)
{
    struct Case {
        const char* line;
        QColor even;
    } cases[] = {{"Line1=clRed\r\n", QColor(255, 0, 0)}, {"Line1=$0000FF00\r\n", QColor(0, 255, 0)}};
    for (const Case& c : cases) {
        startWithSettings(c.line);
        // The colour is taken from the painted image and not from the grid's getters, so the test
        // also covers the way from key to screen.
        QImage image = grid()->viewport()->grab().toImage();
        // Rows count from 0, so Line1 colours rows 0 and 2, while row 1 keeps the white start
        // value of Line2.
        for (int row : {0, 2}) {
            QRect cell = grid()->visualRect(grid()->model()->index(row, 1));
            EXPECT_EQ(image.pixelColor(cell.center()), c.even) << c.line << " row " << row;
        }
        QRect odd = grid()->visualRect(grid()->model()->index(1, 1));
        EXPECT_EQ(image.pixelColor(odd.center()), QColor(255, 255, 255)) << c.line;
    }
}

TEST_F(SettingsWindowTest, AnUnreadableColourIsToldOnceAndTheRestStillApplies)
{
    // The start is spelled out here because the message box opens during it, and the log must
    // already be running by then.
    form.reset();
    writeFile("settings.cfg", "[Settings]\r\nUpdateCheck=0\r\nLine1=red\r\nFont=clBlue\r\n"
                              "[View]\r\nToolBar=0\r\n[Main]\r\nLID=4\r\n");
    {
        MessageBoxLog boxes;
        startWithFolderAsIs();
        // ASSERT guards the reads of seen[0] below. A count of one also shows that the bad colour
        // is not reported a second time.
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, "'red' is not a valid integer value.");
        EXPECT_EQ(boxes.seen[0].caption, "Tabrix");
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
    }
    // The colour keeps its start value; the keys after it still apply.
    EXPECT_EQ(grid()->line1Color(), 0xEEEEEEu);
    // Font stands after the bad Line1 in the same section, so this fails if reading stops at the
    // error.
    EXPECT_EQ(grid()->fontColor(), 0xFF0000u);
    EXPECT_FALSE(form->ToolBar1->isVisible());
    EXPECT_EQ(form->openFilterIndex(), 4);
    // The last key of all, and the steps after reading.
    EXPECT_FALSE(form->CheckUpdatetoStart1->isChecked());
    EXPECT_TRUE(form->acceptDrops());
}

TEST_F(SettingsWindowTest, PlaceAndSizeComeBackUnchangedRunAfterRun)
{
    startWithSettings("[Main]\r\nLeft=200\r\nTop=150\r\nWidth=700\r\nHeight=400\r\n");
    // The first run reads the file written by hand, the second the one the first run stored. A
    // place that shifted a little at each close, say by the height of the title bar, would show in
    // the second run.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(form->pos(), QPoint(200, 150)) << "run " << run;
        EXPECT_EQ(form->size(), QSize(700, 400)) << "run " << run;
        ASSERT_TRUE(form->close());
        std::vector<std::string> lines = settingsLines();
        for (const char* line : {"Left=200", "Top=150", "Width=700", "Height=400"})
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << " run " << run;
        form.reset();
        startWithFolderAsIs();
    }
}

TEST_F(SettingsWindowTest, AStoredPlaceThatWouldMakeTheWindowUnusableIsMadeToFitAndWrittenSo)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A place off every screen goes where a first start puts the window.
    const QPoint first = firstPlace();
    // 2147483647 is the largest 32-bit int, so adding a place or a frame to it overflows unless it
    // is bounded first. Too large a size is cut to the screen's available area. One coordinate off
    // the screen discards the pair: Top=-100000 alone brings back both values of the first place.
    // In the last case only the width is cut, and the height keeps its start value of 496.
    const struct {
        const char* lines;
        QPoint place;
        QSize size;
    } cases[] = {
        {"Width=2147483647\r\nHeight=2147483647\r\n", QPoint(414, 238), screen.size()},
        {"Top=-100000\r\n", first, QSize(650, 496)},
        {"Left=-100000\r\nTop=-100000\r\n", first, QSize(650, 496)},
        {"Left=2147483647\r\nTop=2147483647\r\nWidth=2147483647\r\n", first, QSize(screen.width(), 496)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        startWithSettings(std::string("[Main]\r\n") + c.lines);
        EXPECT_EQ(form->pos(), c.place);
        EXPECT_EQ(form->size(), c.size);
        ASSERT_TRUE(form->close());
        std::vector<std::string> lines = settingsLines();
        // The file must now hold the fitted values, so the bad ones are gone at the next start.
        for (const std::string& line :
             {"Left=" + std::to_string(c.place.x()), "Top=" + std::to_string(c.place.y()),
              "Width=" + std::to_string(c.size.width()), "Height=" + std::to_string(c.size.height())})
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

TEST_F(SettingsWindowTest, ClosingWritesTheViewAsItIsNow)
{
    // The width of 300 is raised to 650 at the start, and the raised value is what the file must
    // hold after closing.
    startWithSettings("[Main]\r\nWidth=300\r\n");
    form->Label1->trigger();
    form->oolbar1->trigger();
    form->aotop->trigger();
    // The answer is set up before the trigger, since the colour dialog keeps trigger() from
    // returning until it is closed.
    onNextModal<QColorDialog>([](QColorDialog* dialog) {
        dialog->setCurrentColor(QColor(255, 0, 0));
        dialog->accept();
    });
    form->Line11->trigger();
    onNextModal<QColorDialog>([](QColorDialog* dialog) {
        dialog->setCurrentColor(QColor(1, 2, 3));
        dialog->accept();
    });
    form->Line21->trigger();
    form->move(120, 130);
    ASSERT_TRUE(form->close());

    std::vector<std::string> lines = settingsLines();
    // Pure red is written by its name. The colour 1, 2, 3 has none here and is written as blue,
    // green, red: $00030201.
    for (const char* line : {"Label=1", "ToolBar=0", "AlwaysOnTop=1", "Line1=clRed", "Line2=$00030201",
                             "UpdateCheck=0", "Width=650", "Left=120", "Top=130", "SettingsSave=1"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST_F(SettingsWindowTest, WithSavingOffOnlyTheSwitchIsWrittenAndTheOldPlaceComesBack)
{
    startWithSettings("[Main]\r\nLeft=100\r\nTop=120\r\n");
    form->saveexit->trigger();
    EXPECT_FALSE(form->saveexit->isChecked());
    // The move and the label row are changes that saving would store. They are made so that the
    // lines compared below can prove they were left out.
    form->move(300, 300);
    form->Label1->trigger();
    ASSERT_TRUE(form->close());
    // The lines the file had stay as they were, and SettingsSave=0 is the only one added. The
    // switch has to be stored even now, or saving would be on again at the next start.
    EXPECT_EQ(settingsLines(), (std::vector<std::string>{"[Settings]", "UpdateCheck=0", "[Main]", "Left=100",
                                                         "Top=120", "SettingsSave=0"}));

    form.reset();
    startWithFolderAsIs();
    EXPECT_EQ(form->pos(), QPoint(100, 120));
    EXPECT_FALSE(form->saveexit->isChecked());
    EXPECT_FALSE(form->Label1->isChecked());
}

TEST_F(SettingsWindowTest, ExitEndsTheProgramWithoutWritingAnything)
{
    startWithSettings("");
    // The file is read after the start, so anything the start itself might write is part of the
    // comparison.
    const std::string before = readFile("settings.cfg");
    // Saving on exit is on by default, so closing the window would store both changes. Only
    // leaving through Exit keeps them out of the file.
    form->Label1->trigger();
    form->move(300, 300);
    // Exit ends the application's event loop, as it does for a user.
    QTimer::singleShot(0, form.get(), [this] { form->Exit1->trigger(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(readFile("settings.cfg"), before);
}

// A portable copy in a folder the user may not write: the error is told,
// and the window closes all the same (no way out but File > Exit otherwise).
TEST_F(SettingsWindowTest, ASettingsFileThatCannotBeWrittenIsToldAndTheWindowStillCloses)
{
    startWithSettings("");
    // A folder in the file's place: nothing can be written there, also for root.
    ASSERT_TRUE(QFile::remove(path("settings.cfg")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("settings.cfg"));
    // The box opens inside close(), so its answer must be waiting before that call.
    auto box = answerNextMessageBox();
    // A true result means the close was accepted although the write failed.
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(box->text, "Unable to write to " + path("settings.cfg") + ".");
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    EXPECT_FALSE(form->isVisible());
}
