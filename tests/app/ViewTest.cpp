#include "ColorValues.h"
#include "FormFixture.h"
#include "settings/ColorNames.h"
#include "StringGrid.h"

#include <QAction>
#include <QColorDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace {
// Where a cell lies in the grid widget, without the line after it: the label
// row in the header, the other rows in the viewport.
QRect cellRect(StringGrid* grid, int col, int row)
{
    QHeaderView* header = grid->horizontalHeader();
    if (row == 0 && header->isVisible()) {
        QRect r(header->sectionViewportPosition(col), 0, header->sectionSize(col) - 1, header->height() - 1);
        return r.translated(header->viewport()->mapTo(grid, QPoint()));
    }
    QRect r = grid->visualRect(grid->model()->index(row, col));
    return r.translated(grid->viewport()->mapTo(grid, QPoint()));
}

QPoint viewportCentre(StringGrid* grid, int col, int row)
{
    return grid->visualRect(grid->model()->index(row, col)).center();
}

// Whether some pixel of `rect` is within a small distance of `ink` (text is
// antialiased, so only its core has the exact colour).
bool hasInk(const QImage& image, const QRect& rect, const QColor& ink)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ink.red()) < 60 && std::abs(c.green() - ink.green()) < 60 &&
                std::abs(c.blue() - ink.blue()) < 60)
                return true;
        }
    return false;
}

// The colour of a cell away from its text, and of its four corners.
QColor backgroundOf(const QImage& image, const QRect& rect)
{
    return image.pixelColor(rect.right() - 3, rect.center().y());
}

std::vector<QColor> cornersOf(const QImage& image, const QRect& rect)
{
    return {image.pixelColor(rect.topLeft()), image.pixelColor(rect.topRight()),
            image.pixelColor(rect.bottomLeft()), image.pixelColor(rect.bottomRight())};
}

void settle() { QCoreApplication::processEvents(); }

// Picks `colour` in the next colour chooser, then confirms or cancels;
// `openedOn` receives the colour the chooser opened on.
void pickInNextColorDialog(const QColor& colour, bool confirm, QColor* openedOn)
{
    onNextModal<QColorDialog>([colour, confirm, openedOn](QColorDialog* dialog) {
        *openedOn = dialog->currentColor();
        dialog->setCurrentColor(colour);
        if (confirm)
            dialog->accept();
        else
            dialog->reject();
    });
}
} // namespace

class ViewTest : public FormFixture {
protected:
    // Starts with these lines added to the settings (the version check off).
    void startWithSettings(const std::string& settings)
    {
        writeFile("settings.cfg", "[Settings]\r\nUpdateCheck=0\r\n" + settings);
        startWithFolderAsIs();
    }

    StringGrid* grid() const { return form->StringGrid1; }
    QImage shot() const { return grid()->grab().toImage(); }
    std::vector<int> widths() const { return form->cellTable().colWidths(); }

    void clickCell(int col, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, modifiers, viewportCentre(grid(), col, row));
    }
};

TEST_F(ViewTest, RowsArePaintedByParityAndTheLabelRowInButtonFaceWithBlackText)
{
    const QColor yellow(255, 255, 0), aqua(0, 255, 255), red(255, 0, 0), black(0, 0, 0);
    const QColor buttonFace = toQColor(clBtnFace);
    struct Case {
        bool label;
        QColor background[3]; // rows 0, 1, 2
        QColor ink[3];
    } cases[] = {
        {false, {yellow, aqua, yellow}, {red, red, red}},
        {true, {buttonFace, aqua, yellow}, {black, red, red}},
    };
    startWithSettings("Line1=clYellow\r\nLine2=clAqua\r\nFont=clRed\r\n");
    for (int r = 0; r < 3; ++r)
        form->cellTable().setCell(0, r, "MMMM");

    for (const Case& c : cases) {
        if (form->Label1->isChecked() != c.label)
            press(Qt::Key_F7);
        ASSERT_EQ(form->cellTable().fixedRows(), c.label ? 1 : 0);
        QImage image = shot();
        for (int r = 0; r < 3; ++r) {
            QRect textCell = cellRect(grid(), 0, r);
            QRect emptyCell = cellRect(grid(), 4, r);
            EXPECT_EQ(backgroundOf(image, textCell), c.background[r]) << "label " << c.label << " row " << r;
            EXPECT_EQ(backgroundOf(image, emptyCell), c.background[r]) << "label " << c.label << " row " << r;
            // The frame inside the cell is in the background colour too.
            for (const QColor& corner : cornersOf(image, emptyCell))
                EXPECT_EQ(corner, c.background[r]) << "label " << c.label << " row " << r;
            EXPECT_TRUE(hasInk(image, textCell, c.ink[r])) << "label " << c.label << " row " << r;
            // The label row's text is black whatever the font colour.
            if (c.ink[r] == black) {
                EXPECT_FALSE(hasInk(image, textCell, red)) << "row " << r;
            }
        }
    }
}

TEST_F(ViewTest, StatusPanelShowsTheCurrentRowAndColumnFromOne)
{
    start();
    struct Case {
        int col, row;
        const char* panel;
    } cases[] = {{3, 9, "X:10  Y:4"}, {0, 0, "X:1  Y:1"}, {5, 1, "X:2  Y:6"}};
    for (const Case& c : cases) {
        clickCell(c.col, c.row);
        EXPECT_EQ(panel(0), c.panel);
    }
    // Keys move it too.
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    EXPECT_EQ(panel(0), "X:3  Y:6");
}

TEST_F(ViewTest, SwitchingTheLabelRowMovesTheCurrentCellToTheFirstCellBelowIt)
{
    start();
    ASSERT_EQ(panel(0), "X:1  Y:1");
    clickCell(3, 5);
    press(Qt::Key_F7);
    EXPECT_TRUE(form->Label1->isChecked());
    EXPECT_EQ(form->cellTable().current(), (GridCoord{0, 1}));
    EXPECT_EQ(panel(0), "X:2  Y:1");
    // The label row is never the current cell and cannot be edited.
    press(Qt::Key_Up);
    EXPECT_EQ(form->cellTable().current(), (GridCoord{0, 1}));
    EXPECT_FALSE(grid()->model()->flags(grid()->model()->index(0, 0)) & Qt::ItemIsEditable);

    clickCell(2, 4);
    press(Qt::Key_F7);
    EXPECT_FALSE(form->Label1->isChecked());
    EXPECT_EQ(form->cellTable().fixedRows(), 0);
    EXPECT_EQ(form->cellTable().current(), (GridCoord{0, 0}));
    EXPECT_EQ(panel(0), "X:1  Y:1");
}

TEST_F(ViewTest, LabelOnAOneRowTableChangesNothingNotEvenTheCheckMark)
{
    for (bool checked : {false, true}) {
        form.reset();
        start();
        if (checked)
            form->Label1->trigger();
        form->cellTable().setRowCount(1);
        ASSERT_EQ(form->cellTable().fixedRows(), 0);
        press(Qt::Key_F7);
        EXPECT_EQ(form->Label1->isChecked(), checked);
        EXPECT_EQ(form->cellTable().fixedRows(), 0);
    }
}

TEST_F(ViewTest, AutoresizeSharesTheGridWidthAndLeavesTheLastColumnNarrower)
{
    struct Case {
        int cols;
        std::vector<int> widths;
    } cases[] = {
        {6, {105, 105, 105, 105, 105, 80}},
        {7, {90, 90, 90, 90, 90, 90, 65}},
        // Too many columns for the allowance: no column narrower than 8.
        {40,
         [] {
             std::vector<int> w(39, 15);
             w.push_back(8);
             return w;
         }()},
        {100, std::vector<int>(100, 8)},
    };
    start();
    for (const Case& c : cases) {
        form->cellTable().setColCount(c.cols);
        grid()->resize(634, grid()->height());
        ASSERT_EQ(grid()->width(), 634);
        form->Autoresize1->trigger();
        ASSERT_TRUE(form->Autoresize1->isChecked());
        EXPECT_EQ(widths(), c.widths) << c.cols << " columns";
        for (int col = 0; col < c.cols; ++col)
            EXPECT_EQ(grid()->columnWidth(col), c.widths[col]);
        form->Autoresize1->trigger();
        ASSERT_FALSE(form->Autoresize1->isChecked());
    }
}

TEST_F(ViewTest, AutoresizeFollowsTheWindowUntilSwitchedOff)
{
    start();
    ASSERT_EQ(grid()->width(), 650);
    press(Qt::Key_F6);
    EXPECT_EQ(widths(), (std::vector<int>{108, 108, 108, 108, 108, 83}));

    form->resize(800, 496);
    settle();
    ASSERT_EQ(grid()->width(), 800);
    EXPECT_EQ(widths(), (std::vector<int>{133, 133, 133, 133, 133, 108}));

    // Switching off keeps the widths, also the one the user dragged.
    grid()->horizontalHeader()->resizeSection(0, 50);
    press(Qt::Key_F6);
    EXPECT_FALSE(form->Autoresize1->isChecked());
    form->resize(900, 496);
    settle();
    EXPECT_EQ(widths(), (std::vector<int>{50, 133, 133, 133, 133, 108}));

    // Switching on re-applies the rule at once.
    press(Qt::Key_F6);
    EXPECT_EQ(widths(), (std::vector<int>{150, 150, 150, 150, 150, 125}));

    // A new column keeps the others and takes the default width.
    form->cellTable().setColCount(7);
    EXPECT_EQ(widths(), (std::vector<int>{150, 150, 150, 150, 150, 125, 100}));
}

TEST_F(ViewTest, ColourChooserOpensOnBlackAndOnlyOkReplacesTheColour)
{
    struct Case {
        QAction* TForm1::*item;
        std::uint32_t (StringGrid::*colour)() const;
    } cases[] = {
        {&TForm1::Line11, &StringGrid::line1Color},
        {&TForm1::Line21, &StringGrid::line2Color},
        {&TForm1::Font1, &StringGrid::fontColor},
    };
    start();
    for (const Case& c : cases) {
        const std::uint32_t before[3] = {grid()->line1Color(), grid()->line2Color(), grid()->fontColor()};
        QColor openedOn;
        pickInNextColorDialog(QColor(1, 2, 3), false, &openedOn);
        (form.get()->*c.item)->trigger();
        EXPECT_EQ(openedOn, QColor(Qt::black));
        EXPECT_EQ(grid()->line1Color(), before[0]);
        EXPECT_EQ(grid()->line2Color(), before[1]);
        EXPECT_EQ(grid()->fontColor(), before[2]);

        pickInNextColorDialog(QColor(1, 2, 3), true, &openedOn);
        (form.get()->*c.item)->trigger();
        // Not preset with the colour it replaces.
        EXPECT_EQ(openedOn, QColor(Qt::black));
        EXPECT_EQ((grid()->*c.colour)(), 0x030201u);
    }
    // Repainted at once: an odd row shows the chosen colour.
    EXPECT_EQ(backgroundOf(shot(), cellRect(grid(), 2, 1)), QColor(1, 2, 3));

    form->Deafult1->trigger();
    EXPECT_EQ(grid()->line1Color(), 0xEEEEEEu);
    EXPECT_EQ(grid()->line2Color(), 0xFFFFFFu);
    EXPECT_EQ(grid()->fontColor(), 0u);
    QImage image = shot();
    EXPECT_EQ(backgroundOf(image, cellRect(grid(), 2, 0)), QColor(238, 238, 238));
    EXPECT_EQ(backgroundOf(image, cellRect(grid(), 2, 1)), QColor(255, 255, 255));
}

TEST_F(ViewTest, ToolbarAndStatusbarSwitchesShowHideAndTheGridTakesTheSpace)
{
    struct Case {
        Qt::Key key;
        QAction* TForm1::*item;
        QWidget* (*bar)(TForm1&);
    } cases[] = {
        {Qt::Key_F4, &TForm1::oolbar1, [](TForm1& f) -> QWidget* { return f.ToolBar1; }},
        {Qt::Key_F5, &TForm1::Statusbar2, [](TForm1& f) -> QWidget* { return f.StatusBar1; }},
    };
    start();
    for (const Case& c : cases) {
        QAction* item = form.get()->*c.item;
        QWidget* bar = c.bar(*form);
        const int shown = grid()->height();
        press(c.key);
        settle();
        EXPECT_FALSE(item->isChecked());
        EXPECT_FALSE(bar->isVisible());
        EXPECT_GT(grid()->height(), shown);
        press(c.key);
        settle();
        EXPECT_TRUE(item->isChecked());
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(grid()->height(), shown);
    }
}

// The window system is told of the change: the window is not made anew,
// which would hide it and leave it without the keyboard focus.
TEST_F(ViewTest, AlwaysOnTopKeepsTheWindowWhereItIsWithItsFocus)
{
    start();
    const QPoint place = form->pos();
    const QSize extent = form->size();
    const QPointer<QWindow> window = form->windowHandle();
    ASSERT_TRUE(window);
    grid()->setFocus();
    for (bool onTop : {true, false, true, false}) {
        SCOPED_TRACE(onTop);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        settle();
        EXPECT_EQ(form->aotop->isChecked(), onTop);
        EXPECT_EQ(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        ASSERT_EQ(form->windowHandle(), window.data()) << "made anew";
        EXPECT_EQ(window->flags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->pos(), place);
        EXPECT_EQ(form->size(), extent);
        EXPECT_TRUE(form->isActiveWindow());
        EXPECT_EQ(QApplication::focusWidget(), grid());
    }
}

// The label row and the column names above it end where the rows below them
// begin, after every switch and change of the font, so Ctrl+Home shows the
// cursor in a row the user can see.
TEST_F(ViewTest, RowNumbersOfManyRowsArePaintedWithoutAHeaderSectionPerRow)
{
    start();
    const int rows = 300000;
    form->cellTable().setRowCount(rows);
    form->RowNumbers1->trigger();
    press(Qt::Key_End, Qt::ControlModifier);
    settle();
    QHeaderView* numbers = grid()->verticalHeader();
    ASSERT_TRUE(numbers->isVisible());
    EXPECT_EQ(numbers->count(), 0);

    // The last row is on screen, its number painted beside it, whole.
    const int last = rows - 1;
    const int y = grid()->rowViewportPosition(last);
    ASSERT_GE(y, 0);
    ASSERT_LT(y + grid()->rowHeight(last), grid()->viewport()->height());
    EXPECT_GE(numbers->width(), numbers->fontMetrics().horizontalAdvance(QString::number(rows)));
    const QImage image = numbers->viewport()->grab().toImage();
    EXPECT_TRUE(hasInk(image, QRect(0, y, image.width(), grid()->rowHeight(last)), Qt::black));

    // A click on it selects the row.
    QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, QPoint(5, y + grid()->rowHeight(last) / 2));
    EXPECT_EQ(form->cellTable().selection(), (GridRect{0, last, form->cellTable().colCount() - 1, last}));
    EXPECT_EQ(form->cellTable().current().row, last);

    // The number of a row stands out once the row is selected.
    const QRect above(0, grid()->rowViewportPosition(last - 1), image.width(), grid()->rowHeight(last - 1));
    const QImage plain = numbers->viewport()->grab().toImage().copy(above);
    QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, above.center());
    EXPECT_EQ(form->cellTable().current().row, last - 1);
    EXPECT_NE(numbers->viewport()->grab().toImage().copy(above), plain);
}

TEST_F(ViewTest, HeadersNeverCoverTheRowsBelowThem)
{
    struct Step {
        const char* what;
        std::function<void()> act;
        int bands;
    } steps[] = {
        {"label on", [this] { press(Qt::Key_F7); }, 1},
        {"names on", [this] { form->ColumnNames1->trigger(); }, 2},
        {"larger font",
         [this] {
             QFont font = form->font();
             font.setPixelSize(24);
             grid()->setFont(font);
         },
         2},
        {"label off", [this] { press(Qt::Key_F7); }, 1},
        {"label on again", [this] { press(Qt::Key_F7); }, 2},
        {"names off", [this] { form->ColumnNames1->trigger(); }, 1},
    };
    start();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        settle();
        QHeaderView* header = grid()->horizontalHeader();
        ASSERT_TRUE(header->isVisible());
        EXPECT_EQ(header->height(), step.bands * grid()->verticalHeader()->defaultSectionSize());
        const int headerBottom = header->geometry().bottom();
        EXPECT_EQ(grid()->viewport()->geometry().top(), headerBottom + 1);

        press(Qt::Key_Home, Qt::ControlModifier);
        const QModelIndex current = grid()->currentIndex();
        EXPECT_EQ(current.row(), form->cellTable().fixedRows());
        const QRect shown =
            grid()->visualRect(current).translated(grid()->viewport()->mapTo(grid(), QPoint()));
        EXPECT_GT(shown.top(), headerBottom);
        EXPECT_TRUE(grid()->viewport()->rect().contains(grid()->visualRect(current)));
    }
}

// What a tooltip shows of its text: a tooltip reads markup when its text
// looks like markup.
QString shownTooltip()
{
    const QString text = QToolTip::text();
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

TEST_F(ViewTest, TooltipShowsTheWholeTextOfTheCellUnderTheMouseAsItIs)
{
    start();
    const QString longText =
        QStringLiteral("A text far wider than its column of a hundred pixels, ").repeated(3);
    const QString markup =
        QStringLiteral("<h1>Big</h1><a href=\"http://e.example/\">click</a> &amp; <b>x</b>");
    form->cellTable().setCell(1, 2, longText.toStdString());
    form->cellTable().setCell(2, 2, markup.toStdString());
    QWidget* viewport = grid()->viewport();

    QPoint overEmpty = viewportCentre(grid(), 3, 3);
    QHelpEvent emptyHelp(QEvent::ToolTip, overEmpty, viewport->mapToGlobal(overEmpty));
    QApplication::sendEvent(viewport, &emptyHelp);
    EXPECT_FALSE(emptyHelp.isAccepted());

    for (const auto& [col, text] : {std::pair{1, longText}, std::pair{2, markup}}) {
        QPoint over = viewportCentre(grid(), col, 2);
        QHelpEvent help(QEvent::ToolTip, over, viewport->mapToGlobal(over));
        QApplication::sendEvent(viewport, &help);
        EXPECT_TRUE(help.isAccepted());
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(shownTooltip(), text);
        QToolTip::hideText();
    }
}

namespace {
// The lowest row of `rect` in which some pixel differs from `background`, or -1.
int lowestInk(const QImage& image, const QRect& rect, const QColor& background)
{
    for (int y = rect.bottom(); y >= rect.top(); --y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) != background)
                return y;
    return -1;
}
} // namespace

// Descenders, the underscore and the cedilla reach deepest below the
// baseline; the row shows them whole at every font size.
TEST_F(ViewTest, TextBelowTheBaselineIsPaintedWithinTheRow)
{
    start();
    const QString text = QStringLiteral("Betrag gjpqy_ç");
    StringGrid* grid = form->StringGrid1;
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(1, 0), text, Qt::EditRole));
    grid->setColumnWidth(0, 400);
    const QColor white(255, 255, 255); // row 1, Line 2's colour
    for (int pixels : {11, 13, 17, 26, 40}) {
        QFont font = form->font();
        font.setPixelSize(pixels);
        grid->setFont(font);
        settle();

        // The same text drawn where nothing can clip it, 2 pixels in as in a cell.
        QImage free(420, 3 * pixels, QImage::Format_RGB32);
        free.fill(white);
        {
            QPainter painter(&free);
            painter.setFont(font);
            painter.drawText(QRect(2, 2, 418, 3 * pixels), Qt::AlignLeft | Qt::AlignTop, text);
        }
        const int depth = lowestInk(free, free.rect(), white);
        ASSERT_GT(depth, 2 + QFontMetrics(font).ascent())
            << pixels << ": the text reaches below its baseline";

        const QImage shown = grid->grab().toImage();
        const QRect cell = cellRect(grid, 0, 1);
        EXPECT_GE(cell.height(), 15) << pixels;
        EXPECT_LE(cell.top() + depth, cell.bottom()) << pixels << "px: the row is too low for its text";
        EXPECT_EQ(lowestInk(shown, cell, white), cell.top() + depth) << pixels << "px";
    }
}

namespace {
// The contrast of two colours as screens show them: 1 for equal colours, 21
// for black on white.
double contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The best contrast any pixel of `rect` has with `background`: the core of
// antialiased text has the pen's own colour.
double bestContrast(const QImage& image, const QRect& rect, const QColor& background)
{
    double best = 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), background));
    return best;
}

// A dark desktop palette as GTK's Adwaita-dark gives it to Qt.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
    dark.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        dark.setColor(text, QColor(0xee, 0xee, 0xec));
    dark.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}
} // namespace

// The window under the desktop's light and dark palettes: what is drawn on
// the palette's colours reads on them.
class PaletteTest : public ViewTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        if (GetParam())
            QApplication::setPalette(darkPalette());
    }

    void TearDown() override
    {
        ViewTest::TearDown();
        QApplication::setPalette(before_);
    }

private:
    const QPalette before_ = QApplication::palette();
};

// The label row and the column names are drawn on the button face: their
// text reads as well as text must (4.5:1), whatever colour the face has.
TEST_P(PaletteTest, LabelRowAndColumnNamesAreReadableOnTheButtonFace)
{
    startWithSettings("Label=1\r\n[View]\r\nColumnNames=1\r\n");
    form->cellTable().setCell(0, 0, "MMMM");
    settle();
    const QImage image = shot();
    const QColor face = toQColor(clBtnFace);
    QHeaderView* header = grid()->horizontalHeader();
    const QRect bands = cellRect(grid(), 0, 0);
    const int pitch = header->height() / 2;
    const QRect names(bands.left(), bands.top(), bands.width(), pitch - 1);
    const QRect label(bands.left(), bands.top() + pitch, bands.width(), pitch - 1);
    EXPECT_EQ(backgroundOf(image, label), face);
    EXPECT_GE(bestContrast(image, names, face), 4.5) << "the name A";
    EXPECT_GE(bestContrast(image, label, face), 4.5) << "the label";
}

// Every tool-bar picture stands out from the tool bar's colour: most of its
// edge, its outermost pixels that are at least half covered, reaches the 3:1
// that graphics need, so that no picture is left as a dark shape on a dark bar.
TEST_P(PaletteTest, ToolBarPicturesStandOutFromTheBar)
{
    start();
    const QColor bar = QApplication::palette().color(QPalette::Window);
    QList<QToolButton*> buttons =
        form->ToolBar1->findChildren<QToolButton*>(QRegularExpression("^ToolButton"));
    ASSERT_GE(buttons.size(), 15);
    for (QToolButton* button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QImage picture = button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(picture.size(), QSize(16, 16));
        QImage shown(16, 16, QImage::Format_RGB32);
        shown.fill(bar);
        QPainter(&shown).drawImage(0, 0, picture);
        auto covered = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < 16 && y < 16 && qAlpha(picture.pixel(x, y)) >= 128;
        };
        int edge = 0, standing = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                if (!covered(x, y) ||
                    (covered(x - 1, y) && covered(x + 1, y) && covered(x, y - 1) && covered(x, y + 1)))
                    continue;
                ++edge;
                if (contrast(shown.pixelColor(x, y), bar) >= 3)
                    ++standing;
            }
        ASSERT_GT(edge, 0);
        EXPECT_GE(standing * 100 / edge, 50) << standing << " of " << edge << " edge pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, PaletteTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Dark" : "Light");
                         });
