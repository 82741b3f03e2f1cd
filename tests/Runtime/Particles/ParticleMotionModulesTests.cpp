// How particles move: velocity, force, rotation and limit per step and in closed form, the
// module space conversion, displacement bounds, wind zones, and the closed form checked against
// the per-step simulation and a NumPy integration.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Scene/DestroyObject.h"
#include "tests/Runtime/Particles/ParticleTestSupport.h"

using ParticleTests::ParticleSceneTest;

namespace MotionTests
{
// Single precision is enough here, since the angles are compared with tolerances of 1e-5 and
// wider.
constexpr float kMotionPi = 3.14159265f;

// Particles of life 2 s at the given ages (seconds), seeds 1, 2, ..., flying at (0, 0, 1).
void MotionParticles(ParticleSystemParticles& ps, const std::vector<float>& ages, bool withRotationalSpeed = false)
{
    // Sizing comes first because the loop writes by index. The rotational-speed array is optional
    // and is written only when it was enabled.
    ps.Resize(ages.size());
    if (withRotationalSpeed)
        ps.EnableRotationalSpeed();
    for (size_t i = 0; i < ages.size(); ++i)
    {
        ps.position[i] = Vector3f(0, 0, 0);
        ps.velocity[i] = Vector3f(0, 0, 1);
        ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        ps.startLifetime[i] = 2.0f;
        // lifetime counts down and holds what remains, so an age of 0.5 s is stored as 1.5, which
        // is a quarter of the life used up.
        ps.lifetime[i] = 2.0f - ages[i];
        // Seeds differ from particle to particle but are the same on every call, so seeded random
        // results can be reproduced and compared.
        ps.randomSeed[i] = static_cast<uint32_t>(i + 1);
        ps.rotation[i] = 0.0f;
        if (withRotationalSpeed)
            ps.rotationalSpeed[i] = 0.0f;
    }
}

// Makes a curve yield one fixed value. The optimised form is built from the state and scalar, so
// it is rebuilt after they change.
void MotionConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    curve.isOptimized = curve.BuildOptimizedCurves();
}

// Replaces all keys of a curve. The optimised form of an enclosing MinMaxCurve is not rebuilt
// here; callers do that once all their keys are set.
void MotionKeys(AnimationCurve& curve, const std::vector<Keyframe>& keys)
{
    KeyframeArray<float>& stored = curve.GetKeys();
    stored.clear();
    stored.InsertRange(stored.end(), keys.data(), keys.data() + keys.size());
    // Evaluation may have cached a segment of the old keys, so the cache is dropped after the
    // replacement.
    curve.ResetCache();
}

// Slopes default to 0, so two such keys with equal values describe a flat curve.
Keyframe MotionKey(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

// One cubic segment on [0, 1] from (v0, slope m0) to (v1, slope m1), scaled by 1.
void MotionHermite(MinMaxCurve& curve, float v0, float m0, float v1, float m1)
{
    // The key values are multiplied by the scalar, so a scalar of 1 lets v0 to m1 be the curve's
    // real values and slopes. The incoming slope at 0 and the outgoing one at 1 lie outside the
    // segment and do not shape it.
    curve.minMaxState = kMMCCurve;
    curve.scalar = 1.0f;
    MotionKeys(curve.maxCurve, {MotionKey(0.0f, v0, m0, m0), MotionKey(1.0f, v1, m1, m1)});
    curve.isOptimized = curve.BuildOptimizedCurves();
}

// Mode 3 with one-key curves (optimised) or four-key curves (not optimised).
void MotionTwoConstants(MinMaxCurve& curve, float low, float high, bool fourKeys)
{
    curve.minMaxState = kMMCTwoConstants;
    curve.scalar = 1.0f;
    std::vector<Keyframe> lowKeys, highKeys;
    // Four keys sit at times 0, 1/3, 2/3 and 1 with one common value: the curve is still flat, but
    // it has too many segments for the optimised form.
    const int n = fourKeys ? 4 : 1;
    for (int k = 0; k < n; ++k)
    {
        lowKeys.push_back(MotionKey(k / 3.0f, low));
        highKeys.push_back(MotionKey(k / 3.0f, high));
    }
    MotionKeys(curve.minCurve, lowKeys);
    MotionKeys(curve.maxCurve, highKeys);
    curve.isOptimized = curve.BuildOptimizedCurves();
}

Matrix4x4f MotionTurnAboutY(float degrees)
{
    // A quaternion takes half the angle, hence 360 and not 180: 90 degrees gives h = π/4 and (0,
    // 0.707, 0, 0.707). Such a turn carries +x to -z and +z to +x.
    const float h = degrees * kMotionPi / 360.0f;
    Matrix4x4f m;
    m.SetTR(Vector3f(0, 0, 0), Quaternionf(0, std::sin(h), 0, std::cos(h)));
    return m;
}

void MotionExpectVector(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Recomputes a module's random value from outside: the generator is seeded with seed + salt and
// the draw numbered which is returned, counting from 0. Earlier draws must be made and dropped
// because they advance the generator.
float MotionSeededFloat(uint32_t seed, uint32_t salt, int which)
{
    Rand generator(seed + salt);
    float value = 0.0f;
    for (int k = 0; k <= which; ++k)
        value = generator.GetFloat();
    return value;
}
} // namespace MotionTests

using namespace MotionTests;

TEST(ParticleVelocityModuleTest, ConstantsAddExactlyTheirScalarsEveryStep)
{
    VelocityModule velocity;
    MotionConstant(velocity.x, 1.0f);
    MotionConstant(velocity.y, -2.0f);
    MotionConstant(velocity.z, 0.5f);
    ParticleSystemSettings settings; // local simulation, local module: no conversion
    ParticleSystemRuntimeState state;
    // The turn of 30 degrees would show in x and z if the module converted its vector by mistake;
    // an identity matrix would hide that.
    state.localToWorld = MotionTurnAboutY(30.0f);
    ParticleSystemParticles ps;
    MotionParticles(ps, {0.0f, 0.7f, 1.9f});
    // Update adds to animatedVelocity and does not clear it, so two calls give twice (1, -2, 0.5).
    // The values are exactly representable, which allows comparison without tolerance.
    velocity.Update(settings, state, ps, 0, 3);
    velocity.Update(settings, state, ps, 0, 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ps.animatedVelocity[i], Vector3f(2, -4, 1)) << i;
    EXPECT_EQ(ps.velocity[0], Vector3f(0, 0, 1)) << "the particle's own velocity is left";
}

TEST(ParticleVelocityModuleTest, RandomBlendsBelongToTheSeed)
{
    // Two flat curves and two constants with the same ends, -1 and 3, must give the same blend, so
    // both states share the expectations below.
    for (bool twoCurves : {true, false})
    {
        VelocityModule velocity;
        for (MinMaxCurve* c : {&velocity.x, &velocity.y, &velocity.z})
        {
            if (twoCurves)
            {
                c->minMaxState = kMMCTwoCurves;
                MotionKeys(c->minCurve, {MotionKey(0, -1), MotionKey(1, -1)});
                MotionKeys(c->maxCurve, {MotionKey(0, 3), MotionKey(1, 3)});
                c->isOptimized = c->BuildOptimizedCurves();
            }
            else
                MotionTwoConstants(*c, -1.0f, 3.0f, false);
        }
        ParticleSystemSettings settings;
        ParticleSystemRuntimeState state;
        ParticleSystemParticles ps;
        MotionParticles(ps, {0.5f, 0.5f, 0.5f});
        // Particles 0 and 1 now share a seed and an age, so they must match exactly, while
        // particle 2 keeps seed 3 and must differ.
        ps.randomSeed[1] = ps.randomSeed[0];
        velocity.Update(settings, state, ps, 0, 3);
        EXPECT_EQ(ps.animatedVelocity[0], ps.animatedVelocity[1]);
        EXPECT_NE(ps.animatedVelocity[0], ps.animatedVelocity[2]);
        // Each axis has its own random value: the first three draws after seed + salt.
        for (int k = 0; k < 3; ++k)
        {
            const float r = MotionSeededFloat(ps.randomSeed[2], 0xE0FBD834u, k);
            // The blend runs from the lower to the upper value: r = 0.25 would give 0.75 × -1 +
            // 0.25 × 3 = 0.
            EXPECT_NEAR(ps.animatedVelocity[2][k], (1.0f - r) * -1.0f + r * 3.0f, 1e-5f) << k;
        }
    }
}

TEST(ParticleVelocityModuleTest, ALocalModuleOnAWorldSystemTurnsWithTheTransform)
{
    VelocityModule velocity;
    MotionConstant(velocity.x, 1.0f);
    MotionConstant(velocity.y, 0.0f);
    MotionConstant(velocity.z, 0.0f);
    ParticleSystemSettings settings;
    // Particles now live in world space while the module's vector is local, which is the
    // combination that needs localToWorld.
    settings.moveWithTransform = false;
    ParticleSystemRuntimeState state;
    ParticleSystemParticles ps;
    for (float degrees : {0.0f, 90.0f, 180.0f})
    {
        state.localToWorld = MotionTurnAboutY(degrees);
        // Refilling clears animatedVelocity; without it the vectors of the three angles would add
        // up.
        MotionParticles(ps, {0.2f});
        velocity.Update(settings, state, ps, 0, 1);
        const float a = degrees * kMotionPi / 180.0f;
        MotionExpectVector(ps.animatedVelocity[0], Vector3f(std::cos(a), 0, -std::sin(a)), 1e-5f, "turned");
    }
    // The same module in world space on that world system: no conversion.
    velocity.inWorldSpace = true;
    // localToWorld still holds the turn of 180 degrees from the last pass, so a wrongly converted
    // vector would come out as (-1, 0, 0).
    MotionParticles(ps, {0.2f});
    velocity.Update(settings, state, ps, 0, 1);
    EXPECT_EQ(ps.animatedVelocity[0], Vector3f(1, 0, 0));
}

TEST(ParticleVelocityModuleTest, TwoConstantsOfManyKeysYieldTheUpperCurve)
{
    VelocityModule velocity;
    for (MinMaxCurve* c : {&velocity.x, &velocity.y, &velocity.z})
        MotionTwoConstants(*c, 0.0f, 2.0f, true);
    // The test is about the path without optimised curves. On the optimised path the seed would
    // blend between 0 and 2 and the expectation of 2 would not hold.
    ASSERT_FALSE(velocity.x.isOptimized);
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    ParticleSystemParticles ps;
    MotionParticles(ps, {0.1f, 0.9f, 1.5f});
    velocity.Update(settings, state, ps, 0, 3);
    for (size_t i = 0; i < 3; ++i)
        MotionExpectVector(ps.animatedVelocity[i], Vector3f(2, 2, 2), 1e-5f, "upper curve");
}

TEST(ParticleVelocityModuleTest, DisplacementBoundsScaleWithTheLongestLife)
{
    VelocityModule velocity;
    MotionConstant(velocity.x, 1.5f);
    MotionConstant(velocity.y, -1.0f);
    MotionConstant(velocity.z, 0.0f);
    Vector3f lo, hi;
    // A life of 0 leaves no time to move, so the box shrinks to the origin.
    velocity.GetDisplacementBounds(lo, hi, Matrix4x4f(), 0.0f);
    EXPECT_EQ(lo, Vector3f(0, 0, 0));
    EXPECT_EQ(hi, Vector3f(0, 0, 0));
    // Each bound is speed times life, widened to contain the start at 0: x spans 0 to 1.5 × 2 = 3,
    // and y spans -1 × 2 = -2 to 0.
    velocity.GetDisplacementBounds(lo, hi, Matrix4x4f(), 2.0f);
    MotionExpectVector(lo, Vector3f(0, -2, 0), 1e-5f, "low");
    MotionExpectVector(hi, Vector3f(3, 0, 0), 1e-5f, "high");
    // A world-space module's box is turned into the system's space.
    velocity.inWorldSpace = true;
    // The matrix leads from local to world, so the box goes through its inverse: world +x becomes
    // local +z, and the extent of 3 moves from x to z.
    velocity.GetDisplacementBounds(lo, hi, MotionTurnAboutY(90.0f), 2.0f);
    MotionExpectVector(lo, Vector3f(0, -2, 0), 1e-4f, "turned low");
    MotionExpectVector(hi, Vector3f(0, 0, 3), 1e-4f, "turned high");
}

TEST(ParticleLimitVelocityModuleTest, DampenSlowsTowardsTheLimit)
{
    struct Case
    {
        float dampen;
        float speed;
        float expected;
    };
    // The excess over the limit of 3 is reduced by the dampen fraction: 5 with dampen 0.5 loses
    // half of its excess of 2 and ends at 4. Speeds at or below the limit stay as they are,
    // whatever the dampen value.
    const Case cases[] = {{1.0f, 5.0f, 3.0f}, {0.0f, 5.0f, 5.0f}, {0.5f, 5.0f, 4.0f}, {1.0f, 3.0f, 3.0f},
                          {1.0f, 2.0f, 2.0f}};
    for (const Case& c : cases)
    {
        ClampVelocityModule limit;
        MotionConstant(limit.magnitude, 3.0f);
        limit.dampen = c.dampen;
        ParticleSystemSettings settings;
        ParticleSystemRuntimeState state;
        ParticleSystemParticles ps;
        MotionParticles(ps, {0.3f});
        // The speed is split into an own part and an animated part of 1, because the limit applies
        // to their sum. For an end speed of 3 the own part must drop from 4 to 2.
        ps.velocity[0] = Vector3f(0, c.speed - 1.0f, 0);
        ps.animatedVelocity[0] = Vector3f(0, 1, 0);
        limit.Update(settings, state, ps, 0, 1);
        // Only velocity is written: the total ends at the limited speed.
        EXPECT_EQ(ps.animatedVelocity[0], Vector3f(0, 1, 0));
        EXPECT_NEAR(ps.velocity[0].y + 1.0f, c.expected, 1e-5f) << "dampen " << c.dampen << " speed " << c.speed;
    }
}

TEST(ParticleLimitVelocityModuleTest, StoredValuesAreClampedAndStillParticlesStop)
{
    ClampVelocityModule limit;
    // Values outside the valid range are pulled to its nearest end: dampen to 0 or 1, and a
    // negative limit to 0.
    limit.dampen = 1.5f;
    limit.CheckConsistency();
    EXPECT_EQ(limit.dampen, 1.0f);
    limit.dampen = -0.2f;
    limit.CheckConsistency();
    EXPECT_EQ(limit.dampen, 0.0f);
    limit.dampen = 1.0f;
    limit.magnitude.scalar = -4.0f;
    limit.CheckConsistency();
    EXPECT_EQ(limit.magnitude.scalar, 0.0f);

    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    ParticleSystemParticles ps;
    MotionParticles(ps, {0.3f, 0.3f});
    ps.velocity[0] = Vector3f(2, 1, 0);
    ps.animatedVelocity[0] = Vector3f(0.5f, 0, 0);
    // A total speed of at most 1e-5 leaves exactly no total velocity.
    MotionConstant(limit.magnitude, 10.0f);
    // The parts sum to 8e-6, below the threshold and far below the limit of 10, so it is the
    // threshold that stops this particle. The range [1, 2) leaves particle 0 untouched for the
    // next check.
    ps.velocity[1] = Vector3f(5e-6f, 0, 0);
    ps.animatedVelocity[1] = Vector3f(3e-6f, 0, 0);
    limit.Update(settings, state, ps, 1, 2);
    EXPECT_EQ(ps.velocity[1] + ps.animatedVelocity[1], Vector3f(0, 0, 0));
    // A limit of 0 stops the particle.
    MotionConstant(limit.magnitude, 0.0f);
    // The animated part of 0.5 is left alone, so the own velocity has to become its exact
    // opposite, (-0.5, 0, 0), for the sum to be zero.
    limit.Update(settings, state, ps, 0, 1);
    EXPECT_EQ(ps.velocity[0] + ps.animatedVelocity[0], Vector3f(0, 0, 0));
}

TEST(ParticleLimitVelocityModuleTest, PerAxisLimitsKeepTheSignsAndTheModuleSpace)
{
    ClampVelocityModule limit;
    limit.separateAxis = true;
    for (MinMaxCurve* c : {&limit.x, &limit.y, &limit.z})
        MotionConstant(*c, 3.0f);
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    ParticleSystemParticles ps;
    MotionParticles(ps, {0.5f});
    // The x component is limited by its absolute value and keeps its sign, -5 to -3, while y = 2
    // is within the limit and stays.
    ps.velocity[0] = Vector3f(-5, 2, 0);
    limit.Update(settings, state, ps, 0, 1);
    MotionExpectVector(ps.velocity[0], Vector3f(-3, 2, 0), 1e-6f, "per axis");

    // A local module on a world system turned 45 degrees: the limits lie along the system's axes.
    settings.moveWithTransform = false;
    state.localToWorld = MotionTurnAboutY(45.0f);
    // This is both the sine and the cosine of 45 degrees, so 5 units along the turned x axis are
    // about (3.54, 0, -3.54) in world space.
    const float h = std::sqrt(0.5f);
    MotionParticles(ps, {0.5f});
    ps.velocity[0] = Vector3f(5 * h, 0, -5 * h); // (5, 0, 0) in the system's space
    limit.Update(settings, state, ps, 0, 1);
    // Limiting along the world axes would cut both components to 3. Along the system's axes the
    // length 5 becomes 3, which is about (2.12, 0, -2.12) in world space.
    MotionExpectVector(ps.velocity[0], Vector3f(3 * h, 0, -3 * h), 1e-5f, "system axes");
}

TEST(ParticleForceModuleTest, ConstantForceAddsForceTimesStep)
{
    ForceModule force;
    MotionConstant(force.x, 0.0f);
    MotionConstant(force.y, -4.0f);
    MotionConstant(force.z, 2.0f);
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    ParticleSystemParticles ps;
    MotionParticles(ps, {0.0f, 1.0f});
    // The gain is force × step: y gets -4 × 0.25 = -1, and z rises from 1 by 2 × 0.25 to 1.5. Age
    // does not matter for a constant force.
    force.Update(settings, state, ps, 0, 2, 0.25f);
    for (size_t i = 0; i < 2; ++i)
        MotionExpectVector(ps.velocity[i], Vector3f(0, -1, 1.5f), 1e-6f, "one step");
    // The tolerance of 0 in the check below demands that a step without duration leaves the
    // velocity exactly as it was.
    force.Update(settings, state, ps, 0, 2, 0.0f);
    MotionExpectVector(ps.velocity[0], Vector3f(0, -1, 1.5f), 0.0f, "a step of 0");
}

TEST(ParticleForceModuleTest, TheClosedFormOfAConstantForce)
{
    ForceModule force;
    MotionConstant(force.x, 3.0f);
    MotionConstant(force.y, 0.0f);
    MotionConstant(force.z, -1.0f);
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    ParticleSystemParticles ps;
    MotionParticles(ps, {0.5f, 1.5f});
    // The closed form adds the whole gain since birth in one call, force × age to the velocity and
    // half of force × age² to the position. At age 1.5 that is 4.5 and 3.375 in x. The path of the
    // start velocity is not included, so z shows no trace of it.
    force.ApplyClosedForm(settings, state, ps);
    for (size_t i = 0; i < 2; ++i)
    {
        const float age = 2.0f - ps.lifetime[i]; // t × L
        MotionExpectVector(ps.velocity[i], Vector3f(3 * age, 0, 1 - age), 1e-5f, "velocity gained");
        MotionExpectVector(ps.position[i], Vector3f(1.5f * age * age, 0, -0.5f * age * age), 1e-5f, "position gained");
    }
    Vector3f lo, hi;
    // The largest displacement comes at the end of the life: 0.5 × 3 × 2² = 6 in x and 0.5 × -1 ×
    // 2² = -2 in z.
    force.GetDisplacementBounds(lo, hi, Matrix4x4f(), 2.0f);
    MotionExpectVector(lo, Vector3f(0, 0, -2), 1e-5f, "bounds low");
    MotionExpectVector(hi, Vector3f(6, 0, 0), 1e-5f, "bounds high");
}

TEST(ParticleForceModuleTest, PerFrameRandomnessDrawsFromTheModulesGenerator)
{
    // Gives all three axes the range 0 to 10, so two pushes with different random values differ
    // clearly.
    auto make = [](ForceModule& force, bool perFrame) {
        for (MinMaxCurve* c : {&force.x, &force.y, &force.z})
            MotionTwoConstants(*c, 0.0f, 10.0f, false);
        force.randomizePerFrame = perFrame;
    };
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    ParticleSystemParticles ps;
    for (bool perFrame : {false, true})
    {
        ForceModule force;
        make(force, perFrame);
        MotionParticles(ps, {0.5f});
        force.Update(settings, state, ps, 0, 1, 0.1f);
        // This still contains the start velocity (0, 0, 1), which the comparisons below subtract;
        // second is a difference and holds the push alone.
        const Vector3f first = ps.velocity[0];
        force.Update(settings, state, ps, 0, 1, 0.1f);
        const Vector3f second = ps.velocity[0] - first;
        if (perFrame)
        {
            EXPECT_NE(first - Vector3f(0, 0, 1), second) << "a new blend every step";
            // A generator with the same start value predicts the first blend: x takes the first
            // draw, so its push is r × 10 over a step of 0.1 s.
            Rand reference(0);
            const float r = reference.GetFloat();
            EXPECT_NEAR(first.x, r * 10.0f * 0.1f, 1e-5f) << "the module's generator, seeded with 0";
        }
        else
        {
            MotionExpectVector(first - Vector3f(0, 0, 1), second, 1e-6f, "the seed's blend every step");
        }
    }
    // Two modules that updated different numbers of particles before go different ways.
    ForceModule a, b;
    make(a, true);
    make(b, true);
    MotionParticles(ps, {0.5f, 0.5f, 0.5f});
    // Updating three particles moves b's generator ahead while a's stays at its start. Afterwards
    // pa and pb hold identical particles with the same seed, so a difference can come only from
    // the generators.
    b.Update(settings, state, ps, 0, 3, 0.1f);
    ParticleSystemParticles pa, pb;
    MotionParticles(pa, {0.5f});
    MotionParticles(pb, {0.5f});
    a.Update(settings, state, pa, 0, 1, 0.1f);
    b.Update(settings, state, pb, 0, 1, 0.1f);
    EXPECT_NE(pa.velocity[0], pb.velocity[0]);
}

TEST(ParticleRotationModuleTest, HalfATurnPerSecondInBothForms)
{
    RotationModule rotation;
    // The curve gives radians per second, so a life of 2 s makes a full turn of 2π.
    MotionConstant(rotation.curve, kMotionPi);
    // Per step over a life of 2 s, as the update integrates it.
    ParticleSystemParticles ps;
    MotionParticles(ps, {0.0f}, true);
    const float dt = 0.01f;
    for (int step = 0; step < 200; ++step)
    {
        // The module's speed applies to one step. Starting from zero keeps the contributions of
        // earlier steps out of this step's integration.
        ps.rotationalSpeed[0] = 0.0f;
        rotation.Update(ps, 0, 1);
        ps.rotation[0] += ps.rotationalSpeed[0] * dt;
        ps.lifetime[0] -= dt;
    }
    EXPECT_NEAR(ps.rotation[0], 2 * kMotionPi, 1e-4f);
    // In closed form at the end of its life.
    ParticleSystemParticles closed;
    // The closed form writes the angle itself and does not need the rotational-speed array, which
    // is left out here. The ages 2 and 1 give π × 2 and π × 1.
    MotionParticles(closed, {2.0f, 1.0f});
    rotation.ApplyClosedForm(closed);
    EXPECT_NEAR(closed.rotation[0], 2 * kMotionPi, 1e-5f);
    EXPECT_NEAR(closed.rotation[1], kMotionPi, 1e-5f);
    // Without the rotational-speed array the step changes nothing.
    ParticleSystemParticles plain;
    // Without the array there is nowhere to put a speed, so the update must leave the particle
    // alone and must not create the array.
    MotionParticles(plain, {0.5f});
    rotation.Update(plain, 0, 1);
    EXPECT_FALSE(plain.UsesRotationalSpeed());
    EXPECT_EQ(plain.rotation[0], 0.0f);
}

TEST(ParticleMotionClosedFormTest, MatchesTheStepsAndNumpyOverTwoSeconds)
{
    // One particle of life 2.5 s under velocity, force and rotation curves for 2 s.
    const float v[4] = {0.5f, 1.0f, 1.5f, -1.0f};
    // The order in all three tables is start value, start slope, end value, end slope. Slopes are
    // per whole life, as the curves run over age divided by life.
    const float f[4] = {1.0f, 0.0f, -1.0f, 2.0f};
    const float r[4] = {0.3f, 0.0f, 1.0f, 0.0f};
    VelocityModule velocity;
    ForceModule force;
    RotationModule rotation;
    for (MinMaxCurve* c : {&velocity.x, &velocity.y, &velocity.z})
        MotionHermite(*c, v[0], v[1], v[2], v[3]);
    for (MinMaxCurve* c : {&force.x, &force.y, &force.z})
        MotionHermite(*c, f[0], f[1], f[2], f[3]);
    MotionHermite(rotation.curve, r[0], r[1], r[2], r[3]);
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;

    // MotionParticles assumes a life of 2 s, so both times are overwritten for 2.5 s. At an age of
    // 2 s the curves are then read up to 2 / 2.5 = 0.8, well inside the segment.
    auto fresh = [](ParticleSystemParticles& ps, float age) {
        MotionParticles(ps, {0.0f}, true);
        ps.startLifetime[0] = 2.5f;
        ps.lifetime[0] = 2.5f - age;
    };
    ParticleSystemParticles stepped;
    fresh(stepped, 0.0f);
    const float dt = 0.001f;
    for (int step = 0; step < 2000; ++step)
    {
        // The velocity module adds the curve's current value, so the last step's value has to go
        // first. The force's gain in velocity is kept from step to step.
        stepped.animatedVelocity[0] = Vector3f(0, 0, 0);
        stepped.rotationalSpeed[0] = 0.0f;
        rotation.Update(stepped, 0, 1);
        velocity.Update(settings, state, stepped, 0, 1);
        force.Update(settings, state, stepped, 0, 1, dt);
        // The modules read the age before it advances, so curves are sampled at the start of the
        // step. The position then uses the velocity that already contains this step's force.
        stepped.lifetime[0] -= dt;
        stepped.position[0] += (stepped.velocity[0] + stepped.animatedVelocity[0]) * dt;
        stepped.rotation[0] += stepped.rotationalSpeed[0] * dt;
    }

    ParticleSystemParticles closed;
    fresh(closed, 2.0f);
    // The closed forms add only their own displacement, so the straight path is entered first. It
    // must be computed before the force's closed form changes velocity, or the force would be
    // counted twice.
    closed.position[0] = closed.velocity[0] * 2.0f; // the start velocity's straight line
    rotation.ApplyClosedForm(closed);
    velocity.ApplyClosedForm(settings, state, closed);
    force.ApplyClosedForm(settings, state, closed);

    std::ostringstream args;
    // The script receives the elapsed time, the life and the start velocity, followed by the
    // twelve curve values in the order velocity, force, rotation.
    args << "tests/Runtime/Particles/fixtures/motion_oracle.py motion 2 2.5 0 0 1";
    for (const float* c : {v, f, r})
        for (int k = 0; k < 4; ++k)
            args << ' ' << c[k];
    std::string problem;
    const std::vector<std::string> lines = ParticleTests::RunPython(args.str(), true, problem);
    // The result is read from a single line holding x, y, z and the angle. If the script does not
    // deliver it, the test stops here and shows the reported problem.
    ASSERT_EQ(lines.size(), 1u) << problem;
    std::istringstream in(lines[0]);
    Vector3f reference;
    float referenceRotation = 0.0f;
    in >> reference.x >> reference.y >> reference.z >> referenceRotation;
    std::ostringstream errors;
    errors << "closed " << Magnitude(closed.position[0] - reference) << " steps "
           << Magnitude(stepped.position[0] - reference);
    // The errors are stored in the test report for information; the checks below decide the
    // result.
    RecordProperty("position-error", errors.str());

    // The closed form is exact up to float rounding; the steps of 1 ms drift by O(dt).
    MotionExpectVector(closed.position[0], reference, 2e-4f, "closed form against NumPy");
    EXPECT_NEAR(closed.rotation[0], referenceRotation, 1e-4f);
    // The tolerance is fifty times that of the closed form, because a step of 1 ms samples each
    // curve at one point and the error builds up over 2000 steps.
    MotionExpectVector(stepped.position[0], reference, 1e-2f, "steps against NumPy");
    EXPECT_NEAR(stepped.rotation[0], referenceRotation, 1e-2f);
    MotionExpectVector(stepped.position[0], closed.position[0], 1e-2f, "steps against the closed form");
    // The velocity at the end agrees too: gained force velocity plus the curve's current value.
    MotionExpectVector(stepped.velocity[0] + stepped.animatedVelocity[0],
                       closed.velocity[0] + closed.animatedVelocity[0], 1e-2f, "velocity");
}

namespace MotionTests
{
class ParticleWindTest : public ParticleSceneTest
{
protected:
    // Creates a wind object, passes it to Track and returns its zone. The zone is a component of
    // that object, so the pointer is good only while the object lives. The rotation is not set, so
    // a directional zone blows along world +z until a test turns it.
    WindZone* MakeZone(int mode, const Vector3f& position, float main, float magnitude)
    {
        GameObject* holder = Track(CreateGameObject("Wind", "Transform", "WindZone", nullptr));
        auto* zone = dynamic_cast<WindZone*>(holder->FindComponentExact(WindZone::kClassId));
        zone->SetMode(mode);
        zone->SetWindMain(main);
        zone->SetWindPulseMagnitude(magnitude);
        GetTransformOf(holder)->SetPosition(position);
        return zone;
    }
};
} // namespace MotionTests

TEST_F(ParticleWindTest, DirectionalZonesPushAlongTheirZAxis)
{
    ExternalForcesModule wind;
    wind.multiplier = 0.5f;
    ParticleSystemSettings settings;
    settings.moveWithTransform = false;
    ParticleSystemRuntimeState state;
    ParticleSystemParticles ps;
    MotionParticles(ps, {0.1f, 0.2f});
    // No zone: nothing.
    wind.PrepareZones(settings, state);
    wind.Update(settings, state, ps, 0, 2, 0.1f);
    EXPECT_EQ(ps.velocity[0], Vector3f(0, 0, 1));

    WindZone* zone = MakeZone(0, Vector3f(3, 0, 0), 2.0f, 0.0f);
    // Turned a quarter about y, its Z axis is world +x; strength 2 × multiplier 0.5 = 1.
    const float h = std::sqrt(0.5f);
    GetTransformOf(zone->GetGameObject())->SetRotation(Quaternionf(0, h, 0, h));
    wind.PrepareZones(settings, state);
    ASSERT_EQ(state.windZones.size(), 1u);
    // The gain is strength × multiplier × step: 2 × 0.5 × 0.1 = 0.1 along +x, on top of the start
    // velocity in z.
    wind.Update(settings, state, ps, 0, 2, 0.1f);
    MotionExpectVector(ps.velocity[1], Vector3f(0.1f, 0, 1), 1e-6f, "one step of wind");
    // Scaled by 2 along its Z axis the push doubles.
    GetTransformOf(zone->GetGameObject())->SetLocalScale(Vector3f(1, 1, 2));
    // The old snapshot is replaced and not extended: with both in the list the push would be 0.1 +
    // 0.2 = 0.3 instead of 0.2.
    wind.PrepareZones(settings, state);
    MotionParticles(ps, {0.1f});
    wind.Update(settings, state, ps, 0, 1, 0.1f);
    MotionExpectVector(ps.velocity[0], Vector3f(0.2f, 0, 1), 1e-6f, "scaled zone");
    ExternalForcesModule::ReleaseZones(state);
    EXPECT_TRUE(state.windZones.empty());

    // The pulse: magnitude 0 gives the main strength, magnitude 1 at time 0 gives 1.999 of it.
    EXPECT_EQ(zone->ComputePulsedStrength(7.0f), 2.0f);
    zone->SetWindPulseMagnitude(1.0f);
    EXPECT_NEAR(zone->ComputePulsedStrength(0.0f), 2.0f * 1.999f, 1e-5f);
    // Destroying the object must also remove its zone from the manager, which would otherwise keep
    // a pointer to a dead component.
    DestroyObjectImmediately(zone->GetGameObject());
    EXPECT_EQ(WindManager::Get().GetZoneCount(), 0u);
}

TEST_F(ParticleWindTest, SphericalZonesPullInsideTheirRadiusWhenTheyReachTheBounds)
{
    ExternalForcesModule wind;
    ParticleSystemSettings settings;
    settings.moveWithTransform = false;
    ParticleSystemRuntimeState state;
    // The snapshot is filled by hand, so no wind object is needed: position, direction, mode 1 for
    // a sphere, radius 4 and strength 2.
    WindZoneSnapshot zone{Vector3f(0, 0, 0), Vector3f(0, 0, 1), 1, 4.0f, 2.0f};
    state.windZones.push_back(zone);
    // Update tests the sphere against this box before it looks at particles, so the box has to be
    // set and to overlap the sphere for any push to occur.
    state.boundsMin = Vector3f(-5, -1, -1);
    state.boundsMax = Vector3f(5, 1, 1);
    ParticleSystemParticles ps;
    MotionParticles(ps, {0.1f, 0.1f, 0.1f, 0.1f});
    // At the centre there is no direction towards the zone, so the push must be exactly zero and
    // not the result of dividing by a zero distance.
    ps.position[0] = Vector3f(0, 0, 0);   // at the centre
    ps.position[1] = Vector3f(2, 0, 0);   // half the radius
    ps.position[2] = Vector3f(-4, 0, 0);  // on the rim
    ps.position[3] = Vector3f(0, 4.5f, 0); // beyond
    for (size_t i = 0; i < 4; ++i)
        ps.velocity[i] = Vector3f(0, 0, 0);
    wind.Update(settings, state, ps, 0, 4, 0.5f);
    EXPECT_EQ(ps.velocity[0], Vector3f(0, 0, 0));
    // The push fades with the square of the distance: 1 - (2 / 4)² = 0.75. Over half a second that
    // gives 2 × 0.75 × 0.5 = 0.75 towards the centre, hence the minus sign.
    MotionExpectVector(ps.velocity[1], Vector3f(-2.0f * 0.75f * 0.5f, 0, 0), 1e-6f, "towards the zone, three quarters");
    MotionExpectVector(ps.velocity[2], Vector3f(0, 0, 0), 1e-6f, "rim");
    MotionExpectVector(ps.velocity[3], Vector3f(0, 0, 0), 1e-6f, "beyond");

    // A sphere that does not reach the bounds is skipped, whoever is inside it.
    state.windZones[0].position = Vector3f(20, 0, 0);
    // The sphere now spans x from 16 to 24 and the box ends at 5. The particle at 18 is inside the
    // sphere, yet it must keep the -0.75 from the first update.
    ps.position[1] = Vector3f(18, 0, 0);
    wind.Update(settings, state, ps, 1, 2, 0.5f);
    MotionExpectVector(ps.velocity[1], Vector3f(-0.75f, 0, 0), 1e-6f, "unchanged");
}

TEST_F(ParticleWindTest, TheFramesModulePassPushesThenLimits)
{
    ParticleSystem* system = MakeSystem();
    Quiet(*system);
    EmissionData& emission = system->GetEmissionModule().data;
    // One burst at time 0 gives ten particles of equal age, so they all feel the wind for the same
    // time.
    emission.burstCount = 1;
    emission.burstTime[0] = 0.0f;
    emission.burstParticleCount[0] = 10;
    MotionConstant(system->GetInitialModule().startSpeed, 0.0f);
    system->GetShapeModule().enabled = false;
    VelocityModule& velocity = system->GetVelocityModule();
    velocity.enabled = true;
    MotionConstant(velocity.x, 0.0f);
    MotionConstant(velocity.y, 1.0f);
    MotionConstant(velocity.z, 0.0f);
    system->GetExternalForcesModule().enabled = true;
    ClampVelocityModule& limit = system->GetClampVelocityModule();
    limit.enabled = true;
    // The wind adds 50 × 0.02 = 1 in x over a frame, so within a few frames the total would pass 2
    // if the limit did not act after the push.
    MotionConstant(limit.magnitude, 2.0f);
    RotationModule& rotation = system->GetRotationModule();
    rotation.enabled = true;
    MotionConstant(rotation.curve, kMotionPi);
    // A strong wind along world +x; the system does not turn, so local and world agree.
    WindZone* zone = MakeZone(0, Vector3f(0, 0, 0), 50.0f, 0.0f);
    const float h = std::sqrt(0.5f);
    GetTransformOf(zone->GetGameObject())->SetRotation(Quaternionf(0, h, 0, h));
    system->Play(false);
    // Ten frames make 0.2 s. That allows at most 2 × 0.2 = 0.4 units of travel and π × 0.2 = 0.63
    // radians, which is why the lower bounds below are 0.1 and 0.5.
    for (int frame = 0; frame < 10; ++frame)
        Frame(0.02f);
    EXPECT_TRUE(system->GetState().windZones.empty()) << "released at the end of the frame";
    const ParticleSystemParticles& ps = system->GetParticles();
    ASSERT_EQ(ps.GetCount(), 10u);
    for (size_t i = 0; i < ps.GetCount(); ++i)
    {
        const Vector3f total = ps.velocity[i] + ps.animatedVelocity[i];
        EXPECT_NEAR(Magnitude(total), 2.0f, 1e-4f) << "the limit sees the wind and the velocity module";
        EXPECT_GT(total.x, 1.5f);
        // The module's value is set anew and does not pile up over the frames, and the limit
        // leaves it alone; the correction goes into velocity.
        EXPECT_EQ(ps.animatedVelocity[i], Vector3f(0, 1, 0));
        EXPECT_GT(ps.position[i].x, 0.1f);
        EXPECT_GT(ps.rotation[i], 0.5f) << "turning at half a turn a second";
    }
}

TEST_F(ParticleWindTest, AnOwnSubEmissionCatchesUpInTheWindBeforeTheZonesAreReleased)
{
    ParticleSystem* system = MakeSystem();
    Quiet(*system);
    system->GetShapeModule().enabled = false;
    // Without gravity and start speed, whatever velocity the new particles have in z must come
    // from the wind.
    system->GetInitialModule().gravityModifier = 0.0f;
    MotionConstant(system->GetInitialModule().startSpeed, 0.0f);
    EmissionData& emission = system->GetEmissionModule().data;
    emission.burstCount = 1;
    emission.burstTime[0] = 0.0f;
    emission.burstParticleCount[0] = 3;
    system->GetExternalForcesModule().enabled = true;
    system->GetSubModule().enabled = true;
    // The system is its own death sub-emitter, so the burst adds its three particles to the same
    // arrays that hold the dying one.
    system->GetSubModule().subEmitterDeath = system;
    MakeZone(0, Vector3f(0, 0, 0), 50.0f, 0.0f); // along world +z
    ParticleSystemParticles& ps = system->GetParticles();
    ps.Resize(1);
    ps.position[0] = ps.velocity[0] = ps.animatedVelocity[0] = Vector3f(0, 0, 0);
    ps.lifetime[0] = 4.0f;
    ps.startLifetime[0] = 5.0f;

    ParticleSystemRuntimeState& state = system->GetState();
    // The test walks through the phases of a frame by hand, so it sets the flag itself before
    // preparing the update.
    state.inFrameUpdate = true;
    system->PrepareUpdate(false, 0.02f);
    ASSERT_EQ(state.windZones.size(), 1u);
    // Index 2 is the list of death emitters; the same 2 is passed to TriggerSubEmitter below.
    ASSERT_EQ(state.subEmitters[2].size(), 1u);
    ParticleSystemEmissionState fresh;
    system->TriggerSubEmitter(fresh, state.subEmitters[2][0], ps, 2, 0, 0, 0.0f, 0.0001f, 1.0f);
    // The emission is queued and has not added particles yet; EndUpdate will carry it out.
    ASSERT_EQ(state.pendingSubEmissions.size(), 1u);
    // Takes the step length from the system itself, so the expected velocity follows if that
    // length changes.
    const float f = ParticleSystem::ComputeSubStep(true, 0.0f);
    state.pendingSubEmissions[0].age = 2.5f * f; // two catch-up steps
    // The order inside EndUpdate is what is tested: the queued emission has to run its catch-up
    // steps while the snapshots exist. With the zones released first the new particles would stay
    // at rest.
    system->EndUpdate();
    ASSERT_EQ(ps.GetCount(), 4u);
    // Index 0 is the particle placed by hand, so the burst's three start at 1. Their two whole
    // steps give 2 × 50 × f; the remaining half step adds nothing.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_NEAR(ps.velocity[i].z, 2.0f * 50.0f * f, 1e-3f) << "its catch-up steps felt the wind";
    EXPECT_TRUE(state.windZones.empty());
}
