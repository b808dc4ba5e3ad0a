#include "Unit1.h"

void TForm1::connectOnline() {}

void TForm1::startQuietVersionCheck() {}

void TForm1::buildEngineMenu() {}
