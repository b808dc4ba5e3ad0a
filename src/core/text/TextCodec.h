#pragma once

#include <QString>

#include <string>
#include <string_view>

// The program's own files (language files, the search-engine list, settings)
// hold bytes that read as UTF-8 when they are valid UTF-8 and as
// Windows-1252 otherwise, so every byte shows as some character and nothing
// is lost by looking. A document's cells read with its DocumentEncoding.
bool isValidUtf8(std::string_view bytes);
QString decodeText(std::string_view bytes);
// Text written to those files is stored as UTF-8.
std::string encodeText(const QString& text);
