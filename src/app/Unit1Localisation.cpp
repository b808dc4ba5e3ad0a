#include "Unit1.h"

void TForm1::connectLocalisation() {}

void TForm1::langtolang(const QString& name) { currentLanguageName_ = name; }

void TForm1::buildLanguageMenu() {}
