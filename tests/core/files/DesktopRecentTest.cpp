/*
 * Checks what offerToDesktopRecent writes into a recently-used list, in a new temporary folder for
 * each test. The fixture holds the list's path, one use of a file and the address expected for it;
 * a test calls the function, reads the list back and mostly lets listed() pick out the entry of
 * one address. The cases are a list that does not exist yet, one that another program filled, and
 * contents that are no valid list. Two tests also run xmllint on the result, so it must be
 * installed.
 */
#include "files/DesktopRecent.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <string>

using testfiles::readBytes;
using testfiles::writeBytes;

namespace {

// What a list says of one file: its times, its type, and each program's count.
struct Listed {
    // Stays 0 when the address is not listed and goes above 1 when it is listed twice, which the
    // time fields would hide because a later entry overwrites them.
    int bookmarks = 0; // for the file
    QString added, modified, visited, mimeType;
    std::map<QString, QString> counts, execs;
};

// Streams through the list and keeps what lies inside bookmarks with this href. The reader
// unescapes attribute values, so href is given with a plain ampersand. A parse error is recorded
// as a test failure, but what was read so far is still returned.
Listed listed(const std::string& list, const QString& href)
{
    Listed l;
    QXmlStreamReader in(QByteArray::fromStdString(list));
    bool ours = false;
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement() && in.name() == QLatin1String("bookmark")) {
            ours = in.attributes().value(QLatin1String("href")) == href;
            if (ours) {
                ++l.bookmarks;
                l.added = in.attributes().value(QLatin1String("added")).toString();
                l.modified = in.attributes().value(QLatin1String("modified")).toString();
                l.visited = in.attributes().value(QLatin1String("visited")).toString();
            }
        } else if (ours && in.isStartElement() && in.qualifiedName() == QLatin1String("mime:mime-type")) {
            l.mimeType = in.attributes().value(QLatin1String("type")).toString();
        } else if (ours && in.isStartElement() && in.qualifiedName() == QLatin1String("bookmark:application")) {
            const QString name = in.attributes().value(QLatin1String("name")).toString();
            l.counts[name] = in.attributes().value(QLatin1String("count")).toString();
            l.execs[name] = in.attributes().value(QLatin1String("exec")).toString();
        } else if (in.isEndElement() && in.name() == QLatin1String("bookmark")) {
            ours = false;
        }
    }
    EXPECT_FALSE(in.hasError()) << in.errorString().toStdString();
    return l;
}

class DesktopRecentTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from dir, so dir has to be declared first. No file is there until a test or the
    // call under test makes one.
    QString list = dir.filePath("recently-used.xbel");
    DesktopUse use{QStringLiteral("/data/a b&c.csv"), QStringLiteral("text/csv"), QStringLiteral("Tabrix"),
                   QStringLiteral("'tabrix %u'"), QDateTime(QDate(2027, 1, 3), QTime(15, 0), Qt::UTC)};
    // The space is percent-encoded and the ampersand is not; with any other encoding in the list,
    // listed() would find no entry.
    const QString href = QStringLiteral("file:///data/a%20b&c.csv");
};

// The list does not exist before the call, so this covers its creation. The count starts at 1, and
// at() throws, which fails the test, if the program was not recorded.
TEST_F(DesktopRecentTest, ANewListHoldsTheFileWithItsTypeAndThisProgram)
{
    offerToDesktopRecent(list, use);
    const Listed l = listed(readBytes(list.toStdString()), href);
    EXPECT_EQ(l.bookmarks, 1);
    EXPECT_EQ(l.added, "2027-01-03T15:00:00Z");
    EXPECT_EQ(l.visited, "2027-01-03T15:00:00Z");
    EXPECT_EQ(l.mimeType, "text/csv");
    EXPECT_EQ(l.counts.at("Tabrix"), "1");
    EXPECT_EQ(l.execs.at("Tabrix"), "'tabrix %u'");
    // xmllint exits with 0 only if it can parse the file, a check independent of the Qt reader
    // used above.
    EXPECT_EQ(std::system(("xmllint --noout " + list.toStdString()).c_str()), 0);
}

// A list as another program left it: a comment, a file of its own, groups,
// and our file already there with that program's mark.
const std::string OthersList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- kept by another program -->\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "  <bookmark href=\"file:///home/u/notes.txt\" added=\"2026-05-01T10:00:00Z\" modified=\"2026-05-01T10:00:00Z\" "
    "visited=\"2026-05-01T10:00:00Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"text/plain\"/>\n"
    "        <bookmark:groups>\n"
    "          <bookmark:group>gedit</bookmark:group>\n"
    "        </bookmark:groups>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" modified=\"2026-05-01T10:00:00Z\" count=\"3\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "  <bookmark href=\"file:///data/a%20b&amp;c.csv\" added=\"2026-04-01T09:00:00Z\" modified=\"2026-04-01T09:00:00Z\" "
    "visited=\"2026-04-01T09:00:00Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"text/csv\"/>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"LibreOffice\" exec=\"&apos;soffice %u&apos;\" modified=\"2026-04-01T09:00:00Z\" count=\"2\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "</xbel>\n";

// Two uses a minute apart go to an entry that is already there: its added time from April stays,
// modified moves to 15:01, and our count reaches 2 while LibreOffice keeps its own 2.
TEST_F(DesktopRecentTest, WhatOtherProgramsKeepStaysAndOurUseIsAddedOnce)
{
    writeBytes(list.toStdString(), OthersList);
    offerToDesktopRecent(list, use);
    use.when = use.when.addSecs(60);
    offerToDesktopRecent(list, use);
    const std::string after = readBytes(list.toStdString());

    const Listed l = listed(after, href);
    EXPECT_EQ(l.bookmarks, 1);
    EXPECT_EQ(l.added, "2026-04-01T09:00:00Z");
    EXPECT_EQ(l.modified, "2027-01-03T15:01:00Z");
    EXPECT_EQ(l.counts.at("LibreOffice"), "2");
    EXPECT_EQ(l.counts.at("Tabrix"), "2");
    const Listed other = listed(after, QStringLiteral("file:///home/u/notes.txt"));
    EXPECT_EQ(other.counts.at("gedit"), "3");
    EXPECT_EQ(other.visited, "2026-05-01T10:00:00Z");
    // listed() does not report comments or groups, so they are sought in the raw text.
    EXPECT_NE(after.find("<!-- kept by another program -->"), std::string::npos);
    EXPECT_NE(after.find("<bookmark:group>gedit</bookmark:group>"), std::string::npos);
    EXPECT_EQ(std::system(("xmllint --noout " + list.toStdString()).c_str()), 0);

    // Another file comes in beside them.
    use.file = QStringLiteral("/data/new.tsv");
    use.mimeType = QStringLiteral("text/tab-separated-values");
    // Counts belong to a file and a program together: the new file starts at 1 and the earlier one
    // stays at 2.
    offerToDesktopRecent(list, use);
    const std::string third = readBytes(list.toStdString());
    EXPECT_EQ(listed(third, QStringLiteral("file:///data/new.tsv")).counts.at("Tabrix"), "1");
    EXPECT_EQ(listed(third, href).counts.at("Tabrix"), "2");
}

// The three contents fail in different ways: a bookmark that is never closed, text without markup,
// and well-formed XML whose root is not xbel. Each must stay the same byte for byte, and the call
// must return without throwing.
TEST_F(DesktopRecentTest, AListThatIsNoXbelIsLeftAlone)
{
    for (const std::string& bytes : {std::string("<xbel><bookmark href='x'></xbel>"), std::string("not xml at all"),
                                     std::string("<?xml version=\"1.0\"?><other/>")}) {
        writeBytes(list.toStdString(), bytes);
        offerToDesktopRecent(list, use);
        EXPECT_EQ(readBytes(list.toStdString()), bytes);
    }
}

} // namespace
