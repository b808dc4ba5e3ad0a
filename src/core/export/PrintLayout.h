#pragma once

#include <vector>

// Where the printed table's frames lie. The table is laid out in screen
// pixels, as the grid shows it, and scaled to the printer's device pixels by
// whole factors, so a printed cell keeps the grid's proportions.

// A column's left and right edge in screen pixels from the table's left
// edge; neighbouring columns are one pixel (the grid line) apart.
struct ColumnExtent {
    int left = 0;
    int right = 0;
    bool operator==(const ColumnExtent&) const = default;
};

// A printed row's top and bottom edge in screen pixels from the top of the
// table on its page.
struct RowSpan {
    int top = 0;
    int bottom = 0;
    bool operator==(const RowSpan&) const = default;
};

// A frame in printer device pixels.
struct DeviceRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const DeviceRect&) const = default;
};

// Row 0, repeated at the top of every page.
RowSpan headingSpan();

// One extent per width, in order.
std::vector<ColumnExtent> columnExtents(const std::vector<int>& widths);

// Device pixels per screen pixel: the whole part of the printer's
// resolution over the screen's. Never below 1, so a printer coarser than the
// screen still prints every frame apart (at screen size) instead of drawing
// the whole table onto one point.
int printScale(int printerDpi, int screenPpi);

// The frame of a cell: 20 screen pixels below the top of the printable page,
// ending 3 pixels before its column's right edge.
DeviceRect cellRect(const ColumnExtent& column, const RowSpan& row, int sx, int sy);

// How many of the columns start inside a printable width of `pageWidth`
// device pixels; the rest are cut off.
int columnsOnPage(const std::vector<ColumnExtent>& extents, int sx, int pageWidth);

// Places the rows after the heading one below the other and says where a
// new page, headed by row 0 again, begins. A row that does not fit even
// directly below the heading is placed there all the same, cut off by the
// page, so a page too small for the heading and one row gives one page per
// row instead of endless empty pages.
class PageBreaker {
public:
    // `pageHeight`: the printable height in device pixels.
    PageBreaker(int pageHeight, int sy);

    struct Placement {
        RowSpan span;
        bool newPage = false; // the row opens a new page below the repeated heading
    };
    Placement next();

private:
    bool fits(const RowSpan& span) const;

    int pageHeight_;
    int sy_;
    RowSpan last_;
};
