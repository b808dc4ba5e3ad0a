#pragma once

#include "BenchChecks.h"
#include "BenchData.h"

#include "table/CellTable.h"
#include "text/TextCodec.h"

#include <QCollator>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// Checks of a sort of the generator's table below its label row, whose
// column 0 counts the data rows from 1 in the file's order.

inline std::uint64_t rowHash(const CellTable& table, int row)
{
    CellHash hash;
    for (int c = 0; c < table.colCount(); ++c)
        hash.add(table.cell(c, row));
    return hash.value();
}

// Order-free: the same rows in any order give the same sum.
inline std::uint64_t rowsHashSum(const CellTable& table)
{
    std::uint64_t sum = 0;
    for (int r = 0; r < table.rowCount(); ++r)
        sum += rowHash(table, r);
    return sum;
}

// Column 0 holds each data row's number (the label row holds "id"), so the
// file's order can be restored between runs.
inline void restoreFileOrder(CellTable& table)
{
    std::vector<int> order(static_cast<std::size_t>(table.rowCount() - 1));
    for (int r = 1; r < table.rowCount(); ++r)
        order[static_cast<std::size_t>(std::stoi(std::string(table.cell(0, r)))) - 1] = r;
    table.reorderRows(1, order);
}

// The rows are in the default locale's order without regard to case, equal
// texts in the file's order, and they are the rows that the sum was made of.
inline void checkSorted(const CellTable& table, int column, std::uint64_t hashSum)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    check(table.cell(0, 0) == "id", "the label row moved");
    QString previous = decodeText(table.cell(column, 1));
    for (int r = 2; r < table.rowCount(); ++r) {
        QString text = decodeText(table.cell(column, r));
        int c = collator.compare(previous, text);
        check(c <= 0, "rows " + std::to_string(r - 1) + " and " + std::to_string(r) + " are out of order");
        if (c == 0)
            check(std::stoi(std::string(table.cell(0, r - 1))) < std::stoi(std::string(table.cell(0, r))),
                  "equal texts changed their order at row " + std::to_string(r));
        previous = text;
    }
    check(rowsHashSum(table) == hashSum, "the sort changed the rows' contents");
}
