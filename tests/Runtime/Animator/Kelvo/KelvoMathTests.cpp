/*
 * Checks the float4 and xform algebra in two ways: against rows computed by scipy, and against
 * hand-written edge cases that need no Python. The fixture runs a Python script once per suite and
 * keeps each output line as a kind plus a flat list of numbers. Its tests pick rows by kind and
 * read them at fixed offsets, so the script's column order and those offsets must change together.
 * The plain tests cover zero, opposite and sign-flipped inputs, where a formula could divide by
 * zero or cancel out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "tests/Runtime/Animator/Kelvo/KelvoTestSupport.h"

using namespace Kelvo;
using namespace KelvoTests;

namespace
{
constexpr float kTolerance = 1e-5f;

float4 Quat(const double* v) { return {float(v[0]), float(v[1]), float(v[2]), float(v[3])}; }
float4 Vec(const double* v, float w = 0.0f) { return {float(v[0]), float(v[1]), float(v[2]), w}; }

void ExpectNear(const float4& actual, const float4& expected, const std::string& what, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, tolerance) << what;
}

// q and -q are one rotation: compare in the expected one's hemisphere.
void ExpectSameRotation(const float4& actual, const float4& expected, const std::string& what)
{
    // With actual (0, 0, 0, -1) and expected (0, 0, 0, 1) the dot product is -1, so actual is
    // negated and the two match. Neither side is normalised here, so a result of the wrong length
    // still fails.
    const float sign = Dot(actual, expected) < 0 ? -1.0f : 1.0f;
    ExpectNear({actual.x * sign, actual.y * sign, actual.z * sign, actual.w * sign}, expected, what);
}

// Takes three, four and three numbers. The unused fourth lane is 0 for the translation and 1 for
// the scale, and ExpectNear compares that lane too.
xform Xform(const double* t, const double* q, const double* s) { return {Vec(t), Quat(q), Vec(s, 1.0f)}; }

class KelvoAlgebraReference : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Returning early leaves s_Ready false and no cases; SetUp then turns that into a failure
        // of each test instead of a silent pass.
        if (!PythonHas("numpy, scipy"))
            return;
        // RunPython wraps the script in single quotes for the shell, so this text quotes the path
        // with double quotes.
        const PythonResult result = RunPython("exec(open(\"" + std::string(MOVRA_SOURCE_DIR) +
                                              "/tests/Runtime/Animator/Kelvo/fixtures/rotation_cases.py\").read())");
        s_Ready = result.status == 0;
        for (const std::string& line : Lines(result.output))
        {
            // The first word is the kind and the rest are its numbers: "mul 0 0 0 1" becomes kind
            // "mul" with four values.
            const size_t space = line.find(' ');
            s_Cases.push_back({line.substr(0, space), ParseNumbers(line.substr(space + 1))});
        }
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test reads rows from a
        // missing or failed run.
        ASSERT_TRUE(PythonHas("numpy, scipy"));
        ASSERT_TRUE(s_Ready) << "the scipy reference did not run";
    }
    struct Case
    {
        std::string kind;
        std::vector<double> numbers;
    };
    // The pointers refer into s_Cases, which is filled before the first test and must not grow
    // while they are in use.
    static std::vector<const Case*> Of(const std::string& kind)
    {
        std::vector<const Case*> found;
        for (const Case& c : s_Cases)
            if (c.kind == kind)
                found.push_back(&c);
        // Without this check, a kind missing from the script's output would let the caller's loop
        // run zero times and pass.
        EXPECT_FALSE(found.empty()) << kind;
        return found;
    }
    static inline std::vector<Case> s_Cases;
    static inline bool s_Ready = false;
};
} // namespace

TEST_F(KelvoAlgebraReference, ProductsAndRotationsMatchScipy)
{
    // A row holds 12 numbers: left factor, right factor and expected product.
    for (const Case* c : Of("mul"))
    {
        const double* n = c->numbers.data();
        ExpectSameRotation(Normalize(QuatMul(Quat(n), Quat(n + 4))), Quat(n + 8), "mul");
    }
    for (const Case* c : Of("rotate"))
    {
        const double* n = c->numbers.data();
        ExpectNear(QuatRotate(Quat(n), Vec(n + 4)), Vec(n + 7), "rotate", 1e-5f * 4);
        const float4 x = QuatXAxis(Quat(n));
        const double one[3] = {1, 0, 0};
        ExpectNear(x, QuatRotate(Quat(n), Vec(one)), "x axis");
    }
}

TEST_F(KelvoAlgebraReference, TransformsComposeAndInvertLikeScipy)
{
    // A row holds 30 numbers, ten per transform: parent at 0, local at 10 and the expected product
    // at 20.
    for (const Case* c : Of("xform"))
    {
        const double* n = c->numbers.data();
        const xform p = Xform(n, n + 3, n + 7);
        const xform l = Xform(n + 10, n + 13, n + 17);
        const xform g = XformMul(p, l);
        ExpectNear(g.t, Vec(n + 20), "XformMul t", 1e-5f * 4);
        ExpectSameRotation(g.q, Quat(n + 23), "XformMul q");
        ExpectNear(g.s, Vec(n + 27, 1.0f), "XformMul s");
        // Uses the product just computed, not scipy's, so this checks that XformInvMul undoes
        // XformMul for the same parent.
        const xform back = XformInvMul(p, g);
        ExpectNear(back.t, l.t, "XformInvMul t", 1e-5f * 4);
        ExpectSameRotation(back.q, l.q, "XformInvMul q");
        ExpectNear(back.s, l.s, "XformInvMul s");
    }
    // An identity parent gives the local transform back, its rotation normalised.
    const xform local = {{1, 2, 3, 0}, {0, 0, 2, 0}, {2, 2, 2, 1}};
    const xform g = XformMul(xform::Identity(), local);
    ExpectNear(g.t, local.t, "identity parent t");
    ExpectNear(g.q, {0, 0, 1, 0}, "identity parent q");
}

TEST_F(KelvoAlgebraReference, FromToAndBlendsMatchScipy)
{
    for (const Case* c : Of("fromto"))
    {
        const double* n = c->numbers.data();
        ExpectSameRotation(QuatFromTo(Vec(n), Vec(n + 3)), Quat(n + 6), "QuatFromTo");
    }
    // A row holds 31 numbers: a at 0, b at 10, the weight at 20 and the expected blend from 21.
    for (const Case* c : Of("blend"))
    {
        const double* n = c->numbers.data();
        const xform a = Xform(n, n + 3, n + 7);
        const xform b = Xform(n + 10, n + 13, n + 17);
        const float k = static_cast<float>(n[20]);
        const xform r = XformBlend(a, b, {k, k, k, k});
        ExpectNear(r.t, Vec(n + 21), "XformBlend t");
        // Compared without the sign correction, so the blend must also land in the same hemisphere
        // as the reference.
        ExpectNear(r.q, Quat(n + 24), "XformBlend q");
        ExpectNear(r.s, Vec(n + 28, 1.0f), "XformBlend s");
    }
}

TEST(KelvoAlgebra, DegenerateRotationsNeverBecomeNonNumbers)
{
    const float4 identity = {0, 0, 0, 1};
    ExpectNear(Normalize({0, 0, 0, 0}), identity, "zero quaternion");
    ExpectNear(Normalize({1e-7f, 0, 0, 0}), identity, "tiny quaternion");
    ExpectNear(Normalize({0, 3, 0, 4}), {0, 0.6f, 0, 0.8f}, "ordinary quaternion");
    // A half turn weighted by 0 leaves no rotation: the identity, not a normalised zero.
    const xform halfTurn = {{1, 2, 3, 0}, {0, 1, 0, 0}, {2, 2, 2, 1}};
    const xform none = XformWeight(halfTurn, {0, 0, 0, 0});
    ExpectNear(none.q, identity, "XformWeight 0 of a half turn");
    ExpectNear(none.t, {0, 0, 0, 0}, "XformWeight 0 translation");
    ExpectNear(none.s, {1, 1, 1, 1}, "XformWeight scale");
    const xform flipped = {{0, 0, 0, 0}, {0, 0, 0, -1}, {1, 1, 1, 1}};
    // The sign must survive: (0, 0, 0, 1) is the same rotation but would fail here.
    ExpectNear(XformWeight(flipped, {0.3f, 0.3f, 0.3f, 0.3f}).q, {0, 0, 0, -1}, "XformWeight of (0, 0, 0, -1)");

    // The pairs point in opposite directions but need not be of unit or equal length: the third is
    // (0.3, -0.4, 0.5) times -2.
    const struct
    {
        float4 from;
        float4 to;
    } opposite[] = {{{1, 0, 0, 0}, {-2, 0, 0, 0}}, {{0, 1, 0, 0}, {0, -1, 0, 0}}, {{0.3f, -0.4f, 0.5f, 0}, {-0.6f, 0.8f, -1, 0}}};
    for (const auto& c : opposite)
    {
        const float4 q = QuatFromTo(c.from, c.to);
        // Opposite directions have no unique turning axis, so the checks test properties of the
        // result, not one fixed quaternion. w is the cosine of half the angle, and cos 90° is 0.
        EXPECT_NEAR(q.w, 0.0f, kTolerance);
        EXPECT_NEAR(Dot(q, q), 1.0f, kTolerance);
        // A half turn about an axis at right angles to the direction.
        EXPECT_NEAR(Dot(q, c.from), 0.0f, kTolerance);
        const float4 turned = QuatRotate(q, c.from);
        ExpectNear(turned, {-c.from.x, -c.from.y, -c.from.z, 0}, "half turn");
    }
    ExpectNear(QuatFromTo({1, 2, 3, 0}, {2, 4, 6, 0}), identity, "equal directions");
    ExpectNear(QuatFromTo({0, 0, 0, 0}, {0, 1, 0, 0}), identity, "zero direction");

    // Blends at their ends: a with its rotation normalised, and b in a's hemisphere.
    const xform a = {{1, 2, 3, 0}, {0, 0, 0, 2}, {1, 2, 3, 1}};
    const xform b = {{-1, 0, 1, 0}, {0, 0, 0, -1}, {3, 2, 1, 1}};
    const xform start = XformBlend(a, b, {0, 0, 0, 0});
    ExpectNear(start.t, a.t, "XformBlend 0 t");
    ExpectNear(start.q, identity, "XformBlend 0 q");
    ExpectNear(start.s, a.s, "XformBlend 0 s");
    const xform end = XformBlend(a, b, {1, 1, 1, 1});
    ExpectNear(end.t, b.t, "XformBlend 1 t");
    // b's rotation is (0, 0, 0, -1), whose dot product with a's is negative, so it is flipped and
    // the blend ends at (0, 0, 0, 1).
    ExpectNear(end.q, identity, "XformBlend 1 q");
    ExpectNear(end.s, b.s, "XformBlend 1 s");

    const float4 q = Normalize({0.1f, -0.7f, 0.2f, 0.5f});
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        // At t = 0.5 a plain lerp of q and -q would cancel to zero; taking the shorter way round
        // has to keep q at unit length.
        const float4 r = QuatLerpShortest(q, {-q.x, -q.y, -q.z, -q.w}, {t, t, t, t});
        ExpectSameRotation(r, q, "q and -q");
        EXPECT_NEAR(Dot(r, r), 1.0f, kTolerance);
    }
}

TEST(KelvoAlgebra, LengthsAndReciprocalsAtZero)
{
    EXPECT_EQ(Length({0, 0, 0, 0}), 0.0f);
    EXPECT_NEAR(Length({3, 0, 4, 0}), 5.0f, kTolerance);
    const float4 r = Reciprocal({2, 0, -0.0f, 0.25f});
    EXPECT_NEAR(r.x, 0.5f, kTolerance);
    EXPECT_EQ(r.y, INFINITY);
    // The sign of a zero carries over: -0 gives minus infinity where +0 gives plus infinity.
    EXPECT_EQ(r.z, -INFINITY);
    EXPECT_NEAR(r.w, 4.0f, kTolerance);
    // A zero scale lane makes the local transform's scale lane infinite.
    const xform p = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 1, 1}};
    const xform g = {{1, 1, 1, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    const xform local = XformInvMul(p, g);
    EXPECT_TRUE(std::isinf(local.s.y));
    // Only non-finite is required, so infinity and NaN both pass. The x lane, with parent scale 1,
    // must still come out as 1.
    EXPECT_FALSE(std::isfinite(local.t.y));
    EXPECT_NEAR(local.t.x, 1.0f, kTolerance);
}
