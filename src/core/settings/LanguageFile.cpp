/*
 * Turns language names into file names and back by exchanging spaces and underscores, and builds
 * the interface texts from one such file. A name is first screened for characters that could lead
 * out of the language folder or cut the path short; one that fails gives an empty path, which the
 * reader answers with the English texts.
 */
#include "settings/LanguageFile.h"

#include "settings/IniFile.h"
#include "text/TextCodec.h"

#include <QDir>
#include <QFile>

#include <algorithm>

bool isPlainLanguageName(const QString& name)
{
    // A name like ".." passes: without a slash, the added suffix makes it the ordinary file name
    // "...lng".
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'/' || u < 0x20 || (u >= 0x7F && u <= 0x9F);
    });
}

QString languageFilePath(const QString& programFolder, const QString& name)
{
    if (!isPlainLanguageName(name))
        return QString();
    return programFolder + QLatin1String("lang/") + languageFileName(name);
}

QString languageFileName(const QString& name)
{
    QString fileName = name;
    fileName.replace(QLatin1Char(' '), QLatin1Char('_'));
    return fileName + QLatin1String(".lng");
}

InterfaceTexts readLanguageFile(const QString& path)
{
    if (path.isEmpty())
        return InterfaceTexts();
    IniFile file(QFile::encodeName(path).toStdString());
    InterfaceTexts texts;
    // Relies on the enumerators running from 0 without gaps and on TextKeyCount being taken from
    // the last one.
    for (int i = 0; i < TextKeyCount; ++i) {
        auto key = static_cast<TextKey>(i);
        // Each value is decoded on its own, so one in Windows-1252 does not change how the others
        // are read.
        texts.set(key, decodeText(file.readString("Language", textKeyName(key), englishText(key))));
    }
    return texts;
}

QString languageName(const QString& fileName)
{
    QString name = fileName;
    name.remove(QLatin1String(".lng"), Qt::CaseSensitive);
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    return name;
}

QStringList listLanguages(const QString& folder)
{
    // Hidden files too, so that the name pattern alone decides (an empty
    // language name has the file ".lng"). Sorted by the names' characters as
    // they are: independent of the locale and of the file system's order.
    QStringList fileNames = QDir(folder).entryList(
        {QStringLiteral("*.lng")}, QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::NoSort);
    // Sorting happens before the names are converted, and the order can differ: "AB.lng" precedes
    // "A_b.lng", though "A b" would precede "AB".
    std::sort(fileNames.begin(), fileNames.end());
    QStringList names;
    names.reserve(fileNames.size());
    for (const QString& fileName : fileNames)
        names.append(languageName(fileName));
    return names;
}
