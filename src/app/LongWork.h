#pragma once

#include "base/WorkProgress.h"

#include <QString>

#include <functional>

class QWidget;

// Runs `work` on a thread of its own and waits for it. Meanwhile the window
// keeps painting but takes no input, so nothing changes what the work reads.
// Past half a second a modal dialog shows `label`, how far the work is, and a
// Cancel button that asks the work to stop.
//
// Returns false when the work stopped on that request. An error of the work
// is raised again here, on the window's thread.
bool runLongWork(QWidget* parent, const QString& label, const std::function<void(WorkProgress&)>& work);

// True while runLongWork() waits for a work.
bool longWorkRunning();

// Tests: runs on the work's thread before every work, so that a test can hold
// the work at a known point. Empty for none.
void setLongWorkStartForTesting(std::function<void(WorkProgress&)> start);
