#include "Unit1.h"

#include "MessageBoxes.h"
#include "online/SearchEngines.h"
#include "online/VersionReply.h"
#include "ProgramFolder.h"
#include "ShellOpen.h"
#include "THTTPGet.h"
#include "Unit2.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>

void TForm1::connectOnline()
{
    HTTPGet1 = new THTTPGet(this);
    HTTPGet1->setObjectName(QStringLiteral("HTTPGet1"));
    HTTPGet2 = new THTTPGet(this);
    HTTPGet2->setObjectName(QStringLiteral("HTTPGet2"));
    for (THTTPGet* get : {HTTPGet1, HTTPGet2}) {
        get->setAcceptTypes(QStringLiteral("*/*"));
        get->setAgent(QStringLiteral("UtilMind HTTPGet"));
        get->setUseCache(false);
        get->setWaitThread(false);
    }
    HTTPGet2->setBinaryData(true);
    connect(HTTPGet1, &THTTPGet::doneString, this, &TForm1::HTTPGet1DoneString);
    connect(HTTPGet1, &THTTPGet::error, this, &TForm1::HTTPGet1Error);
    // A reply too long to be a version reply is none.
    connect(HTTPGet1, &THTTPGet::textTooLong, this, [this] { HTTPGet1DoneString(QString()); });
    connect(HTTPGet2, &THTTPGet::progress, this, &TForm1::HTTPGet2Progress);
    connect(HTTPGet2, &THTTPGet::doneFile, this, &TForm1::HTTPGet2DoneFile);
    connect(HTTPGet2, &THTTPGet::error, this, &TForm1::HTTPGet2Error);

    // A check can wait on the server for a while; the bar says so, and stays
    // as it is otherwise.
    checkingPanel_ = new QLabel(texts_[TextKey::CheckingUpdates], StatusBar1);
    checkingPanel_->setObjectName(QStringLiteral("CheckingPanel"));
    checkingPanel_->setTextFormat(Qt::PlainText);
    StatusBar1->addPermanentWidget(checkingPanel_);
    checkingPanel_->hide();
}

void TForm1::createForm2() { Form2 = new TForm2(this); }

// ---- Search engines ----------------------------------------------------------

// The caller has emptied the engine menu. Without search.egs the engine list
// and the menu stay as they are.
void TForm1::netsearch()
{
    const QString path = searchEnginesPath();
    if (!QFileInfo(path).isFile())
        return;
    bool cut = false;
    engineList_ = readEngineList(path, &cut);
    if (cut)
        warningBox(this, texts_.format(TextKey::EngineListCut, path), QStringLiteral("Tabrix"));
    for (const EngineMenuEntry& entry : engineMenuEntries(engineList_)) {
        QAction* item = entry.separator ? PopupMenu1->addSeparator() : PopupMenu1->addAction(entry.name);
        item->setData(entry.lineNumber);
        if (!entry.separator) {
            item->setCheckable(true);
            connect(item, &QAction::triggered, this, [this, item] { SearchItemsclick(item); });
        }
    }
}

// A position beyond the menu (lines removed since it was saved) selects
// nothing; a separator is checked but chooses nothing.
void TForm1::selectSavedEngine()
{
    const QList<QAction*> items = PopupMenu1->actions();
    if (selectedEngineIndex_ < 0 || selectedEngineIndex_ >= items.size())
        return;
    QAction* item = items[selectedEngineIndex_];
    if (item->isSeparator())
        return;
    item->setChecked(true);
    SearchItemsclick(item);
}

void TForm1::buildEngineMenu()
{
    engineList_.clear();
    netsearch();
    selectSavedEngine();
}

void TForm1::SearchItemsclick(QAction* item)
{
    if (std::optional<QString> url = engineUrl(engineList_, withoutAmpersands(item->text())))
        engineUrl_ = *url;
    const QList<QAction*> items = PopupMenu1->actions();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool chosen = items[i]->data() == item->data();
        items[i]->setChecked(chosen);
        if (chosen)
            selectedEngineIndex_ = static_cast<int>(i);
    }
}

void TForm1::Searchonline1Click()
{
    const GridCoord cur = document_.table().current();
    const std::string_view text = document_.table().cell(cur.col, cur.row);
    if (text.empty() || engineUrl_.isEmpty())
        return;
    shellOpen(searchUrl(engineUrl_, document_.table().encoding().decode(text)));
}

void TForm1::SearchEngines1Click()
{
    Form2->exec();
    PopupMenu1->clear();
    netsearch();
    selectSavedEngine();
}

// ---- Update check and download -----------------------------------------------

void TForm1::startQuietVersionCheck()
{
    quiet_ = true;
    Checkversion1Click();
}

// A click while a check runs (the quiet one of the start-up, say) is not
// lost: the running check answers it aloud.
void TForm1::Checkversion1Click()
{
    if (HTTPGet1->isRunning()) {
        quiet_ = false;
        return;
    }
    checkingPanel_->show();
    HTTPGet1->setPostData(QByteArrayLiteral("app=tabrix"));
    HTTPGet1->setUrl(versionUrl_);
    HTTPGet1->getString();
}

void TForm1::HTTPGet1DoneString(const QString& result)
{
    checkingPanel_->hide();
    setWindowTitle(QStringLiteral("Tabrix"));
    const QString ownName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (std::optional<NewVersion> version = newerVersion(result, ProgramVersion, ownName)) {
        if (questionBox(this, texts_.format(TextKey::NewVersion, version->label), texts_[TextKey::Updates]) &&
            !HTTPGet2->isRunning()) {
            versionLabel_ = version->label;
            HTTPGet2->setUrl(version->downloadUrl);
            HTTPGet2->setFileName(downloadFolder() + version->fileName);
            HTTPGet2->getFile();
        }
    } else if (!quiet_) {
        informationBox(this, texts_[TextKey::NotNew], texts_[TextKey::Updates]);
    }
    quiet_ = false;
}

void TForm1::HTTPGet1Error()
{
    checkingPanel_->hide();
    if (!quiet_)
        warningBox(this, texts_[TextKey::Server], texts_[TextKey::Updates]);
    quiet_ = false;
}

void TForm1::HTTPGet2Progress(qint64 totalSize, qint64 received)
{
    setWindowTitle(QStringLiteral("Tabrix - v") + versionLabel_ + QLatin1Char(' ') + texts_[TextKey::Down] +
                   QStringLiteral(": %1 KB / %2 KB").arg(totalSize / 1024).arg(received / 1024));
}

// The downloaded file itself is never opened or run. It may have taken a
// numbered name beside an existing file, so the message names the file.
void TForm1::HTTPGet2DoneFile(const QString& fileName, qint64 fileSize)
{
    const QString message = texts_.format(TextKey::Location, versionLabel_) + QLatin1Char('\n') + fileName +
                            QLatin1Char('\n') + texts_[TextKey::OpenDir];
    if (informationQuestionBox(this, message, texts_[TextKey::Updates]))
        shellOpen(QUrl::fromLocalFile(downloadFolder()));
    setWindowTitle(QStringLiteral("Tabrix"));
}

void TForm1::HTTPGet2Error()
{
    warningBox(this, texts_[TextKey::DownFail], texts_[TextKey::Updates]);
    setWindowTitle(QStringLiteral("Tabrix"));
}
