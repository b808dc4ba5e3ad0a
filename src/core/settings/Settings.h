#pragma once

#include "settings/ColorNames.h"

#include <string>
#include <vector>

class IniFile;

// The main window's smallest size; a smaller stored size is raised to it.
inline constexpr int MinWindowWidth = 650;
inline constexpr int MinWindowHeight = 350;

// Everything settings.cfg holds. Each member starts at the value the main
// window has before the file is read, which is also what a missing key gives.
// A setting is a member here and its row in the key table of Settings.cpp
// (section, key, and a rule when it needs one), which alone reads and writes
// it; the window takes it in currentSettings and applies it in readSettings.
struct Settings {
    bool settingsSave = true; // "Save Settings when Exit"
    int top = 238;
    int left = 414;
    int width = 650;
    int height = 496;
    // The filters of the Open, Save as and Export dialogs when last confirmed; 0 = never.
    int openFilterIndex = 0;
    int saveFilterIndex = 0;
    int exportFilterIndex = 0;
    bool autoResize = false;
    bool label = false;
    bool toolBar = true;
    bool statusBar = true;
    bool alwaysOnTop = false;
    bool rowNumbers = false; // the grid's headers
    bool columnNames = false;
    Color Line1Color = rgbColor(238, 238, 238);
    Color Line2Color = clWhite;
    Color FontColor = clBlack;
    int engineIndex = 0;
    int languageIndex = 0;
    std::string languageName; // empty: the built-in English texts
    bool updateCheck = true;  // "Startup Update Check"
    // How saved lines end: 0 CR LF, 1 LF, 2 as the open file's first line
    // (CR LF for a table that has no file), so an untouched file keeps its own.
    int lineBreaks = 2;
    // Where the version check asks; a non-empty "Update" "Url" overrides the
    // build's endpoint. Read only, never written.
    std::string versionUrl = TABRIX_VERSION_URL;
    bool numbersByValue = false; // Edit > "Compare Numbers by Value"
    bool recoveryJournal = true; // Settings > "Recovery Journal"
    bool reloadChanged = false;  // "Reload Files Changed by Other Programs"

    // Reads every key, a missing or unreadable one keeping the member's
    // value. A colour that is neither a name nor a number keeps its value
    // too, and reading goes on; the result holds one error message ("'red'
    // is not a valid integer value") for each such colour, in order.
    std::vector<std::string> readFrom(const IniFile& file);

    // Writes every key when `settingsSave` is on, then in any case
    // "SettingsSave" itself, in one replacement of the file. A failure
    // throws TabrixError "Unable to write to %s" and writes none of them.
    void writeTo(IniFile& file) const;

    bool operator==(const Settings&) const = default;
};
