// What every name a download may be written under must be, checked from the
// outside: the bytes the system sees, not the guard's own reasoning.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringView>

#include <cstdlib>

inline void requireSafeDownloadName(const QString& name, QStringView programFileName)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.startsWith(u'.'))
        std::abort();
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'/' || u < 0x20 || (u >= 0x7F && u <= 0x9F))
            std::abort();
    }
    // The system ends a name at a NUL and splits it at "/": the encoded
    // name must be the whole name, one part, inside the folder.
    const QByteArray bytes = QFile::encodeName(name);
    if (bytes.contains('\0') || bytes.contains('/'))
        std::abort();
    const QString path = QDir::cleanPath(QStringLiteral("/folder/") + name);
    if (!path.startsWith(u"/folder/") || path.indexOf(u'/', 8) >= 0)
        std::abort();
    for (QStringView reserved : {programFileName, QStringView(u"settings.cfg"), QStringView(u"search.egs"),
                                 QStringView(u"lang"), QStringView(u"qt.conf")}) {
        if (name.compare(reserved, Qt::CaseInsensitive) == 0)
            std::abort();
    }
}
