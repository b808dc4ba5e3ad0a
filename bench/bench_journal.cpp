// What the recovery journal costs and how fast it recovers, on the
// generator's table (1,000,000 rows by 10 columns by default), at the core
// (the document without a window):
//
//   bench_journal <data.csv> [journal folder]   the folder defaults to a new one in the temporary folder
//
// - a cell edit, a paste of 10,000 cells, a sort and a Replace All, each timed
//   with the journal off and on, on the window's thread (the writer thread
//   writes beside it), the best of several runs; goal: at most 5 % more.
//   At the core, and for the cell edit and the paste also as the user makes
//   them, through the main window (on Qt's offscreen platform) with its
//   grid's update, where a core step of a microsecond is not all they cost;
// - the journal's bytes per cell edit beyond the texts; goal: under 1 KB;
// - recovery of 10,000 journalled steps (edits, a sort, a Replace All):
//   opening the file and replaying them; goal: within 3 s.
//
// Each run checks what it computed: the journal's records, and the table
// recovered against the one the steps made.

#include "BenchChecks.h"
#include "BenchForm.h"

#include "document/JournalFolder.h"
#include "document/JournalReplay.h"
#include "document/TableDocument.h"
#include "table/FindCells.h"
#include "table/GridSort.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>

#include "StringGrid.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {
constexpr int Runs = 5;
constexpr int Edits = 10000;
constexpr int SortColumn = 4;

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A digest of every text, the counts and the label row.
std::uint64_t tableSum(const CellTable& table)
{
    std::uint64_t sum = 1469598103934665603ull;
    auto mix = [&](std::string_view bytes) {
        for (unsigned char c : bytes)
            sum = (sum ^ c) * 1099511628211ull;
        sum = (sum ^ 0xFF) * 1099511628211ull;
    };
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.colCount(); ++c)
            mix(table.cell(c, r));
    mix(std::to_string(table.colCount()) + "x" + std::to_string(table.rowCount()) + "/" +
        std::to_string(table.fixedRows()));
    return sum;
}

struct Commands {
    TableDocument& document;

    void edit(int i)
    {
        document.history().setCell(i % 10, 1 + (i * 7919) % (document.table().rowCount() - 1),
                                   "edit " + std::to_string(i));
    }
    void paste()
    {
        CellBlock block;
        for (int r = 0; r < 1000; ++r) {
            block.appendRow();
            for (int c = 0; c < 10; ++c)
                block.appendCell("pasted " + std::to_string(r) + "," + std::to_string(c));
        }
        document.history().pasteBlock(0, 100, std::move(block));
    }
    void sort()
    {
        const SortRequest request{SortColumn, {}};
        CellTable& table = document.table();
        document.history().reorderRows(table.fixedRows(), sortedRowOrder(table, SortColumn, request.options),
                                       TableCommand::Sort, request);
    }
    void replaceAll()
    {
        CellTable& table = document.table();
        const ReplaceRequest request{QStringLiteral("e"), {}, QStringLiteral("E"),
                                     {0, table.fixedRows(), table.colCount() - 1, table.rowCount() - 1}};
        CellPattern pattern(request.text, request.options, table.encoding());
        document.history().changeCells(TableCommand::ReplaceAll,
                                       replaceInArea(table, pattern, request.replacement, request.area),
                                       replacingRule(pattern, request.replacement), request);
    }
};

// The best time of `command` with the journal off and on (`turn` switches
// it), each run undone.
void compare(TableDocument& document, const std::function<void(bool)>& turn, const std::string& name,
             const std::function<void()>& command, int times = 1)
{
    double best[2] = {1e9, 1e9};
    for (int run = 0; run < Runs; ++run) {
        for (int on = 0; on < 2; ++on) {
            turn(on != 0);
            // The digest of the file, read once after an open or save, is not
            // the command's cost.
            document.journal().flush();
            const std::uint64_t before = document.history().nextSerial();
            best[on] = std::min(best[on], seconds([&] {
                                    for (int i = 0; i < times; ++i)
                                        command();
                                }) / times);
            check(document.history().nextSerial() == before + static_cast<std::uint64_t>(times),
                  name + " made no step");
            document.journal().flush();
            if (on) {
                const JournalContents contents = readJournal(readAll(document.journal().fileName()));
                check(contents.entries.size() == static_cast<std::size_t>(times), name + ": journal records");
            }
            for (int i = 0; i < times; ++i)
                document.history().undo();
        }
    }
    const double more = (best[1] - best[0]) / best[0] * 100.0;
    figure(name + ", journal off", best[0] * 1e6, "us", "", true);
    figure(name + ", journal on", best[1] * 1e6, "us", "", true);
    figure(name + ", journalling's cost", more, "%", "goal <= 5 %", more <= 5.0);
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_journal <data.csv> [journal folder]\n");
        return 2;
    }
    const QString data = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir temporary;
    const std::string folder = argc > 2 ? std::string(argv[2]) : temporary.path().toStdString() + "/state";
    std::printf("journal folder: %s\n", folder.c_str());

    TableDocument document;
    check(document.open(data), "the file did not open");
    check(document.table().rowCount() > 1000, "too few rows");
    Commands commands{document};

    const auto turn = [&](bool on) { document.setJournalFolder(on ? folder : std::string()); };
    int edit = 0;
    // No more than the history keeps, so that undo takes every one back.
    compare(document, turn, "core: cell edit", [&] { commands.edit(edit++); }, TableHistory::MaxSteps);
    compare(document, turn, "core: paste of 10,000 cells", [&] { commands.paste(); });
    compare(document, turn, "core: sort by column 4", [&] { commands.sort(); });
    compare(document, turn, "core: Replace All e -> E", [&] { commands.replaceAll(); });

    // The same through the window: its setting turns the journal off and on.
    {
        auto programFolder = useQuietProgramFolder();
        TForm1 form;
        showWithFile(form, data.toStdString(), readExpectation(data.toStdString()));
        form.document().history().clear();
        const auto turnSetting = [&](bool on) {
            if (form.RecoveryJournal1->isChecked() != on)
                form.RecoveryJournal1->trigger();
        };
        QAbstractItemModel* model = form.StringGrid1->model();
        int typed = 0;
        compare(form.document(), turnSetting, "window: cell edit", [&] {
            const int row = 1 + (typed * 7919) % (form.cellTable().rowCount() - 1);
            model->setData(model->index(row, typed % 10), QStringLiteral("typed %1").arg(typed), Qt::EditRole);
            form.document().history().finishTyping();
            ++typed;
            QApplication::processEvents();
        }, TableHistory::MaxSteps);
        QString block;
        for (int r = 0; r < 1000; ++r)
            for (int c = 0; c < 10; ++c)
                block += QStringLiteral("pasted %1,%2").arg(r).arg(c) + (c == 9 ? QStringLiteral("\r\n") : QStringLiteral("\t"));
        QGuiApplication::clipboard()->setText(block);
        compare(form.document(), turnSetting, "window: paste of 10,000 cells", [&] {
            form.cellTable().setCurrent(0, 100);
            form.Paste1->trigger();
            QApplication::processEvents();
        });
        setProgramFolderForTesting({});
    }

    // Size: a fresh journal of cell edits alone.
    document.setJournalFolder({});
    document.setJournalFolder(folder);
    std::size_t texts = 0;
    for (int i = 0; i < Edits; ++i) {
        const int col = i % 10;
        const int row = 1 + (i * 7919) % (document.table().rowCount() - 1);
        texts += document.table().cell(col, row).size();
        commands.edit(i);
        texts += document.table().cell(col, row).size();
    }
    document.journal().flush();
    const std::string journal = readAll(document.journal().fileName());
    const JournalContents contents = readJournal(journal);
    check(contents.entries.size() == Edits, "the edits' journal");
    const std::size_t base = std::string(journalHead()).size();
    const double perEdit = double(journal.size() - base - texts) / Edits;
    figure("journal bytes per cell edit beyond its texts", perEdit, "B", "goal < 1024 B", perEdit < 1024);

    // Recovery: 10,000 steps, a sort and a Replace All among the edits.
    document.history().undo(); // the history's steps so far do not count
    document.setJournalFolder({});
    check(document.open(data), "the file did not open again");
    document.setJournalFolder(folder);
    for (int i = 0; i < Edits - 2; ++i) {
        commands.edit(i);
        if (i == Edits / 3)
            commands.sort();
        if (i == 2 * Edits / 3)
            commands.replaceAll();
    }
    document.journal().flush();
    const std::uint64_t expected = tableSum(document.table());
    const std::string name = document.journal().fileName();
    // The journal as a crash leaves it: a copy, as the document removes its own.
    const std::string left = folder + "/journal-1-0.tabrix";
    {
        std::ofstream(left, std::ios::binary) << readAll(name);
    }
    document.setJournalFolder({});
    std::vector<LeftJournal> journals = leftJournals(folder);
    check(journals.size() == 1, "the journal left is not offered");
    check(journals[0].contents().entries.size() == Edits, "the journal's steps");
    TableDocument recovered;
    const JournalBase& b = *journals[0].contents().base;
    const double open = seconds([&] {
        check(recovered.open(QString::fromStdString(b.file.path), journalOpenChoices(b)), "reopen");
    });
    const double replay = seconds([&] { recovered.recover(journals[0]); });
    check(tableSum(recovered.table()) == expected, "the table recovered differs");
    figure("recovery: the open", open, "s", "", true);
    figure("recovery: the replay of 10,000 steps", replay, "s", "", true);
    figure("recovery of 10,000 steps, the open included", open + replay, "s", "goal <= 3 s", open + replay <= 3.0);
    return 0;
}
