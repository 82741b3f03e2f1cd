// The modules that shape the drawn copies: colour and size over lifetime and by speed, the
// texture sheet's frames and its checks, and rotation by speed in the step.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Rand.h"

namespace
{
// n white particles of size 1 and life 1, aged by age and moving at speed along x.
ParticleSystemParticles LookParticles(size_t n, float age = 0.0f, float speed = 0.0f)
{
    ParticleSystemParticles ps;
    ps.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        ps.position[i] = Vector3f(0, 0, 0);
        ps.velocity[i] = Vector3f(speed, 0, 0);
        ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        ps.color[i] = ColorRGBA32(255, 255, 255, 255);
        ps.size[i] = 1.0f;
        ps.startLifetime[i] = 1.0f;
        ps.lifetime[i] = 1.0f - age;
        ps.randomSeed[i] = static_cast<uint32_t>(1000 + i);
        ps.rotation[i] = 0.0f;
    }
    return ps;
}

void LookSetLine(AnimationCurve& curve, float v0, float v1)
{
    // A straight line: both keys with the slope between them.
    Keyframe keys[2] = {Keyframe(0.0f, v0), Keyframe(1.0f, v1)};
    for (Keyframe& key : keys)
        key.inSlope = key.outSlope = v1 - v0;
    curve.GetKeys().clear();
    curve.GetKeys().InsertRange(curve.GetKeys().end(), keys, keys + 2);
    curve.ResetCache();
}

void LookUseLine(MinMaxCurve& curve, float v0, float v1)
{
    curve.minMaxState = kMMCCurve;
    curve.scalar = 1.0f;
    LookSetLine(curve.maxCurve, v0, v1);
    curve.isOptimized = curve.BuildOptimizedCurves();
}

void LookUseConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    curve.isOptimized = curve.BuildOptimizedCurves();
}
} // namespace

TEST(ParticleRenderModulesTest, GradientColoursMultiplyTheRenderCopyChannelByChannel)
{
    struct Case
    {
        ColorRGBA32 gradient;
        ColorRGBA32 expected;
    } cases[] = {
        {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255)},
        {ColorRGBA32(0, 0, 0, 255), ColorRGBA32(0, 0, 0, 255)},
        {ColorRGBA32(128, 128, 128, 255), ColorRGBA32(128, 128, 128, 255)},
    };
    for (const Case& c : cases)
    {
        const ParticleSystemParticles ps = LookParticles(1, 0.5f, 3.0f);
        ColorModule lifetime;
        lifetime.gradient.minMaxState = 0;
        lifetime.gradient.maxColor = c.gradient;
        ColorRGBA32 colour = ps.color[0];
        lifetime.Update(ps, &colour, 0, 1);
        EXPECT_EQ(colour, c.expected) << "over lifetime, grey " << int(c.gradient.r);

        ColorBySpeedModule bySpeed;
        bySpeed.gradient.minMaxState = 0;
        bySpeed.gradient.maxColor = c.gradient;
        colour = ps.color[0];
        bySpeed.Update(ps, &colour, 0, 1);
        EXPECT_EQ(colour, c.expected) << "by speed, grey " << int(c.gradient.r);
    }
}

TEST(ParticleRenderModulesTest, AGradientIsReadAtTheParticlesAgeOrSpeed)
{
    // Black at 0 to white at 1 (alpha white throughout).
    MinMaxGradient ramp;
    ramp.minMaxState = 1;
    ramp.maxGradient.m_Keys[0] = {0, 0, 0, 255};
    ramp.maxGradient.m_Keys[1] = {255, 255, 255, 255};
    ColorModule lifetime;
    lifetime.gradient = ramp;
    ParticleSystemParticles young = LookParticles(1, 0.0f), old = LookParticles(1, 0.999f);
    young.lifetime[0] = 1.5f; // older than its start: reads the start of the gradient
    ColorRGBA32 a = young.color[0], b = old.color[0];
    lifetime.Update(young, &a, 0, 1);
    lifetime.Update(old, &b, 0, 1);
    EXPECT_EQ(a.r, 0);
    EXPECT_GE(b.r, 250);

    ColorBySpeedModule bySpeed;
    bySpeed.gradient = ramp;
    const ParticleSystemParticles resting = LookParticles(1, 0.0f, 0.0f), fast = LookParticles(1, 0.0f, 7.0f);
    a = resting.color[0];
    b = fast.color[0];
    bySpeed.Update(resting, &a, 0, 1);
    bySpeed.Update(fast, &b, 0, 1);
    EXPECT_EQ(a.r, 0) << "at rest: t = 0";
    EXPECT_GE(b.r, 250) << "beyond the range's top: t = 1";
}

TEST(ParticleRenderModulesTest, SizesShrinkOverLifeAndNeverGoNegative)
{
    const ParticleSystemParticles half = LookParticles(1, 0.5f, 0.0f);
    SizeModule shrink;
    LookUseLine(shrink.curve, 1.0f, 0.0f);
    float size = 2.0f;
    shrink.Update(half, &size, 0, 1);
    EXPECT_NEAR(size, 1.0f, 1e-3f) << "halfway down a 1-to-0 line";

    SizeModule negative;
    LookUseConstant(negative.curve, -1.0f);
    size = 2.0f;
    negative.Update(half, &size, 0, 1);
    EXPECT_EQ(size, 0.0f);

    SizeBySpeedModule bySpeed;
    LookUseLine(bySpeed.curve, -1.0f, 1.0f);
    size = 2.0f;
    bySpeed.Update(LookParticles(1, 0.0f, 0.0f), &size, 0, 1);
    EXPECT_EQ(size, 0.0f) << "the curve's -1 at rest draws size 0";
    size = 2.0f;
    bySpeed.Update(LookParticles(1, 0.0f, 5.0f), &size, 0, 1);
    EXPECT_NEAR(size, 2.0f, 1e-3f) << "the curve's 1 beyond the range";
}

TEST(ParticleRenderModulesTest, RangesAreKeptAtLeastAThousandthWide)
{
    SizeBySpeedModule size;
    ColorBySpeedModule colour;
    RotationBySpeedModule rotation;
    size.range = colour.range = rotation.range = SpeedRange{2.0f, 2.0f};
    size.CheckConsistency();
    colour.CheckConsistency();
    rotation.CheckConsistency();
    EXPECT_FLOAT_EQ(size.range.x, 1.999f);
    EXPECT_FLOAT_EQ(size.range.y, 2.0f);
    EXPECT_FLOAT_EQ(colour.range.x, 1.999f);
    EXPECT_FLOAT_EQ(rotation.range.x, 2.0f);
    EXPECT_FLOAT_EQ(rotation.range.y, 2.001f);
}

TEST(ParticleRenderModulesTest, RotationBySpeedAddsToTheRotationalSpeed)
{
    ParticleSystemParticles ps = LookParticles(2, 0.0f, 1.0f);
    RotationBySpeedModule module;
    LookUseConstant(module.curve, 3.0f);
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    module.Update(settings, state, ps, 0, 2);
    EXPECT_FALSE(ps.UsesRotationalSpeed()) << "nothing to add to without the array";
    ps.EnableRotationalSpeed();
    ps.rotationalSpeed[0] = 1.0f;
    ps.rotationalSpeed[1] = 0.0f;
    module.Update(settings, state, ps, 0, 2);
    EXPECT_FLOAT_EQ(ps.rotationalSpeed[0], 4.0f);
    EXPECT_FLOAT_EQ(ps.rotationalSpeed[1], 3.0f);
}

TEST(ParticleRenderModulesTest, TheSheetChecksClampCyclesRowsTilesAndTheFrameCount)
{
    struct Case
    {
        int tilesX, tilesY, rowIndex;
        float cycles;
        int expectTilesX, expectTilesY, expectRow;
        float expectCycles;
    } cases[] = {
        {4, 3, 5, 2.7f, 4, 3, 2, 2.0f},
        {0, 1, 0, 0.0f, 1, 1, 0, 1.0f},
        {-3, 8, -2, 1.9f, 1, 8, 0, 1.0f},
        {100000, 100000, 0, 1.0f, 4096, 1, 0, 1.0f},
        {64, 1000, 999, 3.0f, 64, 64, 63, 3.0f},
    };
    for (const Case& c : cases)
    {
        UVModule uv;
        uv.tilesX = c.tilesX;
        uv.tilesY = c.tilesY;
        uv.rowIndex = c.rowIndex;
        uv.cycles = c.cycles;
        uv.CheckConsistency();
        EXPECT_EQ(uv.tilesX, c.expectTilesX) << c.tilesX << "x" << c.tilesY;
        EXPECT_EQ(uv.tilesY, c.expectTilesY) << c.tilesX << "x" << c.tilesY;
        EXPECT_EQ(uv.rowIndex, c.expectRow) << c.tilesX << "x" << c.tilesY;
        EXPECT_EQ(uv.cycles, c.expectCycles) << c.tilesX << "x" << c.tilesY;
        EXPECT_LE(uv.tilesX * uv.tilesY, 4096);
    }
}

TEST(ParticleRenderModulesTest, TheWholeSheetCyclesAndTheFrameFollowsTheAge)
{
    // 4 × 4 tiles, a straight line from 0 to 1 and two cycles: half a life shows frame 0 again,
    // three quarters frame 8.
    UVModule uv;
    uv.enabled = true;
    uv.tilesX = uv.tilesY = 4;
    uv.cycles = 2.0f;
    LookUseLine(uv.frameOverTime, 0.0f, 1.0f);
    struct Case
    {
        float age;
        int frame;
    } cases[] = {{0.5f, 0}, {0.75f, 8}, {0.1f, 3}};
    for (const Case& c : cases)
    {
        const ParticleSystemParticles ps = LookParticles(1, c.age);
        float value = -1.0f;
        uv.Update(ps, &value, 0, 1);
        EXPECT_GE(value, 0.0f);
        EXPECT_LT(value, 1.0f);
        // How far past the expected frame's start, on the circle of 16 frames (frame 16 is 0).
        const float past = std::fmod(value * 16.0f - static_cast<float>(c.frame) + 16.5f, 16.0f) - 0.5f;
        EXPECT_GT(past, -0.01f) << "age " << c.age;
        EXPECT_LT(past, 0.99f) << "age " << c.age;
    }
}

TEST(ParticleRenderModulesTest, ASingleRowStaysInItsRowAndARandomRowNeverLeavesTheSheet)
{
    UVModule uv;
    uv.tilesX = 4;
    uv.tilesY = 2;
    uv.animationType = 1;
    uv.rowIndex = 1;
    uv.randomRow = false;
    LookUseLine(uv.frameOverTime, 0.0f, 1.0f);
    for (float age : {0.0f, 0.3f, 0.99f})
    {
        float value = 0.0f;
        uv.Update(LookParticles(1, age), &value, 0, 1);
        EXPECT_GE(value, 0.5f) << "frames 4 to 7";
        EXPECT_LT(value, 1.0f);
    }

    // This seed's row draw is exactly 1.0: it picks the last row.
    uv.randomRow = true;
    ParticleSystemParticles ps = LookParticles(1, 0.0f);
    ps.randomSeed[0] = 148879u;
    ASSERT_EQ(Rand::GetSeededFloat(ps.randomSeed[0], 0xAF502044u), 1.0f);
    float value = 0.0f;
    uv.Update(ps, &value, 0, 1);
    EXPECT_FLOAT_EQ(value, 0.5f) << "the start of row 1";
}

TEST(ParticleRenderModulesTest, PreparingRenderDataLeavesTheStoredParticlesAlone)
{
    ParticleSystemParticles ps = LookParticles(3, 0.5f, 2.0f);
    ColorModule colour;
    colour.gradient.maxColor = ColorRGBA32(0, 0, 0, 255);
    SizeModule size;
    LookUseConstant(size.curve, 0.25f);
    ParticleRenderData data;
    data.color.assign(ps.color.data(), ps.color.data() + 3);
    data.size.assign(ps.size.data(), ps.size.data() + 3);
    colour.Update(ps, data.color.data(), 0, 3);
    size.Update(ps, data.size.data(), 0, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(data.color[i], ColorRGBA32(0, 0, 0, 255));
        EXPECT_FLOAT_EQ(data.size[i], 0.25f);
        EXPECT_EQ(ps.color[i], ColorRGBA32(255, 255, 255, 255)) << "the stored colour stays";
        EXPECT_FLOAT_EQ(ps.size[i], 1.0f) << "the stored size stays";
    }
}
