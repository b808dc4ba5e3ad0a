#pragma once

class QWidget;

// SIGTERM, SIGINT and SIGHUP (the session ending, `kill`, Ctrl+C in the
// terminal) close `window` as its close box does: unsaved edits are asked
// about and the settings are written. The handler only wakes the event loop;
// the closing runs there.
void closeOnTerminationSignals(QWidget* window);
