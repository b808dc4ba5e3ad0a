#include "document/RecoveryJournal.h"

#include "TestFiles.h"
#include "document/JournalFolder.h"
#include "document/JournalReplay.h"
#include "document/TableDocument.h"
#include "files/LocalPath.h"
#include "table/FindCells.h"
#include "table/GridSort.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a user could see or save of a table: counts, label row, focus and
// every stored text, hidden ones included.
struct Snapshot {
    int cols = 0;
    int rows = 0;
    int fixed = 0;
    GridCoord current;
    GridRect selection;
    std::vector<std::vector<std::string>> cells;
    std::string encoding;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const CellTable& table)
{
    Snapshot s{table.colCount(), table.rowCount(), table.fixedRows(), table.current(), table.selection(), {},
               table.encoding().name()};
    for (int r = 0; r < table.rows().rowCount(); ++r) {
        s.cells.emplace_back();
        for (int c = 0; c < table.rows().cellCount(r); ++c)
            s.cells.back().emplace_back(table.cell(c, r));
        // Empty texts at a row's end are no text at all.
        while (!s.cells.back().empty() && s.cells.back().back().empty())
            s.cells.back().pop_back();
    }
    while (!s.cells.empty() && s.cells.back().empty())
        s.cells.pop_back();
    return s;
}

void PrintTo(const Snapshot& s, std::ostream* out)
{
    *out << s.cols << "x" << s.rows << " fixed " << s.fixed << " at " << s.current.col << "," << s.current.row
         << "\n";
    for (const auto& row : s.cells) {
        for (const auto& cell : row)
            *out << "[" << cell << "]";
        *out << "\n";
    }
}

std::string someText(std::mt19937& random)
{
    // Any byte a cell can hold: NUL, delimiters, line breaks, bytes of no encoding.
    static const std::vector<std::string> pieces = {"a", "b", "Q", "\xc3\xa4", std::string(1, '\0'), ",", "\"",
                                                    "\r\n", "\xff", "42", "7", " "};
    std::string text;
    for (int n = static_cast<int>(random() % 4); n >= 0; --n)
        text += pieces[random() % pieces.size()];
    return text;
}

// One step of a session a user could make, chosen by `random`: every kind
// of command the history keeps, and undo and redo.
void userStep(TableDocument& document, std::mt19937& random)
{
    CellTable& table = document.table();
    TableHistory& history = document.history();
    auto pick = [&](int n) { return n <= 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int cols = table.colCount();
    const int rows = table.rowCount();
    const int fixed = table.fixedRows();
    const int col = pick(cols);
    const int row = fixed + pick(rows - fixed);
    table.setCurrent(col, row);
    table.setSelection({col, row, col, row});
    switch (pick(19)) {
    case 0:
    case 1:
    case 2:
        history.typing(col, row);
        table.setCell(col, row, someText(random));
        history.finishTyping();
        break;
    case 3:
        history.setCell(col, row, someText(random));
        break;
    case 4: {
        CellBlock block;
        for (int r = pick(3); r >= 0; --r) {
            block.appendRow();
            for (int c = pick(3); c >= 0; --c)
                block.appendCell(someText(random));
        }
        history.pasteBlock(col, row, std::move(block));
        break;
    }
    case 5: {
        const SortRequest request{col, SortOptions{pick(2) == 1, pick(2) == 1}};
        history.reorderRows(fixed, sortedRowOrder(table, col, request.options),
                            request.options.descending ? TableCommand::SortDescending : TableCommand::Sort,
                            request);
        break;
    }
    case 6: {
        const ReplaceRequest request{pick(2) ? QStringLiteral("a") : QStringLiteral("(\\d)"),
                                     SearchOptions{pick(2) == 1, false, pick(2) == 1},
                                     QStringLiteral("<\\1>"),
                                     {0, fixed, cols - 1, rows - 1}};
        CellPattern pattern(request.text, request.options, table.encoding());
        history.changeCells(TableCommand::ReplaceAll,
                            replaceInArea(table, pattern, request.replacement, request.area),
                            replacingRule(pattern, request.replacement), request);
        break;
    }
    case 7:
        history.insertRows(row, 1 + pick(2));
        break;
    case 8:
        history.deleteRows(row, 1 + pick(std::min(2, rows - row)));
        break;
    case 9:
        history.insertColumns(col, 1);
        break;
    case 10:
        history.deleteColumns(col, 1);
        break;
    case 11:
        history.setRowCount(rows + (pick(2) ? 1 : -1));
        break;
    case 12:
        history.setColCount(cols + (pick(2) ? 1 : -1));
        break;
    case 13:
        history.setLabelRow(fixed == 0 && rows > 1 ? 1 : 0);
        break;
    case 14:
        history.clearBlock({0, row, col, row});
        break;
    case 15: {
        // A paste into the rows a filter shows, past the table's end.
        const int lower = row + 2 + pick(2);
        const int right = col + pick(2);
        CellTexts after;
        after.add({col, row}, someText(random));
        after.add({right, lower}, someText(random));
        history.setCellsGrowing(TableCommand::Paste, after, std::max(cols, right + 1), std::max(rows, lower + 1));
        break;
    }
    case 16:
        // The rows a filter shows of a block, a hidden one between them.
        if (rows - fixed >= 4) {
            const int first = fixed + pick(rows - fixed - 3);
            history.deleteRowRuns({{first, 1}, {first + 2, 1 + pick(2)}});
        }
        break;
    case 17:
        history.undo();
        break;
    default:
        history.redo();
        break;
    }
}

const std::string FileBytes = "name,value,note\nb,2,x\na,10,y\nc,1,\n\"d,e\",3,a b\n";

// A document made again from a journal as the window does it: the file
// opened as it was read, or the untitled table, and the steps replayed.
ReplayOutcome recoverInto(TableDocument& document, const JournalContents& contents)
{
    const JournalBase& base = *contents.base;
    if (base.untitled())
        startUntitled(document, base);
    else if (!document.open(QString::fromStdString(base.file.path), journalOpenChoices(base)))
        throw std::runtime_error("cannot open the base");
    return replayJournal(document, contents.entries);
}

class RecoveryJournalTest : public testing::Test {
protected:
    std::string folder() const { return localPath(dir.path()) + "/state"; }
    std::string csvPath() const { return localPath(dir.path()) + "/table.csv"; }
    void SetUp() override { testfiles::writeBytes(csvPath(), FileBytes); }
    static std::string journalBytes(TableDocument& document)
    {
        document.journal().flush();
        return testfiles::readBytes(document.journal().fileName());
    }

    QTemporaryDir dir;
};
} // namespace

// Every step kind, undo and redo included, made again from the journal
// gives the table the history held, for a file and for an untitled table;
// each recovered step can be undone.
TEST_F(RecoveryJournalTest, ReplayMakesTheSameTableForAFileAndAnUntitledOne)
{
    for (bool untitled : {false, true}) {
        SCOPED_TRACE(untitled ? "untitled" : "file");
        TableDocument document;
        document.setJournalFolder(folder());
        if (untitled)
            document.clear();
        else
            ASSERT_TRUE(document.open(QString::fromStdString(csvPath())));
        std::mt19937 random(untitled ? 7 : 11);
        for (int i = 0; i < 300; ++i)
            userStep(document, random);
        const JournalContents contents = readJournal(journalBytes(document));
        ASSERT_TRUE(contents.base);
        EXPECT_EQ(contents.base->untitled(), untitled);
        EXPECT_EQ(contents.cutBytes, 0u);

        TableDocument recovered;
        const ReplayOutcome outcome = recoverInto(recovered, contents);
        EXPECT_TRUE(outcome.skipped.empty());
        EXPECT_EQ(snapshot(recovered.table()), snapshot(document.table()));
        EXPECT_TRUE(recovered.isModified());
        EXPECT_EQ(recovered.history().canUndo(), document.history().canUndo());
    }
}

// The journal is private to its owner, locked while its document lives, and
// goes with Save, New, Open and the document's end; a live document's
// journal is never offered.
TEST_F(RecoveryJournalTest, IsPrivateLockedAndRemovedBySaveNewOpenAndTheEnd)
{
    std::string name;
    {
        TableDocument document;
        document.setJournalFolder(folder());
        ASSERT_TRUE(document.open(QString::fromStdString(csvPath())));
        document.journal().flush();
        EXPECT_EQ(document.journal().fileName(), "") << "no file before the first step";

        auto edit = [&] {
            document.history().setCell(0, 1, "edited");
            document.history().setCell(0, 1, "again");
            document.journal().flush();
            name = document.journal().fileName();
            struct stat st {};
            EXPECT_EQ(::stat(name.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_TRUE(leftJournals(folder()).empty()) << "a live document's journal is offered";
        };
        edit();
        document.save();
        document.journal().flush();
        EXPECT_NE(::access(name.c_str(), F_OK), 0) << "Save left the journal";
        edit();
        document.clear();
        document.journal().flush();
        EXPECT_NE(::access(name.c_str(), F_OK), 0) << "New left the journal";
        edit();
        ASSERT_TRUE(document.open(QString::fromStdString(csvPath())));
        document.journal().flush();
        EXPECT_NE(::access(name.c_str(), F_OK), 0) << "Open left the journal";
        edit();
    }
    EXPECT_NE(::access(name.c_str(), F_OK), 0) << "the end left the journal";
    EXPECT_TRUE(testfiles::folderEntries(folder()).empty());
}

// Turned off, nothing is written; an undo past a save, which the journal
// holds no step for, is recovered from the whole table it writes instead.
TEST_F(RecoveryJournalTest, UndoPastASaveAndTheSettingOff)
{
    TableDocument document;
    document.setJournalFolder(folder());
    ASSERT_TRUE(document.open(QString::fromStdString(csvPath())));
    document.history().setCell(1, 1, "before the save");
    document.history().insertRows(2, 2);
    document.save();
    document.history().setCell(2, 1, "after");
    document.history().undo();
    document.history().undo();
    document.history().setCell(0, 3, "new");
    TableDocument recovered;
    recoverInto(recovered, readJournal(journalBytes(document)));
    EXPECT_EQ(snapshot(recovered.table()), snapshot(document.table()));
    recovered.history().undo();
    document.history().undo();
    EXPECT_EQ(snapshot(recovered.table()), snapshot(document.table()));

    document.setJournalFolder({});
    document.journal().flush();
    document.history().setCell(0, 1, "off");
    document.journal().flush();
    EXPECT_EQ(document.journal().fileName(), "");
    EXPECT_TRUE(testfiles::folderEntries(folder()).empty());
}

// A journal cut at any byte of its last record gives every step before it.
TEST_F(RecoveryJournalTest, AJournalCutAtEveryByteOfItsLastStepGivesTheStepsBefore)
{
    TableDocument document;
    document.setJournalFolder(folder());
    ASSERT_TRUE(document.open(QString::fromStdString(csvPath())));
    std::mt19937 random(3);
    // The table after each number of records.
    std::map<std::size_t, Snapshot> after{{0, snapshot(document.table())}};
    std::string bytes;
    while (after.size() < 40) {
        userStep(document, random);
        document.journal().flush();
        if (document.journal().fileName().empty())
            continue;
        bytes = testfiles::readBytes(document.journal().fileName());
        // A step that changed nothing (a sort of sorted rows) makes no record,
        // and the table after the last record is still the one kept for it.
        after.emplace(readJournal(bytes).entries.size(), snapshot(document.table()));
    }
    const std::size_t steps = readJournal(bytes).entries.size();
    // The last record starts where the journal of one record fewer ends.
    std::size_t lastStart = bytes.size();
    while (readJournal(std::string_view(bytes).substr(0, lastStart)).entries.size() == steps ||
           readJournal(std::string_view(bytes).substr(0, lastStart)).cutBytes != 0)
        --lastStart;
    for (std::size_t cut = lastStart; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        const JournalContents contents = readJournal(std::string_view(bytes).substr(0, cut));
        const std::size_t expected = cut == bytes.size() ? steps : steps - 1;
        ASSERT_EQ(contents.entries.size(), expected);
        EXPECT_EQ(contents.cutBytes, cut == bytes.size() ? 0 : cut - lastStart);
        TableDocument recovered;
        recoverInto(recovered, contents);
        EXPECT_EQ(snapshot(recovered.table()), after[expected]);
    }
    // A flipped byte inside the last record fails its checksum the same way.
    std::string flipped = bytes;
    flipped[bytes.size() - 2] ^= 0x20;
    EXPECT_EQ(readJournal(flipped).entries.size(), steps - 1);
}

// Onto a file that changed since: the other steps are made, a cell edit
// whose old text the cell no longer holds is left out and listed, and so
// are its undo and redo.
TEST_F(RecoveryJournalTest, ReplayOntoAChangedFileSkipsAndListsEditsThatNoLongerMatch)
{
    TableDocument document;
    document.setJournalFolder(folder());
    ASSERT_TRUE(document.open(QString::fromStdString(csvPath())));
    document.history().setCell(0, 1, "B");  // "b" -> "B": still "b" in the changed file
    document.history().setCell(1, 2, "11"); // "10" -> "11": the changed file holds "99"
    document.history().setCell(2, 3, "z");  // "" -> "z"
    document.history().undo();
    document.history().undo();
    document.history().redo();
    document.history().redo();
    const JournalContents contents = readJournal(journalBytes(document));
    EXPECT_TRUE(journalFileUnchanged(*contents.base));

    testfiles::writeBytes(csvPath(), "name,value,note\nb,2,x\na,99,y\nc,1,\n");
    EXPECT_FALSE(journalFileUnchanged(*contents.base));
    TableDocument recovered;
    const ReplayOutcome outcome = recoverInto(recovered, contents);
    ASSERT_EQ(outcome.skipped.size(), 1u);
    EXPECT_EQ(outcome.skipped[0], (GridCoord{1, 2}));
    EXPECT_EQ(recovered.table().cell(0, 1), "B");
    EXPECT_EQ(recovered.table().cell(1, 2), "99");
    EXPECT_EQ(recovered.table().cell(2, 3), "z");
    EXPECT_TRUE(recovered.isModified());
    // The two made again can be undone, in order; the skipped one is no step.
    recovered.history().undo();
    EXPECT_EQ(recovered.table().cell(2, 3), "");
    recovered.history().undo();
    EXPECT_EQ(recovered.table().cell(0, 1), "b");
    EXPECT_FALSE(recovered.history().canUndo());
}

// A journal left over is locked by whoever offers it, kept whole when put
// aside, and written on by the document that recovered it.
TEST_F(RecoveryJournalTest, ALeftJournalIsOfferedOnceKeptAsideOrTakenOver)
{
    // A document that never ended: its journal file is copied as it was.
    std::string left;
    Snapshot expected;
    {
        TableDocument document;
        document.setJournalFolder(folder());
        ASSERT_TRUE(document.open(QString::fromStdString(csvPath())));
        document.history().setCell(0, 1, "one");
        document.history().setCell(0, 2, "two");
        left = journalBytes(document);
        expected = snapshot(document.table());
    }
    const std::string name = folder() + "/journal-1-0.tabrix";
    testfiles::writeBytes(name, left + "\x10\x00\x00"); // and the start of a record cut off
    // One a crash left before it was named, and a file that is no journal.
    testfiles::writeBytes(folder() + "/.journal-2-0.tabrix", journalHead());
    testfiles::writeBytes(folder() + "/journal-3-0.tabrix", "no journal");
    std::vector<LeftJournal> journals = leftJournals(folder());
    ASSERT_EQ(journals.size(), 1u);
    EXPECT_TRUE(leftJournals(folder()).empty()) << "offered twice at once";
    EXPECT_EQ(journals[0].wholeBytes(), left.size());

    EXPECT_NE(::access((folder() + "/.journal-2-0.tabrix").c_str(), F_OK), 0);
    EXPECT_EQ(testfiles::readBytes(folder() + "/journal-3-0.tabrix"), "no journal");
    ASSERT_TRUE(journals[0].keepAside());
    journals.clear();
    EXPECT_TRUE(leftJournals(folder()).empty()) << "kept aside but offered again";
    EXPECT_EQ(testfiles::readBytes(folder() + "/journal-aside/journal-1-0.tabrix"), left + "\x10\x00\x00");

    testfiles::writeBytes(name, left + "\x10\x00\x00");
    journals = leftJournals(folder());
    ASSERT_EQ(journals.size(), 1u);
    TableDocument recovered;
    recovered.setJournalFolder(folder());
    ASSERT_TRUE(recovered.open(QString::fromStdString(csvPath()), journalOpenChoices(*journals[0].contents().base)));
    EXPECT_TRUE(recovered.recover(journals[0]).skipped.empty());
    EXPECT_EQ(snapshot(recovered.table()), expected);
    recovered.history().setCell(0, 3, "three");
    recovered.journal().flush();
    EXPECT_EQ(recovered.journal().fileName(), name);
    // What it holds now is the old steps, the cut bytes gone, and the new one.
    const JournalContents contents = readJournal(testfiles::readBytes(name));
    EXPECT_EQ(contents.entries.size(), 3u);
    EXPECT_EQ(contents.cutBytes, 0u);
    TableDocument again;
    recoverInto(again, contents);
    EXPECT_EQ(snapshot(again.table()), snapshot(recovered.table()));
}

// A forked editor killed at 50 random moments of a session of 1,000 steps:
// what is recovered is the table the history held at some step no older
// than the last one made a second before the kill.
TEST_F(RecoveryJournalTest, KilledAtRandomMomentsRecoversEveryStepOlderThanASecond)
{
    constexpr int Kills = 50;
    constexpr int Together = 5;
    constexpr int Steps = 1000;
    using Clock = std::chrono::steady_clock;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // An instrumented build runs its writer several times slower, beside as
    // many children as the machine has cores.
    constexpr auto Lag = std::chrono::seconds(2);
#else
    constexpr auto Lag = std::chrono::seconds(1);
#endif
    std::mt19937 moments(2027);
    for (int batch = 0; batch < Kills / Together; ++batch) {
        struct Child {
            pid_t pid;
            int pipe;
            unsigned seed;
            std::string folder;
            std::vector<Clock::time_point> made; // when each step was told
            Clock::time_point kill;
        };
        std::vector<Child> children;
        for (int k = 0; k < Together; ++k) {
            const unsigned seed = static_cast<unsigned>(batch * Together + k + 1);
            const std::string childFolder = folder() + "/" + std::to_string(seed);
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(fds[0]);
                TableDocument document;
                document.setJournalFolder(childFolder);
                if (!document.open(QString::fromStdString(csvPath())))
                    ::_exit(2);
                std::mt19937 random(seed);
                for (int i = 0; i < Steps; ++i) {
                    userStep(document, random);
                    const int done = i + 1;
                    if (::write(fds[1], &done, sizeof done) != sizeof done)
                        ::_exit(3);
                    ::usleep(2000);
                }
                for (;;)
                    ::pause();
            }
            ::close(fds[1]);
            children.push_back({pid, fds[0], seed, childFolder, {}, {}});
        }
        // Each is killed at its own moment within 3 seconds of its start,
        // while its steps are read as they come.
        const Clock::time_point start = Clock::now();
        for (Child& child : children)
            child.kill = start + std::chrono::milliseconds(moments() % 3000);
        for (std::size_t alive = children.size(); alive > 0;) {
            alive = 0;
            for (Child& child : children) {
                if (child.pid == 0)
                    continue;
                int done = 0;
                pollfd p{child.pipe, POLLIN, 0};
                while (::poll(&p, 1, 0) > 0 && ::read(child.pipe, &done, sizeof done) == sizeof done)
                    child.made.push_back(Clock::now());
                if (Clock::now() >= child.kill) {
                    ::kill(child.pid, SIGKILL);
                    child.kill = Clock::now();
                    ::waitpid(child.pid, nullptr, 0);
                    while (::read(child.pipe, &done, sizeof done) == sizeof done)
                        child.made.push_back(child.kill);
                    ::close(child.pipe);
                    child.pid = 0;
                } else {
                    ++alive;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        for (const Child& child : children) {
            SCOPED_TRACE("seed " + std::to_string(child.seed));
            // The step made last a second or more before the kill, and the last told.
            int least = 0;
            while (least < static_cast<int>(child.made.size()) &&
                   child.made[static_cast<std::size_t>(least)] <= child.kill - Lag)
                ++least;
            const int most = std::min(Steps, static_cast<int>(child.made.size()) + 1);
            // The same session again, with no journal, for the table after each step.
            TableDocument again;
            ASSERT_TRUE(again.open(QString::fromStdString(csvPath())));
            std::vector<Snapshot> tables{snapshot(again.table())};
            std::mt19937 random(child.seed);
            for (int i = 0; i < most; ++i) {
                userStep(again, random);
                tables.push_back(snapshot(again.table()));
            }
            std::vector<LeftJournal> journals = leftJournals(child.folder);
            ASSERT_LE(journals.size(), 1u);
            TableDocument recovered;
            if (journals.empty())
                ASSERT_TRUE(recovered.open(QString::fromStdString(csvPath())));
            else
                recoverInto(recovered, journals[0].contents());
            const Snapshot got = snapshot(recovered.table());
            bool found = false;
            for (int n = least; n <= most && !found; ++n)
                found = tables[static_cast<std::size_t>(n)] == got;
            EXPECT_TRUE(found) << "steps told " << child.made.size() << ", at least " << least
                               << " recovered; got " << testing::PrintToString(got);
        }
    }
}

// A change of encoding is journalled too: the steps after it are made on
// the converted cells, and those before it can no longer be undone.
TEST_F(RecoveryJournalTest, AChangeOfEncodingIsReplayedBetweenTheSteps)
{
    TableDocument document;
    document.setJournalFolder(folder());
    ASSERT_TRUE(document.open(QString::fromStdString(csvPath())));
    document.history().setCell(0, 1, "\xc3\xa9t\xc3\xa9");
    ASSERT_TRUE(document.convertTo(DocumentEncoding::windows1252()));
    document.history().setCell(1, 1, "\xe9");
    TableDocument recovered;
    recoverInto(recovered, readJournal(journalBytes(document)));
    EXPECT_EQ(recovered.encoding().name(), "windows-1252");
    EXPECT_EQ(recovered.table().cell(0, 1), "\xe9t\xe9");
    EXPECT_EQ(snapshot(recovered.table()), snapshot(document.table()));
    recovered.history().undo();
    EXPECT_FALSE(recovered.history().canUndo());
}
namespace {
// A sort by several keys is journalled as the order it gave, and replays as
// it was made, undone and made again.
TEST_F(RecoveryJournalTest, ASortBySeveralKeysReplaysAsItsOrder)
{
    for (int seed = 0; seed < 40; ++seed) {
        TableDocument document;
        document.setJournalFolder(folder());
        ASSERT_TRUE(document.open(QString::fromStdString(csvPath())));
        std::mt19937 random(seed);
        for (int i = 0; i < 5; ++i)
            userStep(document, random);
        CellTable& table = document.table();
        const std::vector<SortKey> keys = {{0, SortOptions{true, false}}, {1, SortOptions{false, true}}};
        document.history().reorderRows(table.fixedRows(), sortedRowOrder(table, keys), TableCommand::SortByColumns);
        document.history().undo();
        document.history().redo();
        const JournalContents contents = readJournal(journalBytes(document));
        TableDocument recovered;
        recoverInto(recovered, contents);
        ASSERT_EQ(snapshot(recovered.table()), snapshot(document.table())) << seed;
    }
}
} // namespace
