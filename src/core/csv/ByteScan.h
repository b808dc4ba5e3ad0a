#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Looks for a few byte values a machine word at a time: the reader and the
// writer of delimited text both scan long runs of bytes that hold none of
// them, and a byte-by-byte loop would be their slowest part.
namespace bytescan {

using Word = std::uint64_t;

// The byte in every position of a word.
constexpr Word spread(char c) { return 0x0101010101010101ULL * static_cast<unsigned char>(c); }

inline Word load(const char* p)
{
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The high bit of every byte of `w` that equals the byte spread in
// `pattern`, and of no other byte (exact, so no borrow marks a neighbour).
inline Word matches(Word w, Word pattern)
{
    constexpr Word Low = 0x7F7F7F7F7F7F7F7FULL;
    Word x = w ^ pattern;
    return ~(((x & Low) + Low) | x | Low);
}

// The position in memory of the first byte marked by matches().
inline int firstMarked(Word marks)
{
    if constexpr (std::endian::native == std::endian::little)
        return std::countr_zero(marks) / 8;
    else
        return std::countl_zero(marks) / 8;
}

// How many bytes matches() marked. A multiply adds the marks up in the top
// byte, where a popcount without the instruction would be a library call.
inline int markedCount(Word marks) { return static_cast<int>(((marks >> 7) * 0x0101010101010101ULL) >> 56); }

} // namespace bytescan
