// The modules that shape the drawn copies: colour and size over lifetime and by speed, the
// texture sheet's frames and its checks, and rotation by speed in the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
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
        // lifetime is the time left, so an age of 0.75 stores 0.25. The normalised age is
        // (startLifetime − lifetime) / startLifetime, and with a start of 1 it equals the age
        // passed in.
        ps.lifetime[i] = 1.0f - age;
        ps.randomSeed[i] = static_cast<uint32_t>(1000 + i);
        ps.rotation[i] = 0.0f;
    }
    return ps;
}

// The keys sit at times 0 and 1, so v1 − v0 is the slope without a division. With both tangents
// equal to it, the cubic between the keys becomes a line: 1 to 0 has slope −1 and reads 0.5 at
// time 0.5.
void LookSetLine(AnimationCurve& curve, float v0, float v1)
{
    // A straight line: both keys with the slope between them.
    Keyframe keys[2] = {Keyframe(0.0f, v0), Keyframe(1.0f, v1)};
    for (Keyframe& key : keys)
        key.inSlope = key.outSlope = v1 - v0;
    curve.GetKeys().clear();
    curve.GetKeys().InsertRange(curve.GetKeys().end(), keys, keys + 2);
    // The keys were edited directly through GetKeys(), so anything the curve cached from the old
    // ones has to be dropped before it is evaluated.
    curve.ResetCache();
}

// Sets up curve mode with a scalar of 1, so the tests can use the key values directly as expected
// factors.
void LookUseLine(MinMaxCurve& curve, float v0, float v1)
{
    curve.minMaxState = kMMCCurve;
    curve.scalar = 1.0f;
    LookSetLine(curve.maxCurve, v0, v1);
    // This comes last because the optimised form is built from the mode, scalar and keys set
    // above. Its result has to be stored in isOptimized, since a curve may not fit that form.
    curve.isOptimized = curve.BuildOptimizedCurves();
}

void LookUseConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    curve.isOptimized = curve.BuildOptimizedCurves();
}
} // namespace

// Tinting computes (c × (g + 1)) >> 8. A white channel gives back the gradient's own value: 255 ×
// 129 = 32895, and 32895 >> 8 = 128. That is why each expected colour equals its gradient colour.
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
        // Half a life and a speed of 3 are arbitrary here: in mode 0 the gradient is one constant
        // colour, so neither may affect the result.
        const ParticleSystemParticles ps = LookParticles(1, 0.5f, 3.0f);
        ColorModule lifetime;
        lifetime.gradient.minMaxState = 0;
        lifetime.gradient.maxColor = c.gradient;
        ColorRGBA32 colour = ps.color[0];
        // The colour is written to a separate buffer while the particles are passed as const. The
        // last two arguments are a half-open index range, here just particle 0.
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
    // Just the two key colours are written; key counts and times keep the gradient's defaults.
    ramp.maxGradient.m_Keys[0] = {0, 0, 0, 255};
    ramp.maxGradient.m_Keys[1] = {255, 255, 255, 255};
    ColorModule lifetime;
    lifetime.gradient = ramp;
    ParticleSystemParticles young = LookParticles(1, 0.0f), old = LookParticles(1, 0.999f);
    // The normalised age is (1 − 1.5) / 1 = −0.5, which has to be clamped to 0 rather than read
    // before the first key.
    young.lifetime[0] = 1.5f; // older than its start: reads the start of the gradient
    ColorRGBA32 a = young.color[0], b = old.color[0];
    lifetime.Update(young, &a, 0, 1);
    lifetime.Update(old, &b, 0, 1);
    EXPECT_EQ(a.r, 0);
    // At age 0.999 the ramp is about 254.7, so the bound leaves a few steps for rounding in times
    // and colours.
    EXPECT_GE(b.r, 250);

    ColorBySpeedModule bySpeed;
    bySpeed.gradient = ramp;
    // The module keeps its default speed range. The checks below need speed 0 to land at its
    // bottom or under it, and 7 at its top or over it.
    const ParticleSystemParticles resting = LookParticles(1, 0.0f, 0.0f), fast = LookParticles(1, 0.0f, 7.0f);
    a = resting.color[0];
    b = fast.color[0];
    bySpeed.Update(resting, &a, 0, 1);
    bySpeed.Update(fast, &b, 0, 1);
    EXPECT_EQ(a.r, 0) << "at rest: t = 0";
    EXPECT_GE(b.r, 250) << "beyond the range's top: t = 1";
}

// The module multiplies the size by the curve's value, with negative values raised to 0 first. A
// size of 2 becomes 2 × 0.5 = 1 on the falling line and 2 × 0 = 0 for a constant of −1.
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

// The width of a speed range is a divisor when speeds are normalised, so equal ends have to be
// pushed apart. Size and colour lower the bottom, 2 to 1.999, while rotation keeps the bottom and
// raises the top to 2.001.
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

// Unlike the colour and size modules, this one writes into the particles themselves. The
// rotational speed array is optional: Update must neither create it nor fail without it.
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
    // The constant 3 is added to what is already there, not written over it: 1 + 3 = 4 here and 0
    // + 3 = 3 for the second particle.
    EXPECT_FLOAT_EQ(ps.rotationalSpeed[0], 4.0f);
    EXPECT_FLOAT_EQ(ps.rotationalSpeed[1], 3.0f);
}

TEST(ParticleRenderModulesTest, TheSheetChecksClampCyclesRowsTilesAndTheFrameCount)
{
    // The limits depend on each other, so their order matters. Columns are held to 1..4096 first,
    // then rows to 4096 / columns, then the row index to the final row count less one. For 64 ×
    // 1000 that gives 4096 / 64 = 64 rows, and row 999 becomes 63. Cycles drop their fraction, 2.7
    // to 2, and stay at least 1.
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
        // The product is checked as well as the sides, because two sides that are each within the
        // limit could still multiply to more than 4096 frames.
        EXPECT_LE(uv.tilesX * uv.tilesY, 4096);
    }
}

// The module writes a position on the sheet from 0 up to but not including 1. It is the fractional
// part of curve value × cycles: age 0.1 gives 0.2, and 0.2 × 16 = 3.2 lies in frame 3.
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
        // Starts outside the valid range, so a value that Update never wrote fails the first
        // check.
        float value = -1.0f;
        uv.Update(ps, &value, 0, 1);
        EXPECT_GE(value, 0.0f);
        EXPECT_LT(value, 1.0f);
        // How far past the expected frame's start, on the circle of 16 frames (frame 16 is 0).
        const float past = std::fmod(value * 16.0f - static_cast<float>(c.frame) + 16.5f, 16.0f) - 0.5f;
        // Rounding may put a value just under the frame's start. For frame 0, 0.9999 gives 15.9984
        // + 16.5 = 32.4984, which is 0.4984 modulo 16 and −0.0016 after the shift, so it passes
        // instead of counting as almost 16 frames away.
        EXPECT_GT(past, -0.01f) << "age " << c.age;
        EXPECT_LT(past, 0.99f) << "age " << c.age;
    }
}

// In this mode the row fixes the part of the sheet and the age moves only within it. With two
// rows, row 1 covers 0.5 to 1, so the value must stay there at each age.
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
    // Guards the premise of the check below. A draw of 1.0 times 2 rows would name row 2, which
    // does not exist; if the generator changed and this seed drew less, the edge case would go
    // untested.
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
    // The render data gets its own copies of colour and size before the modules run, because
    // Update multiplies what is already in the buffer.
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

namespace
{
// A three-key curve (not a line) for the optimised forms, and a four-key one that is read
// through its keys.
void LookSetKeys(AnimationCurve& curve, std::initializer_list<std::pair<float, float>> points)
{
    curve.GetKeys().clear();
    for (const auto& [time, value] : points)
    {
        Keyframe key(time, value);
        // The tangents are fixed at 0.5 whatever the neighbouring keys are, so the segments bend
        // and a reader that only joined the keys with lines would give different values.
        key.inSlope = key.outSlope = 0.5f;
        // Appends one key as a range of length one. Nothing is sorted here, so callers list their
        // points in rising time order.
        curve.GetKeys().InsertRange(curve.GetKeys().end(), &key, &key + 1);
    }
    curve.ResetCache();
}

// Colour and alpha share the key array but have separate times, with 65535 standing for the end of
// the gradient. The middle alpha key sits at half the colour key's time, 10000 against 20000, so
// reading both with one set of times would show up.
void LookSetGradient(Gradient& g, ColorRGBA32 a, ColorRGBA32 b, ColorRGBA32 c, uint16_t middle)
{
    g.m_NumColorKeys = 3;
    g.m_NumAlphaKeys = 3;
    g.m_Keys[0] = {a.r, a.g, a.b, a.a};
    g.m_Keys[1] = {b.r, b.g, b.b, b.a};
    g.m_Keys[2] = {c.r, c.g, c.b, c.a};
    g.m_ColorTimes[0] = g.m_AlphaTimes[0] = 0;
    g.m_ColorTimes[1] = middle;
    g.m_AlphaTimes[1] = static_cast<uint16_t>(middle / 2);
    g.m_ColorTimes[2] = g.m_AlphaTimes[2] = 65535;
}

// Many particles of every age (some past their life, some without one), mixed colours,
// sizes and seeds, moving at speeds across the by-speed ranges.
ParticleSystemParticles SpreadParticles(size_t n)
{
    ParticleSystemParticles ps = LookParticles(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Runs from 0 for the first particle to 1 for the last; n must be at least 2, or this
        // divides by zero.
        const float f = static_cast<float>(i) / static_cast<float>(n - 1);
        // Particles 0, 97, 194 and so on get no lifetime at all, to exercise the guard against
        // dividing by it. The others live 2 to 6 seconds.
        ps.startLifetime[i] = i % 97 == 0 ? 0.0f : 2.0f + static_cast<float>(i % 5);
        // The normalised age works out as 1.2 × f − 0.1, so it runs from about −0.1 to 1.1 and
        // crosses both ends of the curves.
        ps.lifetime[i] = ps.startLifetime[i] * (1.1f - 1.2f * f);
        // Speeds run from about 1.12 to 6.10, so against the test's range of 1 to 5 the fastest
        // particles lie beyond the top.
        ps.velocity[i] = Vector3f(6.0f * f, 0.5f, -1.0f);
        ps.color[i] = ColorRGBA32(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), 200,
                                  static_cast<uint8_t>(i * 3));
        ps.size[i] = 0.5f + 0.01f * static_cast<float>(i % 50);
        // Multiplying by an odd number modulo 2^32 maps different indices to different seeds, so
        // particles get varied draws that are the same on each run.
        ps.randomSeed[i] = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
    }
    return ps;
}

// Deliberately unclamped, leaving ages below 0 or above 1 to the evaluation. The results are
// compared for exact equality, so the order of the float operations matters too.
float SpreadAge(const ParticleSystemParticles& ps, size_t i)
{
    const float life = ps.startLifetime[i];
    return life > 0.0f ? (life - ps.lifetime[i]) / life : 0.0f;
}

// Maps the range onto 0..1: for 1 to 5 the scale is 0.25, and speed 3 gives 0.75 − 0.25 = 0.5.
// Rewriting it as (speed − range.x) × scale could round differently and break the exact
// comparison.
float SpreadSpeed(const ParticleSystemParticles& ps, size_t i, const SpeedRange& range)
{
    const float width = range.y - range.x;
    const float scale = width != 0.0f ? 1.0f / width : 0.0f;
    const float speed = Magnitude(ps.velocity[i] + ps.animatedVelocity[i]);
    return std::clamp(speed * scale - range.x * scale, 0.0f, 1.0f);
}

// Adding 1 to the gradient channel makes 255 multiply by exactly 256 / 256, leaving the colour as
// it was. For others it rounds down: 200 tinted by 40 is 200 × 41 = 8200, and 8200 >> 8 = 32.
ColorRGBA32 SpreadTint(ColorRGBA32 c, ColorRGBA32 g)
{
    return ColorRGBA32(static_cast<uint8_t>((c.r * (g.r + 1u)) >> 8), static_cast<uint8_t>((c.g * (g.g + 1u)) >> 8),
                       static_cast<uint8_t>((c.b * (g.b + 1u)) >> 8), static_cast<uint8_t>((c.a * (g.a + 1u)) >> 8));
}

// The one-particle reading of a gradient at t for the particle's draw with salt.
ColorRGBA32 SpreadGradient(const MinMaxGradient& gradient, float t, uint32_t seed, uint32_t salt)
{
    const uint8_t b = Rand::ToByte(Rand::GetSeededDraw(seed, salt));
    // Modes 1 and 3 are read through caches, which have to be built first. Rebuilding them for
    // each particle is slow, but it keeps this reading independent of the batch code.
    if (gradient.minMaxState == 1 || gradient.minMaxState == 3)
    {
        MinMaxGradientCaches caches;
        gradient.BuildEvaluationCaches(caches);
        return gradient.EvaluateCached(caches, t, b);
    }
    return gradient.Evaluate(t, b);
}
} // namespace

// The modules read whole systems at once; every particle must come out exactly as reading it
// alone through the curve's and gradient's own evaluations, in every mode, past the batch size.
TEST(ParticleRenderModulesTest, WholeSystemsReadExactlyAsOneParticleAtATime)
{
    // The runs below cover 1234 and 1235 particles. Neither is a multiple of four, so a loop
    // working in fours also has to handle a remainder.
    constexpr size_t n = 1237;
    // These must match the salts the modules use. Each module has its own, so a particle's draws
    // for colour, size and their by-speed forms differ although its seed is the same.
    constexpr uint32_t kColorSalt = 0x591BC05Cu, kSizeSalt = 0x8D2C8431u;
    constexpr uint32_t kColorBySpeedSalt = 0x40EB95E4u, kSizeBySpeedSalt = 0xF3857F6Fu;
    const ParticleSystemParticles ps = SpreadParticles(n);
    const SpeedRange range{1.0f, 5.0f};
    for (int16_t gradientMode = 0; gradientMode < 4; ++gradientMode)
    {
        MinMaxGradient gradient;
        gradient.minMaxState = gradientMode;
        gradient.minColor = ColorRGBA32(10, 200, 30, 128);
        gradient.maxColor = ColorRGBA32(250, 40, 90, 255);
        LookSetGradient(gradient.maxGradient, ColorRGBA32(255, 0, 0, 0), ColorRGBA32(0, 255, 0, 255),
                        ColorRGBA32(0, 0, 255, 100), 20000);
        LookSetGradient(gradient.minGradient, ColorRGBA32(9, 99, 199, 255), ColorRGBA32(250, 250, 0, 30),
                        ColorRGBA32(255, 255, 255, 255), 50000);
        ColorModule lifetime;
        lifetime.gradient = gradient;
        ColorBySpeedModule bySpeed;
        bySpeed.gradient = gradient;
        bySpeed.range = range;
        std::vector<ColorRGBA32> overLife(ps.color.data(), ps.color.data() + n), overSpeed = overLife;
        // Starting at 3 checks that the first three colours stay untouched and that the buffer is
        // indexed by particle number, not from the start of the range.
        lifetime.Update(ps, overLife.data(), 3, n);
        bySpeed.Update(ps, overSpeed.data(), 3, n);
        for (size_t i = 0; i < n; ++i)
        {
            const ColorRGBA32 life = i < 3 ? ps.color[i]
                                           : SpreadTint(ps.color[i], SpreadGradient(gradient, SpreadAge(ps, i),
                                                                                    ps.randomSeed[i], kColorSalt));
            const ColorRGBA32 speed =
                i < 3 ? ps.color[i]
                      : SpreadTint(ps.color[i], SpreadGradient(gradient, SpreadSpeed(ps, i, range), ps.randomSeed[i],
                                                               kColorBySpeedSalt));
            // An assertion rather than an expectation, so the first mismatch ends the test instead
            // of reporting over a thousand particles.
            ASSERT_EQ(overLife[i], life) << "gradient mode " << gradientMode << ", particle " << i;
            ASSERT_EQ(overSpeed[i], speed) << "gradient mode " << gradientMode << ", particle " << i;
        }
    }
    // Each curve mode as read (optimised when it fits) and through its keys.
    for (int16_t curveMode = 0; curveMode < 4; ++curveMode)
        for (bool fits : {true, false})
        {
            MinMaxCurve curve;
            curve.minMaxState = curveMode;
            curve.scalar = 1.5f;
            if (fits)
            {
                // Three and two keys fit the optimised form; the four-key curves below do not. The
                // last key is negative in both cases, so old or fast particles also test the clamp
                // to 0.
                LookSetKeys(curve.maxCurve, {{0.0f, 0.2f}, {0.4f, 1.0f}, {1.0f, -0.3f}});
                LookSetKeys(curve.minCurve, {{0.0f, 0.7f}, {1.0f, 0.1f}});
            }
            else
            {
                LookSetKeys(curve.maxCurve, {{0.0f, 0.2f}, {0.3f, 1.0f}, {0.6f, 0.4f}, {1.0f, -0.3f}});
                LookSetKeys(curve.minCurve, {{0.0f, 0.7f}, {0.2f, 0.3f}, {0.5f, 0.9f}, {1.0f, 0.1f}});
            }
            curve.isOptimized = curve.BuildOptimizedCurves();
            // Makes sure both paths really run. It holds in the constant modes too, so whether the
            // curve is optimised depends on its keys even when the mode does not read them.
            ASSERT_EQ(curve.isOptimized, fits);
            SizeModule size;
            size.curve = curve;
            SizeBySpeedModule sizeBySpeed;
            sizeBySpeed.curve = curve;
            sizeBySpeed.range = range;
            std::vector<float> overLife(ps.size.data(), ps.size.data() + n), overSpeed = overLife;
            // Stops two short of the end, the counterpart of the colour runs that start late: the
            // last two sizes must keep their stored values.
            size.Update(ps, overLife.data(), 0, n - 2);
            sizeBySpeed.Update(ps, overSpeed.data(), 0, n - 2);
            // Two curves use a random draw in either form, but two constants use one only when
            // optimised. Read through the keys they get 0, and the expected value has to follow
            // that.
            const bool random = curveMode == kMMCTwoCurves || (fits && curveMode == kMMCTwoConstants);
            for (size_t i = 0; i < n; ++i)
            {
                float life = ps.size[i], speed = ps.size[i];
                if (i < n - 2)
                {
                    const float r1 = random ? Rand::GetSeededFloat(ps.randomSeed[i], kSizeSalt) : 0.0f;
                    const float r2 = random ? Rand::GetSeededFloat(ps.randomSeed[i], kSizeBySpeedSalt) : 0.0f;
                    // The clamp applies to the curve's factor before the multiplication, as in the
                    // modules.
                    life *= std::max(curve.EvaluateLifetime(SpreadAge(ps, i), r1), 0.0f);
                    speed *= std::max(curve.EvaluateLifetime(SpreadSpeed(ps, i, range), r2), 0.0f);
                }
                const char* form = fits ? "" : " by keys";
                ASSERT_EQ(overLife[i], life) << "curve mode " << curveMode << form << ", particle " << i;
                ASSERT_EQ(overSpeed[i], speed) << "curve mode " << curveMode << form << ", particle " << i;
            }
        }
}
