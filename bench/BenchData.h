#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

// What the generator knows about the file it wrote, so that a benchmark can
// prove that it read every cell right: the counts and a hash of all cells.
struct BenchExpectation {
    std::int64_t rows = 0;
    int cols = 0;
    std::int64_t cellBytes = 0;
    std::uint64_t hash = 0;
};

// FNV-1a over each cell's length and bytes, row by row.
class CellHash {
public:
    void add(std::string_view cell)
    {
        auto length = static_cast<std::uint32_t>(cell.size());
        for (int i = 0; i < 4; ++i)
            mix(static_cast<unsigned char>(length >> (8 * i)));
        for (char c : cell)
            mix(static_cast<unsigned char>(c));
    }
    std::uint64_t value() const { return hash_; }

private:
    void mix(unsigned char byte)
    {
        hash_ ^= byte;
        hash_ *= 0x100000001b3ULL;
    }
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

inline std::string expectationPath(const std::string& csvPath) { return csvPath + ".expect"; }

inline void writeExpectation(const std::string& csvPath, const BenchExpectation& e)
{
    std::ofstream out(expectationPath(csvPath));
    out << e.rows << ' ' << e.cols << ' ' << e.cellBytes << ' ' << e.hash << '\n';
    if (!out.flush())
        throw std::runtime_error("cannot write " + expectationPath(csvPath));
}

inline BenchExpectation readExpectation(const std::string& csvPath)
{
    std::ifstream in(expectationPath(csvPath));
    BenchExpectation e;
    if (!(in >> e.rows >> e.cols >> e.cellBytes >> e.hash))
        throw std::runtime_error("cannot read " + expectationPath(csvPath));
    return e;
}
