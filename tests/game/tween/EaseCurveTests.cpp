// The 28 easing curves and AngleLerp against their formulas evaluated in double precision
// with NumPy (fixtures/curve_oracle.txt, written by curve_oracle.py beside this file), and
// the curves' own landmarks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/tween/ObjectTween.h"
#include "platform/tressel/EnumParsing.h"
#include "platform/tressel/Registration.h"

namespace
{
using Game::ObjectTween;

// Checks the curve functions of ObjectTween, looked up by index through CurveFunction, against
// rows of expected values that ReadOracle loads from a text fixture, where rows marked "angle" go
// to AngleLerp instead. The comparison allows an error that grows with the size of the numbers.
// The remaining tests need no fixture: they pin end points, branches and clamping, find peaks and
// dips by scanning t in steps of 0.001, and parse enum names.
struct OracleRow
{
    std::string curve;
    double start;
    double end;
    double t;
    double value;
};

std::vector<OracleRow> ReadOracle()
{
    // The source directory is compiled into the path, so the working directory does not matter. If
    // the file can't be opened, the loop ends at once and the result is empty, which the caller's
    // row count catches.
    std::ifstream in(MOVRA_SOURCE_DIR "/tests/game/tween/fixtures/curve_oracle.txt");
    std::vector<OracleRow> rows;
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        OracleRow row;
        std::string value;
        fields >> row.curve >> row.start >> row.end >> row.t >> value;
        // The value is read as text first, because stream extraction into a double need not accept
        // "nan".
        row.value = value == "nan" ? std::nan("") : std::stod(value);
        rows.push_back(row);
    }
    return rows;
}

// Single-precision rounding of the inputs and of a handful of operations.
bool CloseInSinglePrecision(float got, double want, double start, double end)
{
    // NaN compares false with everything, so it has to be settled before the subtraction: an
    // expected NaN is matched only by a NaN.
    if (std::isnan(want))
        return std::isnan(got);
    // The inputs count too, because a small result of large inputs still carries their rounding
    // error. The floor of 1 keeps the tolerance at 4e-6 near zero; with an end of 1024 it is about
    // 0.004.
    const double scale = std::max({1.0, std::fabs(start), std::fabs(end), std::fabs(want)});
    return std::fabs(static_cast<double>(got) - want) <= 4e-6 * scale;
}

TEST(EaseCurves, EveryCurveMatchesItsFormulaInDoublePrecision)
{
    const std::vector<OracleRow> rows = ReadOracle();
    // That makes 401 rows. Without this check an empty fixture would pass, as the loop would have
    // nothing to compare.
    ASSERT_EQ(rows.size(), 28u * 2u * 7u + 9u) << "fixtures/curve_oracle.txt is missing or incomplete";
    for (const OracleRow& row : rows)
    {
        const float s = static_cast<float>(row.start);
        const float e = static_cast<float>(row.end);
        const float t = static_cast<float>(row.t);
        float got;
        if (row.curve == "angle")
            got = ObjectTween::AngleLerp(s, e, t);
        else
        {
            Game::EaseCurveFunction curve = ObjectTween::CurveFunction(std::stoi(row.curve));
            ASSERT_NE(curve, nullptr) << row.curve;
            got = curve(s, e, t);
        }
        EXPECT_TRUE(CloseInSinglePrecision(got, row.value, row.start, row.end))
            << "curve " << row.curve << " (" << s << ", " << e << ", " << t << "): " << got << " against " << row.value;
    }
}

TEST(EaseCurves, EndsAreStartAndEndExceptThePowersOfTwo)
{
    for (int32_t n = 0; n < Game::kEaseCurveCount; ++n)
    {
        Game::EaseCurveFunction curve = ObjectTween::CurveFunction(n);
        // These indices are left out because their curves do not meet both ends within 1e-5.
        if (n == 15 || n == 16 || n == 17)
            continue;
        EXPECT_NEAR(curve(3.0f, 7.0f, 0.0f), 3.0f, 1e-5f) << n;
        EXPECT_NEAR(curve(3.0f, 7.0f, 1.0f), 7.0f, 1e-5f) << n;
    }
    EXPECT_EQ(ObjectTween::ElasticOut(3.0f, 7.0f, 0.0f), 3.0f);
    EXPECT_EQ(ObjectTween::ElasticOut(3.0f, 7.0f, 1.0f), 7.0f);
    // An exponential curve misses its end by 2^-10 of the range, so a range of 1024 makes the gap
    // exactly 1. The in-out curve covers half its range in each half of t, so it takes 2048 to get
    // the same gap of 1.
    EXPECT_EQ(ObjectTween::ExponentialOut(0.0f, 1024.0f, 1.0f), 1023.0f);
    EXPECT_EQ(ObjectTween::ExponentialIn(0.0f, 1024.0f, 0.0f), 1.0f);
    EXPECT_EQ(ObjectTween::ExponentialInOut(0.0f, 2048.0f, 0.0f), 1.0f);
    EXPECT_EQ(ObjectTween::ExponentialInOut(0.0f, 2048.0f, 1.0f), 2047.0f);
    EXPECT_EQ(ObjectTween::CurveFunction(28), nullptr) << "Recoil selects no curve";
    // Indices outside the table give null on both sides, so a caller must test the result before
    // calling it.
    EXPECT_EQ(ObjectTween::CurveFunction(-1), nullptr);
}

TEST(EaseCurves, BranchesClampsAndExtrapolation)
{
    EXPECT_FLOAT_EQ(ObjectTween::QuadraticInOut(2.0f, 6.0f, 0.5f), 4.0f) << "t = 0.5 takes the second branch";
    EXPECT_FLOAT_EQ(ObjectTween::Linear(2.0f, 6.0f, 1.5f), 6.0f);
    // Linear clamps t, but this curve does not: 1.5 squared is 2.25, so it runs on to 2 + 2.25 * 4
    // = 11, well past the end at 6. Code that needs to stop at the end has to limit t itself.
    EXPECT_FLOAT_EQ(ObjectTween::QuadraticIn(2.0f, 6.0f, 1.5f), 2.0f + 2.25f * 4.0f);
    EXPECT_FLOAT_EQ(ObjectTween::SpringSettle(2.0f, 6.0f, -0.2f), 2.0f);
    // 0.9090909 in single precision lies below 2.5 / 2.75 only when compared in double.
    const float justBelow = 0.9090909f;
    ASSERT_LT(static_cast<double>(justBelow), 2.5 / 2.75);
    // Offset from the centre of the bounce segment expected here: about 0.0909, so 7.5625 * v * v
    // is about 0.0625, and adding 0.9375 gives about 1.
    const float v = justBelow - 0.8181818f;
    EXPECT_FLOAT_EQ(ObjectTween::BounceOut(0.0f, 1.0f, justBelow), 7.5625f * v * v + 0.9375f);
}

TEST(EaseCurves, SpringSettlePeaksThenDipsThenSettles)
{
    float peak = -1.0f;
    float peakAt = 0.0f;
    for (int i = 400; i <= 700; ++i)
    {
        const float t = static_cast<float>(i) / 1000.0f;
        const float value = ObjectTween::SpringSettle(0.0f, 1.0f, t);
        if (value > peak)
        {
            peak = value;
            peakAt = t;
        }
    }
    EXPECT_NEAR(peakAt, 0.58f, 0.02f);
    EXPECT_NEAR(peak, 1.084f, 0.003f);
    float dip = 2.0f;
    float dipAt = 0.0f;
    // The scan starts beyond the peak near 0.58. Samples close to t = 0 must stay out of it,
    // because the curve starts at 0, far below the dip of 0.972.
    for (int i = 700; i <= 950; ++i)
    {
        const float t = static_cast<float>(i) / 1000.0f;
        const float value = ObjectTween::SpringSettle(0.0f, 1.0f, t);
        if (value < dip)
        {
            dip = value;
            dipAt = t;
        }
    }
    EXPECT_NEAR(dipAt, 0.8f, 0.03f);
    EXPECT_NEAR(dip, 0.972f, 0.003f);
    EXPECT_FLOAT_EQ(ObjectTween::SpringSettle(0.0f, 1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(ObjectTween::SpringSettle(0.0f, 1.0f, 1.7f), 1.0f) << "t is clamped";
}

TEST(EaseCurves, OvershootInDipsBelowTheStart)
{
    float lowest = 1.0f;
    float lowestAt = 0.0f;
    for (int i = 0; i <= 1000; ++i)
    {
        const float t = static_cast<float>(i) / 1000.0f;
        const float value = ObjectTween::OvershootIn(0.0f, 1.0f, t);
        if (value < lowest)
        {
            lowest = value;
            lowestAt = t;
        }
    }
    EXPECT_NEAR(lowestAt, 0.42f, 0.01f);
    // The curve goes a tenth of the range below its start, so a value that must not fall below the
    // start can't use it unguarded.
    EXPECT_NEAR(lowest, -0.1f, 0.002f);
}

TEST(EaseCurves, AngleLerpTakesTheShortWayOnce)
{
    struct Case
    {
        float start, end, t, want;
    };
    // From 350 to 10 the plain difference is -340, which becomes +20, so the halfway value is 360:
    // results are not wrapped back into 0 to 360. Nor is t clamped: from 10 to 350 the turn is
    // -20, and t = 2 gives 10 - 40 = -30. A difference of exactly 180 stays positive.
    const Case cases[] = {
        {350.0f, 10.0f, 0.5f, 360.0f}, {10.0f, 350.0f, 0.5f, 0.0f}, {0.0f, 180.0f, 0.5f, 90.0f},
        {350.0f, 10.0f, 1.0f, 370.0f}, {10.0f, 350.0f, 2.0f, -30.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ObjectTween::AngleLerp(c.start, c.end, c.t), c.want) << c.start << " to " << c.end << " at " << c.t;
}

TEST(EaseCurves, CurveNamesParseIgnoringLetterCase)
{
    tressel::Class* curves = tressel::ClassOf<Game::EaseCurve>();
    // The last argument, true, turns on the case-insensitive match. Unbox gives a pointer to the
    // boxed value, which is copied out at once.
    auto parsed = [&](const char* name) {
        return *static_cast<Game::EaseCurve*>(
            tressel::Unbox(tressel::EnumParseClass(curves, tressel::NewString(name), true)));
    };
    EXPECT_EQ(parsed("exponentialout"), Game::EaseCurve::ExponentialOut);
    EXPECT_EQ(parsed("ELASTICOUT"), Game::EaseCurve::ElasticOut);
    // Recoil parses like the other names although CurveFunction has no curve for it, so a
    // successful parse does not promise a function to call.
    EXPECT_EQ(parsed("Recoil"), Game::EaseCurve::Recoil);
    auto repeat = *static_cast<Game::RepeatMode*>(tressel::Unbox(
        tressel::EnumParseClass(tressel::ClassOf<Game::RepeatMode>(), tressel::NewString("backandforth"), true)));
    EXPECT_EQ(repeat, Game::RepeatMode::BackAndForth);
    auto property = *static_cast<Game::ColorProperty*>(tressel::Unbox(
        tressel::EnumParseClass(tressel::ClassOf<Game::ColorProperty>(), tressel::NewString("_tintcolor"), true)));
    EXPECT_EQ(property, Game::ColorProperty::TintColor);
}
} // namespace
