/*
 * Loads, saves and interprets a list of search engines kept as lines of the form name|address.
 * Reading splits raw bytes into lines within limits on count and length, and decodes them only
 * when all are gathered. Saving goes through SafeFileWriter, which puts the new list in place at
 * commit(). The remaining functions work on the lines in memory, from menu entries to an engine's
 * address and the finished search URL.
 */
#include "online/SearchEngines.h"

#include "base/TabrixError.h"
#include "files/ByteStream.h"
#include "files/LocalPath.h"
#include "files/SafeFileWriter.h"
#include "text/TextCodec.h"

#include <string>
#include <utility>
#include <vector>

namespace {
// A line cut inside a UTF-8 character would make the whole file read as
// Windows-1252; its first bytes go too.
void dropIncompleteCharacter(std::string& line)
{
    // Steps back over the trailing continuation bytes to the one before them. For a line ending in
    // E2 82, that is E2, which announces three bytes where only two are present, so both go; E2 82
    // AC would stay.
    std::size_t start = line.size();
    while (start > 0 && line.size() - start < 4 && (static_cast<unsigned char>(line[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return;
    const auto lead = static_cast<unsigned char>(line[start - 1]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (line.size() - (start - 1) < length)
        line.resize(start - 1);
}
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

QStringList readEngineList(const QString& path, bool* cut)
{
    FileInputStream file(localPath(path));
    std::vector<std::string> lines;
    std::string line;
    bool lineStarted = false;
    bool lineCut = false;
    bool afterCr = false;
    bool anythingCut = false;
    const auto endLine = [&] {
        if (lineCut)
            dropIncompleteCharacter(line);
        lines.push_back(std::move(line));
        line.clear();
        lineStarted = false;
        lineCut = false;
    };
    const auto full = [&] { return lines.size() == static_cast<std::size_t>(MaxEngineLines); };
    std::vector<char> block(64 * 1024);
    // A full list alone does not end the reading: only a further byte shows that something was
    // cut.
    while (!(full() && anythingCut)) {
        const std::size_t n = file.read(block.data(), block.size());
        if (n == 0)
            break;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = block[i];
            // CR LF is one break.
            if (std::exchange(afterCr, false) && c == '\n')
                continue;
            // Comes after the LF check, so the second half of the last allowed line's CR LF does
            // not count as cut content.
            if (full()) {
                anythingCut = true;
                break;
            }
            if (c == '\r' || c == '\n') {
                endLine();
                afterCr = c == '\r';
            } else if (line.size() < MaxEngineLineBytes) {
                line += c;
                lineStarted = true;
            } else {
                lineCut = anythingCut = true;
            }
        }
    }
    // A break at the very end starts no further line.
    if (lineStarted)
        endLine();
    if (cut)
        *cut = anythingCut;
    if (lines.empty())
        return {};
    std::string joined;
    for (const std::string& each : lines) {
        joined += each;
        joined += '\n';
    }
    // Without this, the split would yield an extra empty line at the end.
    joined.pop_back();
    return decodeText(joined).split(QLatin1Char('\n'));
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
        // Counts skipped lines too: "A|x", "", "note", "B|y" gives entries numbered 1, 2 and 4.
        const int lineNumber = static_cast<int>(i) + 1;
        if (qsizetype bar = line.indexOf(QLatin1Char('|')); bar >= 0)
            entries.push_back({false, line.left(bar), lineNumber});
        else if (line.isEmpty())
            entries.push_back({true, QString(), lineNumber});
    }
    return entries;
}

std::optional<QString> engineUrl(const QStringList& lines, const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    std::optional<QString> url;
    for (const QString& line : lines) {
        // A later match replaces an earlier one. Without a bar, indexOf gives -1, so mid(0) takes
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
    // Encoding keeps the text from being read as URL syntax: "a&b c" becomes "a%26b%20c".
    return QUrl(engineUrl + QString::fromLatin1(QUrl::toPercentEncoding(text)));
}
