/*
 * Changes a CellTable and checks that the GridModel built on it stays in step. Most changes go
 * straight to the table, not through the model, so what is under test is how the model turns them
 * into signals, row counts and texts. Two tests make long runs of random changes with Qt's model
 * checker attached; its warnings travel through a message handler into a list that must be empty
 * at the end. The other two use fixed steps, one for replacing the whole table and one for how
 * long or multi-line cells are handed out. The filter test also keeps its own record of which rows
 * are shown and compares the model with it after each step.
 */
#include "GridModel.h"

#include "text/DisplayText.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace {
// Qt's model checker reports what it finds as warnings of its own category;
// each one fails the test.
QStringList* checkerFindings = nullptr;

// Qt takes a plain function as message handler, which can't capture a test's local list, so the
// list is reached through the pointer above. While installed it swallows other messages, apart
// from fatal ones, which still end the program.
void collectFindings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The category may be null, so it is tested before it is compared.
    if (checkerFindings && context.category && QByteArray(context.category).startsWith("qt.modeltest"))
        checkerFindings->append(message);
    else if (type == QtFatalMsg)
        std::abort();
}
} // namespace

// Every change the table makes reaches the views as the signals Qt's views
// rely on, in the right order and with the right ranges.
TEST(GridModel, PassesQtsModelCheckerThroughEveryKindOfChange)
{
    QStringList findings;
    checkerFindings = &findings;
    // Installed before the tester is built, because the tester already checks the model in its
    // constructor.
    QtMessageHandler previous = qInstallMessageHandler(collectFindings);

    CellTable table;
    GridModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // A fixed seed repeats the same run, so the step number in a failure leads back to the same
    // change.
    std::mt19937 random(3);
    for (int step = 0; step < 400; ++step) {
        switch (random() % 10) {
        case 0:
            table.setColCount(1 + static_cast<int>(random() % 12));
            break;
        case 1:
            table.setRowCount(1 + static_cast<int>(random() % 40));
            break;
        case 2:
            // Columns go up to 13 and rows up to 41, past the 12 and 40 that the cases above can
            // set, so this also aims at cells outside the table.
            table.setCell(static_cast<int>(random() % 14), static_cast<int>(random() % 42), "text");
            break;
        case 3:
            model.setData(
                model.index(static_cast<int>(random() % static_cast<unsigned>(model.rowCount())),
                            static_cast<int>(random() % static_cast<unsigned>(model.columnCount()))),
                QStringLiteral("typed"), Qt::EditRole);
            break;
        case 4:
            if (table.rowCount() > 1)
                table.setFixedRows(static_cast<int>(random() % 2));
            break;
        case 5:
            table.removeRow(static_cast<int>(random() % static_cast<unsigned>(table.rowCount())));
            break;
        case 6:
            // The order names table rows by their present numbers: with 10 rows, {9, 8} from row 8
            // on swaps the last two. More than two rows are needed so that row 0, which may be the
            // label row, stays out of it.
            if (table.rowCount() > 2) {
                std::vector<int> order = {table.rowCount() - 1, table.rowCount() - 2};
                table.reorderRows(table.rowCount() - 2, order);
            }
            break;
        case 7: {
            // The same kind of replacement as in case 9 but outside replaceTable, so the model has
            // to pass on each of these calls as a change of its own.
            RowStore rows;
            for (int r = 0; r < 5; ++r) {
                rows.appendRow("a");
                rows.appendCell("b");
            }
            table.clearCells();
            table.adoptRows(std::move(rows));
            table.setColCount(2);
            table.setRowCount(5);
            break;
        }
        case 8:
            table.setCurrent(static_cast<int>(random() % 8), static_cast<int>(random() % 30));
            break;
        case 9:
            // Only one row of one cell is adopted while the counts may reach 40 and 12, so the
            // model must also cope with rows and columns that have no stored text.
            model.replaceTable([&] {
                RowStore rows;
                rows.appendRow("x");
                table.adoptRows(std::move(rows));
                table.setColCount(1 + static_cast<int>(random() % 12));
                table.setRowCount(1 + static_cast<int>(random() % 40));
                table.setFixedRows(static_cast<int>(random() % 2));
                table.setCurrent(static_cast<int>(random() % 8), static_cast<int>(random() % 30));
            });
            break;
        }
        ASSERT_EQ(model.rowCount(), table.rowCount()) << "step " << step;
    }

    qInstallMessageHandler(previous);
    checkerFindings = nullptr;
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}

// Opening replaces the cells and both counts: the views hear of it once, as a
// reset, also when the replacement fails half way, and hear of later changes
// as before.
TEST(GridModel, ReplacingTheTableIsOneReset)
{
    CellTable table;
    GridModel model(table);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy rowsInserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy colsInserted(&model, &QAbstractItemModel::columnsInserted);
    QSignalSpy moves(&model, &GridModel::currentMoved);
    QSignalSpy widths(&model, &GridModel::widthsChanged);

    model.replaceTable([&] {
        RowStore rows;
        for (int r = 0; r < 50; ++r)
            rows.appendRow("cell");
        table.adoptRows(std::move(rows));
        table.setRowCount(50);
        table.setColCount(9);
        table.setColWidth(8, 40);
        table.setCurrent(8, 49);
    });
    EXPECT_EQ(resets.count(), 1);
    // Counts can't be negative, so a sum of zero means that none of the four signals came, though
    // the replacement changed both counts, a width and the current cell.
    EXPECT_EQ(rowsInserted.count() + colsInserted.count() + moves.count() + widths.count(), 0);
    EXPECT_EQ(model.rowCount(), 50);
    EXPECT_EQ(model.columnCount(), 9);
    EXPECT_EQ(model.data(model.index(49, 0), Qt::DisplayRole).toString(), "cell");

    // The exception must reach the caller, yet the reset has to be completed and the 60 rows set
    // before the throw must show.
    EXPECT_THROW(model.replaceTable([&] {
        table.setRowCount(60);
        throw std::runtime_error("failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 60);
    // Going from 60 to 70 rows must arrive as one ordinary insertion, which shows that the model
    // left its replacing state despite the exception.
    table.setRowCount(70);
    EXPECT_EQ(rowsInserted.count(), 1);
    EXPECT_EQ(model.rowCount(), 70);
}

namespace {
// What a tooltip's markup shows.
QString plainTooltip(const QVariant& tooltip)
{
    QTextDocument document;
    document.setHtml(tooltip.toString());
    return document.toPlainText();
}
} // namespace

// Every text the views lay out, the screen reader's included, is the cell's
// start at most ShownTextLimit characters long, with "…" where it is cut;
// the editor's text of a cut cell, stored back, leaves the cell as it is.
TEST(GridModel, HandsOutAtMostTheLimitOfAHugeCell)
{
    CellTable table;
    GridModel model(table);
    std::string huge;
    // Each "é" takes two bytes in UTF-8, so a limit counted in bytes would cut this text at half
    // the expected length.
    for (qsizetype i = 0; i < ShownTextLimit + 10; ++i)
        huge += "\xC3\xA9";
    table.setCell(0, 1, huge);
    table.setCell(1, 1, "a\r\nb");
    const QString e = QString::fromUtf8("\xC3\xA9");
    const QString cut = e.repeated(ShownTextLimit);
    const QChar ellipsis(0x2026);

    // The table takes the column first, a model index the row first: cell (0, 1) is index(1, 0).
    const QModelIndex big = model.index(1, 0);
    EXPECT_EQ(model.data(big, Qt::DisplayRole).toString(), cut + ellipsis);
    EXPECT_EQ(model.data(big, Qt::AccessibleTextRole).toString(), cut + ellipsis);
    EXPECT_EQ(plainTooltip(model.data(big, Qt::ToolTipRole)), cut + ellipsis);
    // The editor's text has no "…", otherwise storing it back would bring a character that the
    // cell never held.
    EXPECT_EQ(model.data(big, Qt::EditRole).toString(), cut);
    EXPECT_FALSE(model.editableInPlace(big));
    // Storing the unchanged cut text reports success, but the cell must keep the ten characters
    // beyond the limit.
    EXPECT_TRUE(model.setData(big, cut, Qt::EditRole));
    EXPECT_TRUE(table.cell(0, 1) == huge);

    const QModelIndex lines = model.index(1, 1);
    // For display, the two-character line break becomes a single space; the screen reader and the
    // editor get it unchanged.
    EXPECT_EQ(model.data(lines, Qt::DisplayRole).toString(), QStringLiteral("a b"));
    EXPECT_EQ(model.data(lines, Qt::AccessibleTextRole).toString(), QStringLiteral("a\r\nb"));
    EXPECT_EQ(model.data(lines, Qt::EditRole).toString(), QStringLiteral("a\r\nb"));
    EXPECT_TRUE(model.editableInPlace(lines));
}

// Under a filter the model's rows are the table rows shown: rows that come in
// are shown, rows that go leave the list, rows that move take their being
// shown along, and the label row stays on top. A list of flags kept here
// beside the table follows the same changes.
TEST(GridModel, AFilteredModelFollowsTheRowsItShows)
{
    QStringList findings;
    checkerFindings = &findings;
    QtMessageHandler previous = qInstallMessageHandler(collectFindings);

    CellTable table;
    table.setColCount(2);
    table.setRowCount(30);
    // Each cell holds its starting row number, so a row can still be recognised after it has
    // moved.
    for (int r = 0; r < 30; ++r)
        table.setCell(0, r, std::to_string(r));
    GridModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    std::mt19937 random(5);
    std::vector<bool> shown(30, true);
    auto showSome = [&] {
        std::vector<int> rows;
        for (int r = 0; r < table.rowCount(); ++r) {
            // The label row is shown whatever the filter says; other rows have a chance of one in
            // three.
            shown[static_cast<std::size_t>(r)] = r < table.fixedRows() || random() % 3 == 0;
            if (shown[static_cast<std::size_t>(r)])
                rows.push_back(r);
        }
        model.showRows(rows, {0});
    };
    showSome();
    for (int step = 0; step < 300; ++step) {
        const int rows = table.rowCount();
        const int at = static_cast<int>(random() % static_cast<unsigned>(rows));
        switch (random() % 7) {
        case 0:
            table.insertRows(at, 2);
            shown.insert(shown.begin() + at, 2, true);
            break;
        case 1:
            // Both rows must exist and lie below the label row, and at least two such rows remain:
            // with 10 rows and one label row, `at` may be 1 to 8.
            if (rows - table.fixedRows() > 3 && at >= table.fixedRows() && at + 2 <= rows) {
                table.removeRows(at, 2);
                shown.erase(shown.begin() + at, shown.begin() + at + 2);
            }
            break;
        case 2: {
            const int first = table.fixedRows();
            std::vector<int> order(static_cast<std::size_t>(rows - first));
            // Reverses everything below the label row: with 5 rows and one label row the order is
            // 4, 3, 2, 1. The flags are reversed over the same range.
            for (int i = 0; i < rows - first; ++i)
                order[static_cast<std::size_t>(i)] = rows - 1 - i;
            table.reorderRows(first, order);
            std::reverse(shown.begin() + first, shown.end());
            break;
        }
        case 3:
            table.setRowCount(rows + 1);
            shown.push_back(true);
            break;
        case 4:
            if (rows > 3) {
                table.setRowCount(rows - 1);
                shown.pop_back();
            }
            break;
        case 5:
            table.setFixedRows(static_cast<int>(random() % 2));
            // Becoming the label row makes a hidden row 0 shown, and it stays shown when it stops
            // being the label row.
            shown[0] = shown[0] || table.fixedRows() > 0;
            break;
        case 6:
            showSome();
            break;
        }
        ASSERT_TRUE(model.filtered());
        std::vector<int> expected;
        for (int r = 0; r < table.rowCount(); ++r)
            if (shown[static_cast<std::size_t>(r)])
                expected.push_back(r);
        ASSERT_EQ(model.shownRows(), expected) << "step " << step;
        for (int m = 0; m < model.rowCount(); ++m) {
            // If table rows 0, 4 and 7 are shown, model row 1 has the text of table row 4, the
            // header 5, and modelRow(4) gives 1 back.
            ASSERT_EQ(model.index(m, 0).data(Qt::EditRole).toString().toStdString(),
                      std::string(table.cell(0, expected[static_cast<std::size_t>(m)])));
            ASSERT_EQ(model.headerData(m, Qt::Vertical, Qt::DisplayRole).toInt(), expected[static_cast<std::size_t>(m)] + 1);
            ASSERT_EQ(model.modelRow(expected[static_cast<std::size_t>(m)]), m);
        }
    }
    model.showAllRows();
    EXPECT_EQ(model.rowCount(), table.rowCount());

    qInstallMessageHandler(previous);
    checkerFindings = nullptr;
    EXPECT_TRUE(findings.isEmpty()) << findings.join('\n').toStdString();
}
