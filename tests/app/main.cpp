#include "TabrixApplication.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // ctest lists the cases before it runs them, with no display to show them on.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // Each case runs in a process of its own, side by side with others: the
    // file dialog's remembered folders (QtProject.conf), the desktop's recent
    // list and the recovery journal of the installed layout would otherwise
    // be one file for all of them and for the user who runs the tests.
    QTemporaryDir home;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        ::setenv(variable, QDir(home.path()).filePath(QString::fromLatin1(variable)).toLocal8Bit().constData(), 1);
    // The real application object, so errors reach the default error box as
    // they do for a user.
    TabrixApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
