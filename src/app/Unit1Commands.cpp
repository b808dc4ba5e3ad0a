// The main window's commands. A command is one row in the menu table where
// it stands, plus its handler: a `void NameClick()` among the public slots of
// Unit1.h, defined in its subsystem's Unit1<Subsystem>.cpp. Its caption, a
// `TextKey`, is a row of InterfaceTexts.def like any other text. The row
// says all the rest, each field only when the command has it and in this
// order:
//
//   {.item = COMPONENT(Name1),               the QAction* member it fills, or
//                                            {.name = "Name1"} when no code needs it
//    .caption = TextKey::Name,               or a fixed "text"
//    .picture = Picture::Sort,
//    .shortcut = Qt::CTRL | Qt::Key_N,
//    .otherShortcut = ...,                   a second key for the same command
//    .keys = Keys::Grid,                     its keys act in the grid only
//    .check = Check::Off,                    a check mark, and its state at start
//    .editor = CellEditor::Close,            what the cell edited in place gets first
//    .step = TableCommand::Sort,             the history step it takes, named by
//    .stepCaption = TextKey::...,            its caption unless this says otherwise
//    .gridMenu = 1,                          its group in the grid's context menu
//    .button = COMPONENT(ToolButton1),       its tool button, placed in ToolBarLayout
//    .hint = TextKey::...,                   the button's hint unless its caption
//    .buttonMenu = &EngineMenu,              the menu of the button's arrow
//    .handler = &TForm1::Name1Click},
//
// A submenu is a row with `.menu` and its `.entries`; a submenu made from
// data (encodings, languages) names the `.filler` that adds its items and
// when it runs. The menus, the tool bar, the grid's context menu, the
// shortcuts, the texts a language change replaces, the undo captions and the
// connections to the handlers are all built from these rows; nothing adds
// itself to a menu elsewhere.

#include "Unit1.h"

#include "MenuAccelerators.h"
#include "Pictures.h"
#include "StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <optional>
#include <span>
#include <utility>

namespace {
using Handler = void (TForm1::*)();
using CellEditor = TForm1::CellEditor;

// A component: the TForm1 member it fills, if any, and its name, which is
// also its object name (tests and code find it by either).
template <class T>
struct Component {
    T* TForm1::*member = nullptr;
    const char* name = nullptr;
};
// clang-format off
#define COMPONENT(name) {&TForm1::name, #name}
// clang-format on

// A caption: an interface text, or a text that no language file changes.
struct Caption {
    Caption() = default;
    Caption(TextKey key) : key(key) {}
    Caption(const char* fixed) : fixed(fixed) {}
    std::optional<TextKey> key;
    const char* fixed = nullptr;
};

// A checkable item's handler decides the mark itself; its state at start.
enum class Check { None, Off, On };

// Where a command's keys act: anywhere in the window, also while a cell is
// edited in place, or in the grid alone, so that the editor keeps the key.
enum class Keys { Window, Grid };

// When a submenu's filler adds its items: as the menus are made, or at the
// window's first activation (the lists it reads may be set up by then).
enum class Fill { AtStart, FirstActivation };

struct Entry {
    Component<QAction> item{};
    Component<QMenu> menu{};
    Caption caption{};
    std::optional<Picture> picture{};
    QKeySequence shortcut{};
    QKeySequence otherShortcut{};
    Keys keys = Keys::Window;
    Check check = Check::None;
    CellEditor editor = CellEditor::Leave;
    std::optional<TableCommand> step{};
    std::optional<TextKey> stepCaption{};
    int gridMenu = 0;
    Component<QToolButton> button{};
    std::optional<TextKey> hint{};
    // The menu of the button's drop-down arrow.
    const Entry* buttonMenu = nullptr;
    Handler handler = nullptr;
    std::span<const Entry> entries{};
    Handler filler = nullptr;
    Fill fill = Fill::AtStart;
};

const Entry separator{};

// clang-format off
// Submenus stand before the menus that hold them.

// The files themselves come before these, listed again each time the menu
// opens (showRecentFiles).
const Entry RecentFilesMenu[] = {
    separator,
    {.item = COMPONENT(RemoveMissingFiles1), .caption = TextKey::RemoveMissingFiles,
     .handler = &TForm1::RemoveMissingFiles1Click},
    {.item = COMPONENT(ClearRecentFiles1), .caption = TextKey::ClearRecentFiles, .handler = &TForm1::ClearRecentFiles1Click},
};

const Entry FileMenu[] = {
    {.item = COMPONENT(New1), .caption = TextKey::New, .picture = Picture::New, .shortcut = Qt::CTRL | Qt::Key_N,
     .button = COMPONENT(ToolButton1), .handler = &TForm1::Close1Click},
    {.item = COMPONENT(Open1), .caption = TextKey::Open, .picture = Picture::Open, .shortcut = Qt::CTRL | Qt::Key_O,
     .button = COMPONENT(ToolButton2), .handler = &TForm1::Open1Click},
    {.item = COMPONENT(OpenWithOptions1), .caption = TextKey::OpenWithOptions, .shortcut = Qt::CTRL | Qt::SHIFT | Qt::Key_O,
     .handler = &TForm1::OpenWithOptions1Click},
    {.menu = COMPONENT(RecentFiles1), .caption = TextKey::RecentFiles, .entries = RecentFilesMenu,
     .filler = &TForm1::showRecentFiles},
    separator,
    // What the editor shows is what is saved: a text the encoding cannot
    // hold, which typing left out of the cell, asks its question first.
    {.item = COMPONENT(Save1), .caption = TextKey::Save, .picture = Picture::Save, .shortcut = Qt::CTRL | Qt::Key_S,
     .editor = CellEditor::Commit, .button = COMPONENT(ToolButton3), .handler = &TForm1::Save1Click},
    {.item = COMPONENT(Saveas1), .caption = TextKey::SaveAs, .picture = Picture::SaveAs,
     .editor = CellEditor::Commit, .button = COMPONENT(ToolButton16), .handler = &TForm1::Saveas1Click},
    {.menu = COMPONENT(ReopenEncoding1), .caption = TextKey::ReopenEncoding, .filler = &TForm1::fillEncodingMenu},
    {.menu = COMPONENT(ReopenSeparator1), .caption = TextKey::ReopenSeparator, .filler = &TForm1::fillSeparatorMenu},
    {.item = COMPONENT(Export1), .caption = TextKey::Export, .picture = Picture::Export, .shortcut = Qt::CTRL | Qt::Key_E,
     .button = COMPONENT(ToolButton5), .handler = &TForm1::Export1Click},
    {.item = COMPONENT(Screenshot1), .caption = TextKey::Screenshot, .picture = Picture::Screenshot, .shortcut = Qt::Key_F9,
     .button = COMPONENT(ToolButton17), .handler = &TForm1::Screenshot1Click},
    separator,
    {.item = COMPONENT(Print1), .caption = TextKey::Print, .picture = Picture::Print, .shortcut = Qt::CTRL | Qt::Key_P,
     .button = COMPONENT(ToolButton4), .handler = &TForm1::Print1Click},
    separator,
    {.item = COMPONENT(Exit1), .caption = TextKey::Exit, .handler = &TForm1::Exit1Click},
};

// "Vertical" (Rows1) adds and removes columns, and "Horizontal" (cols1) rows:
// the names and captions are the form's own, kept as they are. Text typed
// into a cell about to be hidden is kept with it.
const Entry RowsMenu[] = {
    {.item = COMPONENT(Add1), .caption = TextKey::Add, .picture = Picture::Add, .shortcut = Qt::CTRL | Qt::Key_Insert,
     .step = TableCommand::AddColumn, .handler = &TForm1::Add1Click},
    {.item = COMPONENT(Remove1), .caption = TextKey::Remove, .picture = Picture::Remove, .shortcut = Qt::CTRL | Qt::Key_Delete,
     .editor = CellEditor::Commit, .step = TableCommand::RemoveColumn, .handler = &TForm1::Remove1Click},
};
const Entry ColsMenu[] = {
    {.item = COMPONENT(Add2), .caption = TextKey::Add, .picture = Picture::Add, .shortcut = Qt::SHIFT | Qt::Key_Insert,
     .step = TableCommand::AddRow, .handler = &TForm1::Add2Click},
    {.item = COMPONENT(Remove2), .caption = TextKey::Remove, .picture = Picture::Remove, .shortcut = Qt::SHIFT | Qt::Key_Delete,
     .editor = CellEditor::Commit, .step = TableCommand::RemoveRow, .handler = &TForm1::Remove2Click},
};
const Entry EditMenu[] = {
    // Their captions name the step they take back or again (showHistory);
    // the edit in place ends first, so that it is the step undone.
    {.item = COMPONENT(Undo1), .caption = TextKey::Undo, .picture = Picture::Undo, .shortcut = Qt::CTRL | Qt::Key_Z,
     .editor = CellEditor::Close, .button = COMPONENT(ToolButton19), .handler = &TForm1::Undo1Click},
    // Also the other key that editors use for it.
    {.item = COMPONENT(Redo1), .caption = TextKey::Redo, .picture = Picture::Redo, .shortcut = Qt::CTRL | Qt::Key_Y,
     .otherShortcut = Qt::CTRL | Qt::SHIFT | Qt::Key_Z, .editor = CellEditor::Close, .button = COMPONENT(ToolButton20),
     .handler = &TForm1::Redo1Click},
    separator,
    // Blocks of cells (Unit1Blocks.cpp); Delete (Clear) acts in the grid
    // only, so that it still deletes characters in the editor.
    {.item = COMPONENT(Cut1), .caption = TextKey::Cut, .shortcut = Qt::CTRL | Qt::Key_X,
     .editor = CellEditor::Close, .step = TableCommand::Cut, .gridMenu = 1, .handler = &TForm1::Cut1Click},
    {.item = COMPONENT(Copy1), .caption = TextKey::Copy, .picture = Picture::Copy, .shortcut = Qt::CTRL | Qt::Key_C,
     .editor = CellEditor::Commit, .gridMenu = 1, .button = COMPONENT(ToolButton6), .handler = &TForm1::Copy1Click},
    {.item = COMPONENT(Paste1), .caption = TextKey::Paste, .picture = Picture::Paste, .shortcut = Qt::CTRL | Qt::Key_V,
     .step = TableCommand::Paste, .gridMenu = 1, .button = COMPONENT(ToolButton7), .handler = &TForm1::Paste1Click},
    {.item = COMPONENT(Clear1), .caption = TextKey::Clear, .shortcut = Qt::Key_Delete, .keys = Keys::Grid,
     .editor = CellEditor::Close, .step = TableCommand::Clear, .gridMenu = 1, .handler = &TForm1::Clear1Click},
    // Ctrl+A is Always On Top.
    {.item = COMPONENT(SelectAll1), .caption = TextKey::SelectAll, .shortcut = Qt::CTRL | Qt::SHIFT | Qt::Key_A,
     .editor = CellEditor::Close, .handler = &TForm1::SelectAll1Click},
    separator,
    {.menu = COMPONENT(Rows1), .caption = TextKey::Rows, .entries = RowsMenu},
    {.menu = COMPONENT(cols1), .caption = TextKey::Cols, .entries = ColsMenu},
    {.item = COMPONENT(DeleteSelected1), .caption = TextKey::DeleteSelected, .picture = Picture::DeleteSelected,
     .step = TableCommand::DeleteRow, .button = COMPONENT(ToolButton15), .handler = &TForm1::DeleteSelected1Click},
    separator,
    // Rows and columns anywhere (Unit1Blocks.cpp).
    {.item = COMPONENT(InsertRowAbove1), .caption = TextKey::InsertRowAbove, .editor = CellEditor::Close,
     .step = TableCommand::InsertRows, .stepCaption = TextKey::InsertRows, .gridMenu = 2, .handler = &TForm1::InsertRowAbove1Click},
    {.item = COMPONENT(InsertRowBelow1), .caption = TextKey::InsertRowBelow, .editor = CellEditor::Close,
     .step = TableCommand::InsertRows, .stepCaption = TextKey::InsertRows, .gridMenu = 2, .handler = &TForm1::InsertRowBelow1Click},
    {.item = COMPONENT(InsertColumnLeft1), .caption = TextKey::InsertColumnLeft, .editor = CellEditor::Close,
     .step = TableCommand::InsertColumns, .stepCaption = TextKey::InsertColumns, .gridMenu = 2, .handler = &TForm1::InsertColumnLeft1Click},
    {.item = COMPONENT(InsertColumnRight1), .caption = TextKey::InsertColumnRight, .editor = CellEditor::Close,
     .step = TableCommand::InsertColumns, .stepCaption = TextKey::InsertColumns, .gridMenu = 2, .handler = &TForm1::InsertColumnRight1Click},
    {.item = COMPONENT(DeleteRows1), .caption = TextKey::DeleteRows, .editor = CellEditor::Close,
     .step = TableCommand::DeleteRows, .gridMenu = 3, .handler = &TForm1::DeleteRows1Click},
    {.item = COMPONENT(DeleteColumns1), .caption = TextKey::DeleteColumns, .editor = CellEditor::Close,
     .step = TableCommand::DeleteColumns, .gridMenu = 3, .handler = &TForm1::DeleteColumns1Click},
    separator,
    {.item = COMPONENT(sort), .caption = TextKey::Sort, .picture = Picture::Sort, .editor = CellEditor::Commit,
     .step = TableCommand::Sort, .button = COMPONENT(ToolButton18), .handler = &TForm1::sortClick},
    {.item = COMPONENT(SortDescending1), .caption = TextKey::SortDescending, .editor = CellEditor::Commit,
     .step = TableCommand::SortDescending, .handler = &TForm1::SortDescending1Click},
    {.item = COMPONENT(NumbersByValue1), .caption = TextKey::NumbersByValue, .check = Check::Off,
     .handler = &TForm1::NumbersByValue1Click},
    {.item = COMPONENT(SortRows1), .caption = TextKey::SortRows, .editor = CellEditor::Commit,
     .step = TableCommand::SortByColumns, .stepCaption = TextKey::SortByColumns, .handler = &TForm1::SortRows1Click},
};

// The engines of search.egs, under the Search Online button's arrow.
const Entry EngineMenu{.menu = COMPONENT(PopupMenu1), .filler = &TForm1::buildEngineMenu, .fill = Fill::FirstActivation};

const Entry SearchMenu[] = {
    // The Find button is hinted with the Search menu's caption.
    {.item = COMPONENT(Find1), .caption = TextKey::Find, .picture = Picture::Find, .shortcut = Qt::CTRL | Qt::Key_F,
     .button = COMPONENT(ToolButton9), .hint = TextKey::Search, .handler = &TForm1::Find1Click},
    {.item = COMPONENT(FindNext1), .caption = TextKey::FindNext, .shortcut = Qt::Key_F3,
     .editor = CellEditor::Commit, .handler = &TForm1::FindNext1Click},
    {.item = COMPONENT(FindPrevious1), .caption = TextKey::FindPrevious, .shortcut = Qt::SHIFT | Qt::Key_F3,
     .editor = CellEditor::Commit, .handler = &TForm1::FindPrevious1Click},
    {.item = COMPONENT(Replace1), .caption = TextKey::Replace, .shortcut = Qt::CTRL | Qt::Key_H,
     .step = TableCommand::Replace, .handler = &TForm1::Replace1Click},
    {.item = COMPONENT(Searchonline1), .caption = TextKey::SearchOnline, .picture = Picture::SearchOnline,
     .shortcut = Qt::CTRL | Qt::Key_I, .button = COMPONENT(ToolButton14), .buttonMenu = &EngineMenu,
     .handler = &TForm1::Searchonline1Click},
};

// Filtering rows (Unit1Filter.cpp): a filter change is no step of the history.
const Entry FilterMenu[] = {
    {.item = COMPONENT(FilterBySelectedValue1), .caption = TextKey::FilterBySelectedValue, .shortcut = Qt::Key_F8,
     .editor = CellEditor::Commit, .handler = &TForm1::FilterBySelectedValue1Click},
    {.item = COMPONENT(AddSelectedValueToFilter1), .caption = TextKey::AddSelectedValueToFilter,
     .shortcut = Qt::SHIFT | Qt::Key_F8, .editor = CellEditor::Commit, .handler = &TForm1::AddSelectedValueToFilter1Click},
    separator,
    {.item = COMPONENT(FilterColumn1), .caption = TextKey::FilterColumn, .shortcut = Qt::CTRL | Qt::Key_F8,
     .editor = CellEditor::Commit, .handler = &TForm1::FilterColumn1Click},
    // Alt+Down opens a spreadsheet's list of a column's values too.
    {.item = COMPONENT(ColumnValues1), .caption = TextKey::ColumnValues, .shortcut = Qt::ALT | Qt::Key_Down,
     .editor = CellEditor::Commit, .handler = &TForm1::ColumnValues1Click},
    separator,
    {.item = COMPONENT(ClearFilter1), .caption = TextKey::ClearFilter, .shortcut = Qt::CTRL | Qt::SHIFT | Qt::Key_F8,
     .editor = CellEditor::Close, .handler = &TForm1::ClearFilter1Click},
};

const Entry ViewMenu[] = {
    // "oolbar1" is the form's name for the Toolbar item, its "T" lost; kept.
    {.item = COMPONENT(oolbar1), .caption = TextKey::Toolbar, .shortcut = Qt::Key_F4, .check = Check::On,
     .handler = &TForm1::oolbar1Click},
    {.item = COMPONENT(Statusbar2), .caption = TextKey::Statusbar, .shortcut = Qt::Key_F5, .check = Check::On,
     .handler = &TForm1::Statusbar2Click},
    {.item = COMPONENT(aotop), .caption = TextKey::AlwaysOnTop, .shortcut = Qt::CTRL | Qt::Key_A, .check = Check::Off,
     .handler = &TForm1::aotopClick},
    {.item = COMPONENT(RowNumbers1), .caption = TextKey::RowNumbers, .check = Check::Off, .handler = &TForm1::RowNumbers1Click},
    {.item = COMPONENT(ColumnNames1), .caption = TextKey::ColumnNames, .check = Check::Off, .handler = &TForm1::ColumnNames1Click},
};

// The language files' items follow "English" (buildLanguageMenu).
const Entry LanguageMenu[] = {
    {.item = COMPONENT(English1), .caption = "English", .check = Check::On, .handler = &TForm1::English1Click},
};

const Entry ColorsMenu[] = {
    {.item = COMPONENT(Line11), .caption = TextKey::Line1, .handler = &TForm1::Line11Click},
    {.item = COMPONENT(Line21), .caption = TextKey::Line2, .handler = &TForm1::Line21Click},
    {.item = COMPONENT(Font1), .caption = TextKey::Font, .handler = &TForm1::Font1Click},
    separator,
    // "Deafult1", misspelt, is the form's name for the Default item; kept.
    {.item = COMPONENT(Deafult1), .caption = TextKey::Default, .handler = &TForm1::Deafult1Click},
};
const Entry SettingsMenu[] = {
    {.item = COMPONENT(Autoresize1), .caption = TextKey::Autoresize, .shortcut = Qt::Key_F6, .check = Check::Off,
     .handler = &TForm1::Autoresize1Click},
    {.item = COMPONENT(Label1), .caption = TextKey::Label, .shortcut = Qt::Key_F7, .check = Check::Off,
     .step = TableCommand::LabelRow, .handler = &TForm1::Label1Click},
    {.menu = COMPONENT(Colors1), .caption = TextKey::Colors, .entries = ColorsMenu},
    {.menu = COMPONENT(LineBreaks1), .caption = TextKey::LineBreaks, .filler = &TForm1::fillLineBreakMenu},
    {.item = COMPONENT(CheckUpdatetoStart1), .caption = TextKey::StartupUpdate, .check = Check::On,
     .handler = &TForm1::CheckUpdatetoStart1Click},
    {.item = COMPONENT(RecoveryJournal1), .caption = TextKey::RecoveryJournal, .check = Check::On,
     .handler = &TForm1::RecoveryJournal1Click},
    {.item = COMPONENT(saveexit), .caption = TextKey::SaveExit, .check = Check::On, .handler = &TForm1::saveexitClick},
    {.item = COMPONENT(ReloadChanged1), .caption = TextKey::ReloadChanged, .check = Check::Off,
     .handler = &TForm1::ReloadChanged1Click},
    {.item = COMPONENT(SearchEngines1), .caption = TextKey::SearchEngines, .handler = &TForm1::SearchEngines1Click},
};

const Entry DonateMenu[] = {
    {.item = COMPONENT(PayPal1), .caption = "PayPal", .picture = Picture::PayPal, .handler = &TForm1::PayPal1Click},
    {.item = COMPONENT(Flattr1), .caption = "Flattr", .picture = Picture::Flattr, .handler = &TForm1::Flattr1Click},
};
const Entry HelpMenu[] = {
    {.item = COMPONENT(About1), .caption = TextKey::About, .picture = Picture::About, .handler = &TForm1::About1Click},
    // "ranslators1" is the form's name for the Translators item, its "T" lost; kept.
    {.item = COMPONENT(ranslators1), .caption = TextKey::Translators, .picture = Picture::Translators,
     .handler = &TForm1::ranslators1Click},
    separator,
    {.item = COMPONENT(Homepage1), .caption = TextKey::Homepage, .picture = Picture::Homepage, .handler = &TForm1::Homepage1Click},
    {.item = COMPONENT(Email1), .caption = TextKey::Email, .picture = Picture::Email, .handler = &TForm1::Email1Click},
    {.menu = COMPONENT(Donate1), .caption = TextKey::Donate, .picture = Picture::Donate, .entries = DonateMenu},
    separator,
    {.item = COMPONENT(Checkversion1), .caption = TextKey::CheckVersion, .picture = Picture::CheckVersion,
     .handler = &TForm1::Checkversion1Click},
};

const Entry MainMenu[] = {
    {.menu = COMPONENT(File1), .caption = TextKey::File, .entries = FileMenu},
    {.menu = COMPONENT(Edit1), .caption = TextKey::Edit, .entries = EditMenu},
    {.menu = COMPONENT(Search1), .caption = TextKey::Search, .entries = SearchMenu},
    {.menu = COMPONENT(Filter1), .caption = TextKey::RowFilter, .entries = FilterMenu},
    {.menu = COMPONENT(View1), .caption = TextKey::View, .entries = ViewMenu},
    // The saved position is checked once the files' items are there.
    {.menu = COMPONENT(Language1), .caption = TextKey::Language, .entries = LanguageMenu,
     .filler = &TForm1::buildLanguageMenu, .fill = Fill::FirstActivation},
    {.menu = COMPONENT(Settings1), .caption = TextKey::Settings, .entries = SettingsMenu},
    {.menu = COMPONENT(Help1), .caption = TextKey::Help, .entries = HelpMenu},
};

// The steps that no menu command takes: an edit in place, and the Replace
// dialog's Replace All (Replace1 opens the dialog).
const std::pair<TableCommand, TextKey> OtherSteps[] = {
    {TableCommand::Typing, TextKey::Typing},
    {TableCommand::ReplaceAll, TextKey::ReplaceAll},
};

// The tool bar from left to right: the buttons of the rows above, and the
// gaps between them in pixels.
struct ToolBarSlot {
    QToolButton* TForm1::*button = nullptr;
    int gap = 0;
};
const ToolBarSlot ToolBarLayout[] = {
    {&TForm1::ToolButton1}, {&TForm1::ToolButton2}, {&TForm1::ToolButton3}, {&TForm1::ToolButton16},
    {.gap = 8},
    {&TForm1::ToolButton4}, {&TForm1::ToolButton5},
    {.gap = 8},
    {&TForm1::ToolButton6}, {&TForm1::ToolButton7}, {&TForm1::ToolButton19}, {&TForm1::ToolButton20},
    {.gap = 8},
    {&TForm1::ToolButton18}, {&TForm1::ToolButton15}, {&TForm1::ToolButton9},
    {.gap = 4},
    {&TForm1::ToolButton14}, {&TForm1::ToolButton17},
};
// clang-format on
#undef COMPONENT

// Every row of `entries` and of their submenus and button menus, in menu order.
template <class Visit>
void forEachEntry(std::span<const Entry> entries, const Visit& visit)
{
    for (const Entry& entry : entries) {
        visit(entry);
        if (entry.buttonMenu)
            visit(*entry.buttonMenu);
        forEachEntry(entry.entries, visit);
    }
}

// A tool button's hint is both its tooltip and the name a screen reader says.
void setHint(QToolButton* button, const QString& hint)
{
    button->setToolTip(hint);
    button->setAccessibleName(hint);
}
} // namespace

void TForm1::prepareCellEditor(CellEditor before)
{
    switch (before) {
    case CellEditor::Leave:
        break;
    case CellEditor::Commit:
        StringGrid1->commitCellEditor();
        break;
    case CellEditor::Close:
        StringGrid1->closeCellEditor();
        break;
    }
}

TextKey TForm1::stepCaption(TableCommand step)
{
    for (const auto& [command, caption] : OtherSteps)
        if (command == step)
            return caption;
    std::optional<TextKey> found;
    forEachEntry(MainMenu, [&](const Entry& entry) {
        if (!found && entry.step == step)
            found = entry.stepCaption.value_or(*entry.caption.key);
    });
    Q_ASSERT(found);
    return found.value_or(TextKey::Typing);
}

void TForm1::createCommands()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(25);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    GridMenu1 = new QMenu(this);
    GridMenu1->setObjectName(QStringLiteral("GridMenu1"));
    int gridGroup = 0;

    auto caption = [&](const Caption& c, QAction* item, bool madeFromData = false) {
        if (c.key)
            textReceivers_.push_back({*c.key, item, nullptr, madeFromData});
        else if (c.fixed)
            item->setText(QString::fromUtf8(c.fixed));
    };

    auto makeMenu = [&](QMenu* menu, const Entry& entry) {
        if (entry.menu.member)
            this->*entry.menu.member = menu;
        menu->setObjectName(QLatin1String(entry.menu.name));
        if (entry.picture)
            menu->menuAction()->setIcon(picture(*entry.picture));
        caption(entry.caption, menu->menuAction(), entry.filler != nullptr);
    };
    // After the menu's own rows.
    auto fillAtStart = [&](const Entry& entry) {
        if (entry.filler && entry.fill == Fill::AtStart)
            (this->*entry.filler)();
    };

    auto makeButton = [&](const Entry& entry) {
        auto* button = new QToolButton(ToolBar1);
        if (entry.button.member)
            this->*entry.button.member = button;
        button->setObjectName(QLatin1String(entry.button.name));
        button->setAutoRaise(true);
        button->setIcon(picture(*entry.picture));
        button->setIconSize(QSize(16, 16));
        connect(button, &QToolButton::clicked, this, command(entry.editor, entry.handler));
        textReceivers_.push_back({entry.hint.value_or(*entry.caption.key), nullptr, button});
        if (const Entry* popup = entry.buttonMenu) {
            auto* menu = new QMenu(this);
            makeMenu(menu, *popup);
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
            fillAtStart(*popup);
        }
    };

    auto makeItem = [&](QMenu* menu, const Entry& entry) {
        QAction* item = menu->addAction(QString());
        if (entry.item.member)
            this->*entry.item.member = item;
        item->setObjectName(QLatin1String(entry.item.name));
        if (entry.picture)
            item->setIcon(picture(*entry.picture));
        if (!entry.shortcut.isEmpty()) {
            QList<QKeySequence> keys{entry.shortcut};
            if (!entry.otherShortcut.isEmpty())
                keys << entry.otherShortcut;
            item->setShortcuts(keys);
            if (entry.keys == Keys::Window) {
                // Menu shortcuts act before the focused control sees the key,
                // also while a cell is edited in place.
                item->setShortcutContext(Qt::WindowShortcut);
            } else {
                item->setShortcutContext(Qt::WidgetShortcut);
                StringGrid1->addAction(item);
            }
        }
        if (entry.check == Check::None) {
            connect(item, &QAction::triggered, this, command(entry.editor, entry.handler));
        } else {
            item->setCheckable(true);
            item->setChecked(entry.check == Check::On);
            // The action flips its own mark before it reports the trigger;
            // the handler decides the mark ("Label" on a one-row table leaves
            // it alone), so the flip is undone first.
            connect(item, &QAction::triggered, this,
                    [this, item, handler = command(entry.editor, entry.handler)](bool checked) {
                        item->setChecked(!checked);
                        handler();
                    });
        }
        caption(entry.caption, item);
        if (entry.gridMenu) {
            if (gridGroup && entry.gridMenu != gridGroup)
                GridMenu1->addSeparator();
            gridGroup = entry.gridMenu;
            GridMenu1->addAction(item);
        }
        if (entry.button.name)
            makeButton(entry);
    };

    auto fill = [&](auto& self, QMenu* menu, std::span<const Entry> entries) -> void {
        for (const Entry& entry : entries) {
            if (entry.item.name) {
                makeItem(menu, entry);
            } else if (entry.menu.name) {
                QMenu* sub = menu->addMenu(QString());
                makeMenu(sub, entry);
                self(self, sub, entry.entries);
                fillAtStart(entry);
            } else {
                menu->addSeparator();
            }
        }
    };
    for (const Entry& top : MainMenu) {
        QMenu* menu = menuBar()->addMenu(QString());
        makeMenu(menu, top);
        fill(fill, menu, top.entries);
        fillAtStart(top);
    }

    for (const ToolBarSlot& slot : ToolBarLayout) {
        if (!slot.button) {
            auto* gap = new QFrame(ToolBar1);
            gap->setFrameShape(QFrame::VLine);
            gap->setFrameShadow(QFrame::Sunken);
            gap->setFixedWidth(slot.gap);
            ToolBar1->addWidget(gap);
            continue;
        }
        Q_ASSERT(this->*slot.button);
        ToolBar1->addWidget(this->*slot.button);
    }

    // Shift+F10 opens the context menu of the control with the focus (the
    // grid's block commands, or the editor's own menu) as the Menu key does:
    // at its caret, or at the current cell.
    auto* contextMenuKey = new QAction(this);
    contextMenuKey->setObjectName(QStringLiteral("ContextMenuKey1"));
    contextMenuKey->setShortcut(Qt::SHIFT | Qt::Key_F10);
    contextMenuKey->setShortcutContext(Qt::WindowShortcut);
    addAction(contextMenuKey);
    connect(contextMenuKey, &QAction::triggered, this, [this] {
        QWidget* target = focusWidget();
        if (!target)
            return;
        const QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &request);
    });

    showCommandTexts();
}

void TForm1::fillMenusOnActivation()
{
    forEachEntry(MainMenu, [this](const Entry& entry) {
        if (entry.filler && entry.fill == Fill::FirstActivation)
            (this->*entry.filler)();
    });
}

void TForm1::showCommandTexts()
{
    auto show = [this](bool afterMarks) {
        for (const TextReceiver& r : textReceivers_) {
            if (r.afterMarks != afterMarks)
                continue;
            if (r.item)
                r.item->setText(texts_[r.key]);
            if (r.button)
                setHint(r.button, texts_[r.key]);
        }
    };
    // The marks of the fixed captions are chosen while the menus made from
    // data still show theirs; those then take the letters left free when the
    // window marks all captions again (showTexts), so every mark stays where
    // users have always found it.
    show(false);
    markAccelerators(menuBar());
    show(true);
}
