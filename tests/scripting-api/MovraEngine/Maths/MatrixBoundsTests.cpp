/*
 * Checks Matrix4x4, Bounds, Ray and Plane against small hand-worked cases. Matrix tests mostly
 * start from a matrix whose entries equal their own index, so a value read back shows which entry
 * was touched. Geometric results are compared with a small tolerance, while edge rules such as
 * NaN, touching faces and out parameters on a miss are checked directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "tests/scripting-api/MovraEngine/Maths/MathsTestSupport.h"

using namespace MovraEngine;

namespace
{
const float kNaNMatrixBounds = std::numeric_limits<float>::quiet_NaN();

// Entry i holds the value i. Storage runs down the columns, so row r, column c holds r + 4c: m12
// is 1 + 8 = 9.
Matrix4x4 Counting()
{
    Matrix4x4 m;
    for (int32_t i = 0; i < 16; ++i)
        m.SetByIndex(i, static_cast<float>(i));
    return m;
}

void ExpectVector(Vector3 got, Vector3 want)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}
} // namespace

TEST(MatrixTest, EntryAccessTestsOnlyTheCombinedIndex)
{
    Matrix4x4 m = Counting();
    EXPECT_EQ(m.GetByRowColumn(1, 2), 9.0f); // m12
    EXPECT_EQ(m.m12, 9.0f);
    // Row 4 is accepted because only 4 + 4 * 0 = 4 is tested, and entry 4 is m01.
    EXPECT_EQ(m.GetByRowColumn(4, 0), m.m01);
    Vector4 row = m.GetRow(1);
    EXPECT_EQ(row.y, 5.0f);
    EXPECT_EQ(m.GetColumn(3).w, 15.0f);

    const int32_t bad[] = {16, -1};
    for (int32_t i : bad)
    {
        tressel::Object* e = MathsTests::Raised([&] { m.GetByIndex(i); });
        EXPECT_EQ(MathsTests::ExceptionClassName(e), "System.IndexOutOfRangeException");
    }
    EXPECT_NE(MathsTests::Raised([&] { m.GetColumn(4); }), nullptr);
    EXPECT_NE(MathsTests::Raised([&] { m.GetRow(-1); }), nullptr);
    EXPECT_NE(MathsTests::Raised([&] { m.SetColumn(4, Vector4(1, 1, 1, 1)); }), nullptr);
}

// Row 4 addresses entries 4, 8, 12 and 16: three are written before 16 raises, and nothing is
// rolled back. Row 13 writes entry 13 and then fails at 17.
TEST(MatrixTest, SetRowBeyondThreeWritesTheInRangeComponentsFirst)
{
    Matrix4x4 m = Counting();
    tressel::Object* e = MathsTests::Raised([&] { m.SetRow(4, Vector4(-1, -2, -3, -4)); });
    EXPECT_EQ(MathsTests::ExceptionClassName(e), "System.IndexOutOfRangeException");
    EXPECT_EQ(m.GetByIndex(4), -1.0f);
    EXPECT_EQ(m.GetByIndex(8), -2.0f);
    EXPECT_EQ(m.GetByIndex(12), -3.0f);

    Matrix4x4 n = Counting();
    EXPECT_NE(MathsTests::Raised([&] { n.SetRow(13, Vector4(-1, -2, -3, -4)); }), nullptr);
    EXPECT_EQ(n.GetByIndex(13), -1.0f);
    EXPECT_EQ(n.GetByIndex(1), 1.0f);
}

TEST(MatrixTest, ProjectiveDivideOnlyInMultiplyPoint)
{
    Matrix4x4 m = Matrix4x4::get_identity();
    // The bottom row now yields w = 2, so MultiplyPoint halves the result, while MultiplyPoint3x4
    // ignores that row.
    m.m33 = 2.0f;
    ExpectVector(m.MultiplyPoint(Vector3(2, 4, 6)), Vector3(1, 2, 3));
    ExpectVector(m.MultiplyPoint3x4(Vector3(2, 4, 6)), Vector3(2, 4, 6));
    // A translation must not affect MultiplyVector, which transforms directions.
    m.m03 = 10.0f;
    ExpectVector(m.MultiplyVector(Vector3(2, 4, 6)), Vector3(2, 4, 6));
    ExpectVector(Matrix4x4::Scale(Vector3(2, 3, 4)).MultiplyPoint(Vector3(1, 1, 1)), Vector3(2, 3, 4));
}

TEST(MatrixTest, EqualityDiffersFromTheVectorRuleOnNaN)
{
    Matrix4x4 a = Counting();
    Matrix4x4 b = a;
    // m21 holds 6, where 1e-6 is still large enough to change the stored float, so the equality
    // below comes from the tolerance.
    b.m21 += 1e-6f;
    EXPECT_TRUE(a == b);
    b.m21 = kNaNMatrixBounds;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    // The vector operator answers the other way: a NaN difference does not count as unequal.
    EXPECT_FALSE(Vector4::NotEqual(Vector4(kNaNMatrixBounds, 0, 0, 0), Vector4(0, 0, 0, 0)));

    Matrix4x4 nan = a;
    nan.m21 = kNaNMatrixBounds;
    // Equals on a boxed value treats two NaN entries as equal, unlike the operator.
    EXPECT_TRUE(nan.Equals(tressel::Box(tressel::ClassOf<Matrix4x4>(), &b)));
    EXPECT_FALSE(a.Equals(tressel::Box(tressel::ClassOf<Matrix4x4>(), &b)));
    EXPECT_EQ(Matrix4x4::get_identity().GetHashCode(), Matrix4x4::get_identity().GetHashCode());
}

TEST(MatrixTest, InternalCallMembers)
{
    Matrix4x4 trs = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::AngleAxis(90, Vector3(0, 1, 0)), Vector3(2, 2, 2));
    // Scale, then rotate, then translate: (1,0,0) becomes (2,0,0), then (0,0,-2), then (1,2,1).
    ExpectVector(trs.MultiplyPoint3x4(Vector3(1, 0, 0)), Vector3(1, 2, 1));
    Matrix4x4 inverse = trs.get_inverse();
    ExpectVector(inverse.MultiplyPoint3x4(Vector3(1, 2, 1)), Vector3(1, 0, 0));
    Matrix4x4 result;
    EXPECT_TRUE(Matrix4x4::Invert(trs, result));
    EXPECT_TRUE(Matrix4x4::Equal(result, inverse));
    // A singular matrix reports false and also overwrites the result, which held the inverse until
    // now, with zeros.
    EXPECT_FALSE(Matrix4x4::Invert(Matrix4x4::get_zero(), result));
    EXPECT_TRUE(Matrix4x4::Equal(result, Matrix4x4::get_zero()));
    EXPECT_EQ(Counting().get_transpose().m01, 1.0f);
    EXPECT_EQ(Matrix4x4::Transpose(Counting()).m10, 4.0f);
    EXPECT_TRUE(Matrix4x4::get_identity().get_isIdentity());
    Matrix4x4 almost = Matrix4x4::get_identity();
    almost.m23 = 2e-5f;
    EXPECT_FALSE(almost.get_isIdentity());
    Matrix4x4 set;
    set.SetTRS(Vector3(1, 2, 3), Quaternion::get_identity(), Vector3(1, 1, 1));
    EXPECT_EQ(set.m13, 2.0f);
    EXPECT_FLOAT_EQ(Matrix4x4::Ortho(-1, 1, -1, 1, 0, 2).m22, -1.0f);
    EXPECT_FLOAT_EQ(Matrix4x4::Perspective(90, 2, 1, 3).m00, 0.5f);
}

TEST(BoundsTest, ArithmeticKeepsTheOtherEdge)
{
    // The constructor takes a centre and a full size, so this box spans 1 to 3 on x and shares
    // only the face x = 1 with the box around the origin. Touching counts as intersecting.
    Bounds touching(Vector3(2, 0, 0), Vector3(2, 2, 2));
    EXPECT_TRUE(Bounds(Vector3(0, 0, 0), Vector3(2, 2, 2)).Intersects(touching));
    Bounds nan(Vector3(kNaNMatrixBounds, 0, 0), Vector3(2, 2, 2));
    EXPECT_FALSE(nan.Intersects(touching));

    Bounds b(Vector3(0, 0, 0), Vector3(2, 2, 2));
    // The far edge stays put: x grows from -1..1 to -1..3, which gives centre 1 and extent 2.
    b.Encapsulate(Vector3(3, 0, 0));
    ExpectVector(b.get_center(), Vector3(1, 0, 0));
    ExpectVector(b.get_extents(), Vector3(2, 1, 1));

    Bounds m(Vector3(0, 0, 0), Vector3(2, 2, 2));
    // Setting one corner keeps the opposite one, so x runs from -2 to 1 and the centre moves to
    // -0.5.
    m.set_min(Vector3(-2, -1, -1));
    ExpectVector(m.get_center(), Vector3(-0.5f, 0, 0));
    ExpectVector(m.get_extents(), Vector3(1.5f, 1, 1));
    m.set_max(Vector3(1, 1, 3));
    ExpectVector(m.get_min(), Vector3(-2, -1, -1));
    ExpectVector(m.get_max(), Vector3(1, 1, 3));

    Bounds e(Vector3(0, 0, 0), Vector3(2, 2, 2));
    e.Encapsulate(Bounds(Vector3(5, 0, 0), Vector3(2, 2, 2)));
    ExpectVector(e.get_min(), Vector3(-1, -1, -1));
    ExpectVector(e.get_max(), Vector3(6, 1, 1));
    // Expand adds to the full size, half on each side: 7, 2, 2 becomes 9, 4, 4.
    e.Expand(2.0f);
    ExpectVector(e.get_size(), Vector3(9, 4, 4));
    e.Expand(Vector3(0, 2, 0));
    ExpectVector(e.get_extents(), Vector3(4.5f, 3, 2));

    Bounds p(Vector3(0, 0, 0), Vector3(2, 2, 2));
    // One NaN coordinate spoils both edges of its axis.
    p.Encapsulate(Vector3(kNaNMatrixBounds, 0, 0));
    EXPECT_TRUE(std::isnan(p.get_min().x) && std::isnan(p.get_max().x));
}

TEST(BoundsTest, BoxTestsThroughInternalCalls)
{
    Bounds b(Vector3(0, 0, 0), Vector3(2, 2, 2));
    EXPECT_TRUE(b.Contains(Vector3(1, -1, 1))); // on the surface
    EXPECT_FALSE(b.Contains(Vector3(1.0001f, 0, 0)));
    EXPECT_EQ(b.SqrDistance(Vector3(0.5f, 0, 0)), 0.0f);
    // The nearest point of the box is (1,1,0), so the result is 2 * 2 + 2 * 2 = 8.
    EXPECT_FLOAT_EQ(b.SqrDistance(Vector3(3, 3, 0)), 8.0f);
    float distance = -1.0f;
    EXPECT_TRUE(b.IntersectRay(Ray(Vector3(-5, 0, 0), Vector3(1, 0, 0)), distance));
    EXPECT_FLOAT_EQ(distance, 4.0f);
    EXPECT_TRUE(b.IntersectRay(Ray(Vector3(0, 0, 0), Vector3(0, 1, 0)), distance));
    EXPECT_FLOAT_EQ(distance, -1.0f); // from inside: negative entry
    EXPECT_FALSE(b.IntersectRay(Ray(Vector3(-5, 3, 0), Vector3(1, 0, 0))));
    // A miss also writes the out parameter, replacing the -1 left by the previous hit.
    EXPECT_FALSE(b.IntersectRay(Ray(Vector3(5, 0, 0), Vector3(1, 0, 0)), distance));
    EXPECT_EQ(distance, 0.0f);
}

TEST(BoundsTest, EqualityAndHash)
{
    Bounds a(Vector3(1, 2, 3), Vector3(2, 2, 2));
    Bounds b(Vector3(1, 2, 3.000001f), Vector3(2, 2, 2));
    EXPECT_TRUE(a == b);
    // Equals compares exactly, so the small difference that == tolerates makes the boxes differ.
    EXPECT_FALSE(a.Equals(tressel::Box(tressel::ClassOf<Bounds>(), &b)));
    EXPECT_TRUE(a.Equals(tressel::Box(tressel::ClassOf<Bounds>(), &a)));
    EXPECT_EQ(a.GetHashCode(), Vector3(1, 2, 3).GetHashCode() ^ (Vector3(1, 1, 1).GetHashCode() << 2));
}

TEST(RayPlaneTest, ConstructionAndRaycast)
{
    Ray zero(Vector3(1, 2, 3), Vector3(0, 0, 0));
    EXPECT_EQ(zero.get_direction().x, 0.0f);
    ExpectVector(zero.GetPoint(100.0f), Vector3(1, 2, 3));
    // The direction is normalised on construction, so the distance 2 reaches z = 2 and not 10. A
    // zero direction stays zero instead of turning into NaN.
    ExpectVector(Ray(Vector3(0, 0, 0), Vector3(0, 0, 5)).GetPoint(2), Vector3(0, 0, 2));

    Plane pointNormal(Vector3(0, 2, 0), Vector3(0, 1, 0));
    ExpectVector(pointNormal.get_normal(), Vector3(0, 1, 0));
    EXPECT_EQ(pointNormal.get_distance(), -2.0f); // with the normal as passed
    // The normal follows the cross product of (second - first) and (third - first): (0,0,1) x
    // (1,0,0) = (0,1,0). Swapping two points would flip it.
    Plane three(Vector3(0, 1, 0), Vector3(0, 1, 1), Vector3(1, 1, 0));
    ExpectVector(three.get_normal(), Vector3(0, 1, 0));
    EXPECT_EQ(three.get_distance(), -1.0f);

    Plane ground(Vector3(0, 1, 0), 0.0f);
    float enter = 7.0f;
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 1, 0), Vector3(1, 0, 0)), enter)); // parallel
    EXPECT_EQ(enter, 0.0f);
    EXPECT_TRUE(ground.Raycast(Ray(Vector3(0, 5, 0), Vector3(0, -1, 0)), enter));
    EXPECT_EQ(enter, 5.0f);
    // A plane behind the ray reports false but still hands back the signed distance, so callers
    // must go by the return value.
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 5, 0), Vector3(0, 1, 0)), enter)); // behind
    EXPECT_EQ(enter, -5.0f);
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 0, 0), Vector3(0, 1, 0)), enter)); // starts on it
    EXPECT_EQ(enter, 0.0f);
}
