#include "../app/FormFixture.h"
#include "StringGrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>

#include <string>
#include <vector>

namespace {
// Another program on the same X display: xclip reads the clipboard while the
// window that owns it answers, so the window's loop must run meanwhile.
QByteArray xclip(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral("xclip"), arguments);
    if (!process.waitForStarted(5000))
        return "<xclip did not start>";
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000);
    if (!ended || process.exitCode() != 0)
        return "<xclip failed: " + process.readAllStandardError() + ">";
    return process.readAllStandardOutput();
}

QByteArray clipboardAs(const char* type)
{
    return xclip({QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                  QStringLiteral("-t"), QString::fromLatin1(type)});
}
} // namespace

class ClipboardTest : public FormFixture {};

// A block copied in the window reaches another program on the display as the
// tab-separated text and the HTML table that spreadsheets paste as cells.
TEST_F(ClipboardTest, ABlockCopiedIsReadByAnotherProgram)
{
    start();
    fill({{"a", "b", "c"}, {"d", "tab\there", "caf\xC3\xA9"}, {"two\nlines", "", "f"}});
    form->cellTable().setCurrent(0, 1);
    form->cellTable().setSelection({0, 1, 2, 2});
    form->StringGrid1->setFocus();
    press(Qt::Key_C, Qt::ControlModifier);

    EXPECT_EQ(clipboardAs("UTF8_STRING"), "d\t\"tab\there\"\tcaf\xC3\xA9\n\"two\nlines\"\t\tf\n");
    const QByteArray html = clipboardAs("text/html");
    EXPECT_TRUE(html.contains("<tr><td>d</td><td>tab\there</td><td>caf\xC3\xA9</td></tr>"))
        << html.toStdString();
    EXPECT_TRUE(html.contains("<tr><td>two<br>lines</td><td></td><td>f</td></tr>")) << html.toStdString();
}

// Tab-separated text from another program (a terminal, a text editor), with
// no table beside it, fills a block from the current cell as spreadsheets
// do, its quoted cells read as spreadsheets write them.
TEST_F(ClipboardTest, TabSeparatedTextFromAnotherProgramFillsABlock)
{
    start();
    fill({{"a", "b", "c"}, {"d", "e", "f"}});
    const QByteArray text = "1\t\"two\tcells\"\n\"multi\nline\"\t\xC3\xA9t\xC3\xA9\n";
    // xclip stays to serve the selection until another owner takes it.
    QProcess owner;
    owner.start(QStringLiteral("xclip"),
                {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), QStringLiteral("UTF8_STRING")});
    ASSERT_TRUE(owner.waitForStarted(5000));
    owner.write(text);
    owner.closeWriteChannel();
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::clipboard()->text().startsWith('1'); }, 10000));

    form->cellTable().setCurrent(1, 0);
    form->StringGrid1->setFocus();
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(tableRows(), (Rows{{"a", "1", "two\tcells"}, {"d", "multi\nline", "\xC3\xA9t\xC3\xA9"}}));
    owner.kill();
    owner.waitForFinished();
}
