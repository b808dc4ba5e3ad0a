#include "csv/CsvLoading.h"
#include "csv/SeparatorGuess.h"

#include <QDir>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

// The corpus in tests/fixtures/separators (make_corpus.py writes it): one
// folder per collection of real-world shapes, each file's true separator
// first in its name. What counts is what the user has after the plain open,
// or after one press on the bar that the guess shows beside it. A file of
// one column has none of the separators: the bar cannot mend a first line
// that splits it, but it must not offer to split one that opened whole.

namespace {

// The least share of each collection that has to end up right.
constexpr double RightShare = 0.97;

// "semicolon-budget.csv" is split by ';'; "one-names.txt" is one column.
std::optional<std::optional<char>> trueSeparator(const QString& fileName)
{
    static const std::map<QString, std::optional<char>> names = {
        {"comma", ','}, {"semicolon", ';'}, {"asterisk", '*'}, {"pipe", '|'},
        {"colon", ':'}, {"dollar", '$'},    {"tab", '\t'},     {"one", std::nullopt},
    };
    const auto found = names.find(fileName.section(QLatin1Char('-'), 0, 0));
    if (found == names.end())
        return std::nullopt;
    return found->second;
}

struct Tally {
    int files = 0;          // split by one of the separators
    int firstLineRight = 0; // of those, by the plain open alone
    int right = 0;          // by the plain open, then the bar's offer if any
    int oneColumn = 0;      // files of one column
    int oneColumnWhole = 0; // of those, opened as one column
    int falseOffers = 0;    // a bar over a file the plain open got right
    std::string misses;
};

std::string shown(char separator)
{
    return separator == '\t' ? std::string("tab") : std::string(1, separator);
}

class SeparatorCorpus : public testing::TestWithParam<const char*> {};

TEST_P(SeparatorCorpus, PlainOpenOrOnePressIsRightInEveryCollection)
{
    const QLocale locale{QString::fromLatin1(GetParam())};
    const QDir root(QStringLiteral(TABRIX_FIXTURES "/separators"));
    const QStringList collections = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_FALSE(collections.isEmpty());
    std::printf("%-14s %6s %11s %11s %12s %6s   (%s)\n", "collection", "files", "first line", "with offer",
                "one col whole", "false", GetParam());
    for (const QString& collection : collections) {
        Tally tally;
        const QDir folder(root.filePath(collection));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            const std::optional<std::optional<char>> truth = trueSeparator(name);
            ASSERT_TRUE(truth.has_value()) << name.toStdString() << " names no separator";
            const std::string path = folder.filePath(name).toStdString();
            const char opened = readLinesHead(path).delimiter;
            const SeparatorGuess guess = guessFileSeparator(path, {}, locale);
            const std::optional<char> offer = suggestedSeparator(guess, opened);
            // A file of one column is right when it opens as one.
            auto isRight = [&](char separator) {
                if (!*truth) {
                    const SeparatorScore& split = guess.scoreOf(separator);
                    return split.fields == 1 && split.usualRows == split.rows;
                }
                return separator == **truth;
            };
            const bool missed = *truth && !isRight(offer.value_or(opened));
            if (*truth) {
                ++tally.files;
                tally.firstLineRight += isRight(opened);
                tally.right += !missed;
            } else {
                ++tally.oneColumn;
                tally.oneColumnWhole += isRight(opened);
            }
            if (offer && isRight(opened))
                ++tally.falseOffers;
            if (missed || (offer && isRight(opened))) {
                tally.misses += "\n  " + name.toStdString() + ": opened " + shown(opened) + ", offered " +
                                (offer ? shown(*offer) : std::string("nothing"));
                for (const SeparatorScore& s : guess.scores)
                    tally.misses += " " + shown(s.separator) + "=" + std::to_string(s.score).substr(0, 5);
            }
        }
        ASSERT_GT(tally.files + tally.oneColumn, 0) << collection.toStdString();
        const double share = tally.files ? double(tally.right) / tally.files : 1.0;
        std::printf("%-14s %6d %10.1f%% %10.1f%% %6d of %3d %6d\n", collection.toStdString().c_str(),
                    tally.files, tally.files ? 100.0 * tally.firstLineRight / tally.files : 0.0,
                    100.0 * share, tally.oneColumnWhole, tally.oneColumn, tally.falseOffers);
        if (!tally.misses.empty())
            std::printf("%s\n", tally.misses.substr(1).c_str());
        SCOPED_TRACE(collection.toStdString() + tally.misses);
        EXPECT_GE(share, RightShare);
        // A bar over a file that opened right costs the user more than a
        // bar that is missing.
        EXPECT_EQ(tally.falseOffers, 0);
    }
}

// Numbers read as the user's locale reads them: a decimal point at home, a
// decimal comma in German.
INSTANTIATE_TEST_SUITE_P(Locales, SeparatorCorpus, testing::Values("en_US", "de_DE"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, 2);
                         });

} // namespace
