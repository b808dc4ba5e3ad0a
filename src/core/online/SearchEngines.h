#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <optional>
#include <vector>

// search.egs, the user's list of web search engines. Each line is one of:
// "Name|Url" (the name runs to the first "|", the URL is all that follows it,
// further "|" included; the URL ends with its query key and "=", and the
// scheme may be left out); an empty line, which separates engines in the
// menu; or any other text, which makes no menu item but still takes part in
// finding an engine's URL.

// The list the editor offers while no search.egs exists.
QStringList defaultEngineList();

// Bounds on what is read of a list file, far beyond any real list: a menu of
// a thousand engines is already unusable, and a search address beyond 4 KB
// is refused by common web servers before any search runs. Without them a
// file of 200,000 lines or one 50 MB line held the window for a minute and
// took gigabytes of memory.
inline constexpr int MaxEngineLines = 1000;
inline constexpr std::size_t MaxEngineLineBytes = 4096;

// The lines of a list file, read as UTF-8 when valid and as Windows-1252
// otherwise: at most MaxEngineLines lines, each cut to MaxEngineLineBytes
// (never inside a UTF-8 character); the rest of the file is not read.
// `cut`, when given, tells whether anything was left out. Throws TabrixError
// "Cannot open file" with the path.
QStringList readEngineList(const QString& path, bool* cut = nullptr);

// Replaces the list file whole or not at all: every line ends in CR LF, text
// as UTF-8. Throws TabrixError with the path when the file cannot be written;
// the old file then stays as it was.
void writeEngineList(const QString& path, const QStringList& lines);

// One item of the engine menu, in file order.
struct EngineMenuEntry {
    bool separator = false;
    QString name;       // the text before the first "|"; empty for a separator
    int lineNumber = 0; // the line in the file, from 1

    bool operator==(const EngineMenuEntry&) const = default;
};
std::vector<EngineMenuEntry> engineMenuEntries(const QStringList& lines);

// The search address of the engine called `name`. Every line that contains
// the name (case-sensitive, anywhere) is looked at and the last one decides,
// so "Bing" takes the URL of a later "Bing Images" line: the text after its
// first "|", or the whole line when it has none. An address that starts with
// "http://" or "https://" is taken as it is, any other gets "http://" in
// front. None when no line contains the name; an empty name never matches.
std::optional<QString> engineUrl(const QStringList& lines, const QString& name);

// The address that a search opens: the engine's address followed by the
// searched text, percent-encoded as UTF-8 so that blanks, "&" and "#" stay
// part of the search instead of ending it.
QUrl searchUrl(const QString& engineUrl, const QString& text);
