#include "csv/RowIndex.h"

#include "base/TabrixError.h"
#include "csv/CsvDocument.h"
#include "CsvParseCases.h"
#include "CsvTestSupport.h"
#include "text/Transcoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;
using csvtest::parseCases;
using csvtest::Rows;

namespace {

Rows parsed(std::string_view bytes, char delimiter = ';')
{
    TCSVDocument doc;
    doc.Delimiter = delimiter;
    MemoryInputStream in{std::string(bytes)};
    doc.LoadFromStream(in);
    return csvtest::rowsOf(doc);
}

std::vector<std::uint64_t> startsOf(const RowIndex& index)
{
    std::vector<std::uint64_t> starts;
    for (std::size_t r = 0; r < index.rowCount(); ++r)
        starts.push_back(index.rowStart(r));
    return starts;
}

// The index cuts the text where the parser does: each row's bytes, parsed
// alone, give that row, and the counts agree.
void expectRowsOfParser(const std::string& text, const RowIndex& index, const Rows& rows)
{
    ASSERT_EQ(index.rowCount(), rows.size());
    std::size_t widest = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        widest = std::max(widest, rows[r].size());
        ASSERT_LT(index.rowStart(r), index.rowEnd(r));
        if (r > 0) {
            EXPECT_EQ(index.rowStart(r), index.rowEnd(r - 1));
        }
        const Rows alone = parsed(std::string_view(text).substr(index.rowStart(r), index.rowEnd(r) - index.rowStart(r)));
        EXPECT_EQ(alone, rows[r].empty() ? Rows{} : Rows{rows[r]});
    }
    if (!rows.empty()) {
        EXPECT_EQ(index.rowStart(0), 0u);
        EXPECT_EQ(index.rowEnd(rows.size() - 1), text.size());
    }
    EXPECT_EQ(index.colCount(), static_cast<int>(widest));
}

TEST(RowIndex, EdgeCasesCutAtEveryByte)
{
    for (const auto& c : parseCases) {
        for (std::size_t cut = 0; cut < std::max<std::size_t>(c.input.size(), 1); ++cut) {
            SCOPED_TRACE(testing::PrintToString(c.input) + " cut at " + std::to_string(cut));
            const RowIndex index =
                RowIndex::build(c.input, ';', WorkProgress::unwatched(), static_cast<std::int64_t>(cut));
            expectRowsOfParser(c.input, index, c.rows);
        }
    }
}

TEST(RowIndex, RandomTextsCutAtEveryByte)
{
    std::mt19937 random(20270103);
    const std::string alphabet = "ab;;\"\"\r\n\0 \xFF"s;
    for (int round = 0; round < 300; ++round) {
        std::string input(random() % 60, ' ');
        for (char& ch : input)
            ch = alphabet[random() % alphabet.size()];
        const Rows rows = parsed(input);
        for (std::size_t cut = 0; cut < std::max<std::size_t>(input.size(), 1); ++cut) {
            SCOPED_TRACE(testing::PrintToString(input) + " cut at " + std::to_string(cut));
            const RowIndex index =
                RowIndex::build(input, ';', WorkProgress::unwatched(), static_cast<std::int64_t>(cut));
            expectRowsOfParser(input, index, rows);
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// Thousands of rows on either side of cuts that fall in a quoted field, in
// a doubled quote, in a CR LF and at a row start: the first core reads on
// past the cut and hands over to the second's rows, and the widest row may
// stand before the hand-over, right after it or far beyond it.
TEST(RowIndex, CutsInQuotedFieldsHandOverToTheSecondCore)
{
    std::string text;
    std::vector<std::size_t> cuts;
    for (int r = 0; r < 30000; ++r) {
        if (r % 5000 == 17) {
            text += "\"a long\r\nquoted \"\"field\";x\r\n";
            const std::size_t at = text.size();
            cuts.insert(cuts.end(), {at - 27, at - 22, at - 14, at - 13, at - 1, at});
        } else {
            text += r == 12000 || r == 29990 ? "1;2;3;4;5;6;7\r\n" : r == 5018 ? "a;b;c;d;e\r\n" : "plain;row\r\n";
        }
    }
    const Rows rows = parsed(text);
    const RowIndex whole = RowIndex::build(text, ';', WorkProgress::unwatched(), NoCut);
    expectRowsOfParser(text, whole, rows);
    EXPECT_EQ(whole.colCount(), 7);
    for (std::size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const RowIndex index = RowIndex::build(text, ';', WorkProgress::unwatched(), static_cast<std::int64_t>(cut));
        EXPECT_EQ(startsOf(index), startsOf(whole));
        EXPECT_EQ(index.colCount(), whole.colCount());
    }
    // Without the far wide rows, the widest is the one just after a hand-over.
    std::string narrower = text;
    for (std::size_t at; (at = narrower.find("1;2;3;4;5;6;7")) != std::string::npos;)
        narrower.replace(at, 13, "plain;row");
    for (std::size_t cut : cuts) {
        SCOPED_TRACE("narrower, cut at " + std::to_string(cut));
        const RowIndex index =
            RowIndex::build(narrower, ';', WorkProgress::unwatched(), static_cast<std::int64_t>(cut));
        EXPECT_EQ(index.colCount(), 5);
    }
}

// An open quote runs to the end: the second core's rows are all given up.
TEST(RowIndex, AQuoteLeftOpenBeforeTheCutHoldsEveryLaterLine)
{
    std::string text = "a;\"open\r\n";
    for (int r = 0; r < 10000; ++r)
        text += "x;y;z\r\n";
    const RowIndex index = RowIndex::build(text, ';', WorkProgress::unwatched(), static_cast<std::int64_t>(text.size() / 2));
    EXPECT_EQ(index.rowCount(), 1u);
    EXPECT_EQ(index.colCount(), 2);
}

TEST(RowIndex, ALargeTextIsCutByItsSize)
{
    const std::string row = "\"quoted;\r\nfield\";plain;\"x\"\"y\"\r\n";
    std::string text;
    while (text.size() < static_cast<std::size_t>(RowIndex::SplitBytes) + 100)
        text += row;
    const RowIndex bySize = RowIndex::build(text, ';');
    const RowIndex whole = RowIndex::build(text, ';', WorkProgress::unwatched(), NoCut);
    EXPECT_EQ(startsOf(bySize), startsOf(whole));
    EXPECT_EQ(whole.rowCount(), text.size() / row.size());
    EXPECT_EQ(bySize.colCount(), 3);
}

// The check of UTF-8 made in the same pass agrees with one over the whole
// text, wherever the cut falls within a sequence.
TEST(RowIndex, TellsWhetherTheTextIsUtf8AtEveryCut)
{
    const std::string texts[] = {
        "a;\xC3\xA4\r\n\xE2\x82\xAC;\xF0\x9F\x98\x80\r\nend"s,
        "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"s,
        "ok;\xC3\r\n"s,           // a sequence cut off by a line break
        "\x80;continuation first"s, // a byte that begins no sequence
        "\xE2\x82;\xAC"s,
        "\xF0\x9F\x98"s, // a sequence that the text ends within
    };
    for (const std::string& text : texts) {
        Utf8Check whole;
        whole.feed(text);
        const bool expected = whole.finish();
        for (std::size_t cut = 0; cut < text.size(); ++cut) {
            SCOPED_TRACE(testing::PrintToString(text) + " cut at " + std::to_string(cut));
            bool utf8 = !expected;
            RowIndex::build(text, ';', WorkProgress::unwatched(), static_cast<std::int64_t>(cut), &utf8);
            EXPECT_EQ(utf8, expected);
        }
    }
}

// A text that arrives as it is read: every byte not yet landed reads as
// something else, which would change the rows or the width if the index
// looked at it; the index lands each byte once and reads only what landed.
class ArrivingText {
public:
    ArrivingText(const std::string& text, char unlanded) : text_(text), bytes_(text.size(), unlanded) {}

    RowIndex build(std::int64_t cut, bool* utf8 = nullptr)
    {
        return RowIndex::build(bytes_, ';', WorkProgress::unwatched(), cut, utf8,
                               [this](std::size_t from, std::size_t to) {
                                   std::copy(text_.begin() + static_cast<std::ptrdiff_t>(from),
                                             text_.begin() + static_cast<std::ptrdiff_t>(to), bytes_.begin() + static_cast<std::ptrdiff_t>(from));
                                   std::lock_guard hold(lock_);
                                   landed_.emplace_back(from, to);
                               });
    }

    // The ranges landed, in order, cover the text once.
    void expectLandedOnce()
    {
        std::sort(landed_.begin(), landed_.end());
        std::size_t covered = 0;
        for (const auto& [from, to] : landed_) {
            EXPECT_EQ(from, covered);
            EXPECT_LT(from, to);
            covered = to;
        }
        EXPECT_EQ(covered, text_.size());
    }

private:
    const std::string& text_;
    std::string bytes_;
    std::mutex lock_;
    std::vector<std::pair<std::size_t, std::size_t>> landed_;
};

TEST(RowIndex, AnArrivingTextIsReadOnlyWhereItHasLandedAtEveryCut)
{
    std::vector<std::string> texts;
    for (const auto& c : parseCases)
        texts.push_back(c.input);
    // A row with no cells at the cut, whose width only its first byte tells.
    texts.insert(texts.end(), {"\n\n\n\n\n\n"s, "\r\n\r\n\r\n"s, "a;b\n\n\"q\nq\";c\r\n\xC3\xA4\n"s});
    for (const std::string& text : texts) {
        const std::size_t cuts = std::max<std::size_t>(text.size(), 1);
        for (std::size_t cut = 0; cut < cuts; ++cut) {
            for (const char unlanded : {'x', '\n', '"', '\x80'}) {
                SCOPED_TRACE(testing::PrintToString(text) + " cut at " + std::to_string(cut) + ", unlanded " +
                             testing::PrintToString(unlanded));
                bool utf8Expected = false, utf8 = true;
                const RowIndex whole =
                    RowIndex::build(text, ';', WorkProgress::unwatched(), static_cast<std::int64_t>(cut), &utf8Expected);
                ArrivingText arriving(text, unlanded);
                const RowIndex index = arriving.build(static_cast<std::int64_t>(cut), &utf8);
                EXPECT_EQ(startsOf(index), startsOf(whole));
                EXPECT_EQ(index.colCount(), whole.colCount());
                EXPECT_EQ(utf8, utf8Expected);
                if (!text.empty())
                    arriving.expectLandedOnce();
                if (testing::Test::HasFailure())
                    return;
            }
        }
    }
}

// A large text lands a few megabytes at a time on both cores; a row begins
// at the end of every step, so each step looks at a byte beyond it.
TEST(RowIndex, ALargeArrivingTextLandsAheadOfEachStep)
{
    const std::string blankLines(static_cast<std::size_t>(RowIndex::SplitBytes) * 2 + 3, '\n');
    ArrivingText arriving(blankLines, 'x');
    const RowIndex index = arriving.build(CutBySize);
    // Rows without cells at the end of the text are none: here, all of them.
    EXPECT_EQ(index.rowCount(), 0u);
    EXPECT_EQ(index.colCount(), 0);
    arriving.expectLandedOnce();
}

TEST(RowIndex, ACancelStopsTheScan)
{
    const std::string text(std::size_t{1} << 24, 'a');
    WorkProgress progress;
    progress.requestCancel();
    EXPECT_THROW(RowIndex::build(text, ';', progress), WorkCancelled);
}

} // namespace
