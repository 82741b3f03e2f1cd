/*
 * Brings stored particle module settings into usable ranges, counts the particles a step emits,
 * and fills in and accelerates those particles. The consistency checks run on loaded values and
 * rely on clamps that turn NaN into the lower bound, so later code can divide and index without
 * checking again. ComputeEmissionCount turns a span of cycle time into counts. Particles are then
 * written either by Start, at full lifetime, or by StartFromBatch, already aged. Update applies
 * gravity and clears the per-step sums that other modules add to, so it has to run before them.
 */
#include "Runtime/Particles/ParticleSystemModules.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "base/Logging.h"

namespace
{
Vector3f (*g_GravityQuery)() = nullptr;
// Shared by every system, so the limit warning appears once per process and not once per system.
std::atomic<bool> g_LimitReported{false};

// Leaves out the translation column, as directions and accelerations must not shift with the
// emitter's position.
Vector3f MultiplyVector(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

// The clamp comes before the rebuild so that the optimized curves are built from the corrected
// scalar.
void RaiseScalar(MinMaxCurve& curve, float lo)
{
    curve.scalar = ParticleClamp::AtLeast(curve.scalar, lo);
    curve.BuildOptimizedCurves();
}

// Keeps the maximum at least 0.001 above the minimum for ordinary speeds. With (5, 2), moving the
// low end gives (1.999, 2) and moving the high end gives (5, 5.001).
void KeepRangeWide(SpeedRange& range, bool moveLow)
{
    // Non-finite ends are replaced first, because std::min and std::max would let a NaN first
    // argument through.
    if (!std::isfinite(range.x))
        range.x = 0.0f;
    if (!std::isfinite(range.y))
        range.y = 1.0f;
    if (moveLow)
        range.x = std::min(range.x, range.y - 0.001f);
    else
        range.y = std::max(range.y, range.x + 0.001f);
}
} // namespace

// Passing null removes the query, after which GetGravity answers zero again.
void SetParticleGravityQuery(Vector3f (*query)())
{
    g_GravityQuery = query;
}

bool HasParticleGravityQuery()
{
    return g_GravityQuery != nullptr;
}

InitialModule::InitialModule() : ParticleSystemModule(true) {}

void InitialModule::CheckConsistency()
{
    // A NaN or zero lifetime becomes 0.05 s, so a start lifetime constant is never zero after this
    // check.
    startLifetime.scalar = ParticleClamp::Between(startLifetime.scalar, 0.05f, 100000.0f);
    startLifetime.BuildOptimizedCurves();
    RaiseScalar(startSize, 0.0f);
    if (maxNumParticles < 0)
        maxNumParticles = 0;
    if (maxNumParticles > kParticleLimit)
    {
        // One stored system may not ask for gigabytes of particle arrays.
        if (!g_LimitReported.exchange(true))
            WarningStringMsg("A particle system asks for %d particles; it holds at most %d.", maxNumParticles,
                             kParticleLimit);
        maxNumParticles = kParticleLimit;
    }
}

// A stored seed of 0 asks for an automatic one; any other value makes the random sequence repeat
// from run to run.
void InitialModule::ResetSeed(const ParticleSystemSettings& settings)
{
    random.Seed(settings.randomSeed != 0 ? settings.randomSeed : ParticleSystem::NextAutomaticSeed());
}

// Appends after the existing particles and leaves position at the emitter's origin and velocity at
// its forward axis; neither the age nor startSpeed is applied to them here. The caller must pass a
// non-zero cycle length and a count that fits the system, since maxNumParticles is not consulted.
void InitialModule::StartFromBatch(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                   ParticleSystemParticles& ps, const ParticleEmissionBatch& batch)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // Systems that move with their transform simulate in local space, where the emitter is the
    // identity; the others need the world matrix.
    if (!settings.moveWithTransform)
        matrix = state.localToWorld;
    const float x = batch.time / settings.lengthInSec;
    const uint32_t g = QuantizeGradientTime(x);
    const Vector3f origin(matrix.Get(0, 3), matrix.Get(1, 3), matrix.Get(2, 3));
    const Vector3f direction = MultiplyVector(matrix, Vector3f(0, 0, 1));
    const bool withSpeed = ps.UsesRotationalSpeed();
    const bool withAxis = ps.UsesAxisOfRotation();
    const int accumulators = ps.GetAccumulatorCount();
    for (int32_t k = 0; k < batch.count; ++k)
    {
        // One draw drives colour, size, lifetime and rotation, so these vary together within a
        // particle. A particle that is skipped below uses up only this draw, while a survivor
        // takes a second one for its seed.
        const uint32_t u = random.Get();
        const float r = Rand::ToFloat(u);
        const uint8_t b = Rand::ToByte(u);
        ColorRGBA32 colour;
        switch (startColor.minMaxState)
        {
        case 0: colour = startColor.maxColor; break;
        case 1: colour = EvaluateGradient(startColor.maxGradient, g); break;
        case 2: colour = BlendColorLanes(startColor.minColor, startColor.maxColor, b); break;
        default:
            colour = BlendColorLanes(EvaluateGradient(startColor.minGradient, g),
                                     EvaluateGradient(startColor.maxGradient, g), b);
            break;
        }
        const float size = startSize.EvaluateStart(x, r);
        const float lifetime = std::max(startLifetime.EvaluateStart(x, r), 0.0f);
        const float rotation = startRotation.EvaluateStart(x, r);
        // Rate particles come first in the batch and are spread over the step; the burst particles
        // after them all share the batch's age. With age 0.5, accumulator 0.25 and spacing 0.1,
        // particle k = 2 is 0.5 + 2.25 × 0.1 = 0.725 s old, so a lifetime of 1 leaves 0.275.
        const float age = static_cast<uint64_t>(k) < batch.rateCount
                              ? batch.age + (static_cast<float>(k) + batch.accumulator) * batch.spacing
                              : batch.age;
        const float remaining = lifetime - age;
        if (remaining < 0.0f)
            continue;
        // The buffer grows only for survivors, so particles that already died leave no gaps.
        const size_t i = ps.GetCount();
        ps.Resize(i + 1);
        ps.position[i] = origin;
        ps.velocity[i] = direction;
        ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        ps.lifetime[i] = remaining;
        ps.startLifetime[i] = lifetime;
        ps.size[i] = std::max(size, 0.0f);
        ps.rotation[i] = rotation;
        if (withSpeed)
            ps.rotationalSpeed[i] = 0.0f;
        ps.color[i] = colour;
        ps.randomSeed[i] = random.Get();
        if (withAxis)
            ps.axisOfRotation[i] = Vector3f(0, 0, 1);
        for (int a = 0; a < accumulators; ++a)
            ps.emitAccumulator[a][i] = 0.0f;
    }
}

// Initialises particles [fromIndex, count), which the caller must already have added to the
// buffer. It makes the same two draws per particle as StartFromBatch, but takes the matrix from
// the caller and starts each particle with its whole lifetime.
void InitialModule::Start(const ParticleSystemSettings& settings, ParticleSystemParticles& ps,
                          const Matrix4x4f& matrix, size_t fromIndex, float cycleTime)
{
    const float x = cycleTime / settings.lengthInSec;
    const uint32_t g = QuantizeGradientTime(x);
    const Vector3f origin(matrix.Get(0, 3), matrix.Get(1, 3), matrix.Get(2, 3));
    const Vector3f direction = MultiplyVector(matrix, Vector3f(0, 0, 1));
    const size_t count = ps.GetCount();
    const bool withSpeed = ps.UsesRotationalSpeed();
    const bool withAxis = ps.UsesAxisOfRotation();
    const int accumulators = ps.GetAccumulatorCount();
    for (size_t i = fromIndex; i < count; ++i)
    {
        const uint32_t u = random.Get();
        const float r = Rand::ToFloat(u);
        const uint8_t b = Rand::ToByte(u);
        ColorRGBA32 colour;
        switch (startColor.minMaxState)
        {
        case 0: colour = startColor.maxColor; break;
        case 1: colour = EvaluateGradient(startColor.maxGradient, g); break;
        case 2: colour = BlendColorLanes(startColor.minColor, startColor.maxColor, b); break;
        default:
            colour = BlendColorLanes(EvaluateGradient(startColor.minGradient, g),
                                     EvaluateGradient(startColor.maxGradient, g), b);
            break;
        }
        const float size = startSize.EvaluateStart(x, r);
        const float lifetime = startLifetime.EvaluateStart(x, r);
        const float rotation = startRotation.EvaluateStart(x, r);
        ps.position[i] = origin;
        ps.velocity[i] = direction;
        ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        ps.lifetime[i] = ps.startLifetime[i] = std::max(lifetime, 0.0f);
        ps.size[i] = std::max(size, 0.0f);
        ps.rotation[i] = rotation;
        if (withSpeed)
            ps.rotationalSpeed[i] = 0.0f;
        ps.color[i] = colour;
        ps.randomSeed[i] = random.Get();
        if (withAxis)
            ps.axisOfRotation[i] = Vector3f(0, 0, 1);
        for (int a = 0; a < accumulators; ++a)
            ps.emitAccumulator[a][i] = 0.0f;
    }
}

Vector3f InitialModule::GetGravity(const ParticleSystemSettings& settings,
                                   const ParticleSystemRuntimeState& state) const
{
    if (g_GravityQuery == nullptr)
        return Vector3f(0, 0, 0);
    Vector3f gravity = g_GravityQuery() * gravityModifier;
    // The query's vector is in world space, so it is turned into local space when the particles
    // are simulated there.
    if (settings.moveWithTransform)
        gravity = MultiplyVector(state.worldToLocal, gravity);
    return gravity;
}

void InitialModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                           ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt) const
{
    const Vector3f g = GetGravity(settings, state) * dt;
    // Skips the loop when the velocity change is shorter than about 1e-4, as with a zero modifier
    // or no query. Gravity of 9.81 over 0.02 s gives 0.196, squared 0.038, and is applied.
    if (g.x * g.x + g.y * g.y + g.z * g.z >= 9.999999e-9f)
    {
        Vector3f* velocity = ps.velocity.data();
        for (size_t i = fromIndex; i < toIndex; ++i)
            velocity[i] += g;
    }
    // Animated velocity and rotational speed are rebuilt each step by modules that add to them;
    // without this reset they would pile up from step to step.
    std::fill(ps.animatedVelocity.data() + fromIndex, ps.animatedVelocity.data() + toIndex, Vector3f(0, 0, 0));
    if (ps.UsesRotationalSpeed())
        std::fill(ps.rotationalSpeed.data() + fromIndex, ps.rotationalSpeed.data() + toIndex, 0.0f);
}

void ShapeModule::CheckConsistency()
{
    type = ParticleClamp::Between(type, 0, 9);
    radius = ParticleClamp::AtLeast(radius, 0.01f);
    angle = ParticleClamp::Between(angle, 0.0f, 90.0f);
    length = ParticleClamp::AtLeast(length, 0.0f);
    boxX = ParticleClamp::AtLeast(boxX, 0.0f);
    boxY = ParticleClamp::AtLeast(boxY, 0.0f);
    boxZ = ParticleClamp::AtLeast(boxZ, 0.0f);
    placementMode = ParticleClamp::Between(placementMode, 0, 2);
}

void ShapeModule::ResetSeed(const ParticleSystemSettings& settings)
{
    random.Seed(settings.randomSeed != 0 ? settings.randomSeed : ParticleSystem::NextAutomaticSeed());
}

void EmissionModule::CheckConsistency()
{
    RaiseScalar(data.rate, 0.0f);
    // burstCount is a stored byte that can reach 255, while the arrays hold four entries.
    const int used = std::min<int>(data.burstCount, 4);
    for (int i = 0; i < used; ++i)
        data.burstTime[i] = ParticleClamp::AtLeast(data.burstTime[i], 0.0f);
}

// Works out one step's particles and carries the fraction in state.accumulator to the next step. A
// t1 below t0 means that the cycle wrapped. The rate is sampled once per stretch, not integrated.
void EmissionModule::ComputeEmissionCount(ParticleSystemEmissionState& state, const EmissionData& data,
                                          const Vector3f& emitterVelocity, float t0, float t1, float dt,
                                          float length, size_t room, size_t& totalCount, size_t& rateCount)
{
    // The rate is read with the random value 1: the upper constant or curve.
    MinMaxCurve& rate = const_cast<MinMaxCurve&>(data.rate);
    auto rateAt = [&](float x) { return std::max(rate.EvaluateStart(x, 1.0f), 0.0f); };
    float n;
    const float a = std::max(t1, 0.0f);
    const float b = std::max(t0, 0.0f);
    const bool wrapped = a < b;
    // In distance mode the rate is per unit travelled: speed 3, rate 2 and dt 0.5 give 3
    // particles. In a wrapped step the start and the tail of the cycle are added: length 5, t0 =
    // 4.9, t1 = 0.1 and rate 10 give 1 + 1 = 2.
    if (data.type == kEmissionDistance)
        n = Magnitude(emitterVelocity) * rateAt(t1 / length) * dt;
    else if (wrapped)
        n = a * rateAt(a / length) + (length - b) * rateAt(1.0f);
    else
        n = (a - b) * rateAt(a / length);

    // The gap between rate particles as a fraction of the step: n = 4 gives 0.25. The threshold
    // avoids dividing by zero or a tiny count.
    state.emissionInterval = n >= 1e-4f ? 1.0f / n : 1.0f;
    const float sum = n + state.accumulator;
    // The count is limited to the room left while still a float, so that a huge or
    // non-finite rate fills the system instead of overflowing the conversion.
    const float roomF = static_cast<float>(room);
    float whole;
    if (std::isfinite(sum))
    {
        // With n = 2.3 and 0.9 carried over, the sum 3.2 emits 3 and keeps 0.2. Whole particles
        // that do not fit in the room are dropped, not carried over.
        whole = std::floor(sum);
        state.accumulator = sum - whole;
    }
    else
    {
        whole = roomF;
        // Clearing the carry keeps one infinite or NaN rate from spoiling all later steps.
        state.accumulator = 0.0f;
    }
    const float emitted = whole < roomF ? (whole > 0.0f ? whole : 0.0f) : roomF;
    rateCount = static_cast<size_t>(emitted);
    size_t total = rateCount;

    if (data.type != kEmissionDistance)
    {
        const int used = std::min<int>(data.burstCount, 4);
        // Burst windows include their start but not their end, so a burst exactly at t1 is left to
        // the step that begins there and does not fire twice.
        float upper = a;
        if (wrapped)
        {
            for (int i = 0; i < used; ++i)
                if (data.burstTime[i] >= 0.0f && data.burstTime[i] < a)
                    total += data.burstParticleCount[i];
            // The small margin lets a burst placed exactly at the cycle's length fire in the
            // wrapping step.
            upper = length + 1e-4f;
        }
        for (int i = 0; i < used; ++i)
            if (data.burstTime[i] >= b && data.burstTime[i] < upper)
                total += data.burstParticleCount[i];
    }
    // Rate particles take the room first and bursts get the rest: room 10, rate 8 and a burst of
    // 30 give a total of 10, of which 2 are from the burst.
    totalCount = std::min(total, room);
}

void UVModule::CheckConsistency()
{
    animationType = ParticleClamp::Between(animationType, 0, 1);
    if (tilesX < 2)
        tilesX = 1;
    if (tilesY < 2)
        tilesY = 1;
    // Data from outside never asks for more than 4096 frames, so tilesX × tilesY stays small.
    constexpr int32_t kMaxSheetFrames = 4096;
    // The order matters: tilesX is at least 1 before it divides, and tilesY is final before it
    // bounds rowIndex. With tilesX = 100, tilesY is held to 4096 / 100 = 40.
    tilesX = std::min(tilesX, kMaxSheetFrames);
    tilesY = std::min(tilesY, kMaxSheetFrames / tilesX);
    // Cycles become a whole number of at least 1: 3.7 gives 3, while 0.5, negative and NaN values
    // give 1.
    cycles = std::isfinite(cycles) ? std::trunc(std::min(cycles, 1e9f)) : 1.0f;
    if (cycles < 2.0f)
        cycles = 1.0f;
    rowIndex = ParticleClamp::Between(rowIndex, 0, tilesY - 1);
    frameOverTime.scalar = ParticleClamp::Between(frameOverTime.scalar, 0.0f, 1.0f);
    frameOverTime.BuildOptimizedCurves();
}

void ClampVelocityModule::CheckConsistency()
{
    dampen = ParticleClamp::Between(dampen, 0.0f, 1.0f);
    // Speed limits are magnitudes, so a negative constant becomes 0.
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
        RaiseScalar(*curve, 0.0f);
}

void SizeBySpeedModule::CheckConsistency()
{
    KeepRangeWide(range, true);
}

void RotationBySpeedModule::CheckConsistency()
{
    // Unlike the size and colour ranges, this one keeps its minimum and raises the maximum.
    KeepRangeWide(range, false);
}

void ColorBySpeedModule::CheckConsistency()
{
    KeepRangeWide(range, true);
}

void CollisionModule::CheckConsistency()
{
    dampen = ParticleClamp::Between(dampen, 0.0f, 1.0f);
    // Bounce may go above 1, up to 2, unlike the dampen and energy loss fractions.
    bounce = ParticleClamp::Between(bounce, 0.0f, 2.0f);
    energyLossOnCollision = ParticleClamp::Between(energyLossOnCollision, 0.0f, 1.0f);
    particleRadius = ParticleClamp::AtLeast(particleRadius, 0.01f);
}
