#pragma once

#include "settings/InterfaceTexts.h"

#include <QString>

// The interface language of every window: our own, which read their texts
// on QEvent::LanguageChange, and Qt's standard dialogs (file, colour and
// print dialogs, message box buttons), which take Qt's translation.

// The locale of a language file's name ("German" gives "de", "Simplified
// Chinese" "zh_CN"); empty for English and for names of no known language.
QString localeCode(const QString& languageName);

// Loads Qt's translation of the language, or none, keeps `texts` for our
// dialogs, and sends every window one LanguageChange before returning.
void applyLanguage(const QString& languageName, const InterfaceTexts& texts);

// The interface texts of the language last applied, as our dialogs show them.
const InterfaceTexts& dialogTexts();
