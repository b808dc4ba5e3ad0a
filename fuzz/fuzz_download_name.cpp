// Arbitrary bytes as the file name line of a reply that offers a newer
// version: every name the download may then be written under (its own and
// the numbered ones taken when that is taken) is safe to write.
#include "DownloadNameOracle.h"
#include "online/VersionReply.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the executable's name, the rest is the line.
    const QStringView programFileName = data[0] % 2 ? QStringView(u"tabrix") : QStringView(u"Tabrix.bin");
    const QString line =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QString reply = QStringLiteral("99,9\r\nv\r\n") + line + QStringLiteral("\r\nhttp://d.example/x");
    const auto offer = newerVersion(reply, ProgramVersion, programFileName);
    if (!offer)
        return 0;
    for (int n : {0, 1, 2, 999})
        requireSafeDownloadName(numberedFileName(offer->fileName, n), programFileName);
    return 0;
}
