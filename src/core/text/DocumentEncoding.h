#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text encoding of an open document, chosen once when the file is opened
// and kept with its table: how the stored bytes read as text, how typed text
// is stored, and how the file's bytes relate to the stored ones.
//
// UTF-8 and single-byte files are stored as they are, so an untouched cell
// goes back byte for byte. UTF-16, UTF-32 and the multi-byte legacy
// encodings (whose second bytes can equal a delimiter) are transcoded to
// UTF-8 when opened and back when saved.
//
// A byte-order mark is a property of the file, not text: it is set aside
// before parsing and written again on save.
class DocumentEncoding {
public:
    // UTF-8 without a mark, a new table's encoding.
    DocumentEncoding();
    // Nothing for a name that Qt cannot convert.
    static std::optional<DocumentEncoding> byName(std::string_view name, bool byteOrderMark = false);
    static DocumentEncoding windows1252();

    // The name as the encoding menus list it ("UTF-8", "windows-1252").
    const std::string& name() const;
    bool byteOrderMark() const { return mark_; }
    // Only the Unicode encodings have a mark; the others ignore the wish.
    DocumentEncoding withByteOrderMark(bool mark) const;
    bool hasMarkForm() const;
    // The mark as the file holds it; empty without one.
    std::string_view markBytes() const;
    // "UTF-16LE BOM", "windows-1252": for the status bar.
    QString label() const;

    bool isUtf8() const;
    // The stored bytes are UTF-8 made from the file's bytes, and are encoded
    // back when saved.
    bool transcoded() const;
    // One byte per character: stored as the file has it.
    bool singleByte() const;
    // 2 for UTF-16, 4 for UTF-32, else 0; and their byte order.
    int unitBytes() const;
    bool bigEndian() const;

    // The stored bytes as text. Every byte shows as some character.
    QString decode(std::string_view stored) const;
    // How the text is stored in this document; nothing when the encoding
    // cannot hold one of its characters.
    std::optional<std::string> encode(const QString& text) const;

    bool operator==(const DocumentEncoding& other) const;

    struct Codec;

private:
    DocumentEncoding(std::shared_ptr<const Codec> codec, bool mark) : codec_(std::move(codec)), mark_(mark) {}

    std::shared_ptr<const Codec> codec_;
    bool mark_ = false;
};

// The encodings a user chooses from, in the order the menus list them.
const std::vector<std::string>& offeredEncodings();

// What the first bytes of a file tell: a byte-order mark decides; without
// one, bytes with NUL in every other byte are UTF-16 of that order, but only
// when the file's length is even and the head decodes without error, so that
// an untouched save never writes other bytes; else bytes that are valid UTF-8
// are UTF-8 and anything else Windows-1252, each stored as the file has it.
// `markLength` counts the mark's bytes at the start.
struct RecognisedEncoding {
    DocumentEncoding encoding;
    std::size_t markLength = 0;
    // Told from the head alone (`head` is not the whole file): the rest has
    // to be valid UTF-8, or decode as UTF-16 without error, else the file is
    // Windows-1252 after all.
    bool provisional = false;
};
RecognisedEncoding recogniseEncoding(std::string_view head, std::uint64_t fileSize);
// The mark of a chosen encoding, when the head starts with it.
RecognisedEncoding withMarkOf(const DocumentEncoding& chosen, std::string_view head);
