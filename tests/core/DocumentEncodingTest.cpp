#include "DocumentEncoding.h"

#include <gtest/gtest.h>

#include <string>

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
