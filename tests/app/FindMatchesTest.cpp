#include "FindDialog.h"
#include "FormFixture.h"
#include "StringGrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

class FindMatchesTest : public FormFixture {
protected:
    FindDialog* dialog() const { return form->findChild<FindDialog*>(QStringLiteral("FindDialog1")); }
    QString matches() const { return dialog()->matchesLabel()->text(); }

    // Ctrl+F, the text typed over the last one, Find Next.
    void findNext(const QString& text)
    {
        press(Qt::Key_F, Qt::ControlModifier);
        FindDialog* find = dialog();
        ASSERT_TRUE(QTest::qWaitFor([&] { return find->isActiveWindow(); }));
        QTest::keyClicks(find->textField(), text);
        QTest::mouseClick(find->findNextButton(), Qt::LeftButton);
    }

    // The count, once it came.
    QString countedMatches() const
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return matches() != QStringLiteral("Counting..."); }, 30000));
        return matches();
    }

    // Whether the grid paints the cell as a match: its background, beside
    // its right edge where no text reaches.
    bool markedAsMatch(int col, int row) const
    {
        StringGrid* grid = form->StringGrid1;
        const QRect cell = grid->visualRect(grid->model()->index(row, col));
        const QImage shown = grid->viewport()->grab().toImage();
        return shown.pixelColor(cell.right() - 4, cell.center().y()) == QColor(255, 226, 110);
    }
};

TEST_F(FindMatchesTest, SaysWhereTheFoundCellStandsAmongAllMatchesAndMarksThem)
{
    start();
    fill({{"ab", "x", "xaby"}, {"", "AB", "no"}, {"b", "", "abab"}});
    form->cellTable().setCurrent(0, 0);
    findNext(QStringLiteral("ab"));
    ASSERT_EQ(form->cellTable().current(), (GridCoord{2, 0}));
    EXPECT_EQ(countedMatches(), QStringLiteral("2 of 4"));
    EXPECT_TRUE(markedAsMatch(0, 0));
    EXPECT_TRUE(markedAsMatch(1, 1));
    EXPECT_FALSE(markedAsMatch(1, 0));
    EXPECT_FALSE(markedAsMatch(0, 2));

    // F3 goes on with the count it has.
    press(Qt::Key_F3);
    EXPECT_EQ(form->cellTable().current(), (GridCoord{1, 1}));
    EXPECT_EQ(matches(), QStringLiteral("3 of 4"));
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(matches(), QStringLiteral("2 of 4"));

    // An edit makes the count old; the next search counts again.
    editCell(1, 2, QStringLiteral("cab"));
    EXPECT_EQ(matches(), QString());
    EXPECT_TRUE(markedAsMatch(1, 2));
    press(Qt::Key_F3);
    EXPECT_EQ(form->cellTable().current(), (GridCoord{2, 2}));
    EXPECT_EQ(countedMatches(), QStringLiteral("5 of 5"));

    // So does another text; closing the dialog takes the marks away.
    form->cellTable().setCurrent(0, 0);
    findNext(QStringLiteral("x"));
    EXPECT_EQ(form->cellTable().current(), (GridCoord{1, 0}));
    EXPECT_EQ(countedMatches(), QStringLiteral("1 of 2"));
    EXPECT_FALSE(markedAsMatch(0, 0));
    QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(markedAsMatch(2, 0));
}

TEST_F(FindMatchesTest, MatchCaseCountsOnlyThatCaseAndTheLabelRowIsNotSearched)
{
    start();
    fill({{"AB"}, {"ab"}, {"AB"}, {"xABx"}});
    press(Qt::Key_F7);
    form->cellTable().setCurrent(0, 1);
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog()->isActiveWindow(); }));
    QTest::mouseClick(dialog()->matchCaseBox(), Qt::LeftButton, {}, QPoint(6, dialog()->matchCaseBox()->height() / 2));
    ASSERT_TRUE(dialog()->matchCase());
    findNext(QStringLiteral("AB"));
    EXPECT_EQ(form->cellTable().current(), (GridCoord{0, 2}));
    EXPECT_EQ(countedMatches(), QStringLiteral("1 of 2"));
}

TEST_F(FindMatchesTest, UnderAFilterOnlyTheRowsShownAreCountedAndMarked)
{
    start();
    fill({{"keep", "ab"}, {"drop", "ab"}, {"keep", "xab"}, {"drop", "ab"}, {"keep", ""}});
    form->cellTable().setCurrent(0, 0);
    form->FilterBySelectedValue1->trigger();
    ASSERT_EQ(form->StringGrid1->model()->rowCount(), 3);
    form->cellTable().setCurrent(0, 0);
    findNext(QStringLiteral("ab"));
    EXPECT_EQ(form->cellTable().current(), (GridCoord{1, 0}));
    EXPECT_EQ(countedMatches(), QStringLiteral("1 of 2"));
    // The grid's second row is table row 2, which holds a match.
    EXPECT_TRUE(markedAsMatch(1, 1));
    EXPECT_FALSE(markedAsMatch(1, 2));
}

TEST_F(FindMatchesTest, ALargeTableIsCountedBesideTheWindow)
{
    start();
    CellTable& table = form->cellTable();
    table.setColCount(3);
    table.setRowCount(200000);
    for (int r = 0; r < 200000; ++r)
        table.setCell(r % 3, r, r % 7 == 0 ? "needle" : "hay");
    table.setCurrent(0, 0);
    findNext(QStringLiteral("needle"));
    // Row 7 holds the second needle; row 0's is left of the start.
    EXPECT_EQ(table.current(), (GridCoord{1, 7}));
    EXPECT_EQ(countedMatches(), QStringLiteral("2 of 28572"));

    // Moved on to a cell without a match before the count came: no place to tell.
    table.setCell(2, 8, "needle");
    findNext(QStringLiteral("needle"));
    ASSERT_EQ(matches(), QStringLiteral("Counting..."));
    table.setCurrent(0, 9);
    EXPECT_EQ(countedMatches(), QString());
    press(Qt::Key_F3);
    EXPECT_EQ(table.current(), (GridCoord{2, 14}));
    EXPECT_EQ(matches(), QStringLiteral("4 of 28573"));
}

} // namespace
