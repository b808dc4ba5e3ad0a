#pragma once

#include "export/PrintLayout.h"
#include "table/CellTable.h"

#include <QColor>
#include <QFont>
#include <QPainter>

#include <vector>

class QPrinter;

// One print job of a cell table: begins the document on construction, draws
// rows of framed cells where the layout puts them, and ends the document on
// finish(). A job left without finish() (an error on the way) is ended by
// the destructor with what was drawn.
class GridPrinter {
public:
    // `font`: the print font at its printed point size; rows are drawn bold,
    // row 0 also underlined. Throws a TabrixError when the printer cannot
    // begin the document.
    GridPrinter(QPrinter& printer, const CellTable& table, const QFont& font, const QColor& textColor,
                std::vector<ColumnExtent> extents, int sx, int sy);
    GridPrinter(const GridPrinter&) = delete;
    GridPrinter& operator=(const GridPrinter&) = delete;

    // Draws row `row` of the table at `span`, each shown column on the page
    // as a frame with the cell's text broken into lines inside it and cut
    // off at its edges.
    void drawRow(int row, const RowSpan& span);
    // Moves on to a new page; throws a TabrixError when the printer refuses.
    void newPage();
    void finish();

private:
    QPrinter& printer_;
    const CellTable& table_;
    std::vector<ColumnExtent> extents_;
    int sx_;
    int sy_;
    int columnsOnPage_;
    QFont headingFont_;
    QFont bodyFont_;
    QColor textColor_;
    QPainter painter_;
};
