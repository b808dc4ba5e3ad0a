/*
 * Unpacks a zip archive held in memory and turns its first worksheet into a map of cells.
 * readSheet drives the work: unzip walks the central directory and passes deflated entries through
 * inflateRaw, then the sheet's XML is streamed and cellAt turns references into map keys. The text
 * gathered for a cell goes through decodeEscapes once the cell closes. A failed check throws, so
 * no partial result is returned.
 */
#include "XlsxReader.h"

#include "TestFiles.h"

#include <QString>
#include <QXmlStreamReader>

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace xlsxreader {
namespace {
// Reads a little-endian number of up to four bytes, starting at the highest one: the bytes 50 4b
// 05 06 give 0x06054b50. The bounds check makes a truncated archive throw instead of reading past
// the string.
std::uint32_t le(const std::string& bytes, std::size_t at, int size)
{
    if (at + static_cast<std::size_t>(size) > bytes.size())
        throw std::runtime_error("zip: a record runs past the end");
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::string inflateRaw(const std::string& data, std::size_t size)
{
    std::string out(size, '\0');
    z_stream stream{};
    // Negative window bits select raw deflate, as zip entries hold it; with positive ones zlib
    // would expect its own header and reject the data.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw std::runtime_error("zlib: no inflater");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    // The buffer has exactly the promised size, so a longer stream cannot reach its end and a
    // shorter one leaves total_out below it. inflateEnd comes before the throw so that zlib's
    // state is released on that path too.
    const bool whole = result == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    if (!whole)
        throw std::runtime_error("zip: an entry does not inflate to its size");
    return out;
}

bool isHex(QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); }

// "B3" as (row 2, column 1).
std::pair<int, int> cellAt(const QString& reference)
{
    int col = 0;
    qsizetype i = 0;
    // Letters count in base 26 with A as 1, not 0: "AB12" gives 1, then 1 * 26 + 2 = 28, so column
    // 27 from 0, and row 11.
    while (i < reference.size() && reference[i] >= u'A' && reference[i] <= u'Z')
        col = col * 26 + (reference[i++].unicode() - u'A' + 1);
    bool ok = false;
    const int row = reference.mid(i).toInt(&ok);
    if (col == 0 || !ok)
        throw std::runtime_error("sheet: a cell reference " + reference.toStdString());
    return {row - 1, col - 1};
}
} // namespace

std::map<std::string, std::string> unzip(const std::string& zip)
{
    // The end of the central directory: its record is the last thing but a comment.
    std::size_t end = zip.size() < 22 ? std::string::npos : zip.size() - 22;
    // Searches backwards from the last place where the 22-byte record fits, which steps over a
    // trailing comment. The test for 0 keeps the unsigned position from wrapping.
    while (end != std::string::npos && le(zip, end, 4) != 0x06054b50)
        end = end == 0 ? std::string::npos : end - 1;
    if (end == std::string::npos)
        throw std::runtime_error("zip: no end of central directory");
    const std::uint32_t entries = le(zip, end + 10, 2);
    std::size_t at = le(zip, end + 16, 4);
    std::map<std::string, std::string> files;
    for (std::uint32_t e = 0; e < entries; ++e) {
        if (le(zip, at, 4) != 0x02014b50)
            throw std::runtime_error("zip: a central directory entry");
        const std::uint32_t method = le(zip, at + 10, 2);
        const std::uint32_t packed = le(zip, at + 20, 4);
        const std::uint32_t size = le(zip, at + 24, 4);
        const std::uint32_t nameLength = le(zip, at + 28, 2);
        const std::uint32_t extra = le(zip, at + 30, 2);
        const std::uint32_t comment = le(zip, at + 32, 2);
        const std::uint32_t local = le(zip, at + 42, 4);
        const std::string name = zip.substr(at + 46, nameLength);
        if (le(zip, local, 4) != 0x04034b50)
            throw std::runtime_error("zip: the local header of " + name);
        // The local header has name and extra lengths of its own, and its extra field may differ
        // from the central one, so both are read here.
        const std::size_t data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
        const std::string bytes = zip.substr(data, packed);
        if (method == 0)
            files[name] = bytes;
        else if (method == 8)
            files[name] = inflateRaw(bytes, size);
        else
            throw std::runtime_error("zip: method " + std::to_string(method) + " of " + name);
        if (crc32(0, reinterpret_cast<const Bytef*>(files[name].data()), static_cast<uInt>(size)) !=
            le(zip, at + 16, 4))
            throw std::runtime_error("zip: the checksum of " + name);
        at += 46 + nameLength + extra + comment;
    }
    return files;
}

std::string decodeEscapes(const std::string& text)
{
    const QString in = QString::fromUtf8(text);
    QString out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // "_x005F_x000D_" becomes "_x000D_": the first escape yields an underscore and reading
        // goes on at the x after it, so the rest is not taken for a second escape.
        if (in[i] == u'_' && i + 6 < in.size() && in[i + 1] == u'x' && isHex(in[i + 2]) && isHex(in[i + 3]) &&
            isHex(in[i + 4]) && isHex(in[i + 5]) && in[i + 6] == u'_') {
            out += QChar(static_cast<char16_t>(in.mid(i + 2, 4).toUInt(nullptr, 16)));
            i += 6;
        } else {
            out += in[i];
        }
    }
    const QByteArray utf8 = out.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

Cells readSheet(const std::string& path)
{
    const std::map<std::string, std::string> files = unzip(testfiles::readBytes(path));
    const auto sheet = files.find("xl/worksheets/sheet1.xml");
    if (sheet == files.end())
        throw std::runtime_error("no xl/worksheets/sheet1.xml in " + path);
    QXmlStreamReader xml(QByteArray::fromStdString(sheet->second));
    Cells cells;
    Cell* cell = nullptr;
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"c") {
            auto [it, added] =
                cells.emplace(cellAt(xml.attributes().value(QLatin1String("r")).toString()), Cell{});
            if (!added)
                throw std::runtime_error("sheet: a cell twice");
            it->second.type = xml.attributes().value(QLatin1String("t")).toString().toStdString();
            // A map's nodes do not move on insertion, so the pointer stays valid until the cell
            // ends. While it is null, t elements outside a cell are ignored.
            cell = &it->second;
            text.clear();
        } else if (xml.isStartElement() && xml.name() == u"t" && cell) {
            text += xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == u"c") {
            cell->text = decodeEscapes(text.toStdString());
            cell = nullptr;
        }
    }
    // atEnd is also true after a parse error, so without this check a broken sheet would pass as a
    // short one.
    if (xml.hasError())
        throw std::runtime_error("sheet: " + xml.errorString().toStdString());
    return cells;
}

} // namespace xlsxreader
