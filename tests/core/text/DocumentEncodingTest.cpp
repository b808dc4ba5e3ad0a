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
