// The maths internal calls against glm (rotations, slerp, TRS, inverses, projections)
// and against the rules they state (thresholds, degenerate inputs, colour spaces).
#define GLM_FORCE_CTOR_INIT
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/quaternion.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "base/Logging.h"

using namespace MathsBindings;

namespace
{
// Calls the maths binding functions directly and compares them with glm, closed formulas or exact
// constants; the first test alone goes through the lookup by name. The suite registers the
// bindings once, and the fixture then gives each test an empty g_Console filled by the console
// hook, which the degenerate look rotation test reads. ToGlm converts inputs, SameRotation and
// SameMatrix compare within a tolerance, and Rotations supplies a repeatable set of axes and
// angles. Names in this list must match the registered spelling exactly.
const char* const kNames[] = {
    "MovraEngine.Vector3::INTERNAL_CALL_Slerp",
    "MovraEngine.Quaternion::INTERNAL_CALL_AngleAxis",
    "MovraEngine.Quaternion::INTERNAL_CALL_FromToRotation",
    "MovraEngine.Quaternion::INTERNAL_CALL_LookRotation",
    "MovraEngine.Quaternion::INTERNAL_CALL_Slerp",
    "MovraEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp",
    "MovraEngine.Quaternion::INTERNAL_CALL_Lerp",
    "MovraEngine.Quaternion::INTERNAL_CALL_Inverse",
    "MovraEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
    "MovraEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
    "MovraEngine.Matrix4x4::INTERNAL_CALL_Inverse",
    "MovraEngine.Matrix4x4::INTERNAL_CALL_Transpose",
    "MovraEngine.Matrix4x4::INTERNAL_CALL_Invert",
    "MovraEngine.Matrix4x4::get_isIdentity",
    "MovraEngine.Matrix4x4::INTERNAL_CALL_TRS",
    "MovraEngine.Matrix4x4::Ortho",
    "MovraEngine.Matrix4x4::Perspective",
    "MovraEngine.Bounds::INTERNAL_CALL_Internal_Contains",
    "MovraEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance",
    "MovraEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay",
    "MovraEngine.Mathf::GammaToLinearSpace",
    "MovraEngine.Mathf::LinearToGammaSpace",
};

std::vector<std::string> g_Console;

int CaptureConsole(int, const char* format, va_list args)
{
    // Formatted at once, since args is valid only during this call.
    g_Console.push_back(VFormatString(format, args));
    return 0;
}

// glm's constructor takes w first, while Quaternionf is built as x, y, z, w.
glm::quat ToGlm(const Quaternionf& q) { return glm::quat(q.w, q.x, q.y, q.z); }
glm::vec3 ToGlm(const Vector3f& v) { return glm::vec3(v.x, v.y, v.z); }

// q and -q are the same rotation.
::testing::AssertionResult SameRotation(const Quaternionf& a, const glm::quat& b, float tolerance)
{
    // A negative four-part dot product means b was given with the opposite sign. For a = (0, 0, 0,
    // 1) and b = (0, 0, 0, -1), d is -1, s becomes -1 and the differences are 0.
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float s = d < 0.0f ? -1.0f : 1.0f;
    if (std::fabs(a.x - s * b.x) <= tolerance && std::fabs(a.y - s * b.y) <= tolerance &&
        std::fabs(a.z - s * b.z) <= tolerance && std::fabs(a.w - s * b.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

::testing::AssertionResult SameMatrix(const Matrix4x4f& a, const glm::mat4& b, float tolerance)
{
    // glm stores columns one after another, so the comparison also fixes the layout of Matrix4x4f:
    // entries 12 to 14 hold the translation in both.
    const float* expected = glm::value_ptr(b);
    for (int i = 0; i < 16; ++i)
    {
        // Absolute up to magnitude 1 and relative above it: with 1e-5, an expected 50 may be off
        // by 5e-4, an expected 0.01 by 1e-5.
        float allowed = tolerance * std::fmax(1.0f, std::fabs(expected[i]));
        // Written as a negated <= so that a NaN entry counts as a mismatch.
        if (!(std::fabs(a[i] - expected[i]) <= allowed))
            return ::testing::AssertionFailure() << "entry " << i << ": " << a[i] << " vs " << expected[i];
    }
    return ::testing::AssertionSuccess();
}

// A fixed, well-spread set of unit axes and angles.
struct Rotation
{
    // Kept at the length it was drawn with, from 0.1 up to about 1.73, so the glm side normalises
    // it before use.
    Vector3f axis;
    float degrees;
};
std::vector<Rotation> Rotations()
{
    std::vector<Rotation> out;
    // A fixed start value gives the same sequence in each run, so a failure can be repeated.
    uint32_t state = 12345;
    auto next = [&state] {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 200; ++i)
    {
        Vector3f axis(next() * 2 - 1, next() * 2 - 1, next() * 2 - 1);
        // A very short axis would lose its direction to rounding when normalised, so the y axis
        // takes its place.
        if (Magnitude(axis) < 0.1f)
            axis = Vector3f(0, 1, 0);
        // From -360 up to just below 360 degrees, which covers both directions and turns beyond a
        // half circle.
        out.push_back({axis, next() * 720.0f - 360.0f});
    }
    return out;
}

class MathsBindingsTest : public ::testing::Test
{
protected:
    // Once for the suite is enough: the registrations are shared by its tests and nothing here
    // removes them.
    static void SetUpTestSuite()
    {
        RegisterMathsBindings();
        RegisterAllInternalCalls();
    }
    void SetUp() override
    {
        g_Console.clear();
        SetConsoleOutputHook(&CaptureConsole);
    }
    // Unhooked after each test so that later suites do not write into g_Console.
    void TearDown() override { SetConsoleOutputHook(nullptr); }
    // Looks for a part of a line, so text around the message does not matter.
    bool ConsoleSaid(const std::string& part)
    {
        for (const std::string& line : g_Console)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
};
} // namespace

TEST_F(MathsBindingsTest, EveryMathsNameHasItsBodyFoundByTheManagedSignature)
{
    for (const char* name : kNames)
    {
        EXPECT_TRUE(InternalCallHasBody(name)) << name;
        // The same argument list is put after each name, whatever the function really takes, so
        // equal results show that the lookup goes by the name before the bracket.
        std::string withArguments = std::string(name) + "(MovraEngine.Quaternion&,System.Single)";
        EXPECT_EQ(ScriptApi::LookupInternalCall(withArguments.c_str()), ScriptApi::LookupInternalCall(name));
    }
    // Ties one name to the actual function; two lookups that agree could still agree on the wrong
    // body.
    EXPECT_EQ(ScriptApi::LookupInternalCall("MovraEngine.Quaternion::INTERNAL_CALL_Slerp(MovraEngine.Quaternion&,"
                                            "MovraEngine.Quaternion&,System.Single)"),
              tressel::InternalCallOf<&Quaternion_Slerp>().function);
}

TEST_F(MathsBindingsTest, AngleAxisAgainstGlm)
{
    for (const Rotation& r : Rotations())
    {
        // The binding gets the raw axis and glm a normalised one, so a match shows that the
        // binding normalises for itself.
        Quaternionf q = Quaternion_AngleAxis(r.degrees, &r.axis);
        glm::quat expected = glm::angleAxis(glm::radians(r.degrees), glm::normalize(ToGlm(r.axis)));
        EXPECT_TRUE(SameRotation(q, expected, 2e-6f)) << r.degrees;
    }
    // A zero axis has no direction; the result must be exactly the identity, not NaN.
    Vector3f zero(0, 0, 0);
    Quaternionf identity = Quaternion_AngleAxis(90, &zero);
    EXPECT_EQ(identity, Quaternionf::Identity());
    Vector3f tiny(0, 1e-6f, 0); // not above the 0.000001 floor
    EXPECT_EQ(Quaternion_AngleAxis(90, &tiny), Quaternionf::Identity());
    // Length 2 on purpose: y comes out as 1 only if the axis is normalised.
    Vector3f up2(0, 2, 0);
    Quaternionf half = Quaternion_AngleAxis(180, &up2);
    EXPECT_EQ(half.x, 0.0f);
    EXPECT_EQ(half.y, 1.0f);
    EXPECT_EQ(half.z, 0.0f);
    // Half of 180 degrees is 1.5707964 as a float, slightly above pi/2, so the cosine is a tiny
    // negative number and not 0. Comparing bits fixes that exact value.
    EXPECT_EQ(std::bit_cast<uint32_t>(half.w), std::bit_cast<uint32_t>(std::cos(1.5707964f)));
    EXPECT_NEAR(half.w, -4.37e-8f, 1e-9f);
}

TEST_F(MathsBindingsTest, FromToAndLookRotationAgainstGlm)
{
    std::vector<Rotation> rotations = Rotations();
    // Takes the 200 rotations as 100 separate pairs.
    for (size_t i = 0; i + 1 < rotations.size(); i += 2)
    {
        Vector3f from = rotations[i].axis;
        // Tripled so that the two lengths differ; the rotation must depend on direction alone.
        Vector3f to = rotations[i + 1].axis * 3.0f;
        Quaternionf q = Quaternion_FromToRotation(&from, &to);
        // Checks where the vector ends up and not the quaternion itself, since many rotations
        // carry one direction onto another.
        glm::vec3 turned = glm::rotate(ToGlm(q), glm::normalize(ToGlm(from)));
        glm::vec3 target = glm::normalize(ToGlm(to));
        EXPECT_NEAR(glm::length(turned - target), 0.0f, 2e-5f);

        Vector3f up(0, 1, 0);
        // The left-handed glm function turns +z onto the forward vector, which is the convention
        // expected here.
        Quaternionf look = Quaternion_LookRotation(&from, &up);
        EXPECT_TRUE(SameRotation(look, glm::quatLookAtLH(glm::normalize(ToGlm(from)), glm::vec3(0, 1, 0)), 2e-5f));
    }
    Vector3f zero(0, 0, 0);
    Vector3f up(0, 1, 0);
    EXPECT_EQ(Quaternion_FromToRotation(&zero, &up), Quaternionf::Identity());
}

TEST_F(MathsBindingsTest, DegenerateLookRotations)
{
    Vector3f zero(0, 0, 0);
    Vector3f up(0, 1, 0);
    EXPECT_EQ(Quaternion_LookRotation(&zero, &up), Quaternionf::Identity());
    EXPECT_TRUE(ConsoleSaid("Look rotation viewing vector is zero"));

    // Forward along up: the z axis is turned onto forward alone.
    g_Console.clear();
    // Parallel to up, so their cross product is zero and gives no sideways axis. The cleared
    // console makes sure the earlier warning cannot be mistaken for a new one.
    Vector3f straightUp(0, 5, 0);
    Quaternionf q = Quaternion_LookRotation(&straightUp, &up);
    // Only the z axis is checked, because parallel inputs leave the roll around it open.
    glm::vec3 z = glm::rotate(ToGlm(q), glm::vec3(0, 0, 1));
    EXPECT_NEAR(z.y, 1.0f, 1e-5f);
    EXPECT_FALSE(ConsoleSaid("Look rotation viewing vector is zero"));
}

TEST_F(MathsBindingsTest, SlerpAndLerp)
{
    std::vector<Rotation> rotations = Rotations();
    for (size_t i = 0; i + 1 < rotations.size(); i += 2)
    {
        Quaternionf a = Quaternion_AngleAxis(rotations[i].degrees, &rotations[i].axis);
        Quaternionf b = Quaternion_AngleAxis(rotations[i + 1].degrees, &rotations[i + 1].axis);
        // Nearly equal rotations (|dot| >= 0.95, arcs up to about 36 degrees) take the
        // engine's normalised linear blend, which stays within 2e-3 of the true arc.
        float tolerance = std::fabs(Dot(a, b)) >= 0.95f ? 2e-3f : 2e-5f;
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
            EXPECT_TRUE(SameRotation(Quaternion_Slerp(&a, &b, t), glm::slerp(ToGlm(a), ToGlm(b), t), tolerance)) << t;
        // Compared exactly: t outside 0 to 1 is clamped before blending, so 1.5 gives the very
        // result of 1.
        EXPECT_EQ(Quaternion_Slerp(&a, &b, 1.5f), Quaternion_Slerp(&a, &b, 1.0f));
        EXPECT_EQ(Quaternion_Slerp(&a, &b, -1.0f), Quaternion_Slerp(&a, &b, 0.0f));
        EXPECT_EQ(Quaternion_UnclampedSlerp(&a, &b, 0.25f), Quaternion_Slerp(&a, &b, 0.25f));
        Quaternionf lerped = Quaternion_Lerp(&a, &b, 0.5f);
        // A plain blend of two unit quaternions is shorter than 1, so this shows that Lerp
        // normalises.
        EXPECT_NEAR(Magnitude(lerped), 1.0f, 1e-6f);
    }
    Vector3f axis(0, 1, 0);
    Quaternionf q = Quaternion_AngleAxis(40, &axis);
    // The same rotation with opposite signs. A plain average of q and -q would be zero; getting q
    // back shows that one side is flipped first.
    Quaternionf minus = -q;
    Quaternionf middle = Quaternion_Lerp(&q, &minus, 0.5f);
    EXPECT_NEAR(middle.y, q.y, 1e-6f);
    EXPECT_NEAR(middle.w, q.w, 1e-6f);
    Quaternionf identity = Quaternionf::Identity();
    // t = 2 carries on past the 40 degree rotation to 80 degrees, and w is the cosine of half of
    // that, 40.
    Quaternionf beyond = Quaternion_UnclampedSlerp(&identity, &q, 2.0f);
    EXPECT_NEAR(std::fabs(beyond.w), std::cos(glm::radians(40.0f)), 1e-5f);
}

TEST_F(MathsBindingsTest, EulerAndInverse)
{
    Quaternionf q(1, 2, 3, 4);
    // Only x, y and z change sign. There is no division by the squared length, 30 here, so the
    // result is a true inverse for unit quaternions only.
    EXPECT_EQ(Quaternion_Inverse(&q), Quaternionf(-1, -2, -3, 4));
    Vector3f angles(0.3f, -1.1f, 2.0f);
    Quaternionf fromEuler = Quaternion_FromEulerRad(&angles);
    // glm applies the rightmost factor first: z, then x, then y. Angles are in radians.
    glm::quat expected = glm::angleAxis(angles.y, glm::vec3(0, 1, 0)) * glm::angleAxis(angles.x, glm::vec3(1, 0, 0)) *
                         glm::angleAxis(angles.z, glm::vec3(0, 0, 1));
    EXPECT_TRUE(SameRotation(fromEuler, expected, 2e-6f));
    Quaternionf doubled = fromEuler * 2.0f;
    Vector3f back = Quaternion_ToEulerRad(&doubled); // normalised first
    // Compared as rotations, because different angle triples can describe the same one.
    Quaternionf again = Quaternion_FromEulerRad(&back);
    EXPECT_TRUE(SameRotation(again, expected, 2e-5f));
    // Has no length to normalise by, yet must give zero angles and not NaN.
    Quaternionf zero(0, 0, 0, 0);
    Vector3f none = Quaternion_ToEulerRad(&zero);
    EXPECT_EQ(none, Vector3f(0, 0, 0));
}

TEST_F(MathsBindingsTest, MatricesAgainstGlm)
{
    std::vector<Rotation> rotations = Rotations();
    for (size_t i = 0; i < rotations.size(); i += 4)
    {
        Vector3f position(rotations[i].degrees * 0.1f, 2, -3);
        Quaternionf rotation = Quaternion_AngleAxis(rotations[i].degrees, &rotations[i].axis);
        // Different on each axis, so a wrong order of scale and rotation would show. y runs from
        // 0.5 to 2.46 and never reaches 0, which keeps the matrix invertible.
        Vector3f scale(1.5f, 0.5f + static_cast<float>(i) * 0.01f, 2);
        Matrix4x4f trs = Matrix4x4_TRS(&position, &rotation, &scale);
        // Read from the right: scale, then rotate, then translate.
        glm::mat4 expected = glm::translate(glm::mat4(1.0f), ToGlm(position)) * glm::mat4_cast(ToGlm(rotation)) *
                             glm::scale(glm::mat4(1.0f), ToGlm(scale));
        EXPECT_TRUE(SameMatrix(trs, expected, 1e-5f));
        // Looser than for the matrix itself, as inversion adds rounding error.
        EXPECT_TRUE(SameMatrix(Matrix4x4_Inverse(&trs), glm::inverse(expected), 1e-4f));
        Matrix4x4f out;
        EXPECT_TRUE(Matrix4x4_Invert(&trs, &out));
        EXPECT_TRUE(SameMatrix(out, glm::inverse(expected), 1e-4f));
        Matrix4x4f transposed = Matrix4x4_Transpose(&trs);
        EXPECT_TRUE(SameMatrix(transposed, glm::transpose(expected), 1e-5f));
    }
    Matrix4x4f singular;
    singular.SetZero();
    // One non-zero entry leaves the determinant at 0, so no inverse exists and a zero matrix is
    // expected.
    singular[0] = 1;
    Matrix4x4f inverse = Matrix4x4_Inverse(&singular);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inverse[i], 0.0f);
    // A new Matrix4x4f is the identity, so the zeros below show that a failed Invert still
    // overwrites its output.
    Matrix4x4f out;
    EXPECT_FALSE(Matrix4x4_Invert(&singular, &out));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], 0.0f);

    // Off-centre planes make the translation entries count: for x it is -(4 + -2) / (4 - -2) =
    // -1/3.
    EXPECT_TRUE(SameMatrix(Matrix4x4_Ortho(-2, 4, -1, 3, 0.5f, 10), glm::ortho(-2.0f, 4.0f, -1.0f, 3.0f, 0.5f, 10.0f),
                           1e-6f));
    // The binding takes the field of view in degrees, glm in radians.
    EXPECT_TRUE(SameMatrix(Matrix4x4_Perspective(60, 1.5f, 0.3f, 100),
                           glm::perspective(glm::radians(60.0f), 1.5f, 0.3f, 100.0f), 1e-5f));
}

TEST_F(MathsBindingsTest, IdentityTestTolerance)
{
    Matrix4x4f m;
    EXPECT_TRUE(Matrix4x4_get_isIdentity(&m));
    // Entry 7 is off the diagonal, where the identity holds 0; the two values sit just inside and
    // just outside a tolerance of 1e-5.
    m[7] = 0.9e-5f;
    EXPECT_TRUE(Matrix4x4_get_isIdentity(&m));
    m[7] = 1.1e-5f;
    EXPECT_FALSE(Matrix4x4_get_isIdentity(&m));
    // NaN fails every ordered comparison, so the test must be written to reject it.
    m[7] = std::nanf("");
    EXPECT_FALSE(Matrix4x4_get_isIdentity(&m));
}

TEST_F(MathsBindingsTest, BoxTests)
{
    // Centre and half sizes, so the box spans (0, 1, 2) to (2, 3, 4).
    AABB box{Vector3f(1, 2, 3), Vector3f(1, 1, 1)};
    struct Case
    {
        Vector3f point;
        bool inside;
        float sqrDistance;
    };
    // Distances add up per axis: (-1, -1, 6) is 1 below in x, 2 below in y and 2 above in z,
    // giving 1 + 4 + 4 = 9. Points on a face or corner count as inside with distance 0.
    const Case cases[] = {
        {Vector3f(1, 2, 3), true, 0.0f},     {Vector3f(2, 3, 4), true, 0.0f}, // a corner counts
        {Vector3f(0, 2, 3), true, 0.0f},     {Vector3f(3, 2, 3), false, 1.0f},
        {Vector3f(3, 4, 3), false, 2.0f},    {Vector3f(-1, -1, 6), false, 1.0f + 4.0f + 4.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Bounds_Contains(&box, &c.point), c.inside);
        EXPECT_EQ(Bounds_SqrDistance(&box, &c.point), c.sqrDistance);
    }
    Ray ray{Vector3f(1, 2, -5), Vector3f(0, 0, 1)};
    float distance = -1;
    EXPECT_TRUE(Bounds_IntersectRay(&ray, &box, &distance));
    // From z = -5 to the near face at z = 2.
    EXPECT_EQ(distance, 7.0f);
    Ray inside{Vector3f(1, 2, 3), Vector3f(0, 0, 1)};
    EXPECT_TRUE(Bounds_IntersectRay(&inside, &box, &distance));
    // Starting inside, the ray reports the face it would have entered by: z = 2 lies 1 behind the
    // origin at z = 3.
    EXPECT_EQ(distance, -1.0f);
    Ray away{Vector3f(1, 2, -5), Vector3f(0, 0, -1)};
    EXPECT_FALSE(Bounds_IntersectRay(&away, &box, &distance));
    // A miss writes 0 over the -1 left by the call before.
    EXPECT_EQ(distance, 0.0f);
}

TEST_F(MathsBindingsTest, ColourSpaces)
{
    // The threshold itself still belongs to the linear part.
    EXPECT_EQ(Mathf_GammaToLinearSpace(0.04045f), 0.04045f / 12.92f);
    EXPECT_EQ(Mathf_GammaToLinearSpace(0.5f), std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
    EXPECT_EQ(Mathf_GammaToLinearSpace(1.0f), 1.0f);
    // Above 1 the curve is a plain power without the 0.055 offset.
    EXPECT_EQ(Mathf_GammaToLinearSpace(2.0f), std::pow(2.0f, 2.4f));
    EXPECT_EQ(Mathf_LinearToGammaSpace(-0.5f), 0.0f);
    EXPECT_EQ(Mathf_LinearToGammaSpace(0.0031308f), 0.0031308f * 12.92f);
    // Exact equality, so the exponent must be 0.41666f and not 1 / 2.4.
    EXPECT_EQ(Mathf_LinearToGammaSpace(0.5f), 1.055f * std::pow(0.5f, 0.41666f) - 0.055f);
    EXPECT_EQ(Mathf_LinearToGammaSpace(2.0f), std::pow(2.0f, 0.41666f));
    // The clamp that turns negatives into 0 must let NaN through.
    EXPECT_TRUE(std::isnan(Mathf_LinearToGammaSpace(std::nanf(""))));
}

TEST_F(MathsBindingsTest, VectorSlerpClampsT)
{
    Vector3f a(1, 0, 0);
    Vector3f b(0, 3, 0);
    // Length is blended along with direction: halfway between lengths 1 and 3 is 2, at 45 degrees,
    // so x and y are 2 / sqrt(2) = sqrt(2).
    Vector3f middle = Vector3_Slerp(&a, &b, 0.5f);
    EXPECT_NEAR(middle.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(middle.y, std::sqrt(2.0f), 1e-5f);
    EXPECT_EQ(Vector3_Slerp(&a, &b, 4.0f), Vector3_Slerp(&a, &b, 1.0f));
    EXPECT_EQ(Vector3_Slerp(&a, &b, -4.0f), Vector3_Slerp(&a, &b, 0.0f));
}
