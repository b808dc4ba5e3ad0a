// Writes the benchmark's CSV file: a header line and then data rows of ten
// comma-separated columns, about 100 bytes a row, with a fixed seed so that
// every run measures the same bytes. The mix is what real exports hold:
// numbers, words, empty fields, and quoted fields with commas, doubled
// quotes and line breaks. Every field is quoted only where it must be and
// lines end in CR LF, so a faithful open and save gives the file back byte
// for byte.
//
//   gen_data <out.csv> [rows]      rows defaults to 1,000,000 (about 100 MB)
//
// Beside the file, <out.csv>.expect records the counts and a hash of the cells.

#include "BenchData.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Columns = 10;

const std::array<const char*, 40> words = {
    "alpha",  "bravo",   "charlie", "delta",  "echo",     "foxtrot", "golf",    "hotel",
    "india",  "juliet",  "kilo",    "lima",   "mike",     "november", "oscar",  "papa",
    "quebec", "romeo",   "sierra",  "tango",  "uniform",  "victor",  "whiskey", "xray",
    "yankee", "zulu",    "north",   "south",  "east",     "west",    "café",    "Zürich",
    "straße", "invoice", "order",   "paid",   "pending",  "shipped", "returned", "open"};

class Rows {
public:
    explicit Rows(std::FILE* out) : out_(out) {}

    void row(const std::vector<std::string>& cells)
    {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                line_ += ',';
            field(cells[c]);
            hash_.add(cells[c]);
            expect_.cellBytes += static_cast<std::int64_t>(cells[c].size());
        }
        line_ += "\r\n";
        ++expect_.rows;
        if (line_.size() > (1 << 20))
            flush();
    }

    BenchExpectation finish()
    {
        flush();
        expect_.cols = Columns;
        expect_.hash = hash_.value();
        return expect_;
    }

private:
    void field(const std::string& text)
    {
        if (text.find_first_of(",\"\r\n") == std::string::npos) {
            line_ += text;
            return;
        }
        line_ += '"';
        for (char c : text) {
            line_ += c;
            if (c == '"')
                line_ += '"';
        }
        line_ += '"';
    }

    void flush()
    {
        if (std::fwrite(line_.data(), 1, line_.size(), out_) != line_.size()) {
            std::perror("gen_data: write");
            std::exit(1);
        }
        line_.clear();
    }

    std::FILE* out_;
    std::string line_;
    CellHash hash_;
    BenchExpectation expect_;
};

class Generator {
public:
    std::vector<std::string> row(std::int64_t id)
    {
        std::vector<std::string> cells;
        cells.push_back(std::to_string(id));
        cells.push_back(std::to_string(static_cast<long>(below(1100000)) - 100000));
        cells.push_back(std::to_string(below(100000)) + "." + twoDigits(below(100)));
        cells.push_back(word());
        cells.push_back(phrase());
        cells.push_back(chance(50) ? "" : code());
        cells.push_back("20" + twoDigits(below(30)) + "-" + twoDigits(1 + below(12)) + "-" +
                        twoDigits(1 + below(28)));
        cells.push_back(chance(10) ? word() + " said \"" + word() + "\" twice" : word());
        cells.push_back(note());
        cells.push_back(chance(30) ? "" : word() + "." + word() + "@example.com");
        return cells;
    }

private:
    std::uint64_t below(std::uint64_t n) { return random_() % n; }
    bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }
    std::string word() { return words[below(words.size())]; }
    static std::string twoDigits(std::uint64_t n)
    {
        char digits[3] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10), 0};
        return digits;
    }
    std::string code()
    {
        std::string c = "AA-";
        c[0] = static_cast<char>('A' + below(26));
        c[1] = static_cast<char>('A' + below(26));
        return c + std::to_string(1000 + below(9000));
    }
    std::string phrase()
    {
        std::string p = word();
        for (auto n = 1 + below(3); n > 0; --n)
            p += (chance(5) ? ", " : " ") + word();
        return p;
    }
    std::string note()
    {
        if (chance(3))
            return word() + " " + word() + "\r\n" + word() + " " + word();
        if (chance(20))
            return "";
        return phrase();
    }

    std::mt19937_64 random_{20240611};
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: gen_data <out.csv> [rows]\n");
        return 2;
    }
    std::string path = argv[1];
    std::int64_t rows = argc == 3 ? std::atoll(argv[2]) : 1000000;
    if (rows < 1) {
        std::fprintf(stderr, "gen_data: rows must be at least 1\n");
        return 2;
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::perror(path.c_str());
        return 1;
    }
    Rows writer(out);
    writer.row({"id", "amount", "price", "category", "title", "code", "date", "comment", "note", "email"});
    Generator generator;
    for (std::int64_t id = 1; id < rows; ++id)
        writer.row(generator.row(id));
    BenchExpectation expect = writer.finish();
    if (std::fclose(out) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    writeExpectation(path, expect);
    return 0;
}
