#include "text/CellNumbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The plain form with `mark` as the decimal mark: a sign, digits with at most
// one mark among or before them, and an exponent.
std::optional<double> plainNumber(std::string_view text, char mark)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < n && isDigit(text[i]))
        ++i, ++digits;
    std::size_t markAt = std::string_view::npos;
    if (i < n && text[i] == mark) {
        markAt = i++;
        while (i < n && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponent = 0;
        while (i < n && isDigit(text[i]))
            ++i, ++exponent;
        if (exponent == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;

    // from_chars takes no "+" and only "." as the mark.
    std::array<char, 64> buffer;
    std::string_view body = text.substr(text[0] == '+' ? 1 : 0);
    if (body.size() > buffer.size())
        return std::nullopt;
    std::memcpy(buffer.data(), body.data(), body.size());
    if (markAt != std::string_view::npos)
        buffer[markAt - (text.size() - body.size())] = '.';
    double value = 0;
    auto [end, error] = std::from_chars(buffer.data(), buffer.data() + body.size(), value);
    if (error != std::errc() || end != buffer.data() + body.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Characters that a number can hold in some form, among ASCII: digits,
// signs, marks, exponents, and the blank and apostrophe that group digits in
// some locales.
bool mayBeNumber(std::string_view text, bool& plainOnly, bool& hasDot, bool& hasComma)
{
    plainOnly = true;
    hasDot = hasComma = false;
    for (char c : text) {
        if (isDigit(c) || c == '+' || c == '-' || c == 'e' || c == 'E')
            continue;
        if (c == '.')
            hasDot = true;
        else if (c == ',')
            hasComma = true;
        else if (c == ' ' || c == '\'')
            plainOnly = false;
        else
            return false;
    }
    return true;
}
} // namespace

CellNumbers::CellNumbers(const QLocale& locale, DocumentEncoding encoding)
    : locale_(locale), encoding_(std::move(encoding)), decimalMark_(0)
{
    const QString mark = locale.decimalPoint();
    if (mark == QLatin1String("."))
        decimalMark_ = '.';
    else if (mark == QLatin1String(","))
        decimalMark_ = ',';
}

std::optional<double> CellNumbers::value(std::string_view bytes) const
{
    if (bytes.empty())
        return std::nullopt;
    unsigned char any = 0;
    for (char c : bytes)
        any |= static_cast<unsigned char>(c);
    if (any < 0x80) {
        bool plainOnly, hasDot, hasComma;
        if (!mayBeNumber(bytes, plainOnly, hasDot, hasComma))
            return std::nullopt;
        // Without a second kind of mark, the locale's form and the plain one
        // with the locale's decimal mark read the same.
        if (plainOnly && decimalMark_ != 0) {
            const bool otherMark = decimalMark_ == '.' ? hasComma : hasDot;
            if (!otherMark)
                return plainNumber(bytes, decimalMark_);
        }
    }
    const QString text = encoding_.decode(bytes);
    // Qt trims blanks and reads "inf" and "nan"; neither is a cell's number.
    if (text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double value = locale_.toDouble(text, &ok);
    if (ok && std::isfinite(value))
        return value;
    if (any >= 0x80)
        return std::nullopt;
    if (auto dot = plainNumber(bytes, '.'))
        return dot;
    return plainNumber(bytes, ',');
}
