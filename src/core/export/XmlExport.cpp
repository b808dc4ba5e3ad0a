/*
 * Turns the table into XML by walking it column by column, top to bottom, building each cell's
 * element in one reused string and passing it to the file writer, whose commit comes last.
 */
#include "export/XmlExport.h"

#include "export/MarkupText.h"
#include "files/SafeFileWriter.h"
#include "TabrixVersion.h"

#include <QDate>
#include <QLocale>

void ExportXml(const CellTable& table, const std::string& path, const QString& dateText,
               WorkProgress& progress)
{
    const int cols = table.colCount();
    const int rows = table.rowCount();
    // Multiplied in 64 bits, since 70000 columns by 70000 rows give 4900000000 cells, more than a
    // 32-bit int holds.
    progress.setTotal(static_cast<std::uint64_t>(cols) * static_cast<std::uint64_t>(rows));
    SafeFileWriter out(path);
    // No encoding is declared, which XML reads as UTF-8; the date below is converted to match.
    out.write("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n");
    out.write("<!-- Creator: Tabrix v" TABRIX_VERSION " ");
    out.write(dateText.toUtf8().toStdString());
    out.write(" -->\r\n");
    out.write("<grid cols=\"" + std::to_string(cols) + "\" rows=\"" + std::to_string(rows) + "\">\r\n");
    std::string line;
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            // Counts the cells already finished: with 3 rows, c = 2 and r = 1 give 7.
            progress.reach(static_cast<std::uint64_t>(c) * static_cast<std::uint64_t>(rows) +
                           static_cast<std::uint64_t>(r));
            line = " <cell col=\"";
            line += std::to_string(c + 1);
            line += "\" row=\"";
            line += std::to_string(r + 1);
            std::string_view text = table.cell(c, r);
            if (text.empty()) {
                line += "\" />\r\n";
            } else {
                line += "\">";
                appendMarkupText(line, text, Markup::Xml, table.encoding());
                line += "</cell>\r\n";
            }
            out.write(line);
        }
    }
    out.write("</grid>\r\n");
    out.commit();
}

QString currentShortDate() { return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat); }
