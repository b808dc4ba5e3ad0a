#pragma once

#include "CellTable.h"
#include "InterfaceTexts.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QStringList>

#include <cstdint>

class GridModel;
class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QStatusBar;
class QToolButton;
class StringGrid;

// The main window: the cell table and every command of the editor. Handlers
// are named after the component and event that run them; each subsystem's
// handlers live in a Unit1<Subsystem>.cpp of their own.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // `commandLine`: the program's arguments joined by blanks; empty when
    // none were given. Runs FormCreate before returning.
    explicit TForm1(const QString& commandLine = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- State that lives as long as the window ---------------------------
    CellTable& cellTable() { return table_; }
    char currentDelimiter() const { return delimiter_; }
    const QString& currentFileName() const { return fileName_; }
    const InterfaceTexts& texts() const { return texts_; }
    int openFilterIndex() const { return openFilterIndex_; }

    // ---- Components, by their form names -----------------------------------
    QMenu *File1, *Edit1, *Rows1, *cols1, *Search1, *View1, *Language1, *Settings1, *Colors1, *Help1,
        *Donate1;
    QAction *New1, *Open1, *Save1, *Saveas1, *Export1, *Screenshot1, *Print1, *Exit1;
    QAction *Copy1, *Paste1, *Add1, *Remove1, *Add2, *Remove2, *DeleteSelected1, *sort;
    QAction *Find1, *Searchonline1;
    QAction *oolbar1, *Statusbar2, *aotop;
    QAction* English1;
    QAction *Autoresize1, *Label1, *Line11, *Line21, *Font1, *Deafult1, *CheckUpdatetoStart1, *saveexit,
        *SearchEngines1;
    QAction *About1, *ranslators1, *Homepage1, *Email1, *PayPal1, *Flattr1, *Checkversion1;
    QToolBar* ToolBar1;
    QToolButton *ToolButton1, *ToolButton2, *ToolButton3, *ToolButton16, *ToolButton4, *ToolButton5,
        *ToolButton6, *ToolButton7, *ToolButton18, *ToolButton15, *ToolButton9, *ToolButton14,
        *ToolButton17;
    QMenu* PopupMenu1;
    StringGrid* StringGrid1;
    QStatusBar* StatusBar1;
    QLabel* statusPanels[3];

public slots:
    // ---- Lifecycle and shell (Unit1.cpp) -----------------------------------
    void Close1Click();
    void Exit1Click();

    // ---- Opening and saving files (Unit1Files.cpp) -------------------------
    void Open1Click();
    // A drop of files, as local paths.
    void WMDropFiles(const QStringList& paths);

    // ---- View and settings (Unit1View.cpp) ---------------------------------
    void Resized();

    // ---- Editing, sort and find (Unit1Editing.cpp) -------------------------

    // ---- Export, screenshot and printing (Unit1Export.cpp) -----------------

    // ---- Localisation (Unit1Localisation.cpp) ------------------------------
    void langtolang(const QString& name);

    // ---- Online services and information (Unit1Online.cpp) -----------------

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // ---- Lifecycle (Unit1.cpp) ---------------------------------------------
    void createMenus();
    void createToolBar();
    void createStatusBar();
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, int pictureNumber = -1,
                     const QKeySequence& shortcut = {});
    QToolButton* addButton(const char* name, int pictureNumber, const QString& hint);
    void addSeparator(int width);
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormResize();
    void FormClose();
    void setStatusPanel(int panel, const QString& text);
    void showCurrentCell();

    // ---- Opening and saving files (Unit1Files.cpp) -------------------------
    void connectFiles();
    QStringList openFilterList() const;
    bool readLines(const QString& path);
    void csvtogrid(const QString& path);
    void showFileResult();
    void openCommandLineFile();

    // ---- View and settings (Unit1View.cpp) ---------------------------------
    void connectView();
    void readSettings();
    void writeSettings();

    // ---- Editing, sort and find (Unit1Editing.cpp) -------------------------
    void connectEditing();

    // ---- Export, screenshot and printing (Unit1Export.cpp) -----------------
    void connectExport();

    // ---- Localisation (Unit1Localisation.cpp) ------------------------------
    void connectLocalisation();
    void buildLanguageMenu();

    // ---- Online services and information (Unit1Online.cpp) -----------------
    void connectOnline();
    void startQuietVersionCheck();
    void buildEngineMenu();

    // ---- State ---------------------------------------------------------------
    CellTable table_;
    GridModel* model_ = nullptr;
    InterfaceTexts texts_;
    QString commandLine_;
    char delimiter_ = ',';
    QString fileName_;
    std::uint32_t Line1Color = 0x00EEEEEE;
    std::uint32_t Line2Color = 0x00FFFFFF;
    std::uint32_t FontColor = 0x00000000;
    int openFilterIndex_ = 0;
    int saveFilterIndex_ = 0;
    int exportFilterIndex_ = 0;
    int selectedEngineIndex_ = 0;
    int currentLanguageIndex_ = 0;
    QString currentLanguageName_;
    // The first line of the file being opened, for recognising its delimiter.
    std::string firstLine_;
    bool shown_ = false;
    bool activated_ = false;
};
