// Arbitrary bytes as the version server's reply: it never crashes the
// parser, and whatever it offers has a name that is safe to write.
#include "DownloadNameOracle.h"
#include "online/VersionReply.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (QStringView own : {ProgramVersion, QStringView(u"0,0"), QStringView(u"99,9")}) {
        if (auto offer = newerVersion(reply, own))
            requireSafeDownloadName(offer->fileName, ProgramFileName);
    }
    return 0;
}
