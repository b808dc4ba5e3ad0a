#pragma once

#include "base/WorkProgress.h"
#include "csv/CsvReadAhead.h"
#include "document/TableDocument.h"
#include "settings/InterfaceTexts.h"
#include "settings/RecentFiles.h"
#include "settings/Settings.h"
#include "table/FindCells.h"
#include "table/GridSort.h"
#include "table/ReadBeside.h"
#include "table/SelectionFigures.h"
#include "table/RowFilter.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class FindDialog;
class ReplaceDialog;
class GridModel;
class NoticeBar;
class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QToolBar;
class QStatusBar;
class QTimer;
class QToolButton;
class StringGrid;
struct Settings;
class TForm2;
class THTTPGet;

// The main window: the cell table and every command of the editor. Handlers
// are named after the component and event that run them; each subsystem's
// handlers live in a Unit1<Subsystem>.cpp of their own.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // `commandLine`: the program's arguments joined by blanks; empty when
    // none were given. `readAhead`: a read already started of the file it
    // names, else one starts here. Runs FormCreate before returning.
    explicit TForm1(const QString& commandLine = {}, QWidget* parent = nullptr,
                    std::unique_ptr<CsvReadAhead> readAhead = nullptr);
    ~TForm1() override;

    // ---- State that lives as long as the window ---------------------------
    // The open file; the window shows it and asks it.
    TableDocument& document() { return document_; }
    CellTable& cellTable() { return document_.table(); }
    char currentDelimiter() const { return document_.delimiter(); }
    const QString& currentFileName() const { return document_.path(); }
    const InterfaceTexts& texts() const { return texts_; }
    int currentLanguageIndex() const { return currentLanguageIndex_; }
    const QString& currentLanguageName() const { return currentLanguageName_; }
    // "Tabrix - " and the Search Engines caption of the language last applied:
    // the search-engine list editor's window caption.
    QString searchEngineEditorCaption() const;
    int openFilterIndex() const { return openFilterIndex_; }
    int saveFilterIndex() const { return saveFilterIndex_; }
    // The table differs from what was last opened or saved.
    bool isModified() const { return document_.isModified(); }

    // ---- Components, by their form names -----------------------------------
    // Made by the command tables of Unit1Commands.cpp, which also say which
    // odd names are meant.
    QMenu *File1, *Edit1, *Rows1, *cols1, *Search1, *View1, *Language1, *Settings1, *Colors1, *Help1,
        *Donate1;
    QAction *New1, *Open1, *Save1, *Saveas1, *Export1, *Screenshot1, *Print1, *Exit1;
    QAction *Copy1, *Paste1, *Add1, *Remove1, *Add2, *Remove2, *DeleteSelected1, *sort;
    QAction *Find1, *Searchonline1;
    QAction *oolbar1, *Statusbar2, *aotop;
    QAction* English1;
    QAction *Autoresize1, *Label1, *Line11, *Line21, *Font1, *Deafult1, *CheckUpdatetoStart1, *RecoveryJournal1, *saveexit,
        *SearchEngines1;
    QAction *About1, *ranslators1, *Homepage1, *Email1, *PayPal1, *Flattr1, *Checkversion1;
    QToolBar* ToolBar1;
    QToolButton *ToolButton1, *ToolButton2, *ToolButton3, *ToolButton16, *ToolButton4, *ToolButton5,
        *ToolButton6, *ToolButton7, *ToolButton18, *ToolButton15, *ToolButton9, *ToolButton14, *ToolButton17;
    // Undo and redo (Unit1History.cpp).
    QAction *Undo1, *Redo1;
    QToolButton *ToolButton19, *ToolButton20;
    // Find and replace, and the sort options (Unit1Editing.cpp).
    QAction *FindNext1, *FindPrevious1, *Replace1, *SortDescending1, *NumbersByValue1;
    // Edit > Sort..., by up to three columns (SortDialog.*).
    QAction* SortRows1;
    // Blocks of cells, rows and columns anywhere, headers (Unit1Blocks.cpp).
    QAction *Cut1, *Clear1, *SelectAll1, *InsertRowAbove1, *InsertRowBelow1, *InsertColumnLeft1,
        *InsertColumnRight1, *DeleteRows1, *DeleteColumns1, *RowNumbers1, *ColumnNames1;
    // Filtering rows (Unit1Filter.cpp).
    QMenu* Filter1;
    QAction *FilterBySelectedValue1, *AddSelectedValueToFilter1, *FilterColumn1, *ColumnValues1, *ClearFilter1;
    // The grid's context menu, and the engine menu of the Search Online button.
    QMenu* GridMenu1;
    QMenu* PopupMenu1;
    StringGrid* StringGrid1;
    QStatusBar* StatusBar1;
    // Cursor, delimiter, file name, encoding.
    QLabel* statusPanels[4];
    // The figures of the selected block, at the bar's right end (Unit1Figures.cpp).
    QLabel* FiguresPanel1 = nullptr;
    QMenu *ReopenEncoding1 = nullptr, *LineBreaks1 = nullptr;
    // Opening with options and the separator offered (Unit1Separators.cpp).
    QAction* OpenWithOptions1 = nullptr;
    QMenu* ReopenSeparator1 = nullptr;
    // File > Recent Files (Unit1RecentFiles.cpp): the files come before the
    // two items that tidy the list.
    QMenu* RecentFiles1;
    QAction *RemoveMissingFiles1, *ClearRecentFiles1;
    // The bar above the grid that offers a better separator, its text,
    // button and close button.
    NoticeBar* SeparatorBar1 = nullptr;
    QLabel* SeparatorBarText1 = nullptr;
    QPushButton* SeparatorBarReopen1 = nullptr;
    QToolButton* SeparatorBarClose1 = nullptr;
    // The bar above the grid that tells of another program's change to the
    // open file (Unit1DiskChanges.cpp), and its buttons; Settings > Reload
    // Files Changed by Other Programs.
    NoticeBar* DiskBar1 = nullptr;
    QPushButton *DiskBarReload1 = nullptr, *DiskBarKeep1 = nullptr;
    QAction* ReloadChanged1 = nullptr;
    // The bar that tells that the recovery journal stopped at a failed write
    // (Unit1History.cpp), and the failure it tells.
    NoticeBar* JournalBar1 = nullptr;
    std::string journalFailureShown_;
    // Looks again once the writer has had its second to write the last step.
    QTimer* journalCheck_ = nullptr;

    // ---- Commands (Unit1Commands.cpp) ---------------------------------------
    // What a command does first with a cell edited in place: nothing, write
    // its text into the cell table (the editor stays open), or write it and
    // close the editor.
    enum class CellEditor { Leave, Commit, Close };
    // `handler` as a command: the cell editor is treated as `before` says,
    // then the handler runs with the arguments of the signal.
    template <class... Args>
    auto command(CellEditor before, void (TForm1::*handler)(Args...))
    {
        return [this, before, handler](Args... args) {
            prepareCellEditor(before);
            (this->*handler)(args...);
        };
    }

    // ---- Menus made from data, placed by the command table ------------------
    // File > Reopen with Encoding, Settings > Line breaks (Unit1Encoding.cpp).
    void fillEncodingMenu();
    void fillLineBreakMenu();
    // File > Reopen with Separator (Unit1Separators.cpp).
    void fillSeparatorMenu();
    // The language files after "English", at the first activation
    // (Unit1Localisation.cpp).
    void buildLanguageMenu();
    // The engines of search.egs (Unit1Online.cpp).
    void buildEngineMenu();
    // File > Recent Files: the files before the items that tidy the list, a
    // missing one greyed; again each time the menu opens (Unit1RecentFiles.cpp).
    void showRecentFiles();

public slots:
    // ---- Lifecycle and shell (Unit1.cpp) -----------------------------------
    void Close1Click();
    void Exit1Click();

    // ---- Opening and saving files (Unit1Files.cpp) -------------------------
    void Open1Click();
    // A drop of files, as local paths.
    void WMDropFiles(const QStringList& paths);
    void Save1Click();
    void Saveas1Click();
    // File > Open with Options (Unit1Separators.cpp).
    void OpenWithOptions1Click();
    // File > Recent Files (Unit1RecentFiles.cpp).
    void RemoveMissingFiles1Click();
    void ClearRecentFiles1Click();

    // ---- Undo, redo and unsaved changes (Unit1History.cpp) -----------------
    void Undo1Click();
    void Redo1Click();

    // ---- View and settings (Unit1View.cpp) ---------------------------------
    void Resized();
    void Autoresize1Click();
    void Label1Click();
    void Line11Click();
    void Line21Click();
    void Font1Click();
    void Deafult1Click();
    void oolbar1Click();
    void Statusbar2Click();
    void aotopClick();
    void saveexitClick();
    void CheckUpdatetoStart1Click();
    void RecoveryJournal1Click();
    void ReloadChanged1Click();

    // ---- Editing, sort and find (Unit1Editing.cpp) -------------------------
    void Add1Click();
    void Remove1Click();
    void Add2Click();
    void Remove2Click();
    void DeleteSelected1Click();
    void Copy1Click();
    void Paste1Click();
    void sortClick();
    void Find1Click();
    // The find dialog's Find Next.
    void FindDialog1Find();
    // F3 and Shift+F3: the find dialog's search, forward and back.
    void FindNext1Click();
    void FindPrevious1Click();
    void SortDescending1Click();
    void NumbersByValue1Click();
    void SortRows1Click();
    // A click on the label row's cell of a column: sorts by it, a second
    // click on the same one the other way round.
    void StringGrid1LabelClick(int col);
    void Replace1Click();
    // The Replace dialog's buttons.
    void ReplaceDialog1Find(bool backward);
    void ReplaceDialog1Replace();
    void ReplaceDialog1ReplaceAll();

    // ---- Blocks of cells, rows and columns, headers (Unit1Blocks.cpp) ------
    void Cut1Click();
    void Clear1Click();
    void SelectAll1Click();
    void InsertRowAbove1Click();
    void InsertRowBelow1Click();
    void InsertColumnLeft1Click();
    void InsertColumnRight1Click();
    void DeleteRows1Click();
    void DeleteColumns1Click();
    void RowNumbers1Click();
    void ColumnNames1Click();

    // ---- Filtering rows (Unit1Filter.cpp) ----------------------------------
    void FilterBySelectedValue1Click();
    void AddSelectedValueToFilter1Click();
    void FilterColumn1Click();
    void ColumnValues1Click();
    void ClearFilter1Click();

    // ---- Export, screenshot and printing (Unit1Export.cpp) -----------------
    void Export1Click();
    // Writes the XML document of the cell table to `path`, dated `dateText`.
    void ExportXml(const QString& path, const QString& dateText, WorkProgress& progress) const;
    void Screenshot1Click();
    void Print1Click();
    // Prints the cell table shown by `Grid` on a printer already set up.
    void PrintGrid(StringGrid* Grid, QPrinter& printer);

    // ---- Localisation (Unit1Localisation.cpp) ------------------------------
    void langtolang(const QString& name);
    void menuitemsclick(QAction* item);
    void English1Click();

    // ---- About, Translators and web links (Unit1Help.cpp) ------------------
    void About1Click();
    void ranslators1Click();
    void Homepage1Click();
    void Email1Click();
    void PayPal1Click();
    void Flattr1Click();

    // ---- Online services and information (Unit1Online.cpp) -----------------
    void Searchonline1Click();
    void SearchEngines1Click();
    void SearchItemsclick(QAction* item);
    void Checkversion1Click();
    void HTTPGet1DoneString(const QString& result);
    void HTTPGet1Error();
    void HTTPGet2Progress(qint64 totalSize, qint64 received);
    void HTTPGet2DoneFile(const QString& fileName, qint64 fileSize);
    void HTTPGet2Error();

public:
    // The version check (text) and the download (file, with progress).
    THTTPGet *HTTPGet1, *HTTPGet2;
    // The search-engine list editor, created hidden right after FormCreate.
    TForm2* Form2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // ---- Commands: the menus, the tool bar and their texts (Unit1Commands.cpp)
    // Builds both from the command tables and connects them to their handlers.
    void createCommands();
    // Runs the fillers of the menus that are filled at the first activation.
    void fillMenusOnActivation();
    void prepareCellEditor(CellEditor before);
    // The caption of the command that took a history step.
    static TextKey stepCaption(TableCommand step);
    // Gives every menu caption and tool-button hint the text of its key.
    void showCommandTexts();
    // A menu item or menu that takes the text as its caption, or a tool
    // button that takes it as its hint; a menu made from data takes it once
    // the other captions are marked.
    struct TextReceiver {
        TextKey key;
        QAction* item;
        QToolButton* button;
        bool afterMarks = false;
    };
    std::vector<TextReceiver> textReceivers_;

    // ---- Lifecycle (Unit1.cpp) ---------------------------------------------
    void createStatusBar();
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormResize();
    void FormClose();
    void setStatusPanel(int panel, const QString& text);
    void showCurrentCell();

    // ---- Opening and saving files (Unit1Files.cpp) -------------------------
    QStringList openFilterList() const;
    // The separator the Open dialog's filter `filterIndex` (from 1) forces,
    // if any.
    static std::optional<char> openFilterSeparator(int filterIndex);
    QStringList saveFilterList() const;
    // The folder the file dialogs start in: the open file's.
    QString documentFolder() const;
    // False when the file was empty, which the user is told; a cancelled
    // open changes nothing and gives true.
    bool openFile(const QString& path, const OpenChoices& choices = {});
    // Writes the table to `path`; false when the user cancelled.
    bool gridtocsv(const QString& path);
    void showFileResult();
    // Both true when the table was written, false when a dialog was
    // cancelled; a failed write raises its error.
    bool saveTable();
    bool saveTableAs();
    // A long command's caption, then the file it works on.
    QString commandLabel(TextKey command, const QString& path) const;
    void openCommandLineFile();
    // Offers each journal left by a crash, until one is recovered; true then.
    bool offerRecovery();
    bool recoverJournal(class LeftJournal& journal);
    // Journals the document's steps into the state folder, or not, and
    // marks the setting so.
    void setRecoveryJournal(bool on);

    // ---- Figures of the selection (Unit1Figures.cpp) ------------------------
    void createFiguresPanel();
    // Shows the figures of a block of more than one cell, made at once for
    // a small one and beside the window for a large one; hides the panel
    // for a single cell.
    void showSelectionFigures();
    void showFigures(const SelectionFigures& figures);

    // ---- All matches of Find (Unit1Matches.cpp) ----------------------------
    void connectMatches();
    // After Find found the current cell: marks every match on screen and
    // tells the cell's place among them, counting them beside the window
    // first when the text or the table is new to the count.
    void showMatchPlace();
    // The table or the text changed: the count no longer holds.
    void forgetMatches();

    // ---- Recent files (Unit1RecentFiles.cpp) -------------------------------
    void readRecentFiles();
    // A file just opened or saved goes first in the list, which closing the
    // window writes with the settings.
    void rememberFile(const QString& path);

    // ---- Undo, redo and unsaved changes (Unit1History.cpp) -----------------
    // Creates Edit > Undo and Redo and their tool buttons, and starts the
    // history of the table as it is after start-up.
    void createHistoryCommands();
    // The captions and states of Undo and Redo, and the file panel.
    void showHistory();
    void showFileName();
    void afterHistoryMove(std::optional<TableCommand> command);
    // Before the table is replaced or the program ends: true when that may
    // go on, the table being as saved, saved now, or given up by the user.
    bool offerToSave();

    // ---- Encodings and line breaks (Unit1Encoding.cpp) ----------------------
    void createEncodingCommands();
    void showEncodingTexts();
    void showEncoding();
    // 0: CR LF, 1: LF, 2: as in the file; anything else is 0.
    void setLineBreaks(int choice);
    // How typed or pasted text is stored in the document; asks to convert
    // the document to UTF-8 when its encoding cannot hold the text, and
    // gives nothing when the user keeps it.
    std::optional<std::string> storedText(const QString& text);
    void reopenWithEncoding(const std::string& name);

    // ---- Separators: opening with options, the separator offered, File >
    // Reopen with Separator (Unit1Separators.cpp) ------------------------------
    // Puts the bar above the grid and makes the submenu.
    void createSeparatorCommands();
    void showSeparatorTexts();
    // After every open that took its file: offers a better separator when
    // the file was opened with the one recognised and its head says so.
    void fileOpened(const OpenChoices& choices);
    void hideSeparatorBar();
    // Reads the open file again with `separator` and its encoding, once the
    // unsaved question allows it; nothing when no file is open.
    void reopenWithSeparator(char separator);

    // ---- Changes on disk by other programs (Unit1DiskChanges.cpp) -----------
    // Puts the bar above the grid, beside the separator's, and starts the
    // document's watch of its file.
    void createDiskChangeBar();
    void showDiskChangeTexts();
    void showJournalFailure();
    // The watch's news that the open file may have changed.
    void fileWatchNews();
    // Tells, on the bar, what another program did to the open file, or
    // hides the bar when nothing; with `mayReload`, an unedited table whose
    // file changed is read again at once when the setting asks for it.
    void showDiskChange(bool mayReload = false);
    // The file read again, with the separator and encoding it has, and
    // whatever the table held given up.
    void reloadFromDisk();
    void keepOverDiskChange();
    // Before `path` is written: true when no other program changed or
    // removed it since the document read or wrote it, or the user wants it
    // written all the same.
    bool mayReplaceFile(const QString& path);

    // ---- View and settings (Unit1View.cpp) ---------------------------------
    void readSettings();
    void writeSettings();
    // The values settings.cfg keeps, as the window holds them now.
    Settings currentSettings() const;
    // A switch of settings.cfg: the check mark that shows it, and the setter
    // that applies it when more than the mark follows it.
    struct SwitchSetting {
        bool Settings::*member;
        QAction* TForm1::*item;
        void (TForm1::*apply)(bool) = nullptr;
    };
    static std::span<const SwitchSetting> switchSettings();
    // The label row, the tool bar, the status bar and Always On Top as
    // `on` says, with their check marks.
    void setLabelRow(bool on);
    void setToolBarShown(bool on);
    void setStatusBarShown(bool on);
    void setAlwaysOnTop(bool on);
    void applyColors();
    // Opens the colour chooser on black; a confirmed choice replaces `target`.
    void chooseColor(std::uint32_t& target);

    // ---- Editing, sort and find (Unit1Editing.cpp) -------------------------
    void connectEditing();
    // The grid, or its in-place editor, holds the window's focus.
    bool gridIsActiveControl() const;
    // Sorts by the current column in the order the options ask for, as one step.
    void sortRows(bool descending, TableCommand command, TextKey caption);
    // Sorts by the keys, as one step named by `command`, with progress;
    // false when the user cancelled it.
    bool sortRows(const std::vector<SortKey>& keys, TableCommand command, TextKey caption);
    // Selects a found cell, the grid focused and no editor open.
    void showMatch(const GridCoord& cell);
    // Find Next or Find Previous of the Find dialog, with progress on a big table.
    void findFromDialog(SearchDirection direction);
    void showNotFound(QWidget* over, TextKey caption);
    std::optional<CellPattern> replacePattern();
    std::optional<CellPattern> replacingPattern();
    void showTooComplex(const ExpressionTooComplex& tooComplex, TextKey caption);

    // ---- Blocks of cells, rows and columns, headers (Unit1Blocks.cpp) ------
    void connectBlocks();
    // Copy of the selection: one cell as its text, a block as tab-separated
    // text and an HTML table; false when the copy of a block was cancelled.
    bool copyBlock();
    // Paste of a block of cells; false when the clipboard holds a single
    // cell's text, which Paste takes as it is.
    bool pasteBlock();

    // ---- Filtering rows (Unit1Filter.cpp) ----------------------------------
    // The status panel of the rows shown, and the news that change it.
    void connectFilter();
    void showFilterStatus();
    // Shows the rows that meet `filter` (every row for an empty one), worked
    // out beside the window; a cancel or an expression over budget leaves
    // the filter as it was. A filter change is no step of the history.
    void applyFilter(RowFilter filter);
    // The filter with the current cell's text as a condition on its column.
    void filterBySelectedValue(RowFilter filter);
    // "B", or "B (Price)" with the label row on: a column in the dialogs.
    QString columnCaption(int col) const;
    bool filtered() const;
    // The rows the grid shows among top .. bottom: each of them without a
    // filter. For the commands that act on the rows shown only.
    std::vector<int> shownRowsIn(int top, int bottom) const;
    // The current cell's row is shown: under a filter that hides every row
    // it is not, and the commands on it do nothing.
    bool currentRowShown() const;
    // Empties the cells of the rectangle in the rows shown (Delete, Cut).
    void clearShownCells(const GridRect& rect, TableCommand command);
    // The rows of the rectangle the grid shows.
    int shownRowCount(const GridRect& rect) const;
    // Paste of a block under a filter: its rows go to the rows shown from the
    // current one down, and past the last of them to new rows at the end.
    void pasteBlockInShownRows(const CellBlock& block);

    // ---- Localisation (Unit1Localisation.cpp) ------------------------------
    // Every caption of this window from texts_: on each LanguageChange,
    // which langtolang sends once the language's texts are read.
    void showTexts();

    // ---- Online services and information (Unit1Online.cpp) -----------------
    void connectOnline();
    void startQuietVersionCheck();
    void createForm2();
    void netsearch();
    void selectSavedEngine();

    // ---- State ---------------------------------------------------------------
    TableDocument document_;
    GridModel* model_ = nullptr;
    InterfaceTexts texts_;
    QString commandLine_;
    std::uint32_t Line1Color = 0x00EEEEEE;
    std::uint32_t Line2Color = 0x00FFFFFF;
    std::uint32_t FontColor = 0x00000000;
    int openFilterIndex_ = 0;
    int saveFilterIndex_ = 0;
    int exportFilterIndex_ = 0;
    int selectedEngineIndex_ = 0;
    int currentLanguageIndex_ = 0;
    QString currentLanguageName_;
    QAction* lineBreakItems_[3] = {};
    // Separators (Unit1Separators.cpp): the files taken by an open so far,
    // which tells an open that took its file from one cancelled or refused;
    // the separator the bar offers.
    int filesOpened_ = 0;
    char offeredSeparator_ = ',';
    // Recent files (Unit1RecentFiles.cpp): the list as settings.cfg keeps it,
    // and its items in the menu.
    RecentFiles recentFiles_;
    bool recentFilesChanged_ = false;
    std::vector<QAction*> recentFileItems_;
    // Figures of the selection (Unit1Figures.cpp): the thread that makes
    // them beside the window, and the number of the work whose figures are
    // awaited (0: none).
    ReadBeside figuresBeside_;
    std::uint64_t figuresWork_ = 0;
    // All matches of Find (Unit1Matches.cpp): the thread that counts them,
    // the number of the count awaited (0: none), and the last count with
    // the text and case it counted.
    ReadBeside matchesBeside_;
    std::uint64_t matchesWork_ = 0;
    std::optional<MatchCounts> matchCounts_;
    QString countedText_;
    bool countedMatchCase_ = false;
    // Online services (Unit1Online.cpp): the lines of search.egs as last
    // loaded; the address of the engine in use, empty until one is chosen;
    // the label of the version being downloaded; on while the start-up
    // version check is under way and nobody asked for it from the menu; the
    // status bar's note, shown while any version check runs.
    QStringList engineList_;
    QString engineUrl_;
    QString versionLabel_;
    bool quiet_ = false;
    QLabel* checkingPanel_ = nullptr;
    // View and settings (Unit1View.cpp): where the version check asks, the
    // build's endpoint unless settings.cfg names another ("Update" "Url").
    // Read at start-up, never written back.
    QString versionUrl_;
    // Filtering rows (Unit1Filter.cpp): the conditions of the rows shown,
    // and the status panel that counts them.
    RowFilter filter_;
    QLabel* filterPanel_ = nullptr;
    // Editing, sort and find (Unit1Editing.cpp): the find dialog, one for the
    // window's life, so its text stays between searches.
    FindDialog* FindDialog1 = nullptr;
    // The column and direction of the last sort by a click on the label
    // row; -1 for none since the last other sort.
    int labelSortColumn_ = -1;
    bool labelSortDescending_ = false;
    ReplaceDialog* ReplaceDialog1 = nullptr;
    bool shown_ = false;
    bool activated_ = false;
};
