/*
 * Keeps the active particle emitters in one intrusive linked list, walks it each frame and gives
 * birth to their particles. The walk calls Update, which refreshes the shared info block, emits,
 * and then runs the animator, renderer and collider of the same game object in that order.
 * Emission goes from EmitForFrame, which decides how many, through EmitParticles, which grows the
 * array, to the concrete emitter's InitParticles, which fills only the new tail. The list, the
 * frame's delta time and the random generators are process-wide and have no locking, so all of
 * this belongs on one thread.
 */
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

namespace LegacyEmitterUnit
{
constexpr float kTwoPi = 2.0f * 3.1415927f;

// The list is intrusive: its links live in the emitters, it owns none of them, and
// UpdateManagerState is where members join and leave. Head and tail are both null when it is
// empty.
ParticleEmitter* g_ListHead = nullptr;
ParticleEmitter* g_ListTail = nullptr;
// The member the walk updates next: unlinking it moves the walk on, so an update that
// removes another emitter from the list never leaves the walk on a dead link.
ParticleEmitter* g_WalkNext = nullptr;
size_t g_ListSize = 0;
// InitParticles gets no delta time as a parameter, so it reads the frame's value from here. It
// keeps the last accepted value between frames.
float g_FrameDeltaTime = 0.0f;
void (*g_AfterUpdateHook)() = nullptr;

// Separate generators keep one emitter kind's draws from shifting another's sequence. The seeds
// equal those in the Reseed functions, so a reseed brings back the program-start state; change
// both together.
Rand g_EmitterRand(5);
Rand g_EllipsoidRand(3);
Rand g_MeshRand(4);
Rand g_AnimatorRand(2);

// Falls back to the origin when there is no game object or its transform is not a Transform.
Vector3f EmitterWorldPosition(ParticleEmitter& emitter)
{
    GameObject* gameObject = emitter.GetGameObject();
    Transform* transform = gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Transform* EmitterTransform(ParticleEmitter& emitter)
{
    GameObject* gameObject = emitter.GetGameObject();
    return gameObject != nullptr ? dynamic_cast<Transform*>(gameObject->GetTransform()) : nullptr;
}

// Truncation toward zero of a count that must not go below 0.
unsigned TruncateCount(float value)
{
    // The comparison also sends NaN to 0. Converting a float too large for unsigned is undefined,
    // so EmitForFrame compares with kMaxLegacyParticles before it calls this.
    return value > 0.0f ? static_cast<unsigned>(value) : 0u;
}
} // namespace LegacyEmitterUnit

using namespace LegacyEmitterUnit;

Rand& ParticleEmitter::EmitterRand() { return g_EmitterRand; }
Rand& ParticleEmitter::EllipsoidRand() { return g_EllipsoidRand; }
Rand& ParticleEmitter::MeshRand() { return g_MeshRand; }
Rand& ParticleEmitter::AnimatorRand() { return g_AnimatorRand; }

void ParticleEmitter::ReseedEmitterGenerators()
{
    ReseedEmitterGenerator();
    ReseedEllipsoidGenerator();
    ReseedMeshGenerator();
}

void ParticleEmitter::ReseedEmitterGenerator()
{
    g_EmitterRand.Seed(5);
}

void ParticleEmitter::ReseedEllipsoidGenerator()
{
    g_EllipsoidRand.Seed(3);
}

void ParticleEmitter::ReseedMeshGenerator()
{
    g_MeshRand.Seed(4);
}

void ParticleEmitter::ReseedAnimatorGenerator()
{
    g_AnimatorRand.Seed(2);
}

ParticleEmitter::ParticleEmitter(MemoryLabel label, int mode) : Component(label, mode) {}

ParticleEmitter::~ParticleEmitter()
{
    // The list holds raw pointers, so a dying emitter has to unlink itself or its neighbours and
    // the running walk would follow freed memory.
    UpdateManagerState(false);
}

void ParticleEmitter::OnAfterLoad(int mode)
{
    Component::OnAfterLoad(mode);
    GameObject* gameObject = GetGameObject();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    // Current and previous position are made equal before the emitter is listed, so its first
    // update does not see a jump from an old place.
    if (active)
        ResetEmitterPosition();
    // A one-shot emitter fires only while its array is empty, so clearing it lets the burst happen
    // again after a load.
    if (m_OneShot)
        ClearParticles();
    UpdateManagerState(active);
}

void ParticleEmitter::Deactivate(int operation)
{
    Component::Deactivate(operation);
    m_Info.hadEverEmitOn = false;
    UpdateManagerState(false);
}

void ParticleEmitter::UpdateManagerState(bool listed)
{
    // Makes repeated calls harmless: listing twice would otherwise link the emitter to itself and
    // count it twice.
    if (listed == m_Listed)
        return;
    if (listed)
    {
        // New members go to the tail. One added during a walk is therefore still updated in that
        // frame, unless the emitter then being updated was the last, since its null successor was
        // already taken.
        m_ListPrevious = g_ListTail;
        m_ListNext = nullptr;
        if (g_ListTail != nullptr)
            g_ListTail->m_ListNext = this;
        else
            g_ListHead = this;
        g_ListTail = this;
        ++g_ListSize;
    }
    else
    {
        if (g_WalkNext == this)
            g_WalkNext = m_ListNext;
        if (m_ListPrevious != nullptr)
            m_ListPrevious->m_ListNext = m_ListNext;
        else
            g_ListHead = m_ListNext;
        if (m_ListNext != nullptr)
            m_ListNext->m_ListPrevious = m_ListPrevious;
        else
            g_ListTail = m_ListPrevious;
        // The links are cleared only after both neighbours and the walk cursor have read them.
        m_ListPrevious = m_ListNext = nullptr;
        --g_ListSize;
    }
    m_Listed = listed;
}

size_t ParticleEmitter::GetUpdateListSize()
{
    return g_ListSize;
}

ParticleEmitter* ParticleEmitter::FirstListed()
{
    return g_ListHead;
}

float ParticleEmitter::GetFrameDeltaTime()
{
    return g_FrameDeltaTime;
}

void ParticleEmitter::UpdateAll()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the delta is 0, which the callee rejects, so nothing is updated.
    UpdateAllWithDelta(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void ParticleEmitter::UpdateAllWithDelta(float dt)
{
    // A paused or nearly zero frame skips the whole walk, the hook included, and leaves the stored
    // delta time as it was.
    if (dt < 0.0001f)
        return;
    g_FrameDeltaTime = dt;
    for (ParticleEmitter* emitter = g_ListHead; emitter != nullptr; emitter = g_WalkNext)
    {
        // The successor is fetched before the update because the emitter may unlink or destroy
        // itself in it; the loop does not touch the emitter afterwards.
        g_WalkNext = emitter->m_ListNext;
        emitter->Update(dt);
    }
    g_WalkNext = nullptr;
    if (g_AfterUpdateHook != nullptr)
        g_AfterUpdateHook();
}

void ParticleEmitter::SetAfterUpdateHook(void (*hook)())
{
    g_AfterUpdateHook = hook;
}

void ParticleEmitter::Update(float dt)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive() || !m_Enabled)
        return;
    // The info block is refreshed before anything else runs, because emission, the animator and
    // the collider all receive or read it in this same call.
    m_Info.maxParticleSize = maxSize;
    m_Info.maxEmitterParticleSize = maxSize;
    m_Info.maxEnergy = std::clamp(maxEnergy, 0.0f, 1e20f);
    m_Info.useWorldSpace = m_UseWorldSpace;
    if (m_Emit)
        m_Info.hadEverEmitOn = true;
    m_Info.isEmitOn = m_Emit;

    ParticleAnimator* animator = dynamic_cast<ParticleAnimator*>(gameObject->FindComponentDerived(ParticleAnimator::kClassId));
    // A one-shot emitter whose particles are gone would fire again at once. When its animator
    // reports that destruction is due, emission is held back so that no new burst appears in the
    // meantime.
    if (m_Emit && !(animator != nullptr && m_OneShot && m_Particles.empty() && animator->IsAutodestructDue(m_Info)))
        EmitForFrame(dt);
    if (animator != nullptr)
        animator->Update(m_Particles, m_Info, dt);
    WorldParticleCollider* collider =
        dynamic_cast<WorldParticleCollider*>(gameObject->FindComponentDerived(WorldParticleCollider::kClassId));
    if (ParticleRenderer* renderer = dynamic_cast<ParticleRenderer*>(gameObject->FindComponentDerived(ParticleRenderer::kClassId)))
        renderer->UpdatePendingRegistration(true);
    // The collider goes last: its messages run scripts that may destroy this emitter.
    if (collider != nullptr)
        collider->Update(m_Particles, m_Info, dt);
}

void ParticleEmitter::EmitForFrame(float dt)
{
    unsigned room;
    if (m_OneShot)
    {
        // One-shot: maxEmission is the size of the burst, rounded to nearest, so 12.5 gives room
        // for 13.
        const float v = maxEmission;
        room = v > static_cast<float>(kMaxLegacyParticles) ? static_cast<unsigned>(kMaxLegacyParticles)
                                                              : TruncateCount(v + 0.5f);
    }
    else
    {
        // Continuous: births per second times the longest life bounds how many can be alive. The
        // addend rounds up: 2.5 * 3 = 7.5 gives 8. In single precision a whole product can gain
        // one, as 150 becomes 151.
        const float v = maxEmission * maxEnergy;
        room = v > static_cast<float>(kMaxLegacyParticles) ? static_cast<unsigned>(kMaxLegacyParticles) + 1u
                                                              : TruncateCount(v + 0.99999994f);
    }
    // Capacity doubles as the limit on live particles further down. It only grows here, so
    // lowering the emission settings later does not lower that limit.
    if (m_Particles.capacity() < room)
        m_Particles.reserve(room);

    float rate = g_EmitterRand.Range(minEmission, maxEmission);
    if (static_cast<float>(room) < rate)
        rate = static_cast<float>(room);

    unsigned count;
    if (m_OneShot)
        count = m_Particles.empty() ? TruncateCount(rate + 0.5f) : 0u;
    else
    {
        // The fraction of a particle carries over to the next frame, so slow rates still emit.
        // With rate 50 and dt 0.25, a is 12.5: 12 are born and 0.5 stays; at the same rate the
        // next frame gives 13.
        const float a = rate * dt + m_EmissionRemainder;
        count = TruncateCount(a);
        m_EmissionRemainder = a - static_cast<float>(count);
    }
    // Keeps the later resize within reserved memory. Births cut here are dropped, not postponed,
    // because the remainder was already taken from the uncut count.
    count = std::min<unsigned>(count, static_cast<unsigned>(m_Particles.capacity() - m_Particles.size()));

    if (m_UseWorldSpace)
    {
        // The positions shift even on frames without births, so that the path used for the next
        // births covers one frame's motion. In local space the emitter is its own origin and there
        // is no path.
        m_PreviousEmitterPosition = m_CurrentEmitterPosition;
        m_CurrentEmitterPosition = EmitterWorldPosition(*this);
    }
    else
        m_PreviousEmitterPosition = m_CurrentEmitterPosition = Vector3f(0.0f, 0.0f, 0.0f);

    if (count >= 1)
        EmitParticles(count, dt > 0.00001f ? 1.0f / dt : 1.0f);
}

void ParticleEmitter::EmitParticles(unsigned count, float inverseDt)
{
    if (count == 0)
        return;
    // Before the first emission the previous position may be stale, and particles would be strewn
    // along the line from there to here.
    if (m_FirstEmission)
    {
        ResetEmitterPosition();
        m_FirstEmission = false;
    }
    const size_t live = m_Particles.size();
    const size_t newCount = std::min<size_t>(live + count, kMaxLegacyParticles);
    if (newCount <= live)
        return;
    m_Particles.resize(newCount, Particle{});
    Vector3f baseVelocity;
    Matrix3x3f emissionMatrix;
    ComputeEmissionFrame(inverseDt, baseVelocity, emissionMatrix);
    // Passing the old size as first index leaves the living particles untouched.
    InitParticles(m_Particles, baseVelocity, emissionMatrix, live);
}

void ParticleEmitter::ComputeEmissionFrame(float inverseDt, Vector3f& baseVelocity, Matrix3x3f& emissionMatrix)
{
    Transform* transform = EmitterTransform(*this);
    if (m_UseWorldSpace)
    {
        Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
        if (transform != nullptr)
        {
            m_CurrentEmitterPosition = transform->GetPosition();
            rotation = transform->GetRotation();
        }
        rotation.ToMatrix3x3(emissionMatrix);
        // The emitter's own speed is passed on in part: a move of 2 units with inverseDt 50 and
        // scale 0.05 adds 5 units per second.
        baseVelocity = emissionMatrix.MultiplyVector3(localVelocity) + worldVelocity +
                       (m_CurrentEmitterPosition - m_PreviousEmitterPosition) * inverseDt * emitterVelocityScale;
    }
    else
    {
        // Local particles are turned when drawn, so the matrix stays identity, and only the world
        // velocity has to be brought into the emitter's space.
        emissionMatrix.SetIdentity();
        const Vector3f world = transform != nullptr ? transform->InverseTransformDirection(worldVelocity) : worldVelocity;
        baseVelocity = world + localVelocity;
    }
}

void ParticleEmitter::ResetEmitterPosition()
{
    if (m_UseWorldSpace)
        m_CurrentEmitterPosition = m_PreviousEmitterPosition = EmitterWorldPosition(*this);
    else
        m_CurrentEmitterPosition = m_PreviousEmitterPosition = Vector3f(0.0f, 0.0f, 0.0f);
}

void ParticleEmitter::InitParticleEnergy(Rand& generator, Particle& particle, float dt) const
{
    particle.startEnergy = std::clamp(generator.Range(minEnergy, maxEnergy), 0.0f, 1e20f);
    // New particles pass through the animator in the same Update, so energy starts a frame's time
    // plus a small margin above startEnergy. The ratio of the two can thus exceed 1 at first,
    // which readers must allow for.
    particle.energy = particle.startEnergy + dt + 0.001f;
}

Vector3f ParticleEmitter::PathPosition(Rand& generator, const Vector3f& baseVelocity, float dt) const
{
    const float r = generator.GetFloat();
    const float spread = generator.GetFloat();
    // Two independent draws, one for the age within the frame and one for the place along the
    // emitter's path, so a fast emitter leaves a continuous trail and not one clump per frame.
    return m_PreviousEmitterPosition + baseVelocity * ((1.0f - r) * dt) +
           (m_CurrentEmitterPosition - m_PreviousEmitterPosition) * spread;
}

Vector3f ParticleEmitter::RandomVelocity(Rand& generator, const Matrix3x3f& emissionMatrix) const
{
    const float c = 1.0f - 2.0f * generator.GetFloat();
    const float angle = (1.0f - generator.GetFloat()) * kTwoPi;
    // A point in the unit ball: c and angle give the direction, and the cube root spreads points
    // evenly through the volume where a plain draw would crowd the centre. rndVelocity then
    // stretches the ball per axis.
    const float radius = std::pow(generator.GetFloat(), 0.33333334f);
    const float ring = std::sqrt(std::max(0.0f, 1.0f - c * c));
    const Vector3f point(ring * std::cos(angle) * radius, ring * std::sin(angle) * radius, c * radius);
    return emissionMatrix.MultiplyVector3(
        Vector3f(point.x * rndVelocity.x, point.y * rndVelocity.y, point.z * rndVelocity.z));
}

void ParticleEmitter::FinishParticle(Rand& generator, Particle& particle)
{
    particle.rotation = rndRotation ? (1.0f - generator.GetFloat()) * kTwoPi : 0.0f;
    const float r = generator.GetFloat();
    // The spread is symmetric and degrees become radians: angularVelocity 90, rndAngularVelocity
    // 30 and r = 0.25 give 90 + 22.5 - 7.5 = 105 degrees, about 1.83 radians.
    particle.angularVelocity =
        (angularVelocity + (rndAngularVelocity * (1.0f - r) - rndAngularVelocity * r)) / 360.0f * 2.0f * 3.1415927f;
    particle.color = 0xFFFFFFFFu;
    particle.size = generator.Range(minSize, maxSize);
    m_Info.aabb.Encapsulate(particle.position);
}

// --- The ellipsoid emitter ---

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemoryLabel label, int mode) : ParticleEmitter(label, mode) {}

void EllipsoidParticleEmitter::InitParticles(LegacyParticleArray& particles, const Vector3f& baseVelocity,
                                             const Matrix3x3f& emissionMatrix, size_t firstIndex)
{
    // The order of draws is part of the result: with a fixed seed, adding, removing or swapping
    // one changes every particle after it. Switching rndRotation has that effect too, as it costs
    // one draw per particle.
    Rand& generator = g_EllipsoidRand;
    const float dt = g_FrameDeltaTime;
    for (size_t i = firstIndex; i < particles.size(); ++i)
    {
        Particle& particle = particles[i];
        InitParticleEnergy(generator, particle, dt);
        particle.position = PathPosition(generator, baseVelocity, dt);

        const float c = 1.0f - 2.0f * generator.GetFloat();
        const float angle = (1.0f - generator.GetFloat()) * kTwoPi;
        const float r6 = generator.GetFloat();
        // m_MinEmitterRange is a share of volume, not of radius: 0.125 leaves a hollow core of
        // half the radius, and 1 puts every particle on the surface.
        const float rho = std::pow(m_MinEmitterRange * r6 + (1.0f - r6), 0.33333334f);
        const float ring = std::sqrt(std::max(0.0f, 1.0f - c * c));
        const Vector3f local(ring * std::cos(angle) * rho * m_Ellipsoid.x, ring * std::sin(angle) * rho * m_Ellipsoid.y,
                             c * rho * m_Ellipsoid.z);
        particle.position = particle.position + emissionMatrix.MultiplyVector3(local);
        particle.velocity = baseVelocity + RandomVelocity(generator, emissionMatrix);

        // Rotation and spin draw before the tangent terms, which draw nothing.
        particle.rotation = rndRotation ? (1.0f - generator.GetFloat()) * kTwoPi : 0.0f;
        const float r = generator.GetFloat();
        particle.angularVelocity =
            (angularVelocity + (rndAngularVelocity * (1.0f - r) - rndAngularVelocity * r)) / 360.0f * 2.0f * 3.1415927f;

        const float xz = local.x * local.x + local.z * local.z;
        // Each tangent term divides by a length, so points too close to the axis or centre
        // concerned skip it.
        if (xz > 0.00001f)
            particle.velocity = particle.velocity + emissionMatrix.MultiplyVector3(
                                                        Vector3f(local.z, 0.0f, -local.x) * (tangentVelocity.x / std::sqrt(xz)));
        const float xy = local.x * local.x + local.y * local.y;
        if (xy > 0.00001f)
            particle.velocity = particle.velocity + emissionMatrix.MultiplyVector3(
                                                        Vector3f(local.x, 0.0f, -local.y) * (tangentVelocity.y / std::sqrt(xy)));
        const float all = SqrMagnitude(local);
        if (all > 0.00001f)
            particle.velocity =
                particle.velocity + emissionMatrix.MultiplyVector3(local * (tangentVelocity.z / std::sqrt(all)));

        particle.color = 0xFFFFFFFFu;
        particle.size = generator.Range(minSize, maxSize);
        // Each birth widens the shared box, so the bounds the renderer builds from it include
        // particles born this frame.
        m_Info.aabb.Encapsulate(particle.position);
    }
}
