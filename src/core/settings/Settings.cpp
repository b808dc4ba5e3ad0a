#include "settings/Settings.h"

#include "base/TabrixError.h"
#include "settings/IniFile.h"

#include <algorithm>
#include <limits>
#include <variant>

namespace {
// What a key of settings.cfg holds, by the member that keeps it: a switch
// ("0" or "1"), a number, a colour (a name or a number) or a text.
using Member = std::variant<bool Settings::*, int Settings::*, Color Settings::*, std::string Settings::*>;

// When a key is written: with the others while settings are saved on exit,
// always, or never (read only).
enum class Written { WhenSaving, Always, Never };

// The rules of the few keys that need one. Every rule keeps the member's
// value on a read that gives no usable value, as a missing key does.
struct Rule {
    Written written = Written::WhenSaving;
    // A number below this is read as this.
    int least = std::numeric_limits<int>::min();
    // A number that names none of the choices 0 .. choices - 1 is no choice.
    int choices = 0;
    // A missing or unreadable number gives 0, whatever the member holds.
    bool fromZero = false;
    // An empty text counts as none.
    bool emptyIsNone = false;
};

// A key: its section and name, the member that holds it, and its rule.
struct Key {
    const char* section;
    const char* name;
    Member member;
    Rule rule{};
};

// clang-format off
// In the order they are written, which is the order of a new file's lines.
const Key Keys[] = {
    {"Settings", "AutoResize",      &Settings::autoResize},
    {"Settings", "Label",           &Settings::label},
    {"Settings", "Line1",           &Settings::Line1Color},
    {"Settings", "Line2",           &Settings::Line2Color},
    {"Settings", "Font",            &Settings::FontColor},
    {"View",     "ToolBar",         &Settings::toolBar},
    {"View",     "StatusBar",       &Settings::statusBar},
    {"View",     "AlwaysOnTop",     &Settings::alwaysOnTop},
    {"View",     "RowNumbers",      &Settings::rowNumbers},
    {"View",     "ColumnNames",     &Settings::columnNames},
    {"Settings", "UpdateCheck",     &Settings::updateCheck},
    {"Settings", "LineBreaks",      &Settings::lineBreaks, {.choices = 3}},
    {"Settings", "SortNumbers",     &Settings::numbersByValue},
    {"Settings", "RecoveryJournal", &Settings::recoveryJournal},
    {"Settings", "ReloadChanged",   &Settings::reloadChanged},
    {"Search",   "Online",          &Settings::engineIndex},
    {"Language", "ID",              &Settings::languageIndex, {.fromZero = true}},
    {"Language", "Current",         &Settings::languageName},
    {"Main",     "Left",            &Settings::left},
    {"Main",     "Top",             &Settings::top},
    {"Main",     "Width",           &Settings::width, {.least = MinWindowWidth}},
    {"Main",     "Height",          &Settings::height, {.least = MinWindowHeight}},
    {"Main",     "LID",             &Settings::openFilterIndex},
    {"Main",     "SID",             &Settings::saveFilterIndex},
    {"Main",     "EID",             &Settings::exportFilterIndex},
    {"Update",   "Url",             &Settings::versionUrl, {.written = Written::Never, .emptyIsNone = true}},
    // Last, and also when nothing else is written.
    {"Main",     "SettingsSave",    &Settings::settingsSave, {.written = Written::Always}},
};
// clang-format on

struct Reader {
    const IniFile& file;
    const Key& key;
    std::vector<std::string>& errors;

    std::string text(std::string_view def) const { return file.readString(key.section, key.name, def); }

    void operator()(bool Settings::*member, Settings& s) const
    {
        s.*member = readInteger(text(""), s.*member ? 1 : 0) != 0;
    }

    void operator()(int Settings::*member, Settings& s) const
    {
        const int value = readInteger(text(""), key.rule.fromZero ? 0 : s.*member);
        if (key.rule.choices && (value < 0 || value >= key.rule.choices))
            return;
        s.*member = std::max(value, key.rule.least);
    }

    void operator()(Color Settings::*member, Settings& s) const
    {
        try {
            s.*member = stringToColor(text(colorToString(s.*member)));
        } catch (const TabrixError& error) {
            errors.emplace_back(error.what());
        }
    }

    void operator()(std::string Settings::*member, Settings& s) const
    {
        std::string value = text(key.rule.emptyIsNone ? std::string() : s.*member);
        if (!key.rule.emptyIsNone || !value.empty())
            s.*member = std::move(value);
    }
};

struct Writer {
    IniFile& file;
    const Key& key;

    void put(std::string_view value) const { file.setString(key.section, key.name, value); }

    void operator()(bool Settings::*member, const Settings& s) const { put(s.*member ? "1" : "0"); }
    void operator()(int Settings::*member, const Settings& s) const { put(std::to_string(s.*member)); }
    void operator()(Color Settings::*member, const Settings& s) const { put(colorToString(s.*member)); }
    void operator()(std::string Settings::*member, const Settings& s) const { put(s.*member); }
};
} // namespace

std::vector<std::string> Settings::readFrom(const IniFile& file)
{
    std::vector<std::string> errors;
    for (const Key& key : Keys)
        std::visit([&](auto member) { Reader{file, key, errors}(member, *this); }, key.member);
    return errors;
}

void Settings::writeTo(IniFile& file) const
{
    for (const Key& key : Keys) {
        const bool written =
            key.rule.written == Written::Always || (key.rule.written == Written::WhenSaving && settingsSave);
        if (written)
            std::visit([&](auto member) { Writer{file, key}(member, *this); }, key.member);
    }
    // One replacement of the file for all keys, not one per key.
    file.save();
}
