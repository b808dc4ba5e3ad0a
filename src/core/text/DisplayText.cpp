#include "text/DisplayText.h"

#include <algorithm>

namespace {
// Each UTF-16 unit takes at most three stored bytes (a four-byte sequence
// gives two units, a byte that is no UTF-8 one replacement character), so
// this many bytes hold more characters than the limit whenever the stored
// text does.
std::size_t bytesFor(qsizetype limit, const DocumentEncoding& encoding)
{
    const auto units = static_cast<std::size_t>(limit) + 1;
    return encoding.singleByte() ? units : 3 * units + 3;
}

// A cut inside a UTF-8 sequence moves back to the sequence's first byte;
// bytes that are no UTF-8 are cut where they are.
std::size_t utf8Boundary(std::string_view stored, std::size_t cut)
{
    for (int back = 0; back < 3 && cut > 0 && cut < stored.size(); ++back) {
        if ((static_cast<unsigned char>(stored[cut]) & 0xC0) != 0x80)
            break;
        --cut;
    }
    return cut;
}
} // namespace

BoundedText boundedText(std::string_view stored, const DocumentEncoding& encoding, qsizetype limit)
{
    // Every stored text is UTF-8 or one byte per character: the multi-byte
    // encodings are stored as UTF-8.
    std::size_t take = std::min(stored.size(), bytesFor(limit, encoding));
    if (take < stored.size() && !encoding.singleByte())
        take = utf8Boundary(stored, take);
    BoundedText bounded{encoding.decode(stored.substr(0, take)), take == stored.size()};
    if (bounded.text.size() > limit) {
        qsizetype cut = limit;
        if (cut > 0 && bounded.text.at(cut - 1).isHighSurrogate())
            --cut;
        bounded.text.truncate(cut);
        bounded.whole = false;
    }
    return bounded;
}

QString withEllipsis(BoundedText bounded)
{
    if (!bounded.whole)
        bounded.text += QChar(0x2026);
    return std::move(bounded.text);
}

QString shownLine(std::string_view stored, const DocumentEncoding& encoding, qsizetype limit)
{
    QString text = withEllipsis(boundedText(stored, encoding, limit));
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    return text;
}
