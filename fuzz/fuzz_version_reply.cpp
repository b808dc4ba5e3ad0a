// Arbitrary bytes as the version server's reply. Whatever it offers must be
// a file name that lands in the program folder.
#include "VersionReply.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (QStringView own : {ProgramVersion, QStringView(u"0,0"), QStringView(u"99,9")}) {
        auto offer = newerVersion(reply, own);
        if (!offer)
            continue;
        const QString& name = offer->fileName;
        if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\'))
            std::abort();
    }
    return 0;
}
