#include "Unit1.h"

#include "ColorValues.h"
#include "MessageBoxes.h"
#include "ProgramFolder.h"
#include "files/LocalPath.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/WindowPlace.h"
#include "StringGrid.h"
#include "text/TextCodec.h"

#include <QAction>
#include <QColorDialog>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>

#include <algorithm>

namespace {
// The column width rule leaves the last column this much narrower, room for
// the vertical scroll bar.
constexpr int ScrollBarAllowance = 25;
// No column of the rule gets narrower than this, so that with many columns
// every column can still be seen and clicked (the equal share alone would
// give zero or negative widths).
constexpr int MinAutoColumnWidth = 8;

// Inverts the item's check mark and returns the new state.
bool invert(QAction* item)
{
    item->setChecked(!item->isChecked());
    return item->isChecked();
}

std::string settingsPath()
{
    return QFile::encodeName(settingsFolder() + QStringLiteral("settings.cfg")).toStdString();
}

// The screens' areas free of panels, the primary screen's first.
QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}
} // namespace

void TForm1::Resized()
{
    if (!Autoresize1->isChecked())
        return;
    // The grid's outer width, frame included, shared equally.
    const int count = document_.table().colCount();
    const int w = StringGrid1->width() / count;
    for (int c = 0; c < count - 1; ++c)
        document_.table().setColWidth(c, std::max(w, MinAutoColumnWidth));
    document_.table().setColWidth(count - 1, std::max(w - ScrollBarAllowance, MinAutoColumnWidth));
}

void TForm1::Autoresize1Click()
{
    // Switching off keeps the widths as they are.
    if (Autoresize1->isChecked()) {
        Autoresize1->setChecked(false);
        return;
    }
    Autoresize1->setChecked(true);
    Resized();
}

void TForm1::Label1Click()
{
    // A one-row table cannot have a label row; the check mark stays too.
    if (document_.table().rowCount() == 1)
        return;
    const int fixed = invert(Label1) ? 1 : 0;
    // After opening a file the mark can be on without a label row.
    if (fixed == document_.table().fixedRows())
        return;
    // As the grid does whenever its fixed rows change, the current cell goes
    // to the first cell below them, so the two runs at start-up leave it at
    // the top left.
    document_.history().setLabelRow(fixed);
}

void TForm1::chooseColor(std::uint32_t& target)
{
    QColorDialog dialog(this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Not preset with the colour it replaces.
    dialog.setCurrentColor(Qt::black);
    if (dialog.exec() != QDialog::Accepted)
        return;
    target = fromQColor(dialog.selectedColor());
    applyColors();
}

void TForm1::Line11Click() { chooseColor(Line1Color); }

void TForm1::Line21Click() { chooseColor(Line2Color); }

void TForm1::Font1Click() { chooseColor(FontColor); }

void TForm1::Deafult1Click()
{
    const Settings start;
    Line1Color = start.Line1Color;
    Line2Color = start.Line2Color;
    FontColor = start.FontColor;
    applyColors();
}

void TForm1::applyColors() { StringGrid1->setColors(Line1Color, Line2Color, FontColor); }

void TForm1::oolbar1Click() { ToolBar1->setVisible(invert(oolbar1)); }

void TForm1::Statusbar2Click() { StatusBar1->setVisible(invert(Statusbar2)); }

void TForm1::aotopClick()
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, invert(aotop));
    QWindow* window = windowHandle();
    if (!window) {
        // Not made yet: the flag goes along when it is.
        setWindowFlags(flags);
        return;
    }
    // Told to the window as it is: setWindowFlags would make a new window,
    // hidden, which comes back without the keyboard focus.
    overrideWindowFlags(flags);
    window->setFlags(flags);
}

void TForm1::saveexitClick() { invert(saveexit); }

void TForm1::CheckUpdatetoStart1Click() { invert(CheckUpdatetoStart1); }

void TForm1::RecoveryJournal1Click()
{
    invert(RecoveryJournal1);
    applyRecoveryJournal();
}

void TForm1::applyRecoveryJournal()
{
    document_.setJournalFolder(RecoveryJournal1->isChecked() ? localPath(stateFolder()) : std::string());
}
void TForm1::ReloadChanged1Click() { invert(ReloadChanged1); }

// Left and Top are the outer corner of the window (Qt's pos() and move()
// include the frame); Width and Height are the size the window's design and
// minimum size are given in, Qt's size() and resize(). Each pair reads back
// exactly what it wrote, so a window does not creep or grow from run to run,
// whatever frame the window manager draws; the frame's own size is not known
// before the window is first shown, so an outer size could not be restored.
Settings TForm1::currentSettings() const
{
    Settings s;
    s.settingsSave = saveexit->isChecked();
    s.top = pos().y();
    s.left = pos().x();
    s.width = width();
    s.height = height();
    s.openFilterIndex = openFilterIndex_;
    s.saveFilterIndex = saveFilterIndex_;
    s.exportFilterIndex = exportFilterIndex_;
    s.autoResize = Autoresize1->isChecked();
    s.label = Label1->isChecked();
    s.toolBar = oolbar1->isChecked();
    s.statusBar = Statusbar2->isChecked();
    s.alwaysOnTop = aotop->isChecked();
    s.rowNumbers = RowNumbers1->isChecked();
    s.columnNames = ColumnNames1->isChecked();
    s.Line1Color = Line1Color;
    s.Line2Color = Line2Color;
    s.FontColor = FontColor;
    s.engineIndex = selectedEngineIndex_;
    s.languageIndex = currentLanguageIndex_;
    s.languageName = encodeText(currentLanguageName_);
    s.updateCheck = CheckUpdatetoStart1->isChecked();
    s.numbersByValue = NumbersByValue1->isChecked();
    s.recoveryJournal = RecoveryJournal1->isChecked();
    s.reloadChanged = ReloadChanged1->isChecked();
    s.lineBreaks = static_cast<int>(document_.lineBreakPolicy());
    return s;
}

void TForm1::readSettings()
{
    // Every key defaults to what its target holds now; a missing file reads
    // as all defaults.
    Settings s = currentSettings();
    const std::vector<std::string> colorErrors = s.readFrom(IniFile(settingsPath()));

    saveexit->setChecked(s.settingsSave);
    // A stored place is only a wish: the window must fit the screens there
    // are now and stay within reach. What it gets is what closing writes.
    // The design place, which is also what a missing key gives, is made to
    // fit the primary screen first.
    const Settings start;
    const QList<QRect> areas = availableAreas();
    const WindowPlace design{start.left, start.top, start.width, start.height};
    const WindowPlace first = areas.isEmpty() ? design : fitFirstPlace(design, areas.first());
    WindowPlace wish{s.left, s.top, s.width, s.height};
    if (wish == design)
        wish = first;
    const WindowPlace place = fitOnScreens(wish, areas, QPoint(first.left, first.top));
    move(place.left, place.top);
    resize(place.width, place.height);
    openFilterIndex_ = s.openFilterIndex;
    saveFilterIndex_ = s.saveFilterIndex;
    exportFilterIndex_ = s.exportFilterIndex;
    // The widths follow at the next resize.
    Autoresize1->setChecked(s.autoResize);
    // Each run inverts the mark and sets the label row to match it.
    Label1->setChecked(s.label);
    Label1Click();
    Label1Click();
    oolbar1->setChecked(s.toolBar);
    ToolBar1->setVisible(s.toolBar);
    Statusbar2->setChecked(s.statusBar);
    StatusBar1->setVisible(s.statusBar);
    aotop->setChecked(s.alwaysOnTop);
    aotopClick();
    aotopClick();
    NumbersByValue1->setChecked(s.numbersByValue);
    RowNumbers1->setChecked(s.rowNumbers);
    ColumnNames1->setChecked(s.columnNames);
    StringGrid1->setHeadersShown(s.rowNumbers, s.columnNames);
    // A colour that cannot be read keeps its start value; the error is told
    // once and the later keys still apply.
    for (const std::string& error : colorErrors)
        errorBox(this, QString::fromStdString(error));
    Line1Color = s.Line1Color;
    Line2Color = s.Line2Color;
    FontColor = s.FontColor;
    applyColors();
    selectedEngineIndex_ = s.engineIndex;
    currentLanguageIndex_ = s.languageIndex;
    currentLanguageName_ = decodeText(s.languageName);
    CheckUpdatetoStart1->setChecked(s.updateCheck);
    RecoveryJournal1->setChecked(s.recoveryJournal);
    applyRecoveryJournal();
    ReloadChanged1->setChecked(s.reloadChanged);
    versionUrl_ = QString::fromStdString(s.versionUrl);
    setLineBreaks(s.lineBreaks);
}

void TForm1::writeSettings()
{
    // Only "SettingsSave" when saving on exit is off. A file that cannot be
    // written throws; closing tells it and closes all the same.
    IniFile file(settingsPath());
    currentSettings().writeTo(file);
}
