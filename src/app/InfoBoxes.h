#pragma once

#include <QString>

class QWidget;

// The Help menu's two information windows. Each is built when it is opened,
// shown modally, centred on `owner`, and released when closed; `caption` is
// its window caption in the interface language.

// Program name and version, the maker, and the credits.
void showAboutBox(QWidget* owner, const QString& caption);
// The translators and their languages, in a read-only scrolling text box.
void showTranslatorsBox(QWidget* owner, const QString& caption);
