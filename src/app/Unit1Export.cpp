#include "Unit1.h"

#include "FileDialogs.h"

#include "base/TabrixError.h"
#include "export/HtmlExport.h"
#include "export/PrintLayout.h"
#include "export/XlsExport.h"
#include "export/XlsxExport.h"
#include "export/XmlExport.h"
#include "files/SafeFileWriter.h"
#include "GridModel.h"
#include "GridPrinter.h"
#include "LongWork.h"
#include "MessageBoxes.h"
#include "StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolButton>

#include <optional>

namespace {
QString filter(const InterfaceTexts& texts, TextKey description, const char* extension)
{
    return texts[description] + QStringLiteral(" (*") + QLatin1String(extension) + QLatin1Char(')');
}

struct ExportFormat {
    TextKey description;
    const char* extension;
};

// The Export dialog's filters, by index from 1.
constexpr ExportFormat ExportFormats[] = {
    {TextKey::Filter2, ".xls"},
    {TextKey::Filter3, ".html"},
    {TextKey::Filter1, ".xml"},
    {TextKey::Filter13, ".xlsx"},
};

struct PictureFormat {
    TextKey description;
    const char* extension;
    const char* writerFormat;
};

// The Screenshot dialog's filters, by index from 1.
constexpr PictureFormat PictureFormats[] = {
    {TextKey::Filter6, ".jpg", "jpeg"},
    {TextKey::Filter7, ".bmp", "bmp"},
};

// JPEG as the platform's defaults make it: quality 90, colour, baseline.
constexpr int JpegQuality = 90;

// What the screen shows inside `rect` (screen coordinates), as large as
// `rect`; a part beyond the screen's edge holds no window content but black.
QImage grabScreen(QScreen* screen, const QRect& rect)
{
    const QPoint origin = screen->geometry().topLeft();
    return screen->grabWindow(0, rect.x() - origin.x(), rect.y() - origin.y(), rect.width(), rect.height())
        .toImage();
}

// Writes the picture whole or not at all, like every file of the program.
void writePicture(const QImage& picture, const PictureFormat& format, const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.writerFormat);
    writer.setQuality(JpegQuality);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(picture))
        throw TabrixError::streamWrite();
    SafeFileWriter file(localPath(path));
    file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    file.commit();
}

// The hourglass while a job runs, the previous cursor again on every way out.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The window's font at the point size it has on the screen, so the printer
// draws it at the same physical size.
QFont printFont(const QWidget& window)
{
    QFont font = window.font();
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / window.logicalDpiY());
    return font;
}
} // namespace

void TForm1::Export1Click()
try {
    QStringList filters;
    for (const ExportFormat& f : ExportFormats)
        filters << filter(texts_, f.description, f.extension);
    std::optional<FileChoice> choice =
        chooseSaveFile(this, documentFolder(), texts_[TextKey::Export], filters, exportFilterIndex_);
    if (!choice)
        return;
    const int k = choice->filterIndex;
    std::optional<QString> target = targetFile(
        this, texts_, choice->path, QLatin1String(ExportFormats[k - 1].extension), TextKey::SaveAs);
    if (target) {
        const HtmlColours colours{FontColor, Line1Color, Line2Color};
        const QString dateText = currentShortDate();
        XlsExportResult xls;
        const bool done =
            runLongWork(this, commandLabel(TextKey::Export, *target), [&](WorkProgress& progress) {
                switch (k) {
                case 1:
                    xls = ExportXls(document_.table(), localPath(*target), progress);
                    break;
                case 2:
                    ExportHtml(document_.table(), localPath(*target), colours, document_.path(), progress);
                    break;
                case 4:
                    ExportXlsx(document_.table(), localPath(*target), progress);
                    break;
                default:
                    ExportXml(*target, dateText, progress);
                    break;
                }
            });
        if (done && xls.lossyCells > 0) {
            QString text = texts_.format(TextKey::XlsLossy, QString::number(xls.lossyCells));
            text = InterfaceTexts::fill(text, QString::number(xls.firstLossy.col + 1));
            text = InterfaceTexts::fill(text, QString::number(xls.firstLossy.row + 1));
            informationBox(this, text, withoutAmpersands(texts_[TextKey::Export]));
        }
    }
    // Kept when a writer failed: its error left the command above.
    exportFilterIndex_ = k;
} catch (const XlsxTableTooLarge& tooLarge) {
    // The workbook's refusals come before anything is written; the filter
    // stays as after a failed writer.
    const QString text = texts_.format(TextKey::XlsxTooLarge, QString::number(tooLarge.rows));
    warningBox(this, InterfaceTexts::fill(text, QString::number(tooLarge.cols)),
               withoutAmpersands(texts_[TextKey::Export]));
} catch (const XlsxCellTooLong& tooLong) {
    // Made current, so that the user finds the cell.
    document_.table().setCurrent(tooLong.cell.col, tooLong.cell.row);
    QString text = texts_.format(TextKey::XlsxCellTooLong, QString::number(tooLong.cell.col + 1));
    text = InterfaceTexts::fill(text, QString::number(tooLong.cell.row + 1));
    warningBox(this, InterfaceTexts::fill(text, QString::number(tooLong.length)),
               withoutAmpersands(texts_[TextKey::Export]));
}

void TForm1::ExportXml(const QString& path, const QString& dateText, WorkProgress& progress) const
{
    ::ExportXml(document_.table(), localPath(path), dateText, progress);
}

void TForm1::Screenshot1Click()
{
    // Taken before the dialog opens, so the dialog is not in the picture.
    const QImage picture = grabScreen(screen(), frameGeometry());

    QStringList filters;
    for (const PictureFormat& f : PictureFormats)
        filters << filter(texts_, f.description, f.extension);
    std::optional<FileChoice> choice =
        chooseSaveFile(this, documentFolder(), texts_[TextKey::Screenshot], filters, 1);
    if (!choice)
        return;
    const PictureFormat& format = PictureFormats[choice->filterIndex - 1];
    std::optional<QString> target =
        targetFile(this, texts_, choice->path, QLatin1String(format.extension), TextKey::Screenshot);
    if (target)
        writePicture(picture, format, *target);
}

void TForm1::Print1Click()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintGrid(StringGrid1, printer);
}

void TForm1::PrintGrid(StringGrid* Grid, QPrinter& printer)
{
    WaitCursor hourglass;
    const CellTable& table = static_cast<GridModel*>(Grid->model())->table();
    std::vector<int> widths;
    for (int c = 0; c < table.colCount(); ++c)
        widths.push_back(table.colWidth(c));
    std::vector<ColumnExtent> extents = columnExtents(widths);
    const int sx = printScale(printer.logicalDpiX(), logicalDpiX());
    const int sy = printScale(printer.logicalDpiY(), logicalDpiY());

    // The orientation stays as the set-up dialog chose it.
    printer.setDocName(QFileInfo(document_.path()).fileName());
    const QFont font = printFont(*this);
    const QColor textColor = palette().color(QPalette::WindowText);
    // A printer is painted on like a picture, which may be done beside the window.
    bool printed =
        runLongWork(this, commandLabel(TextKey::Print, printer.docName()), [&](WorkProgress& progress) {
            progress.setTotal(static_cast<std::uint64_t>(table.rowCount()));
            GridPrinter job(printer, table, font, textColor, std::move(extents), sx, sy);
            job.drawRow(0, headingSpan());
            PageBreaker pages(printer.height(), sy);
            try {
                for (int r = 1; r < table.rowCount(); ++r) {
                    progress.reach(static_cast<std::uint64_t>(r));
                    PageBreaker::Placement place = pages.next();
                    if (place.newPage) {
                        job.newPage();
                        job.drawRow(0, headingSpan());
                    }
                    job.drawRow(r, place.span);
                }
            } catch (const WorkCancelled&) {
                // Nothing of a cancelled job reaches the printer.
                printer.abort();
                throw;
            }
            job.finish();
        });
    // A document file of a cancelled job would hold only its first pages.
    if (!printed && !printer.outputFileName().isEmpty())
        QFile::remove(printer.outputFileName());
}
