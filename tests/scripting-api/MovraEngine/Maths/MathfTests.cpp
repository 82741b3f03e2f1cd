/*
 * Pins down how Mathf behaves at its edges: rounding ties, NaN, infinities, signed zeros, reversed
 * ranges, empty and null arrays, and smoothing over time. Expected values are literals or
 * double-precision library results narrowed to float, so most checks are exact. Bits stands in for
 * == where +0 and -0 must be told apart. The delta time used by the short smoothing forms is
 * shared state, so the test that changes it puts it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "tests/scripting-api/MovraEngine/Maths/MathsTestSupport.h"

using namespace MovraEngine;
using MathsTests::Bits;

namespace
{
const float kNaNMathf = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Builds a managed array in list order; an empty list gives a zero-length array, which Min and Max
// treat differently from null.
tressel::ArrayOf<float>* Floats(std::initializer_list<float> values)
{
    auto* array = tressel::NewArrayOf<float>(tressel::ClassOf<float>(), static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (float v : values)
        array->Items()[i++] = v;
    return array;
}
} // namespace

TEST(MathfTest, RoundingHalvesToEvenThroughDouble)
{
    struct Case
    {
        float in;
        float round;
        int32_t roundToInt;
    };
    // 0.49999997f is the largest float below 0.5: adding 0.5 in single precision rounds up to 1,
    // so a floor(x + 0.5) method would answer 1 instead of 0. The 1e10f rows lie outside int32 and
    // must saturate.
    const Case cases[] = {
        {2.5f, 2, 2},       {3.5f, 4, 4},         {-2.5f, -2, -2}, {-3.5f, -4, -4}, {0.49999997f, 0, 0},
        {0.5f, 0, 0},       {1.5f, 2, 2},         {-0.5f, -0.0f, 0}, {2.6f, 3, 3},  {-2.6f, -3, -3},
        {1e10f, 1e10f, 2147483647}, {-1e10f, -1e10f, -2147483647 - 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Mathf::Round(c.in), c.round) << c.in;
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.roundToInt) << c.in;
    }
    EXPECT_TRUE(std::isnan(Mathf::Round(kNaNMathf)));
    EXPECT_EQ(Mathf::RoundToInt(kNaNMathf), 0);
    EXPECT_EQ(Mathf::CeilToInt(kInf), 2147483647);
    EXPECT_EQ(Mathf::FloorToInt(-kInf), -2147483647 - 1);
    EXPECT_EQ(Mathf::FloorToInt(kNaNMathf), 0);
    EXPECT_EQ(Mathf::CeilToInt(-1.5f), -1);
    EXPECT_EQ(Mathf::FloorToInt(-1.5f), -2);
}

TEST(MathfTest, SignClampAndAbs)
{
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    // NaN fails every ordered comparison, so it lands on the negative side, while both zeros count
    // as positive.
    EXPECT_EQ(Mathf::Sign(kNaNMathf), -1.0f);
    // With the range reversed the lower bound wins: 5 is below 10, so 10 comes back and the upper
    // bound 0 is not applied afterwards.
    EXPECT_EQ(Mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f);
    EXPECT_EQ(Mathf::Clamp(5, 10, 0), 10);
    EXPECT_TRUE(std::isnan(Mathf::Clamp(kNaNMathf, 0.0f, 1.0f)));
    EXPECT_TRUE(std::isnan(Mathf::Clamp01(kNaNMathf)));
    // The lowest int32 has no positive counterpart, so it comes back unchanged.
    EXPECT_EQ(Mathf::Abs(-2147483647 - 1), -2147483647 - 1);
    EXPECT_EQ(Bits(Mathf::Abs(-0.0f)), 0u);
}

TEST(MathfTest, Approximately)
{
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0000001f));
    // Near zero the tolerance is absolute and lies between 1e-38 and 1e-37; a purely relative one
    // would reject this pair.
    EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-38f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-37f));
    EXPECT_FALSE(Mathf::Approximately(kNaNMathf, kNaNMathf));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
}

TEST(MathfTest, AngleArithmetic)
{
    EXPECT_EQ(Mathf::AngleDifference(0, 190), -170.0f);
    // Differences lie above -180 and up to 180 inclusive, so -180 turns into +180 and 190 into 190
    // - 360 = -170.
    EXPECT_EQ(Mathf::AngleDifference(0, 180), 180.0f);
    EXPECT_EQ(Mathf::AngleDifference(0, -180), 180.0f);
    EXPECT_EQ(Mathf::AngleDifference(10, 370), 0.0f);
    // The short way from 350 to 10 is +20, and half of it gives 360; the result is not wrapped
    // back to 0.
    EXPECT_EQ(Mathf::LerpDegrees(350, 10, 0.5f), 360.0f);
    EXPECT_TRUE(std::isnan(Mathf::Repeat(5, 0)));
    EXPECT_EQ(Mathf::Repeat(-1, 360), 359.0f);
}

TEST(MathfTest, InterpolationHelpers)
{
    EXPECT_EQ(Mathf::InverseLerp(5, 5, 7), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(10, 0, 2.5f), 0.75f);
    EXPECT_EQ(Mathf::InverseLerp(0, 10, -1), 0.0f);
    // A NaN start gives 0 here, although Clamp01 passes NaN through.
    EXPECT_EQ(Mathf::InverseLerp(kNaNMathf, 10, 5), 0.0f);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5.0f);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 2.0f), 10.0f);
    EXPECT_EQ(Mathf::Lerp(0, 10, -1), 0.0f);
}

TEST(MathfTest, ArrayMinMax)
{
    EXPECT_EQ(Mathf::Min(Floats({})), 0.0f);
    EXPECT_EQ(Mathf::Max(Floats({})), 0.0f);
    // Position matters: a leading NaN stays because no later value compares greater than it, while
    // a later NaN never replaces the 5.
    EXPECT_TRUE(std::isnan(Mathf::Max(Floats({kNaNMathf, 5}))));
    EXPECT_EQ(Mathf::Max(Floats({5, kNaNMathf})), 5.0f);
    EXPECT_EQ(Mathf::Min(Floats({3, -1, 2})), -1.0f);
    tressel::Object* e = MathsTests::Raised([] { Mathf::Min(nullptr); });
    EXPECT_EQ(MathsTests::ExceptionClassName(e), "System.NullReferenceException");
    EXPECT_NE(MathsTests::Raised([] { Mathf::Max(nullptr); }), nullptr);
}

TEST(MathfTest, LogAndDoubleFunctions)
{
    EXPECT_EQ(Mathf::Log(8, 2), 3.0f);
    EXPECT_EQ(Bits(Mathf::Log(1, 10)), 0u); // +0, never -0
    // ln(1) / ln(0.5) is 0 divided by a negative number, which is -0 in plain arithmetic; the bit
    // check demands +0.
    EXPECT_EQ(Bits(Mathf::Log(1, 0.5f)), 0u);
    EXPECT_TRUE(std::isnan(Mathf::Acos(2)));
    EXPECT_EQ(Mathf::Sin(1.0f), static_cast<float>(std::sin(1.0)));
    EXPECT_EQ(Mathf::Atan2(1.0f, 3.0f), static_cast<float>(std::atan2(1.0, 3.0)));
    EXPECT_EQ(Mathf::Pow(2.0f, 0.5f), static_cast<float>(std::pow(2.0, 0.5)));
}

TEST(MathfTest, SmoothDampSteps)
{
    float velocity = 0.0f;
    float x = Mathf::SmoothDamp(0, 10, velocity, 0.3f, kInf, 0.02f);
    EXPECT_NEAR(x, 0.0796f, 1e-4f);
    EXPECT_NEAR(velocity, 7.78f, 1e-2f);
    // Velocity carries over from step to step. 500 steps of 0.02 cover ten seconds, in which x may
    // neither pass the target nor move back.
    for (int i = 0; i < 500; ++i)
    {
        float next = Mathf::SmoothDamp(x, 10, velocity, 0.3f, kInf, 0.02f);
        ASSERT_LE(next, 10.0f);
        ASSERT_GE(next, x);
        x = next;
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);

    velocity = 0.0f;
    EXPECT_NEAR(Mathf::SmoothDamp(0, 10, velocity, 0.0f, kInf, 0.02f), 9.9997f, 1e-3f);
    EXPECT_NEAR(velocity, 5.29f, 1e-2f);

    velocity = 0.0f;
    EXPECT_EQ(Mathf::SmoothDamp(4, 4, velocity, 0.3f, kInf, 0.02f), 4.0f); // current == target: the overshoot branch
    EXPECT_EQ(Bits(velocity), 0u);

    velocity = 0.0f;
    float limited = Mathf::SmoothDamp(0, 10, velocity, 0.3f, 1.0f, 0.02f);
    EXPECT_LT(limited, 0.03f);
}

TEST(MathfTest, ShortFormsReadTimeDeltaTime)
{
    MathsTests::SetDeltaTime(0.02f);
    float v1 = 0.0f;
    float v2 = 0.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0, 10, v1, 0.3f), Mathf::SmoothDamp(0, 10, v2, 0.3f, kInf, 0.02f));
    EXPECT_EQ(v1, v2);
    // A second value proves that the short form reads the current delta time and not a fixed 0.02.
    MathsTests::SetDeltaTime(0.1f);
    float a1 = 0.0f;
    float a2 = 0.0f;
    EXPECT_EQ(Mathf::SmoothDampAngle(350, 10, a1, 0.3f), Mathf::SmoothDampAngle(350, 10, a2, 0.3f, kInf, 0.1f));
    EXPECT_GT(Mathf::SmoothDampAngle(350, 10, a2, 0.3f, kInf, 0.1f), 350.0f); // the short way round
    MathsTests::SetDeltaTime(0.02f);
}

TEST(MathfTest, ColourSpaceInternalCalls)
{
    EXPECT_EQ(Mathf::GammaToLinearSpace(0.04045f), 0.04045f / 12.92f);
    EXPECT_EQ(Mathf::LinearToGammaSpace(2.0f), std::pow(2.0f, 0.41666f));
    EXPECT_EQ(Mathf::LinearToGammaSpace(-1.0f), 0.0f);
    EXPECT_NEAR(Mathf::LinearToGammaSpace(Mathf::GammaToLinearSpace(0.5f)), 0.5f, 1e-4f);
}
