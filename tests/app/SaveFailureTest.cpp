#include "FormFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

    QString mounted_;
};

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
    EXPECT_EQ(error->text, "Stream write error.");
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
    auto saved = answerNextMessageBox();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved->icon, QMessageBox::Information);
    EXPECT_EQ(readFile("a.csv"), "1,2\r\n");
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
