// The cubic forms of particle curves: which curves fit, building, evaluation, integrals and
// extremes, and the cubic solver against numpy.roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Runtime/Particles/PolynomialCurve.h"
#include "tests/Runtime/Particles/ParticleTestSupport.h"

namespace PolynomialCurveTests
{
// Slopes left out are 0, so the curve runs flat into and out of the key and eases between
// neighbours instead of forming a straight line.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// Edits the key array in place through the reference from GetKeys, so ResetCache has to follow or
// the curve could answer from data cached for its former keys. An empty list skips the insert,
// because data() of an empty vector may be null, and leaves a curve with no keys.
AnimationCurve Curve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    KeyframeArray<float>& array = curve.GetKeys();
    array.clear();
    std::vector<Keyframe> list(keys);
    if (!list.empty())
        array.InsertRange(array.end(), list.data(), list.data() + list.size());
    curve.ResetCache();
    return curve;
}

// Spreads count keys evenly from start to 1, with flat slopes and the key's index as its value.
// The step divides by count - 1, so count must be at least 2. EvenKeys(8, 0.1f) puts keys 0.9 / 7,
// about 0.129, apart with values 0 to 7.
AnimationCurve EvenKeys(int count, float start)
{
    AnimationCurve curve;
    std::vector<Keyframe> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(Key(start + (1.0f - start) * static_cast<float>(i) / static_cast<float>(count - 1), float(i)));
    curve.GetKeys().InsertRange(curve.GetKeys().end(), keys.data(), keys.data() + keys.size());
    curve.ResetCache();
    return curve;
}
} // namespace PolynomialCurveTests

using namespace PolynomialCurveTests;

TEST(PolynomialCurveTest, WhichCurvesFitEachForm)
{
    struct Case
    {
        const char* name;
        AnimationCurve curve;
        bool twoSegment;
        bool piecewise;
    };
    // The two-segment form is expected to take at most three keys, with the first at 0 and the
    // last at 1; a start of 0.00005 still counts as 0 while 0.001 does not. The piecewise form is
    // limited by pieces, and a late first key costs one more: 8 keys from 0.1 make 7 gaps plus the
    // constant lead-in, which is 8 and fits, while 10 keys from 0 make 9 and do not.
    const Case cases[] = {
        {"empty", Curve({}), true, true},
        {"one key anywhere", Curve({Key(0.5f, 2.0f)}), true, true},
        {"first key at 0.001", Curve({Key(0.001f, 0), Key(0.5f, 1), Key(1, 0)}), false, true},
        {"first key at 0.00005", Curve({Key(0.00005f, 0), Key(0.5f, 1), Key(1, 0)}), true, true},
        {"four keys", Curve({Key(0, 0), Key(0.3f, 1), Key(0.6f, 1), Key(1, 0)}), false, true},
        {"last key at 0.9", Curve({Key(0, 0), Key(0.5f, 1), Key(0.9f, 0)}), false, true},
        {"9 keys from 0 to 1 (8 pieces)", EvenKeys(9, 0.0f), false, true},
        {"10 keys from 0 to 1 (9 pieces)", EvenKeys(10, 0.0f), false, false},
        {"8 keys from 0.1 to 1 (8 pieces)", EvenKeys(8, 0.1f), false, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TwoSegmentCubic::IsPossible(c.curve), c.twoSegment) << c.name;
        EXPECT_EQ(PiecewiseCubic::IsPossible(c.curve), c.piecewise) << c.name;
    }
}

TEST(PolynomialCurveTest, BuildingAndEvaluatingTheTwoSegmentForm)
{
    TwoSegmentCubic form;
    // The last argument of Build scales the values: the lone key's 2 times 3 gives 6 at whatever
    // time is asked.
    ASSERT_TRUE(TwoSegmentCubic::Build(form, Curve({Key(0.5f, 2.0f)}), 3.0f));
    for (float t : {0.0f, 0.4f, 1.0f})
        EXPECT_EQ(form.Evaluate(t), 6.0f);

    // Both slopes of 1 make this a straight line with a single piece. The split then sits at 1 and
    // the second segment repeats the four coefficients of the first.
    AnimationCurve two = Curve({Key(0, 0, 0, 1), Key(1, 1, 1, 0)});
    ASSERT_TRUE(TwoSegmentCubic::Build(form, two, 1.0f));
    EXPECT_EQ(form.split, 1.0f);
    EXPECT_TRUE(std::equal(form.segments[0], form.segments[0] + 4, form.segments[1]));

    // With three keys the split is the time of the middle one, here 0.3.
    AnimationCurve three = Curve({Key(0, 0, 0, 1), Key(0.3f, 1, 0, 0), Key(1, 0, -1, 0)});
    ASSERT_TRUE(TwoSegmentCubic::Build(form, three, 1.0f));
    EXPECT_FLOAT_EQ(form.split, 0.3f);
    EXPECT_NEAR(form.Evaluate(0.3f), 1.0f, 1e-5f) << "piece 0 holds the split";
    const float* s1 = form.segments[1];
    // Piece 1 takes time measured from the split, so 0.31 becomes 0.01. The expected value is
    // written out in Horner form, which shows that the coefficients are stored from the cubic term
    // down to the constant.
    EXPECT_FLOAT_EQ(form.Evaluate(0.31f), ((s1[0] * 0.01f + s1[1]) * 0.01f + s1[2]) * 0.01f + s1[3]);
    // Samples on both sides of the split are held against the curve's own evaluation, bypassing
    // its cache.
    for (float t : {0.05f, 0.2f, 0.5f, 0.9f})
        EXPECT_NEAR(form.Evaluate(t), three.EvaluateWithoutCache(t), 1e-5f) << t;

    // The split of 0.25 is a marker: four keys are refused, and a Build that wrote to the form
    // before checking would overwrite it.
    TwoSegmentCubic untouched;
    untouched.split = 0.25f;
    EXPECT_FALSE(TwoSegmentCubic::Build(untouched, EvenKeys(4, 0.0f), 1.0f));
    EXPECT_EQ(untouched.split, 0.25f) << "a refused build leaves the form alone";
}

TEST(PolynomialCurveTest, ThePiecewiseFormAndItsIntegrals)
{
    PiecewiseCubic form;
    // Two inner keys give three pieces: constant 1 up to 0.2, the ease from 1 to 3 up to 0.8, and
    // constant 3 after that. The last end lies at 1.01, so time 1 still falls inside a piece.
    ASSERT_TRUE(PiecewiseCubic::Build(form, Curve({Key(0.2f, 1.0f), Key(0.8f, 3.0f)}), 1.0f));
    ASSERT_EQ(form.count, 3);
    EXPECT_FLOAT_EQ(form.ends[0], 0.2f);
    EXPECT_FLOAT_EQ(form.ends[1], 0.8f);
    EXPECT_FLOAT_EQ(form.ends[2], 1.01f);
    EXPECT_EQ(form.Evaluate(0.1f), 1.0f);
    EXPECT_EQ(form.Evaluate(0.9f), 3.0f);
    // Integrate works on the form itself, so the checks of plain values have to come before it.
    form.Integrate();
    EXPECT_EQ(form.EvaluateIntegral(2.0f), 1.0f) << "beyond every end the integral reads 1";
    EXPECT_NEAR(form.EvaluateIntegral(0.2f), 0.2f, 1e-6f);
    // The area is 0.2 of value 1, then 0.6 at a mean of 2, since an ease with flat ends is
    // symmetric about its midpoint, then 0.2 of value 3: 0.2 + 1.2 + 0.6 = 2.
    EXPECT_NEAR(form.EvaluateIntegral(1.0f), 0.2f + 0.6f * 2.0f + 0.2f * 3.0f, 1e-5f);

    // Constant -1 from 0 to 1: the two-segment form stops at 1, the piecewise one at 1.01.
    AnimationCurve minusOne = Curve({Key(0, -1), Key(1, -1)});
    TwoSegmentCubic two;
    ASSERT_TRUE(TwoSegmentCubic::Build(two, minusOne, 1.0f));
    two.Integrate();
    float lo, hi;
    two.FindMinMaxIntegrated(lo, hi);
    EXPECT_FLOAT_EQ(lo, -1.0f);
    // The integral starts at 0 and falls from there, so its maximum is the starting value.
    EXPECT_EQ(hi, 0.0f);
    PiecewiseCubic piecewise;
    PiecewiseCubic::Build(piecewise, minusOne, 1.0f);
    piecewise.Integrate();
    piecewise.FindMinMaxIntegrated(lo, hi);
    EXPECT_FLOAT_EQ(lo, -1.01f);
    EXPECT_EQ(hi, 0.0f);
}

TEST(PolynomialCurveTest, IntegralsMatchNumpy)
{
    AnimationCurve three = Curve({Key(0, 0.5f, 0, 2), Key(0.4f, 1.5f, 0, 0), Key(1, -1, -3, 0)});
    TwoSegmentCubic plain;
    ASSERT_TRUE(TwoSegmentCubic::Build(plain, three, 2.0f));
    // The integrating calls change the form they are called on. Working on copies keeps the raw
    // coefficients in plain, which are what the Python script integrates.
    TwoSegmentCubic once = plain, twice = plain;
    once.Integrate();
    twice.DoubleIntegrate();
    PiecewiseCubic pOnce, pTwice;
    PiecewiseCubic::Build(pOnce, three, 2.0f);
    pTwice = pOnce;
    pOnce.Integrate();
    pTwice.DoubleIntegrate();
    // The times cover the inside of piece 0, the split itself at 0.4, the inside of piece 1 and
    // the end.
    for (float t : {0.1f, 0.4f, 0.7f, 1.0f})
    {
        // Integral over [0, t] = integral of piece 0 over [0, min(t, split)] + piece 1 beyond.
        auto integrals = [](const float* p, float u, double& first, double& second) {
            std::ostringstream args;
            // Nine significant digits are enough for a float to survive the trip through text
            // unchanged; the stream's default of six is not.
            args.precision(9);
            args << "tests/Runtime/Particles/fixtures/cubic_oracle.py integral " << p[0] << ' ' << p[1] << ' '
                 << p[2] << ' ' << p[3] << ' ' << u;
            std::string problem;
            const std::vector<std::string> lines = ParticleTests::RunPython(args.str(), true, problem);
            // The lambda hands its error back as text because gtest's ASSERT macros need a
            // function returning void. The caller asserts on the text, where an empty string means
            // success.
            if (lines.size() != 1)
                return problem;
            std::istringstream in(lines[0]);
            in >> first >> second;
            return std::string();
        };
        // Splits t into the time spent in each piece: 0.7 with the split at 0.4 gives p = 0.4 and
        // q = 0.3, while 0.1 gives p = 0.1 and q = 0.
        const float p = std::min(t, plain.split);
        const float q = std::max(t - plain.split, 0.0f);
        double f0 = 0, s0 = 0, f1 = 0, s1 = 0, fSplit = 0, sSplit = 0;
        std::string problem = integrals(plain.segments[0], p, f0, s0);
        ASSERT_EQ(problem, "");
        problem = integrals(plain.segments[1], q, f1, s1);
        ASSERT_EQ(problem, "");
        problem = integrals(plain.segments[0], plain.split, fSplit, sSplit);
        ASSERT_EQ(problem, "");
        const double first = f0 + f1;
        // Past the split the running integral does not restart at 0 but at fSplit, the whole area
        // of piece 0. That adds a rectangle fSplit * q to the double integral. For t = 0.7 the sum
        // is the double integral of piece 0 up to 0.4, plus fSplit * 0.3, plus that of piece 1
        // over 0.3. At or before the split, s0 alone is the answer.
        const double second = s0 + (q > 0.0f ? fSplit * q + s1 : 0.0);
        EXPECT_NEAR(once.EvaluateIntegral(t), first, 1e-5) << t;
        EXPECT_NEAR(pOnce.EvaluateIntegral(t), first, 1e-5) << t;
        EXPECT_NEAR(twice.EvaluateDoubleIntegral(t), second, 1e-5) << t;
        EXPECT_NEAR(pTwice.EvaluateDoubleIntegral(t), second, 1e-5) << t;
    }
}

TEST(PolynomialCurveTest, SolveCubicFindsTheRootsNumpyFinds)
{
    struct Case
    {
        float a, b, c, d;
    };
    // Coefficients run from the cubic term to the constant. Leading zeros lower the degree, so the
    // solver must not divide by a without looking. The last row factors into 0.5 (x - 0.5)(x^2 -
    // 3), with roots 0.5 and plus or minus 1.732.
    const Case cases[] = {
        {1, -6, 11, -6},      // 1, 2, 3
        {1, -3, 3, -1},       // triple root 1
        {1, -5, 8, -4},       // 1 and the double root 2
        {2, 0, -2, 0},        // -1, 0, 1
        {1, 0, 0, -8},        // one real root 2
        {1, 1, 1, 1},         // one real root -1
        {0, 1, -4, 4},        // a quadratic with the double root 2
        {0, 0, 2, -1},        // linear: 0.5
        {0.5f, -0.25f, -1.5f, 0.75f},
    };
    for (const Case& c : cases)
    {
        std::ostringstream args;
        args << "tests/Runtime/Particles/fixtures/cubic_oracle.py roots " << c.a << ' ' << c.b << ' ' << c.c << ' '
             << c.d;
        std::string problem;
        const std::vector<std::string> lines = ParticleTests::RunPython(args.str(), true, problem);
        ASSERT_EQ(lines.size(), 1u) << problem;
        std::vector<double> expected;
        std::istringstream in(lines[0]);
        for (double r; in >> r;)
            expected.push_back(r);
        float roots[3];
        const int n = SolveCubic(c.a, c.b, c.c, c.d, roots);
        ASSERT_GT(n, 0) << args.str();
        // Every root found is a root numpy knows, and every root numpy knows is found.
        for (int i = 0; i < n; ++i)
        {
            // Starts above any real distance, so an empty expected list fails the check below
            // instead of passing it.
            double nearest = 1e30;
            for (double e : expected)
                nearest = std::min(nearest, std::fabs(e - roots[i]));
            // The tolerance is wide because repeated roots are sensitive: near a double root a
            // relative error of 1e-7 shifts the result by roughly its square root, about 3e-4, and
            // a triple root moves further. Root counts are not compared, so a repeated root may be
            // reported once or several times.
            EXPECT_LT(nearest, 2e-3) << args.str() << " root " << roots[i];
        }
        for (double e : expected)
        {
            // The reverse search catches a root the solver left out, which the loop above cannot
            // notice.
            double nearest = 1e30;
            for (int i = 0; i < n; ++i)
                nearest = std::min(nearest, std::fabs(e - roots[i]));
            EXPECT_LT(nearest, 2e-3) << args.str() << " missing " << e;
        }
    }
    float roots[3];
    // With a, b and c all 0 nothing is left to solve, and the solver has to return 0 rather than
    // divide by a zero coefficient.
    EXPECT_EQ(SolveCubic(0, 0, 0, 1, roots), 0) << "no equation, no root";
    EXPECT_EQ(SolveCubic(0, 1, 0, 1, roots), 0) << "x^2 + 1";
}
