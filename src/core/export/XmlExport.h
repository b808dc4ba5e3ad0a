#pragma once

#include "base/WorkProgress.h"
#include "table/CellTable.h"

#include <QString>

#include <string>

// Writes the whole cell table as the XML document of the Export command,
// replacing `path` whole or not at all. `dateText` is the date shown in the
// creator comment; the caller supplies it so that the output depends on the
// table alone. Errors are TabrixErrors with the path. Reports the cells
// written to `progress`; a WorkCancelled stop writes no file.
void ExportXml(const CellTable& table, const std::string& path, const QString& dateText,
               WorkProgress& progress = WorkProgress::unwatched());

// Today's date in the system locale's short date format, as the creator
// comment shows it.
QString currentShortDate();
