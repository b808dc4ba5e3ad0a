#include "../app/FormFixture.h"
#include "../app/SaveDialogAnswer.h"
#include "StringGrid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QScreen>
#include <QToolButton>

namespace {
// The bytes of a JPEG file's first segment of `marker`, after its length.
QByteArray jpegSegment(const QByteArray& jpeg, unsigned char marker)
{
    for (qsizetype at = 2; at + 4 <= jpeg.size();) {
        if (static_cast<unsigned char>(jpeg[at]) != 0xFF)
            return {};
        const auto kind = static_cast<unsigned char>(jpeg[at + 1]);
        const int length =
            (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
        if (kind == marker)
            return jpeg.mid(at + 4, length - 2);
        if (kind == 0xDA) // the picture data follows
            return {};
        at += 2 + length;
    }
    return {};
}

bool near(QRgb pixel, QColor expected, int tolerance)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}
} // namespace

class ScreenshotTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        start();
        // Colours a picture cannot get by chance: rows 0, 2, ... red, rows 1, 3, ... blue.
        form->StringGrid1->setColors(0x000000FF, 0x00FF0000, 0x00000000);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The screen shows the new colours once the window has painted them.
        const QPoint probe = inPicture(2, 1);
        for (int i = 0; i < 200 && !near(grabScreen().pixel(probe), Qt::blue, 0); ++i)
            QTest::qWait(10);
        ASSERT_TRUE(near(grabScreen().pixel(probe), Qt::blue, 0));
    }

    QImage grabScreen() const
    {
        const QRect frame = form->frameGeometry();
        return form->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    }

    // The centre of a cell as a point of a picture of the whole window.
    QPoint inPicture(int col, int row) const
    {
        StringGrid* grid = form->StringGrid1;
        const QRect cell = grid->visualRect(grid->model()->index(row, col));
        return grid->viewport()->mapToGlobal(cell.center()) - form->frameGeometry().topLeft();
    }

    // The picture shows the window as the screen did: its size, the rows in
    // their colours, and the middle of the window where the dialog was later.
    void expectWindowIn(const QString& file, const char* format, int tolerance)
    {
        QImageReader reader(file);
        EXPECT_EQ(reader.format(), format);
        const QImage picture = reader.read();
        ASSERT_FALSE(picture.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(picture.size(), form->frameGeometry().size());
        for (int row : {0, 1, 2, 3}) {
            const QColor colour = row % 2 == 0 ? QColor(Qt::red) : QColor(Qt::blue);
            EXPECT_TRUE(near(picture.pixel(inPicture(2, row)), colour, tolerance)) << "row " << row;
        }
        StringGrid* grid = form->StringGrid1;
        const QPoint middle = grid->viewport()->mapFrom(form.get(), form->rect().center());
        const int row = grid->rowAt(middle.y());
        ASSERT_GE(row, 0);
        const QColor colour = row % 2 == 0 ? QColor(Qt::red) : QColor(Qt::blue);
        EXPECT_TRUE(near(picture.pixel(inPicture(grid->columnAt(middle.x()), row)), colour, tolerance));
    }
};

TEST_F(ScreenshotTest, JpegOfTheWholeWindowGetsItsExtension)
{
    auto seen = answerNextSaveDialog(path("shot"));
    press(Qt::Key_F9);
    EXPECT_EQ(seen->title, "Screenshot");
    EXPECT_EQ(seen->filters, (QStringList{"Jpeg format (*.jpg)", "Bmp format (*.bmp)"}));
    EXPECT_EQ(seen->selectedFilter, 1);
    EXPECT_FALSE(QFileInfo::exists(path("shot")));
    // JPEG is lossy: solid colours come back close, not exact.
    expectWindowIn(path("shot.jpg"), "jpeg", 24);

    // Baseline, three colour components, and the luminance table of quality
    // 90, whose first entry is 16 * (200 - 2 * 90) / 100, rounded: 3.
    QFile file(path("shot.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray jpeg = file.readAll();
    const QByteArray frame = jpegSegment(jpeg, 0xC0);
    ASSERT_GE(frame.size(), 6);
    EXPECT_EQ(frame[5], 3);
    EXPECT_TRUE(jpegSegment(jpeg, 0xC2).isEmpty());
    const QByteArray tables = jpegSegment(jpeg, 0xDB);
    ASSERT_GE(tables.size(), 2);
    EXPECT_EQ(tables[0], 0); // 8-bit table 0, luminance
    EXPECT_EQ(tables[1], 3);
}

TEST_F(ScreenshotTest, BmpKeepsTheColoursExactly)
{
    answerNextSaveDialog(path("shot"), 2);
    form->ToolButton17->click();
    expectWindowIn(path("shot.bmp"), "bmp", 0);
}

TEST_F(ScreenshotTest, PartOutsideTheScreenComesOutBlack)
{
    const QRect screen = form->screen()->geometry();
    const int width = form->frameGeometry().width();
    struct Case {
        const char* name;
        int left;        // of the window on the screen
        int onScreenCol; // a column shown on the screen, and one beyond its edge
        int offScreenCol;
    } cases[] = {
        {"right", screen.right() + 1 - 200, 0, 3},
        {"left", screen.left() - (width - 200), 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->move(c.left, 100);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->frameGeometry().left() == c.left; }));
        // The X server exposes the part that came into view; let the window repaint it.
        form->repaint();
        QTest::qWait(200);

        answerNextSaveDialog(path(c.name), 2);
        press(Qt::Key_F9);
        const QImage picture(path(QString::fromLatin1(c.name) + ".bmp"));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), form->frameGeometry().size());
        EXPECT_TRUE(near(picture.pixel(inPicture(c.onScreenCol, 1)), Qt::blue, 0));
        EXPECT_TRUE(near(picture.pixel(inPicture(c.offScreenCol, 1)), Qt::black, 0));
    }
}

TEST_F(ScreenshotTest, NameTypedWithTheExtensionInAnyCaseKeepsIt)
{
    const struct {
        const char* typed;
        int filter;
        const char* format;
        int tolerance;
    } cases[] = {
        {"shot.jpg", 1, "jpeg", 24},
        {"SHOT.JPG", 1, "jpeg", 24},
        {"Shot.Bmp", 2, "bmp", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QStringList before = QDir(folder.path()).entryList(QDir::Files);
        MessageBoxAnswers boxes;
        answerNextSaveDialog(path(c.typed), c.filter);
        press(Qt::Key_F9);
        EXPECT_EQ(boxes.texts, QStringList());
        expectWindowIn(path(c.typed), c.format, c.tolerance);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), before.size() + 1) << "one new file";
    }
}

// Asked once, about the file that would be replaced, also when the typed
// name lacks the extension; No leaves its bytes.
TEST_F(ScreenshotTest, ExistingFileIsReplacedOnlyAfterYes)
{
    const QString chosen = writeFile("shot.jpg", "old");
    const struct {
        const char* typed;
        QMessageBox::StandardButton answer;
    } cases[] = {
        {"shot", QMessageBox::No},
        {"shot.jpg", QMessageBox::No},
        {"shot", QMessageBox::Yes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " " << c.answer);
        MessageBoxAnswers boxes(c.answer);
        answerNextSaveDialog(path(c.typed));
        press(Qt::Key_F9);
        EXPECT_EQ(boxes.texts, QStringList{chosen + " exists. Overwrite this file?"});
        if (c.answer == QMessageBox::No) {
            EXPECT_EQ(readFile("shot.jpg"), "old");
        } else {
            expectWindowIn(chosen, "jpeg", 24);
        }
        EXPECT_FALSE(QFileInfo::exists(path("shot.jpg.jpg")));
    }

    // The question's caption is the command's.
    answerNextSaveDialog(chosen);
    auto question = answerNextMessageBox(QMessageBox::No);
    press(Qt::Key_F9);
    ASSERT_TRUE(question->shown);
    EXPECT_EQ(question->caption, "Screenshot");
    EXPECT_EQ(question->icon, QMessageBox::Question);
}

TEST_F(ScreenshotTest, CancelWritesNothing)
{
    const QStringList before = QDir(folder.path()).entryList(QDir::Files);
    answerNextSaveDialog({});
    press(Qt::Key_F9);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), before);
}

TEST_F(ScreenshotTest, FileThatCannotBeCreatedShowsTheErrorAndLeavesNothing)
{
    answerNextSaveDialog(path("missing/shot"));
    auto error = answerNextMessageBox(QMessageBox::Ok);
    press(Qt::Key_F9);
    ASSERT_TRUE(error->shown);
    EXPECT_EQ(error->text,
              "Cannot create file \"" + path("missing/shot.jpg") + "\". No such file or directory.");
    EXPECT_EQ(error->caption, "Tabrix");
    EXPECT_EQ(error->icon, QMessageBox::Critical);
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
}
