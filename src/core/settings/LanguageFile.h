#pragma once

#include "settings/InterfaceTexts.h"

#include <QString>
#include <QStringList>

// Language files: "<program folder>lang/<name>.lng", INI form, every text in
// the one section "Language". Reading never fails: a missing folder, file,
// section or key gives the English text of what it would have supplied.

// Whether a language name (from settings.cfg, say) names a file inside a
// language folder: no "/" and no NUL or control character, which the system
// would read as the name's end. Any other name is an unknown language.
bool isPlainLanguageName(const QString& name);

// The file of a language: every space of the name written as "_". An empty
// name gives "lang/.lng", which normally does not exist; a name that is not
// plain gives an empty path, which names no file. The program folder ends
// in "/".
QString languageFilePath(const QString& programFolder, const QString& name);
// The file name alone: "<name>.lng", every space written as "_".
QString languageFileName(const QString& name);

// Every key in reading order; a key present with an empty value gives empty
// text; an empty path gives the English texts. Values are read as UTF-8 when valid, otherwise as Windows-1252.
InterfaceTexts readLanguageFile(const QString& path);

// The name that the Language menu shows for a file name: every ".lng"
// removed (exact, case-sensitive), then every "_" shown as a space.
QString languageName(const QString& fileName);

// The language names of the ".lng" files in a folder, in the order of their
// file names, which stays the same from run to run for the same files (the
// remembered menu position depends on it). A missing folder lists nothing.
QStringList listLanguages(const QString& folder);
