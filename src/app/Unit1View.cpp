#include "Unit1.h"

void TForm1::connectView() {}

void TForm1::Resized() {}

void TForm1::readSettings() {}

void TForm1::writeSettings() {}
