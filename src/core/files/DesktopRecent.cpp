/*
 * Adds one use of a file to an XBEL list by streaming the old XML through a reader into a writer
 * and changing only the parts that concern this file and program. offerToDesktopRecent loads the
 * old bytes, listWithUse builds the complete new document in memory, and only a complete result
 * goes to SafeFileWriter. An empty input takes a separate path that writes a fresh document. The
 * write helpers each emit one level of the nested entry, so the same code serves a new list, a new
 * bookmark and a bookmark without programs.
 */
#include "files/DesktopRecent.h"

#include "files/LocalPath.h"
#include "files/SafeFileWriter.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>

namespace {
const QString BookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString MimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

// Times are converted to UTC first, so the text ends in Z: 14:30 at UTC+2 is written as 12:30Z.
QString stamp(const QDateTime& when) { return when.toUTC().toString(Qt::ISODate); }

// The attributes with `name` set to `value`, added when missing.
QXmlStreamAttributes withAttribute(QXmlStreamAttributes attributes, const QString& name, const QString& value)
{
    for (QXmlStreamAttribute& a : attributes) {
        // Only an attribute without a namespace matches, so a prefixed one of the same local name
        // keeps its value. Replacing it in place keeps the attribute order.
        if (a.namespaceUri().isEmpty() && a.name() == name) {
            a = QXmlStreamAttribute(name, value);
            return attributes;
        }
    }
    attributes.append(name, value);
    return attributes;
}

void writeApplication(QXmlStreamWriter& out, const DesktopUse& use, int count)
{
    // An empty element closes itself: the attributes must follow at once, and no writeEndElement
    // belongs to it.
    out.writeEmptyElement(BookmarkNs, QStringLiteral("application"));
    out.writeAttribute(QStringLiteral("name"), use.program);
    out.writeAttribute(QStringLiteral("exec"), use.exec);
    out.writeAttribute(QStringLiteral("modified"), stamp(use.when));
    out.writeAttribute(QStringLiteral("count"), QString::number(count));
}

void writeInfo(QXmlStreamWriter& out, const DesktopUse& use)
{
    out.writeStartElement(QStringLiteral("info"));
    out.writeStartElement(QStringLiteral("metadata"));
    out.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    out.writeEmptyElement(MimeNs, QStringLiteral("mime-type"));
    out.writeAttribute(QStringLiteral("type"), use.mimeType);
    out.writeStartElement(BookmarkNs, QStringLiteral("applications"));
    writeApplication(out, use, 1);
    // Three ends close applications, metadata and info, in that order.
    out.writeEndElement();
    out.writeEndElement();
    out.writeEndElement();
}

void writeBookmark(QXmlStreamWriter& out, const QString& href, const DesktopUse& use)
{
    const QString now = stamp(use.when);
    out.writeStartElement(QStringLiteral("bookmark"));
    out.writeAttribute(QStringLiteral("href"), href);
    out.writeAttribute(QStringLiteral("added"), now);
    out.writeAttribute(QStringLiteral("modified"), now);
    out.writeAttribute(QStringLiteral("visited"), now);
    writeInfo(out, use);
    out.writeEndElement();
}

bool isBookmarkElement(const QXmlStreamReader& in, const char* name)
{
    // Compares the namespace URI, not the prefix, so a list that binds another prefix to it is
    // still understood.
    return in.namespaceUri() == BookmarkNs && in.name() == QLatin1String(name);
}

// The list with the use in it, or nothing when `old` is no XBEL document.
std::optional<QByteArray> listWithUse(const QByteArray& old, const DesktopUse& use)
{
    const QString href = QString::fromLatin1(QUrl::fromLocalFile(use.file).toEncoded());
    QByteArray result;
    QXmlStreamWriter out(&result);
    if (old.isEmpty()) {
        out.writeStartDocument();
        out.writeStartElement(QStringLiteral("xbel"));
        out.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        // Declared on the root, so that the elements written below can use the prefixes "bookmark"
        // and "mime".
        out.writeNamespace(BookmarkNs, QStringLiteral("bookmark"));
        out.writeNamespace(MimeNs, QStringLiteral("mime"));
        writeBookmark(out, href, use);
        out.writeEndElement();
        out.writeEndDocument();
        return result;
    }
    QXmlStreamReader in(old);
    // Counts the open elements, the current one included: xbel is 1, a bookmark directly in it 2,
    // its info 3. Each start adds one and each end takes one away after its checks, so an end tag
    // sees the same depth as its start.
    int depth = 0;
    bool inOurs = false;      // within the bookmark of the file
    bool found = false;       // that bookmark was there
    bool applications = false; // it lists programs
    bool ourProgram = false;  // and this one among them
    while (!in.atEnd()) {
        const QXmlStreamReader::TokenType token = in.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1 && in.name() != QLatin1String("xbel"))
                return std::nullopt;
            if (depth == 2 && in.name() == QLatin1String("bookmark") &&
                in.attributes().value(QLatin1String("href")) == href) {
                inOurs = found = true;
                QXmlStreamAttributes attributes = in.attributes();
                attributes = withAttribute(attributes, QStringLiteral("modified"), stamp(use.when));
                attributes = withAttribute(attributes, QStringLiteral("visited"), stamp(use.when));
                // The start tag is written by hand because its attributes changed. Its own
                // namespace declarations must be carried over too, and the continue keeps the old
                // tag from being written a second time.
                out.writeStartElement(in.namespaceUri().toString(), in.name().toString());
                for (const QXmlStreamNamespaceDeclaration& d : in.namespaceDeclarations())
                    out.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
                out.writeAttributes(attributes);
                continue;
            }
            if (inOurs && isBookmarkElement(in, "applications"))
                applications = true;
            if (inOurs && isBookmarkElement(in, "application") &&
                in.attributes().value(QLatin1String("name")) == use.program) {
                ourProgram = true;
                // The old entry is replaced by one with the count raised: "4" becomes 5, and a
                // missing or unreadable count reads as 0 and becomes 1.
                writeApplication(out, use, in.attributes().value(QLatin1String("count")).toInt() + 1);
                // Reads past the matching end tag, which the loop therefore never sees; the depth
                // is lowered here in its place.
                in.skipCurrentElement();
                --depth;
                continue;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The programs end without this one among them, so its entry goes in just before the
            // closing tag, which is copied below.
            if (inOurs && isBookmarkElement(in, "applications") && !ourProgram) {
                writeApplication(out, use, 1);
                ourProgram = true;
            }
            // Depth 2 is the end of the bookmark itself. If it held no list of programs, a whole
            // info block is added before it closes.
            if (inOurs && depth == 2) {
                if (!applications)
                    writeInfo(out, use);
                inOurs = false;
            }
            // The root is about to close and no bookmark matched, so the new one becomes its last
            // child.
            if (depth == 1 && !found)
                writeBookmark(out, href, use);
            --depth;
        }
        out.writeCurrentToken(in);
    }
    // Malformed input shows only once the loop has stopped, when part of the result is already
    // written; that part is dropped.
    if (in.hasError())
        return std::nullopt;
    return result;
}
} // namespace

void offerToDesktopRecent(const QString& listPath, const DesktopUse& use)
{
    QFile file(listPath);
    QByteArray old;
    // A missing file leaves the old bytes empty, which makes listWithUse start a new list.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return;
        old = file.readAll();
        // readAll reports no failure itself and may return only part of the bytes; without this
        // check a cut-off or empty read could pass for the whole list.
        if (file.error() != QFileDevice::NoError)
            return;
        file.close();
    }
    const std::optional<QByteArray> list = listWithUse(old, use);
    if (!list)
        return;
    SafeFileWriter writer(localPath(listPath));
    writer.write(list->constData(), static_cast<std::size_t>(list->size()));
    writer.commit();
}
