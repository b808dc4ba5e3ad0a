/*
 * Filters a small table through the window's own shortcuts, menus and dialogs and checks which
 * rows the grid shows, what the table holds and what the panel counts. SetUp opens the same file
 * for each test and turns its first row into a label row. The grid's model holds the label row and
 * the rows that pass the filter, while the table keeps every row, so one record can have two row
 * numbers. A filter is worked out when it is set or when a sort reads it again, not on each edit,
 * so an edited row stays in view even if it no longer matches.
 */
#include "FilterDialogs.h"
#include "FindDialog.h"
#include "FormFixture.h"
#include "GridModel.h"
#include "SaveDialogAnswer.h"
#include "StringGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListView>
#include <QMimeData>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

namespace {

// Six people under a label row; the hidden rows of each case hold what a
// wrong command would touch.
const std::string People = "name,city,amount\r\n"
                           "ann,Oslo,10\r\n"
                           "bob,Rome,25\r\n"
                           "cid,Oslo,7\r\n"
                           "dan,Paris,\r\n"
                           "eve,oslo,100\r\n"
                           "fay,Rome,\"2.5\"\r\n";

// click(), select() and editCell() take rows of the grid, while cell() and tableRows() use rows of
// the table. With the filter on Oslo, cid is row 2 in the grid but row 3 in the table.
class FilterTest : public FormFixture {
public:
    // The cases of a table drive the window through these.
    using FormFixture::press;

protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        start(writeFile("people.csv", People));
        press(Qt::Key_F7); // Settings > Label
        // Fatal, because a failure in SetUp keeps the test body from running; the tests count on
        // row 0 being the label row. Turning the label on is also an undo step, the one that
        // FilterKinds expects to find on top.
        ASSERT_EQ(form->cellTable().fixedRows(), 1);
    }

    // The cast is unchecked and relies on the grid's model being a GridModel.
    GridModel* model() const { return static_cast<GridModel*>(form->StringGrid1->model()); }

    // The names of the rows the grid shows below the label row.
    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> names;
        // Row 0 is the label row, which stays in the grid under a filter, so the names begin at
        // row 1.
        for (int r = 1; r < model()->rowCount(); ++r)
            names.push_back(model()->index(r, 0).data(Qt::EditRole).toString().toStdString());
        return names;
    }

    // An empty result means there is no panel or it is hidden, which is the state expected without
    // a filter.
    QString filterPanel() const
    {
        auto* panel = form->findChild<QLabel*>(QStringLiteral("FilterPanel1"));
        return panel && panel->isVisible() ? panel->text() : QString();
    }

public:
    // Makes the cell in the grid's row `row` current, as a click does.
    void click(int col, int row)
    {
        // The click lands on the cell's place in the viewport, so the cell must be in view.
        StringGrid* grid = form->StringGrid1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(model()->index(row, col)).center());
    }
    void select(int left, int top, int right, int bottom)
    {
        StringGrid* grid = form->StringGrid1;
        // The plain click sets the anchor and the Shift+click extends the selection from it, so
        // the order matters.
        click(left, top);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          grid->visualRect(model()->index(bottom, right)).center());
    }

    // Filter > Filter Column... on the column of the grid's cell, answered
    // with the kind (its caption in the list), the texts and match case.
    void filterColumn(int col, const QString& kind, const QString& text = {}, const QString& upTo = {},
                      bool matchCase = false)
    {
        // Makes the column current. The click goes to the first row below the label row, so at
        // least one row must be shown.
        click(col, 1);
        bool answered = false;
        // Armed before the key press, because the modal dialog holds up press() until it closes.
        // The handler also captures locals by reference and so must run before this function
        // returns.
        onNextModal<FilterConditionDialog>([&](FilterConditionDialog* dialog) {
            answered = true;
            auto* kinds = dialog->findChild<QComboBox*>(QStringLiteral("filterKind"));
            kinds->setCurrentIndex(kinds->findText(kind));
            // findText() gives -1 for an unknown caption, which shows up here instead of as a
            // puzzling set of rows.
            EXPECT_GE(kinds->currentIndex(), 0) << kind.toStdString();
            dialog->findChild<QLineEdit*>(QStringLiteral("filterText"))->setText(text);
            dialog->findChild<QLineEdit*>(QStringLiteral("filterUpTo"))->setText(upTo);
            dialog->findChild<QCheckBox*>(QStringLiteral("filterMatchCase"))->setChecked(matchCase);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        press(Qt::Key_F8, Qt::ControlModifier);
        // Fails if the shortcut opened no such dialog, in which case the checks inside the handler
        // never ran.
        EXPECT_TRUE(answered);
    }

    // Filter > Column Values...: ticks only the values whose captions are listed.
    void tickValues(int col, const QStringList& captions, QStringList* listed = nullptr)
    {
        click(col, 1);
        bool answered = false;
        onNextModal<FilterValuesDialog>([&](FilterValuesDialog* dialog) {
            answered = true;
            auto* all = dialog->findChild<QCheckBox*>(QStringLiteral("selectAllValues"));
            // The column is expected to start with all its values ticked; the click below then
            // clears them, so only the listed ones end up ticked.
            EXPECT_TRUE(all->isChecked());
            all->click();
            QAbstractItemModel* values = dialog->findChild<QListView*>(QStringLiteral("filterValues"))->model();
            // Going through the model reaches values scrolled out of view too. Captions carry
            // their count, as in "Oslo (2)"; one that matches no value is passed over here and
            // shows only in the rows that result.
            for (int r = 0; r < values->rowCount(); ++r) {
                const QString caption = values->index(r, 0).data().toString();
                if (listed)
                    *listed << caption;
                if (captions.contains(caption))
                    values->setData(values->index(r, 0), Qt::Checked, Qt::CheckStateRole);
            }
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        press(Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(answered);
    }

protected:
    using Names = std::vector<std::string>;
};

// `name` becomes part of the test's name, so it may hold only letters, digits and underscores.
// `shown` lists the names in grid order.
struct KindCase {
    const char* name;
    std::function<void(FilterTest&)> act;
    std::vector<std::string> shown;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class FilterKinds : public FilterTest, public testing::WithParamInterface<KindCase> {};

TEST_P(FilterKinds, ShowTheRowsTheyAskForAndCountThem)
{
    GetParam().act(*this);
    EXPECT_EQ(shownNames(), GetParam().shown);
    // The total leaves out the label row: 7 table rows give "of 6 rows".
    EXPECT_EQ(filterPanel(), QStringLiteral("%1 of 6 rows").arg(GetParam().shown.size()));
    // Nothing of the file changed, and no step was taken.
    EXPECT_EQ(form->cellTable().rowCount(), 7);
    // The top undo step is still the label command from SetUp, so setting a filter added none.
    EXPECT_EQ(form->Undo1->text(), QStringLiteral("&Undo Label"));
    form->ClearFilter1->trigger();
    EXPECT_EQ(shownNames(), (Names{"ann", "bob", "cid", "dan", "eve", "fay"}));
    EXPECT_EQ(filterPanel(), QString());
}

// Text conditions ignore case unless match case is ticked: "OSLO" finds Oslo and oslo. Number
// conditions compare values, so "2.50" finds 2.5, and "between" includes both ends: 7 to 25 shows
// 10, 25 and 7. Dan's empty amount is not a number and fails even "<= 10".
INSTANTIATE_TEST_SUITE_P(
    Menu, FilterKinds,
    testing::Values(
        KindCase{"BySelectedValue",
                 [](FilterTest& t) {
                     // Filtering by the selected value respects case: Oslo shows ann and cid but
                     // not eve's "oslo".
                     t.click(1, 1);
                     t.press(Qt::Key_F8);
                 },
                 {"ann", "cid"}},
        KindCase{"AddSelectedValueNarrows",
                 [](FilterTest& t) {
                     t.click(1, 1);
                     t.press(Qt::Key_F8);
                     t.click(2, 2); // cid's 7
                     // Shift+F8 keeps the city condition and adds one on the amount; F8 has left
                     // ann and cid, and only cid has 7.
                     t.press(Qt::Key_F8, Qt::ShiftModifier);
                 },
                 {"cid"}},
        KindCase{"Equals", [](FilterTest& t) { t.filterColumn(1, "equals", "OSLO"); }, {"ann", "cid", "eve"}},
        KindCase{"EqualsMatchingCase", [](FilterTest& t) { t.filterColumn(1, "equals", "oslo", {}, true); }, {"eve"}},
        KindCase{"Contains", [](FilterTest& t) { t.filterColumn(1, "contains", "O"); }, {"ann", "bob", "cid", "eve", "fay"}},
        KindCase{"BeginsWith", [](FilterTest& t) { t.filterColumn(1, "begins with", "r"); }, {"bob", "fay"}},
        KindCase{"RegularExpression",
                 [](FilterTest& t) { t.filterColumn(0, "matches the regular expression", "^(a|e)"); },
                 {"ann", "eve"}},
        KindCase{"IsEmpty", [](FilterTest& t) { t.filterColumn(2, "is empty"); }, {"dan"}},
        KindCase{"NumberEquals", [](FilterTest& t) { t.filterColumn(2, "is a number =", "2.50"); }, {"fay"}},
        KindCase{"NumberLess", [](FilterTest& t) { t.filterColumn(2, "is a number <", "10"); }, {"cid", "fay"}},
        KindCase{"NumberLessOrEqual", [](FilterTest& t) { t.filterColumn(2, "is a number <=", "10"); }, {"ann", "cid", "fay"}},
        KindCase{"NumberGreater", [](FilterTest& t) { t.filterColumn(2, "is a number >", "10"); }, {"bob", "eve"}},
        KindCase{"NumberGreaterOrEqual", [](FilterTest& t) { t.filterColumn(2, "is a number >=", "10"); }, {"ann", "bob", "eve"}},
        KindCase{"NumberBetween", [](FilterTest& t) { t.filterColumn(2, "is a number between", "7", "25"); }, {"ann", "bob", "cid"}},
        KindCase{"ColumnValues", [](FilterTest& t) { t.tickValues(1, {"Rome (2)", "Paris (1)"}); }, {"bob", "dan", "fay"}},
        KindCase{"TwoColumnsCombine",
                 [](FilterTest& t) {
                     // The cities leave ann, cid and eve; the amount condition then drops cid,
                     // whose 7 is below 10.
                     t.tickValues(1, {"Oslo (2)", "oslo (1)"});
                     t.filterColumn(2, "is a number >=", "10");
                 },
                 {"ann", "eve"}},
        KindCase{"ANewConditionReplacesTheColumnsOwn",
                 [](FilterTest& t) {
                     t.filterColumn(1, "equals", "rome");
                     // "rome" showed bob and fay. If the two conditions on the city were combined,
                     // no row could pass, so the result proves that the second took the place of
                     // the first.
                     t.filterColumn(1, "begins with", "o");
                 },
                 {"ann", "cid", "eve"}}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(FilterTest, TheValuesListCountsEachValueAndTheHeaderMarksTheColumn)
{
    editCell(1, 4, "P%d"); // dan's city, holding what the caption's count stands for
    QStringList listed;
    tickValues(1, {"P%d (1)"}, &listed);
    // The order is case-sensitive with capitals first, so "oslo" comes after "Rome", apart from
    // "Oslo".
    EXPECT_EQ(listed, (QStringList{"Oslo (2)", "P%d (1)", "Rome (2)", "oslo (1)"}));
    EXPECT_TRUE(model()->headerData(1, Qt::Horizontal, GridModel::FilteredRole).toBool());
    EXPECT_FALSE(model()->headerData(0, Qt::Horizontal, GridModel::FilteredRole).toBool());
    // The rows keep their numbers in the table.
    EXPECT_EQ(model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toInt(), 5);
}

// As in a spreadsheet, the list holds the values of the rows that the other
// columns' conditions show.
TEST_F(FilterTest, TheValuesListHoldsTheRowsTheOtherColumnsShow)
{
    filterColumn(2, "is a number >=", "10"); // ann, bob, eve
    QStringList listed;
    // Paris is missing because dan has no amount, and Rome counts 1 because fay's 2.5 is below 10.
    // Ticking Rome keeps the amount condition, so bob is shown without fay.
    tickValues(1, {"Rome (1)"}, &listed);
    EXPECT_EQ(listed, (QStringList{"Oslo (1)", "Rome (1)", "oslo (1)"}));
    EXPECT_EQ(shownNames(), (Names{"bob"}));
}

TEST_F(FilterTest, ANumberThatCannotBeReadKeepsTheDialogOpen)
{
    click(2, 1);
    // Both start values make the test fail cleanly if the dialog never opens: an empty SeenBox can
    // still be read, and `closed` is true.
    auto seen = std::make_shared<SeenBox>();
    bool closed = true;
    onNextModal<FilterConditionDialog>([&](FilterConditionDialog* dialog) {
        auto* kinds = dialog->findChild<QComboBox*>(QStringLiteral("filterKind"));
        kinds->setCurrentIndex(kinds->findText("is a number >"));
        dialog->findChild<QLineEdit*>(QStringLiteral("filterText"))->setText("ten");
        // Armed from inside the handler with the dialog as its parent, since the message box opens
        // on top of the dialog during the click on OK.
        seen = answerNextMessageBox(QMessageBox::Ok, dialog);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // Read before reject(), which is needed to end the modal dialog and let press() return.
        closed = !dialog->isVisible();
        dialog->reject();
    });
    press(Qt::Key_F8, Qt::ControlModifier);
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(seen->text, "\"ten\" is not a number.");
    EXPECT_FALSE(closed);
    EXPECT_FALSE(model()->filtered());
}

TEST_F(FilterTest, TheConditionDialogShowsTheColumnsConditionAgain)
{
    // "2.5e1" is read as 25, so bob's 25 falls in the range. The reopened dialog shows "25", the
    // number and not the text typed.
    filterColumn(2, "is a number between", "7", "2.5e1");
    ASSERT_EQ(shownNames(), (Names{"ann", "bob", "cid"}));
    bool shown = false;
    onNextModal<FilterConditionDialog>([&](FilterConditionDialog* dialog) {
        shown = true;
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("filterKind"))->currentText(), "is a number between");
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("filterText"))->text(), "7");
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("filterUpTo"))->text(), "25");
        // The column is named by its letter and its label: index 2 is C, labelled "amount".
        EXPECT_TRUE(dialog->findChildren<QLabel*>().at(0)->text().endsWith("column C (amount)"));
        // "(any text)" frees the column: every row again.
        dialog->findChild<QComboBox*>(QStringLiteral("filterKind"))->setCurrentIndex(0);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    press(Qt::Key_F8, Qt::ControlModifier);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(model()->filtered());
    EXPECT_EQ(filterPanel(), QString());
}

// Edits act on the rows shown; hidden rows are kept, saved and given back.
TEST_F(FilterTest, EditsUnderAFilterActOnTheRowsShownAndSaveWritesEveryRow)
{
    click(1, 1);
    press(Qt::Key_F8); // Oslo: ann and cid
    ASSERT_EQ(shownNames(), (Names{"ann", "cid"}));

    editCell(2, 2, "8"); // cid's amount
    // Grid row 2 had to be turned into table row 3. Bob's 25 in table row 2 would have been
    // overwritten had the grid's row been used directly.
    EXPECT_EQ(cell(2, 3), "8");
    EXPECT_EQ(cell(2, 2), "25");

    // A pasted block of two rows skips bob's hidden row, and its third row
    // goes to a new row at the end.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain"), "P1\tq1\r\nP2\tq2\r\nP3\tq3\r\n");
    // The clipboard takes ownership of `mime`, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    click(0, 1);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(tableRows(), (Rows{{"name", "city", "amount"},
                                 {"P1", "q1", "10"},
                                 {"bob", "Rome", "25"},
                                 {"P2", "q2", "8"},
                                 {"dan", "Paris", ""},
                                 {"eve", "oslo", "100"},
                                 {"fay", "Rome", "2.5"},
                                 {"P3", "q3", ""}}));
    // None of q1, q2 and q3 is Oslo, yet the pasted rows and the new one stay in view, because an
    // edit does not run the filter again.
    EXPECT_EQ(shownNames(), (Names{"P1", "P2", "P3"}));
    EXPECT_EQ(filterPanel(), "3 of 7 rows");

    // Each edit is one step, taken back with the rows hidden.
    press(Qt::Key_Z, Qt::ControlModifier);
    // One undo takes back the whole paste: both overwritten rows and the added one, so the table
    // goes from 8 rows to 7.
    EXPECT_EQ(cell(0, 1), "ann");
    EXPECT_EQ(cell(0, 3), "cid");
    EXPECT_EQ(form->cellTable().rowCount(), 7);
    EXPECT_EQ(shownNames(), (Names{"ann", "cid"}));
    press(Qt::Key_Z, Qt::ControlModifier);
    // The second undo takes back the single edit made before the paste.
    EXPECT_EQ(cell(2, 3), "7");
    EXPECT_TRUE(model()->filtered());

    editCell(1, 1, "Bergen"); // ann moves away from Oslo but stays shown
    EXPECT_EQ(shownNames(), (Names{"ann", "cid"}));
    // Saving shows a box, which has to be answered for the key press to return.
    auto saved = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(saved->shown);
    EXPECT_EQ(readFile("people.csv"), "name,city,amount\r\n"
                                      "ann,Bergen,10\r\n"
                                      "bob,Rome,25\r\n"
                                      "cid,Oslo,7\r\n"
                                      "dan,Paris,\r\n"
                                      "eve,oslo,100\r\n"
                                      "fay,Rome,\"2.5\"\r\n"); // untouched: its quotes kept
}

// Undo under a filter brings back a row that the filter now hides.
TEST_F(FilterTest, UndoRestoresARowTheFilterHides)
{
    // Done before the filter is set, so that the step to undo belongs to a row hidden by then.
    editCell(0, 2, "bo"); // bob's name, no filter yet
    click(1, 1);
    press(Qt::Key_F8); // Oslo: bob's row is hidden
    ASSERT_EQ(shownNames(), (Names{"ann", "cid"}));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell(0, 2), "bob");
    // Undo reaches bob by his table row and does not bring him into view, as Rome still fails the
    // condition.
    EXPECT_EQ(shownNames(), (Names{"ann", "cid"}));
    EXPECT_EQ(filterPanel(), "2 of 6 rows");
}

// Shift+Delete removes the last row shown; a hidden last row stays.
TEST_F(FilterTest, RemovingTheLastRowTakesTheLastRowShown)
{
    click(1, 1);
    press(Qt::Key_F8); // Oslo: ann and cid; fay, the last row, is hidden
    press(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(shownNames(), (Names{"ann"}));
    EXPECT_EQ(form->cellTable().rowCount(), 6);
    // Cid was table row 3, so dan moves up into that place and fay ends at row 5.
    EXPECT_EQ(cell(0, 3), "dan");
    EXPECT_EQ(cell(0, 5), "fay");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell(0, 3), "cid");
    EXPECT_EQ(shownNames(), (Names{"ann", "cid"}));
}

TEST_F(FilterTest, AnExportUnderAFilterWritesEveryRow)
{
    click(1, 1);
    press(Qt::Key_F8); // Oslo: ann and cid
    MessageBoxAnswers boxes;
    // Filter 2 is the HTML format in the export dialog's 1-based list.
    answerNextSaveDialog(path("people.html"), 2);
    press(Qt::Key_E, Qt::ControlModifier);
    const std::string page = readFile("people.html");
    // The tag brackets around each name make it match a whole cell's text and not part of some
    // other word.
    for (const char* name : {"ann", "bob", "cid", "dan", "eve", "fay"})
        EXPECT_NE(page.find(std::string(">") + name + "<"), std::string::npos) << name;
    EXPECT_TRUE(model()->filtered());
}

TEST_F(FilterTest, InsertDeleteClearAndCopyActOnTheRowsShown)
{
    tickValues(1, {"Rome (2)"}); // bob (row 2) and fay (row 6)
    ASSERT_EQ(shownNames(), (Names{"bob", "fay"}));

    // Bob and fay are neighbours in the grid but rows 2 and 6 in the table, so a command that took
    // the table's range between them would touch cid, dan and eve.
    select(0, 1, 1, 2);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bob\tRome\nfay\tRome\n");

    press(Qt::Key_Delete);
    // Only the selected name and city cells are emptied; the amounts of both rows and the hidden
    // rows between them stay.
    EXPECT_EQ(tableRows(), (Rows{{"name", "city", "amount"},
                                 {"ann", "Oslo", "10"},
                                 {"", "", "25"},
                                 {"cid", "Oslo", "7"},
                                 {"dan", "Paris", ""},
                                 {"eve", "oslo", "100"},
                                 {"", "", "2.5"}}));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cell(0, 6), "fay");

    // Two rows shown selected: two rows come in above the first, shown.
    select(0, 1, 0, 2);
    // Both rows go in at bob's table row 2, which moves him to row 4 and makes 9 rows. They are
    // shown although their empty city is not Rome.
    form->InsertRowAbove1->trigger();
    EXPECT_EQ(form->cellTable().rowCount(), 9);
    EXPECT_EQ(cell(0, 4), "bob");
    EXPECT_EQ(shownNames(), (Names{"", "", "bob", "fay"}));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shownNames(), (Names{"bob", "fay"}));

    // Deleting the two rows shown leaves the hidden ones between them.
    select(0, 1, 0, 2);
    form->DeleteRows1->trigger();
    EXPECT_EQ(tableRows(), (Rows{{"name", "city", "amount"},
                                 {"ann", "Oslo", "10"},
                                 {"cid", "Oslo", "7"},
                                 {"dan", "Paris", ""},
                                 {"eve", "oslo", "100"}}));
    // The filter stays on with nothing left to show, so the panel still counts.
    EXPECT_EQ(filterPanel(), "0 of 4 rows");
    // One undo puts both rows back in their separate places, 2 and 6, and they are shown again.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(tableRows(), (Rows{{"name", "city", "amount"},
                                 {"ann", "Oslo", "10"},
                                 {"bob", "Rome", "25"},
                                 {"cid", "Oslo", "7"},
                                 {"dan", "Paris", ""},
                                 {"eve", "oslo", "100"},
                                 {"fay", "Rome", "2.5"}}));
    EXPECT_EQ(shownNames(), (Names{"bob", "fay"}));
}

TEST_F(FilterTest, SortKeepsTheFilter)
{
    tickValues(1, {"Oslo (2)", "oslo (1)"}); // ann, cid, eve
    click(2, 1);
    // By value, descending gives 100, 10, 7, hence eve, ann, cid. Compared as text, 7 would come
    // first and cid would lead.
    form->NumbersByValue1->trigger();
    form->SortDescending1->trigger();
    EXPECT_EQ(shownNames(), (Names{"eve", "ann", "cid"}));
    EXPECT_EQ(form->cellTable().rowCount(), 7);
    EXPECT_EQ(filterPanel(), "3 of 6 rows");

    // A column put in before the city's: the condition moves with it and the
    // filter read again after a sort still shows the same rows.
    click(0, 1);
    form->InsertColumnLeft1->trigger();
    EXPECT_TRUE(model()->headerData(2, Qt::Horizontal, GridModel::FilteredRole).toBool());
    EXPECT_FALSE(model()->headerData(1, Qt::Horizontal, GridModel::FilteredRole).toBool());
    click(1, 1);
    form->sort->trigger();
    EXPECT_EQ(form->cellTable().cell(1, 1), "ann");
    // The label row plus ann, cid and eve. A condition left on column 1 would now be testing names
    // against cities and show none of them.
    EXPECT_EQ(model()->rowCount(), 4);

}

TEST_F(FilterTest, FindVisitsTheRowsShown)
{
    tickValues(1, {"Oslo (2)", "oslo (1)"}); // ann, cid, eve
    click(0, 1);                               // ann
    press(Qt::Key_F, Qt::ControlModifier);
    auto* find = form->findChild<FindDialog*>(QStringLiteral("FindDialog1"));
    // Waits until the dialog is the active window before keys are typed into it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find->isActiveWindow(); }));
    QTest::keyClicks(find->textField(), "e");
    // Bob's hidden "Rome" is passed over.
    QTest::mouseClick(find->findNextButton(), Qt::LeftButton);
    // The position is in table rows: eve is row 5 there, though third among the people shown.
    // Nothing shown for ann or cid contains an "e".
    EXPECT_EQ(form->cellTable().current(), (GridCoord{0, 5}));
    // Only fay's hidden "Rome" is left.
    auto notFound = answerNextMessageBox(QMessageBox::Ok, find);
    QTest::mouseClick(find->findNextButton(), Qt::LeftButton);
    EXPECT_TRUE(notFound->shown);
    // A search that finds nothing leaves the current cell where it was.
    EXPECT_EQ(form->cellTable().current(), (GridCoord{0, 5}));
    find->close();
}

} // namespace
