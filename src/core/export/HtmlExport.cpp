/*
 * Writes the table as one HTML page in a single pass: a style sheet built from the view colours, a
 * heading, one table row per grid row, and a footer. The text goes piece by piece to a
 * SafeFileWriter, whose commit() at the very end puts the file in place. The class names that
 * rowClass() gives the rows must match the rules written in the page's head.
 */
#include "export/HtmlExport.h"

#include "export/MarkupText.h"
#include "files/SafeFileWriter.h"
#include "settings/ColorNames.h"
#include "TabrixVersion.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <iterator>
#include <string_view>

namespace {
// The main window's background, which nothing changes: clBtnFace.
constexpr std::uint32_t WindowColour = clBtnFace;

// N: the name part of the open file, escaped like a cell.
std::string pageName(const QString& currentFileName)
{
    // Without a "/" lastIndexOf() gives -1, so the cut starts at 0 and the whole name is kept.
    QByteArray name = currentFileName.mid(currentFileName.lastIndexOf(u'/') + 1).toUtf8();
    std::string text;
    // The name was just turned into UTF-8, so it is decoded with the default encoding and not with
    // the table's.
    appendMarkupText(text, std::string_view(name.constData(), static_cast<std::size_t>(name.size())),
                     Markup::Html, DocumentEncoding());
    return text;
}

const char* rowClass(int row, bool labelRow)
{
    // Odd rows are settled first, so only row 0 can become the label row: with one, rows 0, 1, 2
    // get fix, bg2, bg1.
    if (row % 2 == 1)
        return "  <tr class=\"bg2\">\r\n";
    return row == 0 && labelRow ? "  <tr class=\"fix\">\r\n" : "  <tr class=\"bg1\">\r\n";
}
} // namespace

std::string ColorToHtml(std::uint32_t color)
{
    // A named colour is written as its settings name less "cl", in lower case.
    if (std::optional<std::string_view> name = colorName(color)) {
        std::string text(name->substr(2));
        // tolower() is undefined for negative values, which a plain char may hold, hence the cast
        // to unsigned char.
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    // Exactly "#", six digits and the closing zero.
    char hex[8];
    // Red is the lowest byte: 0x00FF8000 gives 00, 80, ff and so "#0080ff". The top byte is
    // ignored.
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return hex;
}

void ExportHtml(const CellTable& table, const std::string& path, const HtmlColours& colours,
                const QString& currentFileName, WorkProgress& progress)
{
    progress.setTotal(static_cast<std::uint64_t>(table.rowCount()));
    const std::string name = pageName(currentFileName);
    const std::string font = ColorToHtml(colours.fontColor);
    SafeFileWriter out(path);
    out.write("<!DOCTYPE html>\r\n"
              "<html>\r\n"
              "<head>\r\n"
              "<meta charset=\"utf-8\" />\r\n");
    out.write("<title>Tabrix v" TABRIX_VERSION " export: " + name + "</title>\r\n");
    out.write("<style type=\"text/css\">\r\n"
              "<!--\r\n");
    out.write("body{font-family: verdana, arial, helvetica, sans-serif;font-size: 12px;color: " + font +
              ";}\r\n");
    out.write("a,a:hover {text-decoration: underline; color: " + font + ";}\r\n");
    out.write(".center {margin: auto;text-align: left; background: " + ColorToHtml(WindowColour) +
              "; border: 1px solid #eee;}\r\n");
    out.write(".bg1 {background-color: " + ColorToHtml(colours.line1Color) + ";}\r\n");
    out.write(".bg1:hover {background-color: #eee;}\r\n");
    out.write(".bg2 {background-color: " + ColorToHtml(colours.line2Color) + ";}\r\n");
    // The label row has no hover rule, so unlike the others it keeps its colour under the pointer.
    out.write(".bg2:hover {background-color: #eee;}\r\n"
              ".fix {background-color: #c0c0c0;}\r\n"
              "-->\r\n"
              "</style>\r\n"
              "</head>\r\n"
              "<body>\r\n");
    out.write("<div style=\"text-align: center; font-size: 15px;\"><strong>" + name + "</strong></div>\r\n");
    out.write("<div style=\"text-align: center;\">\r\n"
              " <table class=\"center\" cellpadding=\"1\" cellspacing=\"1\">\r\n");
    // Two or more fixed rows count as no label row, and row 0 is then styled as bg1.
    const bool labelRow = table.fixedRows() == 1;
    // Declared outside the loops so that its buffer is reused from cell to cell.
    std::string line;
    for (int r = 0; r < table.rowCount(); ++r) {
        // A cancelled export leaves by an exception from here, before commit().
        progress.reach(static_cast<std::uint64_t>(r));
        out.write(rowClass(r, labelRow));
        for (int c = 0; c < table.colCount(); ++c) {
            std::string_view text = table.cell(c, r);
            line = "   <td style=\"height: 15px;";
            // Only cells with text ask for a width, the grid's plus 50: a column of 64 gives
            // "width: 114px;".
            if (!text.empty()) {
                line += " width: ";
                line += std::to_string(table.colWidth(c) + 50);
                line += "px;";
            }
            line += "\">";
            appendMarkupText(line, text, Markup::Html, table.encoding());
            line += "</td>\r\n";
            out.write(line);
        }
        out.write("  </tr>\r\n");
    }
    // The last closing div belongs to the one opened just before the table; the footer's own div
    // closes on its line.
    out.write("  </table>\r\n"
              "<br />\r\n"
              "<br />\r\n"
              "<div style=\"text-align: center;\">Created <strong>Tabrix v" TABRIX_VERSION "</strong> by: <a "
              "href=\"" TABRIX_HOMEPAGE_URL "\">Velmora</a></div>\r\n"
              "</div>\r\n"
              "</body>\r\n"
              "</html>\r\n");
    // Must stay the last step, since the page replaces the file at the path only here.
    out.commit();
}
