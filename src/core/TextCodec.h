#pragma once

#include <QString>

#include <string>
#include <string_view>

// Cells and files hold bytes. Shown text reads them as UTF-8 when they are
// valid UTF-8 and as Windows-1252 otherwise, so every byte shows as some
// character and nothing is lost by looking.
bool isValidUtf8(std::string_view bytes);
QString decodeText(std::string_view bytes);
// Text typed or pasted by the user is stored as UTF-8.
std::string encodeText(const QString& text);
