#pragma once

#include <QStringList>
#include <QStringView>

// Text read as lines, as search.egs and the version reply are: CR LF, LF and
// CR each end a line, and a break at the very end does not start another,
// empty line. Empty text has no lines.
QStringList splitTextLines(QStringView text);
