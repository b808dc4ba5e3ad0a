#include "settings/Settings.h"

#include "base/TabrixError.h"
#include "settings/IniFile.h"

#include <algorithm>

namespace {
// Each reader takes the target's current value as its default.

int readInt(const IniFile& file, const char* section, const char* key, int current)
{
    return readInteger(file.readString(section, key, ""), current);
}

bool readSwitch(const IniFile& file, const char* section, const char* key, bool current)
{
    return readInt(file, section, key, current ? 1 : 0) != 0;
}

void readColor(const IniFile& file, const char* key, Color& target, std::vector<std::string>& errors)
{
    try {
        target = stringToColor(file.readString("Settings", key, colorToString(target)));
    } catch (const TabrixError& error) {
        errors.emplace_back(error.what());
    }
}

void writeInt(IniFile& file, const char* section, const char* key, int value)
{
    file.setString(section, key, std::to_string(value));
}

void writeSwitch(IniFile& file, const char* section, const char* key, bool on)
{
    file.setString(section, key, on ? "1" : "0");
}
} // namespace

std::vector<std::string> Settings::readFrom(const IniFile& file)
{
    std::vector<std::string> errors;
    settingsSave = readSwitch(file, "Main", "SettingsSave", settingsSave);
    top = readInt(file, "Main", "Top", top);
    left = readInt(file, "Main", "Left", left);
    width = std::max(readInt(file, "Main", "Width", width), MinWindowWidth);
    height = std::max(readInt(file, "Main", "Height", height), MinWindowHeight);
    openFilterIndex = readInt(file, "Main", "LID", openFilterIndex);
    saveFilterIndex = readInt(file, "Main", "SID", saveFilterIndex);
    exportFilterIndex = readInt(file, "Main", "EID", exportFilterIndex);
    autoResize = readSwitch(file, "Settings", "AutoResize", autoResize);
    label = readSwitch(file, "Settings", "Label", label);
    toolBar = readSwitch(file, "View", "ToolBar", toolBar);
    statusBar = readSwitch(file, "View", "StatusBar", statusBar);
    alwaysOnTop = readSwitch(file, "View", "AlwaysOnTop", alwaysOnTop);
    rowNumbers = readSwitch(file, "View", "RowNumbers", rowNumbers);
    columnNames = readSwitch(file, "View", "ColumnNames", columnNames);
    readColor(file, "Line1", Line1Color, errors);
    readColor(file, "Line2", Line2Color, errors);
    readColor(file, "Font", FontColor, errors);
    engineIndex = readInt(file, "Search", "Online", engineIndex);
    // The language index alone defaults to 0 whatever it holds.
    languageIndex = readInt(file, "Language", "ID", 0);
    languageName = file.readString("Language", "current", languageName);
    updateCheck = readSwitch(file, "Settings", "UpdateCheck", updateCheck);
    // A number that names no choice is no choice: the current one stays.
    if (const int breaks = readInt(file, "Settings", "LineBreaks", lineBreaks); breaks >= 0 && breaks <= 2)
        lineBreaks = breaks;
    // An empty address cannot be asked, so an empty override counts as none.
    if (std::string url = file.readString("Update", "Url", ""); !url.empty())
        versionUrl = url;
    numbersByValue = readSwitch(file, "Settings", "SortNumbers", numbersByValue);
    recoveryJournal = readSwitch(file, "Settings", "RecoveryJournal", recoveryJournal);
    reloadChanged = readSwitch(file, "Settings", "ReloadChanged", reloadChanged);
    return errors;
}

void Settings::writeTo(IniFile& file) const
{
    if (settingsSave) {
        writeSwitch(file, "Settings", "AutoResize", autoResize);
        writeSwitch(file, "Settings", "Label", label);
        file.setString("Settings", "Line1", colorToString(Line1Color));
        file.setString("Settings", "Line2", colorToString(Line2Color));
        file.setString("Settings", "Font", colorToString(FontColor));
        writeSwitch(file, "View", "ToolBar", toolBar);
        writeSwitch(file, "View", "StatusBar", statusBar);
        writeSwitch(file, "View", "AlwaysOnTop", alwaysOnTop);
        writeSwitch(file, "View", "RowNumbers", rowNumbers);
        writeSwitch(file, "View", "ColumnNames", columnNames);
        writeSwitch(file, "Settings", "UpdateCheck", updateCheck);
        writeInt(file, "Settings", "LineBreaks", lineBreaks);
        writeSwitch(file, "Settings", "SortNumbers", numbersByValue);
        writeSwitch(file, "Settings", "RecoveryJournal", recoveryJournal);
        writeSwitch(file, "Settings", "ReloadChanged", reloadChanged);
        writeInt(file, "Search", "Online", engineIndex);
        writeInt(file, "Language", "ID", languageIndex);
        file.setString("Language", "Current", languageName);
        writeInt(file, "Main", "Left", left);
        writeInt(file, "Main", "Top", top);
        writeInt(file, "Main", "Width", width);
        writeInt(file, "Main", "Height", height);
        writeInt(file, "Main", "LID", openFilterIndex);
        writeInt(file, "Main", "SID", saveFilterIndex);
        writeInt(file, "Main", "EID", exportFilterIndex);
    }
    writeSwitch(file, "Main", "SettingsSave", settingsSave);
    // One replacement of the file for all keys, not one per key.
    file.save();
}
