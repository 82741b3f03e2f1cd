// The collision module: planes from transforms and surfaces from world ray casts, the contact
// response, the frame's ray budget over all systems and the collision messages.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/Transform.h"

namespace ParticleCollisionUnit
{
// Moves particles off surfaces and reports what they struck. Once per pass,
// DistributeRaycastBudget grants each listed system its rays; Update then gathers one hit record
// per particle, either from the planes PreparePlanes left in the runtime state or from
// FindWorldHits, which mixes fresh rays with surfaces remembered in the voxel cache. Respond turns
// those records into contacts, Bounce applies them and queues events, and SendCollisionMessages
// later delivers the other of the two event buffers. Hit planes are in simulation space, while
// cached planes and events are in world space, so most steps convert between the two.
constexpr float kNoHit = 3.4028235e38f;

// Applies the translation column too, so this is for positions; directions go through
// CollideVector.
Vector3f CollidePoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

// Leaves out the fourth column: a normal or velocity must turn with the matrix but not shift with
// its origin.
Vector3f CollideVector(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

// A plane moved by a rigid transform (no scale).
ParticleCollisionPlane MovePlane(const Matrix4x4f& m, const ParticleCollisionPlane& plane)
{
    ParticleCollisionPlane out;
    out.normal = CollideVector(m, plane.normal);
    // For a unit normal, normal * -distance is the plane's point nearest the origin. Moving that
    // point and measuring again gives the new distance: normal (0,1,0) with distance -3 passes
    // through (0,3,0); a move up by 2 gives (0,5,0) and distance -5.
    const Vector3f onPlane = CollidePoint(m, plane.normal * -plane.distance);
    out.distance = -Dot(out.normal, onPlane);
    return out;
}

bool SimulatesLocally(const ParticleSystemSettings& settings)
{
    // Decides for the whole module whether positions need localToWorld before a ray cast and
    // planes need worldToLocal after it. All the methods here must ask the same question, or
    // particles and planes end up in different spaces.
    return settings.moveWithTransform;
}

// The rebound of a motion relative to the contact: reflected about the plane, damped, then
// the part of the normal component that bounce does not give back taken off again.
Vector3f Rebound(const Vector3f& q, const Vector3f& n, const ParticleCollisionStep& step)
{
    const Vector3f reflected = q - n * (2.0f * Dot(q, n));
    const Vector3f damped = reflected * step.dampenFactor;
    // Dampening scales the whole motion, while bounce loss touches just the part along n. With n
    // (0,1,0), q (1,-2,0), dampenFactor 0.5 and bounceLoss 0.5, the reflection is (1,2,0), damped
    // (0.5,1,0), and the result (0.5,0.5,0).
    return damped - n * Dot(damped, n) * step.bounceLoss;
}

// Accepts the ID of a game object or of a component on one, since a body ID in an event may name
// either. Gives null when the ID resolves to neither, which callers must check.
GameObject* GameObjectOfLiveObject(int32_t instanceID)
{
    Object* object = FindObjectByInstanceId(instanceID);
    if (auto* gameObject = dynamic_cast<GameObject*>(object))
        return gameObject;
    if (auto* component = dynamic_cast<Component*>(object))
        return component->GetGameObject();
    return nullptr;
}

void SendParticleCollision(GameObject& receiver, GameObject& argument)
{
    MessageData data = MessageData::ObjectOf(&argument, GameObject::kClassId);
    receiver.SendMessage(kOnParticleCollision, data);
}
} // namespace ParticleCollisionUnit

using namespace ParticleCollisionUnit;

void CollisionVoxelCache::Store(const Vector3f& start, const Vector3f& direction, float voxelSize,
                                const ParticleCollisionPlane& plane, int32_t colliderInstanceID,
                                int32_t bodyInstanceID)
{
    // The size check comes before the insertion, so a full cache is dropped whole and the new
    // surface becomes the first entry of a fresh one.
    if (m_Cache && m_Cache->size() >= kMaxSurfaces)
        m_Cache.reset();
    if (!m_Cache)
        m_Cache.reset(new CollisionPlaneCache());
    const CollisionPlaneCacheRecord record = {{plane.normal.x, plane.normal.y, plane.normal.z, plane.distance}};
    m_Cache->Store(start, direction, record, colliderInstanceID, bodyInstanceID, voxelSize);
}

// Looks up by the same start, direction and voxel size that Store was given; a different voxelSize
// would address other cells. The plane is written just on success, and a cache not yet created
// counts as a miss.
bool CollisionVoxelCache::Find(const Vector3f& start, const Vector3f& direction, float voxelSize,
                               ParticleCollisionPlane& plane, int32_t& colliderInstanceID,
                               int32_t& bodyInstanceID) const
{
    if (!m_Cache)
        return false;
    CollisionPlaneCacheRecord record;
    if (!m_Cache->Find(start, direction, voxelSize, record, colliderInstanceID, bodyInstanceID))
        return false;
    plane.normal = Vector3f(record.data[0], record.data[1], record.data[2]);
    plane.distance = record.data[3];
    return true;
}

// Rebuilds the plane list from the transforms, in simulation space, so that FindPlaneHits can test
// particle positions without converting them. It has to run before an Update of type 0, and again
// whenever a transform has moved. Empty or dead references are skipped, so indices here need not
// match those in planes.
void CollisionModule::PreparePlanes(const ParticleSystemSettings& settings, ParticleSystemRuntimeState& state) const
{
    state.collisionPlanes.clear();
    Matrix4x4f toSimulation;
    toSimulation.SetIdentity();
    if (SimulatesLocally(settings))
        toSimulation = state.worldToLocal;
    for (const PPtr<Transform>& reference : planes)
    {
        if (reference.IsNull())
            continue;
        Transform* transform = reference.Get();
        if (transform == nullptr)
            continue;
        Matrix4x4f rotation;
        rotation.SetTR(Vector3f(0, 0, 0), transform->GetRotation());
        // The plane faces along the transform's own up axis; the rotation matrix is built with a
        // zero translation.
        Vector3f n = CollideVector(toSimulation, CollideVector(rotation, Vector3f(0, 1, 0)));
        const Vector3f p = CollidePoint(toSimulation, transform->GetPosition());
        float d = -Dot(n, p);
        const float length = Magnitude(n);
        // worldToLocal can carry scale, so the normal may not be of unit length. Dividing n and d
        // by the same length keeps the plane where it is: n (0,2,0) through height 3 has d -6,
        // which becomes n (0,1,0) and d -3. A zero normal is left alone to avoid dividing by zero.
        if (length > 0.0f)
        {
            n = n * (1.0f / length);
            d *= 1.0f / length;
        }
        state.collisionPlanes.push_back(ParticleCollisionPlane{n, d});
    }
}

void CollisionModule::ReleasePlanes(ParticleSystemRuntimeState& state)
{
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<ParticleCollisionPlane>().swap(state.collisionPlanes);
}

// Fills hits for first..end from remembered surfaces, without casting rays. The records keep exact
// false, so Respond still checks that the particle really crossed the plane in this step.
void CollisionModule::LookupCachedHits(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                       const ParticleSystemParticles& ps, ParticleCollisionHit* hits, size_t first,
                                       size_t end, float dt, size_t& cacheHits) const
{
    const bool local = SimulatesLocally(settings);
    for (size_t i = first; i < end; ++i)
    {
        ParticleCollisionHit& hit = hits[i];
        hit = ParticleCollisionHit();
        // The position has already been advanced, so the step's start is found by going back along
        // the total velocity.
        Vector3f a = ps.position[i] - (ps.velocity[i] + ps.animatedVelocity[i]) * dt;
        Vector3f b = ps.position[i];
        if (local)
        {
            a = CollidePoint(state.localToWorld, a);
            b = CollidePoint(state.localToWorld, b);
        }
        ParticleCollisionPlane plane;
        int32_t collider = -1, body = -1;
        // The key uses the main axis of the direction and not its length, so this short one-step
        // motion finds what a lengthened ray stored.
        if (!cache.Find(a, b - a, voxelSize, plane, collider, body))
            continue;
        // Cached planes are in world space; the response works in the simulation space.
        if (local)
            plane = MovePlane(state.worldToLocal, plane);
        hit.normal = plane.normal;
        hit.distance = plane.distance;
        hit.colliderInstanceID = collider;
        hit.bodyInstanceID = body;
        ++cacheHits;
    }
}

void CollisionModule::FindWorldHits(ParticleCollisionHit* hits, const ParticleSystemSettings& settings,
                                    const ParticleSystemRuntimeState& state, const ParticleSystemParticles& ps,
                                    size_t first, size_t windowStart, int64_t budget, float dt, size_t& raysCast,
                                    size_t& cacheLookups)
{
    // Both counts are cleared before the early return, so without a ray cast interface Update sees
    // no candidates and stops.
    raysCast = 0;
    cacheLookups = 0;
    IRaycast* raycast = GetRaycastInterface();
    if (raycast == nullptr)
        return;
    const size_t count = ps.GetCount();
    const bool cached = quality > 0;
    const bool local = SimulatesLocally(settings);
    size_t start = first, end = count;
    if (cached)
    {
        // With caching, just the window from windowStart, at most budget particles long, gets
        // rays; the others rely on the cache. Without it, every particle from first on gets a ray
        // and the budget is not consulted.
        start = windowStart;
        end = std::min<size_t>(count, start + static_cast<size_t>(std::max<int64_t>(budget, 0)));
    }
    std::vector<RaycastSegment> segments;
    segments.reserve(end > start ? end - start : 0);
    const float rayLength = std::max(voxelSize, 4.0f * voxelSize);
    for (size_t i = start; i < end; ++i)
    {
        ParticleCollisionHit& hit = hits[i];
        hit = ParticleCollisionHit();
        hit.exact = !cached;
        Vector3f a = ps.position[i] - (ps.velocity[i] + ps.animatedVelocity[i]) * dt;
        Vector3f b = ps.position[i];
        if (cached)
        {
            const float length = Magnitude(b - a);
            // Cached rays reach beyond this step's motion, so a surface is known before particles
            // arrive. With voxelSize 0.5 the ray is 2 long even if the particle moved 0.1; Respond
            // rejects the hit until the plane is crossed. A particle at rest keeps its zero-length
            // segment.
            if (length > 0.0f)
                b = a + (b - a) * (rayLength / length);
        }
        if (local)
        {
            a = CollidePoint(state.localToWorld, a);
            b = CollidePoint(state.localToWorld, b);
        }
        // The particle index travels with the segment, because segment numbers start at 0 while
        // the window may not: with a window from 40, segment 0 belongs to particle 40.
        segments.push_back(RaycastSegment{a, b, static_cast<int32_t>(i)});
    }
    raysCast = end > start ? end - start : 0;
    std::vector<BatchRaycastHit> results;
    if (!segments.empty())
        raycast->BatchRaycast(segments.data(), segments.size(), results, collidesWith.m_Bits, cached);
    for (const BatchRaycastHit& result : results)
    {
        if (result.segmentIndex < 0 || static_cast<size_t>(result.segmentIndex) >= segments.size())
            continue;
        const RaycastSegment& segment = segments[static_cast<size_t>(result.segmentIndex)];
        const ParticleCollisionPlane world{result.hit.normal, -Dot(result.hit.point, result.hit.normal)};
        const ParticleCollisionPlane plane = local ? MovePlane(state.worldToLocal, world) : world;
        ParticleCollisionHit& hit = hits[static_cast<size_t>(segment.userValue)];
        hit.normal = plane.normal;
        hit.distance = plane.distance;
        hit.colliderInstanceID = result.hit.colliderInstanceID;
        hit.bodyInstanceID = result.hit.bodyInstanceID;
        // The world plane is stored, not the converted one, since a local system may have moved by
        // the time it is read back.
        if (cached)
            cache.Store(segment.start, segment.end - segment.start, voxelSize, world, hit.colliderInstanceID,
                        hit.bodyInstanceID);
    }
    if (cached)
    {
        size_t cacheHits = 0;
        // The lookups run after the casts, so particles outside the window already profit from
        // surfaces stored a moment ago. The two ranges, before and after the window, leave the
        // fresh records untouched.
        LookupCachedHits(settings, state, ps, hits, first, start, dt, cacheHits);
        LookupCachedHits(settings, state, ps, hits, end, count, dt, cacheHits);
        cacheLookups = (start - first) + (count - end);
        const_cast<ParticleSystemRuntimeState&>(state).cacheHits += static_cast<int64_t>(cacheHits);
    }
}

void CollisionModule::Update(ParticleSystem& system, ParticleSystemParticles& ps, size_t first, float dt)
{
    const size_t count = ps.GetCount();
    if (first >= count)
        return;
    const ParticleSystemSettings& settings = system.GetSettings();
    ParticleSystemRuntimeState& state = system.GetState();
    // Must precede Respond: both Bounce and the sort below read this switch from the particles.
    ps.SetCollisionEventsEnabled(collisionMessages);
    const ParticleCollisionStep step = {1.0f - bounce, energyLossOnCollision, minKillSpeed * minKillSpeed,
                                        particleRadius, 1.0f - dampen};

    // Kept per thread, so its memory is reused between updates and threads do not share it. The
    // assign below wipes the records of whichever system used it last.
    static thread_local std::vector<ParticleCollisionHit> s_Hits;
    std::vector<ParticleCollisionHit>& hits = s_Hits;
    hits.assign(count, ParticleCollisionHit());

    size_t candidates = 0;
    if (type == 0)
        candidates = FindPlaneHits(hits.data(), state, ps, first, step.radius);
    else
    {
        const size_t cursor = static_cast<size_t>(std::max<int64_t>(state.rayCursor, 0));
        // The cursor goes on where the last window ended and returns to first once it leaves the
        // particle range. With 100 particles and a budget of 40 each time, windows are 0..40,
        // 40..80 and 80..100; the cursor is then 120, so the next starts at 0.
        const size_t windowStart = cursor < count && cursor >= first ? cursor : first;
        size_t raysCast = 0, cacheLookups = 0;
        FindWorldHits(hits.data(), settings, state, ps, first, windowStart, state.collisionBudgetThisStep, dt, raysCast,
                      cacheLookups);
        // Uses the budget as granted, so it has to come before the next line deducts the rays
        // cast.
        state.rayCursor = static_cast<int64_t>(windowStart) + state.collisionBudgetThisStep;
        state.collisionBudgetThisStep = std::max<int64_t>(state.collisionBudgetThisStep - raysCast, 0);
        state.raysCast += static_cast<int64_t>(raysCast);
        candidates = raysCast + cacheLookups;
    }
    if (candidates == 0)
        return;

    Respond(step, system, ps, hits.data(), first, dt);
    if (ps.GetCollisionEventsEnabled())
    {
        std::vector<ParticleCollisionEvent>& events = ps.collisionEvents[ps.currentCollisionEvents];
        // Brings events with the same body together; SendCollisionMessages compares just
        // neighbours to send one message per body.
        std::sort(events.begin(), events.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
            return a.otherInstanceID < b.otherInstanceID;
        });
    }
}

// Gives each particle at most one plane: the first in list order whose surface is within radius,
// not the nearest. A particle behind a plane has a negative distance and so counts as touching.
size_t CollisionModule::FindPlaneHits(ParticleCollisionHit* hits, const ParticleSystemRuntimeState& state,
                                      const ParticleSystemParticles& ps, size_t first, float radius) const
{
    size_t found = 0;
    const size_t count = ps.GetCount();
    for (size_t i = first; i < count; ++i)
    {
        hits[i] = ParticleCollisionHit();
        for (const ParticleCollisionPlane& plane : state.collisionPlanes)
        {
            if (Dot(plane.normal, ps.position[i]) + plane.distance <= radius)
            {
                hits[i].normal = plane.normal;
                hits[i].distance = plane.distance;
                // Collider 0 marks a contact with a plane; Bounce records no collision event for
                // it.
                hits[i].colliderInstanceID = 0;
                hits[i].bodyInstanceID = 0;
                ++found;
                break;
            }
        }
    }
    return found;
}

void CollisionModule::Respond(const ParticleCollisionStep& step, ParticleSystem& system, ParticleSystemParticles& ps,
                              ParticleCollisionHit* hits, size_t first, float dt) const
{
    size_t count = ps.GetCount();
    for (size_t i = first; i < count;)
    {
        const ParticleCollisionHit& hit = hits[i];
        if (!hit.HasHit())
        {
            ++i;
            continue;
        }
        const Vector3f p = ps.position[i];
        const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
        const Vector3f n = hit.normal;
        Vector3f h;
        if (type == 0)
        {
            const float s = Dot(n, p) + hit.distance;
            const float k = Dot(n, v);
            if (s > step.radius || k == 0.0f)
            {
                ++i;
                continue;
            }
            // Slides along the velocity to where the centre is exactly radius from the plane. With
            // radius 0.5, height s 0.2 and k -2, the factor is -0.15, which moves the point up 0.3
            // to height 0.5. k of 0 was ruled out above, as it would divide by zero.
            h = p + v * (-(s - step.radius) / k);
        }
        else
        {
            const Vector3f m = v * dt;
            const float k = Dot(n, m);
            // A remembered plane counts just for motion against its normal. An exact hit came from
            // a ray over this very motion, so either direction is accepted; motion parallel to the
            // plane has no crossing to solve for.
            if ((k >= 0.0f && !hit.exact) || k == 0.0f)
            {
                ++i;
                continue;
            }
            // t is the fraction of the step at which the plane is crossed. From height 0.75 to
            // -0.25 over a plane at 0, k is -1 and t is 0.75. Outside 0..1 a remembered plane was
            // not reached in this step.
            const float t = -(hit.distance + Dot(n, p - m)) / k;
            if (!hit.exact && (t < 0.0f || t > 1.0f))
            {
                ++i;
                continue;
            }
            // The small push along the normal keeps the contact point just off the surface, so
            // that rounding does not leave it behind.
            h = p - m + m * t + n * 1e-5f;
        }

        Bounce(system, ps, i, step, v, ParticleCollisionContact{h, n, hit.colliderInstanceID, hit.bodyInstanceID});
        if (ps.lifetime[i] < 0.0f || step.minKillSpeedSqr > SqrMagnitude(ps.velocity[i] + ps.animatedVelocity[i]))
        {
            // The last particle's hit has to follow it into the freed slot. The index is not
            // advanced, so the particle now at i gets its own response, and the shrunken count is
            // applied by Resize after the loop.
            hits[i] = hits[count - 1];
            system.KillParticle(ps, i, count);
            continue;
        }
        ++i;
    }
    ps.Resize(count);
}

void CollisionModule::Bounce(ParticleSystem& system, ParticleSystemParticles& ps, size_t i,
                             const ParticleCollisionStep& step, const Vector3f& v,
                             const ParticleCollisionContact& contact) const
{
    const Vector3f& h = contact.point;
    const Vector3f& n = contact.normal;
    // The stretch travelled past the contact is rebounded as well, so the particle ends the step
    // on its new path rather than at the contact.
    ps.position[i] = h + Rebound(ps.position[i] - h, n, step);
    // The total velocity is what rebounds. animatedVelocity is kept apart and added again wherever
    // the total is needed, so it is taken off here.
    ps.velocity[i] = Rebound(v, n, step) - ps.animatedVelocity[i];
    system.TriggerSubEmitters(ps, 1, i);
    ps.lifetime[i] -= step.energyLoss * ps.startLifetime[i];
    if (ps.GetCollisionEventsEnabled() && contact.colliderInstanceID != 0)
    {
        const ParticleSystemRuntimeState& state = system.GetState();
        const bool local = SimulatesLocally(system.GetSettings());
        ParticleCollisionEvent event;
        event.intersection = local ? CollidePoint(state.localToWorld, h) : h;
        event.normal = local ? CollideVector(state.localToWorld, n) : n;
        event.velocity = local ? CollideVector(state.localToWorld, v) : v;
        event.colliderInstanceID = contact.colliderInstanceID;
        event.otherInstanceID = contact.bodyInstanceID;
        ps.collisionEvents[ps.currentCollisionEvents].push_back(event);
    }
}

bool ParticleSystem::TakesPartInRaycasts()
{
    // The countdown is read as it stands before DistributeRaycastBudget steps it at the end of its
    // pass.
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActive() && m_CollisionModule->enabled &&
           m_CollisionModule->type == 1 && m_CollisionFrameCountdown == 0;
}

void ParticleSystem::DistributeRaycastBudget()
{
    QualitySettings* quality = GetQualitySettings();
    DistributeRaycastBudget(quality != nullptr ? quality->GetCurrent().particleRaycastBudget : QualitySetting().particleRaycastBudget);
}

// Splits the budget over systems that cache their hits, while systems of quality 0 or less get a
// ray for each particle outside it. With budget 100 and 10, 50 and 200 particles, the share is 33:
// the first pass grants 10, 33 and 33, and the remaining 24 go in list order, 17 to the second and
// 7 to the third, ending at 10, 50 and 40.
void ParticleSystem::DistributeRaycastBudget(int budget)
{
    const size_t listed = GetUpdateListSize();
    std::vector<ParticleSystem*> sharing;
    for (size_t i = 0; i < listed; ++i)
    {
        ParticleSystem* system = GetListedSystem(i);
        const int32_t quality = system->m_CollisionModule->quality;
        if (quality != system->m_CollisionQualitySeen)
        {
            system->m_CollisionQualitySeen = quality;
            // At quality 2 the countdown runs 4, 3, 2, 1, 0 and the system takes part at 0, so it
            // gets rays in one pass of five. In the others its budget is 0 and it lives off the
            // cache. Other qualities take part in every pass.
            system->m_CollisionFrameInterval = system->m_CollisionFrameCountdown = quality == 2 ? 4 : 0;
        }
        system->m_CollisionBudget = 0;
        if (system->TakesPartInRaycasts())
        {
            if (quality <= 0)
                system->m_CollisionBudget = static_cast<int32_t>(std::min<size_t>(system->GetParticleCount(), INT32_MAX));
            else
                sharing.push_back(system);
        }
    }
    if (!sharing.empty())
    {
        // The list is not empty here, so the division is sound; a negative budget yields a share
        // of 0.
        const int64_t share = std::max<int64_t>(budget / static_cast<int64_t>(sharing.size()), 0);
        int64_t remaining = budget;
        for (ParticleSystem* system : sharing)
        {
            system->m_CollisionBudget =
                static_cast<int32_t>(std::min<int64_t>(share, static_cast<int64_t>(system->GetParticleCount())));
            remaining = std::max<int64_t>(remaining - system->m_CollisionBudget, 0);
        }
        for (ParticleSystem* system : sharing)
        {
            const int64_t extra =
                std::min<int64_t>(static_cast<int64_t>(system->GetParticleCount()) - system->m_CollisionBudget, remaining);
            system->m_CollisionBudget += static_cast<int32_t>(extra);
            remaining -= extra;
        }
    }
    for (size_t i = 0; i < listed; ++i)
    {
        ParticleSystem* system = GetListedSystem(i);
        if (system->m_CollisionFrameCountdown != 0)
            --system->m_CollisionFrameCountdown;
        else
            system->m_CollisionFrameCountdown = system->m_CollisionFrameInterval;
        system->m_State.raysGranted = system->m_CollisionBudget;
        system->m_State.raysCast = 0;
        system->m_State.cacheHits = 0;
    }
}

void ParticleSystem::SendCollisionMessages()
{
    GameObject* own = GetGameObject();
    if (own == nullptr)
        return;
    const int32_t ownID = own->GetInstanceID();
    // Copied first: a receiver may change this system while the messages go out.
    const std::vector<ParticleCollisionEvent> events = m_Particles.collisionEvents[1 - m_Particles.currentCollisionEvents];
    bool sent = false;
    int32_t lastBody = 0;
    for (const ParticleCollisionEvent& event : events)
    {
        // Relies on the sorted order: bodies 7, 7, 9 lead to one exchange for 7 and one for 9. The
        // sent flag keeps the initial 0 in lastBody from matching a real ID.
        if (sent && event.otherInstanceID == lastBody)
            continue;
        GameObject* other = GameObjectOfLiveObject(event.otherInstanceID);
        if (other == nullptr)
            continue;
        sent = true;
        lastBody = event.otherInstanceID;
        // Taken from the game object, as the event's ID may be that of a component.
        const int32_t otherID = other->GetInstanceID();
        if (auto* self = dynamic_cast<GameObject*>(FindObjectByInstanceId(ownID)))
            SendParticleCollision(*self, *other);
        // The first message may have destroyed either object, so both are looked up again by ID
        // instead of using the old pointers.
        GameObject* target = dynamic_cast<GameObject*>(FindObjectByInstanceId(otherID));
        GameObject* self = dynamic_cast<GameObject*>(FindObjectByInstanceId(ownID));
        if (target != nullptr && self != nullptr)
            SendParticleCollision(*target, *self);
        ++m_State.messagesSent;
    }
}
