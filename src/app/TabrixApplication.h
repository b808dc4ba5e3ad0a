#pragma once

#include <QApplication>

// The application object. Every event passes through notify(), so it is the
// one place where an error that a handler lets escape is caught and shown in
// the default error box; the program then runs on.
class TabrixApplication : public QApplication {
    Q_OBJECT

public:
    TabrixApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
