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

// Flips the check mark of a switch that nothing else follows.
void invert(QAction* item) { item->setChecked(!item->isChecked()); }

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
    setLabelRow(!Label1->isChecked());
}

void TForm1::setLabelRow(bool on)
{
    Label1->setChecked(on);
    const int fixed = on ? 1 : 0;
    // After opening a file the mark can be on without a label row; a
    // one-row table keeps the mark it is given and no label row.
    if (document_.table().rowCount() == 1 || fixed == document_.table().fixedRows())
        return;
    // As the grid does whenever its fixed rows change, the current cell goes
    // to the first cell below them.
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

void TForm1::oolbar1Click() { setToolBarShown(!oolbar1->isChecked()); }

void TForm1::setToolBarShown(bool on)
{
    oolbar1->setChecked(on);
    ToolBar1->setVisible(on);
}

void TForm1::Statusbar2Click() { setStatusBarShown(!Statusbar2->isChecked()); }

void TForm1::setStatusBarShown(bool on)
{
    Statusbar2->setChecked(on);
    StatusBar1->setVisible(on);
}

void TForm1::aotopClick() { setAlwaysOnTop(!aotop->isChecked()); }

void TForm1::setAlwaysOnTop(bool on)
{
    aotop->setChecked(on);
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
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

void TForm1::RecoveryJournal1Click() { setRecoveryJournal(!RecoveryJournal1->isChecked()); }

void TForm1::setRecoveryJournal(bool on)
{
    RecoveryJournal1->setChecked(on);
    document_.setJournalFolder(on ? localPath(stateFolder()) : std::string());
}

void TForm1::ReloadChanged1Click() { invert(ReloadChanged1); }

// Left and Top are the outer corner of the window (Qt's pos() and move()
// include the frame); Width and Height are the size the window's design and
// minimum size are given in, Qt's size() and resize(). Each pair reads back
// exactly what it wrote, so a window does not creep or grow from run to run,
// whatever frame the window manager draws; the frame's own size is not known
// before the window is first shown, so an outer size could not be restored.
std::span<const TForm1::SwitchSetting> TForm1::switchSettings()
{
    static const SwitchSetting switches[] = {
        {&Settings::settingsSave, &TForm1::saveexit},
        // The widths follow at the next resize.
        {&Settings::autoResize, &TForm1::Autoresize1},
        {&Settings::label, &TForm1::Label1, &TForm1::setLabelRow},
        {&Settings::toolBar, &TForm1::oolbar1, &TForm1::setToolBarShown},
        {&Settings::statusBar, &TForm1::Statusbar2, &TForm1::setStatusBarShown},
        {&Settings::alwaysOnTop, &TForm1::aotop, &TForm1::setAlwaysOnTop},
        {&Settings::numbersByValue, &TForm1::NumbersByValue1},
        // The grid's headers follow both marks once they are set.
        {&Settings::rowNumbers, &TForm1::RowNumbers1},
        {&Settings::columnNames, &TForm1::ColumnNames1},
        {&Settings::updateCheck, &TForm1::CheckUpdatetoStart1},
        {&Settings::recoveryJournal, &TForm1::RecoveryJournal1, &TForm1::setRecoveryJournal},
        {&Settings::reloadChanged, &TForm1::ReloadChanged1},
    };
    return switches;
}

Settings TForm1::currentSettings() const
{
    Settings s;
    for (const SwitchSetting& on : switchSettings())
        s.*on.member = (this->*on.item)->isChecked();
    s.top = pos().y();
    s.left = pos().x();
    s.width = width();
    s.height = height();
    s.openFilterIndex = openFilterIndex_;
    s.saveFilterIndex = saveFilterIndex_;
    s.exportFilterIndex = exportFilterIndex_;
    s.Line1Color = Line1Color;
    s.Line2Color = Line2Color;
    s.FontColor = FontColor;
    s.engineIndex = selectedEngineIndex_;
    s.languageIndex = currentLanguageIndex_;
    s.languageName = encodeText(currentLanguageName_);
    s.lineBreaks = static_cast<int>(document_.lineBreakPolicy());
    return s;
}

void TForm1::readSettings()
{
    // Every key defaults to what its target holds now; a missing file reads
    // as all defaults.
    Settings s = currentSettings();
    const std::vector<std::string> colorErrors = s.readFrom(IniFile(settingsPath()));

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
    for (const SwitchSetting& on : switchSettings()) {
        if (on.apply)
            (this->*on.apply)(s.*on.member);
        else
            (this->*on.item)->setChecked(s.*on.member);
    }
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
