/*
 * Tests Matrix4x4f by building matrices, running an operation and comparing with GLM, with
 * hand-written entries or with a second route through the engine. Construction and projections
 * come first, then products, inverses, determinants, scale classification and point transforms.
 * Several tests reuse a matrix or pass it as its own output, to show that old contents are
 * overwritten and that aliasing works. Expected values are taken from the inputs before an
 * in-place call changes them. Indexing is m[column * 4 + row], while Get takes the row first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Quaternion.h"
#include "tests/Runtime/Maths/GlmReference.h"

namespace
{
const float kNaNMatrix4x4 = std::numeric_limits<float>::quiet_NaN();

// One translation, rotation and scale, with the Euler angles in radians.
struct TRSCase
{
    Vector3f t;
    Vector3f euler;
    Vector3f s;
};

// The cases go from the identity through uniform and uneven scale to a mirrored x axis, whose
// negative determinant a rotation alone cannot produce.
const TRSCase kTRSCases[] = {
    {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1)},
    {Vector3f(1, -2, 3), Vector3f(0.5f, 0, 0), Vector3f(2, 2, 2)},
    {Vector3f(-4, 5, 0.25f), Vector3f(0.1f, 1.2f, -2.3f), Vector3f(1, 3, 0.5f)},
    {Vector3f(10, 0, -10), Vector3f(3.0f, -0.7f, 1.9f), Vector3f(-1, 1, 1)},
};

// Scales first, then rotates, then translates. The rotation comes from the engine's own
// FromEulerRad, so this checks how the parts are composed, not the Euler convention; the
// quaternion tests compare that with GLM.
glm::mat4 GlmTRS(const TRSCase& c)
{
    glm::quat q = ToGlm(Quaternionf::FromEulerRad(c.euler));
    return glm::translate(glm::mat4(1.0f), ToGlm(c.t)) * glm::mat4_cast(q) * glm::scale(glm::mat4(1.0f), ToGlm(c.s));
}

TEST(Matrix4x4Test, TranslationRotationScaleMatchReference)
{
    for (const TRSCase& c : kTRSCases)
    {
        Quaternionf q = Quaternionf::FromEulerRad(c.euler);
        Matrix4x4f trs;
        trs.SetTRS(c.t, q, c.s);
        EXPECT_TRUE(MatrixNear(trs, GlmTRS(c)));

        Matrix4x4f tr;
        tr.SetTR(c.t, q);
        glm::mat4 glmTR = glm::translate(glm::mat4(1.0f), ToGlm(c.t)) * glm::mat4_cast(ToGlm(q));
        EXPECT_TRUE(MatrixNear(tr, glmTR));

        // SetTRInverse takes the same arguments as SetTR, not negated ones, and must give the
        // inverse of that matrix.
        Matrix4x4f trInverse;
        trInverse.SetTRInverse(c.t, q);
        EXPECT_TRUE(MatrixNear(trInverse, glm::inverse(glmTR), 1e-5f));
    }
}

TEST(Matrix4x4Test, SimpleConstructionsPlaceEntriesColumnByColumn)
{
    Matrix4x4f m;
    // The translation fills column 3, so it sits at flat indices 12 to 14.
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    EXPECT_TRUE(MatrixNear(m, glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)), 0.0f));

    // The matrix still holds the translation from above, so this also shows that SetScale resets
    // the other entries.
    m.SetScale(Vector3f(2, 3, 4));
    EXPECT_TRUE(MatrixNear(m, glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4)), 0.0f));

    m.SetPositionAndBasis(Vector3f(7, 8, 9), Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(-1, -2, -3));
    const float expected[16] = {1, 2, 3, 0, 4, 5, 6, 0, -1, -2, -3, 0, 7, 8, 9, 1};
    EXPECT_TRUE(MatricesNear(m.m_Data, expected, 16, 0.0f));

    // The position 7, 8, 9 from the previous call must be gone: the expected last column is 0, 0,
    // 0, 1.
    m.SetBasis(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(-1, -2, -3));
    const float basis[16] = {1, 2, 3, 0, 4, 5, 6, 0, -1, -2, -3, 0, 0, 0, 0, 1};
    EXPECT_TRUE(MatricesNear(m.m_Data, basis, 16, 0.0f));

    Matrix3x3f m3;
    for (int i = 0; i < 9; ++i)
        m3[i] = static_cast<float>(i + 1);
    // The 3x3 entries 1 to 9 are stored by column, so 1, 2, 3 becomes the first column. The
    // translation of 5 is put there to prove that FromMatrix3x3 clears it.
    m.SetTranslate(Vector3f(5, 5, 5)).FromMatrix3x3(m3);
    const float embedded[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1};
    EXPECT_TRUE(MatricesNear(m.m_Data, embedded, 16, 0.0f));
}

TEST(Matrix4x4Test, ProjectionsMatchOpenGLForms)
{
    struct Projection
    {
        float left, right, bottom, top, zNear, zFar;
    };
    // The third case has a near plane of -1, which is still fine for comparing the frustum
    // formula: it divides by differences of planes, here 640, 480 and 2.
    const Projection cases[] = {
        {-1, 1, -1, 1, 0.1f, 100},
        {-2, 3, -0.5f, 1.5f, 1, 10},
        {0, 640, 0, 480, -1, 1},
    };
    for (const Projection& p : cases)
    {
        Matrix4x4f frustum;
        // Top is passed before bottom.
        frustum.SetFrustum(p.left, p.right, p.top, p.bottom, p.zNear, p.zFar);
        EXPECT_TRUE(MatrixNear(frustum, glm::frustum(p.left, p.right, p.bottom, p.top, p.zNear, p.zFar)));

        Matrix4x4f ortho;
        ortho.SetOrthoLike(p.left, p.right, p.bottom, p.top, p.zNear, p.zFar);
        EXPECT_TRUE(MatrixNear(ortho, glm::ortho(p.left, p.right, p.bottom, p.top, p.zNear, p.zFar)));
    }

    const float perspectives[][4] = {{60, 1.5f, 0.3f, 1000}, {90, 1, 1, 2}, {30, 0.75f, 0.01f, 50}};
    for (const auto& p : perspectives)
    {
        Matrix4x4f m;
        // The field of view is given to the engine in degrees, while GLM wants radians.
        m.SetPerspective(p[0], p[1], p[2], p[3]);
        EXPECT_TRUE(MatrixNear(m, glm::perspective(glm::radians(p[0]), p[1], p[2], p[3])));
        // A bottom row ending in -1, 0 makes w equal to -z, so points in front of the camera have
        // negative z.
        EXPECT_EQ(m.Get(3, 2), -1.0f);
        EXPECT_EQ(m.Get(3, 3), 0.0f);
    }

    Matrix4x4f cotan;
    cotan.SetPerspectiveCotan(2.0f, 1.0f, 3.0f);
    // With near 1 and far 3 the depth entries are -(3 + 1) / (3 - 1) = -2 and -2 * 3 * 1 / (3 - 1)
    // = -3. The first argument, 2, lands unchanged on both the x and y diagonal.
    const float expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    EXPECT_TRUE(MatricesNear(cotan.m_Data, expected, 16, 0.0f));
}

TEST(Matrix4x4Test, ProductsMatchReference)
{
    for (int i = 0; i < 4; ++i)
    {
        Matrix4x4f a = TestAffineMatrix(i);
        Matrix4x4f b = TestAffineMatrix(i + 3);
        a.Get(3, 1) = 0.5f; // not affine, so the full product is exercised
        glm::mat4 expected = ToGlm(a) * ToGlm(b);

        Matrix4x4f product = a;
        product.Multiply(b);
        EXPECT_TRUE(MatrixNear(product, expected));

        Matrix4x4f self = b;
        // The operand is also the destination, so the product must not overwrite entries that it
        // still has to read.
        self.Multiply(self);
        EXPECT_TRUE(MatrixNear(self, ToGlm(b) * ToGlm(b)));

        // A fresh copy is needed because a now has a projective bottom row, which the 3x4 product
        // would ignore and GLM would not.
        Matrix4x4f affineA = TestAffineMatrix(i);
        Matrix4x4f affine;
        MultiplyMatrices3x4(affineA, b, affine);
        EXPECT_TRUE(MatrixNear(affine, ToGlm(affineA) * ToGlm(b)));

        Matrix4x4f scaled = a;
        // The scale is multiplied on the right, so it acts on a point before a does. Translate
        // below follows the same order.
        scaled.Scale(Vector3f(2, -3, 0.5f));
        EXPECT_TRUE(MatrixNear(scaled, glm::scale(ToGlm(a), glm::vec3(2, -3, 0.5f))));

        Matrix4x4f translated = a;
        translated.Translate(Vector3f(2, -3, 0.5f));
        EXPECT_TRUE(MatrixNear(translated, glm::translate(ToGlm(a), glm::vec3(2, -3, 0.5f))));

        Matrix4x4f transposed = a;
        transposed.Transpose();
        EXPECT_TRUE(MatrixNear(transposed, glm::transpose(ToGlm(a)), 0.0f));
    }

    // The 3x4 product ignores whatever sits in the bottom rows.
    Matrix4x4f a = TestAffineMatrix(1);
    Matrix4x4f b = TestAffineMatrix(2);
    Matrix4x4f expected;
    // This result is taken while both bottom rows are still 0, 0, 0, 1, and then serves as the
    // reference once they are spoiled.
    MultiplyMatrices3x4(a, b, expected);
    a.Get(3, 0) = 7.0f;
    b.Get(3, 2) = -7.0f;
    Matrix4x4f out;
    MultiplyMatrices3x4(a, b, out);
    EXPECT_TRUE(CompareApproximately(out, expected, 1e-5f));
    EXPECT_EQ(out.Get(3, 3), 1.0f);
}

TEST(Matrix4x4Test, InverseMatchesReferenceAndWorksInPlace)
{
    for (int i = 0; i < 5; ++i)
    {
        Matrix4x4f m = TestAffineMatrix(i);
        // For i = 0 this leaves the matrix affine; the later rounds need the general inverse.
        m.Get(3, 0) = 0.25f * static_cast<float>(i); // projective row too
        Matrix4x4f inverse;
        ASSERT_TRUE(m.Invert(inverse));
        EXPECT_TRUE(MatrixNear(inverse, glm::inverse(ToGlm(m)), 1e-4f));

        Matrix4x4f inPlace = m;
        // Source and destination are the same object, so Invert has to work on a copy of its
        // input.
        ASSERT_TRUE(inPlace.Invert(inPlace));
        EXPECT_TRUE(CompareApproximately(inPlace, inverse, 1e-6f));
    }

    // Zero in the top-left corner: only pivoting finds the inverse.
    Matrix4x4f permutation;
    permutation.SetZero();
    // The matrix swaps x with y and z with w, so its whole diagonal is zero and it is its own
    // inverse.
    permutation.Get(0, 1) = permutation.Get(1, 0) = permutation.Get(2, 3) = permutation.Get(3, 2) = 1.0f;
    Matrix4x4f inverse;
    ASSERT_TRUE(permutation.Invert(inverse));
    EXPECT_TRUE(MatrixNear(inverse, glm::inverse(ToGlm(permutation)), 0.0f));
}

TEST(Matrix4x4Test, SingularMatricesFailWithZeros)
{
    Matrix4x4f equalRows = TestAffineMatrix(2);
    // Two equal rows make the determinant zero while the entries themselves look ordinary.
    for (int c = 0; c < 4; ++c)
        equalRows.Get(2, c) = equalRows.Get(1, c);
    Matrix4x4f zero;
    zero.SetZero();
    Matrix4x4f flat;
    flat.SetScale(Vector3f(1, 0, 1));

    for (const Matrix4x4f& m : {equalRows, zero, flat})
    {
        // A new matrix starts as the identity, so zeros in it show that the failing call wrote
        // them.
        Matrix4x4f out;
        EXPECT_FALSE(m.Invert(out));
        for (float f : out.m_Data)
            EXPECT_EQ(f, 0.0f);
    }

    Matrix3x3f singular3;
    singular3.SetScale(Vector3f(1, 1, 0));
    // The 3x3 version works in place, so after a failure the original matrix is lost and zeros
    // remain.
    EXPECT_FALSE(singular3.Invert());
    for (float f : singular3.m_Data)
        EXPECT_EQ(f, 0.0f);
}

TEST(Matrix4x4Test, AffineInverseThreshold)
{
    struct Case
    {
        float scale;
        bool succeeds;
    };
    // det = scale^3; the inverse is refused when det^2 < 1e-25.
    const Case cases[] = {{1e-5f, false}, {1e-3f, true}, {1.0f, true}, {0.0f, false}};
    // A scale of 1e-5 gives det 1e-15 and det^2 1e-30, which is refused; 1e-3 gives 1e-9 and
    // 1e-18, which passes.
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(1, 2, 3), Quaternionf::FromEulerRad(Vector3f(0.2f, 0.4f, 0.6f)),
                 Vector3f(c.scale, c.scale, c.scale));
        Matrix4x4f out;
        EXPECT_EQ(m.InvertAffine(out), c.succeeds) << c.scale;
        if (c.succeeds)
        {
            EXPECT_TRUE(MatrixNear(out, glm::inverse(ToGlm(m)), 1e-4f));
            // The bottom row of an affine inverse is written, not computed, so an exact match is
            // expected.
            EXPECT_EQ(out.Get(3, 3), 1.0f);
        }
        else
            for (float f : out.m_Data)
                EXPECT_EQ(f, 0.0f);
    }

    Matrix4x4f m = TestAffineMatrix(3);
    Matrix4x4f inPlace = m;
    ASSERT_TRUE(inPlace.InvertAffine(inPlace));
    EXPECT_TRUE(MatrixNear(inPlace, glm::inverse(ToGlm(m)), 1e-4f));
}

TEST(Matrix4x4Test, DeterminantInDoublePrecision)
{
    for (int i = 0; i < 4; ++i)
    {
        Matrix4x4f m = TestAffineMatrix(i);
        m.Get(3, 1) = 0.75f;
        // Together with the entry above, this makes the bottom row matter, so a determinant of the
        // 3x3 part alone would be wrong.
        m.Get(3, 3) = 2.0f;
        // Widening happens before any multiplication, so the reference itself is computed in
        // double.
        glm::dmat4 d = glm::dmat4(ToGlm(m));
        EXPECT_NEAR(m.GetDeterminant(), glm::determinant(d), 1e-9 * std::fmax(1.0, std::fabs(glm::determinant(d))));
    }
    // Products that cancel in float survive in double.
    Matrix4x4f m;
    m.SetScale(Vector3f(1e20f, 1e20f, 1e-20f));
    // In float, 1e20 * 1e20 exceeds the largest value and becomes infinity; in double the product
    // comes back to about 1e20.
    double expected = static_cast<double>(1e20f) * static_cast<double>(1e20f) * static_cast<double>(1e-20f);
    EXPECT_NEAR(m.GetDeterminant(), expected, expected * 1e-12);
}

TEST(Matrix4x4Test, ClassifyScaleTable)
{
    struct Case
    {
        Vector3f scale;
        int kind;
        float outScale;
    };
    // Kind 0 means unit scale, 1 a uniform scale and 2 anything else. Signs do not count: -2, 2, 2
    // is uniform with scale 2. A scale of 1.000005 is within the epsilon of 1e-5 and passes as
    // unit. Zero and NaN both fall into kind 2, where the reported scale is 1.
    const Case cases[] = {
        {Vector3f(1, 1, 1.000005f), 0, 1.0f},
        {Vector3f(1, 1, 1), 0, 1.0f},
        {Vector3f(2, 2, 2), 1, 2.0f},
        {Vector3f(-2, 2, 2), 1, 2.0f},
        {Vector3f(1, 2, 1), 2, 1.0f},
        {Vector3f(0, 0, 0), 2, 1.0f},
        {Vector3f(kNaNMatrix4x4, 1, 1), 2, 1.0f},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(3, 4, 5), Quaternionf::FromEulerRad(Vector3f(0.3f, 0.2f, 0.1f)), c.scale);
        // Starting from -1 shows that ClassifyScale sets the output for kind 2 as well.
        float outScale = -1.0f;
        EXPECT_EQ(m.ClassifyScale(outScale, 1e-5f), c.kind) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        EXPECT_NEAR(outScale, c.outScale, 1e-5f);
    }
}

TEST(Matrix4x4Test, IdentityAndApproximateComparisonAreStrict)
{
    Matrix4x4f m;
    // Relies on the default constructor producing the identity.
    EXPECT_TRUE(Matrix4x4Impl::get_isIdentity(m, 1e-5f));
    m[13] = 0.5f;
    EXPECT_FALSE(Matrix4x4Impl::get_isIdentity(m, 0.5f)); // equal to epsilon is not within it
    EXPECT_TRUE(Matrix4x4Impl::get_isIdentity(m, 0.5001f));
    // A comparison with NaN is false, so the check must be phrased to reject an entry unless it is
    // known to be close.
    m[13] = kNaNMatrix4x4;
    EXPECT_FALSE(Matrix4x4Impl::get_isIdentity(m, 1.0f));

    Matrix4x4f a = TestAffineMatrix(1);
    Matrix4x4f b = a;
    EXPECT_TRUE(CompareApproximately(a, b, 1e-5f));
    // Index 7 is in the bottom row, which is zero for an affine matrix, so the difference is
    // exactly 0.25 and the strict bound can be tested.
    b[7] += 0.25f;
    EXPECT_FALSE(CompareApproximately(a, b, 0.25f));
    EXPECT_TRUE(CompareApproximately(a, b, 0.2501f));
    b[7] = kNaNMatrix4x4;
    EXPECT_FALSE(CompareApproximately(a, b, 1.0f));
}

TEST(Matrix4x4Test, PointArraysPackedAndStrided)
{
    Matrix4x4f m = TestAffineMatrix(2);
    const int count = 5;
    std::vector<Vector3f> in;
    for (int i = 0; i < count; ++i)
        in.push_back(Vector3f(static_cast<float>(i), -2.0f * static_cast<float>(i), 0.5f));

    std::vector<Vector3f> out3x4(count), out3x3(count);
    TransformPoints3x4(m, in.data(), out3x4.data(), count);
    TransformPoints3x3(m, in.data(), out3x3.data(), count);

    // Strided: points every 20 bytes in, every 16 bytes out.
    std::vector<float> stridedIn(count * 5, 99.0f), stridedOut(count * 4, -1.0f);
    // Each input record is five floats long. The two unused ones keep the value 99, so reading
    // with a wrong stride would show in the results.
    for (int i = 0; i < count; ++i)
    {
        stridedIn[i * 5 + 0] = in[i].x;
        stridedIn[i * 5 + 1] = in[i].y;
        stridedIn[i * 5 + 2] = in[i].z;
    }
    TransformPoints3x4Strided(m, stridedIn.data(), 20, stridedOut.data(), 16, count);

    for (int i = 0; i < count; ++i)
    {
        // With w = 1 the translation is added, as TransformPoints3x4 does; with w = 0 it drops
        // out, which matches the 3x3 version.
        glm::vec4 p = ToGlm(m) * glm::vec4(ToGlm(in[i]), 1.0f);
        glm::vec4 d = ToGlm(m) * glm::vec4(ToGlm(in[i]), 0.0f);
        EXPECT_TRUE(VectorNear(out3x4[i], Vector3f(p.x, p.y, p.z), 1e-4f));
        EXPECT_TRUE(VectorNear(out3x3[i], Vector3f(d.x, d.y, d.z), 1e-4f));
        // Zero tolerance: the strided and packed versions must agree bit for bit in value, not
        // just closely.
        EXPECT_TRUE(VectorNear(Vector3f(stridedOut[i * 4], stridedOut[i * 4 + 1], stridedOut[i * 4 + 2]), out3x4[i], 0.0f));
        EXPECT_EQ(stridedOut[i * 4 + 3], -1.0f); // the gap between strided outputs is left alone
    }

    // Writes over the 3x4 results in the same buffer, so the comparison below sees only the new
    // ones.
    TransformPoints3x3Strided(m, stridedIn.data(), 20, stridedOut.data(), 16, count);
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(VectorNear(Vector3f(stridedOut[i * 4], stridedOut[i * 4 + 1], stridedOut[i * 4 + 2]), out3x3[i], 0.0f));

    // In place.
    std::vector<Vector3f> inPlace = in;
    // Each point has to be read completely before its result is stored, or y and z would be
    // computed from the new x.
    TransformPoints3x4(m, inPlace.data(), inPlace.data(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(VectorNear(inPlace[i], out3x4[i], 0.0f));
}

TEST(Matrix4x4Test, NaNArgumentsDoNotCrash)
{
    Matrix4x4f m = TestAffineMatrix(1);
    m[5] = kNaNMatrix4x4;
    Matrix4x4f out;
    // The results of both inversions are ignored; the calls just have to return.
    m.Invert(out);
    m.InvertAffine(out);
    EXPECT_TRUE(std::isnan(m.GetDeterminant()));
    Matrix4x4f p;
    p.SetPerspective(kNaNMatrix4x4, 1.0f, 0.1f, 10.0f);
    EXPECT_TRUE(std::isnan(p[0]));
    // The numerator -(near + far) is -2, so the division gives an infinity and not a NaN.
    p.SetPerspective(60.0f, 1.0f, 1.0f, 1.0f); // near == far divides by zero, no trap
    EXPECT_TRUE(std::isinf(p.Get(2, 2)));
}
}
