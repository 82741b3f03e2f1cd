/*
 * Checks by table that sizes below 1 are no powers and give 1, that other sizes round up to a
 * power of two, and that the result stops at 1 << 30.
 */
#include <gtest/gtest.h>

#include "Runtime/Maths/PowerOfTwo.h"

TEST(PowerOfTwo, SizesAndTheNextPowerAbove)
{
    struct Case
    {
        int64_t size;
        bool power;
        int next;
    };
    const Case cases[] = {
        {-4, false, 1},     {0, false, 1},        {1, true, 1},
        {2, true, 2},       {3, false, 4},        {1000, false, 1024},
        {4096, true, 4096}, {(int64_t(1) << 30) + 1, false, 1 << 30},
        {int64_t(1) << 40, true, 1 << 30},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsPowerOfTwo(c.size), c.power) << c.size;
        EXPECT_EQ(NextPowerOfTwo(c.size), c.next) << c.size;
    }
}
