#include "FormFixture.h"
#include "ProgramFolder.h"
#include "SaveDialogAnswer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace {
// Where the next file dialog starts; it is then cancelled.
std::shared_ptr<QString> folderOfNextFileDialog()
{
    auto folder = std::make_shared<QString>();
    onNextModal<QFileDialog>([folder](QFileDialog* dialog) {
        *folder = dialog->directory().absolutePath();
        dialog->reject();
    });
    return folder;
}
} // namespace

using DesktopWindowTest = FormFixture;

// Labels that show data never read it as markup or mnemonics, and show it whole.
TEST_F(DesktopWindowTest, FileNameShowsInTheStatusBarAsItIs)
{
    for (const char* name : {"under_score.csv", "R&D_<b>bold<b>.csv"}) {
        const QString file = writeFile(QString::fromLatin1(name), "a,b\r\n");
        start(file);
        QLabel* label = form->statusPanels[2];
        EXPECT_EQ(label->text(), file);
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        EXPECT_GE(label->contentsRect().height(), QFontMetrics(label->font()).height())
            << "room for a whole line";
        const QImage shown = label->grab().toImage();
        label->setText(QString(file).replace(QLatin1Char('_'), QLatin1Char(' ')));
        EXPECT_NE(label->grab().toImage(), shown) << name << ": the underscore is not drawn";
        form.reset();
    }
}

// The boxes grow with the font they are shown in, however large.
TEST_F(DesktopWindowTest, TranslatorsBoxShowsAllOfItsTextInALargeFont)
{
    start();
    const QFont usual = QApplication::font();
    QFont large = usual;
    large.setPixelSize(24);
    QApplication::setFont(large);
    bool whole = false;
    onNextModal<QDialog>([&whole](QDialog* box) {
        auto* text = box->findChild<QPlainTextEdit*>();
        QCoreApplication::processEvents();
        whole = text->font().pixelSize() == 24 && text->verticalScrollBar()->maximum() == 0 &&
                text->horizontalScrollBar()->maximum() == 0;
        box->close();
    });
    form->ranslators1->trigger();
    QApplication::setFont(usual);
    EXPECT_TRUE(whole);
}

// The folder of the open file, else the one last used in a file dialog.
TEST_F(DesktopWindowTest, FileDialogsStartInTheOpenFilesFolderElseTheLastUsed)
{
    ASSERT_TRUE(QDir().mkpath(path("data")));
    ASSERT_TRUE(QDir().mkpath(path("exports")));
    start(writeFile("data/table.csv", "a,b\r\n"));
    auto folder = folderOfNextFileDialog();
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(*folder, path("data"));

    answerNextSaveDialog(path("exports/out"));
    press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(QFileInfo::exists(path("exports/out.xls")));
    folder = folderOfNextFileDialog();
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(*folder, path("data")) << "the open file's folder comes first";

    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(form->currentFileName().isEmpty());
    folder = folderOfNextFileDialog();
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(*folder, path("exports"));
}

// An installed copy: the user's own language files beside the shipped ones,
// winning on equal names.
TEST(LanguageFolders, UsersOwnFileWinsAndTheMenuListsEachNameOnce)
{
    QTemporaryDir shipped;
    QTemporaryDir own;
    auto write = [](const QTemporaryDir& dir, const char* name) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Language]\n");
    };
    for (const char* name : {"German.lng", "Simplified_Chinese.lng", "Czech.lng"})
        write(shipped, name);
    for (const char* name : {"German.lng", "Klingon.lng"})
        write(own, name);
    const QStringList folders = {shipped.path() + '/', own.path() + '/'};

    EXPECT_EQ(languageFile(QStringLiteral("German"), folders), own.filePath("German.lng"));
    EXPECT_EQ(languageFile(QStringLiteral("Simplified Chinese"), folders),
              shipped.filePath("Simplified_Chinese.lng"));
    // None has it: the user's folder, where reading finds nothing and shows English.
    EXPECT_EQ(languageFile(QStringLiteral("Thai"), folders), own.filePath("Thai.lng"));
    EXPECT_EQ(languageNames(folders), QStringList({"Czech", "German", "Klingon", "Simplified Chinese"}));
}

// Tests and build trees are portable copies: everything stays in their folder.
TEST_F(DesktopWindowTest, PortableCopyKeepsItsFilesInItsOwnFolder)
{
    EXPECT_TRUE(portableLayout());
    EXPECT_EQ(settingsFolder(), programFolder());
    EXPECT_EQ(downloadFolder(), programFolder());
    EXPECT_EQ(languageFolders(), QStringList({programFolder() + "lang/"}));
}
