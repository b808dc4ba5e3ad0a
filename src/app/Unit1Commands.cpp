// The main window's commands, one row each: the menus, the tool bar, the
// texts a language change replaces and the connections to the handlers are
// all built from the tables below. Adding a command is adding its row here,
// with its handler and component declared in Unit1.h (and, when it has a
// tool button, that button's place in ToolBarLayout).

#include "Unit1.h"

#include "MenuAccelerators.h"
#include "Pictures.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <optional>
#include <span>

namespace {
using Handler = void (TForm1::*)();

// A component: the TForm1 member it fills and its name, which is also its
// object name (tests and code find it by either).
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
    Caption(TextKey key) : key(key) {}
    Caption(const char* fixed) : fixed(fixed) {}
    std::optional<TextKey> key;
    const char* fixed = nullptr;
};

// A checkable item's handler decides the mark itself; its state at start.
enum class Check { None, Off, On };

struct Button {
    Button() = default;
    Button(Component<QToolButton> button, std::optional<TextKey> hint = {}) : button(button), hint(hint) {}
    Component<QToolButton> button;
    // Its hint when that is not its item's caption.
    std::optional<TextKey> hint;
};

struct Entry {
    enum Kind { Item, Submenu, Separator } kind = Separator;
    Component<QAction> item;
    Component<QMenu> menu;
    std::optional<Caption> caption;
    int picture = -1;
    QKeySequence shortcut;
    Check check = Check::None;
    Button button;
    Handler handler = nullptr;
    std::span<const Entry> entries;
};

constexpr int NoPicture = -1;
const QKeySequence NoKey;
const Button NoButton;

Entry item(Component<QAction> item, Caption caption, int picture, QKeySequence shortcut, Check check,
           Button button, Handler handler)
{
    return {Entry::Item, item, {}, caption, picture, shortcut, check, button, handler, {}};
}

Entry submenu(Component<QMenu> menu, Caption caption, int picture, std::span<const Entry> entries)
{
    return {Entry::Submenu, {}, menu, caption, picture, {}, Check::None, {}, nullptr, entries};
}

const Entry separator{};

// clang-format off
// Submenus stand before the menus that hold them.

const Entry FileMenu[] = {
//       component            caption              picture    shortcut                   check        tool button                handler
    item(COMPONENT(New1),        TextKey::New,        0,         Qt::CTRL | Qt::Key_N,      Check::None, {COMPONENT(ToolButton1)},  &TForm1::Close1Click),
    item(COMPONENT(Open1),       TextKey::Open,       1,         Qt::CTRL | Qt::Key_O,      Check::None, {COMPONENT(ToolButton2)},  &TForm1::Open1Click),
    item(COMPONENT(OpenWithOptions1), TextKey::OpenWithOptions, NoPicture, Qt::CTRL | Qt::SHIFT | Qt::Key_O, Check::None, NoButton, &TForm1::OpenWithOptions1Click),
    separator,
    item(COMPONENT(Save1),       TextKey::Save,       2,         Qt::CTRL | Qt::Key_S,      Check::None, {COMPONENT(ToolButton3)},  &TForm1::Save1Click),
    item(COMPONENT(Saveas1),     TextKey::SaveAs,     16,        NoKey,                     Check::None, {COMPONENT(ToolButton16)}, &TForm1::Saveas1Click),
    item(COMPONENT(Export1),     TextKey::Export,     4,         Qt::CTRL | Qt::Key_E,      Check::None, {COMPONENT(ToolButton5)},  &TForm1::Export1Click),
    item(COMPONENT(Screenshot1), TextKey::Screenshot, 9,         Qt::Key_F9,                Check::None, {COMPONENT(ToolButton17)}, &TForm1::Screenshot1Click),
    separator,
    item(COMPONENT(Print1),      TextKey::Print,      3,         Qt::CTRL | Qt::Key_P,      Check::None, {COMPONENT(ToolButton4)},  &TForm1::Print1Click),
    separator,
    item(COMPONENT(Exit1),       TextKey::Exit,       NoPicture, NoKey,                     Check::None, NoButton,                  &TForm1::Exit1Click),
};

// "Vertical" (Rows1) adds and removes columns, and "Horizontal" (cols1) rows:
// the names and captions are the form's own, kept as they are.
const Entry RowsMenu[] = {
    item(COMPONENT(Add1),        TextKey::Add,        17,        Qt::CTRL | Qt::Key_Insert, Check::None, NoButton,                  &TForm1::Add1Click),
    item(COMPONENT(Remove1),     TextKey::Remove,     18,        Qt::CTRL | Qt::Key_Delete, Check::None, NoButton,                  &TForm1::Remove1Click),
};
const Entry ColsMenu[] = {
    item(COMPONENT(Add2),        TextKey::Add,        17,        Qt::SHIFT | Qt::Key_Insert, Check::None, NoButton,                 &TForm1::Add2Click),
    item(COMPONENT(Remove2),     TextKey::Remove,     18,        Qt::SHIFT | Qt::Key_Delete, Check::None, NoButton,                 &TForm1::Remove2Click),
};
const Entry EditMenu[] = {
    // Their captions name the step they take back or again (showHistory).
    item(COMPONENT(Undo1),       TextKey::Undo,       23,        Qt::CTRL | Qt::Key_Z,      Check::None, {COMPONENT(ToolButton19)}, &TForm1::Undo1Click),
    item(COMPONENT(Redo1),       TextKey::Redo,       24,        Qt::CTRL | Qt::Key_Y,      Check::None, {COMPONENT(ToolButton20)}, &TForm1::Redo1Click),
    separator,
    // Blocks of cells (Unit1Blocks.cpp); Delete (Clear) acts in the grid
    // only, so that it still deletes characters in the editor.
    item(COMPONENT(Cut1),        TextKey::Cut,        NoPicture, Qt::CTRL | Qt::Key_X,      Check::None, NoButton,                  &TForm1::Cut1Click),
    item(COMPONENT(Copy1),       TextKey::Copy,       5,         Qt::CTRL | Qt::Key_C,      Check::None, {COMPONENT(ToolButton6)},  &TForm1::Copy1Click),
    item(COMPONENT(Paste1),      TextKey::Paste,      6,         Qt::CTRL | Qt::Key_V,      Check::None, {COMPONENT(ToolButton7)},  &TForm1::Paste1Click),
    item(COMPONENT(Clear1),      TextKey::Clear,      NoPicture, Qt::Key_Delete,            Check::None, NoButton,                  &TForm1::Clear1Click),
    // Ctrl+A is Always On Top.
    item(COMPONENT(SelectAll1),  TextKey::SelectAll,  NoPicture, Qt::CTRL | Qt::SHIFT | Qt::Key_A, Check::None, NoButton,           &TForm1::SelectAll1Click),
    separator,
    submenu(COMPONENT(Rows1),    TextKey::Rows,       NoPicture, RowsMenu),
    submenu(COMPONENT(cols1),    TextKey::Cols,       NoPicture, ColsMenu),
    item(COMPONENT(DeleteSelected1), TextKey::DeleteSelected, 10, NoKey,                    Check::None, {COMPONENT(ToolButton15)}, &TForm1::DeleteSelected1Click),
    separator,
    // Rows and columns anywhere (Unit1Blocks.cpp).
    item(COMPONENT(InsertRowAbove1), TextKey::InsertRowAbove, NoPicture, NoKey,             Check::None, NoButton,                  &TForm1::InsertRowAbove1Click),
    item(COMPONENT(InsertRowBelow1), TextKey::InsertRowBelow, NoPicture, NoKey,             Check::None, NoButton,                  &TForm1::InsertRowBelow1Click),
    item(COMPONENT(InsertColumnLeft1), TextKey::InsertColumnLeft, NoPicture, NoKey,         Check::None, NoButton,                  &TForm1::InsertColumnLeft1Click),
    item(COMPONENT(InsertColumnRight1), TextKey::InsertColumnRight, NoPicture, NoKey,       Check::None, NoButton,                  &TForm1::InsertColumnRight1Click),
    item(COMPONENT(DeleteRows1), TextKey::DeleteRows, NoPicture, NoKey,                     Check::None, NoButton,                  &TForm1::DeleteRows1Click),
    item(COMPONENT(DeleteColumns1), TextKey::DeleteColumns, NoPicture, NoKey,               Check::None, NoButton,                  &TForm1::DeleteColumns1Click),
    separator,
    item(COMPONENT(sort),        TextKey::Sort,       15,        NoKey,                     Check::None, {COMPONENT(ToolButton18)}, &TForm1::sortClick),
    item(COMPONENT(SortDescending1), TextKey::SortDescending, NoPicture, NoKey,             Check::None, NoButton,                  &TForm1::SortDescending1Click),
    item(COMPONENT(NumbersByValue1), TextKey::NumbersByValue, NoPicture, NoKey,             Check::Off,  NoButton,                  &TForm1::NumbersByValue1Click),
};

const Entry SearchMenu[] = {
    // The Find button is hinted with the Search menu's caption.
    item(COMPONENT(Find1),       TextKey::Find,       7,         Qt::CTRL | Qt::Key_F,      Check::None, {COMPONENT(ToolButton9), TextKey::Search}, &TForm1::Find1Click),
    item(COMPONENT(FindNext1),   TextKey::FindNext,   NoPicture, Qt::Key_F3,                Check::None, NoButton,                  &TForm1::FindNext1Click),
    item(COMPONENT(FindPrevious1), TextKey::FindPrevious, NoPicture, Qt::SHIFT | Qt::Key_F3, Check::None, NoButton,               &TForm1::FindPrevious1Click),
    item(COMPONENT(Replace1),    TextKey::Replace,    NoPicture, Qt::CTRL | Qt::Key_H,      Check::None, NoButton,                  &TForm1::Replace1Click),
    // Its button's drop-down arrow opens the engine menu PopupMenu1.
    item(COMPONENT(Searchonline1), TextKey::SearchOnline, 8,     Qt::CTRL | Qt::Key_I,      Check::None, {COMPONENT(ToolButton14)}, &TForm1::Searchonline1Click),
};

// Filtering rows (Unit1Filter.cpp). A filter change is no step of the history.
const Entry FilterMenu[] = {
    item(COMPONENT(FilterBySelectedValue1), TextKey::FilterBySelectedValue, NoPicture, Qt::Key_F8, Check::None, NoButton,       &TForm1::FilterBySelectedValue1Click),
    item(COMPONENT(AddSelectedValueToFilter1), TextKey::AddSelectedValueToFilter, NoPicture, Qt::SHIFT | Qt::Key_F8, Check::None, NoButton, &TForm1::AddSelectedValueToFilter1Click),
    separator,
    item(COMPONENT(FilterColumn1), TextKey::FilterColumn, NoPicture, Qt::CTRL | Qt::Key_F8,   Check::None, NoButton,                  &TForm1::FilterColumn1Click),
    // Alt+Down opens a spreadsheet's list of a column's values too.
    item(COMPONENT(ColumnValues1), TextKey::ColumnValues, NoPicture, Qt::ALT | Qt::Key_Down,  Check::None, NoButton,                  &TForm1::ColumnValues1Click),
    separator,
    item(COMPONENT(ClearFilter1), TextKey::ClearFilter,  NoPicture, Qt::CTRL | Qt::SHIFT | Qt::Key_F8, Check::None, NoButton,         &TForm1::ClearFilter1Click),
};

const Entry ViewMenu[] = {
    // "oolbar1" is the form's name for the Toolbar item, its "T" lost; kept.
    item(COMPONENT(oolbar1),     TextKey::Toolbar,    NoPicture, Qt::Key_F4,                Check::On,   NoButton,                  &TForm1::oolbar1Click),
    item(COMPONENT(Statusbar2),  TextKey::Statusbar,  NoPicture, Qt::Key_F5,                Check::On,   NoButton,                  &TForm1::Statusbar2Click),
    item(COMPONENT(aotop),       TextKey::AlwaysOnTop, NoPicture, Qt::CTRL | Qt::Key_A,     Check::Off,  NoButton,                  &TForm1::aotopClick),
    item(COMPONENT(RowNumbers1), TextKey::RowNumbers, NoPicture, NoKey,                     Check::Off,  NoButton,                  &TForm1::RowNumbers1Click),
    item(COMPONENT(ColumnNames1), TextKey::ColumnNames, NoPicture, NoKey,                   Check::Off,  NoButton,                  &TForm1::ColumnNames1Click),
};

// The language files' items follow "English" once the window is first
// activated (buildLanguageMenu).
const Entry LanguageMenu[] = {
    item(COMPONENT(English1),    "English",           NoPicture, NoKey,                     Check::On,   NoButton,                  &TForm1::English1Click),
};

const Entry ColorsMenu[] = {
    item(COMPONENT(Line11),      TextKey::Line1,      NoPicture, NoKey,                     Check::None, NoButton,                  &TForm1::Line11Click),
    item(COMPONENT(Line21),      TextKey::Line2,      NoPicture, NoKey,                     Check::None, NoButton,                  &TForm1::Line21Click),
    item(COMPONENT(Font1),       TextKey::Font,       NoPicture, NoKey,                     Check::None, NoButton,                  &TForm1::Font1Click),
    separator,
    // "Deafult1", misspelt, is the form's name for the Default item; kept.
    item(COMPONENT(Deafult1),    TextKey::Default,    NoPicture, NoKey,                     Check::None, NoButton,                  &TForm1::Deafult1Click),
};
const Entry SettingsMenu[] = {
    item(COMPONENT(Autoresize1), TextKey::Autoresize, NoPicture, Qt::Key_F6,                Check::Off,  NoButton,                  &TForm1::Autoresize1Click),
    item(COMPONENT(Label1),      TextKey::Label,      NoPicture, Qt::Key_F7,                Check::Off,  NoButton,                  &TForm1::Label1Click),
    submenu(COMPONENT(Colors1),  TextKey::Colors,     NoPicture, ColorsMenu),
    item(COMPONENT(CheckUpdatetoStart1), TextKey::StartupUpdate, NoPicture, NoKey,          Check::On,   NoButton,                  &TForm1::CheckUpdatetoStart1Click),
    item(COMPONENT(RecoveryJournal1), TextKey::RecoveryJournal, NoPicture, NoKey,           Check::On,   NoButton,                  &TForm1::RecoveryJournal1Click),
    item(COMPONENT(saveexit),    TextKey::SaveExit,   NoPicture, NoKey,                     Check::On,   NoButton,                  &TForm1::saveexitClick),
    item(COMPONENT(ReloadChanged1), TextKey::ReloadChanged, NoPicture, NoKey,               Check::Off,  NoButton,                  &TForm1::ReloadChanged1Click),
    item(COMPONENT(SearchEngines1), TextKey::SearchEngines, NoPicture, NoKey,               Check::None, NoButton,                  &TForm1::SearchEngines1Click),
};

const Entry DonateMenu[] = {
    item(COMPONENT(PayPal1),     "PayPal",            21,        NoKey,                     Check::None, NoButton,                  &TForm1::PayPal1Click),
    item(COMPONENT(Flattr1),     "Flattr",            22,        NoKey,                     Check::None, NoButton,                  &TForm1::Flattr1Click),
};
const Entry HelpMenu[] = {
    item(COMPONENT(About1),      TextKey::About,      11,        NoKey,                     Check::None, NoButton,                  &TForm1::About1Click),
    // "ranslators1" is the form's name for the Translators item, its "T" lost; kept.
    item(COMPONENT(ranslators1), TextKey::Translators, 20,       NoKey,                     Check::None, NoButton,                  &TForm1::ranslators1Click),
    separator,
    item(COMPONENT(Homepage1),   TextKey::Homepage,   12,        NoKey,                     Check::None, NoButton,                  &TForm1::Homepage1Click),
    item(COMPONENT(Email1),      TextKey::Email,      13,        NoKey,                     Check::None, NoButton,                  &TForm1::Email1Click),
    submenu(COMPONENT(Donate1),  TextKey::Donate,     19,        DonateMenu),
    separator,
    item(COMPONENT(Checkversion1), TextKey::CheckVersion, 14,    NoKey,                     Check::None, NoButton,                  &TForm1::Checkversion1Click),
};

const Entry MainMenu[] = {
    submenu(COMPONENT(File1),     TextKey::File,      NoPicture, FileMenu),
    submenu(COMPONENT(Edit1),     TextKey::Edit,      NoPicture, EditMenu),
    submenu(COMPONENT(Search1),   TextKey::Search,    NoPicture, SearchMenu),
    submenu(COMPONENT(Filter1),   TextKey::RowFilter, NoPicture, FilterMenu),
    submenu(COMPONENT(View1),     TextKey::View,      NoPicture, ViewMenu),
    submenu(COMPONENT(Language1), TextKey::Language,  NoPicture, LanguageMenu),
    submenu(COMPONENT(Settings1), TextKey::Settings,  NoPicture, SettingsMenu),
    submenu(COMPONENT(Help1),     TextKey::Help,      NoPicture, HelpMenu),
};

// The tool bar from left to right: the buttons of the rows above, by name,
// and the gaps between them in pixels.
struct ToolBarSlot {
    ToolBarSlot(const char* button) : button(button) {}
    ToolBarSlot(std::nullptr_t, int gap) : gap(gap) {}
    const char* button = nullptr;
    int gap = 0;
};
const ToolBarSlot ToolBarLayout[] = {
    {"ToolButton1"}, {"ToolButton2"}, {"ToolButton3"}, {"ToolButton16"},
    {nullptr, 8},
    {"ToolButton4"}, {"ToolButton5"},
    {nullptr, 8},
    {"ToolButton6"}, {"ToolButton7"}, {"ToolButton19"}, {"ToolButton20"},
    {nullptr, 8},
    {"ToolButton18"}, {"ToolButton15"}, {"ToolButton9"},
    {nullptr, 4},
    {"ToolButton14"}, {"ToolButton17"},
};
// clang-format on
#undef COMPONENT

// A tool button's hint is both its tooltip and the name a screen reader says.
void setHint(QToolButton* button, const QString& hint)
{
    button->setToolTip(hint);
    button->setAccessibleName(hint);
}
} // namespace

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
    std::map<std::string, QToolButton*> buttons;

    auto makeButton = [&](const Entry& entry) {
        const Component<QToolButton>& c = entry.button.button;
        auto* button = new QToolButton(ToolBar1);
        this->*c.member = button;
        button->setObjectName(QLatin1String(c.name));
        button->setAutoRaise(true);
        button->setIcon(picture(entry.picture));
        button->setIconSize(QSize(16, 16));
        connect(button, &QToolButton::clicked, this, entry.handler);
        buttons[c.name] = button;
        textReceivers_.push_back({entry.button.hint.value_or(*entry.caption->key), nullptr, button});
    };

    auto makeItem = [&](QMenu* menu, const Entry& entry) {
        QAction* item = menu->addAction(QString());
        this->*entry.item.member = item;
        item->setObjectName(QLatin1String(entry.item.name));
        if (entry.picture != NoPicture)
            item->setIcon(picture(entry.picture));
        if (!entry.shortcut.isEmpty()) {
            item->setShortcut(entry.shortcut);
            // Menu shortcuts act before the focused control sees the key, also
            // while a cell is edited in place.
            item->setShortcutContext(Qt::WindowShortcut);
        }
        if (entry.check == Check::None) {
            connect(item, &QAction::triggered, this, entry.handler);
        } else {
            item->setCheckable(true);
            item->setChecked(entry.check == Check::On);
            // The action flips its own mark before it reports the trigger;
            // the handler decides the mark ("Label" on a one-row table leaves
            // it alone), so the flip is undone first.
            connect(item, &QAction::triggered, this, [this, item, handler = entry.handler](bool checked) {
                item->setChecked(!checked);
                (this->*handler)();
            });
        }
        if (entry.caption->key)
            textReceivers_.push_back({*entry.caption->key, item, nullptr});
        else
            item->setText(QString::fromUtf8(entry.caption->fixed));
        if (entry.button.button.member)
            makeButton(entry);
    };

    auto fill = [&](auto& self, QMenu* menu, std::span<const Entry> entries) -> void {
        for (const Entry& entry : entries) {
            switch (entry.kind) {
            case Entry::Separator:
                menu->addSeparator();
                break;
            case Entry::Item:
                makeItem(menu, entry);
                break;
            case Entry::Submenu: {
                QMenu* sub = menu->addMenu(QString());
                this->*entry.menu.member = sub;
                sub->setObjectName(QLatin1String(entry.menu.name));
                if (entry.picture != NoPicture)
                    sub->menuAction()->setIcon(picture(entry.picture));
                textReceivers_.push_back({*entry.caption->key, sub->menuAction(), nullptr});
                self(self, sub, entry.entries);
                break;
            }
            }
        }
    };
    for (const Entry& top : MainMenu) {
        QMenu* menu = menuBar()->addMenu(QString());
        this->*top.menu.member = menu;
        menu->setObjectName(QLatin1String(top.menu.name));
        textReceivers_.push_back({*top.caption->key, menu->menuAction(), nullptr});
        fill(fill, menu, top.entries);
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
        Q_ASSERT(buttons.count(slot.button));
        ToolBar1->addWidget(buttons.at(slot.button));
    }
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ToolButton14->setMenu(PopupMenu1);
    ToolButton14->setPopupMode(QToolButton::MenuButtonPopup);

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

void TForm1::showCommandTexts()
{
    for (const TextReceiver& r : textReceivers_) {
        if (r.item)
            r.item->setText(texts_[r.key]);
        if (r.button)
            setHint(r.button, texts_[r.key]);
    }
    markAccelerators(menuBar());
}
