/*
 * Runs the main window against language files in a test folder and checks the texts its menus,
 * buttons, dialogs and messages then show. A test writes or copies files into `lang`, starts the
 * form, picks a Language item through choose() and compares what shown() and languageItems() read
 * back from the live widgets. The files have to be in place before the start, because the menu is
 * filled once and later activations leave it as it is. Handlers for modal dialogs are armed before
 * the key press or trigger that opens them.
 */
#include "FormFixture.h"
#include "MessageBoxes.h"

#include "FindDialog.h"
#include "Unit2.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <gmock/gmock.h>

#include <vector>

namespace {
QString q(std::string_view text)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The kind decides both the class shown() searches for and the property it reads: a QMenu's title,
// a QAction's text or a QToolButton's tooltip.
enum class Shows { MenuCaption, ItemCaption, ButtonHint };

// One row of the table below. Several rows may share a key, as Add1 and Add2 both take "add", so
// one text in a language file has to reach more than one object.
struct Receiver {
    const char* object;
    Shows shows;
    const char* key;
    const char* english;
};

// Every place that shows an interface text, with the key it takes and the
// English text it shows without a language file.
const Receiver Receivers[] = {
    {"File1", Shows::MenuCaption, "file", "File"},
    {"New1", Shows::ItemCaption, "new", "New"},
    {"ToolButton1", Shows::ButtonHint, "new", "New"},
    {"Open1", Shows::ItemCaption, "open", "Open..."},
    {"ToolButton2", Shows::ButtonHint, "open", "Open..."},
    {"Save1", Shows::ItemCaption, "save", "Save"},
    {"ToolButton3", Shows::ButtonHint, "save", "Save"},
    {"Saveas1", Shows::ItemCaption, "saveas", "Save as..."},
    {"ToolButton16", Shows::ButtonHint, "saveas", "Save as..."},
    {"Export1", Shows::ItemCaption, "export", "Export..."},
    {"ToolButton5", Shows::ButtonHint, "export", "Export..."},
    {"Screenshot1", Shows::ItemCaption, "screenshot", "Screenshot"},
    {"ToolButton17", Shows::ButtonHint, "screenshot", "Screenshot"},
    {"Print1", Shows::ItemCaption, "print", "Print"},
    {"ToolButton4", Shows::ButtonHint, "print", "Print"},
    {"Exit1", Shows::ItemCaption, "exit", "Exit"},
    {"Edit1", Shows::MenuCaption, "edit", "Edit"},
    {"Copy1", Shows::ItemCaption, "copy", "Copy"},
    {"ToolButton6", Shows::ButtonHint, "copy", "Copy"},
    {"Paste1", Shows::ItemCaption, "paste", "Paste"},
    {"ToolButton7", Shows::ButtonHint, "paste", "Paste"},
    {"Rows1", Shows::MenuCaption, "rows", "Vertical"},
    {"cols1", Shows::MenuCaption, "cols", "Horizontal"},
    {"Add1", Shows::ItemCaption, "add", "Add line"},
    {"Add2", Shows::ItemCaption, "add", "Add line"},
    {"Remove1", Shows::ItemCaption, "remove", "Remove line"},
    {"Remove2", Shows::ItemCaption, "remove", "Remove line"},
    {"DeleteSelected1", Shows::ItemCaption, "deleteselected", "Delete Selected Line"},
    {"ToolButton15", Shows::ButtonHint, "deleteselected", "Delete Selected Line"},
    {"sort", Shows::ItemCaption, "sort", "Sort by selected col"},
    {"ToolButton18", Shows::ButtonHint, "sort", "Sort by selected col"},
    {"Search1", Shows::MenuCaption, "search", "Search"},
    {"ToolButton9", Shows::ButtonHint, "search", "Search"},
    {"Find1", Shows::ItemCaption, "find", "Find"},
    {"Searchonline1", Shows::ItemCaption, "searchonline", "Search Online"},
    {"ToolButton14", Shows::ButtonHint, "searchonline", "Search Online"},
    {"View1", Shows::MenuCaption, "view", "View"},
    {"oolbar1", Shows::ItemCaption, "toolbar", "Toolbar"},
    {"Statusbar2", Shows::ItemCaption, "statusbar", "Statusbar"},
    {"aotop", Shows::ItemCaption, "aotop", "Always On Top"},
    {"Language1", Shows::MenuCaption, "Language", "Language"},
    {"Settings1", Shows::MenuCaption, "settings", "Settings"},
    {"Autoresize1", Shows::ItemCaption, "autoresize", "Autoresize"},
    {"Label1", Shows::ItemCaption, "label", "Label"},
    {"Colors1", Shows::MenuCaption, "colors", "Colors"},
    {"Line11", Shows::ItemCaption, "line1", "Line 1"},
    {"Line21", Shows::ItemCaption, "line2", "Line 2"},
    {"Font1", Shows::ItemCaption, "font", "Font"},
    {"Deafult1", Shows::ItemCaption, "default", "Default"},
    {"CheckUpdatetoStart1", Shows::ItemCaption, "StartupUpdate", "Startup Update Check"},
    {"saveexit", Shows::ItemCaption, "saveexit", "Save Settings when Exit"},
    {"SearchEngines1", Shows::ItemCaption, "searchengines", "Search Engines"},
    {"Help1", Shows::MenuCaption, "help", "Help"},
    {"About1", Shows::ItemCaption, "about", "About..."},
    {"ranslators1", Shows::ItemCaption, "translators", "Translators"},
    {"Homepage1", Shows::ItemCaption, "homepage", "Webpage"},
    {"Email1", Shows::ItemCaption, "email", "Email"},
    {"Donate1", Shows::MenuCaption, "donate", "Donate"},
    {"Checkversion1", Shows::ItemCaption, "checkversion", "Check for Updates..."},
    // With nothing to undo or redo, the plain captions.
    {"Undo1", Shows::ItemCaption, "undo", "Undo"},
    {"ToolButton19", Shows::ButtonHint, "undo", "Undo"},
    {"Redo1", Shows::ItemCaption, "redo", "Redo"},
    {"ToolButton20", Shows::ButtonHint, "redo", "Redo"},
};

// A menu caption less the accelerator mark the menu put in.
QString caption(const QAction* item) { return withoutAmpersands(item->text()); }
// A menu keeps its caption in title(), an action in text(); the overloads let tests write
// caption() for either.
QString caption(const QMenu* menu) { return withoutAmpersands(menu->title()); }

// What a receiver shows; a hint must also be what a screen reader says.
QString shown(const TForm1& form, const Receiver& r)
{
    const QString name = QString::fromLatin1(r.object);
    // The kind in the row has to match the object's class: findChild() filters by type as well as
    // by name and gives null for a mismatch, and the result is used directly.
    switch (r.shows) {
    case Shows::MenuCaption:
        return caption(form.findChild<QMenu*>(name));
    case Shows::ItemCaption:
        return caption(form.findChild<QAction*>(name));
    case Shows::ButtonHint: {
        auto* button = form.findChild<QToolButton*>(name);
        // An EXPECT works here where an ASSERT would not compile, since ASSERT returns from the
        // function without a value. The tooltip is returned even when the two texts differ, so the
        // caller's comparison still runs.
        EXPECT_EQ(button->accessibleName(), button->toolTip()) << r.object;
        return button->toolTip();
    }
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return {};
}

// The defaulted comparison lets a test compare the whole menu in one EXPECT_EQ, so order,
// captions, check marks and the number of items all have to agree.
struct Item {
    QString caption;
    bool checked;
    bool operator==(const Item&) const = default;
};

using Items = std::vector<Item>;

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Item. A
// failure then prints readable entries such as "Basque [ ]" instead of raw bytes.
void PrintTo(const Item& item, std::ostream* out)
{
    *out << item.caption.toStdString() << (item.checked ? " [x]" : " [ ]");
}

// How many LanguageChange events a window has received.
class LanguageChanges : public QObject {
public:
    // Counting starts at construction, so a counter made after start() leaves out the events of
    // the start itself. Qt drops the filter when the counter is destroyed, so it may go before the
    // window does.
    explicit LanguageChanges(QObject* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++count;
        // False passes the event on; true would swallow it and the window would keep its old
        // texts, changing the very behaviour being counted.
        return false;
    }
};

class LanguageWindowTest : public FormFixture {
protected:
    void writeLanguage(const QString& fileName, const std::string& bytes)
    {
        // mkpath() also succeeds when the folder exists, so a test may write several files. A
        // failed ASSERT leaves only this helper, and the test itself goes on.
        ASSERT_TRUE(QDir().mkpath(path("lang")));
        writeFile("lang/" + fileName, bytes);
    }

    // A file shipped with the program, as the build puts it beside the executable.
    void installShippedLanguage(const QString& fileName)
    {
        // Unlike writeLanguage(), this goes through QFile::copy(), which refuses to overwrite:
        // installing the same file twice in one test fails.
        ASSERT_TRUE(QDir().mkpath(path("lang")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TABRIX_LANG_DIR "/") + fileName, path("lang/" + fileName)));
    }

    void startWithSettings(const std::string& languageSection)
    {
        // The argument lands right below the [Language] header, so it must consist of whole
        // "key=value" lines ending in \r\n. An empty string leaves the section without entries,
        // which stands for a first run.
        writeFile("settings.cfg", "[Settings]\r\nUpdateCheck=0\r\n[Language]\r\n" + languageSection);
        startWithFolderAsIs();
    }

    Items languageItems() const
    {
        Items items;
        for (QAction* a : form->Language1->actions())
            items.push_back({caption(a), a->isChecked()});
        return items;
    }

    // The user picks a Language menu item.
    void choose(const QString& caption)
    {
        for (QAction* a : form->Language1->actions()) {
            // The parameter hides the function of the same name, hence the `::`. The first match
            // wins, so of two items with equal captions the upper one is triggered.
            if (::caption(a) == caption) {
                a->trigger();
                return;
            }
        }
        // This records a failure without stopping the test, so the checks that follow a misspelt
        // caption fail too; this message is the one to read first.
        ADD_FAILURE() << "no Language item " << caption.toStdString();
    }
};
} // namespace

TEST_F(LanguageWindowTest, EveryTextReachesItsPlacesAndTheDefaultsComeBackWithoutAFolder)
{
    // Each key's value names the key, so a text put in the wrong place shows.
    std::string marked = "[Language]\r\n";
    for (int i = 0; i < TextKeyCount; ++i) {
        std::string key(textKeyName(static_cast<TextKey>(i)));
        marked += key + "=<" + key + ">\r\n";
    }
    writeLanguage("Marked.lng", marked);
    start();
    LanguageChanges applied(form.get());

    choose("Marked");
    for (const Receiver& r : Receivers)
        EXPECT_EQ(shown(*form, r), QStringLiteral("<%1>").arg(QLatin1String(r.key))) << r.object;
    // The table lists only texts with a fixed place in the window; this loop also covers keys that
    // have no row there.
    for (int i = 0; i < TextKeyCount; ++i) {
        auto key = static_cast<TextKey>(i);
        EXPECT_EQ(form->texts()[key], QStringLiteral("<%1>").arg(q(textKeyName(key)))) << i;
    }
    EXPECT_EQ(form->searchEngineEditorCaption(), "Tabrix - <searchengines>");
    // One choice sends one event, however many texts it replaces. The second choice below brings
    // the total to 2.
    EXPECT_EQ(applied.count, 1);

    // With the whole folder gone, the English texts can come only from the program itself. The
    // menu items outlive the files, so "English" can still be chosen.
    ASSERT_TRUE(QDir(path("lang")).removeRecursively());
    choose("English");
    for (const Receiver& r : Receivers)
        EXPECT_EQ(shown(*form, r), QString::fromLatin1(r.english)) << r.object;
    for (int i = 0; i < TextKeyCount; ++i) {
        auto key = static_cast<TextKey>(i);
        EXPECT_EQ(form->texts()[key], q(englishText(key))) << i;
    }
    EXPECT_EQ(form->searchEngineEditorCaption(), "Tabrix - Search Engines");
    EXPECT_EQ(applied.count, 2);
}

TEST_F(LanguageWindowTest, EmptyValueGivesEmptyTextAndMissingKeysTheirDefaults)
{
    writeLanguage("Blank.lng", "[Language]\r\nfile=\r\n");
    start();
    choose("Blank");
    for (const Receiver& r : Receivers) {
        // The string_view makes this a comparison of characters; two const char pointers would be
        // compared by address. File1 is the one row with the key "file", so it alone is expected
        // empty.
        QString expected = std::string_view(r.key) == "file" ? QString() : QString::fromLatin1(r.english);
        EXPECT_EQ(shown(*form, r), expected) << r.object;
    }
}

TEST_F(LanguageWindowTest, MenuListsTheFilesInNameOrderAndSwitchesBetweenThem)
{
    // Written in reverse alphabetical order, so that a menu in order of creation would fail. The
    // underscore in the next name has to show as a space, and readme.txt must not become an item.
    writeLanguage("Zulu.lng", "[Language]\r\nfile=Ifayela\r\n");
    writeLanguage("Simplified_Chinese.lng", "[Language]\r\nfile=\xe6\x96\x87\xe4\xbb\xb6\r\n");
    writeLanguage("Basque.lng", "[Language]\r\nfile=Fitxategia\r\n");
    writeLanguage("readme.txt", "not a language");
    start();
    EXPECT_EQ(languageItems(),
              (Items{{"English", true}, {"Basque", false}, {"Simplified Chinese", false}, {"Zulu", false}}));

    choose("Simplified Chinese");
    EXPECT_EQ(caption(form->File1), QString::fromUtf8("\xe6\x96\x87\xe4\xbb\xb6"));
    EXPECT_EQ(languageItems(),
              (Items{{"English", false}, {"Basque", false}, {"Simplified Chinese", true}, {"Zulu", false}}));
    // Positions count from 0 and include the built-in "English": English 0, Basque 1, Simplified
    // Chinese 2, Zulu 3.
    EXPECT_EQ(form->currentLanguageIndex(), 2);
    EXPECT_EQ(form->currentLanguageName(), "Simplified Chinese");

    // Choosing the checked item again keeps it checked.
    choose("Simplified Chinese");
    EXPECT_TRUE(languageItems()[2].checked);

    // A file deleted after the menu was built: the defaults, the item still checked.
    ASSERT_TRUE(QFile::remove(path("lang/Zulu.lng")));
    choose("Zulu");
    EXPECT_EQ(caption(form->File1), "File");
    EXPECT_EQ(languageItems(),
              (Items{{"English", false}, {"Basque", false}, {"Simplified Chinese", false}, {"Zulu", true}}));
    EXPECT_EQ(form->currentLanguageIndex(), 3);

    choose("English");
    EXPECT_EQ(caption(form->File1), "File");
    EXPECT_EQ(languageItems(),
              (Items{{"English", true}, {"Basque", false}, {"Simplified Chinese", false}, {"Zulu", false}}));
    EXPECT_EQ(form->currentLanguageIndex(), 0);
    EXPECT_EQ(form->currentLanguageName(), "English");

    // A later activation does not list the files again.
    onNextModal<QDialog>([](QDialog* box) { box->reject(); });
    form->About1->trigger();
    press(Qt::Key_Escape);
    // "English" and three files make 4. Zulu.lng has been deleted by now, so a second listing
    // would give 3.
    EXPECT_EQ(languageItems().size(), 4u);
}

TEST_F(LanguageWindowTest, EnglishFileOverridesTheBuiltInTextsAndTheLastMatchingItemCounts)
{
    writeLanguage("English.lng", "[Language]\r\nfile=Archive\r\n");
    start();
    form->English1->trigger();
    EXPECT_EQ(caption(form->File1), "Archive");
    EXPECT_EQ(languageItems(), (Items{{"English", true}, {"English", true}}));
    // Checking goes by caption, so both items are marked; the position is that of the last match,
    // 1 for the file's item, although the built-in item at 0 was triggered.
    EXPECT_EQ(form->currentLanguageIndex(), 1);
}

TEST_F(LanguageWindowTest, SavedLanguageAppliesAtStartWithItsItemChecked)
{
    struct Case {
        const char* settings;
        const char* fileCaption;
        std::vector<bool> checked; // English, Dutch, German
        // Expected to equal the saved ID, even one with no item. Texts follow the saved name while
        // the check mark follows the position: ID=7 with Current=German shows "Datei" but checks
        // none of the three items.
        int index;
    } cases[] = {
        {"ID=2\r\nCurrent=German\r\n", "Datei", {false, false, true}, 2},
        {"ID=0\r\nCurrent=English\r\n", "File", {true, false, false}, 0},
        // First run: no language saved; the defaults, "English" checked.
        {"", "File", {true, false, false}, 0},
        // Files removed since: the saved position lies beyond the last item.
        {"ID=7\r\nCurrent=German\r\n", "Datei", {false, false, false}, 7},
        // A name leading out of the language folder is an unknown language.
        {"ID=0\r\nCurrent=../planted\r\n", "File", {true, false, false}, 0},
    };
    installShippedLanguage("German.lng");
    installShippedLanguage("Dutch.lng");
    // Lies one level above `lang`, exactly where "lang/../planted.lng" would lead. If the saved
    // name were simply joined to the folder, the File menu would read "Planted".
    writeFile("planted.lng", "[Language]\r\nfile=Planted\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        startWithSettings(c.settings);
        EXPECT_EQ(caption(form->File1), c.fileCaption);
        std::vector<bool> checked;
        for (const Item& item : languageItems())
            checked.push_back(item.checked);
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(form->currentLanguageIndex(), c.index);
        // Ends this window before the next case rewrites settings.cfg and starts another one.
        form.reset();
    }
}

TEST_F(LanguageWindowTest, NameMatchingNoItemUnchecksAllAndKeepsThePosition)
{
    installShippedLanguage("German.lng");
    start();
    choose("German");
    // The position has to differ from 0 here; otherwise the check below could not tell a kept
    // position from one reset to "English".
    ASSERT_EQ(form->currentLanguageIndex(), 1);
    // Called directly, as no menu item carries this name and choose() would fail. The name is
    // taken over and the texts fall back to the defaults, while the position stays at 1.
    form->langtolang("Klingon");
    EXPECT_EQ(languageItems(), (Items{{"English", false}, {"German", false}}));
    EXPECT_EQ(form->currentLanguageIndex(), 1);
    EXPECT_EQ(form->currentLanguageName(), "Klingon");
    EXPECT_EQ(caption(form->File1), "File");
}

TEST_F(LanguageWindowTest, MessagesAndFiltersSpeakTheAppliedLanguage)
{
    installShippedLanguage("German.lng");
    start();
    choose("German");
    QString empty = writeFile("empty.csv", "");
    QString firstFilter;
    onNextModal<QFileDialog>([&](QFileDialog* dialog) {
        firstFilter = dialog->nameFilters().value(0);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(empty);
        // accept() is protected in QFileDialog but public in QDialog. The cast only gets past the
        // access check; the call is virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    auto seen = answerNextMessageBox();
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(firstFilter, "CSV-Dateien [automatische Erkennung] (*.csv *.tsv *.tab *.txt)");
    EXPECT_TRUE(seen->shown);
    // The literal is split after \xa4 because a hex escape takes in every hex digit that follows,
    // and the "d" of "digt" is one.
    EXPECT_EQ(seen->text, QString::fromUtf8("Diese Datei ist leer oder besch\xc3\xa4"
                                            "digt!"));
    EXPECT_EQ(seen->caption, "Warnung");
    EXPECT_EQ(form->searchEngineEditorCaption(), "Tabrix - Suchmaschinen");
}

namespace {
// The captions of the buttons of the next file dialog, which is then
// cancelled, less the accelerator mark Qt gives its accept button.
std::shared_ptr<QStringList> buttonsOfNextFileDialog()
{
    // Shared with the handler, which fills the list only when the dialog opens, after this
    // function has returned. Until then the caller holds an empty list.
    auto captions = std::make_shared<QStringList>();
    onNextModal<QFileDialog>([captions](QFileDialog* dialog) {
        for (QPushButton* button : dialog->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
            captions->append(withoutAmpersands(button->text()));
        dialog->reject();
    });
    return captions;
}

QStringList findDialogTexts(const TForm1& form)
{
    auto* dialog = form.findChild<FindDialog*>();
    // Accelerator marks stay in, unlike in caption(), so the tests also check which letter each
    // language underlines.
    return {dialog->windowTitle(), dialog->findChild<QLabel*>()->text(), dialog->matchCaseBox()->text(),
            dialog->findNextButton()->text(), dialog->cancelButton()->text()};
}

// A character as `font` draws it, on white.
QImage drawn(const QFont& font, char32_t character)
{
    QImage image(64, 64, QImage::Format_RGB32);
    // A new QImage holds undefined pixels; without the fill, two drawings of the same glyph could
    // differ and the comparison with the missing-glyph box would mean nothing.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, QString::fromUcs4(&character, 1));
    return image;
}

// Every character of every menu caption, menu titles included.
QString menuCharacters(const QMenuBar* bar)
{
    QString all;
    // The search is recursive, so submenus are included. A submenu's title also appears as the
    // text of its action in the parent menu, so some characters come twice.
    for (const QMenu* menu : bar->findChildren<QMenu*>()) {
        all += menu->title();
        for (const QAction* action : menu->actions())
            all += action->text();
    }
    return all;
}
} // namespace

TEST_F(LanguageWindowTest, EveryWindowTakesEachLanguageOnceBeforeTheChoiceReturns)
{
    // German brings Qt's translation and English takes it away, each
    // swap queuing events of Qt's own.
    struct Step {
        const char* language;
        const char* file;
        const char* find;
        const char* editor;
    } steps[] = {
        {"German", "Datei", "Suchen", "Tabrix - Suchmaschinen"},
        {"English", "File", "Find", "Tabrix - Search Engines"},
    };
    installShippedLanguage("German.lng");
    start();
    press(Qt::Key_F3); // the find dialog
    auto* dialog = form->findChild<FindDialog*>();
    ASSERT_TRUE(dialog);
    LanguageChanges window(form.get()), find(dialog), editor(form->Form2);
    int taken = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.language);
        choose(s.language);
        ++taken;
        // These three checks come before processEvents() on purpose: a window that took its texts
        // from a queued event would still show the old language here.
        EXPECT_EQ(caption(form->File1), s.file);
        EXPECT_EQ(dialog->windowTitle(), s.find);
        EXPECT_EQ(form->Form2->windowTitle(), s.editor);
        QCoreApplication::processEvents();
        // Checked after the queue has run, so a late second event would show. Each window stands
        // at 1 after German and at 2 after English.
        EXPECT_EQ(window.count, taken);
        EXPECT_EQ(find.count, taken);
        EXPECT_EQ(editor.count, taken);
    }
}

TEST_F(LanguageWindowTest, StandardDialogsAndOurDialogsSpeakTheChosenLanguage)
{
    installShippedLanguage("German.lng");
    start();
    press(Qt::Key_F3); // the find dialog, English
    const QStringList english = {"Find", "Fi&nd what:", "Match &case", "&Find Next", "Cancel"};
    EXPECT_EQ(findDialogTexts(*form), english);

    choose("German");
    auto buttons = buttonsOfNextFileDialog();
    press(Qt::Key_O, Qt::ControlModifier);
    // Compared without order, since the button box arranges its buttons to suit the platform's
    // style.
    EXPECT_THAT(*buttons,
                testing::UnorderedElementsAre(QStringLiteral("Öffnen"), QStringLiteral("Abbrechen")));
    QCoreApplication::processEvents();
    EXPECT_EQ(findDialogTexts(*form),
              QStringList({"Suchen", "Suchen &nach:", "&Groß-/Kleinschreibung beachten", "&Weitersuchen",
                           "Abbrechen"}));

    choose("English");
    buttons = buttonsOfNextFileDialog();
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_THAT(*buttons, testing::UnorderedElementsAre(QStringLiteral("Open"), QStringLiteral("Cancel")));
    QCoreApplication::processEvents();
    // The same list as at the start, so the round trip through German must leave no German text
    // behind in the open dialog.
    EXPECT_EQ(findDialogTexts(*form), english);
}

TEST_F(LanguageWindowTest, ChineseAndJapaneseMenusShowRealGlyphs)
{
    installShippedLanguage("Simplified_Chinese.lng");
    installShippedLanguage("Japanese.lng");
    start();
    const QFont font = form->menuBar()->font();
    // U+0378 is unassigned: what the font draws for it is the missing-glyph box.
    const QImage missing = drawn(font, 0x0378);
    for (const char* language : {"Simplified Chinese", "Japanese"}) {
        choose(QString::fromLatin1(language));
        const QString characters = menuCharacters(form->menuBar());
        int checked = 0;
        // Goes by whole code points; stepping through the QString itself would split characters
        // beyond U+FFFF into surrogate halves.
        for (char32_t c : characters.toUcs4()) {
            if (c < 0x2E80) // the scripts of the Latin font
                continue;
            ++checked;
            EXPECT_TRUE(QFontMetrics(font).inFontUcs4(c)) << language << " U+" << std::hex << unsigned(c);
            // Complements the check above: that one asks the font whether it has the character,
            // this one looks at the pixels that come out.
            EXPECT_NE(drawn(font, c), missing) << language << " U+" << std::hex << unsigned(c);
        }
        // Keeps the test from passing on nothing. If the language did not load, the menus would
        // stay English, every character would be skipped and no glyph would be checked.
        EXPECT_GT(checked, 20) << language;
    }
}
