/*
 * Checks, decodes and encodes text that arrives in pieces cut at arbitrary bytes. An object of
 * these classes serves one stream: it holds back what a piece's end cuts off, joins it to the next
 * piece, and settles what is still left in finish(), which therefore comes after the last piece.
 * UTF-16 and UTF-32 are converted by hand here, while other transcoded encodings go through Qt's
 * stateful converters with a QString in between. Decoding remembers in replaced_ that something
 * was lost.
 */
#include "text/Transcoding.h"

#include "text/TextCodec.h"

#include <cstring>

namespace {
constexpr char32_t Replacement = 0xFFFD;

// Writes one to four bytes at w and returns the position after them. The caller provides the room
// and a value no higher than 0x10FFFF, as nothing is checked here. 0x20AC takes the third branch
// and gives E2 82 AC.
char* putUtf8(char* w, char32_t cp)
{
    if (cp < 0x80) {
        *w++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *w++ = static_cast<char>(0xC0 | (cp >> 6));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (cp >> 12));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *w++ = static_cast<char>(0xF0 | (cp >> 18));
        *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return w;
}

void appendUtf8(std::string& out, char32_t cp)
{
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(putUtf8(bytes, cp) - bytes));
}

std::uint32_t readUnit(const unsigned char* p, int size, bool bigEndian)
{
    if (size == 2)
        return bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
    // The top byte is widened first, because shifting it by 24 as an int could reach the sign bit.
    return bigEndian ? (std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3])
                     : (std::uint32_t{p[3]} << 24 | p[2] << 16 | p[1] << 8 | p[0]);
}

char* putUnit(char* w, std::uint32_t unit, int size, bool bigEndian)
{
    for (int i = 0; i < size; ++i) {
        // Big-endian starts with the highest byte: for 0x20AC in two bytes the shifts are 8 and 0,
        // giving 20 AC, and little-endian gives AC 20.
        const int shift = bigEndian ? 8 * (size - 1 - i) : 8 * i;
        *w++ = static_cast<char>((unit >> shift) & 0xFF);
    }
    return w;
}

void writeAll(OutputStream& out, std::string_view bytes)
{
    if (!bytes.empty())
        out.write(bytes.data(), bytes.size());
}

// How many bytes at the end of `bytes` start a sequence that needs more.
std::size_t cutSequence(std::string_view bytes)
{
    // Three bytes back is far enough, since the longest sequence has four and a whole one needs
    // nothing more. For a piece ending in E2 82, the second step back finds E2, which wants three
    // bytes, so 2 is returned; after E2 82 AC it is 0.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((b & 0xC0) == 0xC0) {
            const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            return length > back ? back : 0;
        }
        // An ASCII byte before a lead byte is found means that no sequence is open.
        if ((b & 0xC0) != 0x80)
            return 0;
    }
    return 0;
}
// Completes a UTF-8 sequence cut off by a piece's end with the first bytes of
// the next piece, which `bytes` then starts after. False while even the new
// piece is too short to complete it.
bool completeCarry(std::string& carry, std::string_view& bytes)
{
    auto lead = static_cast<unsigned char>(carry[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The carry starts with a lead byte and is shorter than its sequence, as cutSequence() left
    // it, so this subtraction cannot wrap.
    const std::size_t take = std::min(bytes.size(), length - carry.size());
    carry.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    return carry.size() == length;
}
} // namespace

// ---- Utf8Check ----

void Utf8Check::feed(std::string_view bytes)
{
    // A failure is final: later pieces cannot make the whole valid again.
    if (!valid_ || bytes.empty())
        return;
    if (!carry_.empty()) {
        if (!completeCarry(carry_, bytes))
            return;
        if (!isValidUtf8(carry_)) {
            valid_ = false;
            return;
        }
        carry_.clear();
    }
    // The cut-off tail is held back from the check, or a character split between two pieces would
    // count as invalid.
    std::size_t cut = cutSequence(bytes);
    if (!isValidUtf8(bytes.substr(0, bytes.size() - cut))) {
        valid_ = false;
        return;
    }
    carry_.assign(bytes.substr(bytes.size() - cut));
}

bool Utf8Check::finish()
{
    // A sequence still waiting for bytes at the end is an error, so a file ending in E2 82 is not
    // UTF-8.
    if (!carry_.empty())
        valid_ = false;
    return valid_;
}

// ---- ToUtf8Decoder ----

ToUtf8Decoder::ToUtf8Decoder(const DocumentEncoding& encoding)
    : unitSize_(encoding.unitBytes()), bigEndian_(encoding.bigEndian())
{
    // A unit size of 0 means neither UTF-16 nor UTF-32, and from then on legacy_ being set is what
    // selects Qt's decoder.
    if (unitSize_ == 0)
        legacy_ = std::make_unique<QStringDecoder>(encoding.name().c_str(),
                                                   QStringDecoder::Flag::ConvertInitialBom);
}

void ToUtf8Decoder::decode(std::string_view bytes, std::string& out)
{
    if (legacy_) {
        // Qt decodes while the result is converted to a QString, so hasError() has to be asked
        // after this line. The decoder keeps a split sequence for the next call.
        QString text = (*legacy_)(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        replaced_ = replaced_ || legacy_->hasError();
        out.append(encodeText(text));
        return;
    }
    if (unitSize_ == 2)
        decodeUtf16(bytes, out);
    else
        decodeUtf32(bytes, out);
}

void ToUtf8Decoder::decodeUtf16(std::string_view bytes, std::string& out)
{
    // Each unit gives at most 3 bytes (a pair of them 4); a surrogate held
    // from the piece before may add one replacement.
    scratch_.resize(bytes.size() / 2 * 3 + 8);
    char* w = scratch_.data();
    // Takes one unit in file order. A high surrogate writes nothing until the next unit is known:
    // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    auto unit = [&](std::uint32_t u) {
        if (highSurrogate_) {
            const char32_t high = highSurrogate_;
            highSurrogate_ = 0;
            if (u >= 0xDC00 && u <= 0xDFFF) {
                w = putUtf8(w, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
                return;
            }
            // The high half had no partner. The current unit is not used up by that and goes on to
            // the tests below, so D83D 0041 gives U+FFFD and then A.
            w = putUtf8(w, Replacement);
            replaced_ = true;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            highSurrogate_ = u;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            w = putUtf8(w, Replacement);
            replaced_ = true;
        } else {
            w = putUtf8(w, u);
        }
    };
    // The carry is a single byte here, and one more makes the unit. It goes first, so that the
    // rest of the piece is aligned to whole units.
    if (!carry_.empty() && !bytes.empty()) {
        carry_.push_back(bytes[0]);
        bytes.remove_prefix(1);
        unit(readUnit(reinterpret_cast<const unsigned char*>(carry_.data()), 2, bigEndian_));
        carry_.clear();
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Rounds down to an even count; the odd byte is kept for the next piece below.
    const auto* end = p + (bytes.size() & ~std::size_t{1});
    // Most text is ASCII: four units at a time while they all are. A word is
    // read in the machine's (little-endian) order.
    const std::uint64_t notAscii = bigEndian_ ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull;
    const int low = bigEndian_ ? 1 : 0;
    while (p != end) {
        // A waiting high surrogate rules out the fast path, which would skip its replacement
        // character.
        if (end - p >= 8 && !highSurrogate_) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & notAscii) == 0) {
                w[0] = static_cast<char>(p[low]);
                w[1] = static_cast<char>(p[2 + low]);
                w[2] = static_cast<char>(p[4 + low]);
                w[3] = static_cast<char>(p[6 + low]);
                w += 4;
                p += 8;
                continue;
            }
        }
        unit(readUnit(p, 2, bigEndian_));
        p += 2;
    }
    if (bytes.size() & 1)
        carry_.assign(1, bytes.back());
    out.append(scratch_.data(), static_cast<std::size_t>(w - scratch_.data()));
}

void ToUtf8Decoder::decodeUtf32(std::string_view bytes, std::string& out)
{
    while (!bytes.empty()) {
        // Goes by way of the carry while a unit is split, otherwise straight from the piece. If
        // the carry is still short of four bytes, the piece is used up.
        if (!carry_.empty() || bytes.size() < 4) {
            std::size_t take = std::min(bytes.size(), 4 - carry_.size());
            carry_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (carry_.size() < 4)
                return;
            std::uint32_t u = readUnit(reinterpret_cast<const unsigned char*>(carry_.data()), 4, bigEndian_);
            carry_.clear();
            // Surrogates and values above 0x10FFFF are no characters, and putUtf8() would encode
            // them without complaint.
            if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
                u = Replacement;
                replaced_ = true;
            }
            appendUtf8(out, u);
            continue;
        }
        std::uint32_t u = readUnit(reinterpret_cast<const unsigned char*>(bytes.data()), 4, bigEndian_);
        bytes.remove_prefix(4);
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
            u = Replacement;
            replaced_ = true;
        }
        appendUtf8(out, u);
    }
}

void ToUtf8Decoder::finish(std::string& out)
{
    // A waiting surrogate and a left-over byte together still give one replacement. Both are
    // cleared, so a second call adds nothing.
    if (highSurrogate_ || !carry_.empty()) {
        appendUtf8(out, Replacement);
        replaced_ = true;
        highSurrogate_ = 0;
        carry_.clear();
    }
    if (legacy_) {
        // A legacy decoder keeps a cut-off sequence to itself: an empty call
        // shows nothing, so a cut at the very end is lost but flagged.
        replaced_ = replaced_ || legacy_->hasError();
    }
}

// ---- EncodedOutputStream ----

EncodedOutputStream::EncodedOutputStream(OutputStream& out, const DocumentEncoding& encoding)
    : out_(out), passThrough_(!encoding.transcoded()), unitSize_(encoding.unitBytes()),
      bigEndian_(encoding.bigEndian())
{
    // The mark goes out on construction, ahead of the first write(), so even a file without text
    // gets it.
    writeAll(out_, encoding.markBytes());
    if (!passThrough_ && unitSize_ == 0) {
        // Stored text goes from UTF-8 to a QString and then to the legacy bytes. ConvertInitialBom
        // keeps a U+FEFF at the start of the text, which Qt would otherwise drop.
        fromUtf8_ =
            std::make_unique<QStringDecoder>(QStringConverter::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        legacy_ = std::make_unique<QStringEncoder>(encoding.name().c_str());
    }
}

void EncodedOutputStream::write(const char* data, std::size_t count)
{
    if (passThrough_) {
        out_.write(data, count);
        return;
    }
    std::string_view bytes(data, count);
    if (legacy_) {
        QString text = (*fromUtf8_)(QByteArrayView(data, static_cast<qsizetype>(count)));
        QByteArray encoded = (*legacy_)(text);
        writeAll(out_, std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())));
        return;
    }
    if (!carry_.empty()) {
        // The whole piece went into the carry, which still needs more.
        if (!completeCarry(carry_, bytes))
            return;
        writeUnicode(carry_);
        carry_.clear();
    }
    std::size_t cut = cutSequence(bytes);
    writeUnicode(bytes.substr(0, bytes.size() - cut));
    carry_.assign(bytes.substr(bytes.size() - cut));
}

// Expects whole sequences, as write() holds back a cut-off one. UTF-16 takes eight ASCII bytes at
// a time, and the loop below handles the rest.
void EncodedOutputStream::writeUnicode(std::string_view utf8)
{
    // A UTF-8 byte gives at most two bytes of UTF-16 and four of UTF-32.
    buffer_.resize(utf8.size() * static_cast<std::size_t>(unitSize_));
    char* w = buffer_.data();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    const int low = bigEndian_ ? 1 : 0;
    while (p != end) {
        if (unitSize_ == 2 && end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                for (int i = 0; i < 8; ++i) {
                    w[2 * i + low] = static_cast<char>(p[i]);
                    w[2 * i + 1 - low] = 0;
                }
                w += 16;
                p += 8;
                continue;
            }
        }
        char32_t cp = *p;
        // The number of bytes after the lead, or -1 for a continuation byte standing alone. The
        // second test below stops a sequence from being read beyond the end.
        int extra = cp < 0x80 ? 0 : cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : -1;
        if (extra < 0 || end - p <= extra) {
            // Stored text is UTF-8 by construction; a stray byte still costs
            // no more than one replacement character.
            cp = Replacement;
            extra = 0;
        } else if (extra > 0) {
            // Strips the length bits from the lead: E2 with two more bytes is masked by 0x0F to 2,
            // and 82 AC then make it 0x20AC.
            cp &= 0x3F >> extra;
            for (int i = 1; i <= extra; ++i)
                cp = (cp << 6) | (p[i] & 0x3F);
        }
        p += extra + 1;
        // Beyond 0xFFFF UTF-16 needs a pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits give
        // D83D and whose lower ten give DE00.
        if (unitSize_ == 2 && cp >= 0x10000) {
            w = putUnit(w, 0xD800 + ((cp - 0x10000) >> 10), 2, bigEndian_);
            w = putUnit(w, 0xDC00 + ((cp - 0x10000) & 0x3FF), 2, bigEndian_);
        } else {
            w = putUnit(w, cp, unitSize_, bigEndian_);
        }
    }
    writeAll(out_, std::string_view(buffer_.data(), static_cast<std::size_t>(w - buffer_.data())));
}

void EncodedOutputStream::finish()
{
    // What is left is an incomplete sequence, so writeUnicode() turns its bytes into replacement
    // characters: E2 82 becomes two.
    if (!carry_.empty()) {
        writeUnicode(carry_);
        carry_.clear();
    }
}
