#include "text/DocumentEncoding.h"

#include "text/TextCodec.h"
#include "text/Transcoding.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <mutex>

namespace {
enum class Kind { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, SingleByte, MultiByte };

struct KnownEncoding {
    const char* name;
    Kind kind;
};

// Names as Qt (through ICU) takes them.
constexpr KnownEncoding KnownEncodings[] = {
    {"UTF-8", Kind::Utf8},
    {"UTF-16LE", Kind::Utf16LE},
    {"UTF-16BE", Kind::Utf16BE},
    {"UTF-32LE", Kind::Utf32LE},
    {"UTF-32BE", Kind::Utf32BE},
    {"windows-1250", Kind::SingleByte},
    {"windows-1251", Kind::SingleByte},
    {"windows-1252", Kind::SingleByte},
    {"windows-1253", Kind::SingleByte},
    {"windows-1254", Kind::SingleByte},
    {"windows-1257", Kind::SingleByte},
    {"ISO-8859-1", Kind::SingleByte},
    {"ISO-8859-2", Kind::SingleByte},
    {"ISO-8859-15", Kind::SingleByte},
    {"KOI8-R", Kind::SingleByte},
    {"Shift_JIS", Kind::MultiByte},
    {"EUC-JP", Kind::MultiByte},
    {"GB18030", Kind::MultiByte},
    {"Big5", Kind::MultiByte},
    {"EUC-KR", Kind::MultiByte},
};

const KnownEncoding* findKnown(std::string_view name)
{
    for (const KnownEncoding& known : KnownEncodings)
        if (QString::fromLatin1(known.name)
                .compare(QLatin1String(name.data(), static_cast<qsizetype>(name.size())),
                         Qt::CaseInsensitive) == 0)
            return &known;
    return nullptr;
}

std::string_view markFor(Kind kind)
{
    switch (kind) {
    case Kind::Utf8:
        return {"\xEF\xBB\xBF", 3};
    case Kind::Utf16LE:
        return {"\xFF\xFE", 2};
    case Kind::Utf16BE:
        return {"\xFE\xFF", 2};
    case Kind::Utf32LE:
        return {"\xFF\xFE\0\0", 4};
    case Kind::Utf32BE:
        return {"\0\0\xFE\xFF", 4};
    default:
        return {};
    }
}
} // namespace

struct DocumentEncoding::Codec {
    std::string name;
    Kind kind;
    // Single-byte encodings: each byte's character, and back.
    std::array<char16_t, 256> chars{};
    QHash<char16_t, char> bytes;

    Codec(const char* n, Kind k) : name(n), kind(k)
    {
        if (kind != Kind::SingleByte)
            return;
        QStringDecoder decoder(n, QStringDecoder::Flag::Stateless);
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            QString one = decoder(QByteArrayView(&byte, 1));
            // A byte that the encoding leaves undefined shows as U+FFFD and
            // stays as it is in the cell; nothing typed becomes it.
            chars[b] = one.size() == 1 ? one[0].unicode() : char16_t{0xFFFD};
            if (chars[b] != 0xFFFD)
                bytes.insert(chars[b], byte);
        }
    }
};

namespace {
std::shared_ptr<const DocumentEncoding::Codec> codecFor(const KnownEncoding& known)
{
    // One table per encoding for the program's life: documents share it.
    // Opening runs on a worker thread, so the tables are made under a lock.
    static std::mutex lock;
    static QHash<const KnownEncoding*, std::shared_ptr<const DocumentEncoding::Codec>> made;
    std::lock_guard<std::mutex> guard(lock);
    auto it = made.find(&known);
    if (it == made.end())
        it = made.insert(&known, std::make_shared<const DocumentEncoding::Codec>(known.name, known.kind));
    return *it;
}
} // namespace

DocumentEncoding::DocumentEncoding() : codec_(codecFor(KnownEncodings[0])) {}

std::optional<DocumentEncoding> DocumentEncoding::byName(std::string_view name, bool byteOrderMark)
{
    const KnownEncoding* known = findKnown(name);
    if (!known)
        return std::nullopt;
    return DocumentEncoding(codecFor(*known), byteOrderMark && !markFor(known->kind).empty());
}

DocumentEncoding DocumentEncoding::windows1252() { return *byName("windows-1252"); }

const std::string& DocumentEncoding::name() const { return codec_->name; }

DocumentEncoding DocumentEncoding::withByteOrderMark(bool mark) const
{
    return DocumentEncoding(codec_, mark && hasMarkForm());
}

bool DocumentEncoding::hasMarkForm() const { return !markFor(codec_->kind).empty(); }

std::string_view DocumentEncoding::markBytes() const
{
    return mark_ ? markFor(codec_->kind) : std::string_view();
}

QString DocumentEncoding::label() const
{
    QString text = QString::fromStdString(codec_->name);
    if (mark_)
        text += QStringLiteral(" BOM");
    return text;
}

bool DocumentEncoding::isUtf8() const { return codec_->kind == Kind::Utf8; }

bool DocumentEncoding::transcoded() const
{
    return codec_->kind != Kind::Utf8 && codec_->kind != Kind::SingleByte;
}

bool DocumentEncoding::singleByte() const { return codec_->kind == Kind::SingleByte; }

int DocumentEncoding::unitBytes() const
{
    switch (codec_->kind) {
    case Kind::Utf16LE:
    case Kind::Utf16BE:
        return 2;
    case Kind::Utf32LE:
    case Kind::Utf32BE:
        return 4;
    default:
        return 0;
    }
}

bool DocumentEncoding::bigEndian() const
{
    return codec_->kind == Kind::Utf16BE || codec_->kind == Kind::Utf32BE;
}

QString DocumentEncoding::decode(std::string_view stored) const
{
    if (codec_->kind != Kind::SingleByte) {
        // fromUtf8 drops a leading U+FEFF as a byte-order mark; in a cell it
        // is text, and the file's own mark was set aside when it was read.
        const bool feff = stored.starts_with("\xEF\xBB\xBF");
        const QString text = QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
        return feff ? QChar(0xFEFF) + text : text;
    }
    QString text(static_cast<qsizetype>(stored.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (char ch : stored)
        *out++ = QChar(codec_->chars[static_cast<unsigned char>(ch)]);
    return text;
}

std::optional<std::string> DocumentEncoding::encode(const QString& text) const
{
    switch (codec_->kind) {
    case Kind::SingleByte: {
        std::string stored;
        stored.reserve(static_cast<std::size_t>(text.size()));
        for (QChar ch : text) {
            auto it = codec_->bytes.constFind(ch.unicode());
            if (it == codec_->bytes.constEnd())
                return std::nullopt;
            stored.push_back(*it);
        }
        return stored;
    }
    case Kind::MultiByte: {
        // Stored as UTF-8, but the file must be able to hold it: what does not
        // come back the same from the encoding is not held by it.
        QStringEncoder encoder(codec_->name.c_str());
        QByteArray bytes = encoder(text);
        QStringDecoder decoder(codec_->name.c_str());
        if (encoder.hasError() || QString(decoder(bytes)) != text)
            return std::nullopt;
        return encodeText(text);
    }
    default:
        return encodeText(text);
    }
}

bool DocumentEncoding::operator==(const DocumentEncoding& other) const
{
    return codec_ == other.codec_ && mark_ == other.mark_;
}

const std::vector<std::string>& offeredEncodings()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const KnownEncoding& known : KnownEncodings)
            list.emplace_back(known.name);
        return list;
    }();
    return names;
}

namespace {
// Text of ASCII letters and digits in UTF-16 has NUL as the high byte of
// nearly every unit; ordinary 8-bit text has almost no NUL at all.
std::optional<Kind> utf16Pattern(std::string_view head)
{
    constexpr std::size_t Units = 2048;
    const std::size_t units = std::min(head.size() / 2, Units);
    if (units < 2)
        return std::nullopt;
    std::size_t evenNul = 0, oddNul = 0;
    for (std::size_t i = 0; i < units; ++i) {
        evenNul += head[2 * i] == '\0';
        oddNul += head[2 * i + 1] == '\0';
    }
    if (oddNul * 10 >= units * 9 && evenNul * 10 < units)
        return Kind::Utf16LE;
    if (evenNul * 10 >= units * 9 && oddNul * 10 < units)
        return Kind::Utf16BE;
    return std::nullopt;
}

// Valid UTF-8 except that the last sequence may be cut off by the head's end.
bool validUtf8Head(std::string_view head, bool wholeFile)
{
    if (wholeFile)
        return isValidUtf8(head);
    std::size_t cut = head.size();
    for (std::size_t back = 1; back <= 3 && back <= head.size(); ++back) {
        auto b = static_cast<unsigned char>(head[head.size() - back]);
        if ((b & 0xC0) == 0xC0) {
            const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (length > back)
                cut = head.size() - back;
            break;
        }
        if ((b & 0xC0) != 0x80)
            break;
    }
    return isValidUtf8(head.substr(0, cut));
}

DocumentEncoding encodingOf(Kind kind, bool mark)
{
    for (const KnownEncoding& known : KnownEncodings)
        if (known.kind == kind)
            return *DocumentEncoding::byName(known.name, mark);
    return {};
}

// Without a mark UTF-16 is only a guess from the pattern: a guess that
// would turn bytes into U+FFFD (a byte left over, an unpaired surrogate)
// would also write other bytes back, so such a file is read byte for byte
// like any other.
bool decodesAsUtf16(Kind kind, std::string_view head, std::uint64_t fileSize)
{
    if (fileSize % 2 != 0)
        return false;
    ToUtf8Decoder decoder(encodingOf(kind, false));
    std::string text;
    decoder.decode(head, text);
    // A surrogate pair cut by the head's end is no error yet.
    if (head.size() >= fileSize)
        decoder.finish(text);
    return !decoder.replaced();
}
} // namespace

RecognisedEncoding recogniseEncoding(std::string_view head, std::uint64_t fileSize)
{
    const bool wholeFile = head.size() >= fileSize;
    // UTF-32LE's mark begins with UTF-16LE's, so the longer marks go first.
    for (Kind kind : {Kind::Utf32LE, Kind::Utf32BE, Kind::Utf8, Kind::Utf16LE, Kind::Utf16BE}) {
        std::string_view mark = markFor(kind);
        if (head.substr(0, mark.size()) == mark)
            return {encodingOf(kind, true), mark.size(), false};
    }
    if (std::optional<Kind> kind = utf16Pattern(head); kind && decodesAsUtf16(*kind, head, fileSize))
        return {encodingOf(*kind, false), 0, !wholeFile};
    if (validUtf8Head(head, wholeFile))
        return {DocumentEncoding(), 0, !wholeFile};
    return {DocumentEncoding::windows1252(), 0, false};
}

RecognisedEncoding withMarkOf(const DocumentEncoding& chosen, std::string_view head)
{
    std::string_view mark = chosen.withByteOrderMark(true).markBytes();
    const bool marked = !mark.empty() && head.substr(0, mark.size()) == mark;
    return {chosen.withByteOrderMark(marked), marked ? mark.size() : 0, false};
}
