/*
 * The tests here select blocks of cells with clicks and keys, as a user would, and compare the
 * text of one label with figures worked out by hand. Small blocks are checked straight after the
 * selection. Blocks of 60,000 rows show "Counting..." first, so those tests wait for the text to
 * change before they compare it. The table must be filled after start(), since the helpers reach
 * it through the form.
 */
#include "FormFixture.h"
#include "StringGrid.h"

#include <QLabel>

namespace {

class SelectionFiguresTest : public FormFixture {
protected:
    // Figures are shown in the user's form of numbers; here that of the US.
    void SetUp() override
    {
        // The expected texts contain "60,000" and "-0.5", so the locale is fixed before a test
        // calls start(). The default locale belongs to the whole process, which is why TearDown
        // puts the system's back for later tests.
        FormFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        FormFixture::TearDown();
        QLocale::setDefault(QLocale::system());
    }

    StringGrid* grid() const { return form->StringGrid1; }
    QLabel* figures() const { return form->FiguresPanel1; }

    // Row and column count in the view's model, so under a filter they name the rows shown, not
    // those of the table.
    void click(int col, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, modifiers,
                          grid()->visualRect(grid()->model()->index(row, col)).center());
    }

    // A column of `rows` texts, the first `numbers` of them numbers
    // 1 .. numbers and the rest words.
    void fillColumn(int col, int rows, int numbers)
    {
        // The column must exist already. Only the row count is set here, so a second column is
        // filled with the same `rows`.
        CellTable& table = form->cellTable();
        table.setRowCount(rows);
        for (int r = 0; r < rows; ++r)
            table.setCell(col, r, r < numbers ? std::to_string(r + 1) : "word");
    }
};

TEST_F(SelectionFiguresTest, ABlockShowsItsFiguresAndOneCellNone)
{
    start();
    fill({{"1", "x", "", "9"}, {"2.5", "", "3", "9"}, {"-4", "y", "", "9"}});
    click(0, 0);
    EXPECT_FALSE(figures()->isVisible());
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(form->cellTable().selection(), (GridRect{0, 0, 1, 2}));
    ASSERT_TRUE(figures()->isVisible());
    // The block holds 1, 2.5, -4, x, y and one empty cell: five filled, three of them numbers.
    // Their sum is -0.5, and a third of it is shown with 15 significant digits.
    EXPECT_EQ(figures()->text(),
              QStringLiteral("Count: 5   Numbers: 3   Sum: -0.5   Average: -0.166666666666667   Min: -4   Max: 2.5"));
    EXPECT_EQ(figures()->accessibleName(), figures()->text());

    // A block without numbers tells the count alone.
    click(1, 0);
    click(1, 2, Qt::ShiftModifier);
    EXPECT_EQ(figures()->text(), QStringLiteral("Count: 2"));

    // An edit in the block is counted at once.
    click(2, 0);
    click(3, 1, Qt::ShiftModifier);
    EXPECT_EQ(figures()->text(), QStringLiteral("Count: 3   Numbers: 3   Sum: 21   Average: 7   Min: 3   Max: 9"));
    editCell(2, 0, QStringLiteral("6"));
    click(2, 0);
    click(3, 1, Qt::ShiftModifier);
    // The empty cell became 6, so 21 grows to 27 and 27 / 4 gives 6.75.
    EXPECT_EQ(figures()->text(), QStringLiteral("Count: 4   Numbers: 4   Sum: 27   Average: 6.75   Min: 3   Max: 9"));

    click(3, 2);
    EXPECT_FALSE(figures()->isVisible());
}

TEST_F(SelectionFiguresTest, UnderAFilterOnlyTheRowsShownCount)
{
    start();
    fill({{"a", "1"}, {"b", "20"}, {"a", "3"}, {"b", "40"}, {"a", "5"}});
    form->cellTable().setCurrent(0, 0);
    form->FilterBySelectedValue1->trigger();
    ASSERT_EQ(form->StringGrid1->model()->rowCount(), 3);
    press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    // Rows 0, 2 and 4 remain: three letters and 1 + 3 + 5. Counting the hidden 20 and 40 too would
    // give 69.
    EXPECT_EQ(figures()->text(), QStringLiteral("Count: 6   Numbers: 3   Sum: 9   Average: 3   Min: 1   Max: 5"));
}

TEST_F(SelectionFiguresTest, ALargeBlockIsCountedBesideTheWindowAndOnlyTheLastOneShows)
{
    start();
    form->cellTable().setColCount(2);
    fillColumn(0, 60000, 400);
    fillColumn(1, 60000, 100);
    click(0, 0);
    press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    // The window goes on while the first block is counted: the user takes
    // the next one before its figures came.
    click(1, 0);
    press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(form->cellTable().selection(), (GridRect{1, 0, 1, 59999}));
    EXPECT_EQ(figures()->text(), QStringLiteral("Counting..."));
    // The wait ends at the first text that is not "Counting...", so a late result of the
    // two-column block would fail the next check with a count of 120,000.
    ASSERT_TRUE(QTest::qWaitFor([&] { return figures()->text() != QStringLiteral("Counting..."); }, 30000));
    EXPECT_EQ(figures()->text(),
              QStringLiteral("Count: 60,000   Numbers: 100   Sum: 5,050   Average: 50.5   Min: 1   Max: 100"));
}

TEST_F(SelectionFiguresTest, EditingWhileALargeBlockIsCountedCountsAgain)
{
    start();
    form->cellTable().setColCount(1);
    fillColumn(0, 60000, 60000);
    click(0, 0);
    press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    // Delete empties the block while it is being read.
    press(Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return figures()->text() != QStringLiteral("Counting..."); }, 30000));
    EXPECT_EQ(figures()->text(), QStringLiteral("Count: 0"));
}

} // namespace
