#include "text/DisplayText.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace {
struct BoundCase {
    const char* encoding;
    std::string stored;
    qsizetype limit;
    QString shown;
    bool whole;
};

std::string repeat(int n, std::string_view unit)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}

const QString Euro = QString::fromUtf8("\xE2\x82\xAC");
const QString Smile = QString::fromUtf8("\xF0\x9F\x98\x80");
} // namespace

// The shown start of a cell stops at the limit and never inside a
// character: a cut UTF-8 sequence would show as a replacement character, a
// cut surrogate pair as a lone half.
TEST(DisplayText, ShowsAtMostTheLimitAndNoPartOfACharacter)
{
    const BoundCase cases[] = {
        {"UTF-8", "", 4, "", true},
        {"UTF-8", "abcd", 4, "abcd", true},
        {"UTF-8", "abcde", 4, "abcd", false},
        {"UTF-8", repeat(5, "\xC3\xA9"), 4, QString::fromUtf8("\xC3\xA9").repeated(4), false},
        {"UTF-8", repeat(5, "\xE2\x82\xAC"), 4, Euro.repeated(4), false},
        {"UTF-8", repeat(4, "\xE2\x82\xAC"), 4, Euro.repeated(4), true},
        // Two units each: the limit falls inside the second one.
        {"UTF-8", repeat(2, "\xF0\x9F\x98\x80"), 3, Smile, false},
        {"UTF-8", repeat(2, "\xF0\x9F\x98\x80"), 4, Smile.repeated(2), true},
        // Bytes that are no UTF-8 show one replacement character each.
        {"UTF-8", "\xFF\xFF\xFF\xFF\xFF", 4, QString(4, QChar(0xFFFD)), false},
        {"UTF-8", "\xEF\xBB\xBFxyz", 2, QChar(0xFEFF) + QStringLiteral("x"), false},
        {"windows-1252", "\x80\x80\x80\x80\x80", 4, Euro.repeated(4), false},
        {"windows-1252", "\x80\x80\x80\x80", 4, Euro.repeated(4), true},
        {"Shift_JIS", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", 2, QString::fromUtf8("\xE3\x81\x82\xE3\x81\x84"),
         false},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + c.stored + " limit " + std::to_string(c.limit));
        const std::optional<DocumentEncoding> encoding = DocumentEncoding::byName(c.encoding);
        ASSERT_TRUE(encoding);
        const BoundedText bounded = boundedText(c.stored, *encoding, c.limit);
        EXPECT_EQ(bounded.text, c.shown);
        EXPECT_EQ(bounded.whole, c.whole);
    }
}

// The grid's line: a CR LF pair is one blank, a cut text ends in "…", a
// whole one does not.
TEST(DisplayText, ShownLineIsOneLineAndMarksACut)
{
    const DocumentEncoding utf8;
    EXPECT_EQ(shownLine("a\r\nb", utf8, 8), QStringLiteral("a b"));
    EXPECT_EQ(shownLine("a\r\nbcdefgh", utf8, 4), QStringLiteral("a b") + QChar(0x2026));
    EXPECT_EQ(shownLine("abcd", utf8, 4), QStringLiteral("abcd"));
    EXPECT_EQ(shownLine(std::string(ShownTextLimit + 1, 'x'), utf8).size(), ShownTextLimit + 1);
    EXPECT_TRUE(shownLine(std::string(ShownTextLimit + 1, 'x'), utf8).endsWith(QChar(0x2026)));
}

// A cell of a gigabyte costs what a small one does: nothing past the bytes
// that the shown characters need is read. The stored text here runs on
// into memory that may not be read at all, so a read there ends the test.
TEST(DisplayText, ReadsNoMoreOfAHugeCellThanItShows)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t huge = std::size_t{1} << 30;
    void* area = mmap(nullptr, huge, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(area, page, PROT_READ | PROT_WRITE), 0);
    auto* bytes = static_cast<char*>(area);
    for (std::size_t i = 0; i < page; i += 2) {
        bytes[i] = '\xC3';
        bytes[i + 1] = '\xA9';
    }
    const std::string_view cell(bytes, huge);
    for (const char* name : {"UTF-8", "windows-1252"}) {
        SCOPED_TRACE(name);
        const BoundedText bounded = boundedText(cell, *DocumentEncoding::byName(name), 100);
        EXPECT_EQ(bounded.text.size(), 100);
        EXPECT_FALSE(bounded.whole);
    }
    munmap(area, huge);
}
