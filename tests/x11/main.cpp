#include "TabrixApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The real application object, so errors reach the default error box as
    // they do for a user.
    TabrixApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
