#pragma once

#include "TabrixVersion.h"

#include <QString>
#include <QStringView>

#include <optional>

// This program's version, written as the version server writes versions:
// a decimal number with a comma as decimal separator.
inline constexpr QStringView ProgramVersion = u"" TABRIX_VERSION_COMMA;
// The executable's file name as built.
inline constexpr QStringView ProgramFileName = u"tabrix";

// A newer version that the version server offers for download.
struct NewVersion {
    QString label;    // shown to the user, e.g. in "New %s version available"
    QString fileName; // the name under which it is stored in the program folder
    QString downloadUrl;

    bool operator==(const NewVersion&) const = default;
};

// Reads the version server's reply: four lines (ended by CR LF, LF or CR)
// giving the newest version number ("2,9"), its label, the file name under
// which it is stored and its download URL. Numbers compare as decimals, so
// "2,10" is 2.1 and older than "2,8". The file name is first cut at its first
// NUL or control character: the file system ends a name at a NUL, so every
// test below must see the name that would really be written. Then only its
// last name part counts (everything up to the last "\" or "/" is dropped), so
// a download always lands in the program folder.
//
// Nothing is offered for a version equal or older, for a reply of more than
// four lines (an error page, say), nor for a reply that is not four
// well-formed lines: fewer lines, a version not in the comma form, or a name
// part that is empty, "." or "..", which names no file in the folder.
//
// Nor is anything offered under a name that the program would later run or
// read as its own: its executable (`programFileName`), settings.cfg,
// search.egs, the lang folder, Qt's qt.conf, or a hidden name (starting with
// "."). Names compare without regard to case, since the folder may lie on a
// file system that ignores it.
std::optional<NewVersion> newerVersion(QStringView reply, QStringView ownVersion = ProgramVersion,
                                       QStringView programFileName = ProgramFileName);

// A name from outside up to its first NUL or control character (C0, DEL, C1).
QString beforeControlCharacter(QStringView name);

// The name a download takes when `name` is taken: "name (n).ext", the number
// before the last extension ("notes (2).txt", "tabrix-2.9 (1).zip",
// "README (1)"); n = 0 gives the name itself. A plain name stays a plain
// name, and never becomes a hidden one.
QString numberedFileName(const QString& name, int n);
