/*
 * Checks the numeric behaviour of the vector types: thresholds, NaN handling, clamping, indexing,
 * hashing and conversions. Two kinds of equality are kept apart, the approximate operators and the
 * exact object comparison, and they treat NaN in opposite ways. Many results are compared by bit
 * pattern, so rounding differences and the sign of zero count as failures. Tolerances appear where
 * the result goes through trigonometry or inexact scaling.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "tests/scripting-api/MovraEngine/Maths/MathsTestSupport.h"

using namespace MovraEngine;
using MathsTests::Bits;

namespace
{
const float kNaNVector = std::numeric_limits<float>::quiet_NaN();

// Takes the runtime class from the static type, so the box has exactly the class of the value
// passed. The equality tests below depend on that.
template <class T>
tressel::Object* Boxed(const T& value)
{
    return tressel::Box(tressel::ClassOf<T>(), &value);
}

// Compares bit patterns because == would accept -0 for 0 and would reject two equal NaN values.
void ExpectVectorInVector(Vector3 got, Vector3 want)
{
    EXPECT_EQ(Bits(got.x), Bits(want.x));
    EXPECT_EQ(Bits(got.y), Bits(want.y));
    EXPECT_EQ(Bits(got.z), Bits(want.z));
}
} // namespace

TEST(VectorTest, NormalisationGivesZeroUnlessLengthIsStrictlyAboveThreshold)
{
    struct Case
    {
        Vector3 in;
        Vector3 want;
    };
    const Case cases[] = {
        {Vector3(3e-6f, 0, 0), Vector3(0, 0, 0)},
        {Vector3(2e-5f, 0, 0), Vector3(1, 0, 0)},
        {Vector3(1e-5f, 0, 0), Vector3(0, 0, 0)}, // exactly the threshold
        {Vector3(kNaNVector, 0, 0), Vector3(0, 0, 0)},  // a NaN length is not above it
        {Vector3(0, -4, 3), Vector3(0, -0.8f, 0.6f)},
    };
    // Each row runs through both the static and the in-place form, which must agree bit for bit.
    // The last row has length 5, so -4 and 3 become -0.8 and 0.6.
    for (const Case& c : cases)
    {
        ExpectVectorInVector(Vector3::Normalize(c.in), c.want);
        Vector3 v = c.in;
        v.NormalizeInPlace();
        ExpectVectorInVector(v, c.want);
    }
    // Vector2 has the same strict threshold. Zero bits mean positive zero, not just a value that
    // compares equal to zero.
    EXPECT_EQ(Bits(Vector2(1e-5f, 0).get_normalized().x), 0u);
    EXPECT_EQ(Vector2(2e-5f, 0).get_normalized().x, 1.0f);
}

TEST(VectorTest, ApproximateEqualityAgainstTheSquaredThreshold)
{
    // The squared distance is compared with 1e-10. Here it is 2 * (5e-6)^2 = 5e-11, which is below
    // and therefore equal. A difference of 1e-5 gives the threshold itself and is not.
    EXPECT_TRUE(Vector3::Equal(Vector3(0, 0, 0), Vector3(5e-6f, 5e-6f, 0)));
    EXPECT_FALSE(Vector3::Equal(Vector3(0, 0, 0), Vector3(1e-5f, 0, 0))); // equals the threshold
    EXPECT_TRUE(Vector3::NotEqual(Vector3(0, 0, 0), Vector3(1e-5f, 0, 0)));
    // With NaN both operators are false, so != is not the negation of ==. Writing one in terms of
    // the other would break this.
    EXPECT_FALSE(Vector3(kNaNVector, 0, 0) == Vector3(kNaNVector, 0, 0));
    EXPECT_FALSE(Vector3(kNaNVector, 0, 0) != Vector3(kNaNVector, 0, 0));
    EXPECT_FALSE(Vector2::Equal(Vector2(kNaNVector, 0), Vector2(kNaNVector, 0)));
    EXPECT_FALSE(Vector2::NotEqual(Vector2(kNaNVector, 0), Vector2(kNaNVector, 0)));
    EXPECT_TRUE(Vector4::Equal(Vector4(0, 0, 0, 0), Vector4(5e-6f, 5e-6f, 0, 0)));
    EXPECT_FALSE(Vector4::NotEqual(Vector4(kNaNVector, 0, 0, 0), Vector4(0, 0, 0, 0)));
}

TEST(VectorTest, ObjectEqualityIsExactWithNaNEqualAndTheExactBoxedClass)
{
    // Object equality treats NaN as equal to NaN, where the operator on the next line does not.
    EXPECT_TRUE(Vector2(kNaNVector, 0).Equals(Boxed(Vector2(kNaNVector, 0))));
    EXPECT_FALSE(Vector2::Equal(Vector2(kNaNVector, 0), Vector2(kNaNVector, 0)));
    EXPECT_TRUE(Vector3(0, 1, 2).Equals(Boxed(Vector3(-0.0f, 1, 2))));
    // 2.0000002 is the next float after 2, so even the smallest possible difference counts.
    EXPECT_FALSE(Vector3(0, 1, 2).Equals(Boxed(Vector3(0, 1, 2.0000002f))));
    EXPECT_FALSE(Vector3(1, 2, 3).Equals(Boxed(Vector4(1, 2, 3, 0))));
    // Quaternion has the same four floats as Vector4, yet it is refused: the class decides before
    // the contents do.
    EXPECT_FALSE(Vector4(1, 2, 3, 0).Equals(Boxed(Quaternion(1, 2, 3, 0))));
    EXPECT_FALSE(Vector3(1, 2, 3).Equals(nullptr));
    EXPECT_TRUE(Vector4(1, 2, 3, kNaNVector).Equals(Boxed(Vector4(1, 2, 3, kNaNVector))));
}

TEST(VectorTest, LerpClampsItsFactor)
{
    Vector3 a(1, 2, 3);
    Vector3 b(5, 6, 7);
    // A factor of -0.5 acts as 0 and 7 acts as 1, and both ends come back exactly.
    ExpectVectorInVector(Vector3::Lerp(a, b, -0.5f), a);
    ExpectVectorInVector(Vector3::Lerp(a, b, 7.0f), b);
    // NaN passes through the clamp and reaches the result; it is not turned into 0 or 1.
    EXPECT_TRUE(std::isnan(Vector3::Lerp(a, b, kNaNVector).x));
    EXPECT_EQ(Vector2::Lerp(Vector2(0, 0), Vector2(4, 8), 0.25f).y, 2.0f);
}

TEST(VectorTest, AngleInDegrees)
{
    // A zero vector has no direction, and the answer is fixed at 90 degrees, not NaN.
    EXPECT_EQ(Vector3::Angle(Vector3(1, 0, 0), Vector3(0, 0, 0)), 90.0f);
    EXPECT_EQ(Vector3::Angle(Vector3(1, 0, 0), Vector3(1, 0, 0)), 0.0f);
    // Length does not matter: (-2, 0, 0) is simply the opposite direction.
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3(1, 0, 0), Vector3(-2, 0, 0)), 180.0f);
}

TEST(VectorTest, ClampLengthOnlyShortensLongerVectors)
{
    // The length is exactly the limit of 5, so the vector comes back bit for bit, without a
    // rescale that could round it.
    ExpectVectorInVector(Vector3::ClampLength(Vector3(3, 4, 0), 5), Vector3(3, 4, 0));
    // Scaled by 2 / 5, so 3 becomes 1.2 and 4 becomes 1.6.
    Vector3 clamped = Vector3::ClampLength(Vector3(3, 4, 0), 2);
    EXPECT_FLOAT_EQ(clamped.x, 1.2f);
    EXPECT_FLOAT_EQ(clamped.y, 1.6f);
    EXPECT_EQ(clamped.z, 0.0f);
}

TEST(VectorTest, IndexAccessRaisesOneFixedMessagePerType)
{
    Vector2 v2(1, 2);
    Vector3 v3(1, 2, 3);
    Vector4 v4(1, 2, 3, 4);
    EXPECT_EQ(v3.GetByIndex(2), 3.0f);
    EXPECT_EQ(v4.GetByIndex(3), 4.0f);

    // Covers both ends of the range and both accessors. The lambdas capture by reference, so a set
    // that wrote before raising would show in the checks at the end.
    tressel::Object* e2 = MathsTests::Raised([&] { v2.GetByIndex(-1); });
    tressel::Object* e3 = MathsTests::Raised([&] { v3.GetByIndex(3); });
    tressel::Object* e3neg = MathsTests::Raised([&] { v3.SetByIndex(-1, 9); });
    tressel::Object* e4 = MathsTests::Raised([&] { v4.SetByIndex(4, 9); });
    for (tressel::Object* e : {e2, e3, e3neg, e4})
        EXPECT_EQ(MathsTests::ExceptionClassName(e), "System.IndexOutOfRangeException");
    // One message comes from a get past the end and the other from a set below zero, so the text
    // depends on neither the index nor the operation.
    EXPECT_EQ(MathsTests::ExceptionMessage(e3), MathsTests::ExceptionMessage(e3neg));
    EXPECT_NE(MathsTests::ExceptionMessage(e2), MathsTests::ExceptionMessage(e3));
    EXPECT_NE(MathsTests::ExceptionMessage(e3), MathsTests::ExceptionMessage(e4));
    ExpectVectorInVector(v3, Vector3(1, 2, 3)); // a failed set changes nothing
    EXPECT_EQ(v4.w, 4.0f);
}

TEST(VectorTest, HashesComeFromBitPatterns)
{
    // x enters the hash unshifted: 1.0 is 0x3F800000, which is 1065353216. y is shifted left by
    // two, giving 0xFE000000, which is -33554432 as a signed value.
    EXPECT_EQ(Vector2(1, 0).GetHashCode(), 1065353216);
    EXPECT_EQ(Vector2(0, 1).GetHashCode(), -33554432);
    EXPECT_NE(Vector2(0, 0).GetHashCode(), Vector2(-0.0f, 0).GetHashCode());
    // z and w shift right arithmetically: -1.0 (0xBF800000) >> 2 = 0xEFE00000.
    EXPECT_EQ(Vector3(0, 0, -1).GetHashCode(), static_cast<int32_t>(0xEFE00000u));
    // w shifts by one instead of two: 0xBF800000 >> 1 with the sign kept is 0xDFC00000.
    EXPECT_EQ(Vector4(0, 0, 0, -1).GetHashCode(), static_cast<int32_t>(0xDFC00000u));
}

TEST(VectorTest, ConversionsAndConstants)
{
    EXPECT_EQ(Vector2::FromVector3(Vector3(1, 2, 3)).y, 2.0f);
    ExpectVectorInVector(Vector2::ToVector3(Vector2(1, 2)), Vector3(1, 2, 0));
    Vector4 v = Vector4::FromVector2(Vector2(1, 2));
    // Components the source lacks are filled with zero, w included.
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 0.0f);
    EXPECT_EQ(Vector4::FromVector3(Vector3(1, 2, 3)).z, 3.0f);
    ExpectVectorInVector(Vector3::get_left(), Vector3(-1, 0, 0));
    ExpectVectorInVector(Vector3::get_back(), Vector3(0, 0, -1));
    ExpectVectorInVector(Vector3(1, 2), Vector3(1, 2, 0));
    // The NaN is in the first argument and the second argument's 0 wins. The order of the operands
    // in the comparison decides this, so swapping them would change the result.
    ExpectVectorInVector(Vector3::Min(Vector3(1, 5, kNaNVector), Vector3(2, 4, 0)), Vector3(1, 4, 0));
    ExpectVectorInVector(Vector3::Max(Vector3(1, 5, 0), Vector3(2, 4, 1)), Vector3(2, 5, 1));
    // Division by zero follows float rules and gives infinity; nothing is raised.
    Vector3 d = Vector3(1, 1, 1) / 0.0f;
    EXPECT_TRUE(std::isinf(d.x));
}

TEST(VectorTest, SlerpGoesThroughItsInternalCallWithTClamped)
{
    // A factor of 2 must match a factor of 1 bit for bit, so clamping comes before the
    // interpolation. The end point keeps the second vector's length of 2.
    Vector3 end = Vector3::Slerp(Vector3(1, 0, 0), Vector3(0, 2, 0), 2.0f);
    Vector3 clamped = Vector3::Slerp(Vector3(1, 0, 0), Vector3(0, 2, 0), 1.0f);
    ExpectVectorInVector(end, clamped);
    EXPECT_NEAR(end.x, 0.0f, 1e-6f);
    EXPECT_NEAR(end.y, 2.0f, 1e-6f);
    // Halfway between two perpendicular unit vectors is 45 degrees, so both components are
    // sqrt(0.5). A straight-line blend would give 0.5 for each.
    Vector3 half = Vector3::Slerp(Vector3(1, 0, 0), Vector3(0, 1, 0), 0.5f);
    EXPECT_NEAR(half.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(half.y, std::sqrt(0.5f), 1e-6f);
}
