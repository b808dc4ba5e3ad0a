#include "Unit1.h"

#include "base/TabrixError.h"
#include "FileDialogs.h"
#include "GridModel.h"
#include "LongWork.h"
#include "MessageBoxes.h"
#include "ProgramFolder.h"
#include "StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QStatusBar>

#include <algorithm>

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

TForm1::TForm1(const QString& commandLine, QWidget* parent, std::unique_ptr<CsvReadAhead> readAhead)
    : QMainWindow(parent), commandLine_(commandLine)
{
    // The file is read while the window is built, not after it is shown.
    if (!readAhead && !commandLine_.isEmpty())
        readAhead = std::make_unique<CsvReadAhead>(localPath(commandLine_));
    document_.readAhead(std::move(readAhead));
    setWindowTitle(QStringLiteral("Tabrix"));
    setFont(windowFont());
    setMinimumSize(MinimumWidth, MinimumHeight);
    setGeometry(DesignLeft, DesignTop, DesignWidth, DesignHeight);

    model_ = new GridModel(document_.table(), this);
    StringGrid1 = new StringGrid(model_, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    setCentralWidget(StringGrid1);

    createCommands();
    createStatusBar();
    // Nothing changes the table while a reader beside the window reads it.
    document_.table().setBeforeChange([this] {
        figuresBeside_.stop();
        matchesBeside_.stop();
    });
    createFiguresPanel();
    connectEditing();
    connectMatches();
    connectBlocks();
    connectFilter();
    connectOnline();
    createEncodingCommands();
    createSeparatorCommands();
    createDiskChangeBar();
    connect(StringGrid1, &StringGrid::currentCellChanged, this, &TForm1::showCurrentCell);
    showCurrentCell();
    FormCreate();
    createHistoryCommands();
    createForm2();
}

TForm1::~TForm1()
{
    // Nothing reads the table beside the window once it goes.
    document_.table().setBeforeChange({});
    figuresBeside_.stop();
    matchesBeside_.stop();
    // The grid and an open editor must go before the table they write to.
    delete StringGrid1;
    StringGrid1 = nullptr;
}

void TForm1::createStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // 19 pixels, or as high as a line of the panels' text needs within their
    // 1-pixel frames and the bar's 5 pixels above and below them: less cuts
    // off the underscores of a file name.
    StatusBar1->setFixedHeight(std::max(19, QFontMetrics(font()).height() + 2 + 5));
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);
    const int widths[4] = {80, 25, 50, 110};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        // A file name is shown as it is, never as markup.
        panel->setTextFormat(Qt::PlainText);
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
    // "X:" shows the row and "Y:" the column, as the form's panel always has.
    GridCoord cur = document_.table().current();
    setStatusPanel(0, QStringLiteral("X:%1  Y:%2").arg(cur.row + 1).arg(cur.col + 1));
}

void TForm1::FormCreate()
{
    readSettings();
    readRecentFiles();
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
    // Changes recovered are not replaced by the command line's file.
    if (offerRecovery())
        document_.dropReadAhead();
    else if (!commandLine_.isEmpty())
        openCommandLineFile();
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        showTexts();
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
        activated_ = true;
        FormActivate();
    }
}

void TForm1::FormActivate() { fillMenusOnActivation(); }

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
        // The question comes first: Cancel leaves the settings unwritten.
        if (!offerToSave()) {
            event->ignore();
            return;
        }
    } catch (...) {
        // A failed save keeps the window open; the error box shows why.
        event->ignore();
        throw;
    }
    try {
        FormClose();
    } catch (const TabrixError& error) {
        // Settings that cannot be written (a portable copy in a folder the
        // user may not write) are told, but never keep the user in.
        errorBox(this, QString::fromUtf8(error.what()));
    }
    event->accept();
}

void TForm1::FormClose() { writeSettings(); }

void TForm1::Close1Click()
{
    if (!offerToSave())
        return;
    document_.clear();
    hideSeparatorBar();
    showDiskChange();
    setStatusPanel(2, QString());
    showEncoding();
    Label1->setChecked(false);
}

void TForm1::Exit1Click()
{
    if (!offerToSave())
        return;
    // Ends at once: the close handler does not run, so nothing is written.
    QApplication::exit(0);
}
