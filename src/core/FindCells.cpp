#include "FindCells.h"

#include "TextCodec.h"

#include <string>
#include <string_view>

namespace {

// Lower-cases each character on its own, so the text keeps its length and a
// position in the lowered text is the same position in the original.
// (QString::toLower lengthens some texts: U+0130 becomes two characters.)
QString lowerKeepingLength(QString text)
{
    auto* units = reinterpret_cast<char16_t*>(text.data());
    qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (QChar::isHighSurrogate(units[i]) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            char32_t lower = QChar::toLower(QChar::surrogateToUcs4(units[i], units[i + 1]));
            if (QChar::requiresSurrogates(lower)) {
                units[i] = QChar::highSurrogate(lower);
                units[i + 1] = QChar::lowSurrogate(lower);
            }
            ++i;
        } else {
            char32_t lower = QChar::toLower(static_cast<char32_t>(units[i]));
            if (!QChar::requiresSurrogates(lower))
                units[i] = static_cast<char16_t>(lower);
        }
    }
    return text;
}

// Looks for one text in cells. Most cells are ASCII, and for them the bytes
// are the shown text, so they are searched without decoding.
class CellSearch {
public:
    CellSearch(const QString& text, bool matchCase, const DocumentEncoding& encoding)
        : needle_(matchCase ? text : lowerKeepingLength(text)), matchCase_(matchCase), encoding_(encoding)
    {
        bool ascii = true;
        for (QChar ch : needle_)
            ascii = ascii && ch.unicode() < 0x80;
        // Lower-cased ASCII stays ASCII, so a needle beyond ASCII can only
        // be in a cell beyond ASCII.
        if (ascii)
            asciiNeedle_ = needle_.toLatin1().toStdString();
    }

    // The needle's first position in the cell's shown text, or -1.
    qsizetype in(std::string_view bytes)
    {
        qsizetype at = asciiSearch(bytes);
        if (at != NotAscii)
            return at;
        QString shown = encoding_.decode(bytes);
        if (!matchCase_)
            shown = lowerKeepingLength(shown);
        return shown.indexOf(needle_);
    }

private:
    static constexpr qsizetype NotAscii = -2;

    // The search in an ASCII cell, or NotAscii for a cell beyond ASCII.
    qsizetype asciiSearch(std::string_view bytes)
    {
        unsigned char any = 0;
        std::string_view haystack = bytes;
        if (matchCase_) {
            for (char c : bytes)
                any |= static_cast<unsigned char>(c);
        } else {
            lowered_.resize(bytes.size());
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                auto c = static_cast<unsigned char>(bytes[i]);
                any |= c;
                lowered_[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            }
            haystack = lowered_;
        }
        if (any >= 0x80)
            return NotAscii;
        if (asciiNeedle_.empty())
            return -1;
        std::size_t at = haystack.find(asciiNeedle_);
        return at == std::string_view::npos ? -1 : static_cast<qsizetype>(at);
    }

    QString needle_;
    bool matchCase_;
    const DocumentEncoding& encoding_;
    std::string asciiNeedle_; // empty when the needle is not ASCII
    std::string lowered_;
};

} // namespace

std::optional<CellMatch> findNextCell(const CellTable& table, const QString& text, bool matchCase)
{
    if (text.isEmpty())
        return std::nullopt;
    CellSearch search(text, matchCase, table.encoding());
    const int cols = table.colCount();
    const int rows = table.rowCount();
    GridRect selection = table.selection();
    for (int r = selection.top, c = selection.left + 1; r < rows; ++r, c = 0) {
        for (; c < cols; ++c) {
            qsizetype at = search.in(table.cell(c, r));
            if (at >= 0)
                return CellMatch{{c, r}, static_cast<int>(at)};
        }
    }
    return std::nullopt;
}
