#pragma once

#include "BenchChecks.h"
#include "BenchData.h"
#include "csv/CsvLoading.h"
#include "ProgramFolder.h"
#include "Unit1.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

// A program folder of its own for the window under measurement, so no
// settings of the machine apply and the start-up version check stays off.
inline std::unique_ptr<QTemporaryDir> useQuietProgramFolder()
{
    auto folder = std::make_unique<QTemporaryDir>();
    check(folder->isValid(), "no temporary folder");
    QFile settings(folder->filePath(QStringLiteral("settings.cfg")));
    check(settings.open(QIODevice::WriteOnly) && settings.write("[Settings]\r\nUpdateCheck=0\r\n") > 0,
          "cannot write settings.cfg");
    settings.close();
    setProgramFolderForTesting(folder->path());
    return folder;
}

// Shows the window at the size its paint figures are taken at, drawn once.
inline void showAtBenchSize(TForm1& form)
{
    form.resize(1280, 900);
    form.show();
    QApplication::processEvents();
}

// Shows the window and reads the benchmark file into its table, as a user
// would have it open; the table must hold the whole file.
inline CellTable& showWithFile(TForm1& form, const std::string& path, const BenchExpectation& expect)
{
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    CellTable& table = form.cellTable();
    loadCsvTable(table, path, ',');
    QApplication::processEvents();
    check(table.rowCount() == expect.rows && table.colCount() == expect.cols, "the table was not read whole");
    return table;
}
