#pragma once

#include "files/ByteStream.h"
#include "text/DocumentEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Checks bytes that arrive piece by piece for being UTF-8 as a whole; a
// sequence may be split between pieces.
class Utf8Check {
public:
    void feed(std::string_view bytes);
    // True when every byte fed so far, with nothing left over, is UTF-8.
    bool finish();
    bool valid() const { return valid_; }

private:
    bool valid_ = true;
    std::string carry_; // the start of a sequence cut off by a piece's end
};

// Turns a transcoded encoding's file bytes (after the mark) into the UTF-8
// that the document stores, piece by piece. A unit that is no character (an
// unpaired surrogate, a byte left over at the end) becomes U+FFFD.
class ToUtf8Decoder {
public:
    explicit ToUtf8Decoder(const DocumentEncoding& encoding);
    void decode(std::string_view bytes, std::string& out);
    void finish(std::string& out);
    // Some bytes could not be read and were replaced.
    bool replaced() const { return replaced_; }

private:
    void decodeUtf16(std::string_view bytes, std::string& out);
    void decodeUtf32(std::string_view bytes, std::string& out);

    int unitSize_;
    bool bigEndian_;
    std::string carry_;          // a unit cut off by a piece's end
    char32_t highSurrogate_ = 0; // waiting for its low half
    std::unique_ptr<QStringDecoder> legacy_;
    bool replaced_ = false;
    std::vector<char> scratch_;
};

// Writes the document's stored bytes as the file's encoding: the mark first,
// then the bytes as they are, or encoded from UTF-8 for a transcoded
// encoding. Sits between the CSV writer and the file, so the writer knows
// nothing of encodings. finish() writes what a split sequence left over.
class EncodedOutputStream : public OutputStream {
public:
    EncodedOutputStream(OutputStream& out, const DocumentEncoding& encoding);
    void write(const char* data, std::size_t count) override;
    void finish();

private:
    void writeUnicode(std::string_view utf8);

    OutputStream& out_;
    bool passThrough_;
    int unitSize_ = 0; // 2 or 4 for UTF-16 and UTF-32
    bool bigEndian_ = false;
    std::string carry_; // a UTF-8 sequence cut off by a piece's end
    std::vector<char> buffer_;
    std::unique_ptr<QStringDecoder> fromUtf8_;
    std::unique_ptr<QStringEncoder> legacy_;
};
