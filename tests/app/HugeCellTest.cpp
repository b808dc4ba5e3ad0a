#include "FormFixture.h"
#include "StringGrid.h"
#include "text/DisplayText.h"

#include <QClipboard>
#include <QHelpEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QToolTip>

// A cell is shown through its start: however long, no part of the window
// lays out more than ShownTextLimit characters of it, and the cell keeps and
// saves every byte.
class HugeCellTest : public FormFixture {
protected:
    // The grid painted as the screen would show it.
    QImage painted() const { return form->StringGrid1->grab().toImage(); }

    void hover(int col, int row)
    {
        StringGrid* grid = form->StringGrid1;
        const QPoint over = grid->visualRect(grid->model()->index(row, col)).center();
        QHelpEvent help(QEvent::ToolTip, over, grid->viewport()->mapToGlobal(over));
        QApplication::sendEvent(grid->viewport(), &help);
    }
};

namespace {
// Text laid out whole in one cell of this size brought the window down.
constexpr std::size_t HugeBytes = std::size_t{140} << 20;

// A cell of HugeBytes or more, quoted in the file, with doubled quotes,
// delimiters and a line break inside.
const std::string HugeUnit = "lorem \"\"ipsum\"\", dolor\r\nsit amet ";
// Its two doubled quotes are one each in the cell.
const std::size_t HugeUnitText = HugeUnit.size() - 2;
const std::size_t HugeUnits = HugeBytes / HugeUnitText + 1;

std::string hugeField()
{
    std::string field;
    field.reserve(HugeUnits * HugeUnit.size() + 16);
    field = "\"start ";
    for (std::size_t i = 0; i < HugeUnits; ++i)
        field += HugeUnit;
    field += "end\"";
    return field;
}

QString pdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(-1));
    return QString::fromUtf8(process.readAllStandardOutput());
}
} // namespace

TEST_F(HugeCellTest, OpensShowsScrollsPrintsSavesAndPastesWhole)
{
    std::string bytes = "name,text,note\r\nfirst," + hugeField() + ",x\r\n";
    for (int r = 0; r < 200; ++r)
        bytes += "row" + std::to_string(r) + ",short,y\r\n";
    start(writeFile("huge.csv", bytes));
    ASSERT_EQ(cell(1, 1).size(), 6 + HugeUnits * HugeUnitText + 3);
    ASSERT_EQ(form->cellTable().rowCount(), 202);

    painted();
    hover(1, 1);
    EXPECT_TRUE(QToolTip::isVisible());
    QToolTip::hideText();
    press(Qt::Key_End, Qt::ControlModifier);
    painted();
    press(Qt::Key_Home, Qt::ControlModifier);
    painted();

    const QString pdf = path(QStringLiteral("huge.pdf"));
    onNextModal<QPrintDialog>([pdf](QPrintDialog* dialog) {
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(pdf);
        dialog->done(QDialog::Accepted);
    });
    press(Qt::Key_P, Qt::ControlModifier);
    const QString printed = pdfText(pdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("start lorem"))) << printed.left(200).toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("row199")));

    // Another cell edited, so the table is written out, not the file copied.
    editCell(2, 1, QStringLiteral("z"));
    auto saved = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(saved->shown);
    const std::size_t at = bytes.find(",x\r\n");
    EXPECT_TRUE(readFile(QStringLiteral("huge.csv")) == bytes.replace(at, 4, ",z\r\n"))
        << "the saved file differs";
    bytes.clear();
    bytes.shrink_to_fit();

    // A plain text as long, from another program.
    const QString text = QStringLiteral("pasted text, ").repeated(static_cast<qsizetype>(HugeBytes / 13));
    QGuiApplication::clipboard()->setText(text);
    StringGrid* grid = form->StringGrid1;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(2, 0)).center());
    ASSERT_EQ(form->cellTable().current(), (GridCoord{0, 2}));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(cell(0, 2) == text.toStdString()) << "the pasted cell differs";
    QGuiApplication::clipboard()->clear();
    painted();
    hover(0, 2);
    EXPECT_TRUE(QToolTip::isVisible());
    QToolTip::hideText();
}

namespace {
struct EditorCase {
    const char* name;
    std::size_t characters;
    bool editable;
};
} // namespace

// Opening the editor and pressing Enter stores nothing: a cell longer than
// Qt's line edit holds by default lost its end that way, and a cell longer
// than the editor is given is only shown there, read-only, with a word why.
TEST_F(HugeCellTest, EnterInTheEditorOfALongCellKeepsItWhole)
{
    const EditorCase cases[] = {
        {"longer than Qt's default", 40000, true},
        {"the limit", static_cast<std::size_t>(ShownTextLimit), true},
        {"beyond the limit", static_cast<std::size_t>(ShownTextLimit) + 1, false},
        {"far beyond the limit", 1u << 22, false},
    };
    start();
    for (const EditorCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (std::size_t i = 0; text.size() < c.characters; ++i)
            text += static_cast<char>('a' + i % 26);
        form->cellTable().setCell(1, 1, text);
        QLineEdit* editor = openCellEditor(1, 1);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->isReadOnly(), !c.editable);
        EXPECT_EQ(editor->text().size(), std::min<qsizetype>(text.size(), ShownTextLimit));
        EXPECT_EQ(editor->toolTip().isEmpty(), c.editable);
        QTest::keyClicks(editor, QStringLiteral("typed"));
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        if (c.editable)
            EXPECT_EQ(cell(1, 1).size(), 5u) << "typing over the selected text replaces it";
        else
            EXPECT_TRUE(cell(1, 1) == text) << "the cell was cut or changed";
        // Opened and closed without typing.
        form->cellTable().setCell(1, 1, text);
        editor = openCellEditor(1, 1);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(cell(1, 1) == text) << "the cell was cut or changed";
    }
}

// A row of 100,000 cells: the window opens it, goes to its end, edits its
// last cell and saves, and the other rows and cells are as they were.
TEST_F(HugeCellTest, ARowOfAHundredThousandCellsIsShownEditedAndSaved)
{
    constexpr int Cells = 100000;
    std::string wide;
    for (int c = 0; c < Cells; ++c)
        wide += (c ? ";" : "") + (c % 5 ? std::to_string(c) : "\"q;" + std::to_string(c) + "\"");
    const std::string bytes = "a;b\r\n" + wide + "\r\nlast\r\n";
    start(writeFile("wide.csv", bytes));
    ASSERT_EQ(form->cellTable().colCount(), Cells);
    painted();
    press(Qt::Key_Down);
    press(Qt::Key_End);
    EXPECT_EQ(form->cellTable().current(), (GridCoord{Cells - 1, 1}));
    painted();
    editCell(Cells - 1, 1, QStringLiteral("end"));
    EXPECT_EQ(cell(Cells - 2, 1), std::to_string(Cells - 2));
    auto saved = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    std::string expected = wide;
    expected.replace(expected.rfind(';') + 1, std::string::npos, "end");
    EXPECT_TRUE(readFile(QStringLiteral("wide.csv")) == "a;b\r\n" + expected + "\r\nlast\r\n")
        << "the saved file differs";
}
