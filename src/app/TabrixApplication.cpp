#include "TabrixApplication.h"

#include "base/TabrixError.h"
#include "MessageBoxes.h"

TabrixApplication::TabrixApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Tabrix"));
    // Desktops match the window to its menu entry and icon by this name.
    setDesktopFileName(QStringLiteral("org.velmora.tabrix"));
}

bool TabrixApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const TabrixError& error) {
        errorBox(activeWindow(), QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        errorBox(activeWindow(), QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        // A library's error (an index out of range, a conversion) ends the
        // handler the same way instead of the program.
        errorBox(activeWindow(), QString::fromUtf8(error.what()));
    }
    return true;
}
