#pragma once

#include "files/LocalPath.h"
#include "settings/InterfaceTexts.h"
#include "text/DocumentEncoding.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

class QWidget;

struct FileChoice {
    QString path;
    int filterIndex; // from 1
};

// The commands' file dialogs: ours rather than the desktop's, so that every
// platform (and a test) answers the same dialog; no default extension and no
// overwrite question of their own, since the commands add the extension and
// then ask about the name they write, once. `filterIndex` (from 1) preselects
// a filter; 0 leaves the first one. The Open dialog accepts a typed name of
// no file. Each dialog starts in `folder` (the open file's, for the main
// window), else in the folder last chosen in one of them, else in the home
// folder.
std::optional<FileChoice> chooseOpenFile(QWidget* parent, const QString& folder, const QStringList& filters,
                                         int filterIndex);
// The Save as dialog's choice of encoding and byte-order mark: shown with
// `encoding` chosen, and holding the user's choice once confirmed.
struct EncodingChoice {
    QString label;
    QString markLabel;
    DocumentEncoding encoding;
};
// A non-empty `suggested` path fills in the name field with its name.
std::optional<FileChoice> chooseSaveFile(QWidget* parent, const QString& folder, const QString& title,
                                         const QStringList& filters, int filterIndex,
                                         EncodingChoice* encoding = nullptr, const QString& suggested = {});

// Where a confirmed choice is written: the chosen name, with `extension`
// appended unless it already ends with it in any letter case. When a file of
// that name exists and is not `ownFile` (the open document, which Save as may
// write again unasked), the user is asked first; No gives nothing.
std::optional<QString> targetFile(QWidget* parent, const InterfaceTexts& texts, const QString& chosen,
                                  const QString& extension, TextKey caption, const QString& ownFile = {});
