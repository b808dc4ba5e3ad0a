#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its files. Two layouts:
// - portable (a "lang" folder beside the executable: build trees, unpacked
//   copies): the executable's folder holds settings.cfg, search.egs, lang/
//   and downloads;
// - installed (no "lang" beside the executable): settings.cfg and search.egs
//   in $XDG_CONFIG_HOME/tabrix/, languages in share/tabrix/lang/ beside bin/
//   and in $XDG_DATA_HOME/tabrix/lang/, downloads in the user's download
//   folder. Nothing is written beside an installed executable.
// Every folder ends in "/".

// The folder of the running executable (or the test's folder).
QString programFolder();
bool portableLayout();

// Where settings.cfg and search.egs are read and written; created when
// missing in the installed layout.
QString settingsFolder();
// Where recovery journals are kept: "journal/" in the portable program folder, or
// $XDG_STATE_HOME/tabrix/ (~/.local/state/tabrix/) when installed; the
// journal makes it when missing.
QString stateFolder();
// Where an update download lands; created when missing.
QString downloadFolder();

// The language folders, the one whose files win on equal names last.
QStringList languageFolders();
// The file of a language name: in the last folder that has it, else in the
// last folder (where it normally does not exist, so English is shown). A
// name that is not plain (isPlainLanguageName) gives an empty path: it could
// reach outside the folders, so it reads as an unknown language.
QString languageFile(const QString& name, const QStringList& folders = languageFolders());
// The languages of all folders, each name once, in the order of their file names.
QStringList languageNames(const QStringList& folders = languageFolders());

// Tests give the window a folder of their own, laid out as a portable copy;
// an empty path restores the executable's folder.
void setProgramFolderForTesting(const QString& folder);
