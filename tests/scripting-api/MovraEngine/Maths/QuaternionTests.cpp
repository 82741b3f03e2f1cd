/*
 * Tests quaternion products, angles, interpolation, Euler conversion, hashing and equality.
 * Results that must come out unchanged or take the same path as another call are compared bit for
 * bit, and trigonometric results within a tolerance. Several cases rest on q and -q describing the
 * same rotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "tests/scripting-api/MovraEngine/Maths/MathsTestSupport.h"

using namespace MovraEngine;
using MathsTests::Bits;

namespace
{
const float kNaNQuaternion = std::numeric_limits<float>::quiet_NaN();

// Stricter than ==: it tells +0 from -0 and can match NaN with NaN.
void ExpectBits(Quaternion got, Quaternion want)
{
    EXPECT_EQ(Bits(got.x), Bits(want.x));
    EXPECT_EQ(Bits(got.y), Bits(want.y));
    EXPECT_EQ(Bits(got.z), Bits(want.z));
    EXPECT_EQ(Bits(got.w), Bits(want.w));
}

void ExpectNear(Quaternion got, Quaternion want, float tolerance = 1e-6f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
    EXPECT_NEAR(got.w, want.w, tolerance);
}
} // namespace

TEST(QuaternionTest, IdentityLeavesProductsAndVectorsExactlyAlone)
{
    // None of these has unit length, so a product that normalised its result would fail the bit
    // comparison.
    const Quaternion samples[] = {Quaternion(0.1f, -0.7f, 0.3f, 0.6f), Quaternion(3, 4, -5, 6),
                                  Quaternion(1e-30f, -7, 7, -2)};
    for (const Quaternion& q : samples)
    {
        ExpectBits(Quaternion::get_identity() * q, q);
        ExpectBits(q * Quaternion::get_identity(), q);
    }
    Vector3 v(1.5f, -2.25f, 1e-7f);
    Vector3 r = Quaternion::get_identity() * v;
    EXPECT_EQ(Bits(r.x), Bits(v.x));
    EXPECT_EQ(Bits(r.y), Bits(v.y));
    EXPECT_EQ(Bits(r.z), Bits(v.z));
}

TEST(QuaternionTest, AngleUsesTheAbsoluteDotProduct)
{
    Quaternion q(0.5f, 0.5f, 0.5f, 0.5f);
    // The dot product is -1 here; its absolute value gives an angle of 0, since both describe one
    // rotation.
    EXPECT_EQ(Quaternion::Angle(q, Quaternion(-0.5f, -0.5f, -0.5f, -0.5f)), 0.0f);
    // A zero quaternion has dot product 0, and twice acos(0) is 180 degrees.
    EXPECT_FLOAT_EQ(Quaternion::Angle(Quaternion::get_identity(), Quaternion(0, 0, 0, 0)), 180.0f);
    EXPECT_EQ(Quaternion::Angle(q, Quaternion(kNaNQuaternion, 0, 0, 0)), 0.0f); // a NaN dot counts as 1
}

TEST(QuaternionTest, NotEqualIsTheOnlyComparison)
{
    EXPECT_FALSE(Quaternion::get_identity() != Quaternion::get_identity());
    // 0.2 degrees gives a dot product of cos(0.1 degrees), about 0.9999985, which must already
    // count as different.
    EXPECT_TRUE(Quaternion::get_identity() != Quaternion::AngleAxis(0.2f, Vector3(0, 1, 0)));
    EXPECT_TRUE(Quaternion::NotEqual(Quaternion::get_identity(), Quaternion::AngleAxis(0.2f, Vector3(1, 0, 0))));
    EXPECT_FALSE(Quaternion::NotEqual(Quaternion(kNaNQuaternion, 0, 0, 1), Quaternion::get_identity()));
}

TEST(QuaternionTest, StepTowards)
{
    Quaternion from = Quaternion::get_identity();
    Quaternion to = Quaternion::AngleAxis(90, Vector3(0, 0, 1));
    Quaternion exact(0, 1, 0, 0); // its dot product with itself is exactly 1
    ExpectBits(Quaternion::StepTowards(exact, exact, 0), exact);
    ExpectBits(Quaternion::StepTowards(from, from, 0), from);
    // 30 of the 90 degrees is a third of the way; the step of 1000 below is capped at the target.
    ExpectNear(Quaternion::StepTowards(from, to, 30), Quaternion::AngleAxis(30, Vector3(0, 0, 1)), 2e-6f);
    ExpectBits(Quaternion::StepTowards(from, to, 1000), Quaternion::UnclampedSlerp(from, to, 1.0f));
    // A negative step turns away from `to`.
    EXPECT_GT(Quaternion::Angle(Quaternion::StepTowards(from, to, -10), to), 90.0f);
}

TEST(QuaternionTest, EulerDegreesPassThroughTheRadianCalls)
{
    // 90 degrees becomes single-precision 90 * 0.017453292 (about 1.5707963) before the internal call.
    float radians90 = 90.0f * 0.017453292f;
    EXPECT_NEAR(radians90, 1.5707963f, 2e-7f);
    Quaternion direct = Quaternion::Internal_FromEulerRad(Vector3(radians90, 0, 0));
    ExpectBits(Quaternion::Euler(90, 0, 0), direct);
    ExpectBits(Quaternion::Euler(Vector3(90, 0, 0)), direct);
    Quaternion q;
    q.set_eulerAngles(Vector3(0, 45, 0));
    Vector3 back = q.get_eulerAngles();
    EXPECT_NEAR(back.y, 45.0f, 1e-4f);
    Vector3 radians = Quaternion::Internal_ToEulerRad(q);
    // Only the multiplication by the single-precision factor lies between the two values, so the
    // bits must agree.
    EXPECT_EQ(Bits(back.y), Bits(radians.y * 57.29578f));
}

TEST(QuaternionTest, InternalCallMembersAnswerWhatTheirBodiesDo)
{
    // Inverse only negates x, y and z. The squared length here is 30, and no division by it takes
    // place.
    ExpectBits(Quaternion::Inverse(Quaternion(1, 2, 3, 4)), Quaternion(-1, -2, -3, 4));
    // The axis has length 2 and must be normalised first; w is the cosine of half the angle, close
    // to 0 but not exactly 0.
    ExpectNear(Quaternion::AngleAxis(180, Vector3(0, 2, 0)), Quaternion(0, 1, 0, std::cos(1.5707964f)));
    ExpectNear(Quaternion::FromToRotation(Vector3(1, 0, 0), Vector3(0, 1, 0)),
               Quaternion(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    Quaternion look;
    look.SetLookRotation(Vector3(0, 0, 1));
    ExpectNear(look, Quaternion::get_identity());
    Quaternion a = Quaternion::get_identity();
    Quaternion b = Quaternion::AngleAxis(90, Vector3(0, 1, 0));
    ExpectBits(Quaternion::Slerp(a, b, 3.0f), Quaternion::Slerp(a, b, 1.0f));
    ExpectNear(Quaternion::UnclampedSlerp(a, b, 2.0f), Quaternion::AngleAxis(180, Vector3(0, 1, 0)), 2e-6f);
    // Both ends are the same rotation with opposite signs. A plain average at 0.5 would cancel to
    // zero, so Lerp has to flip one end.
    Quaternion lerped = Quaternion::Lerp(b, Quaternion(-b.x, -b.y, -b.z, -b.w), 0.5f);
    ExpectNear(lerped, b);
    Quaternion q;
    q.SetFromToRotation(Vector3(0, 0, 1), Vector3(0, 0, 5));
    ExpectNear(q, Quaternion::get_identity());
}

TEST(QuaternionTest, HashAndObjectEquality)
{
    Quaternion q(0, 0, 0, -1);
    // The bits of -1.0f are 0xBF800000; shifted right by one with the sign kept they give
    // 0xDFC00000. The other components contribute 0.
    EXPECT_EQ(q.GetHashCode(), static_cast<int32_t>(0xDFC00000u));
    Quaternion n(kNaNQuaternion, -0.0f, 0, 1);
    // Component equality matches NaN with NaN and +0 with -0.
    EXPECT_TRUE(Quaternion(kNaNQuaternion, 0, 0, 1).Equals(tressel::Box(tressel::ClassOf<Quaternion>(), &n)));
    Vector4 v(0, 0, 0, -1);
    // Equal components are not enough: the boxed type must match too.
    EXPECT_FALSE(q.Equals(tressel::Box(tressel::ClassOf<Vector4>(), &v)));
    EXPECT_FALSE(q.Equals(nullptr));
}
