#include "table/CellTable.h"
#include <gtest/gtest.h>
TEST(Smoke, Builds)
{
    CellTable t;
    EXPECT_EQ(t.colCount(), 6);
}
