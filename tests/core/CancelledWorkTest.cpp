/*
 * Checks that a cancel request ends file writing, CSV reading and sorting with WorkCancelled,
 * leaving the old data in place. The writers share one call signature, so a single loop runs them
 * all over an existing file, first with a progress object that is already cancelled, then with a
 * fresh one that lets the work finish. Reading and sorting are likewise cancelled first and then
 * let through.
 */
#include "csv/CsvLoading.h"
#include "csv/CsvSaving.h"
#include "export/XlsExport.h"
#include "export/XlsxExport.h"
#include "export/XmlExport.h"
#include "ExportSample.h"
#include "table/GridSort.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
struct FileWork {
    const char* name;
    std::function<void(const CellTable&, const std::string&, WorkProgress&)> write;
};

class CancelledWorkTest : public testing::Test {
protected:
    std::string file(const char* name) const { return dir.filePath(name).toStdString(); }
    std::vector<std::string> folderEntries() const
    {
        return testfiles::folderEntries(dir.path().toStdString());
    }

    // Calls on one thread share this object, and the cancel is requested before the work starts.
    // Work that should finish needs a WorkProgress of its own.
    static WorkProgress& cancelled()
    {
        static thread_local WorkProgress progress;
        progress.requestCancel();
        return progress;
    }

    // GoogleTest builds a new fixture for each test, so a test starts with an empty folder.
    QTemporaryDir dir;
};

TEST_F(CancelledWorkTest, WriterStoppedOnRequestLeavesTheOldFileAndNoOther)
{
    const FileWork works[] = {
        {"save",
         [](const CellTable& t, const std::string& p, WorkProgress& w) { saveCsvTable(t, ';', p, w); }},
        {"xml", [](const CellTable& t, const std::string& p,
                   WorkProgress& w) { ExportXml(t, p, ExportSampleDate, w); }},
        {"xls", [](const CellTable& t, const std::string& p, WorkProgress& w) { ExportXls(t, p, w); }},
        {"xlsx", [](const CellTable& t, const std::string& p, WorkProgress& w) { ExportXlsx(t, p, w); }},
        {"html", [](const CellTable& t, const std::string& p,
                    WorkProgress& w) { ExportHtml(t, p, ExportSampleColours, ExportSampleFileName, w); }},
    };
    for (const FileWork& work : works) {
        SCOPED_TRACE(work.name);
        testfiles::writeBytes(file("old"), "old bytes");
        EXPECT_THROW(work.write(makeExportSample(), file("old"), cancelled()), WorkCancelled);
        EXPECT_EQ(testfiles::readBytes(file("old")), "old bytes");
        // A temporary file left behind would show up as a second entry.
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"old"});

        // Not stopped, the same work writes, reporting up to its last step.
        WorkProgress progress;
        work.write(makeExportSample(), file("old"), progress);
        EXPECT_NE(testfiles::readBytes(file("old")), "old bytes");
        EXPECT_GT(progress.total(), 0u);
        // A writer with a total of 8 ends with done() at 7, whereas the read below ends with both
        // equal.
        EXPECT_EQ(progress.done() + 1, progress.total());
    }
}

TEST_F(CancelledWorkTest, ReadingAndSortingStopOnRequestAndTouchNoTable)
{
    testfiles::writeBytes(file("in.csv"), "b,1\r\na,2\r\n");
    EXPECT_THROW(readCsvFile(file("in.csv"), ',', cancelled()), WorkCancelled);

    WorkProgress progress;
    CsvFileRows rows = readCsvFile(file("in.csv"), ',', progress);
    // Two rows of five bytes each, CR LF included.
    EXPECT_EQ(progress.total(), 10u);
    EXPECT_EQ(progress.done(), 10u);
    CellTable table;
    showCsvRows(table, std::move(rows));
    EXPECT_THROW(sortedRowOrder(table, 0, cancelled()), WorkCancelled);
    EXPECT_EQ(table.cell(0, 0), "b");

    // Only computes the order, so "b" is still first; applyRowOrder then moves whole rows, which
    // the "2" beside "a" confirms.
    std::vector<int> order = sortedRowOrder(table, 0);
    EXPECT_EQ(table.cell(0, 0), "b");
    applyRowOrder(table, order);
    EXPECT_EQ(table.cell(0, 0), "a");
    EXPECT_EQ(table.cell(1, 0), "2");
}
} // namespace
