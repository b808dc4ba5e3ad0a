#include "export/PrintLayout.h"

#include "table/CellTable.h"

#include <algorithm>

namespace {
// The table starts this many screen pixels below the top of the printable page.
constexpr int TopOffset = 20;
// A cell's frame ends this many screen pixels before its column's right edge.
constexpr int RightGap = 3;
// Rows lie one grid line apart.
constexpr int RowPitch = CellTable::RowHeight + 1;

RowSpan below(const RowSpan& row) { return {row.top + RowPitch, row.bottom + RowPitch}; }
} // namespace

RowSpan headingSpan() { return {0, CellTable::RowHeight}; }

std::vector<ColumnExtent> columnExtents(const std::vector<int>& widths)
{
    // Each column starts one grid line after the previous one ends.
    std::vector<ColumnExtent> extents;
    extents.reserve(widths.size());
    int left = 0;
    for (int width : widths) {
        extents.push_back({left, left + width});
        left += width + 1;
    }
    return extents;
}

int printScale(int printerDpi, int screenPpi) { return std::max(1, printerDpi / screenPpi); }

DeviceRect cellRect(const ColumnExtent& column, const RowSpan& row, int sx, int sy)
{
    return {column.left * sx, (row.top + TopOffset) * sy, (column.right - RightGap) * sx,
            (row.bottom + TopOffset) * sy};
}

int columnsOnPage(const std::vector<ColumnExtent>& extents, int sx, int pageWidth)
{
    auto beyond = std::find_if(extents.begin(), extents.end(),
                               [&](const ColumnExtent& e) { return e.left * sx >= pageWidth; });
    return static_cast<int>(beyond - extents.begin());
}

PageBreaker::PageBreaker(int pageHeight, int sy) : pageHeight_(pageHeight), sy_(sy), last_(headingSpan()) {}

// The frame's bottom line is drawn on the device pixel at the scaled bottom
// edge, which must lie on the page.
bool PageBreaker::fits(const RowSpan& span) const { return (span.bottom + TopOffset) * sy_ < pageHeight_; }

PageBreaker::Placement PageBreaker::next()
{
    Placement placement{below(last_), false};
    // Directly below the heading a new page would place the row just the
    // same, so only a row further down moves on.
    if (!fits(placement.span) && last_ != headingSpan()) {
        placement.span = below(headingSpan());
        placement.newPage = true;
    }
    last_ = placement.span;
    return placement;
}
