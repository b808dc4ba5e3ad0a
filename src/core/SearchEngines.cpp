/*
 * Keeps search engines as text lines of the form name|address and builds search URLs from them.
 * The list is read and written whole; menu entries come from its lines, and engineUrl() finds the
 * address that searchUrl() completes. No state is kept between calls.
 */
#include "SearchEngines.h"

#include "ByteStream.h"
#include "SafeFileWriter.h"
#include "TabrixError.h"
#include "TextCodec.h"
#include "TextLines.h"

#include <QFile>

namespace {
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
} // namespace

QStringList defaultEngineList()
{
    return {
        QStringLiteral("Google|http://www.google.com/search?q="),
        QString(),
        QStringLiteral("Bing|http://www.bing.com/search?q="),
        QStringLiteral("Yahoo|search.yahoo.com/search?p="),
    };
}

QStringList readEngineList(const QString& path)
{
    FileInputStream file(localPath(path));
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A read may give fewer bytes than asked for, so the loop continues until the buffer is
        // full; zero bytes before that raises an error.
        std::size_t n = file.read(bytes.data() + done, bytes.size() - done);
        if (n == 0)
            throw TabrixError::streamRead();
        done += n;
    }
    return splitTextLines(decodeText(bytes));
}

void writeEngineList(const QString& path, const QStringList& lines)
{
    SafeFileWriter file(localPath(path));
    for (const QString& line : lines) {
        file.write(encodeText(line));
        file.write("\r\n");
    }
    file.commit();
}

std::vector<EngineMenuEntry> engineMenuEntries(const QStringList& lines)
{
    std::vector<EngineMenuEntry> entries;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int lineNumber = static_cast<int>(i) + 1;
        // Other lines give no entry but still count: "A|x", "note", "B|y" yield line numbers 1 and
        // 3.
        if (qsizetype bar = line.indexOf(QLatin1Char('|')); bar >= 0)
            entries.push_back({false, line.left(bar), lineNumber});
        else if (line.isEmpty())
            entries.push_back({true, QString(), lineNumber});
    }
    return entries;
}

std::optional<QString> engineUrl(const QStringList& lines, const QString& name)
{
    // Every line contains the empty string, so an empty name would match them all.
    if (name.isEmpty())
        return std::nullopt;
    std::optional<QString> url;
    for (const QString& line : lines) {
        // A later match replaces an earlier one. Without a bar indexOf() gives -1, so mid(0) takes
        // the whole line.
        if (line.contains(name))
            url = line.mid(line.indexOf(QLatin1Char('|')) + 1);
    }
    if (!url)
        return std::nullopt;
    // Blanks around the address, left by editing the list by hand, would
    // otherwise hide its scheme.
    QString address = url->trimmed();
    if (!address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        address.prepend(QLatin1String("http://"));
    return address;
}

QUrl searchUrl(const QString& engineUrl, const QString& text)
{
    // Encoding keeps the text one query value: "a&b" becomes "a%26b".
    return QUrl(engineUrl + QString::fromLatin1(QUrl::toPercentEncoding(text)));
}
