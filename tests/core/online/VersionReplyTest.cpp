/*
 * Feeds update replies to newerVersion as text and checks which offer, if any, comes back, then
 * checks how numberedFileName numbers a name that is taken. A reply has four lines: a version in
 * comma form, a label, a file name and a download address. The helpers build a reply and the
 * matching expected offer from the same fixed label and address, so a table row states just the
 * part under test. Expected results are optionals, where nullopt means that nothing is offered.
 */
#include "online/VersionReply.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

// GoogleTest looks PrintTo up through the type of its argument, so it stands outside the unnamed
// namespace. A failed comparison then shows the three fields as text, also when the value sits in
// an optional.
void PrintTo(const NewVersion& v, std::ostream* out)
{
    *out << "{" << v.label.toStdString() << ", " << v.fileName.toStdString() << ", "
         << v.downloadUrl.toStdString() << "}";
}

namespace {
// Four lines with the given version and file name.
QString reply(const char* version, const char* fileName = "tabrix.exe")
{
    return QString::fromUtf8(version) + "\r\nv\r\n" + QString::fromUtf8(fileName) +
           "\r\nhttp://d.example/t.exe";
}

// The label and the address must stay the same as in reply(), or every row that expects an offer
// fails.
NewVersion offered(const char* fileName = "tabrix.exe") { return {"v", fileName, "http://d.example/t.exe"}; }
} // namespace

TEST(VersionReplyTest, VersionsCompareAsCommaDecimals)
{
    // The rows place the running version at 2,8: 2,80 is the same number and 2,81 the first one
    // above it. The part after the comma is a decimal fraction, so 2,10 means 2.1 and is older
    // than 2.8, although 10 is greater than 8. Blanks around the number and leading zeros don't
    // count. Raising the program's version moves this boundary, and the rows have to move with it.
    const struct {
        const char* version;
        bool newer;
    } cases[] = {
        {"2,8", false}, {"2,80", false}, {"2,10", false}, {"2,09", false}, {"1,9", false},
        {"0,9", false}, {"2,9", true},   {"2,81", true},  {"3", true},     {"10,0", true},
        {"02,9", true}, {" 2,9 ", true}, {"2", false},
    };
    // offered() is wrapped in std::optional because a conditional between a plain NewVersion and
    // nullopt has no common type.
    for (const auto& c : cases)
        EXPECT_EQ(newerVersion(reply(c.version)), c.newer ? std::optional(offered()) : std::nullopt)
            << c.version;
}

TEST(VersionReplyTest, ALineBreakOfAnyKindEndsALine)
{
    const NewVersion expected{"2.9 beta", "tabrix29.exe", "http://d.example/tabrix29.exe"};
    // CR LF has to count as one break: taken as two, it would put an empty line after each line
    // and spoil the count of four. A break after the last line, as in the first and third text,
    // starts no fifth line.
    for (const char* text : {"2,9\r\n2.9 beta\r\ntabrix29.exe\r\nhttp://d.example/tabrix29.exe\r\n",
                             "2,9\n2.9 beta\ntabrix29.exe\nhttp://d.example/tabrix29.exe",
                             "2,9\r2.9 beta\rtabrix29.exe\rhttp://d.example/tabrix29.exe\r"})
        EXPECT_EQ(newerVersion(QString::fromUtf8(text)), expected) << text;
}

TEST(VersionReplyTest, OnlyTheLastNamePartOfTheFileNameCounts)
{
    // Slash and backslash both separate, even mixed in one name: a/b\c.bin leaves c.bin. A folder
    // part is dropped and doesn't spoil the reply, so ../../x.bin is still offered, as x.bin.
    const struct {
        const char* fileName;
        std::optional<NewVersion> version;
    } cases[] = {
        {"../../x.bin", offered("x.bin")},
        {"..\\..\\x.bin", offered("x.bin")},
        {"C:\\Programs\\Tabrix\\tabrix.exe", offered("tabrix.exe")},
        {"a/b\\c.bin", offered("c.bin")},
        // Nothing that names a file in the program folder.
        {"", std::nullopt},
        {"downloads/", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"a/..", std::nullopt},
        {"a\\.", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newerVersion(reply("2,9", c.fileName)), c.version) << c.fileName;
}

TEST(VersionReplyTest, NoDownloadMayTakeTheNameOfWhatTheProgramRunsOrReads)
{
    // The names are compared without regard to case and after the folder part is gone, so
    // ../bin/tabrix is refused as tabrix. The whole name must match, which lets settings.cfg.txt
    // through. A leading dot is enough for a refusal, whatever follows it.
    const struct {
        const char* fileName;
        bool offered;
    } cases[] = {
        {"tabrix", false},
        {"TABRIX", false},
        {"../bin/tabrix", false},
        {"settings.cfg", false},
        {"Settings.CFG", false},
        {"search.egs", false},
        {"x\\search.egs", false},
        {"lang", false},
        {"qt.conf", false},
        {".bashrc", false},
        {"..x", false},
        {".tabrix", false},
        // Names that only resemble them are ordinary downloads.
        {"tabrix-2.9", true},
        {"tabrix.exe", true},
        {"settings.cfg.txt", true},
        {"language", true},
        {"x.", true},
    };
    // Version 2,9 is newer than the running one, so a missing offer can only come from the file
    // name.
    for (const auto& c : cases)
        EXPECT_EQ(newerVersion(reply("2,9", c.fileName)).has_value(), c.offered) << c.fileName;
    // The executable is known by the name it runs under.
    EXPECT_EQ(newerVersion(reply("2,9", "editor"), ProgramVersion, u"editor"), std::nullopt);
    // Under another program name tabrix is free again, so its refusal in the table comes from the
    // name assumed by default.
    EXPECT_EQ(newerVersion(reply("2,9", "tabrix"), ProgramVersion, u"editor"), offered("tabrix"));
}

TEST(VersionReplyTest, AnythingButFourWellFormedLinesOffersNothing)
{
    // The rows after the error page keep their last three lines valid and spoil just the version.
    // The row with 9,9 does the reverse: its version would be newer, and the fifth line alone
    // makes it fail.
    const char* replies[] = {
        "",
        "2,9",
        "2,9\r\nv\r\ntabrix.exe",
        // More than four lines, such as an error page, is no newer version.
        "9,9\r\nv\r\ntabrix.exe\r\nhttp://d.example/t.exe\r\nmore",
        "<html>\r\n<head><title>500 Internal Server "
        "Error</title></head>\r\n<body>\r\n<h1>Error</h1>\r\n</body>\r\n"
        "</html>",
        // Versions not in the comma form.
        "2.9\r\nv\r\ntabrix.exe\r\nhttp://d.example/t.exe",
        "2,9,1\r\nv\r\ntabrix.exe\r\nhttp://d.example/t.exe",
        "-3\r\nv\r\ntabrix.exe\r\nhttp://d.example/t.exe",
        "2,\r\nv\r\ntabrix.exe\r\nhttp://d.example/t.exe",
        ",9\r\nv\r\ntabrix.exe\r\nhttp://d.example/t.exe",
        "v3\r\nv\r\ntabrix.exe\r\nhttp://d.example/t.exe",
        "\xD9\xA3\r\nv\r\ntabrix.exe\r\nhttp://d.example/t.exe", // an Arabic-Indic three
        "\r\nv\r\ntabrix.exe\r\nhttp://d.example/t.exe",
    };
    for (const char* text : replies)
        EXPECT_EQ(newerVersion(QString::fromUtf8(text)), std::nullopt) << text;
}

TEST(VersionReplyTest, TheOwnVersionComparesByTheSameRule)
{
    // The second argument takes the place of the program's version. 2,9 is above 2,10, which reads
    // as 2.1, but below 3.
    EXPECT_EQ(newerVersion(reply("2,9"), u"2,10"), offered());
    EXPECT_EQ(newerVersion(reply("2,9"), u"3"), std::nullopt);
}

namespace {
// A reply whose file name line holds exactly these bytes, NUL included.
QString replyNaming(std::string_view fileName)
{
    // The length is passed along because fromUtf8 would stop at the first NUL if it got the
    // pointer alone.
    return QStringLiteral("2,9\r\nv\r\n") +
           QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size())) +
           QStringLiteral("\r\nhttp://d.example/t.exe");
}
} // namespace

// The file system ends a name at its first NUL: "tabrix\0.zip" is written as
// "tabrix". Every test must see that name.
TEST(VersionReplyTest, ANameIsCutAtItsFirstNulOrControlCharacterBeforeItIsTested)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the bytes after \0; a plain literal turned into a string_view would end
    // there. The order of the steps shows in a/x.bin\0/../tabrix: cut first, it is a/x.bin and
    // gives x.bin, while dropping the folder first would leave tabrix.
    const struct {
        std::string_view fileName;
        std::optional<NewVersion> version;
    } cases[] = {
        {"tabrix\0.zip"sv, std::nullopt},
        {"settings.cfg\0.zip"sv, std::nullopt},
        {"SEARCH.EGS\0.zip"sv, std::nullopt},
        {"qt.conf\0.zip"sv, std::nullopt},
        {"lang\x01.zip"sv, std::nullopt},
        {".bashrc\x1F.txt"sv, std::nullopt},
        {"settings.cfg\x7F.zip"sv, std::nullopt},
        {"settings.cfg\xC2\x85.zip"sv, std::nullopt}, // U+0085, a control character of Latin-1
        {"\0x.bin"sv, std::nullopt},
        {"..\tx.bin"sv, std::nullopt},
        // The cut comes first, the folder part is dropped after it.
        {"evil/../\0x.bin"sv, std::nullopt},
        {"a/x.bin\0/../tabrix"sv, offered("x.bin")},
        {"x.bin\0../../tabrix"sv, offered("x.bin")},
        {"x.bin\x1B[2J"sv, offered("x.bin")},
        // Other characters are the name's own.
        {"caf\xC3\xA9 2.9.zip"sv, offered("caf\xC3\xA9 2.9.zip")},
        {"x\xC2\xA0y.bin"sv, offered("x\xC2\xA0y.bin")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newerVersion(replyNaming(c.fileName)), c.version) << testing::PrintToString(std::string(c.fileName));
}

TEST(VersionReplyTest, ATakenNameIsNumberedBeforeItsLastExtension)
{
    // The number goes before the last dot, so tabrix-2.9.tar.gz with 2 becomes tabrix-2.9.tar
    // (2).gz. Without a dot it goes at the end, and a final dot counts as an empty extension. Zero
    // leaves the name as it is.
    const struct {
        const char* name;
        int n;
        const char* numbered;
    } cases[] = {
        {"x.bin", 0, "x.bin"},          {"x.bin", 1, "x (1).bin"},
        {"x.bin", 12, "x (12).bin"},    {"tabrix-2.9.tar.gz", 2, "tabrix-2.9.tar (2).gz"},
        {"README", 1, "README (1)"},    {"x.", 1, "x (1)."},
        {"mydata.csv", 3, "mydata (3).csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberedFileName(QString::fromUtf8(c.name), c.n), QString::fromUtf8(c.numbered)) << c.name;
}
