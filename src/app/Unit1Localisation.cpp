#include "Unit1.h"

#include "DialogLanguage.h"
#include "LanguageFile.h"
#include "MessageBoxes.h"
#include "ProgramFolder.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {
// A tool button's hint is both its tooltip and the name a screen reader says.
void setHint(QToolButton* button, const QString& hint)
{
    button->setToolTip(hint);
    button->setAccessibleName(hint);
}
} // namespace

void TForm1::connectLocalisation() { connect(English1, &QAction::triggered, this, &TForm1::English1Click); }

// Never fails: a missing folder, file, section or key gives the English text
// of what it would have supplied, and nothing is shown.
void TForm1::langtolang(const QString& name)
{
    texts_ = readLanguageFile(languageFile(name));
    applyDialogLanguage(name, texts_);

    struct Receiver {
        TextKey key;
        QAction* item;       // its caption, or none
        QToolButton* button; // its hint, or none
    };
    const Receiver receivers[] = {
        {TextKey::File, File1->menuAction(), nullptr},
        {TextKey::New, New1, ToolButton1},
        {TextKey::Open, Open1, ToolButton2},
        {TextKey::Save, Save1, ToolButton3},
        {TextKey::SaveAs, Saveas1, ToolButton16},
        {TextKey::Export, Export1, ToolButton5},
        {TextKey::Screenshot, Screenshot1, ToolButton17},
        {TextKey::Print, Print1, ToolButton4},
        {TextKey::Exit, Exit1, nullptr},
        {TextKey::Edit, Edit1->menuAction(), nullptr},
        {TextKey::Copy, Copy1, ToolButton6},
        {TextKey::Paste, Paste1, ToolButton7},
        {TextKey::Rows, Rows1->menuAction(), nullptr},
        {TextKey::Cols, cols1->menuAction(), nullptr},
        {TextKey::Add, Add1, nullptr},
        {TextKey::Remove, Remove1, nullptr},
        {TextKey::DeleteSelected, DeleteSelected1, ToolButton15},
        {TextKey::Sort, sort, nullptr},
        {TextKey::Search, Search1->menuAction(), ToolButton9},
        {TextKey::Find, Find1, nullptr},
        {TextKey::SearchOnline, Searchonline1, ToolButton14},
        {TextKey::View, View1->menuAction(), nullptr},
        {TextKey::Toolbar, oolbar1, nullptr},
        {TextKey::Statusbar, Statusbar2, nullptr},
        {TextKey::AlwaysOnTop, aotop, nullptr},
        {TextKey::Language, Language1->menuAction(), nullptr},
        {TextKey::Settings, Settings1->menuAction(), nullptr},
        {TextKey::Autoresize, Autoresize1, nullptr},
        {TextKey::Label, Label1, nullptr},
        {TextKey::Colors, Colors1->menuAction(), nullptr},
        {TextKey::Line1, Line11, nullptr},
        {TextKey::Line2, Line21, nullptr},
        {TextKey::Font, Font1, nullptr},
        {TextKey::Default, Deafult1, nullptr},
        {TextKey::SaveExit, saveexit, nullptr},
        {TextKey::Help, Help1->menuAction(), nullptr},
        {TextKey::About, About1, nullptr},
        {TextKey::Homepage, Homepage1, nullptr},
        {TextKey::Email, Email1, nullptr},
        {TextKey::CheckVersion, Checkversion1, nullptr},
        {TextKey::Donate, Donate1->menuAction(), nullptr},
        {TextKey::SearchEngines, SearchEngines1, nullptr},
        {TextKey::StartupUpdate, CheckUpdatetoStart1, nullptr},
    };
    for (const Receiver& r : receivers) {
        if (r.item)
            r.item->setText(texts_[r.key]);
        if (r.button)
            setHint(r.button, texts_[r.key]);
    }
    // Texts taken from a caption just set: the columns submenu repeats the
    // rows submenu's items, and the Sort button is hinted with its menu item.
    Add2->setText(Add1->text());
    Remove2->setText(Remove1->text());
    setHint(ToolButton18, sort->text());
    ranslators1->setText(texts_[TextKey::Translators]);

    // When several items match, the last one's position is kept; when none
    // does, the position stays as it was.
    const QList<QAction*> items = Language1->actions();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool chosen = withoutAmpersands(items[i]->text()) == name;
        items[i]->setChecked(chosen);
        if (chosen)
            currentLanguageIndex_ = static_cast<int>(i);
    }
    currentLanguageName_ = name;
    emit languageApplied();
}

QString TForm1::searchEngineEditorCaption() const
{
    return QStringLiteral("Tabrix - ") + withoutAmpersands(SearchEngines1->text());
}

// Runs once, at the first activation: the saved language was applied before,
// while the menu held only "English", so the saved position is checked here.
void TForm1::buildLanguageMenu()
{
    for (const QString& language : languageNames()) {
        QAction* item = Language1->addAction(language);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { menuitemsclick(item); });
    }
    // A position beyond the last item (language files removed since it was
    // saved) checks nothing.
    const QList<QAction*> items = Language1->actions();
    if (currentLanguageIndex_ >= 0 && currentLanguageIndex_ < items.size())
        items[currentLanguageIndex_]->setChecked(true);
}

void TForm1::menuitemsclick(QAction* item)
{
    langtolang(withoutAmpersands(item->text()));
    item->setChecked(true);
}

void TForm1::English1Click() { langtolang(QStringLiteral("English")); }
