/*
 * Tests quaternions, 3x3 matrices and vector helpers, with GLM as the reference for rotations and
 * small tables for the edge cases. Rotations travel from angles to a quaternion, on to a matrix
 * and back again, and are compared as rotations because neither the quaternion's sign nor the
 * angle triple is unique. Other tests aim at inputs where a formula breaks down, such as poles,
 * opposite vectors, zero lengths and NaN, and fix what is returned then. Outputs are often preset
 * to a recognisable value to show whether a failing call writes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"
#include "tests/Runtime/Maths/GlmReference.h"

namespace
{
const float kPi = 3.1415927f;
const float kNaNQuaternion = std::numeric_limits<float>::quiet_NaN();

// Angles are in radians. The first rows isolate one axis at a time; the others combine all three,
// with values up to 6, close to a full turn.
const Vector3f kEulerCases[] = {
    Vector3f(0, 0, 0),          Vector3f(0.5f, 0, 0),       Vector3f(0, 0.5f, 0),     Vector3f(0, 0, 0.5f),
    Vector3f(0.3f, 1.2f, 2.5f), Vector3f(5.9f, 3.3f, 0.1f), Vector3f(1.0f, 6.0f, 4.0f), Vector3f(4.9f, 0.2f, 3.1f),
};

// Goes through ToMatrix3x3, so a failure in a test that uses this can also come from that
// conversion.
Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f m;
    q.ToMatrix3x3(m);
    return m.MultiplyVector3(v);
}

TEST(QuaternionTest, MatrixAndEulerConventionsMatchReference)
{
    for (const Vector3f& e : kEulerCases)
    {
        Quaternionf q = Quaternionf::FromEulerRad(e);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6f);

        // Z first, then X, then Y.
        glm::mat4 expected = glm::eulerAngleYXZ(e.y, e.x, e.z);
        // The 4x4 matrix is compared with one built straight from the angles, which checks the
        // Euler order as well. The 3x3 matrix below is compared with GLM's conversion of the same
        // quaternion, which isolates the matrix conversion.
        Matrix4x4f m4;
        q.ToMatrix4x4(m4);
        EXPECT_TRUE(MatrixNear(m4, expected));
        Matrix3x3f m3;
        q.ToMatrix3x3(m3);
        EXPECT_TRUE(MatrixNear(m3, glm::mat3_cast(ToGlm(q))));

        // Back to a quaternion: Shoemake's conversion gives the same rotation.
        EXPECT_TRUE(SameRotation(m3.ToQuaternion(), ToGlm(q)));
        // Back to angles: the same rotation again.
        Vector3f angles = q.ToEuler();
        // Different angle triples can describe one rotation, so the angles are turned back into a
        // quaternion instead of being compared with e.
        EXPECT_TRUE(SameRotation(Quaternionf::FromEulerRad(angles), ToGlm(q), 1e-5f));
        for (float a : {angles.x, angles.y, angles.z})
        {
            // The angles are wrapped to run from 0 to just under a full turn, with a small slack
            // below zero.
            EXPECT_GE(a, -1e-4f);
            EXPECT_LT(a, 6.2831855f);
        }
    }

    // Hamilton product: q1 * q2 applies q2 first.
    Quaternionf a = Quaternionf::FromEulerRad(Vector3f(0.4f, 0, 0));
    Quaternionf b = Quaternionf::FromEulerRad(Vector3f(0, 0.9f, 0));
    EXPECT_TRUE(SameRotation(a * b, ToGlm(a) * ToGlm(b)));

    // A quarter turn about Y carries +Z to +X, which pins the direction of rotation without GLM.
    EXPECT_TRUE(VectorNear(Rotate(Quaternionf::FromEulerRad(Vector3f(0, kPi / 2, 0)), Vector3f(0, 0, 1)), Vector3f(1, 0, 0)));
}

TEST(QuaternionTest, ToQuaternionCoversEveryBranch)
{
    // Half turns give a trace of -1, so the largest-diagonal branch runs with each axis in turn.
    const Vector3f axes[] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0.6f, 0, 0.8f),
                             Vector3f(0, 0.8f, -0.6f)};
    // The trace is 1 + 2 * cos(angle): about 2.91 at 0.3 and 0.17 at 2.0, but -1 at kPi and -0.87
    // at 3.5. So each axis is tried with both positive and negative traces. Beyond half a turn w
    // is negative in the reference, which SameRotation absorbs.
    for (const Vector3f& axis : axes)
        for (float angle : {0.3f, 2.0f, kPi, 3.5f})
        {
            Matrix3x3f m;
            m.SetAxisAngle(axis, angle);
            EXPECT_TRUE(MatrixNear(m, glm::mat3(glm::rotate(glm::mat4(1.0f), angle, ToGlm(axis)))));
            EXPECT_TRUE(SameRotation(m.ToQuaternion(), glm::angleAxis(angle, ToGlm(axis)), 1e-5f))
                << axis.x << " " << axis.y << " " << axis.z << " " << angle;
        }
}

TEST(QuaternionTest, EulerPolesAndRanges)
{
    Matrix3x3f aboutX;
    aboutX.SetAxisAngle(Vector3f(1, 0, 0), kPi / 2); // m(1,2) = -1
    Vector3f angles;
    // At a pole the Y and Z turns share one axis and cannot be told apart. ToEuler reports this
    // with false but still fills in usable angles, putting the whole turn into y and leaving z at
    // zero.
    EXPECT_FALSE(aboutX.ToEuler(angles));
    EXPECT_NEAR(angles.x, kPi / 2, 1e-6f);
    EXPECT_EQ(angles.z, 0.0f);

    Matrix3x3f aboutMinusX;
    aboutMinusX.SetAxisAngle(Vector3f(1, 0, 0), -kPi / 2); // m(1,2) = 1
    EXPECT_FALSE(aboutMinusX.ToEuler(angles));
    // This is -kPi / 2 wrapped into the positive range, 3 * kPi / 2.
    EXPECT_FLOAT_EQ(angles.x, 4.712389f);
    EXPECT_EQ(angles.z, 0.0f);

    // The identity must give exact zeros, not a full turn or a tiny negative angle.
    Vector3f zero = Quaternionf::Identity().ToEuler();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);

    // An angle of -0.01 comes back as about 6.2732, one full turn higher.
    Vector3f wrapped = Quaternionf::FromEulerRad(Vector3f(0, -0.01f, 0)).ToEuler();
    EXPECT_NEAR(wrapped.y, 6.2831855f - 0.01f, 1e-5f);
    EXPECT_LT(wrapped.y, 6.2831855f);

    // Angles between -1e-4 and 0 are left negative.
    Vector3f tiny = Quaternionf::FromEulerRad(Vector3f(0, -5e-5f, 0)).ToEuler();
    // Without this slack, rounding noise just below zero would jump to almost a full turn.
    EXPECT_LT(tiny.y, 0.0f);
    EXPECT_GT(tiny.y, -1e-4f);

    Matrix3x3f nan;
    // The pole test reads this entry, so a NaN here must not be taken for a regular rotation.
    nan.Get(1, 2) = kNaNQuaternion;
    EXPECT_FALSE(nan.ToEuler(angles));
}

TEST(QuaternionTest, FromToRotation)
{
    struct Case
    {
        Vector3f from, to;
    };
    // The vectors need not have unit length. The third row of pairs and the start of the fourth
    // are exact opposites, where the cross product vanishes and gives no axis; the last pair is
    // parallel with different lengths.
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)},   {Vector3f(0, 0, 1), Vector3f(0.6f, 0, 0.8f)},
        {Vector3f(0, 3, 0), Vector3f(0, 0, -2)},  {Vector3f(1, 1, 1), Vector3f(-1, 2, 0.5f)},
        {Vector3f(1, 0, 0), Vector3f(-1, 0, 0)},  {Vector3f(0, 1, 0), Vector3f(0, -1, 0)},
        {Vector3f(0, 0, 5), Vector3f(0, 0, -1)},  {Vector3f(1, 2, 3), Vector3f(2, 4, 6)},
    };
    for (const Case& c : cases)
    {
        Quaternionf q = QuaternionImpl::FromToRotation(c.from, c.to);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-5f);
        // A rotation keeps lengths, so both vectors are normalised and just their directions are
        // compared.
        EXPECT_TRUE(VectorNear(Rotate(q, Normalize(c.from)), Normalize(c.to), 1e-5f));
    }

    // Opposite along X: a half turn about Y.
    EXPECT_TRUE(SameRotation(QuaternionImpl::FromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0)),
                             glm::quat(0.0f, 0.0f, 1.0f, 0.0f)));
    // Opposite along Y: the auxiliary axis comes from X, and so does the half turn.
    EXPECT_TRUE(SameRotation(QuaternionImpl::FromToRotation(Vector3f(0, 1, 0), Vector3f(0, -1, 0)),
                             glm::quat(0.0f, 1.0f, 0.0f, 0.0f)));
    // Nearly equal: the identity.
    Matrix3x3f m;
    // The dot product differs from 1 by about 5e-9, which float cannot represent, so the result is
    // expected to be exactly the identity.
    m.SetFromToRotation(Vector3f(1, 0, 0), Normalize(Vector3f(1, 1e-4f, 0)));
    EXPECT_TRUE(MatrixNear(m, glm::mat3(1.0f), 0.0f));

    // A zero or very short vector has no direction to turn, and the identity is returned whichever
    // argument it is.
    EXPECT_EQ(QuaternionImpl::FromToRotation(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), Quaternionf::Identity());
    EXPECT_EQ(QuaternionImpl::FromToRotation(Vector3f(1, 0, 0), Vector3f(0, 1e-6f, 0)), Quaternionf::Identity());
}

TEST(QuaternionTest, SlerpBranches)
{
    Quaternionf a = Quaternionf::FromEulerRad(Vector3f(0.1f, 0.2f, 0.3f));
    Quaternionf b = Quaternionf::FromEulerRad(Vector3f(1.4f, -0.8f, 2.0f));
    // Keeps this pair in the spherical branch. The pair with dot 0.96 below takes the linear one,
    // so changing these angles could silently test the wrong branch.
    ASSERT_LT(std::fabs(Dot(a, b)), 0.95f);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_TRUE(SameRotation(Quaternionf::Slerp(a, b, t), glm::slerp(ToGlm(a), ToGlm(b), t), 1e-5f)) << t;

    // Not clamped: t = 1.5 goes on past b along the same arc.
    float angle = std::acos(std::fabs(Dot(a, b)));
    // Negating b when the dot product is negative selects the shorter arc.
    Quaternionf sameSideB = Dot(a, b) < 0 ? -b : b;
    // The weights are sin((1 - t) * angle) and sin(t * angle) over sin(angle); for t = 1.5 the
    // factors are -0.5 and 1.5.
    Quaternionf expected = (a * std::sin(-0.5f * angle) + sameSideB * std::sin(1.5f * angle)) / std::sin(angle);
    EXPECT_TRUE(SameRotation(Quaternionf::Slerp(a, b, 1.5f), ToGlm(expected), 1e-5f));

    // Dot 0.96: the normalised linear blend.
    Quaternionf c(0.0f, 0.0f, 0.0f, 1.0f);
    // The y component is sqrt(1 - 0.9216) = 0.28, which makes the quaternion unit length.
    Quaternionf d(0.0f, std::sqrt(1.0f - 0.96f * 0.96f), 0.0f, 0.96f);
    Quaternionf blend = Normalize(c + (d - c) * 0.3f);
    // The linear and spherical results differ by about 3e-4 here, so the tolerance of 1e-7 tells
    // them apart.
    EXPECT_TRUE(SameRotation(Quaternionf::Slerp(c, d, 0.3f), ToGlm(blend), 1e-7f));

    // Dot -0.5: towards the negated second quaternion.
    Quaternionf e(0.0f, std::sqrt(0.75f), 0.0f, -0.5f);
    Quaternionf half = Quaternionf::Slerp(c, e, 0.5f);
    // A positive w shows that the blend went towards -e. The full angle is 2 * acos(0.5), or 120
    // degrees, so the halfway point is 60 degrees from c.
    EXPECT_GT(half.w, 0.0f);
    EXPECT_NEAR(AngleBetween(c, half), AngleBetween(c, e) * 0.5f, 1e-5f);

    // Zero quaternions give zero, never a trap.
    Quaternionf zero(0, 0, 0, 0);
    EXPECT_EQ(Quaternionf::Slerp(zero, zero, 0.5f), zero);
}

TEST(QuaternionTest, AngleBetweenTable)
{
    struct Case
    {
        Quaternionf a, b;
        float angle;
    };
    Quaternionf id = Quaternionf::Identity();
    // The rows with id and -id expect zero because the sign of a quaternion does not change its
    // rotation. Without the cap in the last row, acos would get a value above 1 and return NaN.
    const Case cases[] = {
        {id, id, 0.0f},
        {id, -id, 0.0f},
        {id, Quaternionf::FromEulerRad(Vector3f(0, 1.0f, 0)), 1.0f},
        {id, Quaternionf::FromEulerRad(Vector3f(0, 0, -kPi / 2)), kPi / 2},
        {id, id * 1.0001f, 0.0f}, // dot above 1 is capped
    };
    // The tolerance is wider than elsewhere because acos is steep near 1, where a small rounding
    // error in the dot product becomes a larger one in the angle.
    for (const Case& c : cases)
        EXPECT_NEAR(AngleBetween(c.a, c.b), c.angle, 2e-4f);
}

TEST(QuaternionTest, LookRotation)
{
    struct Case
    {
        Vector3f forward, up;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 1), Vector3f(0, 1, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, -3), Vector3f(0, 1, 0)},
        {Vector3f(1, 2, 3), Vector3f(0.2f, 1, 0)},
    };
    for (const Case& c : cases)
    {
        Quaternionf q;
        ASSERT_TRUE(Quaternionf::LookRotation(c.forward, c.up, q));
        // GLM needs a unit direction here, while LookRotation is given the raw vector, for example
        // one of length 3. The left-handed variant is the one that maps +Z to forward.
        glm::quat expected = glm::quatLookAtLH(glm::normalize(ToGlm(c.forward)), ToGlm(c.up));
        EXPECT_TRUE(SameRotation(q, expected, 1e-5f));
        EXPECT_TRUE(VectorNear(Rotate(q, Vector3f(0, 0, 1)), Normalize(c.forward), 1e-5f));
    }

    // On failure the output must keep its old value. The failing inputs are a zero forward, a
    // forward parallel to up, and a NaN component.
    const Quaternionf untouched(0.1f, 0.2f, 0.3f, 0.4f);
    for (const Case& c : {Case{Vector3f(0, 0, 0), Vector3f(0, 1, 0)}, Case{Vector3f(0, 2, 0), Vector3f(0, 1, 0)},
                          Case{Vector3f(kNaNQuaternion, 0, 1), Vector3f(0, 1, 0)}})
    {
        Quaternionf q = untouched;
        EXPECT_FALSE(Quaternionf::LookRotation(c.forward, c.up, q));
        EXPECT_EQ(q, untouched);
    }

    Matrix3x3f m;
    // Unlike LookRotation, the matrix version writes the identity when it fails. The scale of 5 is
    // set before each call so that a matrix left unwritten would be noticed.
    m.SetScale(Vector3f(5, 5, 5));
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &m));
    EXPECT_TRUE(MatrixNear(m, glm::mat3(1.0f), 0.0f));
    m.SetScale(Vector3f(5, 5, 5));
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 1, 0), Vector3f(0, 3, 0), &m));
    EXPECT_TRUE(MatrixNear(m, glm::mat3(1.0f), 0.0f));
}

TEST(Matrix3x3Test, InverseTransposeAndBasis)
{
    Matrix3x3f m;
    // Seed 2 scales the axes by 2, 0.5 and 1.6. With uneven scale the inverse transpose differs
    // from the matrix itself by more than a factor, so the two operations cannot be confused.
    m.FromMatrix4x4(TestAffineMatrix(2));
    glm::mat3 reference = ToGlm(m);
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    EXPECT_TRUE(MatrixNear(inverse, glm::inverse(reference), 1e-5f));
    Matrix3x3f normal = m;
    ASSERT_TRUE(normal.InvertTranspose());
    EXPECT_TRUE(MatrixNear(normal, glm::inverseTranspose(reference), 1e-5f));

    Matrix3x3f product = m;
    product.MultiplyInPlace(inverse);
    EXPECT_TRUE(MatrixNear(product, glm::mat3(1.0f), 1e-5f));

    Matrix3x3f rows;
    // The vectors become rows: the second component of the first vector, 2, is found at row 0,
    // column 1.
    rows.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(rows.Get(0, 1), 2.0f);
    EXPECT_EQ(rows.Get(1, 0), 4.0f);
    EXPECT_EQ(rows.Get(2, 2), 9.0f);
}

TEST(Vector3Test, OrthoNormalizeAndOrthogonalVector)
{
    struct Case
    {
        Vector3f normal, tangent;
    };
    // Several pairs leave the tangent without a usable direction once its part along the normal is
    // removed: it is zero, parallel or almost parallel. The result must still be a unit vector
    // perpendicular to the normal.
    const Case cases[] = {
        {Vector3f(0, 0, 2), Vector3f(1, 0, 1)},     {Vector3f(1, 1, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0)},     {Vector3f(0, 3, 0), Vector3f(0, -2, 0)},
        {Vector3f(0.1f, 0.2f, 5), Vector3f(0, 0, 0)}, {Vector3f(3, 4, 0), Vector3f(3, 4, 1e-7f)},
    };
    for (const Case& c : cases)
    {
        Vector3f n = c.normal, t = c.tangent;
        // Both vectors are changed through the pointers, so the test works on copies and keeps the
        // originals for the checks below.
        OrthoNormalize(&n, &t);
        EXPECT_NEAR(Magnitude(n), 1.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(t), 1.0f, 1e-6f);
        EXPECT_NEAR(Dot(n, t), 0.0f, 1e-6f);
        // A normal too short to normalise is replaced by the X axis.
        if (Magnitude(c.normal) > 1e-5f)
            EXPECT_TRUE(VectorNear(n, Normalize(c.normal)));
        else
            EXPECT_EQ(n, Vector3f(1, 0, 0));
    }

    // Either sign would be perpendicular; these values fix which of the two is returned.
    EXPECT_EQ(OrthogonalVector(Vector3f(0, 0, 1)), Vector3f(0, -1, 0));
    EXPECT_TRUE(VectorNear(OrthogonalVector(Vector3f(1, 0, 0)), Vector3f(0, 1, 0)));
}

TEST(Vector3Test, NormalizeRobustTable)
{
    struct Case
    {
        Vector3f in;
        Vector3f out;
        float inverseLength;
    };
    // Inputs that count as zero give the Y axis and an inverse length of 0. That includes 9e-6,
    // -9e-6, 0, while a length of 1e-4 is still normalised. For 3e30, 4e30 the squares do not fit
    // in a float, yet the length 5e30 must give 2e-31.
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(1e-6f, 3, 4), Vector3f(0, 0.6f, 0.8f), 0.2f},
        {Vector3f(-4, 0, 3), Vector3f(-0.8f, 0, 0.6f), 0.2f},
        {Vector3f(2, -2, 1), Vector3f(2.0f / 3, -2.0f / 3, 1.0f / 3), 1.0f / 3},
        {Vector3f(9e-6f, -9e-6f, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(3e30f, 4e30f, 0), Vector3f(0.6f, 0.8f, 0), 2e-31f}, // no overflow in the squares
        {Vector3f(0, 0, -1e-4f), Vector3f(0, 0, -1), 1e4f},
    };
    for (const Case& c : cases)
    {
        float inverseLength = -1.0f;
        Vector3f out = NormalizeRobust(c.in, inverseLength);
        EXPECT_TRUE(VectorNear(out, c.out, 1e-6f)) << c.in.x << " " << c.in.y << " " << c.in.z;
        // The tolerance is relative, so where 0 is expected it is 0 too and the value must match
        // exactly. The preset of -1 shows that it is written.
        EXPECT_NEAR(inverseLength, c.inverseLength, c.inverseLength * 1e-6f);
    }
}

TEST(Vector3Test, SlerpOfVectors)
{
    // Direction and length are blended separately: the lengths 1 and 2 give 1.5, and the direction
    // is midway between X and Y.
    Vector3f half = Vector3Impl::Slerp(Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f);
    EXPECT_NEAR(Magnitude(half), 1.5f, 1e-5f);
    EXPECT_NEAR(half.x, half.y, 1e-5f);
    EXPECT_NEAR(half.z, 0.0f, 1e-6f);

    // Opposite vectors turn about a fixed perpendicular axis.
    Vector3f opposite = Vector3Impl::Slerp(Vector3f(0, 0, 1), Vector3f(0, 0, -3), 0.5f);
    // The lengths 1 and 3 average to 2. Halfway through the half turn the vector is perpendicular
    // to where it began, so z is zero.
    EXPECT_NEAR(Magnitude(opposite), 2.0f, 1e-5f);
    EXPECT_NEAR(opposite.z, 0.0f, 1e-5f);

    // Short or parallel vectors blend linearly.
    EXPECT_TRUE(VectorNear(Vector3Impl::Slerp(Vector3f(0, 0, 0), Vector3f(0, 4, 0), 0.25f), Vector3f(0, 1, 0)));
    EXPECT_TRUE(VectorNear(Vector3Impl::Slerp(Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f), Vector3f(2, 0, 0)));
    // These vectors are neither short nor parallel; at t = 1 the turn has to end on the second
    // one.
    EXPECT_TRUE(VectorNear(Vector3Impl::Slerp(Vector3f(1, 0, 0), Vector3f(0, 1, 0), 1.0f), Vector3f(0, 1, 0)));
}
}
