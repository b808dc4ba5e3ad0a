/*
 * Drives the main form as a user would, through the Ctrl+Shift+O dialog, a menu that reads the
 * open file again and a bar that suggests another separator, and checks the table and panels that
 * result. Files are written with known bytes, so the expected separator, encoding and cells follow
 * from them. A modal dialog's answer is queued before the key press or menu item that raises it.
 * Inside the dialog the preview is checked before a button closes it, and the form is checked
 * afterwards. Tests that loop over cases drop the form after each round, or open a new file in the
 * same form.
 */
#include "FormFixture.h"
#include "MessageBoxes.h"
#include "NoticeBar.h"
#include "OpenOptionsDialog.h"
#include "SaveDialogAnswer.h"
#include "StringGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>

namespace {
// Decimal commas tie with the semicolons in every line, and ties go to ','.
const std::string Fruit = "Apfel;1,20;3,5\r\nBirne;2,40;1,5\r\nKiwi;0,99;2,5\r\nPflaume;3,10;4,5\r\n";

// Picks the item of the box whose caption is `caption`, as a click on it does.
void choose(QComboBox* box, const QString& caption)
{
    // A failed ASSERT leaves just this function, not the answer that called it. The test is then
    // marked failed, while the caller runs on and can still close the dialog.
    ASSERT_NE(box, nullptr);
    const int at = box->findText(caption);
    ASSERT_GE(at, 0) << caption.toStdString();
    box->setCurrentIndex(at);
}

// Returns one text per preview column, with an empty one where the table has no item. Comparing
// the result with a list therefore checks the column count as well as the texts.
QStringList previewRow(OpenOptionsDialog* dialog, int row)
{
    auto* preview = dialog->findChild<QTableWidget*>("preview");
    QStringList texts;
    for (int c = 0; c < preview->columnCount(); ++c)
        texts << (preview->item(row, c) ? preview->item(row, c)->text() : QString());
    return texts;
}

// Clicks with the mouse instead of calling accept() or reject(), so the dialog's own wiring is
// tested. A click on a disabled button would do nothing, hence the check first.
void pressButton(OpenOptionsDialog* dialog, QDialogButtonBox::StandardButton which)
{
    QPushButton* button = dialog->findChild<QDialogButtonBox*>()->button(which);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Helpers shared by the tests below. They all work on the fixture's form, so start() has to come
// before any of them.
class OpenOptionsTest : public FormFixture {
protected:
    // Ctrl+Shift+O, the file chosen in the Open dialog, and `answer` given
    // to the options dialog, which it has to close.
    void openWithOptions(const QString& file, std::function<void(OpenOptionsDialog*)> answer,
                         int filterIndex = 0)
    {
        // The answer sets this flag by reference, which works because press() comes back only once
        // the dialogs are done. If the options dialog never appears, the flag stays false and the
        // test fails instead of passing unnoticed.
        bool asked = false;
        answerNextSaveDialog(file, filterIndex);
        onNextModal<OpenOptionsDialog>(
            [&asked, answer](OpenOptionsDialog* dialog) {
                asked = true;
                answer(dialog);
                // An answer that presses no button, because Ok is disabled or an ASSERT returned
                // early, leaves the dialog open. Rejecting it ends the modal loop, which would
                // otherwise keep press() from returning.
                if (dialog->isVisible())
                    dialog->reject();
            },
            form.get());
        press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(asked);
    }

    // The text the grid displays, already decoded: a windows-1252 byte E9 comes back as "é". The
    // arguments are column then row, the reverse of the order QAbstractItemModel::index() takes.
    QString shown(int col, int row) const
    {
        QAbstractItemModel* model = form->StringGrid1->model();
        return model->data(model->index(row, col), Qt::DisplayRole).toString();
    }

    // Compares captions without their mnemonic ampersands and triggers the first match. A caption
    // not found is reported as a failure, so that a test expecting no change cannot pass on a
    // misspelt name.
    void reopenWith(const QString& caption)
    {
        for (QAction* item : form->ReopenSeparator1->actions())
            if (withoutAmpersands(item->text()) == caption)
                return item->trigger();
        ADD_FAILURE() << "no item " << caption.toStdString();
    }

    // Once the events waiting are handled: the bar comes after the table's
    // first paint.
    bool barShown() const
    {
        QCoreApplication::processEvents();
        // isVisibleTo() asks whether the bar would show along with the form, so the answer does
        // not depend on the form itself being on the screen.
        return form->SeparatorBar1->isVisibleTo(form.get());
    }
};
} // namespace

TEST_F(OpenOptionsTest, ChosenSeparatorShowsInThePreviewAndSplitsTheTable)
{
    const QString file = writeFile("fruit.csv", Fruit);
    // By name, or typed as Other.
    const std::function<void(OpenOptionsDialog*)> semicolon[] = {
        [](OpenOptionsDialog* d) { choose(d->findChild<QComboBox*>("separator"), "Semicolon (;)"); },
        [](OpenOptionsDialog* d) {
            choose(d->findChild<QComboBox*>("separator"), "Other");
            auto* other = d->findChild<QLineEdit*>("otherSeparator");
            ASSERT_TRUE(other->isEnabled());
            // Until a character is typed, Other names no separator.
            EXPECT_FALSE(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
            QTest::keyClicks(other, ";");
        },
    };
    for (const auto& chooseSemicolon : semicolon) {
        start();
        openWithOptions(file, [&](OpenOptionsDialog* dialog) {
            auto* separator = dialog->findChild<QComboBox*>("separator");
            EXPECT_EQ(separator->itemText(0), "Recognised (,)");
            EXPECT_EQ(separator->currentIndex(), 0);
            // Splitting "Apfel;1,20;3,5" at its two commas gives these three texts. Semicolons
            // also give three columns, so the column count alone could not tell the two apart; the
            // texts do.
            EXPECT_EQ(previewRow(dialog, 0), QStringList({"Apfel;1", "20;3", "5"}));
            chooseSemicolon(dialog);
            EXPECT_EQ(dialog->findChild<QTableWidget*>("preview")->rowCount(), 4);
            EXPECT_EQ(previewRow(dialog, 0), QStringList({"Apfel", "1,20", "3,5"}));
            EXPECT_EQ(previewRow(dialog, 3), QStringList({"Pflaume", "3,10", "4,5"}));
            pressButton(dialog, QDialogButtonBox::Ok);
        });
        EXPECT_EQ(form->cellTable().colCount(), 3);
        EXPECT_EQ(form->cellTable().rowCount(), 4);
        EXPECT_EQ(cell(1, 0), "1,20");
        EXPECT_EQ(cell(2, 3), "4,5");
        EXPECT_EQ(panel(1), ";");
        EXPECT_EQ(panel(2), file);
        // A separator the user chose is not second-guessed.
        EXPECT_FALSE(barShown());
        // The second way of choosing gets a new form, so it cannot pass on the separator left by
        // the first.
        form.reset();
    }
}

// Other takes a character that is one byte of the file's text: in UTF-8 a
// character beyond ASCII is several (its last byte would cut characters
// apart; one beyond Latin-1 came as a NUL), and the quote cannot also be the
// separator. In a single-byte file, such a character is one byte.
TEST_F(OpenOptionsTest, OtherTakesOnlyACharacterThatIsOneByteOfTheText)
{
    // The literals are broken after some hex escapes because a following "a" or "b" is itself a
    // hex digit and would be taken into the escape. In the single-byte case E4 A7 "b" is not valid
    // UTF-8, so the section sign is the one byte A7. Splitting E4 A7 b A7 there gives E4, "b" and
    // an empty last cell.
    const struct {
        const char* name;
        std::string bytes;
        QString typed;
        std::vector<std::string> cells; // empty: refused
    } cases[] = {
        {"the quote", "a\"b\r\n", "\"", {}},
        {"a section sign in UTF-8", "\xC2\xA7" "a\xC2\xA7" "b\r\n", QString::fromUtf8("\xC2\xA7"), {}},
        {"a euro sign in UTF-8", "a\xE2\x82\xAC" "b\r\n", QString::fromUtf8("\xE2\x82\xAC"), {}},
        {"a section sign in a single-byte file", "\xE4\xA7" "b\xA7\r\n", QString::fromUtf8("\xC2\xA7"),
         {"\xE4", "b", ""}},
        {"a plus", "a+b\r\n", "+", {"a", "b"}},
    };
    const QString file = path("other.csv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("other.csv", c.bytes);
        start();
        openWithOptions(file, [&](OpenOptionsDialog* d) {
            choose(d->findChild<QComboBox*>("separator"), "Other");
            // Pasted: the test's keys are ASCII only.
            d->findChild<QLineEdit*>("otherSeparator")->setText(c.typed);
            QPushButton* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // An empty cell list stands for refusal, which shows as a disabled Ok button.
            EXPECT_EQ(ok->isEnabled(), !c.cells.empty());
            if (ok->isEnabled())
                pressButton(d, QDialogButtonBox::Ok);
        });
        if (!c.cells.empty()) {
            EXPECT_EQ(form->cellTable().rowTexts(0), c.cells);
            EXPECT_EQ(panel(2), file);
        } else {
            // With Ok disabled nothing was pressed, so openWithOptions() rejected the dialog and
            // no file name may appear.
            EXPECT_EQ(panel(2), "");
        }
        form.reset();
    }
}

// A file type that forces a separator in the Open dialog is where the
// separator box starts; the automatic one leaves it at the recognised one.
TEST_F(OpenOptionsTest, SeparatorStartsAtTheOneTheFileTypeForces)
{
    const QString file = writeFile("fruit.csv", Fruit);
    struct Case {
        int filterIndex;
        const char* caption;
        QStringList firstRow;
        const char* opened;
    };
    // The file holds no tab, so forcing Tab leaves the whole first line in a single column.
    // Indexes 0 and 1 both expect the recognised comma.
    const Case cases[] = {
        {0, "Recognised (,)", {"Apfel;1", "20;3", "5"}, ","},
        {1, "Recognised (,)", {"Apfel;1", "20;3", "5"}, ","},
        {3, "Semicolon (;)", {"Apfel", "1,20", "3,5"}, ";"},
        {8, "Tab", {"Apfel;1,20;3,5"}, "Tab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filterIndex);
        start();
        openWithOptions(
            file,
            [&](OpenOptionsDialog* dialog) {
                EXPECT_EQ(dialog->findChild<QComboBox*>("separator")->currentText(), c.caption);
                EXPECT_EQ(previewRow(dialog, 0), c.firstRow);
                pressButton(dialog, QDialogButtonBox::Ok);
            },
            c.filterIndex);
        EXPECT_EQ(panel(1), c.opened);
        // Index 0 is expected to read back as 1; the other indexes come back unchanged.
        EXPECT_EQ(form->openFilterIndex(), c.filterIndex == 0 ? 1 : c.filterIndex);
        form.reset();
    }
}

TEST_F(OpenOptionsTest, ChosenEncodingReadsTheBytesInIt)
{
    // Valid UTF-8, which a plain open takes as such: "é" in a cell.
    const QString file = writeFile("accents.csv", "caf\xC3\xA9;x\r\nb;y\r\n");
    start();
    openWithOptions(file, [](OpenOptionsDialog* dialog) {
        auto* encoding = dialog->findChild<QComboBox*>("encoding");
        EXPECT_EQ(encoding->itemText(0), "Recognised (UTF-8)");
        EXPECT_EQ(previewRow(dialog, 0), QStringList({QString::fromUtf8("caf\xC3\xA9"), "x"}));
        choose(encoding, "windows-1252");
        // The first entry goes on naming what was recognised, even after another encoding is
        // picked.
        EXPECT_EQ(encoding->itemText(0), "Recognised (UTF-8)");
        EXPECT_EQ(dialog->findChild<QComboBox*>("separator")->itemText(0), "Recognised (;)");
        // "é" is the two bytes C3 A9 in UTF-8. Read as windows-1252 they are two characters, "Ã"
        // and "©", which the expected string spells in UTF-8 as C3 83 and C2 A9.
        EXPECT_EQ(previewRow(dialog, 0), QStringList({QString::fromUtf8("caf\xC3\x83\xC2\xA9"), "x"}));
        pressButton(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(panel(3), "windows-1252");
    EXPECT_EQ(panel(1), ";");
    EXPECT_EQ(shown(0, 0), QString::fromUtf8("caf\xC3\x83\xC2\xA9"));
}

TEST_F(OpenOptionsTest, FirstRowNamesSetsTheLabelRowAsSettingsLabelDoes)
{
    const QString file = writeFile("named.csv", "name,price\r\nApfel,1\r\nBirne,2\r\n");
    // All four pairs of old and wanted state are tried, so the box is seen to switch the label row
    // on, switch it off and leave it alone in either state.
    for (bool labelBefore : {false, true}) {
        for (bool names : {false, true}) {
            SCOPED_TRACE(testing::Message() << "label before " << labelBefore << ", names " << names);
            start();
            if (labelBefore)
                press(Qt::Key_F7);
            ASSERT_EQ(form->Label1->isChecked(), labelBefore);
            openWithOptions(file, [&](OpenOptionsDialog* dialog) {
                auto* box = dialog->findChild<QCheckBox*>("firstRowNames");
                EXPECT_EQ(box->isChecked(), labelBefore);
                // Clicks only when the state has to change, since a second click would undo it.
                // The point lies near the left edge, at the box's indicator, because the middle of
                // a wide check box can fall beyond its text, where a click does not toggle it.
                if (box->isChecked() != names)
                    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
                EXPECT_EQ(box->isChecked(), names);
                // The preview marks the row that would name the columns.
                auto* preview = dialog->findChild<QTableWidget*>("preview");
                EXPECT_EQ(preview->item(0, 0)->font().bold(), names);
                pressButton(dialog, QDialogButtonBox::Ok);
            });
            // Naming the columns takes no row out of the table: the names stay in row 0, which
            // merely becomes fixed.
            EXPECT_EQ(cell(0, 0), "name");
            EXPECT_EQ(form->Label1->isChecked(), names);
            EXPECT_EQ(form->cellTable().fixedRows(), names ? 1 : 0);
            // Naming the columns changes no content.
            EXPECT_FALSE(form->isModified());
            form.reset();
        }
    }
}

TEST_F(OpenOptionsTest, CancelOpensNothing)
{
    const QString first = writeFile("first.csv", "a;b\r\n");
    start(first);
    openWithOptions(writeFile("other.csv", "x,y,z\r\n"), [](OpenOptionsDialog* dialog) {
        choose(dialog->findChild<QComboBox*>("separator"), "Pipe (|)");
        pressButton(dialog, QDialogButtonBox::Cancel);
    });
    // File, separator and cells must all still be those of the first file. Neither the other file
    // nor the pipe picked before Cancel may leave a trace.
    EXPECT_EQ(panel(2), first);
    EXPECT_EQ(panel(1), ";");
    EXPECT_EQ(cell(1, 0), "b");
}

TEST_F(OpenOptionsTest, PlainOpenOffersABetterSeparatorThatReopensOnlyWhenPressed)
{
    const QString fruit = writeFile("fruit.csv", Fruit);
    struct Case {
        const char* how;
        std::function<void()> open;
    } cases[] = {
        {"drop", [&] { drop(form.get(), {fruit}); }},
        {"Open dialog",
         [&] {
             answerNextSaveDialog(fruit);
             press(Qt::Key_O, Qt::ControlModifier);
         }},
        {"command line",
         [&] {
             // A file on the command line has to be there when the form starts, so the form begun
             // by the loop is dropped and another one started with the file.
             form.reset();
             start(fruit);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        start();
        EXPECT_FALSE(barShown());
        c.open();
        // Opened as the first line says: nothing changes by itself.
        EXPECT_EQ(panel(1), ",");
        EXPECT_EQ(cell(0, 0), "Apfel;1");
        ASSERT_TRUE(barShown());
        EXPECT_EQ(form->SeparatorBarText1->text(), "This file looks separated by \";\".");
        EXPECT_EQ(form->SeparatorBar1->accessibleName(), "This file looks separated by \";\".");
        EXPECT_EQ(form->SeparatorBarReopen1->text(), "Reopen with \";\"");
        EXPECT_EQ(form->SeparatorBarReopen1->accessibleName(), "Reopen with \";\"");
        EXPECT_EQ(form->SeparatorBarClose1->accessibleName(), "Close");

        // The same file is read again at semicolons: the separator panel goes from "," to ";" and
        // cell (1,0) becomes "1,20". The bar has then served its purpose and must go.
        QTest::mouseClick(form->SeparatorBarReopen1, Qt::LeftButton);
        EXPECT_EQ(panel(1), ";");
        EXPECT_EQ(form->cellTable().colCount(), 3);
        EXPECT_EQ(cell(1, 0), "1,20");
        EXPECT_EQ(panel(2), fruit);
        EXPECT_FALSE(barShown());
        form.reset();
    }
}

// The guess waits for the opened table to be painted: the bar shows after.
TEST_F(OpenOptionsTest, BarComesAfterTheOpenedTableIsPainted)
{
    const QString fruit = writeFile("fruit.csv", Fruit);
    start();
    // Records the order of two events, which barShown() cannot see because it looks only after
    // they are handled. When the bar gets its Show event, shownAfterPaint takes the value
    // paintedOpened has at that moment, so a paint that comes later does not count.
    class Watch : public QObject {
    public:
        Watch(TForm1* form) : form_(form) {}
        bool paintedOpened = false, shownAfterPaint = false, shown = false;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Paint events of a scroll area's contents go to its viewport. The cell check leaves
            // out paints of the empty table that was there before the drop.
            if (event->type() == QEvent::Paint && watched == form_->StringGrid1->viewport() &&
                form_->cellTable().cell(0, 0) == "Apfel;1")
                paintedOpened = true;
            if (event->type() == QEvent::Show && watched == form_->SeparatorBar1) {
                shown = true;
                shownAfterPaint = paintedOpened;
            }
            // Returning false passes the events on; true would swallow them, and the grid and bar
            // would not handle them.
            return false;
        }

    private:
        TForm1* form_;
    } watch(form.get());
    // Both filters are in place before the drop, so no paint or show it causes is missed.
    form->StringGrid1->viewport()->installEventFilter(&watch);
    form->SeparatorBar1->installEventFilter(&watch);
    drop(form.get(), {fruit});
    ASSERT_TRUE(barShown());
    EXPECT_TRUE(watch.shown);
    EXPECT_TRUE(watch.shownAfterPaint);
}

TEST_F(OpenOptionsTest, BarStaysAwayFromPlainFilesAndGoesWithItsFile)
{
    const QString fruit = writeFile("fruit.csv", Fruit);
    start(fruit);
    ASSERT_TRUE(barShown());
    QTest::mouseClick(form->SeparatorBarClose1, Qt::LeftButton);
    EXPECT_FALSE(barShown());
    EXPECT_EQ(cell(0, 0), "Apfel;1");

    struct Case {
        const char* what;
        std::function<void()> next;
    } cases[] = {
        {"a plain comma file", [&] { drop(form.get(), {writeFile("plain.csv", "a,b\r\n1,2\r\n3,4\r\n")}); }},
        {"New", [&] { press(Qt::Key_N, Qt::ControlModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closing the bar earlier does not silence it for good: opening the same file again brings
        // it back, which gives each case a bar to lose.
        drop(form.get(), {fruit});
        ASSERT_TRUE(barShown());
        c.next();
        EXPECT_FALSE(barShown());
        // Proves that the file really was replaced, so the bar did not vanish for some other
        // reason.
        EXPECT_NE(panel(2), fruit);
    }
}

TEST_F(OpenOptionsTest, ReopenWithSeparatorAsksAboutUnsavedChangesFirst)
{
    // Not UTF-8: the reopen keeps the document's encoding.
    const QString file = writeFile("cafe.csv", "caf\xE9;1,5\r\nth\xE9;2,5\r\n");
    start();
    // Nothing open, nothing to read again.
    reopenWith("Semicolon (;)");
    EXPECT_EQ(panel(2), "");
    // The empty table a new form starts with has kept its rows.
    EXPECT_EQ(form->cellTable().rowCount(), 24);

    drop(form.get(), {file});
    ASSERT_EQ(panel(3), "windows-1252");
    editCell(0, 0, "changed");
    ASSERT_TRUE(form->isModified());

    // The answer is queued before the menu item raises the question. Checking shown afterwards
    // matters, as an item that did nothing would also leave the edited cell as it was.
    auto question = answerNextMessageBox(QMessageBox::Cancel, form.get());
    reopenWith("Semicolon (;)");
    EXPECT_TRUE(question->shown);
    EXPECT_EQ(cell(0, 0), "changed");
    EXPECT_TRUE(form->isModified());

    // No gives up the edit and reads the file again. It contains no colon, so the first line lands
    // whole in one cell and "changed" is gone.
    question = answerNextMessageBox(QMessageBox::No, form.get());
    reopenWith("Colon (:)");
    EXPECT_TRUE(question->shown);
    EXPECT_EQ(panel(1), ":");
    EXPECT_EQ(shown(0, 0), QString::fromUtf8("caf\xC3\xA9;1,5"));
    EXPECT_FALSE(form->isModified());

    // The table is unmodified after the last reopen, so no answer is queued this time.
    reopenWith("Semicolon (;)");
    EXPECT_EQ(panel(1), ";");
    EXPECT_EQ(panel(3), "windows-1252");
    EXPECT_EQ(shown(0, 1), QString::fromUtf8("th\xC3\xA9"));
    EXPECT_EQ(cell(1, 1), "2,5");
}

TEST_F(OpenOptionsTest, BarAndDialogSpeakTheChosenLanguage)
{
    // The language file is copied before the form starts, so that it is there for the Language
    // menu used below.
    ASSERT_TRUE(QDir().mkpath(path("lang")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TABRIX_LANG_DIR "/German.lng"), path("lang/German.lng")));
    const QString fruit = writeFile("fruit.csv", Fruit);
    start(fruit);
    ASSERT_TRUE(barShown());
    // If no item is called German nothing is triggered, and the German texts expected next fail.
    for (QAction* a : form->Language1->actions())
        if (withoutAmpersands(a->text()) == "German")
            a->trigger();
    // The bar already shown takes the new language too.
    EXPECT_EQ(form->SeparatorBarText1->text(),
              QString::fromUtf8("Diese Datei scheint durch „;“ getrennt zu sein."));
    EXPECT_EQ(form->SeparatorBarReopen1->accessibleName(), QString::fromUtf8("Mit „;“ erneut öffnen"));
    EXPECT_EQ(form->SeparatorBarClose1->accessibleName(), QString::fromUtf8("Schließen"));
    EXPECT_EQ(withoutAmpersands(form->ReopenSeparator1->title()),
              QString::fromUtf8("Mit Trennzeichen erneut öffnen"));
    openWithOptions(fruit, [](OpenOptionsDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Mit Optionen öffnen"));
        auto* separator = dialog->findChild<QComboBox*>("separator");
        // Only the words are translated; the separator sign in brackets stays the same.
        EXPECT_EQ(separator->itemText(0), "Erkannt (,)");
        EXPECT_EQ(separator->itemText(2), "Semikolon (;)");
        EXPECT_EQ(dialog->findChild<QCheckBox*>("firstRowNames")->text(),
                  QString::fromUtf8("Erste Zeile enthält die Spaltennamen"));
        pressButton(dialog, QDialogButtonBox::Cancel);
    });
}
