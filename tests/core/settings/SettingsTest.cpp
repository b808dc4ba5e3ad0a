/*
 * Checks how Settings are read from an ini file and written back to it. Reading is driven by a
 * table of file texts, each paired with a function that turns default settings into the expected
 * ones and with the messages readFrom must return. The writing tests compare exact bytes or read
 * the values back through a new IniFile. The last tests make the write fail and check both the
 * error text and that what was on disk is unchanged.
 */
#include "base/TabrixError.h"
#include "CsvTestSupport.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

using testfiles::readBytes;
using testfiles::writeBytes;

// Shows which member differs when two settings do not match.
void PrintTo(const Settings& s, std::ostream* out)
{
    *out << "{save " << s.settingsSave << ", top " << s.top << ", left " << s.left << ", width " << s.width
         << ", height " << s.height << ", LID " << s.openFilterIndex << ", SID " << s.saveFilterIndex
         << ", EID " << s.exportFilterIndex << ", autoresize " << s.autoResize << ", label " << s.label
         << ", toolbar " << s.toolBar << ", statusbar " << s.statusBar << ", on top " << s.alwaysOnTop
         << ", line1 " << colorToString(s.Line1Color) << ", line2 " << colorToString(s.Line2Color)
         << ", font " << colorToString(s.FontColor) << ", engine " << s.engineIndex << ", language "
         << s.languageIndex << " '" << s.languageName << "', update check " << s.updateCheck << ", url "
         << s.versionUrl << ", numbers by value " << s.numbersByValue
         << ", reload changed " << s.reloadChanged << "}";
}

namespace {

// The folder exists but settings.cfg does not, so a test that writes nothing first starts without
// a file.
class SettingsFile : public testing::Test {
protected:
    QTemporaryDir dir;
    std::string path = dir.filePath("settings.cfg").toStdString();
};

struct ReadCase {
    const char* name;
    // Without a value no file is created at all, which is a different case from an empty file.
    std::optional<std::string> file;
    // Turns the start values into what reading the file must give.
    std::function<void(Settings&)> expect;
    // Messages in the order the unreadable values are met, one for each of them.
    std::vector<std::string> errors;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// An expect function that does nothing means the file leaves the start values as they are. That
// also covers a line that repeats a start value, such as Line2=clWhite. An empty switch is passed
// over silently, while an empty colour is reported as an invalid integer.
const ReadCase ReadCases[] = {
    {"NoFile", std::nullopt, [](Settings&) {}, {}},
    {"TopNotANumber", "[Main]\r\nTop=abc\r\n", [](Settings&) {}, {}},
    {"SizeBelowMinimum",
     "[Main]\r\nWidth=300\r\nHeight=100\r\n",
     [](Settings& s) {
         // Each side is raised to its own minimum: width 300 becomes 650 and height 100 becomes
         // 350.
         s.width = 650;
         s.height = 350;
     },
     {}},
    {"PlaceAndIndexes",
     "[Main]\nTop=-20\nLeft=$10\nWidth=800\nHeight=0x200\nLID=3\nSID=8\nEID=2\n",
     [](Settings& s) {
         s.top = -20;
         // Both hex forms are read: $10 is 16 here, and 0x200 is 512 for the height below.
         s.left = 16;
         s.width = 800;
         s.height = 512;
         s.openFilterIndex = 3;
         s.saveFilterIndex = 8;
         s.exportFilterIndex = 2;
     },
     {}},
    {"Switches",
     "[Settings]\nAutoResize=2\nLabel=1\n[View]\nToolBar=no\nStatusBar=0\nAlwaysOnTop=-1\n",
     [](Settings& s) {
         // Numbers other than 0 switch on, so 2 and -1 both give true. ToolBar=no is not a number
         // and keeps its start value, which is why toolBar is not set here.
         s.autoResize = true;
         s.label = true;
         s.statusBar = false;
         s.alwaysOnTop = true;
     },
     {}},
    {"EmptySwitchCountsAsMissing", "[Main]\nSettingsSave=\n[Settings]\nUpdateCheck=\n", [](Settings&) {}, {}},
    {"ColourNames",
     "[Settings]\nLine1=clRed\nLine2=CLBTNFACE\nFont=16711680\n",
     [](Settings& s) {
         s.Line1Color = rgbColor(255, 0, 0);
         s.Line2Color = clBtnFace;
         // 16711680 is $FF0000. Blue is the highest of the three colour bytes and red the lowest,
         // so this is pure blue.
         s.FontColor = rgbColor(0, 0, 255);
     },
     {}},
    {"ColourHex",
     "[Settings]\nLine1=$0000FF00\n",
     [](Settings& s) { s.Line1Color = rgbColor(0, 255, 0); },
     {}},
    {"UnreadableColourKeepsStartAndReadsOn",
     "[Settings]\nLine1=red\nFont=clBlue\nUpdateCheck=0\n"
     "[Search]\nOnline=2\n[Language]\nID=3\nCurrent=Deutsch\n",
     [](Settings& s) {
         // The bad Line1 keeps its start colour and does not end the reading: the keys after it,
         // in this section and in later ones, still take effect.
         s.FontColor = rgbColor(0, 0, 255);
         s.updateCheck = false;
         s.engineIndex = 2;
         s.languageIndex = 3;
         s.languageName = "Deutsch";
     },
     {"'red' is not a valid integer value"}},
    {"LineBreaksStoredChoiceKept", "[Settings]\nLineBreaks=0\n", [](Settings& s) { s.lineBreaks = 0; }, {}},
    {"LineBreaksOutOfRangeKeepTheCurrentChoice", "[Settings]\nLineBreaks=7\n", [](Settings&) {}, {}},
    {"EachUnreadableColourReported",
     "[Settings]\nLine1=red\nLine2=clWhite\nFont=\n",
     [](Settings&) {},
     {"'red' is not a valid integer value", "'' is not a valid integer value"}},
    {"LowerCaseNames",
     "[main]\nsettingssave=0\n[language]\ncurrent=Simplified Chinese\n",
     [](Settings& s) {
         s.settingsSave = false;
         s.languageName = "Simplified Chinese";
     },
     {}},
    {"VersionUrlOverride",
     "[Update]\nUrl=http://127.0.0.1:8080/version.php\n",
     [](Settings& s) { s.versionUrl = "http://127.0.0.1:8080/version.php"; },
     {}},
    {"EmptyVersionUrlIsNoOverride", "[Update]\nUrl=\n", [](Settings&) {}, {}},
};

// SettingsFile already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class SettingsRead : public SettingsFile, public testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsRead, ValueForms)
{
    const ReadCase& c = GetParam();
    if (c.file)
        writeBytes(path, *c.file);
    // Expected and read both begin as default settings, so a field that reading changes by mistake
    // shows up as a difference.
    Settings expected;
    c.expect(expected);

    Settings read;
    EXPECT_EQ(read.readFrom(IniFile(path)), c.errors);
    EXPECT_EQ(read, expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, SettingsRead, testing::ValuesIn(ReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// Settings that differ from the start values in many fields, so that a key lost or mixed up in
// writing or reading is noticed. settingsSave is not touched and stays on, since with it off
// writeTo would store nothing but that switch.
Settings changedSettings()
{
    Settings s;
    s.top = 10;
    s.left = -5;
    s.width = 900;
    s.height = 700;
    s.openFilterIndex = 2;
    s.saveFilterIndex = 8;
    s.exportFilterIndex = 3;
    s.autoResize = true;
    s.label = true;
    s.toolBar = false;
    s.statusBar = false;
    s.alwaysOnTop = true;
    s.rowNumbers = true;
    s.columnNames = true;
    s.Line1Color = rgbColor(1, 2, 3);
    s.Line2Color = clBtnFace;
    s.FontColor = rgbColor(255, 0, 0);
    s.engineIndex = 4;
    s.languageIndex = 2;
    s.languageName = "Simplified Chinese";
    s.updateCheck = false;
    s.numbersByValue = true;
    s.reloadChanged = true;
    s.lineBreaks = 1;
    return s;
}

TEST_F(SettingsFile, MissingKeysKeepCurrentValuesButLanguageIndexStartsAtZero)
{
    writeBytes(path, "[Main]\nTop=1\n");
    // Reading starts from changed values, not defaults; otherwise a kept value could not be told
    // from one reset to its default.
    Settings read = changedSettings();
    read.readFrom(IniFile(path));
    Settings expected = changedSettings();
    expected.top = 1;
    // The file has no ID key, and the index falls from 2 to 0, while languageName, whose key is
    // missing too, keeps its text.
    expected.languageIndex = 0;
    EXPECT_EQ(read, expected);
}

TEST_F(SettingsFile, FromScratchWithStartValues)
{
    IniFile file(path);
    // There is no save call here: Settings::writeTo puts the file on disk itself. The comparison
    // is byte for byte, so it also fixes the order of sections and keys and the CR LF line ends.
    Settings().writeTo(file);
    EXPECT_EQ(readBytes(path),
              "[Settings]\r\nAutoResize=0\r\nLabel=0\r\nLine1=$00EEEEEE\r\nLine2=clWhite\r\n"
              "Font=clBlack\r\nUpdateCheck=1\r\nLineBreaks=2\r\nSortNumbers=0\r\nRecoveryJournal=1\r\nReloadChanged=0\r\n"
              "\r\n[View]\r\nToolBar=1\r\nStatusBar=1\r\nAlwaysOnTop=0\r\nRowNumbers=0\r\nColumnNames=0\r\n"
              "\r\n[Search]\r\nOnline=0\r\n"
              "\r\n[Language]\r\nID=0\r\nCurrent=\r\n"
              "\r\n[Main]\r\nLeft=414\r\nTop=238\r\nWidth=650\r\nHeight=496\r\n"
              "LID=0\r\nSID=0\r\nEID=0\r\nSettingsSave=1\r\n");
}

TEST_F(SettingsFile, WrittenValuesReadBack)
{
    IniFile file(path);
    changedSettings().writeTo(file);
    IniFile written(path);
    // The colour was made from red 1, green 2 and blue 3, and the hex form shows blue first.
    EXPECT_EQ(written.readString("Settings", "Line1", ""), "$00030201");
    EXPECT_EQ(written.readString("Settings", "Line2", ""), "clBtnFace");
    EXPECT_EQ(written.readString("Settings", "Font", ""), "clRed");
    EXPECT_EQ(written.readString("Main", "Left", ""), "-5");
    // The fallback comes back, which shows that writeTo stored no Url key.
    EXPECT_EQ(written.readString("Update", "Url", "none"), "none");

    Settings read;
    EXPECT_TRUE(read.readFrom(written).empty());
    EXPECT_EQ(read, changedSettings());
}

TEST_F(SettingsFile, SaveOffWritesOnlyTheSwitch)
{
    // The comment, the missing blank line before [Custom] and the spaces in x = y are there to
    // show that the other lines are copied as they stand, not laid out anew.
    const std::string before = "; kept\r\n[Main]\r\nSettingsSave=1\r\nTop=238\r\nWidth=650\r\n\r\n"
                               "[Settings]\r\nLine1=clRed\r\n[Custom]\r\nx = y\r\n";
    writeBytes(path, before);
    Settings s = changedSettings();
    s.settingsSave = false;
    IniFile file(path);
    s.writeTo(file);

    std::string expected = before;
    // Both texts are 14 characters long, so a single digit differs. Top and Width keep their old
    // values although s holds others.
    expected.replace(expected.find("SettingsSave=1"), 14, "SettingsSave=0");
    EXPECT_EQ(readBytes(path), expected);
}

TEST_F(SettingsFile, WriteFailureNamesTheSettingsPath)
{
    // A plain file stands where the path needs a folder, so settings.cfg cannot be created beneath
    // it. The IniFile is made outside the try block: the error has to come from writeTo.
    writeBytes(path, "not a folder");
    IniFile file(path + "/settings.cfg");
    try {
        Settings().writeTo(file);
        ADD_FAILURE() << "no error";
    } catch (const TabrixError& error) {
        EXPECT_EQ(error.what(), "Unable to write to " + path + "/settings.cfg");
    }
    EXPECT_EQ(readBytes(path), "not a folder");
}

TEST_F(SettingsFile, AllKeysReachTheFileInOneReplacementOrNoneDo)
{
    const std::string before = "[Main]\r\nSettingsSave=1\r\n";
    writeBytes(path, before);
    {
        // Room for the first few keys, not for all of them.
        csvtest::FileSizeLimit limit(before.size() + 60);
        IniFile file(path);
        try {
            changedSettings().writeTo(file);
            ADD_FAILURE() << "no error";
        } catch (const TabrixError& error) {
            EXPECT_EQ(error.what(), "Unable to write to " + path);
        }
    }
    // The old text is still whole, so the failed write neither cut the file short nor left some of
    // the new keys in it.
    EXPECT_EQ(readBytes(path), before);
}

} // namespace
