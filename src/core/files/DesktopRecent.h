#pragma once

#include <QDateTime>
#include <QString>

// The desktop's list of recently used files (freedesktop's
// recently-used.xbel, which file choosers and launchers read): a file
// opened or saved here is added to it, or, when it is listed already, marked
// as used now by this program. Everything else in the list (other files,
// other programs' marks, groups, comments, namespaces of their own) is
// written back as it was read, through SafeFileWriter.
struct DesktopUse {
    QString file;     // absolute path
    QString mimeType; // "text/csv"
    QString program;  // the name the list knows this program by
    QString exec;     // how to start it on the file ("'tabrix %u'")
    QDateTime when;
};

// A list that cannot be read as XBEL (not well-formed, or its root is not
// "xbel") is left alone, and so is one that cannot be read at all: writing
// it anew would drop what other programs keep there. A failed write throws
// TabrixError as SafeFileWriter does and leaves the old list.
void offerToDesktopRecent(const QString& listPath, const DesktopUse& use);
