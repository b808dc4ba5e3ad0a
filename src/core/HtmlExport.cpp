/*
 * Writes a table as one HTML page: a style block, a heading with the file's name, and a table row
 * for each grid row. Colour numbers become style text by a lookup among known names first and by
 * hex digits otherwise. Cell texts and the file name go through the same markup escaping before
 * they reach the page. All output passes through one SafeFileWriter, whose commit has to be the
 * last step.
 */
#include "HtmlExport.h"

#include "MarkupText.h"
#include "SafeFileWriter.h"

#include <cstdio>
#include <iterator>
#include <string_view>

namespace {
// The lowest byte of a value is red, then green, then blue, the reverse of HTML's digit order:
// 0x0000FF is "red".
struct NamedColour {
    std::uint32_t value;
    std::string_view name;
};

constexpr NamedColour RgbNames[] = {
    {0x000000, "black"},      {0x000080, "maroon"},  {0x008000, "green"}, {0x008080, "olive"},
    {0x800000, "navy"},       {0x800080, "purple"},  {0x808000, "teal"},  {0x808080, "gray"},
    {0xC0C0C0, "silver"},     {0x0000FF, "red"},     {0x00FF00, "lime"},  {0x00FFFF, "yellow"},
    {0xFF0000, "blue"},       {0xFF00FF, "fuchsia"}, {0xFFFF00, "aqua"},  {0xFFFFFF, "white"},
    {0xC0DCC0, "moneygreen"}, {0xF0CAA6, "skyblue"}, {0xF0FBFF, "cream"}, {0xA4A0A0, "medgray"},
};

constexpr std::uint32_t SystemColour = 0xFF000000;

// Indexed by the system colour's number; index 25 has no name.
constexpr std::string_view SystemNames[] = {
    "scrollbar",
    "background",
    "activecaption",
    "inactivecaption",
    "menu",
    "window",
    "windowframe",
    "menutext",
    "windowtext",
    "captiontext",
    "activeborder",
    "inactiveborder",
    "appworkspace",
    "highlight",
    "highlighttext",
    "btnface",
    "btnshadow",
    "graytext",
    "btntext",
    "inactivecaptiontext",
    "btnhighlight",
    "3ddkshadow",
    "3dlight",
    "infotext",
    "infobk",
    "",
    "hotlight",
    "gradientactivecaption",
    "gradientinactivecaption",
    "menuhighlight",
    "menubar",
};

// The main window's background, which nothing changes: clBtnFace.
constexpr std::uint32_t WindowColour = SystemColour + 15;

std::string_view nameOf(std::uint32_t color)
{
    for (const NamedColour& named : RgbNames)
        if (named.value == color)
            return named.name;
    // The first test keeps the unsigned subtraction from wrapping. 0xFF000005 gives index 5,
    // "window"; index 25 gives an empty name, which the caller treats as no name.
    if (color >= SystemColour && color - SystemColour < std::size(SystemNames))
        return SystemNames[color - SystemColour];
    if (color == 0x1FFFFFFF)
        return "none";
    if (color == 0x20000000)
        return "default";
    return {};
}

// N: the name part of the open file, escaped like a cell.
std::string pageName(const QString& currentFileName)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name; "data/list.csv" gives
    // "list.csv". The bytes stay in a local because the view below points into them.
    QByteArray name = currentFileName.mid(currentFileName.lastIndexOf(u'/') + 1).toUtf8();
    std::string text;
    appendMarkupText(text, std::string_view(name.constData(), static_cast<std::size_t>(name.size())),
                     Markup::Html);
    return text;
}

const char* rowClass(int row, bool labelRow)
{
    // Odd rows are settled first, so only row 0 can be the label row. With a label row the classes
    // run fix, bg2, bg1, bg2.
    if (row % 2 == 1)
        return "  <tr class=\"bg2\">\r\n";
    return row == 0 && labelRow ? "  <tr class=\"fix\">\r\n" : "  <tr class=\"bg1\">\r\n";
}
} // namespace

std::string ColorToHtml(std::uint32_t color)
{
    if (std::string_view name = nameOf(color); !name.empty())
        return std::string(name);
    // Exactly "#", six digits and the closing NUL. The masks hold each part to two digits and drop
    // the top byte: 0x336699 gives "#996633".
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return hex;
}

void ExportHtml(const CellTable& table, const std::string& path, const HtmlColours& colours,
                const QString& currentFileName)
{
    const std::string name = pageName(currentFileName);
    const std::string font = ColorToHtml(colours.fontColor);
    // Throws when the file cannot be created, before any of the page is made.
    SafeFileWriter out(path);
    out.write("<!DOCTYPE html>\r\n"
              "<html>\r\n"
              "<head>\r\n"
              "<meta charset=\"utf-8\" />\r\n");
    out.write("<title>Tabrix v2.8 export: " + name + "</title>\r\n");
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
    out.write(".bg2:hover {background-color: #eee;}\r\n"
              ".fix {background-color: #c0c0c0;}\r\n"
              "-->\r\n"
              "</style>\r\n"
              "</head>\r\n"
              "<body>\r\n");
    out.write("<div style=\"text-align: center; font-size: 15px;\"><strong>" + name + "</strong></div>\r\n");
    out.write("<div style=\"text-align: center;\">\r\n"
              " <table class=\"center\" cellpadding=\"1\" cellspacing=\"1\">\r\n");
    const bool labelRow = table.fixedRows() == 1;
    std::string line;
    for (int r = 0; r < table.rowCount(); ++r) {
        out.write(rowClass(r, labelRow));
        for (int c = 0; c < table.colCount(); ++c) {
            std::string_view text = table.cell(c, r);
            line = "   <td style=\"height: 15px;";
            // Only a cell with text asks for a width, its column's plus 50: a column width of 64
            // gives 114px. An empty cell gets the height alone.
            if (!text.empty()) {
                line += " width: ";
                line += std::to_string(table.colWidth(c) + 50);
                line += "px;";
            }
            line += "\">";
            appendMarkupText(line, text, Markup::Html);
            line += "</td>\r\n";
            out.write(line);
        }
        out.write("  </tr>\r\n");
    }
    out.write("  </table>\r\n"
              "<br />\r\n"
              "<br />\r\n"
              "<div style=\"text-align: center;\">Created <strong>Tabrix v2.8</strong> by: <a "
              "href=\"" TABRIX_HOMEPAGE_URL "\">Velmora</a></div>\r\n"
              "</div>\r\n"
              "</body>\r\n"
              "</html>\r\n");
    // Without this call the writer's destructor discards the output, so an exception earlier in
    // the export leaves an existing regular file with its old content.
    out.commit();
}
