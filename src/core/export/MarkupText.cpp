#include "export/MarkupText.h"

#include "text/TextCodec.h"

#include <QByteArray>

namespace {
// U+FFFD, the replacement character, in UTF-8.
constexpr std::string_view Replacement = "\xEF\xBF\xBD";

// Bytes that need no work: printable ASCII and the tab.
bool isPlain(unsigned char b)
{
    return (b >= 0x20 && b < 0x7F && b != '&' && b != '<' && b != '>') || b == '\t';
}

// `utf8` is valid UTF-8 here, so a byte below 0x80 is always a whole character.
void appendValidUtf8(std::string& out, std::string_view utf8, Markup markup)
{
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(utf8[i]);
        switch (b) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '\r':
            if (i + 1 < n && utf8[i + 1] == '\n')
                ++i;
            out += "\r\n";
            continue;
        case '\n':
            out += "\r\n";
            continue;
        default:
            break;
        }
        if (markup == Markup::Xml) {
            // XML 1.0 has no way to carry the C0 controls other than tab and
            // the line breaks, nor U+FFFE and U+FFFF: not as text and not as
            // character references (those are XML 1.1, and the declaration
            // says 1.0). Dropping them would hide that the cell held
            // something there, so each becomes the replacement character and
            // the document stays readable by every XML parser.
            if (b < 0x20 && b != '\t') {
                out += Replacement;
                continue;
            }
            if (b == 0xEF && i + 2 < n && static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
                (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xBE) {
                out += Replacement;
                i += 2;
                continue;
            }
        }
        out += static_cast<char>(b);
    }
}
} // namespace

void appendMarkupText(std::string& out, std::string_view bytes, Markup markup,
                      const DocumentEncoding& encoding)
{
    std::size_t plain = 0;
    while (plain < bytes.size() && isPlain(static_cast<unsigned char>(bytes[plain])))
        ++plain;
    out.append(bytes.substr(0, plain));
    std::string_view rest = bytes.substr(plain);
    if (rest.empty())
        return;
    if (!encoding.singleByte() && isValidUtf8(rest)) {
        appendValidUtf8(out, rest, markup);
        return;
    }
    // The plain prefix is ASCII, which every offered single-byte encoding
    // reads the same.
    QByteArray utf8 = encoding.decode(rest).toUtf8();
    appendValidUtf8(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), markup);
}
