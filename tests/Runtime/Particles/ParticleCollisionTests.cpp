// Collision of particles: planes and the contact response, world ray casts with the frame's
// budget, the surface cache and the collision messages; sub-emitters; the simulation window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/AddComponent.h"
#include "base/Logging.h"
#include "tests/Runtime/Particles/ParticleTestSupport.h"

using ParticleTests::ParticleSceneTest;

namespace ParticleCollisionTests
{
class ParticleCollisionTest : public ParticleSceneTest
{
protected:
    // A quiet system holding the given particles (position, velocity), long-lived.
    ParticleSystem* Holding(const std::vector<std::pair<Vector3f, Vector3f>>& particles, const char* name = "Particles")
    {
        // The particles are written straight into the buffer instead of being emitted, so a test
        // knows their number, order and values exactly. The lifetime of 4 out of 5 lets them
        // outlast the short steps used here, and a lifetime that changes points to the collision
        // response.
        ParticleSystem* system = MakeSystem(name);
        Quiet(*system);
        ParticleSystemParticles& ps = system->GetParticles();
        ps.Resize(particles.size());
        for (size_t i = 0; i < particles.size(); ++i)
        {
            ps.position[i] = particles[i].first;
            ps.velocity[i] = particles[i].second;
            ps.animatedVelocity[i] = Vector3f(0, 0, 0);
            ps.lifetime[i] = 4.0f;
            ps.startLifetime[i] = 5.0f;
        }
        return system;
    }
    // The plane passes through the transform's position and faces along its local +y, so the
    // default rotation gives a floor that pushes particles up.
    Transform* PlaneAt(const Vector3f& position, const Quaternionf& rotation = Quaternionf(0, 0, 0, 1))
    {
        GameObject* holder = Track(CreateGameObject("Plane", "Transform", nullptr));
        auto* transform = dynamic_cast<Transform*>(holder->GetTransform());
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        return transform;
    }
    BoxCollider* Crate(const Vector3f& position)
    {
        GameObject* holder = Track(CreateGameObject("Crate", "Transform", nullptr));
        dynamic_cast<Transform*>(holder->GetTransform())->SetPosition(position);
        std::string error;
        return dynamic_cast<BoxCollider*>(AddComponentToGameObject(*holder, BoxCollider::kClassId, nullptr, &error));
    }
    // The planes have to be prepared before the update, because the module's transform references
    // are resolved into the state's plane list there and a change to them would otherwise not
    // reach the response.
    static void Collide(ParticleSystem& system, float dt)
    {
        CollisionModule& module = system.GetCollisionModule();
        module.PreparePlanes(system.GetSettings(), system.GetState());
        module.Update(system, system.GetParticles(), 0, dt);
    }
};

TEST_F(ParticleCollisionTest, ContactResponseOnPlanes)
{
    struct Case
    {
        const char* name;
        bool turned;
        float bounce, dampen, energyLoss, minKillSpeed;
        Vector3f position, velocity;
        size_t survivors;
        Vector3f expectPosition, expectVelocity;
    };
    // The contact lies one particle radius, 0.01, in front of the plane. In the mirrored case y =
    // -0.1 is 0.11 behind the contact and ends 0.11 in front of it, at 0.12; from -5 the same sum
    // gives 5.02. With bounce 0 the particle stays on the contact at 0.01 and keeps its sideways
    // speed. In the last case a speed of 3 is damped to 1.5, which is below the kill speed of 2.
    const Case cases[] = {
        {"mirrored", false, 1, 0, 0, 0, {0, -0.1f, 0}, {0, -1, 0}, 1, {0, 0.12f, 0}, {0, 1, 0}},
        {"turned over: stays below", true, 1, 0, 0, 0, {0, 0.1f, 0}, {0, 1, 0}, 1, {0, -0.12f, 0}, {0, -1, 0}},
        {"at rest", false, 1, 0, 0, 0, {0, 0.005f, 0}, {0, 0, 0}, 1, {0, 0.005f, 0}, {0, 0, 0}},
        {"slides with bounce 0", false, 0, 0, 0, 0, {0, -0.1f, 0}, {1, -1, 0}, 1, {0, 0.01f, 0}, {1, 0, 0}},
        {"crossed in one step", false, 1, 0, 0, 0, {0, -5, 0}, {0, -1, 0}, 1, {0, 5.02f, 0}, {0, 1, 0}},
        {"energy loss 1 kills", false, 1, 0, 1, 0, {0, -0.1f, 0}, {0, -1, 0}, 0, {}, {}},
        {"too slow after dampen", false, 1, 0.5f, 0, 2, {0, -0.1f, 0}, {0, -3, 0}, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = Holding({{c.position, c.velocity}});
        system->GetSettings().moveWithTransform = false;
        CollisionModule& module = system->GetCollisionModule();
        module.enabled = true;
        module.bounce = c.bounce;
        module.dampen = c.dampen;
        module.energyLossOnCollision = c.energyLoss;
        module.minKillSpeed = c.minKillSpeed;
        module.collisionMessages = true;
        // Half a turn about x points the plane's normal down, so the allowed side is below it.
        module.planes[1] = PlaneAt(Vector3f(0, 0, 0), c.turned ? Quaternionf::FromEulerRad(Vector3f(3.14159265f, 0, 0))
                                                              : Quaternionf(0, 0, 0, 1));
        Collide(*system, 0.02f);
        EXPECT_EQ(system->GetState().collisionPlanes.size(), 1u) << "the empty first reference is skipped";
        ParticleSystemParticles& ps = system->GetParticles();
        ASSERT_EQ(ps.GetCount(), c.survivors);
        EXPECT_TRUE(ps.collisionEvents[0].empty() && ps.collisionEvents[1].empty()) << "planes send no events";
        // A killed particle leaves the buffer empty, so there is no element 0 to compare.
        if (c.survivors == 0)
            continue;
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(ps.position[0][axis], c.expectPosition[axis], 1e-4f) << axis;
            EXPECT_NEAR(ps.velocity[0][axis], c.expectVelocity[axis], 1e-4f) << axis;
        }
    }
}

// The rebound is rounded as reflect, damp, then take off the unbounced share of the normal
// part; the algebraically equal split into tangential and normal parts rounds otherwise.
TEST_F(ParticleCollisionTest, BounceRoundsAsReflectDampThenTakeOffTheNormalShare)
{
    // With bounce 1 the last term vanishes and the result is a damped mirror image. With bounce 0
    // it removes the whole normal part: q = (1, -1, 0) on n = (0, 1, 0) reflects to (1, 1, 0) and,
    // undamped, ends as (1, 0, 0).
    const auto reflectDampTakeOff = [](const Vector3f& q, const Vector3f& n, float bounce, float dampen) {
        const Vector3f reflected = q - n * (2.0f * Dot(q, n));
        const Vector3f damped = reflected * (1.0f - dampen);
        return damped - n * Dot(damped, n) * (1.0f - bounce);
    };
    // This is the same formula rearranged. It serves just to show that the chosen inputs can tell
    // the two orders of rounding apart.
    const auto splitParts = [](const Vector3f& q, const Vector3f& n, float bounce, float dampen) {
        const Vector3f qn = n * Dot(q, n);
        return ((q - qn) - qn * bounce) * (1.0f - dampen);
    };
    struct Case
    {
        Vector3f offset, velocity;
        float bounce, dampen;
    };
    const Case cases[] = {
        {{1.0f, -3.0f, 0.5f}, {0.3f, -0.7f, 0.2f}, 0.7f, 0.3f},
        {{0.3f, -0.7f, 0.2f}, {2.5f, -1.25f, -0.75f}, 0.7f, 0.3f},
        {{2.5f, -1.25f, -0.75f}, {1.0f, -3.0f, 0.5f}, 0.7f, 0.3f},
    };
    // The normal is divided by its measured length because 0.6 and 0.8 have no exact float form,
    // so their length need not come out as exactly one.
    const Vector3f n = Vector3f(0.6f, 0.8f, 0.0f) * (1.0f / Magnitude(Vector3f(0.6f, 0.8f, 0.0f)));
    // A contact at the origin keeps the additions below exact, so the rounding under test comes
    // from the bounce formula alone.
    const Vector3f h(0.0f, 0.0f, 0.0f);
    for (const Case& c : cases)
    {
        ParticleSystem* system = Holding({{h + c.offset, c.velocity}});
        CollisionModule& module = system->GetCollisionModule();
        // The step carries complements, 1 - bounce first and 1 - dampen last, which are the
        // factors the formula multiplies by.
        const ParticleCollisionStep step = {1.0f - c.bounce, 0.0f, 0.0f, 0.01f, 1.0f - c.dampen};
        ParticleSystemParticles& ps = system->GetParticles();
        module.Bounce(*system, ps, 0, step, c.velocity, ParticleCollisionContact{h, n, 0, 0});
        const Vector3f position = h + reflectDampTakeOff(c.offset, n, c.bounce, c.dampen);
        const Vector3f velocity = reflectDampTakeOff(c.velocity, n, c.bounce, c.dampen);
        // If both orders gave the same bits, the exact comparison below would pass for either of
        // them and prove nothing, so such a case stops the test.
        ASSERT_NE(velocity, splitParts(c.velocity, n, c.bounce, c.dampen)) << "a case where the orders round apart";
        for (int axis = 0; axis < 3; ++axis)
        {
            // The comparison is exact on purpose: a tolerance would hide the difference in
            // rounding that this test exists to catch.
            EXPECT_EQ(ps.position[0][axis], position[axis]) << axis;
            EXPECT_EQ(ps.velocity[0][axis], velocity[axis]) << axis;
        }
        EXPECT_EQ(ps.lifetime[0], 4.0f);
    }
}

TEST_F(ParticleCollisionTest, StoredValuesAreClamped)
{
    CollisionModule module;
    module.bounce = 3.0f;
    module.particleRadius = 0.0f;
    module.dampen = -1.0f;
    module.energyLossOnCollision = 4.0f;
    // Direct assignment to the fields does not limit them; the values come into range in this
    // call. Bounce goes from 3 to 2, the radius from 0 up to 0.01, dampen from -1 to 0 and the
    // energy loss from 4 to 1.
    module.CheckConsistency();
    EXPECT_EQ(module.bounce, 2.0f);
    EXPECT_EQ(module.particleRadius, 0.01f);
    EXPECT_EQ(module.dampen, 0.0f);
    EXPECT_EQ(module.energyLossOnCollision, 1.0f);
}

TEST_F(ParticleCollisionTest, TheFrameBudgetIsShared)
{
    // The particle counts are what matters here, as they set how many rays a system could use.
    ParticleSystem* big = Holding(std::vector<std::pair<Vector3f, Vector3f>>(100));
    ParticleSystem* small = Holding(std::vector<std::pair<Vector3f, Vector3f>>(10));
    ParticleSystem* every = Holding(std::vector<std::pair<Vector3f, Vector3f>>(70));
    for (ParticleSystem* system : {big, small, every})
    {
        system->GetCollisionModule().enabled = true;
        system->GetCollisionModule().type = 1;
        system->GetCollisionModule().quality = system == every ? 0 : 1;
    }
    // An equal split of 50 between the two limited systems would be 25 each. The small one has
    // just 10 particles, so its unused 15 go to the big one, which gets 40. The 70 rays of the
    // quality 0 system are not taken out of the 50.
    ParticleSystem::DistributeRaycastBudget(50);
    EXPECT_EQ(big->GetCollisionBudget(), 40);
    EXPECT_EQ(small->GetCollisionBudget(), 10);
    EXPECT_EQ(every->GetCollisionBudget(), 70) << "quality 0 ignores the budget";

    // Quality 2 takes part in one frame of five.
    small->GetCollisionModule().enabled = false;
    // With the other two disabled nothing competes for the rays, so a frame without budget can
    // come from the quality setting alone.
    every->GetCollisionModule().enabled = false;
    big->GetCollisionModule().quality = 2;
    std::vector<int> frames;
    // Fifteen frames cover three full periods, which shows that the rhythm repeats and is not a
    // single delayed start.
    for (int frame = 1; frame <= 15; ++frame)
    {
        ParticleSystem::DistributeRaycastBudget(50);
        if (big->GetCollisionBudget() > 0)
            frames.push_back(frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{5, 10, 15}));
}

// Hands back nothing; keeps the segments of the last batch.
class SegmentRecorder : public IRaycast
{
public:
    // The segments are copied because the pointer belongs to the caller and need not stay valid
    // after the call. Returning 0 reports no hits, so the particles get no contact from this
    // batch.
    int BatchRaycast(const RaycastSegment* segments, size_t count, std::vector<BatchRaycastHit>&, uint32_t,
                     bool staticOnly) override
    {
        last.assign(segments, segments + count);
        lastStaticOnly = staticOnly;
        return 0;
    }
    std::vector<RaycastSegment> last;
    // This starts as true so that finding it false later proves that the batch call ran and passed
    // false.
    bool lastStaticOnly = true;
};

TEST_F(ParticleCollisionTest, EveryParticleOfTheWindowCastsItsRayAlsoAtRest)
{
    SegmentRecorder recorder;
    // The interface is global, so the previous one is kept and put back for the tests that follow.
    IRaycast* saved = GetRaycastInterface();
    SetRaycastInterface(&recorder);
    ParticleSystem* system = Holding({{Vector3f(1, 2, 3), Vector3f(0, 0, 0)}, {Vector3f(4, 5, 6), Vector3f(0, 10, 0)}});
    CollisionModule& module = system->GetCollisionModule();
    module.enabled = true;
    module.type = 1;
    module.quality = 0;
    Collide(*system, 0.1f);
    // This has to happen before the first ASSERT. A failing ASSERT leaves the function at once,
    // and the global pointer would then refer to a recorder that no longer exists.
    SetRaycastInterface(saved);
    ASSERT_EQ(recorder.last.size(), 2u);
    EXPECT_FALSE(recorder.lastStaticOnly);
    EXPECT_EQ(recorder.last[0].start, Vector3f(1, 2, 3));
    EXPECT_EQ(recorder.last[0].end, Vector3f(1, 2, 3)) << "a particle at rest casts a ray of length zero";
    // The user value carries the particle's index, which links a result back to its particle.
    EXPECT_EQ(recorder.last[1].userValue, 1);
    // The ray covers the step just made: it starts at position minus velocity times dt, 5 - 10 *
    // 0.1 = 4, and ends at the present position.
    EXPECT_EQ(recorder.last[1].start, Vector3f(4, 4, 6));
    EXPECT_EQ(recorder.last[1].end, Vector3f(4, 5, 6));
}

TEST_F(ParticleCollisionTest, RayWindowsRotateOverTheParticles)
{
    std::vector<std::pair<Vector3f, Vector3f>> particles(25, {Vector3f(50, 50, 50), Vector3f(0, 1, 0)});
    ParticleSystem* system = Holding(particles);
    CollisionModule& module = system->GetCollisionModule();
    module.enabled = true;
    module.type = 1;
    module.quality = 1;
    std::vector<int64_t> starts;
    for (int frame = 0; frame < 4; ++frame)
    {
        ParticleSystemRuntimeState& state = system->GetState();
        const int64_t cursor = state.rayCursor;
        starts.push_back(cursor < 25 ? cursor : 0);
        // The update lowers the budget by the rays it casts, so it is set again before each step.
        state.collisionBudgetThisStep = 10;
        Collide(*system, 0.02f);
        // The cursor advances by the whole budget even when fewer particles remain. From 20 it
        // goes to 30 although five rays were cast; 30 is past the 25 particles, so the next window
        // begins at 0.
        EXPECT_EQ(state.rayCursor, starts.back() + 10);
        // Without ray casts nothing is taken from the budget, while the cursor still moves, so
        // this check depends on the interface being present.
        if (GetRaycastInterface() != nullptr)
        {
            EXPECT_EQ(state.collisionBudgetThisStep, 10 - (std::min<int64_t>(25, starts.back() + 10) - starts.back()))
                << "lowered by the rays cast";
        }
    }
    EXPECT_EQ(starts, (std::vector<int64_t>{0, 10, 20, 0}));
}

TEST_F(ParticleCollisionTest, ParticlesThrownAtABoxBounceAndReportOneMessagePerBody)
{
    ASSERT_NE(GetRaycastInterface(), nullptr) << "world collision needs the physics module's ray casts";
    BoxCollider* crate = Crate(Vector3f(0, 0, 3)); // its near face is z = 2.5
    ASSERT_NE(crate, nullptr);
    // The particles have already moved: at speed 10 a step of 0.02 covers 0.2, from z = 2.4 to
    // 2.6, through the face at 2.5. Mirroring the 0.1 beyond the face brings them back to 2.4.
    // Their x runs from -0.4 to 0.36, well within the face.
    std::vector<std::pair<Vector3f, Vector3f>> particles;
    for (int i = 0; i < 20; ++i)
        particles.push_back({Vector3f(-0.4f + 0.04f * i, 0, 2.6f), Vector3f(0, 0, 10)});
    particles.push_back({Vector3f(0, 0, 1), Vector3f(0, 0, 0)}); // still: no ray, no response
    ParticleSystem* system = Holding(particles);
    system->GetSettings().moveWithTransform = false;
    CollisionModule& module = system->GetCollisionModule();
    module.enabled = true;
    module.type = 1;
    module.quality = 0;
    module.collisionMessages = true;
    Collide(*system, 0.02f);

    ParticleSystemParticles& ps = system->GetParticles();
    ASSERT_EQ(ps.GetCount(), 21u);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_NEAR(ps.position[i].z, 2.4f, 1e-3f) << i;
        EXPECT_NEAR(ps.velocity[i].z, -10.0f, 1e-3f) << i;
    }
    EXPECT_EQ(ps.position[20].z, 1.0f);
    // This index names the list that the collision step writes to.
    const std::vector<ParticleCollisionEvent>& events = ps.collisionEvents[ps.currentCollisionEvents];
    ASSERT_EQ(events.size(), 20u);
    for (const ParticleCollisionEvent& event : events)
    {
        EXPECT_NEAR(event.intersection.z, 2.5f, 1e-3f);
        EXPECT_NEAR(event.normal.z, -1.0f, 1e-4f);
        // The event holds the velocity from before the bounce, +10, although the particle itself
        // already moves at -10.
        EXPECT_NEAR(event.velocity.z, 10.0f, 1e-4f);
        EXPECT_EQ(event.colliderInstanceID, crate->GetInstanceID());
        // The crate has a collider and no separate body, so both ids are those of the collider.
        EXPECT_EQ(event.otherInstanceID, crate->GetInstanceID());
    }

    // The frame's end flips the lists and sends one message each way for the body.
    ps.currentCollisionEvents = 1 - ps.currentCollisionEvents;
    // Sending reads the list that is not current. The flip has to come first so that the twenty
    // new events are on the sending side, and the list now current is emptied for the next step.
    ps.collisionEvents[ps.currentCollisionEvents].clear();
    system->SendCollisionMessages();
    EXPECT_EQ(system->GetState().messagesSent, 1);

    module.collisionMessages = false;
    Collide(*system, 0.02f);
    // The earlier events were still in one of the lists, so a step with messages turned off must
    // clear both and not merely stop adding.
    EXPECT_TRUE(ps.collisionEvents[0].empty() && ps.collisionEvents[1].empty());
}

TEST_F(ParticleCollisionTest, CachedSurfacesStayInWorldSpaceForAMovingLocalSystem)
{
    ParticleSystem* system = Holding({{Vector3f(0, 0, 0.1f), Vector3f(0, 0, 10)}});
    CollisionModule& module = system->GetCollisionModule();
    // The voxel size is part of the cache key, so it has to equal the 0.5 given to Store below or
    // the lookup would not find the surface.
    module.voxelSize = 0.5f;
    // A wall at world z = 3 facing -z, found by a ray that started at (0, 0, 2.9).
    module.cache.Store(Vector3f(0, 0, 2.9f), Vector3f(0, 0, 1), 0.5f, ParticleCollisionPlane{{0, 0, -1}, 3.0f}, 7, 7);
    ParticleSystemRuntimeState& state = system->GetState();
    // The system has moved to z = 2.8 (simulating locally): the particle is at world z = 2.9.
    state.localToWorld.SetTR(Vector3f(0, 0, 2.8f), Quaternionf(0, 0, 0, 1));
    // The two matrices have to be inverses of one another: the lookup needs the world position to
    // find the entry and then has to bring the plane back into local space.
    state.worldToLocal.SetTR(Vector3f(0, 0, -2.8f), Quaternionf(0, 0, 0, 1));
    ParticleCollisionHit hits[1];
    size_t found = 0;
    // The particle's local z of 0.1 would lead to a different cell than the stored start at 2.9,
    // so the entry is found just when the key is built in world space. The plane's offset then
    // becomes 3 - 2.8 = 0.2.
    module.LookupCachedHits(system->GetSettings(), state, system->GetParticles(), hits, 0, 1, 0.02f, found);
    ASSERT_EQ(found, 1u);
    EXPECT_NEAR(hits[0].normal.z, -1.0f, 1e-6f);
    EXPECT_NEAR(hits[0].distance, 0.2f, 1e-5f) << "the wall is 0.2 ahead in the system's space";

    CollisionVoxelCache cache;
    // The starts are one unit apart with cells of 0.5, so every Store makes a new entry and the
    // loop fills the cache exactly.
    for (int i = 0; i < CollisionVoxelCache::kMaxSurfaces; ++i)
        cache.Store(Vector3f(static_cast<float>(i), 0, 0), Vector3f(1, 0, 0), 0.5f, ParticleCollisionPlane(), 1, 1);
    EXPECT_EQ(cache.size(), static_cast<size_t>(CollisionVoxelCache::kMaxSurfaces));
    // The start at x = -5 is not among those stored, so it needs a new entry. The full cache is
    // emptied first, which leaves this one surface.
    cache.Store(Vector3f(-5, 0, 0), Vector3f(1, 0, 0), 0.5f, ParticleCollisionPlane(), 1, 1);
    EXPECT_EQ(cache.size(), 1u) << "a full cache starts over";
}

TEST(ParticleVoxelKeyTest, KeysMatchAnIndependentMurmurHash)
{
    struct Ray
    {
        Vector3f start, direction;
        float voxelSize;
    };
    // The direction's largest component by magnitude, together with its sign, picks the class that
    // goes into the key. The rays cover different classes, negative coordinates, negative zero and
    // ties between components.
    const Ray rays[] = {
        {{0.3f, -2.1f, 5.7f}, {0, -1, 0.2f}, 0.5f},   // falling: class 3
        {{-7.25f, 0.9f, 1.4f}, {-3, 1, 2}, 0.25f},     // -x: class 1
        {{100.0f, 3.99f, -0.01f}, {0, 0, 1}, 1.0f},    // +z, y just below a tall cell's top
        {{-0.0f, 0.0f, 0.0f}, {1, 1, 1}, 0.5f},        // a tie goes to x
        {{12.5f, -40.0f, 8.0f}, {0.1f, 2, -2}, 2.0f},  // a tie of y and z goes to y
    };
    std::ostringstream arguments;
    arguments << "tests/Runtime/Particles/fixtures/voxel_key_oracle.py";
    // Nine significant digits bring a float back unchanged from its text, so the script computes
    // with the same values. Fewer could move a coordinate such as 3.99 or -0.01 into a
    // neighbouring cell.
    arguments.precision(9);
    for (const Ray& ray : rays)
        arguments << ' ' << ray.start.x << ' ' << ray.start.y << ' ' << ray.start.z << ' ' << ray.direction.x << ' '
                  << ray.direction.y << ' ' << ray.direction.z << ' ' << ray.voxelSize;
    std::string problem;
    const std::vector<std::string> lines = ParticleTests::RunPython(arguments.str(), false, problem);
    ASSERT_EQ(problem, "") << "the keys are checked against python3-murmurhash";
    // The script has to print one line per ray; the loop below indexes the lines by ray and would
    // otherwise run past their end.
    ASSERT_EQ(lines.size(), std::size(rays));
    for (size_t i = 0; i < std::size(rays); ++i)
    {
        char text[32];
        // The key is padded to sixteen digits so that leading zeros match the script's text, and
        // the cast gives the argument the type that the format expects.
        std::snprintf(text, sizeof(text), "%016llx",
                      static_cast<unsigned long long>(
                          CollisionPlaneCache::ComputeKey(rays[i].start, rays[i].direction, rays[i].voxelSize)));
        EXPECT_EQ(lines[i], text) << i;
    }
}

TEST_F(ParticleCollisionTest, SubEmittersResolveInOrderAndThePendingListIsBounded)
{
    ParticleSystem* parent = Holding({{Vector3f(0, 0, 0), Vector3f(0, 1, 0)}});
    ParticleSystem* sub = MakeSystem("Sub");
    sub->GetEmissionModule().data.burstCount = 1;
    sub->GetEmissionModule().data.burstTime[0] = 0.0f;
    sub->GetEmissionModule().data.burstParticleCount[0] = 3;
    SubModule& module = parent->GetSubModule();
    module.enabled = true;
    // The second birth slot is filled and the first left empty, so the result has to be packed:
    // the sub-emitter appears at found[0].
    module.subEmitterBirth1 = sub;
    module.subEmitterDeath = PPtr<ParticleSystem>(); // empty
    module.subEmitterDeath1.SetInstanceID(987654321); // neither alive nor loadable
    ParticleSystem* found[2];
    ASSERT_EQ(module.GetSubEmitters(0, found), 1);
    EXPECT_EQ(found[0], sub);
    // Kind 2 is the death slots. One reference is empty and the other cannot be resolved, so
    // neither is counted.
    EXPECT_EQ(module.CountSubEmitters(2), 0);

    ParticleSystemRuntimeState& state = parent->GetState();
    // During the frame update a trigger is queued in the pending list instead of emitting at once.
    state.inFrameUpdate = true;
    // This resolves the sub-emitters into the state, which the trigger below reads, and sizes the
    // accumulators to one for the single birth sub-emitter.
    parent->PrepareUpdate(false, 0.02f);
    EXPECT_EQ(parent->GetParticles().GetAccumulatorCount(), 1);
    EXPECT_TRUE(sub->GetState().isSubEmitter);
    state.pendingCapacity = 2;
    for (int i = 0; i < 5; ++i)
    {
        // A new emission state for each trigger lets the burst at time 0 fire anew every time.
        ParticleSystemEmissionState emission;
        parent->TriggerSubEmitter(emission, state.subEmitters[0][0], parent->GetParticles(), 0, 0, 0, 0.0f, 0.02f, 5.0f);
    }
    EXPECT_EQ(state.pendingSubEmissions.size(), 2u) << "the rest is dropped";
    // Of the five triggers two were kept, and each emits the burst of three, which makes the six
    // particles checked next.
    parent->EndUpdate();
    EXPECT_EQ(sub->GetParticleCount(), 6u) << "the flush emits into the sub-emitter";
}

TEST_F(ParticleCollisionTest, DeathOnContactFiresTheDeathSubEmitter)
{
    ParticleSystem* parent = Holding({{Vector3f(0, -0.1f, 0), Vector3f(0, -1, 0)}});
    parent->GetSettings().moveWithTransform = false;
    ParticleSystem* splash = MakeSystem("Splash");
    splash->GetEmissionModule().data.burstCount = 1;
    splash->GetEmissionModule().data.burstTime[0] = 0.0f;
    splash->GetEmissionModule().data.burstParticleCount[0] = 4;
    parent->GetSubModule().enabled = true;
    parent->GetSubModule().subEmitterDeath = splash;
    CollisionModule& module = parent->GetCollisionModule();
    module.enabled = true;
    // A full energy loss kills the particle at its first contact, and that death is what fires the
    // splash.
    module.energyLossOnCollision = 1.0f;
    module.planes[0] = PlaneAt(Vector3f(0, 0, 0));
    parent->GetState().inFrameUpdate = false;
    // No separate call prepares the planes here: this one resolves both the planes and the
    // sub-emitters, so it has to run before the module's update.
    parent->PrepareUpdate(true, 0.02f);
    module.Update(*parent, parent->GetParticles(), 0, 0.02f);
    EXPECT_EQ(parent->GetParticleCount(), 0u);
    EXPECT_EQ(splash->GetSecondaryParticles().GetCount(), 4u) << "outside the frame the splash goes straight in";
    // The height 0.12 is the mirrored position, 0.11 in front of the contact at 0.01. The wide
    // tolerance ties the splash to the neighbourhood of the contact, not to an exact point.
    EXPECT_NEAR(splash->GetSecondaryParticles().position[0].y, 0.12f, 1.0f) << "where the drop died";
}

TEST_F(ParticleCollisionTest, ASkippedSpanShorterThanOneStepStillCarriesOneStepOfEmission)
{
    // Prewarm with a lifetime below one fixed step: the skipped span (the lifetime) is longer
    // than 1e-4, so one step of emission is counted into the accumulator.
    ParticleSystem* system = MakeSystem();
    system->GetSettings().lengthInSec = 5.0f;
    system->GetSettings().looping = true;
    system->GetSettings().prewarm = true;
    // The lifetime below is derived from the fixed step itself, so it stays shorter than one step
    // whatever the step's length is.
    const float f = ParticleSystem::ComputeSubStep(true, 0.0f);
    system->GetInitialModule().startLifetime.scalar = 0.75f * f;
    system->GetInitialModule().startLifetime.BuildOptimizedCurves();
    system->GetEmissionModule().data.rate.scalar = 10.0f;
    system->GetEmissionModule().data.rate.BuildOptimizedCurves();
    float span = 0, start = 0;
    // The window calculation also emits for the skipped span, so the accumulator is read
    // afterwards. For a step of 0.02 the expected value is 1 - 10 * 0.02 + 0.0001 = 0.8001.
    ASSERT_TRUE(system->ComputeSimulationWindow(0.0f, span, start));
    // The step from the skipped start wraps the cycle end: f seconds at rate 10, counted backwards.
    EXPECT_NEAR(system->GetState().emission.accumulator, 1.0f - 10.0f * f + 1e-4f, 1e-4f);
}

TEST_F(ParticleCollisionTest, SimulationWindowPrewarmAndPrecision)
{
    ParticleSystem* system = MakeSystem();
    system->GetSettings().lengthInSec = 5.0f;
    system->GetSettings().looping = true;
    system->GetInitialModule().startLifetime.scalar = 2.0f;
    system->GetSettings().prewarm = true;
    float span = 0, start = 0;
    // The span equals the lifetime of 2, since anything emitted earlier would be dead by now, and
    // the start is 5 - 2 = 3 within the cycle.
    ASSERT_TRUE(system->ComputeSimulationWindow(0.0f, span, start));
    EXPECT_NEAR(span, 2.0f, 1e-5f);
    EXPECT_NEAR(start, 3.0f, 1e-4f) << "the last two seconds of a cycle";

    system->GetSettings().prewarm = false;
    system->GetInitialModule().startLifetime.scalar = 3.0f;
    // Of the 100 seconds just the last lifetime of 3 can still have living particles. The
    // tolerance allows for one fixed step of 0.02.
    ASSERT_TRUE(system->ComputeSimulationWindow(100.0f, span, start));
    EXPECT_NEAR(span, 3.0f, 0.021f) << "a culled minute and a half catches up by about three seconds";

    system->GetSettings().prewarm = true;
    // Floats near 1e7 are a whole unit apart, so a time of that size could not advance by a fixed
    // step of 0.02. The function reports failure instead of giving a window.
    system->GetInitialModule().startLifetime.scalar = 1e7f;
    EXPECT_FALSE(system->ComputeSimulationWindow(0.0f, span, start));

    // A usable lifetime has to be restored before playing, because the one above gives no window
    // to prewarm.
    system->GetInitialModule().startLifetime.scalar = 2.0f;
    system->Play(true);
    EXPECT_GT(system->GetParticleCount(), 0u) << "a prewarmed system is full at once";

    // Sub-emitter chains add up, and a chain back to a system on it ends.
    ParticleSystem* other = MakeSystem("Other");
    other->GetInitialModule().startLifetime.scalar = 1.5f;
    system->GetSubModule().subEmitterDeath = other;
    other->GetSubModule().subEmitterBirth = system;
    // The argument is the lifetime gathered so far, to which the death sub-emitter adds its own: 2
    // + 1.5 = 3.5. The other system points back to the first, so the walk has to stop there or it
    // would not end.
    EXPECT_FLOAT_EQ(system->GetMaxSubEmitterLifetime(2.0f), 3.5f);
}
TEST_F(ParticleCollisionTest, TheClosedFormMatchesSteppingAndDropsDeadBatches)
{
    std::vector<std::vector<float>> depths;
    for (bool closedForm : {false, true})
    {
        ParticleSystem* system = MakeSystem(closedForm ? "Closed" : "Stepped");
        // Without a shape the particles share one starting point, and z depends on speed and age
        // alone, which makes the two runs comparable.
        system->GetShapeModule().enabled = false;
        system->GetEmissionModule().data.rate.scalar = 10.0f;
        system->GetEmissionModule().data.rate.BuildOptimizedCurves();
        system->GetEmissionModule().data.burstCount = 0;
        system->GetInitialModule().startLifetime.scalar = 5.0f;
        system->GetInitialModule().startSpeed.scalar = 2.0f;
        system->GetInitialModule().gravityModifier = 0.0f;
        system->Update(system->GetParticles(), true, closedForm, 0, 3.0f);
        std::vector<float> z;
        for (size_t i = 0; i < system->GetParticleCount(); ++i)
            z.push_back(system->GetParticles().position[i].z);
        // The two ways of updating need not store the particles in the same order, so the depths
        // are compared by rank.
        std::sort(z.begin(), z.end());
        depths.push_back(z);
        // Batches are what the closed form computes from, so the stepped run must leave none
        // behind.
        EXPECT_EQ(system->GetState().batches.empty(), !closedForm);
    }
    ASSERT_EQ(depths[0].size(), depths[1].size());
    // Ten per second over three seconds gives about 30, and with a lifetime of 5 none has died.
    // The limit of 28 leaves room for the start and end of the span.
    ASSERT_GE(depths[0].size(), 28u);
    for (size_t i = 0; i < depths[0].size(); ++i)
        EXPECT_NEAR(depths[0][i], depths[1][i], 0.05f) << i;

    // Dead batches leave the list, each replaced by the last one, which is examined at once.
    ParticleSystem* system = MakeSystem("Batches");
    system->GetShapeModule().enabled = false;
    system->GetInitialModule().startLifetime.scalar = 2.0f;
    auto batch = [](float age, int32_t count) {
        ParticleEmissionBatch b;
        b.age = age;
        b.count = count;
        return b;
    };
    // The lifetime is 2, so ages 10 and 20 are dead. Batch 10 is replaced by the last one, age 1,
    // which is examined in the same place and kept; 0.5 is kept; 20 is last and simply goes. The
    // ages left are 1 and 0.5, with 1 + 2 = 3 particles.
    system->GetState().batches = {batch(10, 3), batch(0.5f, 2), batch(20, 4), batch(1, 1)};
    system->RebuildClosedForm();
    ASSERT_EQ(system->GetState().batches.size(), 2u);
    EXPECT_EQ(system->GetState().batches[0].age, 1.0f) << "the last batch moved into the dead one's place";
    EXPECT_EQ(system->GetState().batches[1].age, 0.5f);
    EXPECT_EQ(system->GetParticleCount(), 3u);
}

TEST_F(ParticleCollisionTest, ACulledSystemCatchesUpOverItsLastLifetime)
{
    ParticleSystem* system = MakeSystem();
    system->GetInitialModule().startLifetime.scalar = 3.0f;
    system->Simulate(100.0f);
    // Three seconds in steps of 0.02 are 150 steps, while the full hundred seconds would take
    // 5000. The two steps of tolerance allow for rounding at the ends of the window.
    EXPECT_NEAR(system->GetState().lastSteps, 150, 2) << "about three seconds of fixed steps, not a hundred";
    EXPECT_GT(system->GetParticleCount(), 0u);
}
} // namespace ParticleCollisionTests
