#include "TabrixApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // ctest lists the cases before it runs them, with no display to show them on.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // The real application object, so errors reach the default error box as
    // they do for a user.
    TabrixApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
