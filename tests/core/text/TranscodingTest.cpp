#include "EncodingSupport.h"
#include "files/ByteStream.h"
#include "text/DocumentEncoding.h"
#include "text/TextCodec.h"
#include "text/Transcoding.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

using enctest::encoding;
using enctest::u;

// The text in the encoding as Qt writes it, without a mark.
std::string encoded(const QString& text, const char* name)
{
    QStringEncoder encoder(name);
    EXPECT_TRUE(encoder.isValid()) << name;
    const QByteArray bytes = encoder(text);
    EXPECT_FALSE(encoder.hasError()) << name;
    return bytes.toStdString();
}

// Calls `feed` with the bytes in three pieces, cut at every pair of
// positions (a piece may be empty), and then `done`; each time on a fresh
// state made by `start`.
void atEveryCut(std::string_view bytes, const std::function<void()>& start,
                const std::function<void(std::string_view)>& feed,
                const std::function<void(std::size_t, std::size_t)>& done)
{
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        for (std::size_t j = i; j <= bytes.size(); ++j) {
            start();
            feed(bytes.substr(0, i));
            feed(bytes.substr(i, j - i));
            feed(bytes.substr(j));
            done(i, j);
        }
    }
}

// Unicode text with every length of UTF-8 sequence, runs of ASCII longer
// than the eight bytes taken at once, and the delimiters.
const QString Unicode =
    u("Name,Wert;x\r\nM\xC3\xBCller,12\xE2\x82\xAC;\xF0\x9F\x98\x80 \xE8\xA1\xA8 and a run of ASCII\r\n");

struct DecodeCase {
    const char* name;
    const char* encoding;
    std::string bytes;
    std::string utf8; // what the whole gives
    bool replaced;
};

std::vector<DecodeCase> decodeCases()
{
    const QString japanese = u("\xE5\x90\x8D\xE5\x89\x8D,\xE5\x80\xA4;x\r\n\xE8\xA1\xA8\xE7\xA4\xBA,"
                               "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 and ASCII\r\n");
    const QString chinese = u("\xE4\xB8\xAD\xE6\x96\x87,\xE8\xB3\x87\xE6\x96\x99 and ASCII\r\n");
    const QString korean = u("\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4,\xEC\x9E\x90\xEB\xA3\x8C and ASCII\r\n");
    std::vector<DecodeCase> cases;
    for (const char* name : {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE", "GB18030"})
        cases.push_back({name, name, encoded(Unicode, name), Unicode.toStdString(), false});
    for (const char* name : {"Shift_JIS", "EUC-JP"})
        cases.push_back({name, name, encoded(japanese, name), japanese.toStdString(), false});
    cases.push_back({"Big5", "Big5", encoded(chinese, "Big5"), chinese.toStdString(), false});
    cases.push_back({"EUC-KR", "EUC-KR", encoded(korean, "EUC-KR"), korean.toStdString(), false});

    const std::string fffd = "\xEF\xBF\xBD";
    // Units that are no character: each becomes one U+FFFD and the rest
    // reads on.
    cases.push_back({"UTF-16LE unpaired surrogates and an odd byte", "UTF-16LE",
                     "a\0\x3D\xD8"
                     "b\0\x00\xDE"
                     "c\0\x3D\xD8\x00\xDE\x3D\xD8\x3D\xD8\x00\xDE"
                     "z"s,
                     "a" + fffd + "b" + fffd + "c\xF0\x9F\x98\x80" + fffd + "\xF0\x9F\x98\x80" + fffd, true});
    cases.push_back(
        {"UTF-16BE a high surrogate at the end", "UTF-16BE", "\0a\0b\xD8\x3D"s, "ab" + fffd, true});
    cases.push_back({"UTF-32LE beyond U+10FFFF, a surrogate, two bytes over", "UTF-32LE",
                     "\x00\x00\x11\x00\x00\xD8\x00\x00x\0\0\0\xFF\xFF"s, fffd + fffd + "x" + fffd, true});
    cases.push_back({"UTF-32BE the last character and one byte over", "UTF-32BE", "\0\x10\xFF\xFF\0\0\0a\0"s,
                     "\xF4\x8F\xBF\xBF"
                     "a" +
                         fffd,
                     true});
    // The system's converter picks what stands for the bytes: only the flag
    // and the same result in any pieces are asked of it.
    cases.push_back({"Shift_JIS a byte that starts nothing", "Shift_JIS", "x,\xFD,y\r\n"s, "", true});
    return cases;
}

// A file is read in pieces of whatever size: a unit, a surrogate pair or a
// multi-byte character cut by a piece's end reads as the whole file does.
TEST(Transcoding, DecodingInPiecesCutAnywhereGivesWhatTheWholeGives)
{
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        std::optional<ToUtf8Decoder> decoder;
        std::string whole;
        decoder.emplace(encoding(c.encoding));
        decoder->decode(c.bytes, whole);
        decoder->finish(whole);
        EXPECT_EQ(decoder->replaced(), c.replaced);
        if (!c.utf8.empty()) {
            EXPECT_EQ(whole, c.utf8);
        }
        EXPECT_TRUE(isValidUtf8(whole));

        std::string text;
        int differences = 0;
        atEveryCut(
            c.bytes,
            [&] {
                decoder.emplace(encoding(c.encoding));
                text.clear();
            },
            [&](std::string_view piece) { decoder->decode(piece, text); },
            [&](std::size_t i, std::size_t j) {
                decoder->finish(text);
                if ((text != whole || decoder->replaced() != c.replaced) && ++differences <= 3)
                    ADD_FAILURE() << "cut at " << i << " and " << j << ": " << testing::PrintToString(text);
            });
        EXPECT_EQ(differences, 0);
    }
}

// Opening checks a stored file for UTF-8 piece by piece, as it reads.
TEST(Transcoding, TheUtf8CheckInPiecesAgreesWithTheWhole)
{
    const std::string cases[] = {
        Unicode.toStdString(),
        "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"s,
        "ab\xC3"s,         // cut off at the end
        "ab\xF0\x9F\x98"s, // cut off at the end
        "\xF0\x9F\x98"
        "a"s, // a continuation missing
        "a\xC0\xAF"
        "b"s, // overlong
        "a\xED\xA0\x80"
        "b"s,                 // a surrogate
        "a\xF4\x90\x80\x80"s, // beyond U+10FFFF
        "\x80"
        "abc"s, // a continuation byte first
        "abc\xFF\xFE"s,
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        const bool whole = isValidUtf8(bytes);
        std::optional<Utf8Check> check;
        int differences = 0;
        atEveryCut(
            bytes, [&] { check.emplace(); }, [&](std::string_view piece) { check->feed(piece); },
            [&](std::size_t i, std::size_t j) {
                if (check->finish() != whole && ++differences <= 3)
                    ADD_FAILURE() << "cut at " << i << " and " << j;
            });
        EXPECT_EQ(differences, 0);
    }
}

// Runs of ASCII are passed over a word at a time: a sequence anywhere in
// or after a word is still looked at, whether it is UTF-8 or not.
TEST(Transcoding, TheUtf8CheckSeesASequenceAtEveryPlaceInALongText)
{
    const std::pair<std::string, bool> sequences[] = {
        {"\xC3\xA9"s, true},      {"\xE2\x82\xAC"s, true}, {"\xF0\x9F\x98\x80"s, true},
        {"\xC3"s, false},          {"\x80"s, false},          {"\xC0\xAF"s, false},
        {"\xED\xA0\x80"s, false}, {"\xFF"s, false},
    };
    for (const auto& [sequence, utf8] : sequences) {
        for (std::size_t at = 0; at <= 24; ++at) {
            SCOPED_TRACE(testing::PrintToString(sequence) + " at " + std::to_string(at));
            std::string text(40, 'a');
            text.insert(at, sequence);
            EXPECT_EQ(isValidUtf8(text), utf8);
            // A second one further on, after the first was passed over.
            text.insert(at + sequence.size() + 9, sequence);
            EXPECT_EQ(isValidUtf8(text), utf8);
        }
    }
}

struct EncodeCase {
    const char* encoding;
    bool mark;
    QString text;
};

// A save writes the stored UTF-8 in pieces of whatever size: the file's
// bytes are the mark, then the text as the encoding has it, wherever the
// pieces end.
TEST(Transcoding, EncodingInPiecesCutAnywhereGivesTheFilesBytes)
{
    const QString japanese =
        u("\xE5\x90\x8D\xE5\x89\x8D,\xE5\x80\xA4;x\r\n\xE8\xA1\xA8\xE7\xA4\xBA and ASCII\r\n");
    const QString western = u("Name;Stadt\r\nM\xC3\xBCller;K\xC3\xB6ln 12\xE2\x82\xAC and more\r\n");
    const EncodeCase cases[] = {
        {"UTF-8", false, Unicode},
        {"UTF-8", true, Unicode},
        {"UTF-16LE", false, Unicode},
        {"UTF-16LE", true, Unicode},
        {"UTF-16BE", true, Unicode},
        {"UTF-32LE", true, Unicode},
        {"UTF-32BE", false, Unicode},
        {"UTF-32BE", true, Unicode},
        {"GB18030", false, Unicode},
        {"Shift_JIS", false, japanese},
        {"EUC-JP", false, japanese},
        {"windows-1252", false, western},
        // A U+FEFF that begins the text is a character, not a second mark.
        {"UTF-16LE", true, QChar(0xFEFF) + Unicode},
        {"UTF-32BE", false, QChar(0xFEFF) + Unicode},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.encoding << (c.mark ? " BOM" : ""));
        const DocumentEncoding target = encoding(c.encoding, c.mark);
        const std::optional<std::string> stored = target.encode(c.text);
        ASSERT_TRUE(stored);
        const std::string expected = std::string(target.markBytes()) + encoded(c.text, c.encoding);

        std::optional<MemoryOutputStream> out;
        std::optional<EncodedOutputStream> stream;
        int differences = 0;
        atEveryCut(
            *stored,
            [&] {
                stream.reset();
                out.emplace();
                stream.emplace(*out, target);
            },
            [&](std::string_view piece) { stream->write(piece.data(), piece.size()); },
            [&](std::size_t i, std::size_t j) {
                stream->finish();
                if (out->bytes() != expected && ++differences <= 3)
                    ADD_FAILURE() << "cut at " << i << " and " << j << ": "
                                  << testing::PrintToString(out->bytes());
            });
        EXPECT_EQ(differences, 0);
    }
}

} // namespace
