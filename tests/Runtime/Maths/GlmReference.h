/*
 * Carries maths values over to GLM and compares results, so a test can compute the same thing
 * twice and check that both sides agree. The usual path is to build a value with the engine, pass
 * its inputs through ToGlm, repeat the operation in GLM and hand both results to MatrixNear or
 * SameRotation. Matrices cross over as raw float arrays without transposing, which relies on both
 * sides storing them column by column. The comparisons return an AssertionResult, so a failed
 * EXPECT_TRUE prints the offending numbers.
 */
#pragma once
// Conversions between the engine's maths types and GLM, the independent reference of the maths tests.
#define GLM_FORCE_CTOR_INIT
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/spline.hpp>

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Quaternion.h"

inline glm::mat4 ToGlm(const Matrix4x4f& m) { return glm::make_mat4(m.m_Data); }
inline glm::mat3 ToGlm(const Matrix3x3f& m) { return glm::make_mat3(m.m_Data); }
inline glm::vec3 ToGlm(const Vector3f& v) { return glm::vec3(v.x, v.y, v.z); }
// The GLM constructor takes w first, so the order of the arguments differs from x, y, z, w.
inline glm::quat ToGlm(const Quaternionf& q) { return glm::quat(q.w, q.x, q.y, q.z); }
inline Matrix4x4f FromGlm(const glm::mat4& m)
{
    Matrix4x4f r;
    r.CopyFrom(glm::value_ptr(m));
    return r;
}

// Entry-wise comparison, scaled to the size of the entries.
inline ::testing::AssertionResult MatricesNear(const float* a, const float* b, int count, float tolerance)
{
    for (int i = 0; i < count; ++i)
    {
        // With tolerance 1e-5 an expected entry of 200 may be off by 2e-3, while entries below 1
        // in size get the plain 1e-5. A tolerance of 0 demands equality.
        float allowed = tolerance * std::fmax(1.0f, std::fabs(b[i]));
        // Written as a negated <= so that a NaN on either side fails; a plain > would let it pass.
        if (!(std::fabs(a[i] - b[i]) <= allowed))
            return ::testing::AssertionFailure() << "entry " << i << ": " << a[i] << " vs " << b[i];
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult MatrixNear(const Matrix4x4f& a, const glm::mat4& b, float tolerance = 1e-5f)
{
    return MatricesNear(a.m_Data, glm::value_ptr(b), 16, tolerance);
}

inline ::testing::AssertionResult MatrixNear(const Matrix3x3f& a, const glm::mat3& b, float tolerance = 1e-5f)
{
    return MatricesNear(a.m_Data, glm::value_ptr(b), 9, tolerance);
}

// Quaternions q and -q are the same rotation.
inline ::testing::AssertionResult SameRotation(const Quaternionf& a, const glm::quat& b, float tolerance = 1e-5f)
{
    // A negative dot product means b lies on the opposite side, so its sign is flipped before the
    // components are compared.
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = d < 0.0f ? -1.0f : 1.0f;
    if (std::fabs(a.x - sign * b.x) <= tolerance && std::fabs(a.y - sign * b.y) <= tolerance &&
        std::fabs(a.z - sign * b.z) <= tolerance && std::fabs(a.w - sign * b.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

inline ::testing::AssertionResult VectorNear(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f)
{
    // The tolerance is absolute here, not scaled as in MatricesNear, so large vectors need a
    // larger one.
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// A deterministic, well-conditioned affine test matrix from a seed.
inline Matrix4x4f TestAffineMatrix(int seed)
{
    float s = static_cast<float>(seed);
    Quaternionf q = Quaternionf::FromEulerRad(Vector3f(0.3f + s * 0.7f, -1.1f + s * 0.5f, 2.0f - s * 0.3f));
    Matrix4x4f m;
    // The z scale 2 - 0.2 * seed reaches zero at seed 10, which would make the matrix singular, so
    // tests that invert it need smaller seeds.
    m.SetTRS(Vector3f(1.5f - s, 2.0f + s * 0.25f, -3.0f), q, Vector3f(1.0f + s * 0.5f, 0.5f, 2.0f - s * 0.2f));
    return m;
}
