/*
 * Compares root motion taken from clips with results computed independently in Python, and pins
 * edge cases by hand-worked values. The two clip rigs sample a known analytic path into curves, so
 * a test can ask for the exact transform at a time and compare it with what evaluation yields. The
 * reference tests evaluate their cases first, collect inputs as JSON and results in parallel
 * vectors, then run Python once and match lines by case index. The remaining tests cover time
 * mapping, curve sampling, blending of motion outputs, and the path from motion to avatar and
 * bone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "tests/Runtime/Animator/Kelvo/EvaluationTestSupport.h"
#include "tests/Runtime/Animator/Kelvo/KelvoTestSupport.h"

using namespace Kelvo;
using namespace KelvoEvaluationTests;

namespace
{
constexpr float kPi = 3.14159265f;

// The tilt about x applies first and the yaw about y after it, so the heading stays the yaw
// whatever the lean. Quaternions take half angles, hence the divisions by 2.
float4 RootTurn(float yawRadians, float tiltRadians)
{
    const float4 yaw = {0, std::sin(yawRadians / 2), 0, std::cos(yawRadians / 2)};
    const float4 tilt = {std::sin(tiltRadians / 2), 0, 0, std::cos(tiltRadians / 2)};
    return QuatMul(yaw, tilt);
}

// A humanoid clip of one second at 10 frames a second: the root walks 1.5 along z turning
// 40 degrees and leaning 5 degrees, bobbing; the feet swing under it. Curves 0-6 are the
// root, 7-13 the left foot goal, 14-20 the right foot goal.
struct HumanClipRig
{
    // The clip, memory and output below are created from this builder's arena, so they are usable
    // only while the rig lives.
    ControllerBuilder b;
    ClipMuscleConstant* clip = nullptr;
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;
    std::vector<std::vector<float>> frames;

    // u is the phase from 0 to 1. At 0.5 the root is at (0, 0.95, 0.75) with a yaw of 20 degrees.
    // Sway and bob return to their start values at 1, so a full cycle leaves just the z travel and
    // the yaw.
    static xform RootAt(float u)
    {
        const float4 q = RootTurn(0.6981317f * u, 0.0872665f);
        return {{0.1f * std::sin(2 * kPi * u), 0.9f + 0.05f * std::cos(4 * kPi * u), 1.5f * u, 0}, q, {1, 1, 1, 1}};
    }
    // The goal is relative to the root. The right foot runs half a cycle behind: at u = 0.25 the
    // left is at z = 0.2 and the right at z = -0.2. Start and stop coincide, apart from rounding.
    static xform FootAt(float u, bool left)
    {
        const float side = left ? 0.1f : -0.1f;
        const float phase = left ? 0.0f : kPi;
        return {{side, -0.85f + 0.08f * std::sin(2 * kPi * u + phase), 0.2f * std::sin(2 * kPi * u + phase), 0},
                RootTurn(0.2f * std::sin(2 * kPi * u + phase), 0.0f),
                {1, 1, 1, 1}};
    }

    explicit HumanClipRig(bool loop)
    {
        // The end is included: ten intervals at 10 frames a second need eleven frames to reach the
        // stop at 1 second.
        for (int f = 0; f <= 10; ++f)
        {
            const float u = static_cast<float>(f) / 10.0f;
            std::vector<float> row;
            // The order of transforms and lanes fixes the curve numbers: 3 for position and 4 for
            // rotation make 7 per transform, 21 per row.
            for (const xform& x : {RootAt(u), FootAt(u, true), FootAt(u, false)})
                for (float v : {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w})
                    row.push_back(v);
            frames.push_back(row);
        }
        clip = DenseMuscleClip(b.arena, 21, frames, 10.0f, loop);
        // Slots 0-6 of the index array belong to the generic motion bone and stay unmapped, so
        // curve k serves slot 7 + k: root at 7-13, left foot at 14-20, right foot at 21-27.
        for (int k = 0; k < 21; ++k)
            clip->m_IndexArray[static_cast<size_t>(7 + k)] = k;
        clip->m_StartX = RootAt(0);
        // Stored as inverse(stop) * start, the start seen from the stop. Inverting it and
        // multiplying it onto the start therefore gives the stop back, which the target test
        // relies on.
        clip->m_DeltaPose.m_RootX = XformMul(MotionInverse(RootAt(1)), RootAt(0));
        clip->m_LeftFootStartX = FootAt(0, true);
        clip->m_RightFootStartX = FootAt(0, false);
        clip->m_DeltaPose.m_GoalArray[0].m_X = XformMul(MotionInverse(FootAt(1, true)), FootAt(0, true));
        clip->m_DeltaPose.m_GoalArray[1].m_X = XformMul(MotionInverse(FootAt(1, false)), FootAt(0, false));
        memory = ClipMemory::Create(*clip->m_Clip, 21, b.arena);
        output = ClipOutput::Create(21, b.arena);
    }

    void Evaluate(const ClipInput& input, MotionOutput& motion, HumanPose& pose)
    {
        // Callers reuse one MotionOutput over several evaluations, so it is cleared first; the
        // previous root is then evaluated into the same output before the current pose.
        MotionOutput::Reset(motion);
        EvaluateHumanPreviousRoot(*clip, input, motion, *memory);
        float u = 0, cycle = 0;
        // Only the returned clip time matters here; u and cycle are outputs the signature demands.
        // The clip's own cycle offset and the input's add up.
        const float time = ClipTimeFromStateTime(clip->m_LoopTime, input.m_Reverse, u, cycle, input.m_Time,
                                                 clip->m_StartTime, clip->m_StopTime,
                                                 clip->m_CycleOffset + input.m_CycleOffset);
        // Fills the output values that EvaluateHumanClip reads next, so the two calls cannot
        // change places.
        KelvoEvaluateClip(*clip->m_Clip, time, *memory, output->m_Values);
        EvaluateHumanClip(*clip, input, output->m_Values, motion, pose, *memory);
    }
};

std::string Numbers(const xform& x)
{
    std::ostringstream out;
    // Nine significant digits are enough for a float to survive the trip through decimal text
    // unchanged.
    out.precision(9);
    out << "[" << x.t.x << "," << x.t.y << "," << x.t.z << "," << x.q.x << "," << x.q.y << "," << x.q.z << ","
        << x.q.w << "," << x.s.x << "," << x.s.y << "," << x.s.z << "]";
    return out.str();
}

// One set of clip settings that goes two ways: ApplyFlags writes it to the clip, and FlagsJson
// tells the reference the same thing. A new setting has to be added in both places, or the two
// sides compute different cases.
struct Flags
{
    bool loop = false;
    bool keepXZ = false;
    bool keepY = false;
    bool keepOrientation = false;
    bool loopXZ = false;
    bool loopY = false;
    bool loopOrientation = false;
    bool heightFromFeet = false;
    float level = 0.0f;
    // In degrees, as the 30 in the orientation case and the offset test show.
    float offsetY = 0.0f;
};

// Overwrites the listed settings, including the loop flag the rig was built with, so it has to run
// before the clip is evaluated.
void ApplyFlags(ClipMuscleConstant& clip, const Flags& f)
{
    clip.m_LoopTime = f.loop;
    clip.m_KeepOriginalPositionXZ = f.keepXZ;
    clip.m_KeepOriginalPositionY = f.keepY;
    clip.m_KeepOriginalOrientation = f.keepOrientation;
    clip.m_LoopBlendPositionXZ = f.loopXZ;
    clip.m_LoopBlendPositionY = f.loopY;
    clip.m_LoopBlendOrientation = f.loopOrientation;
    clip.m_HeightFromFeet = f.heightFromFeet;
    clip.m_Level = f.level;
    clip.m_OrientationOffsetY = f.offsetY;
}

// Returns bare members without braces, so that callers can put the kind in front and the
// transforms behind. uP and uC are the phases of the previous and current time: a looping time of
// 1.1 has the phase 0.1.
std::string FlagsJson(const Flags& f, float previousTime, float time, float uP, float uC)
{
    std::ostringstream out;
    out << "\"loop\":" << (f.loop ? "true" : "false") << ",\"keepXZ\":" << (f.keepXZ ? "true" : "false")
        << ",\"keepY\":" << (f.keepY ? "true" : "false") << ",\"keepOrientation\":" << (f.keepOrientation ? "true" : "false")
        << ",\"loopXZ\":" << (f.loopXZ ? "true" : "false") << ",\"loopY\":" << (f.loopY ? "true" : "false")
        << ",\"loopOrientation\":" << (f.loopOrientation ? "true" : "false")
        << ",\"heightFromFeet\":" << (f.heightFromFeet ? "true" : "false") << ",\"level\":" << f.level
        << ",\"offsetY\":" << f.offsetY << ",\"previousTime\":" << previousTime << ",\"time\":" << time
        << ",\"uP\":" << uP << ",\"uC\":" << uC;
    return out.str();
}

// Position within 1e-4 and the same rotation (either sign).
void ExpectMotion(const std::vector<double>& expected, const xform& actual, const std::string& what)
{
    // The fatal check guards the indexing below: Line returns an empty vector when the reference
    // printed no such line.
    ASSERT_EQ(expected.size(), 7u) << what;
    EXPECT_NEAR(actual.t.x, expected[0], 1e-4) << what;
    EXPECT_NEAR(actual.t.y, expected[1], 1e-4) << what;
    EXPECT_NEAR(actual.t.z, expected[2], 1e-4) << what;
    // The dot product of two unit quaternions is the cosine of half the angle between them, and
    // its absolute value ignores the sign. A tolerance of 1e-5 on it admits about half a degree.
    const double dot = actual.q.x * expected[3] + actual.q.y * expected[4] + actual.q.z * expected[5] + actual.q.w * expected[6];
    EXPECT_NEAR(std::fabs(dot), 1.0, 1e-5) << what;
}

// Finds the first line that begins with the name and a space, and parses the rest as numbers. The
// space keeps a name from matching a longer word that starts the same way.
std::vector<double> Line(const std::string& output, const std::string& name)
{
    for (const std::string& line : KelvoTests::Lines(output))
        if (line.rfind(name + " ", 0) == 0)
            return KelvoTests::ParseNumbers(line.substr(name.size() + 1));
    return {};
}

// All cases in one run: the reference prints each case's lines prefixed by its number.
KelvoTests::PythonResult Oracle(const std::vector<std::string>& cases)
{
    std::string json = "[";
    // A comma goes before each case but the first, which keeps the array valid JSON for one case
    // as well as for many.
    for (size_t i = 0; i < cases.size(); ++i)
        json += (i ? "," : "") + cases[i];
    json += "]";
    // Python runs the script's text through exec and receives the whole JSON array as its
    // argument, so the cost of starting it and loading scipy is paid once per test.
    return KelvoTests::RunPython("exec(open(\"" + std::string(MOVRA_SOURCE_DIR) +
                                     "/tests/Runtime/Animator/Kelvo/fixtures/root_motion_cases.py\").read())",
                                 {json});
}

TEST(RootMotionTest, HumanClipMotionAgainstScipy)
{
    // Missing Python packages fail the test rather than skip it.
    ASSERT_TRUE(KelvoTests::PythonHas("numpy, scipy"));
    struct Case
    {
        const char* name;
        Flags flags;
        float previousTime;
        float time;
    };
    Flags loop;
    loop.loop = true;
    Flags keepXZ;
    keepXZ.keepXZ = true;
    keepXZ.level = 0.1f;
    Flags feet;
    feet.heightFromFeet = true;
    feet.level = 0.05f;
    Flags orientation;
    orientation.keepOrientation = true;
    orientation.offsetY = 30.0f;
    orientation.keepY = true;
    // Copied from the looping set, since the loop-blend locks are to be tested on a clip that
    // loops.
    Flags locks = loop;
    locks.loopY = true;
    locks.loopXZ = true;
    Flags turnLock = loop;
    turnLock.loopOrientation = true;
    // Times are state times, which may exceed 1. Looping from 0.9 to 1.1 crosses the seam and has
    // to add the motion up to the stop to that after the start; without looping, 1.3 is held at
    // the stop.
    const Case cases[] = {
        {"forward", Flags(), 0.2f, 0.5f},
        {"seam from 0.9 to 0.1", loop, 0.9f, 1.1f},
        {"seam backwards", loop, 1.1f, 0.9f},
        {"within a cycle", loop, 1.3f, 1.6f},
        {"keep original XZ at level 0.1", keepXZ, 0.3f, 0.6f},
        {"height from feet", feet, 0.1f, 0.4f},
        {"keep orientation with an offset", orientation, 0.0f, 0.7f},
        {"loop-blend position locks", locks, 0.9f, 1.2f},
        {"loop-blend orientation", turnLock, 0.2f, 0.8f},
        {"non-looping past the stop", Flags(), 0.8f, 1.3f},
    };
    std::vector<std::string> jsons;
    std::vector<MotionOutput> motions;
    for (const Case& c : cases)
    {
        // A new rig per case, so neither flags nor sampling memory carry over from the case
        // before.
        HumanClipRig rig(c.flags.loop);
        ApplyFlags(*rig.clip, c.flags);
        ClipInput input;
        input.m_PreviousTime = c.previousTime;
        input.m_Time = c.time;
        MotionOutput motion;
        HumanPose pose;
        rig.Evaluate(input, motion, pose);

        float uP = 0, uC = 0, cycle = 0;
        // Start 0, stop 1 and no offset make the clip time equal to the phase. For the seam case
        // 0.9 stays 0.9 and 1.1 becomes 0.1, the points at which the exact path is sampled for the
        // reference.
        const float timeP = ClipTimeFromStateTime(c.flags.loop, false, uP, cycle, c.previousTime, 0, 1, 0);
        const float timeC = ClipTimeFromStateTime(c.flags.loop, false, uC, cycle, c.time, 0, 1, 0);
        std::ostringstream json;
        json << "{\"kind\":\"human\"," << FlagsJson(c.flags, c.previousTime, c.time, uP, uC)
             << ",\"startX\":" << Numbers(rig.clip->m_StartX) << ",\"deltaRoot\":" << Numbers(rig.clip->m_DeltaPose.m_RootX)
             << ",\"leftFootStartX\":" << Numbers(rig.clip->m_LeftFootStartX)
             << ",\"rightFootStartX\":" << Numbers(rig.clip->m_RightFootStartX)
             << ",\"deltaLeftFoot\":" << Numbers(rig.clip->m_DeltaPose.m_GoalArray[0].m_X)
             << ",\"deltaRightFoot\":" << Numbers(rig.clip->m_DeltaPose.m_GoalArray[1].m_X)
             << ",\"previousRoot\":" << Numbers(HumanClipRig::RootAt(timeP))
             << ",\"previousLeft\":" << Numbers(HumanClipRig::FootAt(timeP, true))
             << ",\"previousRight\":" << Numbers(HumanClipRig::FootAt(timeP, false))
             << ",\"currentRoot\":" << Numbers(HumanClipRig::RootAt(timeC))
             << ",\"currentLeft\":" << Numbers(HumanClipRig::FootAt(timeC, true))
             << ",\"currentRight\":" << Numbers(HumanClipRig::FootAt(timeC, false)) << "}";
        jsons.push_back(json.str());
        // Motions and JSON entries are pushed together, so index i names the same case in cases,
        // motions and the reference's line prefixes.
        motions.push_back(motion);
    }
    const KelvoTests::PythonResult expected = Oracle(jsons);
    // A failing script stops the test here and shows its output, instead of a size failure for
    // each case.
    ASSERT_EQ(expected.status, 0) << expected.output;
    // The times are frame times, where the clip's linear samples meet the exact path.
    for (size_t i = 0; i < motions.size(); ++i)
    {
        const std::string name = cases[i].name;
        ExpectMotion(Line(expected.output, std::to_string(i) + " dx"), motions[i].m_DX, name + ": delta");
        ExpectMotion(Line(expected.output, std::to_string(i) + " motion"), motions[i].m_MotionX, name + ": motion");
        // Motion must not pick up scale, which ExpectMotion does not look at.
        EXPECT_FLOAT_EQ(motions[i].m_DX.s.x, 1.0f) << name;
    }
}

// One rig serves every step, and its clip settings persist between them; a step that needs a
// setting off has to put it back itself.
TEST(RootMotionTest, HumanClipEdgeCases)
{
    HumanClipRig rig(true);
    MotionOutput motion;
    HumanPose pose;
    ClipInput input;

    // Equal times: no motion.
    input.m_PreviousTime = input.m_Time = 0.3f;
    rig.Evaluate(input, motion, pose);
    // Compared exactly, without tolerance: equal times must give a true identity, so a paused
    // avatar cannot creep.
    EXPECT_EQ(motion.m_DX.t.x, 0.0f);
    EXPECT_EQ(motion.m_DX.t.z, 0.0f);
    EXPECT_EQ(motion.m_DX.q.w, 1.0f);
    EXPECT_EQ(motion.m_DX.s.y, 1.0f);

    // Keep original XZ at level 0.1: the motion position is the root less the start in x
    // and z, raised by the level.
    rig.clip->m_KeepOriginalPositionXZ = true;
    rig.clip->m_Level = 0.1f;
    input.m_PreviousTime = 0.2f;
    input.m_Time = 0.6f;
    rig.Evaluate(input, motion, pose);
    // 0.6 is a frame time, so the analytic path is exact there: x is about -0.059 and z is 0.9,
    // while y is about 0.915 and becomes 1.015 with the level.
    const xform root = HumanClipRig::RootAt(0.6f), start = HumanClipRig::RootAt(0.0f);
    EXPECT_NEAR(motion.m_MotionX.t.x, root.t.x - start.t.x, 1e-5f);
    EXPECT_NEAR(motion.m_MotionX.t.y, root.t.y + 0.1f, 1e-5f);
    EXPECT_NEAR(motion.m_MotionX.t.z, root.t.z - start.t.z, 1e-5f);

    // Targets: at exactly 1 the stop reference; at 0.9999 the root curves there.
    rig.clip->m_KeepOriginalPositionXZ = false;
    // Back to the defaults, so the target checks do not include the level or the kept position.
    rig.clip->m_Level = 0.0f;
    input.m_TargetIndex = MotionTargetBody;
    input.m_TargetTime = 1.0f;
    rig.Evaluate(input, motion, pose);
    // start * inverse(inverse(stop) * start) reduces to the stop, so this is the root at phase 1
    // without reading a curve.
    const xform stopRoot = XformMul(rig.clip->m_StartX, MotionInverse(rig.clip->m_DeltaPose.m_RootX));
    // Targets are expressed relative to the current motion transform, hence its inverse in front.
    xform expected = XformMul(MotionInverse(motion.m_MotionX), stopRoot);
    EXPECT_NEAR(motion.m_TargetX.t.z, expected.t.z, 1e-4f);
    EXPECT_NEAR(motion.m_TargetX.t.x, expected.t.x, 1e-4f);
    // Just below 1 the path through the curves is taken; both paths must agree closely with their
    // references, or a target would jump at the end of the clip.
    input.m_TargetTime = 0.9999f;
    rig.Evaluate(input, motion, pose);
    expected = XformMul(MotionInverse(motion.m_MotionX), EvaluateClipRootX(*rig.clip, *rig.memory, 0.9999f));
    EXPECT_NEAR(motion.m_TargetX.t.z, expected.t.z, 1e-4f);
    EXPECT_NEAR(motion.m_TargetX.t.y, expected.t.y, 1e-4f);

    // A mirrored target on the left foot reads the right foot's goal, and the result is
    // mirrored and turned over.
    rig.clip->m_Mirror = true;
    input.m_TargetIndex = MotionTargetLeftFoot;
    input.m_TargetTime = 0.5f;
    rig.Evaluate(input, motion, pose);
    rig.clip->m_Mirror = false;
    MotionOutput plain;
    HumanPose plainPose;
    // The same input without mirroring supplies the motion transform and delta from which the
    // mirrored expectations are derived.
    rig.Evaluate(input, plain, plainPose);
    const xform targetRoot = EvaluateClipRootX(*rig.clip, *rig.memory, 0.5f);
    // Goal 1 is the right foot, although the target asked for is the left one: mirroring swaps the
    // sides.
    const xform rightGoal = EvaluateClipGoalX(*rig.clip, *rig.memory, 1, 0.5f);
    xform unmirrored = XformMul(XformMul(MotionInverse(plain.m_MotionX), targetRoot), rightGoal);
    xform mirrored = MotionMirror(unmirrored);
    // (0, 1, 0, 0) is half a turn about y. Multiplied on the right, it turns the foot in its own
    // frame after mirroring.
    mirrored.q = Normalize(QuatMul(mirrored.q, {0, 1, 0, 0}));
    EXPECT_NEAR(motion.m_TargetX.t.x, mirrored.t.x, 1e-4f);
    EXPECT_NEAR(motion.m_TargetX.t.z, mirrored.t.z, 1e-4f);
    EXPECT_NEAR(std::fabs(Dot(motion.m_TargetX.q, mirrored.q)), 1.0f, 1e-4f);
    // The mirrored delta turns the other way.
    EXPECT_NEAR(motion.m_DX.t.x, -plain.m_DX.t.x, 1e-5f);
    // Mirroring reverses sideways travel and yaw, so x and the quaternion's y both change sign.
    EXPECT_NEAR(motion.m_DX.q.y, -plain.m_DX.q.y, 1e-5f);
}

// The orientation offset turns the motion by the exact angle even near the half turn,
// where an approximated tangent drifts by hundredths of a degree.
TEST(RootMotionTest, LargeOrientationOffsetTurnsByTheExactAngle)
{
    struct Case
    {
        float degrees;
        float halfAngle;
    };
    // The half angle is what the quaternion needs: 170 degrees gives 85 degrees, about 1.4835
    // radians. Both 400 and -400 are held at the limit instead of wrapping round to 40 and -40.
    const Case cases[] = {
        {170.0f, 170.0f * 0.5f * kPi / 180.0f},
        {-150.0f, -150.0f * 0.5f * kPi / 180.0f},
        {179.0f, 179.0f * 0.5f * kPi / 180.0f},
        // Past the half turn the half angle stops just short of pi/2.
        {400.0f, 1.5707954f},
        {-400.0f, -1.5707954f},
    };
    ClipInput input;
    input.m_PreviousTime = 0.2f;
    input.m_Time = 0.6f;
    // The same clip with no offset; each case must differ from it by the offset's turn alone.
    HumanClipRig plain(false);
    MotionOutput reference;
    HumanPose pose;
    plain.Evaluate(input, reference, pose);
    for (const Case& c : cases)
    {
        HumanClipRig rig(false);
        rig.clip->m_OrientationOffsetY = c.degrees;
        MotionOutput motion;
        rig.Evaluate(input, motion, pose);
        // t / n and 1 / n are the sine and cosine of the half angle: for 170 degrees t is about
        // 11.43 and n about 11.47, giving 0.996 and 0.087. Doubles are used because t reaches
        // roughly a million near pi/2.
        const double t = std::tan(static_cast<double>(c.halfAngle)), n = std::sqrt(1.0 + t * t);
        const float4 turn = {0, static_cast<float>(t / n), 0, static_cast<float>(1.0 / n)};
        // The offset multiplies on the right, so it turns about the motion's own y axis.
        const float4 expected = QuatMul(reference.m_MotionX.q, turn);
        const float dot = expected.x * motion.m_MotionX.q.x + expected.y * motion.m_MotionX.q.y +
                          expected.z * motion.m_MotionX.q.z + expected.w * motion.m_MotionX.q.w;
        // The quaternions may come out with opposite signs, so the actual one is flipped where
        // needed before its lanes are compared.
        const float sign = dot < 0.0f ? -1.0f : 1.0f;
        for (const auto& [actual, wanted] : {std::pair{motion.m_MotionX.q.x, expected.x}, std::pair{motion.m_MotionX.q.y, expected.y},
                                             std::pair{motion.m_MotionX.q.z, expected.z}, std::pair{motion.m_MotionX.q.w, expected.w}})
            EXPECT_NEAR(sign * actual, wanted, 2e-5f) << c.degrees;
    }
}

TEST(RootMotionTest, LoopBlendChangesOnlyPoseFeetAndTarget)
{
    HumanClipRig plainRig(true), blendRig(true);
    // Both rigs get the position lock, so m_LoopBlend is the one setting in which they differ.
    plainRig.clip->m_LoopBlendPositionXZ = blendRig.clip->m_LoopBlendPositionXZ = true;
    blendRig.clip->m_LoopBlend = true;
    ClipInput input;
    input.m_PreviousTime = 0.3f;
    input.m_Time = 0.55f;
    input.m_TargetIndex = MotionTargetBody;
    input.m_TargetTime = 0.8f;
    MotionOutput a, b;
    HumanPose pa, pb;
    plainRig.Evaluate(input, a, pa);
    blendRig.Evaluate(input, b, pb);
    // The delta and the motion position must not depend on loop blending; indexing from x walks
    // through x, y and z.
    for (int lane = 0; lane < 3; ++lane)
    {
        EXPECT_FLOAT_EQ((&a.m_DX.t.x)[lane], (&b.m_DX.t.x)[lane]);
        EXPECT_FLOAT_EQ((&a.m_MotionX.t.x)[lane], (&b.m_MotionX.t.x)[lane]);
    }
    // The counterpart of the loop above: the pose root has to change, in position or in yaw.
    // Without this check a flag with no effect would pass.
    EXPECT_GT(std::fabs(pa.m_RootX.t.z - pb.m_RootX.t.z) + std::fabs(pa.m_RootX.q.y - pb.m_RootX.q.y), 1e-4f);

    // A target whole loops ahead is carried by the loop's travel: one loop ahead lies one
    // start-to-stop travel further along than the same phase of this loop.
    // The root travels 1.5 along z per loop, turned by 40 degrees.
    HumanClipRig travelRig(true);
    travelRig.clip->m_LoopBlend = true;
    MotionOutput here, ahead;
    travelRig.Evaluate(input, here, pb);
    // State time 1.8 is phase 0.8 of the next loop, the same phase as the 0.8 used for the first
    // evaluation.
    input.m_TargetTime = 1.8f;
    travelRig.Evaluate(input, ahead, pb);
    // The ground distance is used instead of x and z separately, because it stays the same
    // whichever way the motion faces.
    const float dx = ahead.m_TargetX.t.x - here.m_TargetX.t.x, dz = ahead.m_TargetX.t.z - here.m_TargetX.t.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 1.5f, 0.05f);
    EXPECT_NEAR(ahead.m_TargetX.t.y, here.m_TargetX.t.y, 1e-4f);
    // Turned by one loop's rotation too.
    EXPECT_NEAR(std::fabs(Dot(ahead.m_TargetX.q, QuatMul(RootTurn(0.6981317f, 0.0f), here.m_TargetX.q))), 1.0f, 1e-3f);
}

TEST(RootMotionTest, ClipTimesFromStateTimes)
{
    float u = 0, cycle = 0;
    // Without looping the phase is held at 1, so the clip time is the stop, 4, even though the
    // cycle offset would add another 0.5.
    EXPECT_FLOAT_EQ(ClipTimeFromStateTime(false, false, u, cycle, 1.3f, 2.0f, 4.0f, 0.5f), 4.0f);
    EXPECT_FLOAT_EQ(u, 1.0f);
    // 1.25 splits into cycle 1 and phase 0.25, and 0.25 of the range from 0 to 2 is 0.5.
    EXPECT_FLOAT_EQ(ClipTimeFromStateTime(true, false, u, cycle, 1.25f, 0.0f, 2.0f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(cycle, 1.0f);
    // Reversed, the phase 0.25 is read from the other end: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(ClipTimeFromStateTime(true, true, u, cycle, 0.25f, 0.0f, 1.0f, 0.0f), 0.75f);
    // A negative state time keeps the sign of its fraction: before the start.
    EXPECT_LT(ClipTimeFromStateTime(true, false, u, cycle, -0.25f, 1.0f, 2.0f, 0.0f), 1.0f);
    // Phase -0.25 over the range 1 to 2 lands at 0.75, before the start. Wrapping to phase 0.75
    // would have given 1.75.
    EXPECT_FLOAT_EQ(u, -0.25f);
}

TEST(RootMotionTest, MissingRotationScalarDefaultsToOne)
{
    ControllerBuilder b;
    // Two equal frames make the curves constant, so the sample at 0.5 is exact and any difference
    // comes from the missing slot.
    ClipMuscleConstant* clip = DenseMuscleClip(b.arena, 3, {{0.2f, 0.1f, 0.3f}, {0.2f, 0.1f, 0.3f}}, 1.0f, false);
    // Slots 10 to 12 are the x, y and z of the root's rotation. Slot 13, its w, stays unmapped, as
    // do the position slots 7 to 9.
    clip->m_IndexArray[10] = 0;
    clip->m_IndexArray[11] = 1;
    clip->m_IndexArray[12] = 2;
    ClipMemory* memory = ClipMemory::Create(*clip->m_Clip, 3, b.arena);
    const xform root = EvaluateClipRootX(*clip, *memory, 0.5f);
    // The length is sqrt(0.04 + 0.01 + 0.09 + 1), about 1.068, so x becomes about 0.187 and w
    // about 0.937. With a default w of 0 the result would be half a turn instead.
    const float4 expected = Normalize({0.2f, 0.1f, 0.3f, 1.0f});
    EXPECT_NEAR(root.q.x, expected.x, 1e-6f);
    EXPECT_NEAR(root.q.w, expected.w, 1e-6f);
    EXPECT_EQ(root.t.x, 0.0f);
    // Root curves do not count as motion curves; those live in slots 0 to 6, which this clip
    // leaves unmapped.
    EXPECT_FALSE(HasMotionCurves(*clip));
    EXPECT_EQ(GetClipCurveCount(*clip), 3u);
}

TEST(RootMotionTest, SlotsSampledTogetherMatchEachCurveSampledAlone)
{
    // Seven dense curves over four frames; the root slots take them out of order and leave one
    // slot unmapped (its default stays), at times inside, on and past the frames.
    ControllerBuilder b;
    std::vector<std::vector<float>> frames;
    for (int f = 0; f < 4; ++f)
    {
        std::vector<float> row;
        // The two frequencies give each curve and frame its own value, so a mixed-up curve or
        // frame shows in the result.
        for (int c = 0; c < 7; ++c)
            row.push_back(std::sin(0.7f * static_cast<float>(f) + 1.3f * static_cast<float>(c)));
        frames.push_back(row);
    }
    ClipMuscleConstant* clip = DenseMuscleClip(b.arena, 7, frames, 30.0f, false);
    // Slot 7 + k reads curve curves[k]. Slot 11, the rotation's y, has no curve and keeps 0, and
    // curve 4 is not read by a root slot.
    const int32_t curves[7] = {3, 0, 6, 1, -1, 5, 2};
    for (int k = 0; k < 7; ++k)
        clip->m_IndexArray[static_cast<size_t>(7 + k)] = curves[k];
    ClipMemory* memory = ClipMemory::Create(*clip->m_Clip, 7, b.arena);
    // Four frames at 30 a second span 0 to 0.1, so -0.2 lies before them and 0.5 past them, while
    // 0.0123 and 0.07 fall between frames.
    for (float t : {-0.2f, 0.0f, 0.0123f, 1.0f / 30.0f, 0.07f, 0.1f, 0.5f})
    {
        // The defaults of unmapped slots: zeros, and 1 for the rotation's w.
        float v[7] = {0, 0, 0, 0, 0, 0, 1};
        for (int k = 0; k < 7; ++k)
            if (curves[k] != -1)
                v[k] = KelvoEvaluateClipCurve(*clip->m_Clip, t, *memory, static_cast<uint32_t>(curves[k]));
        const xform root = EvaluateClipRootX(*clip, *memory, t);
        const float4 q = Normalize({v[3], v[4], v[5], v[6]});
        const float expected[8] = {v[0], v[1], v[2], 0.0f, q.x, q.y, q.z, q.w};
        const float got[8] = {root.t.x, root.t.y, root.t.z, root.t.w, root.q.x, root.q.y, root.q.z, root.q.w};
        // Compared bit for bit, so sampling the slots together must do the same arithmetic as
        // sampling them singly. Even 0 against -0 would fail.
        EXPECT_EQ(std::memcmp(expected, got, sizeof(got)), 0) << "at " << t;
    }
}

// A generic clip moving its root motion bone: curves 0-6 are the motion slots.
struct GenericClipRig
{
    ControllerBuilder b;
    ClipMuscleConstant* clip = nullptr;
    ClipMemory* memory = nullptr;

    // At u = 0.5 the bone is at (0.15, 0, 1) with 0.6 radians of yaw and 0.075 of tilt. Unlike the
    // humanoid root, it ends with both a different heading and a different tilt.
    static xform MotionAt(float u)
    {
        return {{0.3f * u, 0.1f * std::sin(2 * kPi * u), 2.0f * u, 0}, RootTurn(1.2f * u, 0.15f * u), {1, 1, 1, 1}};
    }
    explicit GenericClipRig(bool loop)
    {
        std::vector<std::vector<float>> frames;
        for (int f = 0; f <= 10; ++f)
        {
            const xform x = MotionAt(static_cast<float>(f) / 10.0f);
            frames.push_back({x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w});
        }
        clip = DenseMuscleClip(b.arena, 7, frames, 10.0f, loop);
        // The generic motion bone uses the first seven slots, so curve and slot numbers coincide
        // here.
        for (int k = 0; k < 7; ++k)
            clip->m_IndexArray[static_cast<size_t>(k)] = k;
        // The generic clip keeps absolute start and stop transforms, where the humanoid rig stores
        // the change between them.
        clip->m_MotionStartX = MotionAt(0);
        clip->m_MotionStopX = MotionAt(1);
        memory = ClipMemory::Create(*clip->m_Clip, 7, b.arena);
    }
};

TEST(RootMotionTest, GenericClipMotionAgainstScipy)
{
    ASSERT_TRUE(KelvoTests::PythonHas("numpy, scipy"));
    Flags loop;
    loop.loop = true;
    // Keeps orientation and position together with a level, so the interplay of the three is
    // compared with the reference too.
    Flags kept = loop;
    kept.keepOrientation = true;
    kept.keepXZ = true;
    kept.level = 0.2f;
    struct Case
    {
        const char* name;
        Flags flags;
        float previousTime;
        float time;
    };
    const Case cases[] = {
        {"seam from 0.9 to 0.1", loop, 0.9f, 1.1f},
        {"forward", Flags(), 0.1f, 0.6f},
        {"kept orientation and position", kept, 0.2f, 0.5f},
    };
    std::vector<std::string> jsons;
    std::vector<MotionOutput> motions;
    for (const Case& c : cases)
    {
        GenericClipRig rig(c.flags.loop);
        ApplyFlags(*rig.clip, c.flags);
        ClipInput input;
        input.m_PreviousTime = c.previousTime;
        input.m_Time = c.time;
        MotionOutput motion;
        MotionOutput::Reset(motion);
        // The one call handles both the previous and the current time; there is no separate step
        // for the previous root as in the humanoid rig.
        EvaluateGenericClipMotion(*rig.clip, input, motion, *rig.memory);
        float uP = 0, uC = 0, cycle = 0;
        const float timeP = ClipTimeFromStateTime(c.flags.loop, false, uP, cycle, c.previousTime, 0, 1, 0);
        const float timeC = ClipTimeFromStateTime(c.flags.loop, false, uC, cycle, c.time, 0, 1, 0);
        std::ostringstream json;
        json << "{\"kind\":\"generic\"," << FlagsJson(c.flags, c.previousTime, c.time, uP, uC)
             << ",\"start\":" << Numbers(GenericClipRig::MotionAt(0)) << ",\"stop\":" << Numbers(GenericClipRig::MotionAt(1))
             << ",\"previous\":" << Numbers(GenericClipRig::MotionAt(timeP))
             << ",\"current\":" << Numbers(GenericClipRig::MotionAt(timeC)) << "}";
        jsons.push_back(json.str());
        motions.push_back(motion);
    }
    const KelvoTests::PythonResult expected = Oracle(jsons);
    ASSERT_EQ(expected.status, 0) << expected.output;
    for (size_t i = 0; i < motions.size(); ++i)
    {
        const std::string name = cases[i].name;
        ExpectMotion(Line(expected.output, std::to_string(i) + " dx"), motions[i].m_DX, name + ": delta");
        ExpectMotion(Line(expected.output, std::to_string(i) + " motion"), motions[i].m_MotionX, name + ": motion");
    }
}

TEST(RootMotionTest, GenericClipEdgeCases)
{
    GenericClipRig rig(true);
    ClipInput input;
    input.m_PreviousTime = 0.2f;
    input.m_Time = 0.4f;
    MotionOutput motion;
    MotionOutput::Reset(motion);

    // With orientation kept and no offset the motion at the start has no turn.
    rig.clip->m_KeepOriginalOrientation = true;
    // At the clip's start the kept orientation has turned by nothing yet, so both the motion and
    // its start reference must be unturned.
    input.m_Time = 0.0f;
    EvaluateGenericClipMotion(*rig.clip, input, motion, *rig.memory);
    EXPECT_NEAR(motion.m_MotionX.q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(motion.m_MotionStartX.q.w, 1.0f, 1e-6f);

    // Locked orientation: no turn in the delta.
    rig.clip->m_LoopBlendOrientation = true;
    // Orientation is still kept from the step above; the lock is added to it. Between 0.2 and 0.4
    // the bone yaws by 0.24 radians, none of which may reach the delta, while forward travel
    // remains.
    input.m_Time = 0.4f;
    EvaluateGenericClipMotion(*rig.clip, input, motion, *rig.memory);
    EXPECT_EQ(motion.m_DX.q.y, 0.0f);
    EXPECT_EQ(motion.m_DX.q.w, 1.0f);
    EXPECT_GT(motion.m_DX.t.z, 0.0f);

    // Without a curve for the motion's x nothing moves, and the references stay.
    rig.clip->m_IndexArray[0] = -1;
    // An arbitrary marker that evaluation must leave alone, which shows that the start reference
    // is not written without a motion curve.
    motion.m_MotionStartX.t.x = 42.0f;
    EvaluateGenericClipMotion(*rig.clip, input, motion, *rig.memory);
    // The step before left a forward delta in this same output, so a zero here means it was
    // actively cleared.
    EXPECT_EQ(motion.m_DX.t.z, 0.0f);
    EXPECT_EQ(motion.m_MotionX.q.w, 1.0f);
    EXPECT_EQ(motion.m_MotionStartX.t.x, 42.0f);
}

TEST(RootMotionTest, MotionOutputBlends)
{
    const HumanPoseMask full = HumanPoseMask::FromBits(HumanPoseMask::Full());
    MotionOutput a;
    MotionOutput::Reset(a);
    a.m_DX = {{1, 2, 3, 0}, Normalize({0.3f, 0.5f, 0.1f, 0.8f}), {1, 1, 1, 1}};
    a.m_GravityWeight = 0.7f;
    // The same source is listed twice, but the first blend passes a count of 1, so the second
    // entry is not used until it is replaced by b.
    const MotionOutput* sources[2] = {&a, &a};
    float weights[2] = {0.4f, 0.0f};

    // One source at 0.4: the rest of the weight goes to the identity rotation.
    MotionOutput out;
    MotionOutput::BlendWeighted(out, sources, weights, 1, true, false, full);
    const float4 q = a.m_DX.q;
    // 0.4 * q plus 0.6 of the identity, whose only nonzero lane is w, then normalized.
    const float4 expected = Normalize({0.4f * q.x, 0.4f * q.y, 0.4f * q.z, 0.4f * q.w + 0.6f});
    EXPECT_NEAR(out.m_DX.q.x, expected.x, 1e-6f);
    EXPECT_NEAR(out.m_DX.q.w, expected.w, 1e-6f);
    // Translation is scaled by the weight without renormalizing: 0.4 * 2 = 0.8.
    EXPECT_NEAR(out.m_DX.t.y, 0.8f, 1e-6f);
    // The gravity weight stays 0.7 and does not shrink to 0.28, so a partial total weight does not
    // weaken gravity.
    EXPECT_NEAR(out.m_GravityWeight, 0.7f, 1e-6f);
    EXPECT_EQ(out.m_DX.s.x, 1.0f);

    // q and -q blend to q, not to nothing.
    MotionOutput b = a;
    // Negating all four lanes keeps the rotation but makes a plain weighted sum cancel: 0.5 * q -
    // 0.5 * q is zero, which cannot be normalized. The blend has to align signs first.
    b.m_DX.q = {-q.x, -q.y, -q.z, -q.w};
    sources[1] = &b;
    weights[0] = weights[1] = 0.5f;
    MotionOutput::BlendWeighted(out, sources, weights, 2, true, false, full);
    EXPECT_NEAR(std::fabs(Dot(out.m_DX.q, q)), 1.0f, 1e-5f);

    // Override: weight 1 copies; 0.5 on a humanoid whose mask lacks a leg bit keeps the
    // previous root and feet of the target.
    MotionOutput target;
    MotionOutput::Reset(target);
    // Nonzero only in the source, so the target's value shows whether the previous root was taken
    // over.
    a.m_PrevRootX.t = {5, 5, 5, 0};
    HumanPoseMask noLeg = full;
    noLeg.Set(20, false);
    MotionOutput::OverrideLayer(target, a, false, true, noLeg, 0.5f);
    EXPECT_EQ(target.m_PrevRootX.t.x, 0.0f);
    // The delta is still blended halfway, from 0 to 1, and the gravity weight from 0 to 0.7; the
    // missing leg bit holds back just the previous root and feet.
    EXPECT_NEAR(target.m_DX.t.x, 0.5f, 1e-6f);
    EXPECT_NEAR(target.m_GravityWeight, 0.35f, 1e-6f);
    MotionOutput::OverrideLayer(target, a, false, true, full, 1.0f);
    EXPECT_EQ(target.m_PrevRootX.t.x, 5.0f);
    EXPECT_EQ(target.m_DX.t.z, 3.0f);
}

TEST(RootMotionTest, RootMotionMovesTheAvatar)
{
    // A generic avatar whose root motion bone is node 1; its clip walks 2 units along z
    // in its one-second loop.
    EvaluationRig rig;
    // Its curve data is shared with the rig's clip below, so it has to stay alive while frames are
    // run.
    GenericClipRig motionClip(true);
    // Provides a clip that is registered with the rig; its six constant curves are replaced below.
    ClipMuscleConstant* clip = rig.AddClip({{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
    for (int k = 0; k < 7; ++k)
        clip->m_IndexArray[static_cast<size_t>(k)] = k;
    // Reuse the motion curves: 7 motion curves in place of the generic ones.
    clip->m_Clip.Set(motionClip.clip->m_Clip.Get());
    clip->m_LoopTime = true;
    // This lock is what the gravity check in the frame loop depends on.
    clip->m_LoopBlendPositionY = true;
    clip->m_MotionStartX = motionClip.clip->m_MotionStartX;
    clip->m_MotionStopX = motionClip.clip->m_MotionStopX;
    // The map made along with the clip describes the old curves, so it is started afresh: seven
    // motion curves and no values bound for the generic ones.
    rig.maps[0] = ClipValueMap();
    rig.maps[0].m_Clip = clip;
    rig.maps[0].m_ClipIndex = 0;
    rig.maps[0].m_CurveCount = 7;
    rig.AddState(0);
    Skeleton* skeleton = Skeleton::Create(2, 0, rig.b.arena);
    skeleton->m_Node.Get()[1].m_ParentId = 0;
    skeleton->m_ID.Get()[1] = 55;
    AvatarConstant* avatar = CreateAvatarConstant(skeleton, SkeletonPose::Create(*skeleton, rig.b.arena), nullptr,
                                                  nullptr, skeleton, 1, xform::Identity(), rig.b.arena);
    rig.rootFlags[0] = true;
    // Binding comes last, once the clip, map, state and root flag are in place.
    rig.Bind(avatar);
    // Twenty steps of 0.1 seconds are two full loops, so the seam is crossed on the way.
    for (int frame = 0; frame < 20; ++frame)
    {
        rig.Frame(0.1f);
        // Without a gravity-weight curve the loop's height lock gives full gravity.
        EXPECT_EQ(rig.output->m_Motion->m_GravityWeight, 1.0f);
    }
    // Two loops from an unturned start: the loop's end motion twice over.
    const xform stop = {{0.3f, 0.0f, 2.0f, 0}, {0, std::sin(0.6f), 0, std::cos(0.6f)}, {1, 1, 1, 1}};
    // The second loop starts from the heading the first one ended with: its travel (0.3, 0, 2) is
    // turned by 1.2 radians before it is added, which gives about (2.27, 0, 2.45) and a yaw of
    // 2.4. The clip's tilt does not reach the avatar.
    const xform expected = XformMul(stop, stop);
    EXPECT_NEAR(rig.memory->m_AvatarX.t.x, expected.t.x, 1e-3f);
    EXPECT_NEAR(rig.memory->m_AvatarX.t.y, 0.0f, 1e-5f);
    EXPECT_NEAR(rig.memory->m_AvatarX.t.z, expected.t.z, 1e-3f);
    EXPECT_NEAR(std::fabs(Dot(rig.memory->m_AvatarX.q, expected.q)), 1.0f, 1e-5f);
}
TEST(RootMotionTest, GenericRootMotionLeavesTheBoneInPlace)
{
    // Root 0 and the root motion bone 1 below it; the bone's position and rotation are
    // values 0 of their kinds.
    ControllerBuilder b;
    Skeleton* skeleton = Skeleton::Create(2, 0, b.arena);
    skeleton->m_Node.Get()[1].m_ParentId = 0;
    skeleton->m_ID.Get()[1] = 77;
    SkeletonPose* bind = SkeletonPose::Create(*skeleton, b.arena);
    AvatarConstant* avatar =
        CreateAvatarConstant(skeleton, bind, bind, nullptr, skeleton, 1, xform::Identity(), b.arena);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*avatar, b.arena);
    // The workspace needs this pose for an avatar with a root motion bone; the fatal check stops
    // the test before it is used.
    ASSERT_NE(workspace->m_RootMotionSkeletonPoseA, nullptr);
    const uint32_t types[] = {ValueTypePosition, ValueTypeQuaternion};
    ValueArrayConstant* constant = ValueArrayConstant::CreateFromTypes(types, 2, b.arena);
    ValueArray* values = ValueArray::CreateDefault(*constant, b.arena);
    ValueArray* start = ValueArray::CreateDefault(*constant, b.arena);
    ValueArray* stop = ValueArray::CreateDefault(*constant, b.arena);
    // The root has no bound values. Node 1 takes position 0 and quaternion 0, and -1 leaves its
    // scale unbound.
    NodeBindingIndices map[2] = {{}, {0, 0, -1}};
    AnimatorBindingConstant binding;
    binding.m_Avatar = avatar;
    binding.m_NodeCount = 2;
    binding.m_NodeValueMap = map;
    values->m_PositionValues.Get()[0] = {1.0f, 0.5f, 1.0f, 0};
    start->m_PositionValues.Get()[0] = {0.0f, 0.5f, 0.0f, 0};
    MotionOutput motion;
    MotionOutput::Reset(motion);
    // One unit along x and a quarter turn about y. The reset before it leaves the start motion at
    // the identity.
    motion.m_MotionX = {{1, 0, 0, 0}, {0, 0.70710678f, 0, 0.70710678f}, {1, 1, 1, 1}};
    EvaluateGenericRootMotion(binding, motion, *values, *start, *stop, *workspace);
    // The root takes the motion; the bone, relative to it, stays where the clip put it.
    const float4 p = values->m_PositionValues.Get()[0];
    // Relative to the motion, (1, 0.5, 1) first becomes (0, 0.5, 1); undoing the quarter turn then
    // takes z = 1 to x = -1.
    EXPECT_NEAR(p.x, -1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.5f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    // The bone's own rotation was the identity, so what remains is the inverse of the motion's
    // quarter turn.
    const float4 q = values->m_QuaternionValues.Get()[0];
    EXPECT_NEAR(std::fabs(Dot(q, {0, -0.70710678f, 0, 0.70710678f})), 1.0f, 1e-5f);
    // The start values go through the start motion (the identity here): unchanged.
    EXPECT_NEAR(start->m_PositionValues.Get()[0].y, 0.5f, 1e-6f);
    EXPECT_NEAR(start->m_PositionValues.Get()[0].x, 0.0f, 1e-6f);
}
} // namespace
