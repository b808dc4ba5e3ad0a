#include "FormFixture.h"
#include "MessageBoxes.h"
#include "SaveDialogAnswer.h"
#include "StringGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStringEncoder>

#include <functional>
#include <memory>
#include <string>

using namespace std::string_literals;

namespace {
// The text as UTF-16 of the byte order, with the mark in front when asked.
std::string utf16(const QString& text, bool bigEndian, bool mark = true)
{
    std::string bytes = mark ? (bigEndian ? "\xFE\xFF"s : "\xFF\xFE"s) : ""s;
    for (QChar ch : text) {
        const char high = static_cast<char>(ch.unicode() >> 8), low = static_cast<char>(ch.unicode() & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Types as a keyboard of any language does: key events that carry the
// characters, which QTest's key clicks cannot do beyond Latin-1.
void typeInto(QLineEdit* editor, const QString& text)
{
    ASSERT_NE(editor, nullptr);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
        QApplication::sendEvent(editor, &press);
        i += n - 1;
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

struct EditCase {
    const char* name;
    std::string file;   // as another program wrote it
    const char* reopen; // an encoding chosen by the user after opening, or none
    int rows, cols;
    QString shownFirst; // cell (0, 0) as the grid shows it
    QString encoding;   // the status panel
    int col, row;       // the edited cell
    QString typed;
    std::string expected; // the file after Save
};

class EncodingTest : public FormFixture, public testing::WithParamInterface<EditCase> {
protected:
    QString shown(int col, int row) const
    {
        return form->StringGrid1->model()->index(row, col).data(Qt::DisplayRole).toString();
    }

    void reopenWith(const QString& name)
    {
        for (QAction* item : form->ReopenEncoding1->actions())
            if (withoutAmpersands(item->text()) == name) {
                item->trigger();
                return;
            }
        FAIL() << "no encoding " << name.toStdString();
    }

    void save()
    {
        auto seen = answerNextMessageBox();
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(seen->shown);
    }
};

// Each file is opened, shown, edited in place and saved through the window,
// and must come back in its own encoding, with its own mark, and with every
// untouched byte as it was.
TEST_P(EncodingTest, OpensShowsEditsAndSavesInItsOwnEncoding)
{
    const EditCase& c = GetParam();
    const QString file = writeFile("data.csv", c.file);
    start(file);
    if (c.reopen)
        reopenWith(QString::fromLatin1(c.reopen));
    EXPECT_EQ(form->cellTable().rowCount(), c.rows);
    EXPECT_EQ(form->cellTable().colCount(), c.cols);
    EXPECT_EQ(shown(0, 0), c.shownFirst);
    EXPECT_EQ(panel(3), c.encoding);

    typeInto(openCellEditor(c.col, c.row), c.typed);
    EXPECT_EQ(form->StringGrid1->model()->index(c.row, c.col).data(Qt::EditRole).toString(), c.typed);
    save();
    EXPECT_EQ(readFile("data.csv"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, EncodingTest,
    testing::Values(
        // Many exporters write exactly this: the mark, then a quoted header.
        EditCase{"Utf8MarkQuotedFirstField", "\xEF\xBB\xBF\"Name, first\",Age\r\nAnn,3\r\n", nullptr, 2, 2,
                 u("Name, first"), u("UTF-8 BOM"), 1, 1, u("4"),
                 "\xEF\xBB\xBF\"Name, first\",Age\r\nAnn,4\r\n"},
        EditCase{"Utf8MarkPlain",
                 "\xEF\xBB\xBF"
                 "a;b\r\nc;d\r\n",
                 nullptr, 2, 2, u("a"), u("UTF-8 BOM"), 0, 1, u("\xC3\xA9t\xC3\xA9"),
                 "\xEF\xBB\xBF"
                 "a;b\r\n\xC3\xA9t\xC3\xA9;d\r\n"},
        // A spreadsheet's "Unicode text": UTF-16LE with a mark, tab-separated.
        EditCase{"Utf16LittleEndianTabs", utf16(u("a\tb\tc\r\nd\t\xC3\xA9\tf\r\ng\th\ti\r\n"), false),
                 nullptr, 3, 3, u("a"), u("UTF-16LE BOM"), 2, 2, u("\xCE\xA9\xF0\x9F\x98\x80"),
                 utf16(u("a\tb\tc\r\nd\t\xC3\xA9\tf\r\ng\th\t\xCE\xA9\xF0\x9F\x98\x80\r\n"), false)},
        EditCase{"Utf16BigEndian", utf16(u("x,y\r\n1,2\r\n"), true), nullptr, 2, 2, u("x"), u("UTF-16BE BOM"),
                 0, 1, u("\xE2\x82\xAC"), utf16(u("x,y\r\n\xE2\x82\xAC,2\r\n"), true)},
        EditCase{"Windows1252", "Name;Stadt\r\nM\xFCller;K\xF6ln\r\n", nullptr, 2, 2, u("Name"),
                 u("windows-1252"), 1, 1, u("Z\xC3\xBCrich \xE2\x82\xAC"),
                 "Name;Stadt\r\nM\xFCller;Z\xFCrich \x80\r\n"},
        // The second byte of a Shift_JIS character may be any delimiter or a backslash.
        EditCase{"ShiftJisReopened", "\x95\x5C,\x81\x7C\r\nx,y\r\n", "Shift_JIS", 2, 2, u("\xE8\xA1\xA8"),
                 u("Shift_JIS"), 1, 1, u("\xE8\xA1\xA8|"), "\x95\x5C,\x81\x7C\r\nx,\x95\x5C|\r\n"},
        EditCase{"Windows1251Reopened", "\xC8\xEC\xFF;\xC3\xEE\xF0\xEE\xE4\r\n\xC0\xED\xED\xE0;x\r\n",
                 "windows-1251", 2, 2, u("\xD0\x98\xD0\xBC\xD1\x8F"), u("windows-1251"), 1, 1,
                 u("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"),
                 "\xC8\xEC\xFF;\xC3\xEE\xF0\xEE\xE4\r\n\xC0\xED\xED\xE0;\xCC\xEE\xF1\xEA\xE2\xE0\r\n"}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// A character that the document's encoding cannot hold: Yes makes the whole
// document UTF-8 (saved without a mark), No keeps the cell as it was.
TEST_F(FormFixture, ACharacterTheEncodingCannotHoldAsksToConvertToUtf8)
{
    for (bool convert : {false, true}) {
        SCOPED_TRACE(convert ? "Yes" : "No");
        const QString file = writeFile("legacy.csv", "M\xFCller;x\r\nK\xF6ln;y\r\n");
        start(file);
        ASSERT_EQ(panel(3), u("windows-1252"));
        auto seen = answerNextMessageBox(convert ? QMessageBox::Yes : QMessageBox::No);
        typeInto(openCellEditor(1, 1), u("\xE8\xA1\xA8"));
        EXPECT_TRUE(seen->shown);
        EXPECT_TRUE(seen->text.contains(u("windows-1252"))) << seen->text.toStdString();
        auto saved = answerNextMessageBox();
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(readFile("legacy.csv"), convert ? "M\xC3\xBCller;x\r\nK\xC3\xB6ln;\xE8\xA1\xA8\r\n"s
                                                  : "M\xFCller;x\r\nK\xF6ln;y\r\n"s);
        EXPECT_EQ(panel(3), convert ? u("UTF-8") : u("windows-1252"));
        form.reset();
    }
}

// Half a character at the end and an unpaired surrogate: the file opens, the
// user is told once, and the rest is all there.
TEST_F(FormFixture, BrokenUtf16OpensWithReplacementCharactersAndSaysSoOnce)
{
    std::string bytes = utf16(u("a,b\r\nc,"), false) + "\x00\xD8"s + utf16(u("d\r\n"), false, false) + "x"s;
    const QString file = writeFile("broken.csv", bytes);
    auto seen = answerNextMessageBox();
    start(file);
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(form->cellTable().cell(1, 1), "\xEF\xBF\xBD"
                                            "d");
    EXPECT_EQ(form->cellTable().cell(0, 2), "\xEF\xBF\xBD");
    EXPECT_EQ(form->cellTable().cell(1, 0), "b");
}

// Bytes that did not decode exist only in the file they came from: a save
// over it asks first, and No writes nothing. Once the user agreed and the
// file was written there is nothing more to lose, and another file is
// written without asking, the first keeping its bytes.
TEST_F(FormFixture, ASaveThatWouldLoseBytesThatDidNotDecodeAsksFirst)
{
    struct Case {
        const char* name;
        std::string file;
        const char* reopen; // or opened as recognised
        QString encoding;
        std::string shown; // what stands for the bytes
    } cases[] = {
        // The system's converter puts its substitute character there.
        {"reopened", "x,\xFD\r\ny,z\r\n", "Shift_JIS", u("Shift_JIS"), "\x1A"},
        {"opened", utf16(u("x,"), false) + "\x00\xD8"s + utf16(u("\r\ny,z\r\n"), false, false),
         nullptr, u("UTF-16LE BOM"), "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile("undecoded.csv", c.file);
        std::shared_ptr<SeenBox> told;
        if (!c.reopen)
            told = answerNextMessageBox();
        start(file);
        if (c.reopen) {
            told = answerNextMessageBox();
            for (QAction* item : form->ReopenEncoding1->actions())
                if (withoutAmpersands(item->text()) == QLatin1String(c.reopen))
                    item->trigger();
        }
        EXPECT_TRUE(told->shown) << "the open says so";
        ASSERT_EQ(panel(3), c.encoding);
        EXPECT_EQ(form->cellTable().cell(1, 0), c.shown);
        editCell(1, 1, u("w"));

        auto asked = answerNextMessageBox(QMessageBox::No, form.get());
        press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(asked->shown);
        EXPECT_EQ(asked->text, u("Some bytes of this file are not valid %1 and would be lost. Save anyway?").arg(c.encoding));
        EXPECT_EQ(asked->icon, QMessageBox::Question);
        EXPECT_EQ(readFile("undecoded.csv"), c.file);

        // Yes: written, then told so; the next save asks no more.
        auto saved = std::make_shared<std::shared_ptr<SeenBox>>();
        onNextModal<QMessageBox>(
            [saved, this](QMessageBox* box) {
                *saved = answerNextMessageBox(QMessageBox::Ok, form.get());
                box->done(QMessageBox::Yes);
            },
            form.get());
        press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(*saved);
        EXPECT_TRUE(QTest::qWaitFor([&] { return (*saved)->shown; }));
        EXPECT_TRUE((*saved)->text.endsWith(u("saved."))) << (*saved)->text.toStdString();
        EXPECT_NE(readFile("undecoded.csv"), c.file);
        auto again = answerNextMessageBox(QMessageBox::Ok, form.get());
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(again->shown);
        EXPECT_NE(again->icon, QMessageBox::Question) << again->text.toStdString();
        form.reset();
    }
}

// Lines end as the Line breaks setting says; "As in the file" keeps each
// untouched line's own line break.
TEST_F(FormFixture, LineBreaksFollowTheSetting)
{
    struct Case {
        int setting;
        std::string expected;
    } cases[] = {{0, "a,b\r\nc,d\r\n"}, {1, "a,b\nc,d\n"}, {2, "a,b\rc,d\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        writeFile("settings.cfg",
                  "[Settings]\r\nUpdateCheck=0\r\nLineBreaks=" + std::to_string(c.setting) + "\r\n");
        const QString file = writeFile("lines.csv", "a,b\rc,d\n");
        startWithFolderAsIs(file);
        auto seen = answerNextMessageBox();
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(readFile("lines.csv"), c.expected);
        form.reset();
    }
}

// Types keys that carry the characters, without ending the edit.
void typeKeys(QLineEdit* editor, const QString& text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(editor, &press);
    }
}

// How an edit that the document's encoding cannot hold ends, and the answer.
struct EncodingQuestionCase {
    const char* name;
    Qt::Key end;   // Qt::Key_unknown: a click on another cell
    bool convert;  // Yes to "Convert the document to UTF-8?"
};

class EncodingQuestionTest : public FormFixture, public testing::WithParamInterface<EncodingQuestionCase> {};

// Typing goes on undisturbed: the question comes when the edit ends, once.
// Yes makes the document UTF-8 with every typed letter; No gives the edit
// up, the cell and the file as they were.
TEST_P(EncodingQuestionTest, TheQuestionWaitsForTheEndOfTheEdit)
{
    const EncodingQuestionCase& c = GetParam();
    const QString file = writeFile("legacy.csv", "M\xFCller;x\r\nK\xF6ln;y\r\n");
    start(file);
    ASSERT_EQ(panel(3), u("windows-1252"));
    auto seen = answerNextMessageBox(c.convert ? QMessageBox::Yes : QMessageBox::No);
    QLineEdit* editor = openCellEditor(1, 1);
    ASSERT_NE(editor, nullptr);
    typeKeys(editor, u("\xC5\x81\xC3\xB3" "d\xC5\xBA")); // Łódź: Ł and ź are not in Windows-1252
    QApplication::processEvents();
    EXPECT_FALSE(seen->shown) << "asked while typing";
    EXPECT_EQ(editor->text(), u("\xC5\x81\xC3\xB3" "d\xC5\xBA"));

    if (c.end == Qt::Key_unknown) {
        StringGrid* grid = form->StringGrid1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 0)).center());
    } else {
        QTest::keyClick(editor, c.end);
    }
    QApplication::processEvents();
    EXPECT_TRUE(seen->shown);
    EXPECT_TRUE(seen->text.contains(u("windows-1252"))) << seen->text.toStdString();
    // The edit of the cell has ended (Tab goes on to edit the next one).
    EXPECT_TRUE(!form->StringGrid1->cellEditor() || form->cellTable().current() != (GridCoord{1, 1}));
    if (c.convert) {
        EXPECT_EQ(cell(1, 1), "\xC5\x81\xC3\xB3" "d\xC5\xBA");
        EXPECT_EQ(panel(3), u("UTF-8"));
        auto saved = answerNextMessageBox();
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(readFile("legacy.csv"), "M\xC3\xBCller;x\r\nK\xC3\xB6ln;\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n");
    } else {
        EXPECT_EQ(cell(1, 1), "y");
        EXPECT_EQ(panel(3), u("windows-1252"));
        EXPECT_EQ(panel(2), file);
        EXPECT_FALSE(form->Undo1->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, EncodingQuestionTest,
                         testing::Values(EncodingQuestionCase{"EnterYes", Qt::Key_Return, true},
                                         EncodingQuestionCase{"EnterNo", Qt::Key_Return, false},
                                         EncodingQuestionCase{"TabYes", Qt::Key_Tab, true},
                                         EncodingQuestionCase{"TabNo", Qt::Key_Tab, false},
                                         EncodingQuestionCase{"ClickElsewhereYes", Qt::Key_unknown, true},
                                         EncodingQuestionCase{"ClickElsewhereNo", Qt::Key_unknown, false}),
                         [](const testing::TestParamInfo<EncodingQuestionCase>& info) {
                             return std::string(info.param.name);
                         });

// Save while the editor holds such a text: what the editor shows is what is
// saved, so the question comes first, and Yes saves the document as UTF-8.
TEST_F(FormFixture, SavingDuringAnEditAsksAboutTheTypedTextFirst)
{
    const QString file = writeFile("legacy.csv", "M\xFCller;x\r\nK\xF6ln;y\r\n");
    start(file);
    QLineEdit* editor = openCellEditor(1, 1);
    ASSERT_NE(editor, nullptr);
    typeKeys(editor, u("\xC5\x81"));
    // The question first (Yes), then the news that the file was saved.
    QStringList seen;
    std::function<void(QMessageBox*)> answer = [&](QMessageBox* box) {
        seen << box->text();
        box->done(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
        if (seen.size() < 2)
            onNextModal<QMessageBox>(answer, form.get());
    };
    onNextModal<QMessageBox>(answer, form.get());
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].contains(u("windows-1252"))) << seen[0].toStdString();
    EXPECT_EQ(readFile("legacy.csv"), "M\xC3\xBCller;x\r\nK\xC3\xB6ln;\xC5\x81\r\n");
}

// Files without a byte-order mark that only look like UTF-16, opened and
// saved untouched: no report of broken text, and the same bytes back.
struct UntouchedCase {
    const char* name;
    std::string file;
    QString encoding;  // the status panel
    std::string saved; // the file after Save
};

class UntouchedSaveTest : public FormFixture, public testing::WithParamInterface<UntouchedCase> {};

TEST_P(UntouchedSaveTest, AnUntouchedSaveWritesTheSameBytes)
{
    const UntouchedCase& c = GetParam();
    const QString file = writeFile("nul.csv", c.file);
    auto watch = std::make_unique<QObject>();
    auto broken = answerNextMessageBox(QMessageBox::Ok, watch.get());
    start(file);
    EXPECT_EQ(panel(3), c.encoding);
    EXPECT_FALSE(broken->shown) << broken->text.toStdString();
    watch.reset();
    auto saved = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(saved->shown);
    EXPECT_EQ(readFile("nul.csv"), c.saved);
}

// ASCII text of one line in UTF-16LE without a mark, then `tail`.
std::string utf16Line(const std::string& tail)
{
    return utf16(u("a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,"), false, false) + tail;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UntouchedSaveTest,
    testing::Values(
        // An untouched file that ends without a line break keeps that.
        UntouchedCase{"FiveBytesWithNuls", "a\0b\0c"s, u("UTF-8"), "a\0b\0c"s},
        UntouchedCase{"OddLength", utf16Line("\xE9\r\n"s), u("windows-1252"), utf16Line("\xE9\r\n"s)},
        UntouchedCase{"UnpairedHighSurrogate", utf16Line("\x3D\xD8z\0\r\n"s), u("windows-1252"),
                      utf16Line("\x3D\xD8z\0\r\n"s)},
        UntouchedCase{"UnpairedLowSurrogate", utf16Line("\x00\xDCz\0\r\n"s), u("windows-1252"),
                      utf16Line("\x00\xDCz\0\r\n"s)},
        UntouchedCase{"Utf16WithoutAMark", utf16(u("a,b\r\nc,d\r\n"), false, false), u("UTF-16LE"),
                      utf16(u("a,b\r\nc,d\r\n"), false, false)}),
    [](const testing::TestParamInfo<UntouchedCase>& info) { return std::string(info.param.name); });

// The item of the main menu as its captions read, chosen as a user clicks it.
void chooseMenuItem(QWidget* window, const QString& menu, const QString& item)
{
    for (QAction* top : window->findChild<QMenuBar*>()->actions()) {
        if (!top->menu() || withoutAmpersands(top->text()) != menu)
            continue;
        for (QAction* entry : top->menu()->actions())
            if (withoutAmpersands(entry->text()) == item) {
                ASSERT_TRUE(entry->isEnabled());
                entry->trigger();
                return;
            }
    }
    FAIL() << "no menu item " << menu.toStdString() << " > " << item.toStdString();
}

// What the Save as dialog offered below its file list, and what the test chose there.
struct SeenEncodingRow {
    bool shown = false;
    QString encoding;
    bool markChecked = false;
    bool markOpen = false; // the mark's box could be checked
};

// Answers the next Save as dialog: the encoding chosen in its list and the
// mark's box set, then the filter at `filterIndex` (from 1) and `file` typed
// and confirmed.
std::shared_ptr<SeenEncodingRow> saveAsInEncoding(const QString& file, int filterIndex,
                                                  const QString& encoding, bool mark)
{
    auto seen = std::make_shared<SeenEncodingRow>();
    onNextModal<QFileDialog>([=](QFileDialog* dialog) {
        auto* names = dialog->findChild<QComboBox*>(QStringLiteral("EncodingBox"));
        auto* markBox = dialog->findChild<QCheckBox*>(QStringLiteral("ByteOrderMarkBox"));
        if (names && markBox) {
            seen->shown = true;
            seen->encoding = names->currentText();
            seen->markChecked = markBox->isChecked();
            const int index = names->findText(encoding);
            if (index >= 0)
                names->setCurrentIndex(index);
            // Clicked only while it is open, as a mouse can.
            if (markBox->isEnabled() && markBox->isChecked() != mark)
                QTest::mouseClick(markBox, Qt::LeftButton, {}, QPoint(5, markBox->height() / 2));
            seen->markOpen = markBox->isEnabled();
        }
        dialog->selectNameFilter(dialog->nameFilters().at(filterIndex - 1));
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own override runs
    });
    return seen;
}

// The text as the encoding writes it, after the mark when there is one.
std::string bytesIn(const QString& text, const char* encoding, const std::string& mark)
{
    QStringEncoder encoder(encoding);
    EXPECT_TRUE(encoder.isValid()) << encoding;
    return mark + QByteArray(encoder(text)).toStdString();
}

struct SaveAsCase {
    const char* name;
    std::string file;     // as opened
    QString openedAs;     // the status panel, and the dialog's first choice
    const char* encoding; // chosen in the dialog
    bool mark;            // the box checked
    std::string saved;    // the new file
    QString savedAs;      // the status panel after
};

void PrintTo(const SaveAsCase& c, std::ostream* out) { *out << c.name; }

class SaveAsEncodingTest : public FormFixture, public testing::WithParamInterface<SaveAsCase> {};

// The dialog offers the document's encoding and mark; what the user chooses
// there is what the new file holds, and the document's encoding from then on.
TEST_P(SaveAsEncodingTest, TheFileIsWrittenInTheEncodingAndMarkChosenInTheDialog)
{
    const SaveAsCase& c = GetParam();
    start(writeFile("in.csv", c.file));
    ASSERT_EQ(panel(3), c.openedAs);

    MessageBoxAnswers boxes(QMessageBox::Ok);
    auto seen = saveAsInEncoding(path("out"), 2, QString::fromLatin1(c.encoding), c.mark);
    chooseMenuItem(form.get(), u("File"), u("Save as..."));
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(c.openedAs, seen->markChecked ? seen->encoding + u(" BOM") : seen->encoding);
    // Only the Unicode encodings have a mark to choose.
    EXPECT_EQ(seen->markOpen, QString::fromLatin1(c.encoding).startsWith(u("UTF-")));
    EXPECT_EQ(boxes.texts, QStringList());
    EXPECT_TRUE(readFile("out.csv") == c.saved) << testing::PrintToString(readFile("out.csv"));
    EXPECT_EQ(readFile("in.csv"), c.file);
    EXPECT_EQ(panel(2), path("out.csv"));
    EXPECT_EQ(panel(3), c.savedAs);

    // The next Save writes the same encoding and mark.
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(boxes.texts, QStringList{u("File \"") + path("out.csv") + u("\" saved.")});
    EXPECT_TRUE(readFile("out.csv") == c.saved);
}

const QString Western = u("Name;Stadt\r\nM\xC3\xBCller;K\xC3\xB6ln 12\xE2\x82\xAC\r\n");
const QString Japanese = u("\xE5\x90\x8D\xE5\x89\x8D;x\r\n\xE8\xA1\xA8;\xF0\x9F\x98\x80\r\n");

INSTANTIATE_TEST_SUITE_P(
    Encodings, SaveAsEncodingTest,
    testing::Values(
        SaveAsCase{"Utf8ToUtf16LittleEndianWithMark", bytesIn(Western, "UTF-8", ""), u("UTF-8"), "UTF-16LE",
                   true, bytesIn(Western, "UTF-16LE", "\xFF\xFE"), u("UTF-16LE BOM")},
        SaveAsCase{"Utf8ToUtf16BigEndianWithoutMark", bytesIn(Western, "UTF-8", ""), u("UTF-8"), "UTF-16BE",
                   false, bytesIn(Western, "UTF-16BE", ""), u("UTF-16BE")},
        SaveAsCase{"Utf8ToUtf32LittleEndianWithMark", bytesIn(Japanese, "UTF-8", ""), u("UTF-8"), "UTF-32LE",
                   true, bytesIn(Japanese, "UTF-32LE", "\xFF\xFE\0\0"s), u("UTF-32LE BOM")},
        SaveAsCase{"Utf8GainsAMark", bytesIn(Japanese, "UTF-8", ""), u("UTF-8"), "UTF-8", true,
                   bytesIn(Japanese, "UTF-8", "\xEF\xBB\xBF"), u("UTF-8 BOM")},
        SaveAsCase{"Utf16LosesItsMarkAndBecomesUtf8", bytesIn(Japanese, "UTF-16LE", "\xFF\xFE"),
                   u("UTF-16LE BOM"), "UTF-8", false, bytesIn(Japanese, "UTF-8", ""), u("UTF-8")},
        SaveAsCase{"Utf16ToWindows1252", bytesIn(Western, "UTF-16BE", "\xFE\xFF"), u("UTF-16BE BOM"),
                   "windows-1252", true, bytesIn(Western, "windows-1252", ""), u("windows-1252")},
        SaveAsCase{"Windows1252ToUtf8WithMark", bytesIn(Western, "windows-1252", ""), u("windows-1252"),
                   "UTF-8", true, bytesIn(Western, "UTF-8", "\xEF\xBB\xBF"), u("UTF-8 BOM")},
        SaveAsCase{"Utf8ToShiftJis", bytesIn(u("\xE5\x90\x8D;x\r\n"), "UTF-8", ""), u("UTF-8"), "Shift_JIS",
                   false, bytesIn(u("\xE5\x90\x8D;x\r\n"), "Shift_JIS", ""), u("Shift_JIS")}),
    [](const testing::TestParamInfo<SaveAsCase>& info) { return std::string(info.param.name); });

// An encoding that cannot hold a cell: the user is told, nothing is written
// (not even over a file the user agreed to replace), and the document keeps
// its encoding and its file.
TEST_F(FormFixture, SaveAsInAnEncodingThatCannotHoldACellWritesNothing)
{
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over a file" : "a new file");
        const std::string bytes = bytesIn(Japanese, "UTF-8", "");
        start(writeFile("in.csv", bytes));
        if (existing)
            writeFile("out.csv", "old\r\n");
        else
            QFile::remove(path("out.csv"));
        MessageBoxAnswers boxes(QMessageBox::Yes);
        auto seen = saveAsInEncoding(path("out"), 2, u("windows-1252"), false);
        chooseMenuItem(form.get(), u("File"), u("Save as..."));
        ASSERT_TRUE(seen->shown);
        QStringList told;
        if (existing)
            told << path("out.csv") + u(" exists. Overwrite this file?");
        told << u("The encoding windows-1252 cannot hold every character of this document. The file was not "
                  "saved.");
        EXPECT_EQ(boxes.texts, told);
        EXPECT_EQ(QFile::exists(path("out.csv")), existing);
        if (existing) {
            EXPECT_EQ(readFile("out.csv"), "old\r\n");
        }
        EXPECT_EQ(panel(2), path("in.csv"));
        EXPECT_EQ(panel(3), u("UTF-8"));

        // The document is as it was: Save writes the open file unchanged.
        MessageBoxAnswers saved(QMessageBox::Ok);
        press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(saved.texts, QStringList{u("File \"") + path("in.csv") + u("\" saved.")});
        EXPECT_EQ(readFile("in.csv"), bytes);
        form.reset();
    }
}
} // namespace
