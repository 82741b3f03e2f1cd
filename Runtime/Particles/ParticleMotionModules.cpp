// How live particles move and turn: rotation over lifetime, velocity over lifetime, force over
// lifetime, the wind zones and the speed limit, each per step and, where the motion has one,
// in closed form with its displacement bounds.
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Scene/TimeManager.h"

namespace ParticleMotionUnit
{
// Each module adds its own salt to a particle's seed, so one seed yields a different random
// sequence per module. Update and ApplyClosedForm of a module must use the same salt, or a
// particle would follow a different blend of its curves when stepped than when evaluated in closed
// form.
constexpr uint32_t kRotationSalt = 0x6AED452Eu;
constexpr uint32_t kVelocitySalt = 0xE0FBD834u;
constexpr uint32_t kForceSalt = 0x12460F3Bu;
constexpr uint32_t kClampSalt = 0x13371337u;

// Applies the upper 3×3 part and leaves out the translation column, which suits velocities, forces
// and displacements. Any scale in the matrix still takes effect.
Vector3f MotionRotate(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

// For positions, where the translation in column 3 has to count as well.
Vector3f MotionTransformPoint(const Matrix4x4f& m, const Vector3f& v)
{
    return MotionRotate(m, v) + Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
}

// The lifetime array holds the time left, so age is start minus remaining: a start of 5 with 4
// left gives 0.2. The start lifetime is the divisor and must not be zero.
float NormalizedAge(const ParticleSystemParticles& ps, size_t i)
{
    return (ps.startLifetime[i] - ps.lifetime[i]) / ps.startLifetime[i];
}

// The three per-particle random values of a module: the first three floats after seeding.
void MotionRandoms(uint32_t seed, uint32_t salt, float out[3])
{
    // The draw order ties out[0], out[1] and out[2] to the x, y and z curves. An extra draw in
    // between would shift the later axes to other values. The sum is unsigned and simply wraps on
    // overflow.
    Rand generator(seed + salt);
    out[0] = generator.GetFloat();
    out[1] = generator.GetFloat();
    out[2] = generator.GetFloat();
}

// How the three curves of a module are read this call, chosen once for all particles.
enum class CurvePath
{
    kConstant,
    kOptimizedBlend,
    kOptimizedUpper,
    kSlow,
};

// All three curves share one path, so a single curve that is not optimised sends the whole module
// to the slow one, unless all three are scalars.
CurvePath ChooseCurvePath(MinMaxCurve* const curves[3])
{
    bool allScalar = true, allOptimized = true, allRandom = true;
    for (int k = 0; k < 3; ++k)
    {
        const int16_t mode = curves[k]->minMaxState;
        allScalar = allScalar && mode == kMMCScalar;
        allOptimized = allOptimized && curves[k]->isOptimized;
        allRandom = allRandom && (mode == kMMCTwoCurves || mode == kMMCTwoConstants);
    }
    // Tested first, so three scalars take the constant path whether or not the curves are also
    // flagged as optimised.
    if (allScalar)
        return CurvePath::kConstant;
    if (allOptimized)
        return allRandom ? CurvePath::kOptimizedBlend : CurvePath::kOptimizedUpper;
    return CurvePath::kSlow;
}

float EvaluateOnPath(CurvePath path, MinMaxCurve& curve, float t, float r)
{
    switch (path)
    {
    case CurvePath::kConstant: return curve.scalar;
    case CurvePath::kOptimizedBlend: return (1.0f - r) * curve.lower.Evaluate(t) + r * curve.upper.Evaluate(t);
    case CurvePath::kOptimizedUpper: return curve.upper.Evaluate(t);
    default: return curve.EvaluateSlow(t, r);
    }
}

// A curve pair integrated once or twice: the two-segment forms when the module's curves are
// optimised, the generic pieces otherwise.
struct IntegratedCurve
{
    // Records which pair Build filled; Single and Double read that pair and the other one stays
    // unset.
    bool twoSegment = false;
    TwoSegmentCubic upperFast, lowerFast;
    PiecewiseCubic upperSlow, lowerSlow;

    // Works on copies, because integration changes the polynomials in place while the module's own
    // curve must stay usable for plain evaluation. The value of twice decides which reader fits
    // afterwards: Single after false, Double after true.
    void Build(const MinMaxCurve& curve, bool fast, bool twice)
    {
        twoSegment = fast;
        if (fast)
        {
            upperFast = curve.upper;
            lowerFast = curve.lower;
            if (twice)
            {
                upperFast.DoubleIntegrate();
                lowerFast.DoubleIntegrate();
            }
            else
            {
                upperFast.Integrate();
                lowerFast.Integrate();
            }
            return;
        }
        // The generic pieces are derived from the curve here, then integrated in the same way as
        // the fast pair.
        curve.BuildPolynomialPair(upperSlow, lowerSlow);
        if (twice)
        {
            upperSlow.DoubleIntegrate();
            lowerSlow.DoubleIntegrate();
        }
        else
        {
            upperSlow.Integrate();
            lowerSlow.Integrate();
        }
    }
    // Blending the two integrals with r equals integrating the blended curve, because r stays
    // fixed for a particle. The result is in normalised time, so callers multiply it by the start
    // lifetime.
    float Single(float t, float r) const
    {
        return twoSegment ? (1.0f - r) * lowerFast.EvaluateIntegral(t) + r * upperFast.EvaluateIntegral(t)
                          : (1.0f - r) * lowerSlow.EvaluateIntegral(t) + r * upperSlow.EvaluateIntegral(t);
    }
    // Here time has been normalised twice, so callers multiply by the start lifetime squared.
    float Double(float t, float r) const
    {
        return twoSegment ? (1.0f - r) * lowerFast.EvaluateDoubleIntegral(t) + r * upperFast.EvaluateDoubleIntegral(t)
                          : (1.0f - r) * lowerSlow.EvaluateDoubleIntegral(t) + r * upperSlow.EvaluateDoubleIntegral(t);
    }
};

// Gives one answer for three axes, so the closed forms build all of them in the same
// representation.
bool AllOptimized(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    return x.isOptimized && y.isOptimized && z.isOptimized;
}

// The box [lo, hi] of a world-space module turned into the system's local space (rotation only).
void BoundsIntoLocal(Vector3f& lo, Vector3f& hi, const Matrix4x4f& localToWorld)
{
    Matrix4x4f inverse;
    localToWorld.InvertAffine(inverse);
    // The box holds displacements, not positions, so the system's location must not shift it.
    inverse.Get(0, 3) = inverse.Get(1, 3) = inverse.Get(2, 3) = 0.0f;
    // AABB takes a centre and a half size: lo = -1 and hi = 3 give centre 1 and extent 2. The
    // turned box is again axis aligned, so it can be larger than the rotated original but still
    // encloses it.
    const AABB turned = TransformAABBSlow(AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f), inverse);
    lo = turned.GetCenter() - turned.GetExtent();
    hi = turned.GetCenter() + turned.GetExtent();
}

float LimitSpeed(float speed, float limit, float dampen)
{
    return speed <= limit ? speed : limit * dampen + (1.0f - dampen) * speed;
}

float MotionLength(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// out[i] += (the three curves at particle i's age, turned by m when converting) × scale, for
// velocity (scale 1) and force (scale dt). The path is fixed per call, so the loop is chosen
// once; random values are drawn only where the path blends.
void AddCurveVectors(CurvePath path, MinMaxCurve* const curves[3], const ParticleSystemParticles& ps, size_t first,
                     size_t end, uint32_t salt, bool convert, const Matrix4x4f& m, float scale, Vector3f* out)
{
    const float* lifetime = ps.lifetime.data();
    const float* startLifetime = ps.startLifetime.data();
    const uint32_t* seeds = ps.randomSeed.data();
    // The shared loop of the three paths that depend on age. It passes the seed on without drawing
    // from it, so a path that needs no random values does not pay for a generator per particle.
    auto each = [&](auto evaluate) {
        for (size_t i = first; i < end; ++i)
        {
            const float t = (startLifetime[i] - lifetime[i]) / startLifetime[i];
            Vector3f v = evaluate(t, seeds[i]);
            if (convert)
                v = MotionRotate(m, v);
            // Adds rather than assigns, so contributions from several modules pile up in the same
            // array. With a force of 4 and a scale of 0.02, the particle gains 0.08 of velocity in
            // this step.
            out[i] += v * scale;
        }
    };
    if (path == CurvePath::kConstant)
    {
        // Nothing here depends on the particle, so the vector is turned and scaled once and the
        // loop is left with a plain addition.
        Vector3f v(curves[0]->scalar, curves[1]->scalar, curves[2]->scalar);
        if (convert)
            v = MotionRotate(m, v);
        v = v * scale;
        for (size_t i = first; i < end; ++i)
            out[i] += v;
    }
    else if (path == CurvePath::kOptimizedUpper)
    {
        const TwoSegmentCubic& ux = curves[0]->upper;
        const TwoSegmentCubic& uy = curves[1]->upper;
        const TwoSegmentCubic& uz = curves[2]->upper;
        each([&](float t, uint32_t) { return Vector3f(ux.Evaluate(t), uy.Evaluate(t), uz.Evaluate(t)); });
    }
    else if (path == CurvePath::kOptimizedBlend)
    {
        each([&](float t, uint32_t seed) {
            // Reseeding from the particle's seed in each call gives the same three blend factors
            // in every step, so a particle keeps to one curve between lower and upper instead of
            // jittering.
            float r[3];
            MotionRandoms(seed, salt, r);
            Vector3f v;
            for (int k = 0; k < 3; ++k)
                v[k] = (1.0f - r[k]) * curves[k]->lower.Evaluate(t) + r[k] * curves[k]->upper.Evaluate(t);
            return v;
        });
    }
    else
    {
        each([&](float t, uint32_t seed) {
            float r[3];
            MotionRandoms(seed, salt, r);
            Vector3f v;
            for (int k = 0; k < 3; ++k)
                v[k] = curves[k]->EvaluateSlow(t, r[k]);
            return v;
        });
    }
}
} // namespace ParticleMotionUnit

// Returns whether the module's vectors need converting, and fills the matrices for both
// directions. The simulation is local when moveWithTransform is set and in world space otherwise.
bool GetModuleSpaceConversion(const ParticleSystemSettings& settings, bool inWorldSpace, const Matrix4x4f& localToWorld,
                              Matrix4x4f& toSimulation, Matrix4x4f& toModule)
{
    // Set before the early return, so both outputs are valid identities even when the result is
    // false.
    toSimulation.SetIdentity();
    toModule.SetIdentity();
    const bool simulatesLocally = settings.moveWithTransform;
    // The flags have opposite senses: one says world, the other local. Unequal values therefore
    // mean that both spaces agree. A world-space module with moveWithTransform set has two true
    // flags and does need converting.
    if (inWorldSpace != simulatesLocally)
        return false;
    Matrix4x4f inverse;
    localToWorld.InvertAffine(inverse);
    if (simulatesLocally)
    {
        toSimulation = inverse;
        toModule = localToWorld;
    }
    else
    {
        toSimulation = localToWorld;
        toModule = inverse;
    }
    return true;
}

// For callers that go one way only; the speed limit needs the way back as well and uses the longer
// form.
bool GetModuleSpaceConversion(const ParticleSystemSettings& settings, bool inWorldSpace, const Matrix4x4f& localToWorld,
                              Matrix4x4f& toSimulation)
{
    Matrix4x4f unused;
    return GetModuleSpaceConversion(settings, inWorldSpace, localToWorld, toSimulation, unused);
}

// --- Rotation over lifetime ---

void RotationModule::Update(ParticleSystemParticles& ps, size_t first, size_t end)
{
    // The results go to rotationalSpeed, so there is nothing to do for particles that do not use
    // it. ApplyClosedForm writes the angle itself and has no such test.
    if (!ps.UsesRotationalSpeed())
        return;
    for (size_t i = first; i < end; ++i)
    {
        const float r = Rand::GetSeededFloat(ps.randomSeed[i], ParticleMotionUnit::kRotationSalt);
        // Accumulates, because rotation by speed adds to the same value.
        ps.rotationalSpeed[i] += curve.EvaluateLifetime(ParticleMotionUnit::NormalizedAge(ps, i), r);
    }
}

// Adds the whole turn from birth to the present age in one go. It is meant for particles that have
// not been stepped through this module, since a second application would count the turn twice.
void RotationModule::ApplyClosedForm(ParticleSystemParticles& ps) const
{
    ParticleMotionUnit::IntegratedCurve integrated;
    integrated.Build(curve, curve.isOptimized, false);
    const size_t count = ps.GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        const float r = Rand::GetSeededFloat(ps.randomSeed[i], ParticleMotionUnit::kRotationSalt);
        // The integral runs over normalised age, and the start lifetime turns it back into
        // seconds. A constant rate of 2 with lifetime 5 at age 0.4 integrates to 0.8, times 5 is
        // 4, the same as 2 per second for 2 seconds.
        ps.rotation[i] += ps.startLifetime[i] * integrated.Single(ParticleMotionUnit::NormalizedAge(ps, i), r);
    }
}

// --- Velocity over lifetime ---

void VelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                            ParticleSystemParticles& ps, size_t first, size_t end)
{
    Matrix4x4f m;
    const bool convert = GetModuleSpaceConversion(settings, inWorldSpace, state.localToWorld, m);
    MinMaxCurve* const curves[3] = {&x, &y, &z};
    // The result goes to animatedVelocity, apart from the velocity that forces change. It is
    // already a velocity, so the scale is 1 and no time step enters.
    ParticleMotionUnit::AddCurveVectors(ParticleMotionUnit::ChooseCurvePath(curves), curves, ps, first, end,
                                        ParticleMotionUnit::kVelocitySalt, convert, m, 1.0f,
                                        ps.animatedVelocity.data());
}

// Moves the particle by the integral of the curves and also adds their value at the present age,
// so code that reads animatedVelocity afterwards sees the current motion.
void VelocityModule::ApplyClosedForm(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                     ParticleSystemParticles& ps)
{
    Matrix4x4f m;
    const bool convert = GetModuleSpaceConversion(settings, inWorldSpace, state.localToWorld, m);
    const bool fast = ParticleMotionUnit::AllOptimized(x, y, z);
    MinMaxCurve* const curves[3] = {&x, &y, &z};
    ParticleMotionUnit::IntegratedCurve integrated[3];
    for (int k = 0; k < 3; ++k)
        integrated[k].Build(*curves[k], fast, false);
    const size_t count = ps.GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = ParticleMotionUnit::NormalizedAge(ps, i);
        const float life = ps.startLifetime[i];
        float r[3];
        // Same salt and draw order as the stepped path, so each axis gets the blend factor it
        // would have had there.
        ParticleMotionUnit::MotionRandoms(ps.randomSeed[i], ParticleMotionUnit::kVelocitySalt, r);
        Vector3f d, v;
        for (int k = 0; k < 3; ++k)
        {
            d[k] = life * integrated[k].Single(t, r[k]);
            v[k] = curves[k]->EvaluateStart(t, r[k]);
        }
        if (convert)
        {
            // One matrix turns the entire displacement, so the result corresponds to a transform
            // that kept its present orientation throughout the particle's life.
            d = ParticleMotionUnit::MotionRotate(m, d);
            v = ParticleMotionUnit::MotionRotate(m, v);
        }
        ps.position[i] += d;
        ps.animatedVelocity[i] += v;
    }
}

// Gives the range of displacement per axis in the system's local space, for lifetimes up to
// maxLifetime.
void VelocityModule::GetDisplacementBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& localToWorld,
                                           float maxLifetime) const
{
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    for (int k = 0; k < 3; ++k)
    {
        float low, high;
        // The extremes are per unit of lifetime: a range of -0.5 to 2 with a longest life of 5
        // gives -2.5 to 10.
        curves[k]->FindMinMaxIntegrated(low, high);
        lo[k] = low * maxLifetime;
        hi[k] = high * maxLifetime;
    }
    // A module that works in local space already has its box in the wanted space.
    if (inWorldSpace)
        ParticleMotionUnit::BoundsIntoLocal(lo, hi, localToWorld);
}

// --- Force over lifetime ---

void ForceModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                         ParticleSystemParticles& ps, size_t first, size_t end, float dt)
{
    Matrix4x4f m;
    const bool convert = GetModuleSpaceConversion(settings, inWorldSpace, state.localToWorld, m);
    if (randomizePerFrame)
    {
        // A fresh blend for every particle in every step, from the module's own generator.
        for (size_t i = first; i < end; ++i)
        {
            const float t = ParticleMotionUnit::NormalizedAge(ps, i);
            // Three separate statements fix the order of the draws. As constructor arguments they
            // could be evaluated in any order, and the axes could swap their random values between
            // compilers. The generator advances by three per particle, so results depend on the
            // order in which ranges are updated.
            const float rx = random.GetFloat();
            const float ry = random.GetFloat();
            const float rz = random.GetFloat();
            Vector3f f(x.EvaluateStart(t, rx), y.EvaluateStart(t, ry), z.EvaluateStart(t, rz));
            if (convert)
                f = ParticleMotionUnit::MotionRotate(m, f);
            ps.velocity[i] += f * dt;
        }
        return;
    }
    MinMaxCurve* const curves[3] = {&x, &y, &z};
    // With dt as the scale the force becomes a change of velocity, added to velocity itself, where
    // it persists into later steps.
    ParticleMotionUnit::AddCurveVectors(ParticleMotionUnit::ChooseCurvePath(curves), curves, ps, first, end,
                                        ParticleMotionUnit::kForceSalt, convert, m, dt, ps.velocity.data());
}

void ForceModule::ApplyClosedForm(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                  ParticleSystemParticles& ps)
{
    Matrix4x4f m;
    const bool convert = GetModuleSpaceConversion(settings, inWorldSpace, state.localToWorld, m);
    const bool fast = ParticleMotionUnit::AllOptimized(x, y, z);
    MinMaxCurve* const curves[3] = {&x, &y, &z};
    // Two sets are needed because a curve is integrated in place: the first yields the gain in
    // velocity, the second the displacement.
    ParticleMotionUnit::IntegratedCurve once[3], twice[3];
    for (int k = 0; k < 3; ++k)
    {
        once[k].Build(*curves[k], fast, false);
        twice[k].Build(*curves[k], fast, true);
    }
    const size_t count = ps.GetCount();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = ParticleMotionUnit::NormalizedAge(ps, i);
        const float life = ps.startLifetime[i];
        float r[3];
        ParticleMotionUnit::MotionRandoms(ps.randomSeed[i], ParticleMotionUnit::kForceSalt, r);
        Vector3f dv, dp;
        for (int k = 0; k < 3; ++k)
        {
            dv[k] = life * once[k].Single(t, r[k]);
            // A constant force of 2 with lifetime 5 at age 0.4 integrates twice to 0.16, times 25
            // is 4, which equals half of 2 times 2 seconds squared.
            dp[k] = life * life * twice[k].Double(t, r[k]);
        }
        if (convert)
        {
            dv = ParticleMotionUnit::MotionRotate(m, dv);
            dp = ParticleMotionUnit::MotionRotate(m, dp);
        }
        ps.velocity[i] += dv;
        ps.position[i] += dp;
    }
}

void ForceModule::GetDisplacementBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& localToWorld,
                                        float maxLifetime) const
{
    const MinMaxCurve* const curves[3] = {&x, &y, &z};
    // Force is integrated twice over normalised time, so the bounds grow with the square of the
    // lifetime.
    const float l2 = maxLifetime * maxLifetime;
    for (int k = 0; k < 3; ++k)
    {
        float low, high;
        curves[k]->FindMinMaxDoubleIntegrated(low, high);
        lo[k] = low * l2;
        hi[k] = high * l2;
    }
    if (inWorldSpace)
        ParticleMotionUnit::BoundsIntoLocal(lo, hi, localToWorld);
}

// --- External forces ---

void ExternalForcesModule::PrepareZones(const ParticleSystemSettings&, ParticleSystemRuntimeState& state) const
{
    // Without a time manager the zones are sampled at time 0.
    TimeManager* time = GetTimeManagerPtr();
    const float now = time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
    // Update reads these copies and not the live zones, so this has to run before the particles
    // are updated. All ranges of a step then see the same wind.
    WindManager::Get().TakeSnapshots(now, state.windZones);
}

void ExternalForcesModule::ReleaseZones(ParticleSystemRuntimeState& state)
{
    // With the list empty, Update returns at once until zones are prepared again.
    state.windZones.clear();
}

void ExternalForcesModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                  ParticleSystemParticles& ps, size_t first, size_t end, float dt) const
{
    if (state.windZones.empty())
        return;
    Matrix4x4f toSimulation;
    // Zones are given in world space. Particles simulated in local space need directions and
    // positions brought over by the inverse transform.
    if (settings.moveWithTransform)
        state.localToWorld.InvertAffine(toSimulation);
    const AABB bounds((state.boundsMin + state.boundsMax) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
    Vector3f* velocity = ps.velocity.data();
    const Vector3f* position = ps.position.data();
    for (const WindZoneSnapshot& zone : state.windZones)
    {
        const float g = zone.strength * multiplier;
        if (zone.mode == 0)
        {
            // A directional zone pushes all particles alike, so the push is computed once per
            // zone.
            const Vector3f push = ParticleMotionUnit::MotionRotate(toSimulation, zone.direction) * (g * dt);
            for (size_t i = first; i < end; ++i)
                velocity[i] += push;
        }
        else if (zone.mode == 1)
        {
            // The position needs the translation too, unlike the direction above. The centre then
            // lies in the space of the particle positions and of the bounds.
            const Vector3f centre = ParticleMotionUnit::MotionTransformPoint(toSimulation, zone.position);
            const float radius = zone.radius;
            float sqrDistance = 0.0f;
            // Compares the nearest point of the particle box with the radius, to spare the loop
            // for zones out of reach. The negated test also catches NaN, for which a comparison is
            // false, and a radius of 0, so the division by radius below never sees zero.
            ClosestPointOnAABB(centre, bounds, sqrDistance);
            // Also skips a zone without reach and bounds not measured yet.
            if (!(sqrDistance < radius * radius))
                continue;
            for (size_t i = first; i < end; ++i)
            {
                // Points from the particle to the centre, so a positive strength pulls inwards and
                // a negative one pushes away.
                const Vector3f d = centre - position[i];
                const float l = ParticleMotionUnit::MotionLength(d);
                // A particle practically at the centre has no usable direction and gets no push,
                // which avoids dividing by a length near zero.
                const Vector3f u = l > 1e-5f ? d / l : Vector3f(0, 0, 0);
                // The strength falls off with the square of the relative distance: full at the
                // centre, 0.75 at half the radius, 0 at the edge. The clamp keeps particles beyond
                // the radius at 0 instead of reversing their push.
                const float k = std::clamp(l / radius, 0.0f, 1.0f);
                velocity[i] += u * (g * (1.0f - k * k) * dt);
            }
        }
    }
}

// --- Limit velocity ---

void ClampVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                 ParticleSystemParticles& ps, size_t first, size_t end)
{
    if (!separateAxis)
    {
        const bool drawsRandom = magnitude.minMaxState == kMMCTwoCurves ||
                                 (magnitude.isOptimized && magnitude.minMaxState == kMMCTwoConstants);
        const bool constant = magnitude.minMaxState == kMMCScalar;
        Vector3f* velocity = ps.velocity.data();
        const Vector3f* animated = ps.animatedVelocity.data();
        for (size_t i = first; i < end; ++i)
        {
            // A scalar limit is the same for all particles and skips the age and curve evaluation.
            float limit = magnitude.scalar;
            if (!constant)
            {
                const float r =
                    drawsRandom ? Rand::GetSeededFloat(ps.randomSeed[i], ParticleMotionUnit::kClampSalt) : 0.0f;
                limit = magnitude.EvaluateLifetime(ParticleMotionUnit::NormalizedAge(ps, i), r);
            }
            const Vector3f total = velocity[i] + animated[i];
            const float speed = ParticleMotionUnit::MotionLength(total);
            // Under this threshold the direction is zero, so the total becomes exactly zero and
            // velocity just cancels the animated part.
            const Vector3f direction = speed > 1e-5f ? total / speed : Vector3f(0, 0, 0);
            // Only velocity may change, so the animated part is taken off again. Velocity 6 plus
            // animated 4 is 10; limited to 7, it leaves velocity 3, and the sum is 7.
            velocity[i] = direction * ParticleMotionUnit::LimitSpeed(speed, limit, dampen) - animated[i];
        }
        return;
    }
    // Limits per axis apply along the module's axes, so the total is turned into module space,
    // limited there and turned back; hence both matrices.
    Matrix4x4f toSimulation, toModule;
    const bool convert = GetModuleSpaceConversion(settings, inWorldSpace, state.localToWorld, toSimulation, toModule);
    MinMaxCurve* const curves[3] = {&x, &y, &z};
    for (size_t i = first; i < end; ++i)
    {
        float r[3];
        ParticleMotionUnit::MotionRandoms(ps.randomSeed[i], ParticleMotionUnit::kClampSalt, r);
        Vector3f total = ps.velocity[i] + ps.animatedVelocity[i];
        if (convert)
            total = ParticleMotionUnit::MotionRotate(toModule, total);
        const float t = ParticleMotionUnit::NormalizedAge(ps, i);
        Vector3f limited;
        for (int k = 0; k < 3; ++k)
        {
            const float limit = curves[k]->EvaluateStart(t, r[k]);
            // The limit applies to the size of each component and the sign is put back afterwards:
            // -10 with limit 4 and dampen 0.5 becomes -7.
            const float sign = total[k] >= 0.0f ? 1.0f : -1.0f;
            limited[k] = sign * ParticleMotionUnit::LimitSpeed(std::fabs(total[k]), limit, dampen);
        }
        if (convert)
            limited = ParticleMotionUnit::MotionRotate(toSimulation, limited);
        // Subtracted after turning back, because animatedVelocity is in simulation space.
        ps.velocity[i] = limited - ps.animatedVelocity[i];
    }
}
