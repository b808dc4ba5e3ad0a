#pragma once

#include <QString>

#include <array>
#include <string_view>

// Every text of the interface, by its language-file key, in the order in
// which a language file is read.
enum class TextKey {
    File,
    New,
    Open,
    Save,
    SaveAs,
    Export,
    Screenshot,
    Print,
    Exit,
    Edit,
    Copy,
    Paste,
    Rows,
    Cols,
    Add,
    Remove,
    DeleteSelected,
    Sort,
    Search,
    Find,
    SearchOnline,
    View,
    Toolbar,
    Statusbar,
    AlwaysOnTop,
    Language,
    Settings,
    Autoresize,
    Label,
    Colors,
    Line1,
    Line2,
    Font,
    Default,
    SaveExit,
    Help,
    About,
    Homepage,
    Email,
    CheckVersion,
    Donate,
    AlertTxt,
    NotCsv,
    OnlyOne,
    Saved,
    Filter0,
    Filter1,
    Filter2,
    Filter3,
    Filter4,
    Filter5,
    Filter6,
    Filter7,
    Filter8,
    Filter9,
    Filter10,
    Filter11,
    Filter12,
    Overwrite,
    Updates,
    Server,
    Down,
    OpenDir,
    Location,
    DownFail,
    NotNew,
    NewVersion,
    SearchEngines,
    Format,
    Cancel,
    CsvEmpty,
    Translators,
    StartupUpdate,
    Undo,
    Redo,
    UndoCommand, // "Undo %s": the name of the command undone
    RedoCommand,
    Typing, // the name of a finished edit of a cell
    SaveChanges,
    Unsaved,  // the caption of the question above
    Untitled, // the name of a table never saved
    FindWhat,
    MatchCase,
    FindNext,
    ReopenEncoding,
    LineBreaks,
    LineBreaksWindows,
    LineBreaksUnix,
    LineBreaksAsFile,
    EncodingLabel,
    ByteOrderMark,
    ConvertToUtf8,
    BytesReplaced,
    XlsLossy,
    EncodingCannotHold,
    Cut,
    Clear,
    SelectAll,
    InsertRowAbove,
    InsertRowBelow,
    InsertColumnLeft,
    InsertColumnRight,
    DeleteRows,
    DeleteColumns,
    InsertRows,
    InsertColumns,
    RowNumbers,
    ColumnNames,
    Replace,
    ReplaceWith,
    WholeCell,
    RegularExpression,
    InSelection,
    FindPrevious,
    ReplaceButton,
    ReplaceAll,
    Close,
    NotFound,
    CellsReplaced, // "%s": how many cells Replace All changed
    BadPattern,
    SortDescending,
    NumbersByValue,
    // Bounded work: regular expressions with a budget, bytes a save would lose
    ExpressionTooComplex, // "%d": the row, counted from 1
    SaveLosesBytes,       // "%s": the document's encoding
    // Update check and search-engine list
    CheckingUpdates,
    EngineListCut, // "%s": the path of search.egs
    // Huge cells
    LongCell, // the in-place editor of a cell too long for it
    // Excel workbook export
    Filter13,        // the Export dialog's .xlsx filter
    XlsxTooLarge,    // "%s", "%s": the table's rows and columns
    XlsxCellTooLong, // "%s", "%s", "%s": the cell's column and row (from 1), its characters
};

inline constexpr int TextKeyCount = static_cast<int>(TextKey::XlsxCellTooLong) + 1;

// The key as written in a language file, and the built-in English text.
std::string_view textKeyName(TextKey key);
std::string_view englishText(TextKey key);

// One value per key: a language applied over the English defaults.
class InterfaceTexts {
public:
    // The built-in English texts.
    InterfaceTexts();

    const QString& operator[](TextKey key) const { return texts_[static_cast<std::size_t>(key)]; }
    void set(TextKey key, const QString& text) { texts_[static_cast<std::size_t>(key)] = text; }

    // A pattern with one "%s" filled with the argument.
    QString format(TextKey key, const QString& argument) const;
    // The pattern's first "%s" filled, for patterns with several.
    static QString fill(const QString& pattern, const QString& argument);

private:
    std::array<QString, TextKeyCount> texts_;
};
