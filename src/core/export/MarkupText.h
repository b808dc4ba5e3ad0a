#pragma once

#include "text/DocumentEncoding.h"

#include <string>
#include <string_view>

// Cell bytes as the text of an XML or HTML export.
enum class Markup { Xml, Html };

// Appends the cell's bytes to `out` as UTF-8 markup text: the bytes are
// decoded with the document's encoding, "&", "<" and ">" become the
// predefined entities, and every line break (CR, LF or CR LF) becomes CR LF.
// Nothing else changes, except that for XML the characters that XML 1.0
// forbids become U+FFFD (see the .cpp).
void appendMarkupText(std::string& out, std::string_view bytes, Markup markup,
                      const DocumentEncoding& encoding);
