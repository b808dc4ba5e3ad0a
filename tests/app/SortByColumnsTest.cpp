/*
 * Sorts the table through the sort dialog and through clicks on the header, driving the form with
 * keys, actions and mouse clicks as a user would. Each test calls start(), fills the table, sorts,
 * and compares the row order that results. In the city table a numbered column stands for the
 * rows, so one list shows both the sort order and how ties fell.
 */
#include "FormFixture.h"
#include "SortDialog.h"
#include "StringGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>

namespace {

class SortByColumnsTest : public FormFixture {
protected:
    // A label row and rows numbered in column 2, so that each move shows.
    void fillCities()
    {
        // The rows tell the orders apart: "berlin" and "Berlin" tie once case is folded, "10"
        // comes before "9" as text but after it by value, and Rome has an empty cell.
        fill({{"City", "Pop", "#"},
              {"Paris", "10", "1"},
              {"berlin", "9", "2"},
              {"Paris", "9", "3"},
              {"Berlin", "10", "4"},
              {"Rome", "", "5"}});
        press(Qt::Key_F7);
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_EQ(form->cellTable().fixedRows(), 1);
    }

    std::vector<std::string> numbers() const
    {
        std::vector<std::string> column;
        for (int r = 0; r < form->cellTable().rowCount(); ++r)
            column.push_back(cell(2, r));
        return column;
    }

    // One key of the dialog as a user sets it: the column by its caption.
    struct Key {
        QString column;
        bool descending;
        bool byValue;
    };
    // Edit > Sort..., the keys chosen and OK pressed; the captions the
    // first key's column box offered.
    QStringList sortBy(const std::vector<Key>& keys)
    {
        auto offered = std::make_shared<QStringList>();
        // The handler must be in place before trigger() below opens the dialog. It shares the
        // caption list with this function, which reads it once the dialog has closed.
        onNextModal<SortDialog>(
            [keys, offered](SortDialog* dialog) {
                for (std::size_t k = 0; k < keys.size(); ++k) {
                    const QString n = QString::number(k + 1);
                    auto* column = dialog->findChild<QComboBox*>(QStringLiteral("column") + n);
                    if (k == 0)
                        for (int i = 0; i < column->count(); ++i)
                            *offered << column->itemText(i);
                    // findText gives -1 for a caption the box lacks and the box would then choose
                    // nothing, so captions must match exactly, as "A (City)" does.
                    column->setCurrentIndex(column->findText(keys[k].column));
                    dialog->findChild<QComboBox*>(QStringLiteral("direction") + n)
                        ->setCurrentIndex(keys[k].descending ? 1 : 0);
                    dialog->findChild<QCheckBox*>(QStringLiteral("byValue") + n)->setChecked(keys[k].byValue);
                }
                dialog->accept();
            },
            form.get());
        form->SortRows1->trigger();
        return *offered;
    }

    void clickLabel(int col)
    {
        QHeaderView* header = form->StringGrid1->horizontalHeader();
        // The middle of the section keeps clear of the edges, where a press resizes; near the
        // bottom lies the label, even with the column names shown above it.
        const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                        header->height() - 3);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(SortByColumnsTest, TwoKeysSortBelowTheLabelRowAsOneStepThatUndoes)
{
    start();
    fillCities();
    const QStringList offered =
        sortBy({{"A (City)", false, false}, {"B (Pop)", true, true}});
    EXPECT_EQ(offered, QStringList({"A (City)", "B (Pop)", "C (#)"}));
    // The two Berlins tie on A, so B by value, descending, puts row 4 (10) before row 2 (9);
    // likewise row 1 before row 3.
    EXPECT_EQ(numbers(), (std::vector<std::string>{"#", "4", "2", "1", "3", "5"}));
    EXPECT_EQ(form->Undo1->text().remove(QLatin1Char('&')), "Undo Sort by Columns");

    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"#", "1", "2", "3", "4", "5"}));
}

TEST_F(SortByColumnsTest, ThenByNoneAddsNoKeyAndCancelSortsNothing)
{
    start();
    fillCities();
    sortBy({{"B (Pop)", false, true}, {"(none)", false, false}, {"(none)", false, false}});
    // By value 9, 9, 10, 10, then the empty cell; equal values keep their order, so 2 stays before
    // 3 and 1 before 4.
    EXPECT_EQ(numbers(), (std::vector<std::string>{"#", "2", "3", "1", "4", "5"}));

    onNextModal<SortDialog>([](SortDialog* dialog) { dialog->reject(); }, form.get());
    form->SortRows1->trigger();
    EXPECT_EQ(numbers(), (std::vector<std::string>{"#", "2", "3", "1", "4", "5"}));
    EXPECT_EQ(form->Undo1->text().remove(QLatin1Char('&')), "Undo Sort by Columns");
}

TEST_F(SortByColumnsTest, WithoutALabelRowColumnsGoByTheirLettersAndRowZeroTakesPart)
{
    start();
    fill({{"b", "2"}, {"a", "1"}, {"B", "0"}});
    const QStringList offered = sortBy({{"A", false, false}, {"B", false, true}});
    EXPECT_EQ(offered, QStringList({"A", "B"}));
    // "B" and "b" tie on the first key, so the second decides: 0 before 2.
    EXPECT_EQ(tableRows(), (Rows{{"a", "1"}, {"B", "0"}, {"b", "2"}}));
}

TEST_F(SortByColumnsTest, AClickOnALabelSortsByItsColumnAndASecondClickTurnsItRound)
{
    start();
    fillCities();
    clickLabel(0);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"#", "2", "4", "1", "3", "5"}));
    EXPECT_EQ(form->Undo1->text().remove(QLatin1Char('&')), "Undo Sort by selected col");
    clickLabel(0);
    // This is not the ascending list reversed: ties keep their order, 1 before 3 and 2 before 4.
    EXPECT_EQ(numbers(), (std::vector<std::string>{"#", "5", "1", "3", "2", "4"}));
    EXPECT_EQ(form->Undo1->text().remove(QLatin1Char('&')), "Undo Sort Descending");
    // Another column starts ascending again.
    clickLabel(2);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"#", "1", "2", "3", "4", "5"}));

    // With the column names shown too, a click on a name still selects the
    // column and sorts nothing.
    form->ColumnNames1->trigger();
    QHeaderView* header = form->StringGrid1->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, 3));
    EXPECT_EQ(form->cellTable().selection(), (GridRect{1, 1, 1, 5}));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"#", "1", "2", "3", "4", "5"}));
    clickLabel(1);
    // A label click compares as text here: empty, "10", "10", "9", "9".
    EXPECT_EQ(numbers(), (std::vector<std::string>{"#", "5", "1", "4", "2", "3"}));
}

} // namespace
