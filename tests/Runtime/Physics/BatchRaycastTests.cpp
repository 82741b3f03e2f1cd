// Segment batches of the raycast interface: nearest hits per segment, skipped segments,
// triggers, layer masks, the cap on colliders, and batches from job threads while the
// main thread casts and moves colliders.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"

namespace
{
class BatchRaycastTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Looking objects up by id instead of keeping pointers lets the cleanup skip one that is
        // already gone.
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediately(object);
    }
    // Places a box collider with its default size, one unit along z as the hit distances below
    // show, and no rigid body. The id is noted right after creation, so TearDown finds the object
    // even if a later step fails. The result is null if the component could not be added.
    BoxCollider* Crate(const Vector3f& position, uint32_t layer = 0)
    {
        GameObject* gameObject = CreateGameObject("Crate", "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        gameObject->SetLayer(layer);
        dynamic_cast<Transform*>(gameObject->GetTransform())->SetPosition(position);
        std::string error;
        return dynamic_cast<BoxCollider*>(AddComponentToGameObject(*gameObject, BoxCollider::kClassId, nullptr, &error));
    }
    static RaycastSegment Segment(const Vector3f& start, const Vector3f& end) { return RaycastSegment{start, end, 0}; }
    std::vector<int32_t> m_Made;
};

TEST_F(BatchRaycastTest, EachSegmentGetsItsNearestSolidHit)
{
    IRaycast* raycast = GetRaycastInterface();
    ASSERT_NE(raycast, nullptr);
    BoxCollider* near = Crate(Vector3f(0, 0, 3));
    BoxCollider* far = Crate(Vector3f(0, 0, 6));
    BoxCollider* trigger = Crate(Vector3f(3, 0, 3));
    trigger->SetIsTrigger(true);
    BoxCollider* layered = Crate(Vector3f(6, 0, 3), 4);
    const RaycastSegment segments[] = {
        Segment({0, 0, 0}, {0, 0, 10}),  // through both: the nearer
        Segment({0, 0, 10}, {0, 0, 0}),  // backwards: the far one first
        Segment({3, 0, 0}, {3, 0, 10}),  // a trigger never answers a batch
        Segment({0, 0, 0}, {0, 0, 0}),   // zero length
        Segment({0, 0, 0}, {0, 0, 2}),   // stops short
        Segment({6, 0, 0}, {6, 0, 10}),  // layer 4
        Segment({20, 0, 0}, {20, 0, 10}) // meets no collider's box
    };
    std::vector<BatchRaycastHit> results;
    // Three of the seven segments hit: 0, 1 and 5. Misses leave no entry, so results are matched
    // to segments through segmentIndex and not through their position.
    ASSERT_EQ(raycast->BatchRaycast(segments, std::size(segments), results, ~0u, false), 3);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].segmentIndex, 0);
    EXPECT_EQ(results[0].hit.colliderInstanceID, near->GetInstanceID());
    // The near crate is centred at z = 3 with a half size of 0.5, so its front face is 2.5 from
    // the start and its normal points back along -z.
    EXPECT_NEAR(results[0].hit.distance, 2.5f, 1e-5f);
    EXPECT_NEAR(results[0].hit.normal.z, -1.0f, 1e-5f);
    EXPECT_EQ(results[1].segmentIndex, 1);
    EXPECT_EQ(results[1].hit.colliderInstanceID, far->GetInstanceID());
    // Cast from z = 10 downwards, the segment enters the far crate through its back face at 6 +
    // 0.5.
    EXPECT_NEAR(results[1].hit.point.z, 6.5f, 1e-5f);
    EXPECT_EQ(results[2].segmentIndex, 5);
    EXPECT_EQ(results[2].hit.colliderInstanceID, layered->GetInstanceID());
    // The crate has no rigid body, and the body id then repeats the collider's own.
    EXPECT_EQ(results[2].hit.bodyInstanceID, layered->GetInstanceID());
    // Results are appended; a mask without layer 4 drops the last.
    EXPECT_EQ(raycast->BatchRaycast(segments, std::size(segments), results, ~(1u << 4), true), 2);
    // The three earlier hits are still in the vector and the two new ones follow them.
    EXPECT_EQ(results.size(), 5u);
    // A single ray still meets the trigger (ray casts hit triggers by default).
    RaycastHit hit;
    ASSERT_TRUE(raycast->Raycast(Vector3f(3, 0, 0), Vector3f(0, 0, 1), 10.0f, ~0u, hit));
    EXPECT_EQ(hit.colliderInstanceID, trigger->GetInstanceID());
}

TEST_F(BatchRaycastTest, OnlyTheFirst256CollidersAroundTheBatchAreTested)
{
    // A grid of 30 by 10 crates, 2 units apart, which leaves gaps between them. Each segment built
    // below runs along z through the centre of one crate and touches no other.
    for (int i = 0; i < 300; ++i)
        Crate(Vector3f(static_cast<float>(i % 30) * 2.0f, static_cast<float>(i / 30) * 2.0f, 5));
    std::vector<RaycastSegment> segments;
    for (int i = 0; i < 300; ++i)
    {
        const Vector3f at(static_cast<float>(i % 30) * 2.0f, static_cast<float>(i / 30) * 2.0f, 0);
        segments.push_back(Segment(at, at + Vector3f(0, 0, 10)));
    }
    std::vector<BatchRaycastHit> results;
    const int count = GetRaycastInterface()->BatchRaycast(segments.data(), segments.size(), results, ~0u, false);
    // Without the cap there would be 300 hits. As a segment can hit only its own crate, the count
    // equals the number of colliders tested. Which crates are left out is not checked.
    EXPECT_EQ(count, PhysicsKitRaycast::kMaxBatchShapes);
}

TEST_F(BatchRaycastTest, BatchesFromJobThreadsWhileTheMainThreadCasts)
{
    std::vector<BoxCollider*> crates;
    // Crates stand 2 units apart along x, so crate i is at x = 2i and has segment i to itself.
    for (int i = 0; i < 20; ++i)
        crates.push_back(Crate(Vector3f(static_cast<float>(i) * 2.0f, 0, 5)));
    std::vector<RaycastSegment> segments;
    for (int i = 0; i < 20; ++i)
        segments.push_back(Segment(Vector3f(static_cast<float>(i) * 2.0f, 0, 0),
                                   Vector3f(static_cast<float>(i) * 2.0f, 0, 10)));
    IRaycast* raycast = GetRaycastInterface();
    // Written by both jobs and by the main thread, so it has to be atomic. It is never set back to
    // false, so one bad round is enough to fail the test.
    std::atomic<bool> wrong{false};
    auto job = [&] {
        for (int round = 0; round < 200; ++round)
        {
            // The result vector is local to the round. The jobs share just the segments, which
            // nobody changes while they run, and the raycast interface.
            std::vector<BatchRaycastHit> results;
            const int count = raycast->BatchRaycast(segments.data(), segments.size(), results, ~0u, true);
            // Crate 0 moves sideways on the main thread; the others stay put.
            if (count < 19 || count > 20)
                wrong = true;
        }
    };
    std::thread first(job);
    std::thread second(job);
    Transform& moving = *dynamic_cast<Transform*>(crates[0]->GetGameObject()->GetTransform());
    for (int round = 0; round < 200; ++round)
    {
        RaycastHit hit;
        // The ray at x = 10 runs into crate 5, which stays in place, so the answer must be the
        // same in each round whatever the jobs are doing.
        if (!raycast->Raycast(Vector3f(10, 0, 0), Vector3f(0, 0, 1), 10.0f, ~0u, hit) ||
            hit.colliderInstanceID != crates[5]->GetInstanceID())
            wrong = true;
        // Even rounds put crate 0 at x = -50, out of reach of its segment, and odd rounds bring it
        // back to 0. A batch may therefore count 19 or 20 hits, depending on when it runs.
        moving.SetPosition(Vector3f(round % 2 == 0 ? -50.0f : 0.0f, 0, 5));
    }
    // Both joins must come before the flag is read and before the locals go away, as the jobs hold
    // them by reference.
    first.join();
    second.join();
    EXPECT_FALSE(wrong);
}
} // namespace
