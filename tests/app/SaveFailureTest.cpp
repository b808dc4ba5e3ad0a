#include "FormFixture.h"
#include "SaveDialogAnswer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

namespace {
// While it lives, the process acts as a user without rights of its own; a
// process that is no administrator is one already.
class ActAsUnprivileged {
public:
    ActAsUnprivileged()
    {
        if (geteuid() == 0) {
            constexpr uid_t Nobody = 65534;
            EXPECT_EQ(seteuid(Nobody), 0);
            switched_ = true;
        }
    }
    ~ActAsUnprivileged()
    {
        if (switched_) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }
    ActAsUnprivileged(const ActAsUnprivileged&) = delete;
    ActAsUnprivileged& operator=(const ActAsUnprivileged&) = delete;

private:
    bool switched_ = false;
};
} // namespace

class SaveFailureTest : public FormFixture {
protected:
    void TearDown() override
    {
        FormFixture::TearDown();
        if (!mounted_.isEmpty())
            umount2(mounted_.toLocal8Bit().constData(), MNT_DETACH);
    }

    // A file system of `bytes` at `name`, or false where the machine does
    // not let the test mount one.
    bool mountSmallDisk(const QString& name, int bytes)
    {
        QDir(folder.path()).mkdir(name);
        QByteArray target = path(name).toLocal8Bit();
        QByteArray options = "size=" + QByteArray::number(bytes);
        if (mount("tmpfs", target.constData(), "tmpfs", 0, options.constData()) != 0)
            return false;
        mounted_ = path(name);
        return true;
    }

    // Fills the disk holding `name` to the last byte.
    void fill(const QString& name)
    {
        QFile filler(path(name));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

    // A file that only the unprivileged user may read and nobody may write,
    // in a folder where anybody may make files.
    QString readOnlyFile(const QString& name, const std::string& bytes)
    {
        QString file = writeFile(name, bytes);
        EXPECT_EQ(chmod(folder.path().toLocal8Bit().constData(), 0777), 0);
        if (geteuid() == 0) {
            EXPECT_EQ(chown(file.toLocal8Bit().constData(), 65534, 65534), 0);
        }
        EXPECT_EQ(chmod(file.toLocal8Bit().constData(), 0444), 0);
        return file;
    }

    QString mounted_;
};

namespace {
// Answers the overwrite question with Yes and records the box that follows.
std::shared_ptr<std::shared_ptr<SeenBox>> answerYesThenRecordNext()
{
    auto next = std::make_shared<std::shared_ptr<SeenBox>>();
    onNextModal<QMessageBox>([next](QMessageBox* question) {
        *next = answerNextMessageBox();
        question->done(QMessageBox::Yes);
    });
    return next;
}
} // namespace

TEST_F(SaveFailureTest, FullDiskShowsTheErrorAndLosesNeitherFileNorEdits)
{
    if (!mountSmallDisk("small", 256 * 1024))
        GTEST_SKIP() << "this machine lets no test mount a file system";
    QString file = writeFile("small/a.csv", "1,2\r\n");
    start(file);
    editCell(1, 0, "an edit that needs room");
    fill("small/filler");

    auto error = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(error->shown);
    EXPECT_EQ(error->caption, "Tabrix");
    EXPECT_EQ(error->icon, QMessageBox::Critical);
    EXPECT_EQ(error->text, "Stream write error. No space left on device.");
    EXPECT_EQ(readFile("small/a.csv"), "1,2\r\n");
    EXPECT_EQ(QDir(path("small")).entryList(QDir::Files | QDir::Hidden), QStringList({"a.csv", "filler"}));
    EXPECT_EQ(cell(1, 0), "an edit that needs room");
    EXPECT_EQ(panel(2), file + " *") << "the edit is still to be saved";

    // Once there is room again, the same Save keeps the edit.
    QFile::remove(path("small/filler"));
    auto saved = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved->icon, QMessageBox::Information);
    EXPECT_EQ(readFile("small/a.csv"), "1,an edit that needs room\r\n");
    EXPECT_EQ(panel(2), file);
}

TEST_F(SaveFailureTest, FileDeletedWhileOpenIsWrittenAgainBySave)
{
    QString file = writeFile("a.csv", "1,2\r\n");
    start(file);
    ASSERT_TRUE(QFile::remove(file));
    MessageBoxAnswers boxes({QMessageBox::Yes, QMessageBox::Ok});
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0].text, "The file \"" + file +
                                      "\" was deleted or moved by another program since it was opened. "
                                      "Save it again?");
    EXPECT_EQ(boxes.seen[1].icon, QMessageBox::Information);
    EXPECT_EQ(readFile("a.csv"), "1,2\r\n");
}

// Another program put a pipe where the file was: Save says so at once
// instead of waiting for a reader, and the window keeps the edits.
TEST_F(SaveFailureTest, FileThatBecameAPipeIsRefusedWithoutWaiting)
{
    QString file = writeFile("a.csv", "1,2\r\n");
    start(file);
    editCell(0, 0, "edited");
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_EQ(mkfifo(file.toLocal8Bit().constData(), 0666), 0);

    // Asked first whether to write over what the other program put there.
    MessageBoxAnswers boxes({QMessageBox::Yes, QMessageBox::Ok});
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes.seen[1].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.seen[1].text, "Cannot create file \"" + file + "\". Operation not supported.");
    EXPECT_EQ(cell(0, 0), "edited");
    EXPECT_EQ(panel(2), file + " *") << "the edit is still to be saved";
}

TEST_F(SaveFailureTest, FolderWithoutWriteAccessShowsTheErrorAndLosesNothing)
{
    QDir(folder.path()).mkdir("locked");
    QString file = writeFile("locked/a.csv", "1,2\r\n");
    start(file);
    editCell(0, 0, "edited");
    // Others may pass through the test's folder, but not write in "locked".
    ASSERT_EQ(chmod(folder.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(chmod(path("locked").toLocal8Bit().constData(), 0555), 0);

    auto error = answerNextMessageBox();
    {
        ActAsUnprivileged unprivileged;
        press(Qt::Key_S, Qt::ControlModifier);
    }
    ASSERT_TRUE(error->shown);
    EXPECT_EQ(error->icon, QMessageBox::Critical);
    EXPECT_EQ(error->text, "Cannot create file \"" + file + "\". Permission denied.");
    EXPECT_EQ(readFile("locked/a.csv"), "1,2\r\n");
    EXPECT_EQ(QDir(path("locked")).entryList(QDir::Files | QDir::Hidden), QStringList({"a.csv"}));
    EXPECT_EQ(cell(0, 0), "edited");
}

TEST_F(SaveFailureTest, ReadOnlyFileIsNeitherSavedNorExportedOver)
{
    struct Case {
        const char* name;
        // The read-only file, opened and then written over: an export's
        // bears its extension, or the export would take another name.
        const char* file;
        // Runs the command on the file, answering its dialogs; gives the box
        // that reports the outcome.
        std::function<std::shared_ptr<SeenBox>(const QString&)> command;
    };
    // Through events, as a user gives the command, so that the error reaches
    // the error box.
    const auto viaDialog = [this](std::function<void()> give, int filter) {
        return [give, filter](const QString& file) {
            answerNextSaveDialog(file, filter);
            auto outcome = answerYesThenRecordNext();
            give();
            return *outcome ? *outcome : std::make_shared<SeenBox>();
        };
    };
    const auto saveAs = [this] { QTest::mouseClick(form->ToolButton16, Qt::LeftButton); };
    const auto exportCommand = [this] { press(Qt::Key_E, Qt::ControlModifier); };
    const Case cases[] = {
        {"Save", "locked.csv",
         [this](const QString&) {
             auto outcome = answerNextMessageBox();
             press(Qt::Key_S, Qt::ControlModifier);
             return outcome;
         }},
        // Save as over the open file itself asks nothing first.
        {"SaveAs", "locked.csv",
         [this, saveAs](const QString& file) {
             answerNextSaveDialog(file, 1);
             auto outcome = answerNextMessageBox(QMessageBox::Ok, form.get());
             saveAs();
             return outcome;
         }},
        {"ExportExcel", "locked.xls", viaDialog(exportCommand, 1)},
        {"ExportHtml", "locked.html", viaDialog(exportCommand, 2)},
        {"ExportXml", "locked.xml", viaDialog(exportCommand, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = readOnlyFile(c.file, "1,2\r\n");
        start(file);
        editCell(0, 0, "edited");
        std::shared_ptr<SeenBox> outcome;
        {
            ActAsUnprivileged unprivileged;
            outcome = c.command(file);
        }
        ASSERT_TRUE(outcome->shown);
        EXPECT_EQ(outcome->icon, QMessageBox::Critical);
        EXPECT_EQ(outcome->text, "Cannot create file \"" + file + "\". Permission denied.");
        EXPECT_EQ(readFile(c.file), "1,2\r\n");
        struct stat st {};
        ASSERT_EQ(stat(file.toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({c.file, "settings.cfg"}));
        form.reset();
        QFile::remove(file);
    }
}

// The editor keeps what the user made of the file: a link stays a link and
// every hard link shows what was saved.
TEST_F(SaveFailureTest, SaveThroughALinkWritesEveryNameOfTheFile)
{
    QDir(folder.path()).mkdir("data");
    writeFile("data/real.csv", "1,2\r\n");
    ASSERT_TRUE(QFile::link("data/real.csv", path("link.csv")));
    ASSERT_EQ(link(path("data/real.csv").toLocal8Bit().constData(),
                   path("data/other.csv").toLocal8Bit().constData()),
              0);
    start(path("link.csv"));
    editCell(0, 0, "edited");
    auto saved = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved->icon, QMessageBox::Information);
    EXPECT_TRUE(QFileInfo(path("link.csv")).isSymLink());
    for (const char* name : {"link.csv", "data/real.csv", "data/other.csv"})
        EXPECT_EQ(readFile(name), "edited,2\r\n") << name;
    EXPECT_EQ(QDir(path("data")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"other.csv", "real.csv"}));
}
