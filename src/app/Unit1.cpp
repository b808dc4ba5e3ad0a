#include "Unit1.h"

#include "GridModel.h"
#include "LongWork.h"
#include "MessageBoxes.h"
#include "Pictures.h"
#include "ProgramFolder.h"
#include "StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {
constexpr int DesignLeft = 414;
constexpr int DesignTop = 238;
constexpr int DesignWidth = 650;
constexpr int DesignHeight = 496;
constexpr int MinimumWidth = 650;
constexpr int MinimumHeight = 350;

QFont windowFont()
{
    // Tahoma where installed, otherwise the system's sans-serif at the same size.
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}
} // namespace

TForm1::TForm1(const QString& commandLine, QWidget* parent) : QMainWindow(parent), commandLine_(commandLine)
{
    setWindowTitle(QStringLiteral("Tabrix"));
    setFont(windowFont());
    setMinimumSize(MinimumWidth, MinimumHeight);
    setGeometry(DesignLeft, DesignTop, DesignWidth, DesignHeight);

    model_ = new GridModel(table_, this);
    StringGrid1 = new StringGrid(model_, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    setCentralWidget(StringGrid1);

    createMenus();
    createToolBar();
    createStatusBar();
    connect(New1, &QAction::triggered, this, &TForm1::Close1Click);
    connect(ToolButton1, &QToolButton::clicked, this, &TForm1::Close1Click);
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    connectFiles();
    connectView();
    connectEditing();
    connectExport();
    connectLocalisation();
    connectOnline();
    connectHelp();
    createEncodingCommands();
    connect(StringGrid1, &StringGrid::currentCellChanged, this, &TForm1::showCurrentCell);
    showCurrentCell();
    FormCreate();
    createForm2();
}

TForm1::~TForm1()
{
    // The grid and an open editor must go before the table they write to.
    delete StringGrid1;
    StringGrid1 = nullptr;
}

QAction* TForm1::addItem(QMenu* menu, const char* name, const QString& caption, int pictureNumber,
                         const QKeySequence& shortcut)
{
    auto* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (pictureNumber >= 0)
        action->setIcon(picture(pictureNumber));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // Menu shortcuts act before the focused control sees the key, also
        // while a cell is edited in place.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    return action;
}

void TForm1::createMenus()
{
    QMenuBar* bar = menuBar();
    auto menu = [&](QMenu* parentMenu, const char* name, const QString& caption, int pictureNumber = -1) {
        QMenu* m = parentMenu ? parentMenu->addMenu(caption) : bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        if (pictureNumber >= 0)
            m->menuAction()->setIcon(picture(pictureNumber));
        return m;
    };
    const InterfaceTexts& t = texts_;

    File1 = menu(nullptr, "File1", t[TextKey::File]);
    New1 = addItem(File1, "New1", t[TextKey::New], 0, QKeySequence(Qt::CTRL | Qt::Key_N));
    Open1 = addItem(File1, "Open1", t[TextKey::Open], 1, QKeySequence(Qt::CTRL | Qt::Key_O));
    File1->addSeparator();
    Save1 = addItem(File1, "Save1", t[TextKey::Save], 2, QKeySequence(Qt::CTRL | Qt::Key_S));
    Saveas1 = addItem(File1, "Saveas1", t[TextKey::SaveAs], 16);
    Export1 = addItem(File1, "Export1", t[TextKey::Export], 4, QKeySequence(Qt::CTRL | Qt::Key_E));
    Screenshot1 = addItem(File1, "Screenshot1", t[TextKey::Screenshot], 9, QKeySequence(Qt::Key_F9));
    File1->addSeparator();
    Print1 = addItem(File1, "Print1", t[TextKey::Print], 3, QKeySequence(Qt::CTRL | Qt::Key_P));
    File1->addSeparator();
    Exit1 = addItem(File1, "Exit1", t[TextKey::Exit]);

    Edit1 = menu(nullptr, "Edit1", t[TextKey::Edit]);
    Copy1 = addItem(Edit1, "Copy1", t[TextKey::Copy], 5, QKeySequence(Qt::CTRL | Qt::Key_C));
    Paste1 = addItem(Edit1, "Paste1", t[TextKey::Paste], 6, QKeySequence(Qt::CTRL | Qt::Key_V));
    Edit1->addSeparator();
    Rows1 = menu(Edit1, "Rows1", t[TextKey::Rows]);
    Add1 = addItem(Rows1, "Add1", t[TextKey::Add], 17, QKeySequence(Qt::CTRL | Qt::Key_Insert));
    Remove1 = addItem(Rows1, "Remove1", t[TextKey::Remove], 18, QKeySequence(Qt::CTRL | Qt::Key_Delete));
    cols1 = menu(Edit1, "cols1", t[TextKey::Cols]);
    Add2 = addItem(cols1, "Add2", t[TextKey::Add], 17, QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    Remove2 = addItem(cols1, "Remove2", t[TextKey::Remove], 18, QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    DeleteSelected1 = addItem(Edit1, "DeleteSelected1", t[TextKey::DeleteSelected], 10);
    Edit1->addSeparator();
    sort = addItem(Edit1, "sort", t[TextKey::Sort], 15);

    Search1 = menu(nullptr, "Search1", t[TextKey::Search]);
    Find1 = addItem(Search1, "Find1", t[TextKey::Find], 7, QKeySequence(Qt::CTRL | Qt::Key_F));
    Searchonline1 =
        addItem(Search1, "Searchonline1", t[TextKey::SearchOnline], 8, QKeySequence(Qt::CTRL | Qt::Key_I));

    View1 = menu(nullptr, "View1", t[TextKey::View]);
    oolbar1 = addItem(View1, "oolbar1", t[TextKey::Toolbar], -1, QKeySequence(Qt::Key_F4));
    Statusbar2 = addItem(View1, "Statusbar2", t[TextKey::Statusbar], -1, QKeySequence(Qt::Key_F5));
    aotop = addItem(View1, "aotop", t[TextKey::AlwaysOnTop], -1, QKeySequence(Qt::CTRL | Qt::Key_A));

    Language1 = menu(nullptr, "Language1", t[TextKey::Language]);
    English1 = addItem(Language1, "English1", QStringLiteral("English"));

    Settings1 = menu(nullptr, "Settings1", t[TextKey::Settings]);
    Autoresize1 = addItem(Settings1, "Autoresize1", t[TextKey::Autoresize], -1, QKeySequence(Qt::Key_F6));
    Label1 = addItem(Settings1, "Label1", t[TextKey::Label], -1, QKeySequence(Qt::Key_F7));
    Colors1 = menu(Settings1, "Colors1", t[TextKey::Colors]);
    Line11 = addItem(Colors1, "Line11", t[TextKey::Line1]);
    Line21 = addItem(Colors1, "Line21", t[TextKey::Line2]);
    Font1 = addItem(Colors1, "Font1", t[TextKey::Font]);
    Colors1->addSeparator();
    Deafult1 = addItem(Colors1, "Deafult1", t[TextKey::Default]);
    CheckUpdatetoStart1 = addItem(Settings1, "CheckUpdatetoStart1", t[TextKey::StartupUpdate]);
    saveexit = addItem(Settings1, "saveexit", t[TextKey::SaveExit]);
    SearchEngines1 = addItem(Settings1, "SearchEngines1", t[TextKey::SearchEngines]);

    Help1 = menu(nullptr, "Help1", t[TextKey::Help]);
    About1 = addItem(Help1, "About1", t[TextKey::About], 11);
    ranslators1 = addItem(Help1, "ranslators1", t[TextKey::Translators], 20);
    Help1->addSeparator();
    Homepage1 = addItem(Help1, "Homepage1", t[TextKey::Homepage], 12);
    Email1 = addItem(Help1, "Email1", t[TextKey::Email], 13);
    Donate1 = menu(Help1, "Donate1", t[TextKey::Donate], 19);
    PayPal1 = addItem(Donate1, "PayPal1", QStringLiteral("PayPal"), 21);
    Flattr1 = addItem(Donate1, "Flattr1", QStringLiteral("Flattr"), 22);
    Help1->addSeparator();
    Checkversion1 = addItem(Help1, "Checkversion1", t[TextKey::CheckVersion], 14);

    for (QAction* check : {oolbar1, Statusbar2, aotop, English1, Autoresize1, Label1, CheckUpdatetoStart1, saveexit})
        check->setCheckable(true);
    for (QAction* on : {oolbar1, Statusbar2, English1, CheckUpdatetoStart1, saveexit})
        on->setChecked(true);
}

QToolButton* TForm1::addButton(const char* name, int pictureNumber, const QString& hint)
{
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setIcon(picture(pictureNumber));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    ToolBar1->addWidget(button);
    return button;
}

void TForm1::addSeparator(int width)
{
    auto* separator = new QFrame(ToolBar1);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setFixedWidth(width);
    ToolBar1->addWidget(separator);
}

void TForm1::createToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(25);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    const InterfaceTexts& t = texts_;

    ToolButton1 = addButton("ToolButton1", 0, t[TextKey::New]);
    ToolButton2 = addButton("ToolButton2", 1, t[TextKey::Open]);
    ToolButton3 = addButton("ToolButton3", 2, t[TextKey::Save]);
    ToolButton16 = addButton("ToolButton16", 16, t[TextKey::SaveAs]);
    addSeparator(8);
    ToolButton4 = addButton("ToolButton4", 3, t[TextKey::Print]);
    ToolButton5 = addButton("ToolButton5", 4, t[TextKey::Export]);
    addSeparator(8);
    ToolButton6 = addButton("ToolButton6", 5, t[TextKey::Copy]);
    ToolButton7 = addButton("ToolButton7", 6, t[TextKey::Paste]);
    addSeparator(8);
    ToolButton18 = addButton("ToolButton18", 15, t[TextKey::Sort]);
    ToolButton15 = addButton("ToolButton15", 10, t[TextKey::DeleteSelected]);
    ToolButton9 = addButton("ToolButton9", 7, t[TextKey::Search]);
    addSeparator(4);
    ToolButton14 = addButton("ToolButton14", 8, t[TextKey::SearchOnline]);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ToolButton14->setMenu(PopupMenu1);
    ToolButton14->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButton17 = addButton("ToolButton17", 9, t[TextKey::Screenshot]);

}

void TForm1::createStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);
    const int widths[4] = {80, 25, 50, 110};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(widths[i]);
        if (i != 2)
            panel->setFixedWidth(widths[i]);
        if (i == 1)
            panel->setAlignment(Qt::AlignCenter);
        // The last panel takes the rest of the bar, so a long path stays readable.
        StatusBar1->addWidget(panel, i == 2 ? 1 : 0);
        statusPanels[i] = panel;
    }
}

void TForm1::setStatusPanel(int panel, const QString& text)
{
    statusPanels[panel]->setText(text);
    statusPanels[panel]->setAccessibleName(text);
}

void TForm1::showCurrentCell()
{
    GridCoord cur = table_.current();
    setStatusPanel(0, QStringLiteral("X:%1  Y:%2").arg(cur.row + 1).arg(cur.col + 1));
}

void TForm1::FormCreate()
{
    readSettings();
    setAcceptDrops(true);
    if (CheckUpdatetoStart1->isChecked())
        startQuietVersionCheck();
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    langtolang(currentLanguageName_);
    if (!commandLine_.isEmpty())
        openCommandLineFile();
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
        activated_ = true;
        FormActivate();
    }
}

void TForm1::FormActivate()
{
    buildEngineMenu();
    buildLanguageMenu();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm1::FormResize() { Resized(); }

void TForm1::closeEvent(QCloseEvent* event)
{
    // The work reads the table this window owns; closing waits for its end.
    if (longWorkRunning()) {
        event->ignore();
        return;
    }
    try {
        FormClose();
    } catch (...) {
        // The window stays open; the error box shows why.
        event->ignore();
        throw;
    }
    event->accept();
}

void TForm1::FormClose() { writeSettings(); }

void TForm1::Close1Click()
{
    fileName_.clear();
    setStatusPanel(2, QString());
    table_.clearCells();
    table_.setEncoding(DocumentEncoding());
    fileLineBreak_.clear();
    showEncoding();
    table_.setRowCount(CellTable::DesignRowCount);
    table_.setColCount(CellTable::DesignColCount);
    table_.setFixedRows(0);
    Label1->setChecked(false);
}

void TForm1::Exit1Click()
{
    // Ends at once: the close handler does not run, so nothing is written.
    QApplication::exit(0);
}
