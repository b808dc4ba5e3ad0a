/*
 * Follows a language name to the texts of the interface and back: languageFilePath turns the name
 * into a path under lang/, readLanguageFile lays the file's [Language] section over the English
 * texts, and listLanguages and languageName lead from files to names. The fixture gives each test
 * a temporary program folder to fill with its own files. The tests at the end run on the shipped
 * translations instead and check that each one is complete, has no unknown key and keeps its
 * placeholders.
 */
#include "settings/LanguageFile.h"
#include "text/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

QString q(std::string_view utf8)
{
    // The explicit length keeps NUL characters, which some language names below contain.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A file that can't be opened gives an empty string, which the test of the shipped files rejects
// at once.
std::string readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A failed ASSERT leaves only this function, not the test that called it; the caller goes on and
// the test still counts as failed.
void writeBytes(const QString& path, std::string_view bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

// Which keys differ from their English text, as "key=text" lines.
std::vector<std::string> changedTexts(const InterfaceTexts& texts)
{
    // An empty result means that every text is the default. A translation that happens to equal
    // the English text isn't listed. The cast relies on the keys being numbered from 0 to
    // TextKeyCount - 1 without gaps.
    std::vector<std::string> changed;
    for (int i = 0; i < TextKeyCount; ++i) {
        auto key = static_cast<TextKey>(i);
        if (texts[key] != q(englishText(key)))
            changed.push_back(std::string(textKeyName(key)) + "=" + texts[key].toStdString());
    }
    return changed;
}

// A program folder of its own for each test.
class LanguageFileTest : public ::testing::Test {
protected:
    // Ends in a slash because the path functions take a folder in that form, as in /opt/tabrix/.
    QString programFolder() const { return dir_.path() + QLatin1Char('/'); }
    QString langFolder() const { return programFolder() + QLatin1String("lang/"); }

    void writeLanguage(const QString& fileName, std::string_view bytes)
    {
        // The lang folder appears with the first file written. A test that writes none runs
        // without the folder, and some tests depend on that.
        ASSERT_TRUE(QDir().mkpath(langFolder()));
        writeBytes(langFolder() + fileName, bytes);
    }

private:
    QTemporaryDir dir_;
};

// A language name and the file name that goes with it.
struct NameAndFile {
    const char* name;
    const char* fileName;
};

TEST(LanguageFile, PathWritesSpacesAsUnderscores)
{
    // Each space becomes one underscore; nothing is trimmed or merged, so " a  b " gives _a__b_.
    // An empty name leaves just the extension.
    const NameAndFile cases[] = {
        {"German", "German.lng"},
        {"Simplified Chinese", "Simplified_Chinese.lng"},
        {" a  b ", "_a__b_.lng"},
        {"", ".lng"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(languageFilePath(QStringLiteral("/opt/tabrix/"), q(c.name)),
                  QStringLiteral("/opt/tabrix/lang/") + q(c.fileName))
            << c.name;
}

TEST_F(LanguageFileTest, WhatIsNotThereGivesTheEnglishTexts)
{
    // The rows share one program folder and build on each other. The one without a lang folder
    // must come first, since the next row creates it, and the last row overwrites the Klingon.lng
    // of the row before. In that last row files is not the key file, and the line that does name
    // the key is a comment.
    const struct {
        const char* what;
        const char* fileName; // nullptr: no lang folder at all
        const char* content;
    } cases[] = {
        {"no lang folder", nullptr, ""},
        {"no such file", "Other.lng", "[Language]\nfile=Datei\n"},
        {"other section only", "Klingon.lng", "[Sprache]\nfile=Datei\nnew=Neu\n"},
        {"section without known keys", "Klingon.lng", "[Language]\nfiles=Datei\n; file=Datei\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fileName)
            writeLanguage(q(c.fileName), c.content);
        EXPECT_THAT(
            changedTexts(readLanguageFile(languageFilePath(programFolder(), QStringLiteral("Klingon")))),
            ::testing::IsEmpty());
    }
}

TEST_F(LanguageFileTest, EmptyNameReadsTheDotLngFile)
{
    // An empty name is not treated as a missing one: it leads to the file called .lng like any
    // other name.
    writeLanguage(QStringLiteral(".lng"), "[Language]\nfile=Hidden\n");
    EXPECT_EQ(readLanguageFile(languageFilePath(programFolder(), QString()))[TextKey::File],
              QStringLiteral("Hidden"));
}

// settings.cfg names the language; a name that leads out of the language
// folder, or that the system would end early, is an unknown language.
TEST_F(LanguageFileTest, ANameThatIsNotPlainReadsAsAnUnknownLanguage)
{
    using namespace std::string_view_literals;
    // These two files lie one level above lang/, where a name with ../ would lead. The one without
    // an extension is for ../planted with a NUL at its end: a path that stops there loses its .lng
    // and would open planted.
    writeBytes(programFolder() + QStringLiteral("planted.lng"), "[Language]\nfile=Planted\n");
    writeBytes(programFolder() + QStringLiteral("planted"), "[Language]\nfile=Planted\n");
    writeLanguage(QStringLiteral("German.lng"), "[Language]\nfile=Datei\n");
    // This is the file of the name "." once .lng is added to it. The dots make no step upwards
    // without a slash, so the name is plain.
    writeLanguage(QStringLiteral("..lng"), "[Language]\nfile=Dots\n");
    // File is the English text, which stands for nothing having been read. For ..planted it has
    // another cause than in the rows above: the name is plain, but lang/ holds no such file.
    const struct {
        std::string_view name;
        bool plain;
        const char* file; // the text of "file"
    } cases[] = {
        {"../planted"sv, false, "File"},
        {"..//planted"sv, false, "File"},
        {"German/../../planted"sv, false, "File"},
        {"../planted\0"sv, false, "File"},
        {"German\0/../../planted"sv, false, "File"},
        {"German\n"sv, false, "File"},
        {"German\x7F"sv, false, "File"},
        // Plain names, read from the language folder only.
        {"German"sv, true, "Datei"},
        {"."sv, true, "Dots"},
        {"..planted"sv, true, "File"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size()));
        EXPECT_EQ(readLanguageFile(languageFilePath(programFolder(), name))[TextKey::File], q(c.file))
            << testing::PrintToString(std::string(c.name));
        EXPECT_EQ(isPlainLanguageName(name), c.plain)
            << testing::PrintToString(std::string(c.name));
    }
}

TEST_F(LanguageFileTest, PresentEmptyValueGivesEmptyTextAndDefaultsElsewhere)
{
    // A key with nothing after the equals sign is a translation to empty text, not a missing key.
    // The other keys still get their English texts.
    writeLanguage(QStringLiteral("Blank.lng"), "[Language]\nfile=\n");
    InterfaceTexts texts = readLanguageFile(languageFilePath(programFolder(), QStringLiteral("Blank")));
    EXPECT_THAT(changedTexts(texts), ::testing::ElementsAre("file="));
}

TEST_F(LanguageFileTest, SectionAndKeysMatchWithoutRegardToCase)
{
    writeLanguage(
        QStringLiteral("Mixed.lng"),
        "[LANGUAGE]\nFILE=Datei\nlanguage=Sprache\nstartupupdate=Beim Start\nSaved=Datei %s gespeichert.\n");
    InterfaceTexts texts = readLanguageFile(languageFilePath(programFolder(), QStringLiteral("Mixed")));
    // The keys come out as textKeyName spells them, whatever the file wrote: FILE is listed as
    // file and startupupdate as StartupUpdate. The order is left open because changedTexts follows
    // the numbering of the keys.
    EXPECT_THAT(changedTexts(texts),
                ::testing::UnorderedElementsAre("file=Datei", "Language=Sprache", "StartupUpdate=Beim Start",
                                                "saved=Datei %s gespeichert."));
    EXPECT_EQ(texts.format(TextKey::Saved, QStringLiteral("/tmp/a.csv")),
              QStringLiteral("Datei /tmp/a.csv gespeichert."));
}

TEST_F(LanguageFileTest, NameWithSpaceReadsTheUnderscoreFile)
{
    writeLanguage(QStringLiteral("Simplified_Chinese.lng"), "[Language]\nfile=\xE6\x96\x87\xE4\xBB\xB6\n");
    InterfaceTexts texts =
        readLanguageFile(languageFilePath(programFolder(), QStringLiteral("Simplified Chinese")));
    EXPECT_EQ(texts[TextKey::File], QString::fromUtf8("文件"));
}

TEST_F(LanguageFileTest, EachValueIsUtf8WhenValidOtherwiseWindows1252)
{
    // The encoding is chosen for each value, not for the file. A lone FC is no valid UTF-8, so
    // that value is read as Windows-1252 and gives ü; the bytes 80, 93 and 94 give the euro sign
    // and curly quotes. C3 96 is valid and becomes Ö. The last literal is split because a hex
    // escape takes in all hex digits that follow, and the f of ffnen is one.
    writeLanguage(QStringLiteral("Old.lng"), "[Language]\n"
                                             "file=Men\xFC\n"         // Latin-1 range
                                             "new=\x80 \x93neu\x94\n" // the 0x80..0x9F block
                                             "open=\xC3\x96"
                                             "ffnen\n"); // UTF-8 in the same file
    InterfaceTexts texts = readLanguageFile(languageFilePath(programFolder(), QStringLiteral("Old")));
    EXPECT_EQ(texts[TextKey::File], QString::fromUtf8("Menü"));
    EXPECT_EQ(texts[TextKey::New], QString::fromUtf8("€ “neu”"));
    EXPECT_EQ(texts[TextKey::Open], QString::fromUtf8("Öffnen"));
}

TEST(LanguageFile, LanguageNameOfFileName)
{
    // Every .lng is removed, wherever it stands, and underscores turn into spaces: a.lngb.lng
    // gives ab. The match heeds case, so Upper.LNG.lng keeps its .LNG. This is no exact reverse of
    // languageFilePath: x.lng.lng gives x, whose path would be x.lng.
    const NameAndFile cases[] = {
        {"German", "German.lng"},
        {"Simplified Chinese", "Simplified_Chinese.lng"},
        {"x", "x.lng.lng"},
        {"ab", "a.lngb.lng"},
        {"Upper.LNG", "Upper.LNG.lng"},
        {"  ", "__.lng"},
        {"", ".lng"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(languageName(q(c.fileName)), q(c.name)) << c.fileName;
}

TEST_F(LanguageFileTest, ListingHoldsTheLngFilesInFileNameOrder)
{
    // Only names that end in .lng in lower case count, which leaves out German.LNG, lng and
    // Czech.lng.bak. The order goes by character code, so capitals come before small letters and B
    // stands ahead of a.
    for (const char* fileName : {"x.lng.lng", "Simplified_Chinese.lng", "a.lng", "notes.txt", "German.LNG",
                                 "German.lng", "B.lng", "lng", "Czech.lng.bak"})
        writeLanguage(q(fileName), "[Language]\n");
    // A folder must not be listed even when its name ends like a language file.
    ASSERT_TRUE(QDir().mkpath(langFolder() + QLatin1String("Folder.lng")));

    EXPECT_EQ(listLanguages(langFolder()),
              (QStringList{QStringLiteral("B"), QStringLiteral("German"),
                           QStringLiteral("Simplified Chinese"), QStringLiteral("a"), QStringLiteral("x")}));
}

TEST_F(LanguageFileTest, MissingFolderListsNothing) { EXPECT_TRUE(listLanguages(langFolder()).isEmpty()); }

// The translations shipped in lang/.

QString shippedFolder() { return QStringLiteral(TABRIX_LANG_DIR "/"); }

std::vector<std::string> shippedFiles()
{
    // Called while the tests are being registered, before any of them runs. It lists the folder
    // through QDir and not through listLanguages, so a fault there can't hide a file from the
    // checks.
    std::vector<std::string> files;
    const QStringList names =
        QDir(shippedFolder()).entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        files.push_back(name.toStdString());
    return files;
}

TEST(ShippedLanguages, CoverTheOfferedLanguagesUnderTheirOwnPaths)
{
    const QStringList names = listLanguages(shippedFolder());
    // Only the presence of these names is required, so a further translation can be added without
    // a change here.
    for (const char* wanted : {"German", "French", "Spanish", "Italian", "Dutch", "Portuguese", "Russian",
                               "Czech", "Japanese", "Simplified Chinese"})
        EXPECT_TRUE(names.contains(q(wanted))) << wanted;
    // What the menu lists must lead back to the file it came from.
    const QString programFolder = shippedFolder() + QLatin1String("../");
    // languageFilePath adds lang/ itself, so it gets the parent of the shipped folder. This works
    // only while the last part of TABRIX_LANG_DIR is called lang.
    for (const QString& name : names)
        EXPECT_TRUE(QFile::exists(languageFilePath(programFolder, name))) << name.toStdString();
}

class ShippedLanguageFile : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedLanguageFile, IsCompleteValidAndReadsBackEveryText)
{
    const QString path = shippedFolder() + q(GetParam());
    const std::string bytes = readBytes(path);
    ASSERT_FALSE(bytes.empty());
    // The whole file must be UTF-8. The reader wouldn't complain about a bad value but take it for
    // Windows-1252, and the text would come out garbled.
    ASSERT_TRUE(isValidUtf8(bytes));
    ASSERT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF") << "a byte-order mark would hide the section";

    // One section, then only key=value lines.
    std::map<std::string, std::string> values;
    // The file is taken apart by hand here, so that what readLanguageFile returns can be compared
    // with the raw text.
    std::size_t start = 0;
    bool first = true;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // A last line without a break ends with the file; start then moves past the size and the
        // loop stops.
        if (end == std::string::npos)
            end = bytes.size();
        // Only \n ends a line, so in a file with CR LF the first line keeps its \r and fails the
        // comparison with [Language].
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (first) {
            EXPECT_EQ(line, "[Language]");
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        // The first equals sign parts key and value; later ones belong to the value. An empty line
        // is allowed, but a comment without an equals sign stops the test.
        std::size_t equals = line.find('=');
        ASSERT_NE(equals, std::string::npos) << line;
        std::string key = line.substr(0, equals);
        EXPECT_TRUE(values.emplace(key, line.substr(equals + 1)).second) << "twice: " << key;
    }

    InterfaceTexts texts = readLanguageFile(path);
    for (int i = 0; i < TextKeyCount; ++i) {
        auto key = static_cast<TextKey>(i);
        std::string name(textKeyName(key));
        auto found = values.find(name);
        if (found == values.end()) {
            ADD_FAILURE() << "missing key " << name;
            continue;
        }
        EXPECT_EQ(texts[key], q(found->second)) << name << ": blanks around the value, or not read back";
        // Known keys are taken out one by one, so what is left after the loop are keys that the
        // program doesn't have.
        values.erase(found);
    }
    for (const auto& [key, value] : values)
        ADD_FAILURE() << "unknown key " << key;

    // These are the texts that take an argument. The list is kept by hand: a key whose text gains
    // a %s has to be added, or its translations go unchecked.
    for (TextKey pattern :
         {TextKey::Saved, TextKey::Overwrite, TextKey::Location, TextKey::NewVersion, TextKey::UndoCommand,
          TextKey::RedoCommand, TextKey::SaveChanges, TextKey::CellsReplaced, TextKey::BadPattern}) {
        const QString& text = texts[pattern];
        // The two counts work together: one %s and one percent sign in all mean that the sign
        // belongs to the %s. A text with %s and %d passes the first check but has two percent
        // signs.
        EXPECT_EQ(text.count(QLatin1String("%s")), 1) << textKeyName(pattern);
        EXPECT_EQ(text.count(QLatin1Char('%')), 1) << textKeyName(pattern) << ": another placeholder";
    }
}

INSTANTIATE_TEST_SUITE_P(Lang, ShippedLanguageFile, ::testing::ValuesIn(shippedFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // GoogleTest allows no dot in a test name, so the name ends before
                             // the first one: Simplified_Chinese.lng runs as Simplified_Chinese.
                             // Two files that are the same up to that dot would clash.
                             return info.param.substr(0, info.param.find('.'));
                         });

} // namespace
