#include "base/TabrixError.h"
#include "FormFixture.h"
#include "StringGrid.h"

#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QToolButton>

namespace {
// What a poppler tool prints for the file.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(-1)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The printed text page by page, columns kept apart as on the paper.
QStringList pages(const QString& pdf)
{
    QStringList pages =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    // Every page ends in a form feed.
    EXPECT_TRUE(pages.last().trimmed().isEmpty());
    pages.removeLast();
    return pages;
}

QString pdfInfo(const QString& pdf, const QString& field)
{
    QRegularExpression line(QStringLiteral("^") + field + QStringLiteral(":[ \\t]*(.*)$"),
                            QRegularExpression::MultilineOption);
    return line.match(run(QStringLiteral("pdfinfo"), {pdf})).captured(1).trimmed();
}

// The printer as the set-up dialog leaves it for a PDF file: A4 portrait, the
// whole sheet printable, so device pixels count from the sheet's corner.
void setUpPdfPrinter(QPrinter* printer, const QString& pdf, int dpi)
{
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    printer->setResolution(dpi);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setFullPage(true);
}

void confirmNextPrintDialog(const QString& pdf, int dpi)
{
    onNextModal<QPrintDialog>([pdf, dpi](QPrintDialog* dialog) {
        setUpPdfPrinter(dialog->printer(), pdf, dpi);
        dialog->done(QDialog::Accepted);
    });
}

// Dark pixels of a picture inside a rectangle.
int darkPixels(const QImage& image, const QRect& rect)
{
    int dark = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    return dark;
}
} // namespace

class PrintTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        start();
        // The layout figures below assume the standard screen.
        ASSERT_EQ(form->logicalDpiX(), 96);
        ASSERT_EQ(form->logicalDpiY(), 96);
    }

    void fill(int cols, int rows, const std::function<std::string(int, int)>& text)
    {
        CellTable& table = form->cellTable();
        table.setColCount(cols);
        table.setRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                table.setCell(c, r, text(c, r));
    }
};

TEST_F(PrintTest, HeadingRepeatsOnEveryPageAndEveryRowPrintsOnce)
{
    // A4 is 297 mm high. At 600 dpi and scale 6 that is 1169 screen pixels,
    // 70 rows below the heading; at 72 dpi and scale 1, 842 pixels and 50
    // rows. 170 rows fill three pages at 600 dpi and four at 72 dpi. The
    // sheet is 827 (or 595) pixels wide: column 9, starting at 909, is cut
    // off, column 5 at 505 is not.
    struct Case {
        int dpi;
        int pageCount;
    } cases[] = {{600, 3}, {72, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi");
        fill(10, 170, [](int col, int row) {
            if (row == 0)
                return "Head" + std::to_string(col);
            return col == 9 ? std::string("far") : "r" + std::to_string(row) + "c" + std::to_string(col);
        });
        const QString pdf = path(QStringLiteral("table%1.pdf").arg(c.dpi));
        confirmNextPrintDialog(pdf, c.dpi);
        press(Qt::Key_P, Qt::ControlModifier);

        const QStringList printed = pages(pdf);
        ASSERT_EQ(printed.size(), c.pageCount);
        QStringList rowsInOrder;
        for (const QString& page : printed) {
            const QString heading = page.trimmed().section(QLatin1Char('\n'), 0, 0);
            EXPECT_TRUE(heading.contains(QRegularExpression(QStringLiteral("^Head0\\s+Head1\\s+Head2"))))
                << heading.toStdString();
            EXPECT_TRUE(heading.contains(QStringLiteral("Head5")));
            QRegularExpression cell(QStringLiteral("\\br(\\d+)c0\\b"));
            for (auto m = cell.globalMatch(page); m.hasNext();)
                rowsInOrder << m.next().captured(1);
        }
        QStringList expected;
        for (int r = 1; r < 170; ++r)
            expected << QString::number(r);
        EXPECT_EQ(rowsInOrder, expected);
        // Column 9 starts beyond the sheet and gets no pages of its own.
        EXPECT_FALSE(printed.join(QString()).contains(QStringLiteral("far")));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(PrintTest, CellTextWrapsInsideItsFrameAndIsCutOffThere)
{
    fill(3, 4, [](int col, int row) -> std::string {
        if (col == 0 && row <= 1)
            return "Wxyz"; // the same text as heading and as a row
        if (col == 0 && row == 2)
            return "alpha beta gamma delta epsilon zeta eta theta iota kappa";
        if (col == 1 && row == 2)
            return "A&B";
        return {};
    });
    const QString pdf = path(QStringLiteral("cells.pdf"));
    confirmNextPrintDialog(pdf, 600);
    press(Qt::Key_P, Qt::ControlModifier);

    // An ampersand prints as itself.
    EXPECT_TRUE(pages(pdf).value(0).contains(QStringLiteral("A&B")));

    // Drawn at 100 dpi, a device pixel of 600 dpi is a sixth of a picture
    // pixel, so the picture shows the table in screen pixels: column 0's
    // frame spans x 0 to 97, row r's frame y 20 + 16r to 35 + 16r.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-singlefile"), QStringLiteral("-png"),
         pdf, path(QStringLiteral("cells"))});
    QImage page(path(QStringLiteral("cells.png")));
    ASSERT_FALSE(page.isNull());
    auto inside = [](int col, int row) { return QRect(101 * col + 2, 22 + 16 * row, 94, 12); };
    auto frameLine = [](int row) { return QRect(2, 20 + 16 * row, 94, 1); };
    EXPECT_GT(darkPixels(page, frameLine(0)), 90);
    EXPECT_GT(darkPixels(page, frameLine(3)), 90);
    // The long text fills its frame, and its further lines stop at the frame:
    // the cell below stays empty.
    EXPECT_GT(darkPixels(page, inside(0, 2)), 100);
    EXPECT_EQ(darkPixels(page, inside(0, 3)), 0);
    // Row 0 is underlined, the same text in row 1 is not.
    EXPECT_GT(darkPixels(page, inside(0, 0)), darkPixels(page, inside(0, 1)) + 10);

    // The text is broken into lines inside column 0 (which ends at 582
    // device pixels, 69.84 points), not run on into column 1.
    const QString boxes =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QRegularExpression word(
        QStringLiteral("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\"[^>]*>"
                       "(alpha|beta|gamma|delta|epsilon|zeta|eta|theta|iota|kappa)</word>"));
    QStringList words;
    QSet<QString> lines;
    for (auto m = word.globalMatch(boxes); m.hasNext();) {
        auto match = m.next();
        words << match.captured(3);
        EXPECT_LE(match.captured(2).toDouble(), 69.84) << match.captured(3).toStdString();
        lines.insert(match.captured(1));
    }
    EXPECT_EQ(words.value(0), "alpha");
    EXPECT_GE(lines.size(), 2);

    // Every row is printed bold.
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    const QStringList fontLines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fontLines.isEmpty());
    for (const QString& font : fontLines)
        EXPECT_TRUE(font.contains(QStringLiteral("Bold"))) << font.toStdString();
}

TEST_F(PrintTest, JobTitleIsTheNamePartOfTheCurrentFile)
{
    const QString pdf = path(QStringLiteral("untitled.pdf"));
    confirmNextPrintDialog(pdf, 300);
    form->ToolButton4->click();
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Title")), QString());

    form.reset();
    start(writeFile(QStringLiteral("data.csv"), "a,b\r\n"));
    const QString named = path(QStringLiteral("named.pdf"));
    confirmNextPrintDialog(named, 300);
    form->ToolButton4->click();
    EXPECT_EQ(pdfInfo(named, QStringLiteral("Title")), QStringLiteral("data.csv"));
}

TEST_F(PrintTest, TheSetUpDialogsChoiceIsPrinted)
{
    // As a user does it: print to a file named in the dialog itself.
    const QString pdf = path(QStringLiteral("chosen.pdf"));
    onNextModal<QPrintDialog>([pdf](QPrintDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(name, nullptr);
        name->setText(pdf);
        dialog->accept();
    });
    form->cellTable().setCell(0, 0, "chosen");
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(pages(pdf).value(0).contains(QStringLiteral("chosen")));
}

TEST_F(PrintTest, CancelPrintsNothing)
{
    const QString pdf = path(QStringLiteral("cancelled.pdf"));
    onNextModal<QPrintDialog>([pdf](QPrintDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(pdf);
        dialog->reject();
    });
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PrintTest, PrinterErrorEndsTheJobAndRestoresTheCursor)
{
    const QString pdf = path(QStringLiteral("missing/out.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    setUpPdfPrinter(&printer, pdf, 600);
    try {
        form->PrintGrid(form->StringGrid1, printer);
        ADD_FAILURE() << "printing into a missing folder succeeded";
    } catch (const TabrixError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + pdf.toStdString());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}
