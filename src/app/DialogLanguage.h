#pragma once

#include "settings/InterfaceTexts.h"

#include <QString>

// The language of the dialogs around the window's own captions: Qt's
// standard ones (file, colour and print dialogs, message box buttons) and
// our small ones (find, progress).

// The locale of a language file's name ("German" gives "de", "Simplified
// Chinese" "zh_CN"); empty for English and for names of no known language.
QString localeCode(const QString& languageName);

// Loads Qt's translation of the language, or none, and keeps `texts` for our
// own dialogs; open dialogs follow at once.
void applyDialogLanguage(const QString& languageName, const InterfaceTexts& texts);

// The interface texts that our own dialogs show.
const InterfaceTexts& dialogTexts();
