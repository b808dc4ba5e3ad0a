#include "text/DocumentEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {
struct DecodeCase {
    const char* encoding;
    std::string stored;
    QString shown;
};
} // namespace

// A cell's bytes read as the document's encoding; a U+FEFF at the start of a
// cell is text (the file's own mark was set aside when it was read), so it
// is shown and written back like any other character.
TEST(DocumentEncoding, DecodesEveryStoredCellAsItsText)
{
    const DecodeCase cases[] = {
        {"UTF-8", "caf\xC3\xA9", QString::fromUtf8("caf\xC3\xA9")},
        {"UTF-8", "\xEF\xBB\xBF", QString(QChar(0xFEFF))},
        {"UTF-8", "\xEF\xBB\xBFName", QChar(0xFEFF) + QStringLiteral("Name")},
        {"UTF-8", "\xEF\xBB\xBF\xEF\xBB\xBF", QString(2, QChar(0xFEFF))},
        {"UTF-16LE", "\xEF\xBB\xBFx", QChar(0xFEFF) + QStringLiteral("x")},
        {"windows-1252", "caf\xE9 \x80", QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC")},
        {"windows-1252", "\xEF\xBB\xBF", QString::fromUtf8("\xC3\xAF\xC2\xBB\xC2\xBF")},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + c.stored);
        const std::optional<DocumentEncoding> encoding = DocumentEncoding::byName(c.encoding);
        ASSERT_TRUE(encoding);
        EXPECT_EQ(encoding->decode(c.stored), c.shown);
        EXPECT_EQ(encoding->encode(c.shown), c.stored);
    }
}

namespace {
std::string repeated(std::string_view unit, int times)
{
    std::string bytes;
    for (int i = 0; i < times; ++i)
        bytes += unit;
    return bytes;
}

struct RecogniseCase {
    const char* name;
    std::string head;
    std::uint64_t fileSize; // 0: the head is the whole file
    const char* encoding;
    std::size_t markLength;
    bool provisional;
};
} // namespace

// Without a mark, UTF-16 is taken only where reading it loses no byte: an
// even length and no unit that decodes to U+FFFD. Everything else is read
// byte for byte, NULs included, so an untouched save writes the same file.
TEST(DocumentEncoding, RecognisesUtf16WithoutAMarkOnlyWhereItReadsWithoutLoss)
{
    using namespace std::string_literals;
    const RecogniseCase cases[] = {
        {"two ASCII units, little-endian", "a\0b\0"s, 0, "UTF-16LE", 0, false},
        {"two ASCII units, big-endian", "\0a\0b"s, 0, "UTF-16BE", 0, false},
        {"one unit is too few to tell", "a\0"s, 0, "UTF-8", 0, false},
        {"an odd length: a NUL b NUL c", "a\0b\0c"s, 0, "UTF-8", 0, false},
        {"an odd length with a byte above 127", "a\0b\0\xE9"s, 0, "windows-1252", 0, false},
        {"9 of 10 units with a NUL high byte", repeated("a\0"s, 9) + "\xE9\x01"s, 0, "UTF-16LE", 0, false},
        {"8 of 10 units with a NUL high byte", repeated("a\0"s, 8) + "\xE9\x01\xE9\x01"s, 0, "windows-1252", 0,
         false},
        {"a NUL low byte in 1 of 10 units", repeated("a\0"s, 9) + "\0\0"s, 0, "UTF-8", 0, false},
        {"a surrogate pair", repeated("a\0"s, 18) + "\x3D\xD8\x00\xDE"s, 0, "UTF-16LE", 0, false},
        {"an unpaired high surrogate", repeated("a\0"s, 9) + "\x3D\xD8"s + repeated("b\0"s, 10), 0,
         "windows-1252", 0, false},
        {"an unpaired low surrogate", repeated("a\0"s, 19) + "\x00\xDE"s, 0, "windows-1252", 0, false},
        {"a high surrogate at the very end", repeated("a\0"s, 19) + "\x3D\xD8"s, 0, "windows-1252", 0, false},
        // The head of a longer file: the rest is checked as it is read.
        {"a head of an even file", repeated("a\0"s, 10), 100, "UTF-16LE", 0, true},
        {"a head cut inside a surrogate pair", repeated("a\0"s, 9) + "\x3D\xD8"s, 100, "UTF-16LE", 0, true},
        {"a head of an odd file", repeated("a\0"s, 10), 101, "UTF-8", 0, true},
        {"a mark decides, also for an odd length", "\xFF\xFE"s + "a\0b"s, 0, "UTF-16LE", 2, false},
    };
    for (const RecogniseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RecognisedEncoding found = recogniseEncoding(c.head, c.fileSize ? c.fileSize : c.head.size());
        EXPECT_EQ(found.encoding.name(), c.encoding);
        EXPECT_EQ(found.markLength, c.markLength);
        EXPECT_EQ(found.provisional, c.provisional);
    }
}

namespace {
struct MarkCase {
    std::string mark;
    const char* encoding;
    QString label;
};
} // namespace

// A mark decides alone, whatever follows it and however long the file, and
// it is set aside as the file's, not read as text. UTF-32LE's mark starts
// with UTF-16LE's: the longer one wins.
TEST(DocumentEncoding, RecognisesEveryByteOrderMark)
{
    using namespace std::string_literals;
    const MarkCase marks[] = {
        {"\xEF\xBB\xBF"s, "UTF-8", QStringLiteral("UTF-8 BOM")},
        {"\xFF\xFE"s, "UTF-16LE", QStringLiteral("UTF-16LE BOM")},
        {"\xFE\xFF"s, "UTF-16BE", QStringLiteral("UTF-16BE BOM")},
        {"\xFF\xFE\0\0"s, "UTF-32LE", QStringLiteral("UTF-32LE BOM")},
        {"\0\0\xFE\xFF"s, "UTF-32BE", QStringLiteral("UTF-32BE BOM")},
    };
    // What may follow: nothing, text of another encoding's look, bytes that
    // are no text of the marked encoding.
    const std::string rests[] = {""s, "a\0b\0"s, "\xE9\xE9\xE9"s, "\0a\0b"s};
    for (const MarkCase& m : marks) {
        for (const std::string& rest : rests) {
            for (std::uint64_t extra : {0, 1000}) {
                SCOPED_TRACE(testing::Message() << m.encoding << " rest " << testing::PrintToString(rest)
                                                << " file longer by " << extra);
                const std::string head = m.mark + rest;
                const RecognisedEncoding found = recogniseEncoding(head, head.size() + extra);
                EXPECT_EQ(found.encoding.name(), m.encoding);
                EXPECT_TRUE(found.encoding.byteOrderMark());
                EXPECT_EQ(found.markLength, m.mark.size());
                EXPECT_EQ(found.encoding.markBytes(), m.mark);
                EXPECT_EQ(found.encoding.label(), m.label);
                EXPECT_FALSE(found.provisional);
            }
        }
    }
}

namespace {
// The same bytes with each pair swapped: UTF-16LE as UTF-16BE.
std::string swapPairs(std::string bytes)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

struct ShareCase {
    const char* name;
    std::string head; // little-endian; read swapped too
    bool utf16;
    const char* otherwise; // the encoding when not UTF-16
};
} // namespace

// Without a mark, UTF-16 needs a NUL high byte in at least 9 of 10 of the
// first 2048 units and a NUL low byte in fewer than 1 of 10; each side of
// both limits, in both byte orders, and units past the 2048th play no part.
TEST(DocumentEncoding, TellsUtf16WithoutAMarkByTheShareOfNuls)
{
    using namespace std::string_literals;
    const std::string ascii = "a\0"s;    // a NUL high byte
    const std::string cjk = "\xE9\x6C"s; // U+6CE9 either way round: no NUL, and no UTF-8
    const std::string nuls = "\0\0"s;    // U+0000: a NUL low byte too
    const ShareCase cases[] = {
        {"18 of 20 high bytes NUL", repeated(ascii, 18) + repeated(cjk, 2), true, ""},
        {"17 of 20 high bytes NUL", repeated(ascii, 17) + repeated(cjk, 3), false, "windows-1252"},
        {"1844 of 2048 high bytes NUL", repeated(ascii, 1844) + repeated(cjk, 204), true, ""},
        {"1843 of 2048 high bytes NUL", repeated(ascii, 1843) + repeated(cjk, 205), false, "windows-1252"},
        {"1 of 20 low bytes NUL", repeated(ascii, 19) + nuls, true, ""},
        {"2 of 20 low bytes NUL", repeated(ascii, 18) + repeated(nuls, 2), false, "UTF-8"},
        {"204 of 2048 low bytes NUL", repeated(ascii, 1844) + repeated(nuls, 204), true, ""},
        {"205 of 2048 low bytes NUL", repeated(ascii, 1843) + repeated(nuls, 205), false, "UTF-8"},
        {"only the first 2048 units count: ASCII, then none", repeated(ascii, 2048) + repeated(cjk, 4000),
         true, ""},
        {"only the first 2048 units count: too few, then ASCII",
         repeated(ascii, 1843) + repeated(cjk, 205) + repeated(ascii, 4000), false, "windows-1252"},
    };
    for (const ShareCase& c : cases) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (bigEndian ? ", big-endian" : ", little-endian"));
            const std::string head = bigEndian ? swapPairs(c.head) : c.head;
            const RecognisedEncoding found = recogniseEncoding(head, head.size());
            EXPECT_EQ(found.encoding.name(),
                      c.utf16 ? (bigEndian ? "UTF-16BE" : "UTF-16LE") : std::string(c.otherwise));
            EXPECT_FALSE(found.encoding.byteOrderMark());
            EXPECT_EQ(found.markLength, 0u);
        }
    }
}

// The head of a longer file may end inside a character: that is no fault of
// the file. The same bytes as a whole file are one.
TEST(DocumentEncoding, AHeadCutInsideACharacterIsNoFault)
{
    using namespace std::string_literals;
    const std::string text = repeated("ab,"s, 100);
    const RecogniseCase cases[] = {
        {"1 of 2 bytes of \xC3\xA9", text + "\xC3"s, 1000, "UTF-8", 0, true},
        {"1 of 3 bytes of \xE2\x82\xAC", text + "\xE2"s, 1000, "UTF-8", 0, true},
        {"2 of 3 bytes of \xE2\x82\xAC", text + "\xE2\x82"s, 1000, "UTF-8", 0, true},
        {"1 of 4 bytes of \xF0\x9F\x98\x80", text + "\xF0"s, 1000, "UTF-8", 0, true},
        {"2 of 4 bytes of \xF0\x9F\x98\x80", text + "\xF0\x9F"s, 1000, "UTF-8", 0, true},
        {"3 of 4 bytes of \xF0\x9F\x98\x80", text + "\xF0\x9F\x98"s, 1000, "UTF-8", 0, true},
        {"all 4 bytes of \xF0\x9F\x98\x80", text + "\xF0\x9F\x98\x80"s, 1000, "UTF-8", 0, true},
        // No cut: bytes that no more bytes can make UTF-8.
        {"a continuation byte after ASCII", text + "\x98"s, 1000, "windows-1252", 0, false},
        {"a 3-byte start with a wrong second byte",
         text + "\xE2"
                "a"s,
         1000, "windows-1252", 0, false},
        {"a 4-byte start, then ASCII",
         text + "\xF0\x9F"
                "a"s,
         1000, "windows-1252", 0, false},
        {"an invalid byte before a cut", "\xE9"s + text + "\xC3"s, 1000, "windows-1252", 0, false},
        // The whole file: a cut-off sequence at its end is not UTF-8.
        {"the whole file ends in 1 of 2 bytes", text + "\xC3"s, 0, "windows-1252", 0, false},
        {"the whole file ends in 3 of 4 bytes", text + "\xF0\x9F\x98"s, 0, "windows-1252", 0, false},
        {"a high surrogate ends a whole file", repeated("a\0"s, 20) + "\x3D\xD8"s, 0, "windows-1252", 0,
         false},
        {"a high surrogate ends the head", repeated("a\0"s, 20) + "\x3D\xD8"s, 1000, "UTF-16LE", 0, true},
        {"a high surrogate ends the head, big-endian", repeated("\0a"s, 20) + "\xD8\x3D"s, 1000, "UTF-16BE",
         0, true},
    };
    for (const RecogniseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RecognisedEncoding found = recogniseEncoding(c.head, c.fileSize ? c.fileSize : c.head.size());
        EXPECT_EQ(found.encoding.name(), c.encoding);
        EXPECT_EQ(found.markLength, c.markLength);
        EXPECT_EQ(found.provisional, c.provisional);
    }
}

// Bytes that are not UTF-8 as a whole are Windows-1252, stored as they are;
// UTF-8 means strictly UTF-8.
TEST(DocumentEncoding, AnythingButStrictUtf8IsWindows1252)
{
    using namespace std::string_literals;
    const std::pair<std::string, const char*> cases[] = {
        {"caf\xC3\xA9;\xE2\x82\xAC;\xF0\x9F\x98\x80\r\n"s, "UTF-8"},
        {"\xF4\x8F\xBF\xBF"s, "UTF-8"}, // U+10FFFF, the last character
        {""s, "UTF-8"},                 // a new file's
        {"M\xFCller;K\xF6ln\r\n"s, "windows-1252"},
        {"\x80 5\r\n"s, "windows-1252"},       // the euro sign of Windows-1252
        {"\xC0\xAF"s, "windows-1252"},         // an overlong '/'
        {"\xE0\x80\xAF"s, "windows-1252"},     // overlong in three bytes
        {"\xED\xA0\x80"s, "windows-1252"},     // a surrogate
        {"\xF4\x90\x80\x80"s, "windows-1252"}, // beyond U+10FFFF
        {"\xFF"s, "windows-1252"},
        {"\xFE"s, "windows-1252"},     // half a mark
        {"\xEF\xBB"s, "windows-1252"}, // two thirds of one
    };
    for (const auto& [bytes, encoding] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        const RecognisedEncoding found = recogniseEncoding(bytes, bytes.size());
        EXPECT_EQ(found.encoding.name(), encoding);
        EXPECT_FALSE(found.encoding.byteOrderMark());
        EXPECT_EQ(found.markLength, 0u);
        EXPECT_FALSE(found.provisional);
        EXPECT_FALSE(found.encoding.transcoded());
    }
}

// A chosen encoding takes the file's mark only when the file has that very
// mark; an encoding without a mark form never has one.
TEST(DocumentEncoding, AChosenEncodingTakesOnlyItsOwnMark)
{
    using namespace std::string_literals;
    const struct {
        const char* chosen;
        std::string head;
        std::size_t markLength;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBFx"s, 3},     {"UTF-8", "\xFF\xFEx\0"s, 0},
        {"UTF-16LE", "\xFF\xFEx\0"s, 2},    {"UTF-16BE", "\xFF\xFEx\0"s, 0},
        {"UTF-32LE", "\xFF\xFE\0\0"s, 4},   {"UTF-16LE", "\xFF\xFE\0\0"s, 2},
        {"UTF-32BE", "\0\0\xFE\xFFx"s, 4},  {"windows-1252", "\xEF\xBB\xBFx"s, 0},
        {"Shift_JIS", "\xEF\xBB\xBFx"s, 0}, {"UTF-8", "\xEF\xBB"s, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << " " << testing::PrintToString(c.head));
        const RecognisedEncoding found = withMarkOf(*DocumentEncoding::byName(c.chosen), c.head);
        EXPECT_EQ(found.encoding.name(), c.chosen);
        EXPECT_EQ(found.markLength, c.markLength);
        EXPECT_EQ(found.encoding.byteOrderMark(), c.markLength > 0);
        EXPECT_FALSE(found.provisional);
    }
}
