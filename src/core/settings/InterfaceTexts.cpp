#include "settings/InterfaceTexts.h"

namespace {
struct TextEntry {
    std::string_view key;
    std::string_view english;
};

constexpr TextEntry Entries[] = {
    {"file", "File"},
    {"new", "New"},
    {"open", "Open..."},
    {"save", "Save"},
    {"saveas", "Save as..."},
    {"export", "Export..."},
    {"screenshot", "Screenshot"},
    {"print", "Print"},
    {"exit", "Exit"},
    {"edit", "Edit"},
    {"copy", "Copy"},
    {"paste", "Paste"},
    {"rows", "Vertical"},
    {"cols", "Horizontal"},
    {"add", "Add line"},
    {"remove", "Remove line"},
    {"deleteselected", "Delete Selected Line"},
    {"sort", "Sort by selected col"},
    {"search", "Search"},
    {"find", "Find"},
    {"searchonline", "Search Online"},
    {"view", "View"},
    {"toolbar", "Toolbar"},
    {"statusbar", "Statusbar"},
    {"aotop", "Always On Top"},
    {"Language", "Language"},
    {"settings", "Settings"},
    {"autoresize", "Autoresize"},
    {"label", "Label"},
    {"colors", "Colors"},
    {"line1", "Line 1"},
    {"line2", "Line 2"},
    {"font", "Font"},
    {"default", "Default"},
    {"saveexit", "Save Settings when Exit"},
    {"help", "Help"},
    {"about", "About..."},
    {"homepage", "Webpage"},
    {"email", "Email"},
    {"checkversion", "Check for Updates..."},
    {"donate", "Donate"},
    {"alert_txt", "Warning"},
    {"notcsv", "This is file extension not supported!"},
    {"onlyone", "Only one a file into the editor!"},
    {"saved", "File \"%s\" saved."},
    {"filter0", "Csv files [automatic recognition]"},
    {"filter1", "Xml format"},
    {"filter2", "Excel format"},
    {"filter3", "Html documents"},
    {"filter4", "Comma-separated file"},
    {"filter5", "Semicolon-separated file"},
    {"filter6", "Jpeg format"},
    {"filter7", "Bmp format"},
    {"filter8", "Pipe-separated file"},
    {"filter9", "Asterisk-separated file"},
    {"filter10", "Colon-separated file"},
    {"filter11", "Dollar sign-separated file"},
    {"filter12", "Tab-separated file"},
    {"overwrite", "%s exists. Overwrite this file?"},
    {"updates", "Updates"},
    {"server", "Unable to connect Velmora server."},
    {"down", "download"},
    {"odir", "Open directory?"},
    {"location", "New %s version download to:"},
    {"downfail", "Download failed!"},
    {"notnew", "There is no new version available this time!"},
    {"newversion", "New %s version available, download now?"},
    {"searchengines", "Search Engines"},
    {"format", "Format: Name|Url"},
    {"cancel", "Cancel"},
    {"csvempty", "This file is empty or corrupted!"},
    {"translators", "Translators"},
    {"StartupUpdate", "Startup Update Check"},
    {"undo", "Undo"},
    {"redo", "Redo"},
    {"undocommand", "Undo %s"},
    {"redocommand", "Redo %s"},
    {"typing", "Typing"},
    {"savechanges", "Save changes to \"%s\"?"},
    {"unsaved", "Unsaved Changes"},
    {"untitled", "Untitled"},
    {"findwhat", "Fi&nd what:"},
    {"matchcase", "Match &case"},
    {"findnext", "&Find Next"},
    {"ReopenEncoding", "Reopen with Encoding"},
    {"LineBreaks", "Line breaks"},
    {"LineBreaksWindows", "Windows (CR LF)"},
    {"LineBreaksUnix", "Unix (LF)"},
    {"LineBreaksAsFile", "As in the file"},
    {"EncodingLabel", "Encoding:"},
    {"ByteOrderMark", "Byte order mark"},
    {"ConvertToUtf8", "The encoding of this document (%s) cannot hold a character you entered. Convert the "
                      "document to UTF-8?"},
    {"BytesReplaced",
     "Some bytes of this file are no valid %s; they are shown as the replacement character «�»."},
    {"XlsLossy", "Windows-1252 cannot hold some characters of %s cells; they were written as \"?\". The "
                 "first is in column %s, row %s."},
    {"EncodingCannotHold",
     "The encoding %s cannot hold every character of this document. The file was not saved."},
    {"cut", "Cut"},
    {"clear", "Clear"},
    {"selectall", "Select All"},
    {"insertrowabove", "Insert Row Above"},
    {"insertrowbelow", "Insert Row Below"},
    {"insertcolumnleft", "Insert Column Left"},
    {"insertcolumnright", "Insert Column Right"},
    {"deleterows", "Delete Rows"},
    {"deletecolumns", "Delete Columns"},
    {"insertrows", "Insert Rows"},
    {"insertcolumns", "Insert Columns"},
    {"rownumbers", "Row Numbers"},
    {"columnnames", "Column Names"},
    {"replace", "Replace"},
    {"replacewith", "Re&place with:"},
    {"wholecell", "&Whole cell"},
    {"regex", "Regular e&xpression"},
    {"inselection", "In &selection"},
    {"findprevious", "Find Pre&vious"},
    {"replacebutton", "&Replace"},
    {"replaceall", "Replace &All"},
    {"close", "Close"},
    {"notfound", "Not found"},
    {"cellsreplaced", "Cells changed: %s"},
    {"badpattern", "The regular expression is not valid: %s"},
    {"sortdescending", "Sort Descending"},
    {"numbersbyvalue", "Compare Numbers by Value"},
    // Bounded work: regular expressions with a budget, bytes a save would lose
    {"ExpressionTooComplex", "Search stopped in row %d: the expression is too complex"},
    {"SaveLosesBytes", "Some bytes of this file are not valid %s and would be lost. Save anyway?"},
    // Update check and search-engine list
    {"checkingupdates", "Checking for updates..."},
    {"enginelistcut", "%s is longer than Tabrix reads: only its first 1000 lines, each up to 4096 bytes, are "
                      "used."},
    // Huge cells
    {"longcell", "This cell is too long to edit here; only its start is shown."},
    {"filter13", "Excel workbook"},
    {"xlsxtoolarge", "The table has %s rows and %s columns; an Excel workbook holds at most 1048576 rows and "
                     "16384 columns. Nothing was exported."},
    {"xlsxcelltoolong", "The cell in column %s, row %s holds %s characters; an Excel workbook cell holds at "
                        "most 32767. Nothing was exported."},
};
static_assert(std::size(Entries) == TextKeyCount);
} // namespace

std::string_view textKeyName(TextKey key) { return Entries[static_cast<std::size_t>(key)].key; }

std::string_view englishText(TextKey key) { return Entries[static_cast<std::size_t>(key)].english; }

InterfaceTexts::InterfaceTexts()
{
    for (int i = 0; i < TextKeyCount; ++i) {
        std::string_view english = Entries[i].english;
        texts_[static_cast<std::size_t>(i)] =
            QString::fromUtf8(english.data(), static_cast<qsizetype>(english.size()));
    }
}

QString InterfaceTexts::format(TextKey key, const QString& argument) const
{
    return fill((*this)[key], argument);
}

QString InterfaceTexts::fill(const QString& pattern, const QString& argument)
{
    qsizetype at = pattern.indexOf(QLatin1String("%s"));
    if (at < 0)
        return pattern;
    return pattern.left(at) + argument + pattern.mid(at + 2);
}
