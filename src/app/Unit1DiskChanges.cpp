#include "Unit1.h"

#include "LongWork.h"
#include "MessageBoxes.h"
#include "NoticeBar.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

// Another program's change to the open file: the bar above the grid that
// tells it, reading the file again, and the question before a save would
// write over it.
void TForm1::createDiskChangeBar()
{
    DiskBar1 = new NoticeBar(QStringLiteral("DiskBar1"), this);
    DiskBarReload1 = DiskBar1->addButton(QStringLiteral("DiskBarReload1"));
    DiskBarKeep1 = DiskBar1->addButton(QStringLiteral("DiskBarKeep1"));
    connect(DiskBarReload1, &QPushButton::clicked, this, &TForm1::reloadFromDisk);
    connect(DiskBarKeep1, &QPushButton::clicked, this, &TForm1::keepOverDiskChange);
    // Above the separator's bar, in the container above the grid.
    qobject_cast<QBoxLayout*>(centralWidget()->layout())->insertWidget(0, DiskBar1);

    document_.watchFile([this] { fileWatchNews(); });
    showDiskChangeTexts();
}

void TForm1::fileWatchNews()
{
    // Nothing may replace the table while a long work reads it; the news is
    // looked at again once the work is over.
    if (longWorkRunning())
        return QTimer::singleShot(200, this, &TForm1::fileWatchNews);
    showDiskChange(true);
}

void TForm1::showDiskChangeTexts()
{
    const TableDocument::DiskChange change = document_.diskChange();
    const bool edited = document_.isModified();
    DiskBar1->setMessage(texts_.format(
        change == TableDocument::DiskChange::Removed ? TextKey::DiskRemoved : TextKey::DiskChanged,
        document_.path()));
    // A file that is gone has nothing to read again, and the table is all
    // that is left of it.
    DiskBarReload1->setVisible(change != TableDocument::DiskChange::Removed);
    DiskBarKeep1->setVisible(change != TableDocument::DiskChange::Removed && edited);
    NoticeBar::setCaption(DiskBarReload1, texts_[edited ? TextKey::ReloadLosing : TextKey::Reload]);
    NoticeBar::setCaption(DiskBarKeep1, texts_[TextKey::KeepMine]);
    DiskBar1->setCloseHint(texts_[TextKey::Close]);
}

void TForm1::showDiskChange(bool mayReload)
{
    const TableDocument::DiskChange change = document_.diskChange();
    if (change == TableDocument::DiskChange::None)
        return DiskBar1->hide();
    // Not under a dialog, whose handler still works on the table.
    if (mayReload && change == TableDocument::DiskChange::Changed && ReloadChanged1->isChecked() &&
        !document_.isModified() && !QApplication::activeModalWidget())
        return reloadFromDisk();
    showDiskChangeTexts();
    DiskBar1->show();
}

void TForm1::reloadFromDisk()
{
    DiskBar1->hide();
    openFile(document_.path(), document_.reopenChoices(document_.encoding()));
}

void TForm1::keepOverDiskChange()
{
    document_.keepOverDiskChange();
    DiskBar1->hide();
}

bool TForm1::mayReplaceFile(const QString& path)
{
    switch (document_.diskChangeBefore(path)) {
    case TableDocument::DiskChange::None:
        return true;
    case TableDocument::DiskChange::Changed:
        return questionBox(this, texts_.format(TextKey::OverwriteChanged, path), QStringLiteral("Tabrix"));
    case TableDocument::DiskChange::Removed:
        return questionBox(this, texts_.format(TextKey::SaveRemoved, path), QStringLiteral("Tabrix"));
    }
    return false;
}
