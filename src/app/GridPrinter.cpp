#include "GridPrinter.h"

#include "base/TabrixError.h"
#include "text/DisplayText.h"

#include <QFile>
#include <QPrinter>

namespace {
// The printer layer's wording: a file it prints to names the file.
TabrixError printerError(const QPrinter& printer)
{
    if (!printer.outputFileName().isEmpty())
        return TabrixError::unableToWrite(QFile::encodeName(printer.outputFileName()).toStdString());
    return TabrixError("Printer selected is not valid");
}

// Every line break of a cell (CR, LF or CR LF) breaks the printed line. A
// frame shows a few lines at most, so a huge cell prints its start.
QString printedText(std::string_view bytes, const DocumentEncoding& encoding)
{
    QString text = withEllipsis(boundedText(bytes, encoding));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
} // namespace

GridPrinter::GridPrinter(QPrinter& printer, const CellTable& table, const QFont& font,
                         const QColor& textColor, std::vector<ColumnExtent> extents, int sx, int sy)
    : printer_(printer), table_(table), extents_(std::move(extents)), sx_(sx), sy_(sy),
      columnsOnPage_(columnsOnPage(extents_, sx, printer.width())), headingFont_(font), bodyFont_(font),
      textColor_(textColor)
{
    bodyFont_.setBold(true);
    headingFont_.setBold(true);
    headingFont_.setUnderline(true);
    if (!painter_.begin(&printer_))
        throw printerError(printer_);
}

void GridPrinter::drawRow(int row, const RowSpan& span)
{
    painter_.setFont(row == 0 ? headingFont_ : bodyFont_);
    for (int c = 0; c < columnsOnPage_; ++c) {
        DeviceRect cell = cellRect(extents_[c], span, sx_, sy_);
        QRect frame(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
        // Width 0 is the device's thinnest line, one device pixel.
        painter_.setPen(QPen(Qt::black, 0, Qt::SolidLine));
        painter_.drawRect(frame);
        painter_.setPen(textColor_);
        // No mnemonic flag: an ampersand prints as itself. Without
        // Qt::TextDontClip the text is cut off at the frame.
        painter_.drawText(frame, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                          printedText(table_.cell(c, row), table_.encoding()));
    }
}

void GridPrinter::newPage()
{
    if (!printer_.newPage())
        throw printerError(printer_);
}

void GridPrinter::finish()
{
    if (!painter_.end())
        throw printerError(printer_);
}
