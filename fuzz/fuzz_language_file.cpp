// Arbitrary bytes as a language file.
#include "settings/LanguageFile.h"

#include <QString>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

// The reader takes a path, so each input passes through a file; the result is dropped, and only a
// crash or hang is a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The process id keeps parallel fuzzing processes off each other's file.
    static const std::string path = "/tmp/tabrix-fuzz-lang-" + std::to_string(::getpid()) + ".lng";
    {
        // Leaving this scope closes the stream, which flushes the bytes before they are read.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    InterfaceTexts texts = readLanguageFile(QString::fromStdString(path));
    (void)texts;
    std::remove(path.c_str());
    return 0;
}
